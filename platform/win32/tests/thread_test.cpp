/*
 * Runs real threads through creation, waiting, exit codes, handle closing and priority changes,
 * and checks what the caller sees at each point. Most thread tests park the new thread on an
 * event, so that its running state can be checked before it is let go and its end afterwards. The
 * priority tests do their changes inside OnOwnThread, which joins a short-lived thread, so the
 * test runner's own thread keeps its priority.
 */
#include "win32/thread.h"

#include "win32/last_error.h"

#include <testsupport/thread_count.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

using testsupport::ThreadCount;

// What a test thread sees and does: it reports its id, then waits for `go`.
struct Job
{
    // Manual-reset and initially unsignalled: once set it stays set, so the thread passes whether
    // it reaches its wait before or after SetEvent.
    win32::Handle go = win32::CreateEvent(true, false);
    // Atomic because the new thread writes it while the test owns the object. exitCode needs no
    // such care: it is set before the thread is created and only read afterwards.
    std::atomic<uint32_t> idSeen{0};
    uint32_t exitCode = 0;

    // The thread reaches `go` and exitCode through a raw pointer, so a Job has to outlive the
    // routine that was given it.
    ~Job() { win32::CloseHandle(go); }

    // `argument` must point to a Job. The value returned becomes the thread's exit code when Run
    // is the start routine; called from another routine it is a plain function whose result may be
    // dropped.
    static uint32_t Run(void* argument)
    {
        Job* job = static_cast<Job*>(argument);
        job->idSeen = win32::GetCurrentThreadId();
        win32::WaitForSingleObject(job->go, win32::kInfinite);
        return job->exitCode;
    }
};

TEST(ThreadTest, RunsTheRoutineAndEndsWithItsResult)
{
    Job job;
    // Has to differ from kStillActive, or the reading before the end could not be told from the
    // one after it.
    job.exitCode = 0xC0FFEEu;
    uint32_t id = 0;
    win32::Handle thread = win32::CreateThread(&Job::Run, &job, &id);
    ASSERT_NE(nullptr, thread);
    EXPECT_NE(0u, id);
    EXPECT_NE(win32::GetCurrentThreadId(), id);

    uint32_t exitCode = 0;
    ASSERT_TRUE(win32::GetExitCodeThread(thread, &exitCode));
    // The thread cannot have ended yet, since `go` is still unset; this makes the checks for a
    // running thread independent of timing.
    EXPECT_EQ(win32::kStillActive, exitCode);
    // A timeout of 0 only polls; the 30 ms wait below goes through a real timeout.
    EXPECT_EQ(win32::kWaitTimeout, win32::WaitForSingleObject(thread, 0));
    EXPECT_EQ(win32::kWaitTimeout, win32::WaitForSingleObject(thread, 30));

    win32::SetEvent(job.go);
    // Waiting comes before reading idSeen: until Run has stored the id, it may still be 0.
    EXPECT_EQ(win32::kWaitObject0, win32::WaitForSingleObject(thread, win32::kInfinite));
    EXPECT_EQ(id, job.idSeen.load()) << "the id given at creation is the thread's own";
    // An ended thread stays signalled.
    EXPECT_EQ(win32::kWaitObject0, win32::WaitForSingleObject(thread, 0));
    ASSERT_TRUE(win32::GetExitCodeThread(thread, &exitCode));
    EXPECT_EQ(0xC0FFEEu, exitCode);
    EXPECT_TRUE(win32::CloseHandle(thread));
}

TEST(ThreadTest, SeveralWaitersSeeTheEnd)
{
    Job job;
    win32::Handle thread = win32::CreateThread(&Job::Run, &job, nullptr);
    ASSERT_NE(nullptr, thread);
    std::atomic<int> released{0};
    // The comparison adds 1 when the wait answers 0 (signalled) and 0 otherwise, so a total of 2
    // means that both waiters were released. The 10 second limit turns a lost wake-up into a
    // failure instead of a hang.
    std::thread first([&] { released += win32::WaitForSingleObject(thread, 10000) == 0; });
    std::thread second([&] { released += win32::WaitForSingleObject(thread, 10000) == 0; });
    // Gives both waiters time to block first. A waiter that starts late still passes, because the
    // ended thread stays signalled.
    std::this_thread::sleep_for(20ms);
    win32::SetEvent(job.go);
    first.join();
    second.join();
    EXPECT_EQ(2, released.load());
    win32::CloseHandle(thread);
}

