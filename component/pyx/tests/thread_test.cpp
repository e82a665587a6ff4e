#include <pyx/thread.h>

#include <pyx/results.h>
#include <pyx/results_text.h>

#include <win32/last_error.h>
#include <win32/thread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>

namespace {

// A runnable that waits for a gate event before it returns its code, and
// counts how often it is run and destroyed.
struct Counters
{
    std::atomic<int> runs{0};
    std::atomic<int> destroys{0};
};

class GatedRunnable final : public pyx::ThreadRunnableBase
{
public:
    GatedRunnable(Counters& counters, win32::Handle gate, int32_t code)
        : m_counters(counters), m_gate(gate), m_code(code)
    {
    }
    int32_t Run() override
    {
        ++m_counters.runs;
        if (m_gate != nullptr)
            win32::WaitForSingleObject(m_gate, win32::kInfinite);
        return m_code;
    }
    void Destroy() override
    {
        ++m_counters.destroys;
        delete this;
    }

private:
    Counters& m_counters;
    win32::Handle m_gate;
    int32_t m_code;
};

// A manual-reset gate, closed until Open().
class Gate
{
public:
    Gate() : m_handle(win32::CreateEvent(true, false)) {}
    ~Gate() { win32::CloseHandle(m_handle); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    void Open() { win32::SetEvent(m_handle); }
    win32::Handle handle() const { return m_handle; }

private:
    win32::Handle m_handle;
};

uint32_t ExitCode(win32::Handle thread)
{
    uint32_t code = 0;
    EXPECT_TRUE(win32::GetExitCodeThread(thread, &code));
    return code;
}

class Worker
{
public:
    int Main()
    {
        m_thread = win32::GetCurrentThreadId();
        return 7;
    }
    uint32_t m_thread = 0;
};

TEST(Thread, RunsMemberFunctionAndExitsWithItsResult)
{
    Worker worker;
    pyx::Thread thread;
    ASSERT_EQ(thread.Start(worker, &Worker::Main), pyx::sOK);
    ASSERT_NE(thread.GetHandle(), nullptr);
    EXPECT_EQ(pyx::Thread::Join(thread.GetHandle()), pyx::sOK);
    EXPECT_EQ(ExitCode(thread.GetHandle()), 7u);
    EXPECT_EQ(worker.m_thread, thread.GetThreadId());
    EXPECT_NE(worker.m_thread, win32::GetCurrentThreadId());
}

TEST(Thread, RunsCopyOfFunctionObject)
{
    std::atomic<int> calls{0};
    pyx::Thread thread;
    // A negative exit code comes back as its 32-bit pattern.
    ASSERT_EQ(thread.Start([&calls] {
        ++calls;
        return -5;
    }),
              pyx::sOK);
    EXPECT_EQ(pyx::Thread::Join(thread.GetHandle()), pyx::sOK);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(ExitCode(thread.GetHandle()), static_cast<uint32_t>(-5));
}

TEST(Thread, RunnableIsDestroyedOnceAfterRun)
{
    Counters counters;
    {
        pyx::Thread thread;
        ASSERT_EQ(thread.Start(new GatedRunnable(counters, nullptr, 3)), pyx::sOK);
    } // the destructor joins
    EXPECT_EQ(counters.runs.load(), 1);
    EXPECT_EQ(counters.destroys.load(), 1);

    // A holder that never started returns at once.
    pyx::Thread idle;
    EXPECT_EQ(idle.GetHandle(), nullptr);
}

TEST(Thread, WaitTimesOutWhileRunningAndSucceedsAfterwards)
{
    Gate gate;
    Counters counters;
    pyx::Thread thread;
    ASSERT_EQ(thread.Start(new GatedRunnable(counters, gate.handle(), 0)), pyx::sOK);
    EXPECT_EQ(pyx::WaitForHandle(thread.GetHandle(), 0), pyx::sFalse);
    EXPECT_EQ(pyx::WaitForHandle(thread.GetHandle(), 30), pyx::sFalse);
    EXPECT_EQ(ExitCode(thread.GetHandle()), win32::kStillActive);
    gate.Open();
    EXPECT_EQ(pyx::WaitForHandle(thread.GetHandle(), win32::kInfinite), pyx::sOK);
    EXPECT_EQ(pyx::WaitForHandle(thread.GetHandle(), 0), pyx::sOK);
}

TEST(Thread, SecondStartWhileRunningIsRefused)
{
    Gate gate;
    Counters first;
    Counters second;
    {
        pyx::Thread thread;
        ASSERT_EQ(thread.Start(new GatedRunnable(first, gate.handle(), 1)), pyx::sOK);
        const win32::Handle firstHandle = thread.GetHandle();
        const uint32_t firstId = thread.GetThreadId();

        EXPECT_EQ(thread.Start(new GatedRunnable(second, nullptr, 2)), pyx::eInvalidState);
        EXPECT_EQ(second.runs.load(), 0);
        EXPECT_EQ(second.destroys.load(), 1);
        // The holder still owns, and will join, the running thread.
        EXPECT_EQ(thread.GetHandle(), firstHandle);
        EXPECT_EQ(thread.GetThreadId(), firstId);

        gate.Open();
        EXPECT_EQ(pyx::Thread::Join(thread.GetHandle()), pyx::sOK);

        // Once that thread has ended the holder can start another.
        Counters third;
        ASSERT_EQ(thread.Start(new GatedRunnable(third, nullptr, 3)), pyx::sOK);
        EXPECT_NE(thread.GetHandle(), nullptr);
        EXPECT_EQ(pyx::Thread::Join(thread.GetHandle()), pyx::sOK);
        EXPECT_EQ(ExitCode(thread.GetHandle()), 3u);
        EXPECT_EQ(third.destroys.load(), 1);
    }
    EXPECT_EQ(first.runs.load(), 1);
    EXPECT_EQ(first.destroys.load(), 1);
}

TEST(Thread, CloseForgetsARunningThreadWithoutWaiting)
{
    Gate gate;
    Counters counters;
    pyx::Thread thread;
    ASSERT_EQ(thread.Start(new GatedRunnable(counters, gate.handle(), 0)), pyx::sOK);
    thread.Close(); // would block for good if it waited for the gated thread
    EXPECT_EQ(thread.GetHandle(), nullptr);
    EXPECT_EQ(thread.GetThreadId(), 0u);
    // The thread runs on and ends by itself; a new one can start at once.
    Counters next;
    ASSERT_EQ(thread.Start(new GatedRunnable(next, nullptr, 0)), pyx::sOK);
    EXPECT_EQ(pyx::Thread::Join(thread.GetHandle()), pyx::sOK);
    gate.Open();
    while (counters.destroys.load() == 0)
        win32::Sleep(1);
    EXPECT_EQ(counters.runs.load(), 1);
}

// Makes every thread created with default attributes ask for a stack that no
// address space can hold, so that the system refuses to create it.
class UnstartableThreads
{
public:
    UnstartableThreads()
    {
        pthread_getattr_default_np(&m_saved);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, size_t{1} << 62);
        m_armed = pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~UnstartableThreads()
    {
        pthread_setattr_default_np(&m_saved);
        pthread_attr_destroy(&m_saved);
    }
    UnstartableThreads(const UnstartableThreads&) = delete;
    UnstartableThreads& operator=(const UnstartableThreads&) = delete;
    bool armed() const { return m_armed; }

private:
    pthread_attr_t m_saved;
    bool m_armed = false;
};

TEST(Thread, RefusedThreadDestroysRunnableAndLeavesNoHandle)
{
    Counters counters;
    pyx::Thread thread;
    pyx::result_t result;
    {
        UnstartableThreads refuse;
        ASSERT_TRUE(refuse.armed());
        result = thread.Start(new GatedRunnable(counters, nullptr, 0));
    }
    EXPECT_EQ(result, pyx::ResultFromWin32Error(win32::kErrorMaxThreadsReached));
    EXPECT_LT(result, 0);
    EXPECT_EQ(thread.GetHandle(), nullptr);
    EXPECT_EQ(counters.runs.load(), 0);
    EXPECT_EQ(counters.destroys.load(), 1);

    // Null is refused without a thread.
    EXPECT_EQ(thread.Start(nullptr), pyx::eInvalidArgument);
    EXPECT_EQ(thread.GetHandle(), nullptr);
}

TEST(Waits, BadHandleGivesMappedError)
{
    const pyx::result_t invalidHandle = pyx::ResultFromWin32Error(win32::kErrorInvalidHandle);
    ASSERT_LT(invalidHandle, 0);
    EXPECT_EQ(pyx::Thread::Join(nullptr), invalidHandle);
    EXPECT_EQ(pyx::WaitForHandle(nullptr, 0), invalidHandle);
}

TEST(SyncObjects, SemaphoreStartsAtZero)
{
    pyx::Semaphore semaphore;
    EXPECT_EQ(semaphore.GetHandle(), nullptr);
    ASSERT_EQ(semaphore.Create(), pyx::sOK);
    ASSERT_NE(semaphore.GetHandle(), nullptr);
    EXPECT_EQ(pyx::WaitForHandle(semaphore.GetHandle(), 0), pyx::sFalse);

    int32_t previous = -1;
    ASSERT_TRUE(win32::ReleaseSemaphore(semaphore.GetHandle(), 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(pyx::WaitForHandle(semaphore.GetHandle(), 0), pyx::sOK);
    EXPECT_EQ(pyx::WaitForHandle(semaphore.GetHandle(), 0), pyx::sOK);
    EXPECT_EQ(pyx::WaitForHandle(semaphore.GetHandle(), 0), pyx::sFalse);
    // Up to 0x7FFFFFFF units.
    EXPECT_TRUE(win32::ReleaseSemaphore(semaphore.GetHandle(), 0x7FFFFFFF, nullptr));
    EXPECT_FALSE(win32::ReleaseSemaphore(semaphore.GetHandle(), 1, nullptr));

    // A second Create replaces the semaphore with a fresh one.
    ASSERT_EQ(semaphore.Create(), pyx::sOK);
    EXPECT_EQ(pyx::WaitForHandle(semaphore.GetHandle(), 0), pyx::sFalse);
}

TEST(SyncObjects, EventStartsClearAndResetsItself)
{
    pyx::Event event;
    ASSERT_EQ(event.Create(), pyx::sOK);
    EXPECT_EQ(pyx::WaitForHandle(event.GetHandle(), 0), pyx::sFalse);

    // One signal releases one waiter, then the event is clear again.
    std::atomic<int> released{0};
    pyx::Thread waiter;
    ASSERT_EQ(waiter.Start([&] {
        const pyx::result_t r = pyx::WaitForHandle(event.GetHandle(), win32::kInfinite);
        ++released;
        return r;
    }),
              pyx::sOK);
    ASSERT_TRUE(win32::SetEvent(event.GetHandle()));
    EXPECT_EQ(pyx::Thread::Join(waiter.GetHandle()), pyx::sOK);
    EXPECT_EQ(ExitCode(waiter.GetHandle()), 0u);
    EXPECT_EQ(released.load(), 1);
    EXPECT_EQ(pyx::WaitForHandle(event.GetHandle(), 0), pyx::sFalse);

    ASSERT_TRUE(win32::SetEvent(event.GetHandle()));
    EXPECT_EQ(pyx::WaitForHandle(event.GetHandle(), 0), pyx::sOK);
    EXPECT_EQ(pyx::WaitForHandle(event.GetHandle(), 0), pyx::sFalse);
}

} // namespace