TEST(ThreadTest, ClosingTheHandleLeavesTheThreadRunning)
{
    // Counted before the thread exists, as the level the count has to fall back to at the end.
    const size_t threads = ThreadCount();
    Job job;
    // Stands in for the thread handle, which is closed early and so cannot be waited on.
    win32::Handle done = win32::CreateEvent(true, false);
    // Lives on this test's stack and is used by the thread after its handle is closed, so the test
    // may not return before the thread is through with it.
    struct Context
    {
        Job* job;
        win32::Handle done;
    } context{&job, done};
    win32::Handle thread = win32::CreateThread(
        [](void* argument) -> uint32_t {
            Context* c = static_cast<Context*>(argument);
            Job::Run(c->job);
            win32::SetEvent(c->done);
            return 0;
        },
        &context, nullptr);
    ASSERT_NE(nullptr, thread);
    EXPECT_TRUE(win32::CloseHandle(thread));

    win32::SetEvent(job.go);
    EXPECT_EQ(win32::kWaitObject0, win32::WaitForSingleObject(done, 10000));
    // The detached thread may still be finishing (inside SetEvent, say): it
    // is waited for, so that neither the event nor leak checks at exit see
    // it half way.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Ends when the count is back at the starting level or the deadline passes; the check below
    // tells the two apart.
    while (ThreadCount() > threads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_LE(ThreadCount(), threads) << "the thread did not end";
    win32::CloseHandle(done);
}

TEST(ThreadTest, RefusesMissingRoutineAndWrongHandles)
{
    // Cleared first, so that the code read afterwards comes from the refused call.
    win32::SetLastError(0);
    EXPECT_EQ(nullptr, win32::CreateThread(nullptr, nullptr, nullptr));
    EXPECT_EQ(win32::kErrorInvalidParameter, win32::GetLastError());

    // A valid handle of the wrong kind: the refusal must come from its type, not from a bad value.
    win32::Handle event = win32::CreateEvent(false, false);
    uint32_t exitCode = 0;
    EXPECT_FALSE(win32::GetExitCodeThread(event, &exitCode));
    EXPECT_EQ(win32::kErrorInvalidHandle, win32::GetLastError());
    win32::CloseHandle(event);
}

TEST(ThreadTest, SleepAndProcessorCount)
{
    const auto start = std::chrono::steady_clock::now();
    win32::Sleep(30);
    // Only the lower bound is checked, since a busy system may wake the thread much later.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    win32::Sleep(0);
    win32::SwitchToThread();

    EXPECT_GE(win32::GetNumberOfProcessors(), 1u);
    EXPECT_LE(win32::GetNumberOfProcessors(), std::thread::hardware_concurrency());
}

// Priorities are changed on a thread of the test's own, so that a lowered
// priority (which an unprivileged process may not raise again) ends with it.
template <class Body> void OnOwnThread(Body body)
{
    // A failing ASSERT inside `body` returns from the body only: the join still runs, and the
    // calling test goes on after OnOwnThread.
    std::thread thread(body);
    thread.join();
}

TEST(ThreadPriorityTest, LoweredLevelsReadBackAsTheirStandardLevel)
{
    OnOwnThread([] {
        // Starts at a value other than the expected 0, so that the call has to write it.
        int32_t level = 99;
        ASSERT_TRUE(win32::GetCurrentThreadPriority(&level));
        EXPECT_EQ(level, 0);
        // Each step only lowers the priority, which is always allowed.
        for (const int32_t wanted : {-1, -2, -15}) {
            ASSERT_TRUE(win32::SetCurrentThreadPriority(wanted)) << wanted;
            ASSERT_TRUE(win32::GetCurrentThreadPriority(&level));
            EXPECT_EQ(level, wanted);
        }
    });
}

TEST(ThreadPriorityTest, RawValuesRestoreWhatALevelCannotExpress)
{
    OnOwnThread([] {
        // Nice 3 reads as below normal, whose own nice value is 5.
        ASSERT_TRUE(win32::SetCurrentThreadRawPriority(3));
        int32_t level = 0;
        ASSERT_TRUE(win32::GetCurrentThreadPriority(&level));
        EXPECT_EQ(level, -1);
        int32_t saved = 0;
        ASSERT_TRUE(win32::GetCurrentThreadRawPriority(&saved));
        EXPECT_EQ(saved, 3);
        // Goes below the saved value first, so that restoring it is a real change.
        ASSERT_TRUE(win32::SetCurrentThreadPriority(-2));
        // Raising back to the saved value may need privileges: only check
        // it when the system allows it.
        if (win32::SetCurrentThreadRawPriority(saved)) {
            int32_t now = 0;
            ASSERT_TRUE(win32::GetCurrentThreadRawPriority(&now));
            EXPECT_EQ(now, 3);
        }
    });
}

TEST(ThreadPriorityTest, VeryLowIoPriorityIsTheThreadsOwnAndComesBack)
{
    // Read before and after the other thread's change, to show that the change does not reach this
    // thread.
    int32_t mine = -1;
    ASSERT_TRUE(win32::GetCurrentThreadIoPriority(&mine));
    EXPECT_EQ(mine, win32::kIoPriorityNormal);
    OnOwnThread([] {
        // The raw value is saved before the change, because it is what the restoring call takes.
        int32_t raw = 0;
        ASSERT_TRUE(win32::GetCurrentThreadRawIoPriority(&raw));
        ASSERT_TRUE(win32::SetCurrentThreadIoPriority(win32::kIoPriorityVeryLow));
        int32_t priority = -1;
        ASSERT_TRUE(win32::GetCurrentThreadIoPriority(&priority));
        EXPECT_EQ(priority, win32::kIoPriorityVeryLow);
        ASSERT_TRUE(win32::SetCurrentThreadRawIoPriority(raw));
        ASSERT_TRUE(win32::GetCurrentThreadIoPriority(&priority));
        EXPECT_EQ(priority, win32::kIoPriorityNormal);
    });
    ASSERT_TRUE(win32::GetCurrentThreadIoPriority(&mine));
    EXPECT_EQ(mine, win32::kIoPriorityNormal);
}

} // namespace
