#include <pyx/rwlock.h>

#include <pyx/exceptions.h>
#include <pyx/results.h>
#include <pyx/results_text.h>

#include <win32/last_error.h>
#include <win32/thread.h>

#include <testsupport/rwlock_access.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Access = pyx::detail::RWLockTestAccess;
using Counts = Access::Counts;

constexpr auto kPatience = 10s; // only a broken lock takes this long

// One thread that runs the jobs given to it in order: a reader or writer
// whose every step the test hands over explicitly.
class Actor
{
public:
    Actor() : m_thread([this] { Loop(); })
    {
        m_id = Run([] { return static_cast<pyx::result_t>(win32::GetCurrentThreadId()); }).get();
    }
    ~Actor()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_one();
        // A thread still blocked in the lock now would never end: the lock is
        // broken, and hanging the whole run would hide which test saw it.
        if (m_ended.wait_for(kPatience) != std::future_status::ready) {
            std::fprintf(stderr, "rwlock_test: an actor stays blocked in the lock\n");
            std::_Exit(1);
        }
        m_thread.join();
    }
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    std::future<pyx::result_t> Run(std::function<pyx::result_t()> job)
    {
        std::packaged_task<pyx::result_t()> task(std::move(job));
        std::future<pyx::result_t> result = task.get_future();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(task));
        }
        m_cv.notify_one();
        return result;
    }

    // The actor's thread id as the lock records it.
    int32_t Id() const { return m_id; }

private:
    void Loop()
    {
        struct EndSignal
        {
            std::promise<void>& ended;
            ~EndSignal() { ended.set_value(); }
        } endSignal{m_endedPromise};
        for (;;) {
            std::packaged_task<pyx::result_t()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cv.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::packaged_task<pyx::result_t()>> m_jobs;
    bool m_stop = false;
    int32_t m_id = 0;
    std::promise<void> m_endedPromise;
    std::future<void> m_ended = m_endedPromise.get_future();
    std::thread m_thread;
};

bool Finished(const std::future<pyx::result_t>& result)
{
    return result.wait_for(0s) == std::future_status::ready;
}

// The job's result, or a failure once the lock has plainly hung.
pyx::result_t Await(std::future<pyx::result_t>& result)
{
    if (result.wait_for(kPatience) != std::future_status::ready) {
        ADD_FAILURE() << "a lock operation did not return";
        return pyx::eUnexpected;
    }
    return result.get();
}

// Polls the lock's counters until `ready` holds; false when it never does.
template <class Predicate> bool PollUntil(pyx::RWLock& lock, Predicate ready)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!ready(Access::Read(lock))) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The next wait on the thread that sets it: waits for the gate when it
// has one (without touching the semaphore), then returns the outcome
// with the last error set.
struct WaitScript
{
    bool armed = false;
    uint32_t outcome = 0;
    uint32_t lastError = 0;
    std::shared_future<void> gate;
};

thread_local WaitScript t_waitScript;

// The platform calls of the failure tests: creations that fail on request,
// releases that are recorded, and waits that follow a per-thread script.
struct FakeCalls
{
    struct Release
    {
        win32::Handle handle;
        int32_t count;
    };

    static inline std::mutex mutex;
    static inline int createCalls = 0;
    static inline int failCreateAt = 0; // 1-based; 0 never
    static inline std::vector<win32::Handle> open;
    static inline std::vector<Release> releases;

    static void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        createCalls = 0;
        failCreateAt = 0;
        open.clear();
        releases.clear();
    }

    static win32::Handle Create(int32_t initialCount, int32_t maximumCount)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (++createCalls == failCreateAt) {
            win32::SetLastError(win32::kErrorNotEnoughMemory);
            return nullptr;
        }
        win32::Handle handle = win32::CreateSemaphore(initialCount, maximumCount);
        open.push_back(handle);
        return handle;
    }

    static bool Close(win32::Handle handle)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto it = open.begin(); it != open.end(); ++it) {
                if (*it == handle) {
                    open.erase(it);
                    break;
                }
            }
        }
        return win32::CloseHandle(handle);
    }

    static uint32_t Wait(win32::Handle handle, uint32_t timeoutMs)
    {
        if (!t_waitScript.armed)
            return win32::WaitForSingleObject(handle, timeoutMs);
        WaitScript current = std::move(t_waitScript);
        t_waitScript = WaitScript();
        if (current.gate.valid())
            current.gate.wait();
        win32::SetLastError(current.lastError);
        return current.outcome;
    }

    static bool ReleaseUnits(win32::Handle handle, int32_t count, int32_t* previous)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            releases.push_back(Release{handle, count});
        }
        return win32::ReleaseSemaphore(handle, count, previous);
    }

    static std::vector<Release> Releases()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return releases;
    }
    static size_t OpenHandles()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return open.size();
    }

    static const pyx::detail::SemaphoreCalls table;
};

const pyx::detail::SemaphoreCalls FakeCalls::table = {&FakeCalls::Create, &FakeCalls::Close,
                                                      &FakeCalls::Wait, &FakeCalls::ReleaseUnits};

// Arms the fake wait of the calling thread.
void ScriptNextWait(uint32_t outcome, uint32_t lastError,
                    std::shared_future<void> gate = std::shared_future<void>())
{
    t_waitScript = WaitScript{true, outcome, lastError, std::move(gate)};
}

class RWLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeCalls::Reset();
        Access::UseCalls(lock, &FakeCalls::table);
        ASSERT_EQ(lock.Init(), pyx::sOK);
    }

    std::future<pyx::result_t> Shared(Actor& actor)
    {
        return actor.Run([this] { return lock.LockShared(); });
    }
    std::future<pyx::result_t> Exclusive(Actor& actor)
    {
        return actor.Run([this] { return lock.LockExclusive(); });
    }
    pyx::result_t Unlock(Actor& actor)
    {
        std::future<pyx::result_t> done = actor.Run([this] { return lock.Unlock(); });
        return Await(done);
    }
    Counts Read() { return Access::Read(lock); }

    pyx::RWLock lock;
};

TEST(RWLock, LifecycleAndGuards)
{
    pyx::RWLock lock;
    Counts fresh = Access::Read(lock);
    EXPECT_EQ(fresh.state, 0);
    EXPECT_EQ(fresh.owner, -1);
    EXPECT_EQ(Access::Readers(lock), nullptr);
    EXPECT_EQ(Access::Writers(lock), nullptr);

    ASSERT_EQ(lock.Init(), pyx::sOK);
    EXPECT_NE(Access::Readers(lock), nullptr);
    EXPECT_NE(Access::Writers(lock), nullptr);
    EXPECT_NE(Access::Readers(lock), Access::Writers(lock));

    {
        pyx::RWLock::ExclusiveLock exclusive(lock);
        EXPECT_EQ(Access::Read(lock).state, -1);
        EXPECT_EQ(Access::Read(lock).owner, static_cast<int32_t>(win32::GetCurrentThreadId()));
    }
    EXPECT_EQ(Access::Read(lock).state, 0);
    EXPECT_EQ(Access::Read(lock).owner, -1);
    {
        pyx::RWLock::SharedLock shared(lock);
        EXPECT_EQ(Access::Read(lock).state, 1);
        EXPECT_TRUE(lock.Close()) << "held while closed";
    }
    EXPECT_EQ(Access::Readers(lock), nullptr);
    EXPECT_EQ(Access::Writers(lock), nullptr);
    EXPECT_FALSE(lock.Close());

    // Init again after Close makes the lock usable anew; Destroy may be
    // called before the destructor.
    ASSERT_EQ(lock.Init(), pyx::sOK);
    EXPECT_EQ(lock.LockShared(), pyx::sOK);
    EXPECT_EQ(lock.Unlock(), pyx::sOK);
    lock.Destroy();
    EXPECT_EQ(Access::Readers(lock), nullptr);
    EXPECT_EQ(Access::Writers(lock), nullptr);
}

// Two readers hold the lock; a writer queues; a third reader queues behind
// the writer rather than joining the readers.
TEST_F(RWLockTest, QueuedWriterGoesBeforeLaterReader)
{
    Actor reader1, reader2, writer, reader3;
    auto first = Shared(reader1);
    auto second = Shared(reader2);
    ASSERT_EQ(Await(first), pyx::sOK);
    ASSERT_EQ(Await(second), pyx::sOK);
    EXPECT_EQ(Read().state, 2);

    auto write = Exclusive(writer);
    ASSERT_TRUE(PollUntil(lock, [](const Counts& c) { return c.waitingWriters == 1; }));
    auto third = Shared(reader3);
    ASSERT_TRUE(PollUntil(lock, [](const Counts& c) { return c.waitingReaders == 1; }));
    EXPECT_EQ(Read().state, 2);

    ASSERT_EQ(Unlock(reader1), pyx::sOK);
    EXPECT_EQ(Read().state, 1);
    EXPECT_FALSE(Finished(write));

    ASSERT_EQ(Unlock(reader2), pyx::sOK);
    ASSERT_EQ(Await(write), pyx::sOK);
    Counts held = Read();
    EXPECT_EQ(held.state, -1);
    EXPECT_EQ(held.owner, writer.Id());
    EXPECT_EQ(held.waitingWriters, 0);
    EXPECT_EQ(held.waitingReaders, 1);
    EXPECT_FALSE(Finished(third));

    ASSERT_EQ(Unlock(writer), pyx::sOK);
    ASSERT_EQ(Await(third), pyx::sOK);
    Counts after = Read();
    EXPECT_EQ(after.state, 1);
    EXPECT_EQ(after.owner, -1);
    EXPECT_EQ(after.waitingReaders, 0);
    ASSERT_EQ(Unlock(reader3), pyx::sOK);
    EXPECT_EQ(Read().state, 0);
}

// Readers queued behind a writer all enter on its unlock, through one
// release of the readers' semaphore by their number.
TEST_F(RWLockTest, WriterUnlockAdmitsQueuedReadersInOneRelease)
{
    Actor writer;
    std::vector<Actor> readers(3);
    auto write = Exclusive(writer);
    ASSERT_EQ(Await(write), pyx::sOK);

    std::vector<std::future<pyx::result_t>> reads;
    for (Actor& reader : readers)
        reads.push_back(Shared(reader));
    ASSERT_TRUE(PollUntil(lock, [](const Counts& c) { return c.waitingReaders == 3; }));
    for (auto& read : reads)
        EXPECT_FALSE(Finished(read));
    EXPECT_TRUE(FakeCalls::Releases().empty());

    ASSERT_EQ(Unlock(writer), pyx::sOK);
    const std::vector<FakeCalls::Release> releases = FakeCalls::Releases();
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].handle, Access::Readers(lock));
    EXPECT_EQ(releases[0].count, 3);
    EXPECT_EQ(Read().state, 3);
    EXPECT_EQ(Read().waitingReaders, 0);
    for (auto& read : reads)
        EXPECT_EQ(Await(read), pyx::sOK);
    for (Actor& reader : readers)
        ASSERT_EQ(Unlock(reader), pyx::sOK);
    EXPECT_EQ(Read().state, 0);
}

// Two writers queued behind a reader: the reader's unlock admits exactly
// one; the other enters on the first one's unlock.
TEST_F(RWLockTest, QueuedWritersEnterOneAtATime)
{
    Actor reader, writerA, writerB;
    auto read = Shared(reader);
    ASSERT_EQ(Await(read), pyx::sOK);
    auto writeA = Exclusive(writerA);
    auto writeB = Exclusive(writerB);
    ASSERT_TRUE(PollUntil(lock, [](const Counts& c) { return c.waitingWriters == 2; }));

    ASSERT_EQ(Unlock(reader), pyx::sOK);
    Counts handed = Read();
    EXPECT_EQ(handed.state, -1);
    EXPECT_EQ(handed.waitingWriters, 1);
    ASSERT_EQ(FakeCalls::Releases().size(), 1u);
    EXPECT_EQ(FakeCalls::Releases()[0].handle, Access::Writers(lock));
    EXPECT_EQ(FakeCalls::Releases()[0].count, 1);

    // Whichever writer took the unit holds the lock; the other stays queued.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!Finished(writeA) && !Finished(writeB) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_NE(Finished(writeA), Finished(writeB));
    const bool aFirst = Finished(writeA);
    Actor& first = aFirst ? writerA : writerB;
    Actor& second = aFirst ? writerB : writerA;
    std::future<pyx::result_t>& firstWrite = aFirst ? writeA : writeB;
    std::future<pyx::result_t>& secondWrite = aFirst ? writeB : writeA;
    EXPECT_EQ(firstWrite.get(), pyx::sOK);
    EXPECT_FALSE(Finished(secondWrite));
    ASSERT_TRUE(PollUntil(lock, [&](const Counts& c) { return c.owner == first.Id(); }));

    ASSERT_EQ(Unlock(first), pyx::sOK);
    ASSERT_EQ(Await(secondWrite), pyx::sOK);
    Counts next = Read();
    EXPECT_EQ(next.state, -1);
    EXPECT_EQ(next.owner, second.Id());
    EXPECT_EQ(next.waitingWriters, 0);
    ASSERT_EQ(Unlock(second), pyx::sOK);
    EXPECT_EQ(Read().state, 0);
    EXPECT_EQ(Read().owner, -1);
}

TEST(RWLockInit, FailedCreationLeavesNoSemaphoreOpen)
{
    for (int failAt : {1, 2}) {
        SCOPED_TRACE(failAt);
        FakeCalls::Reset();
        FakeCalls::failCreateAt = failAt;
        {
            pyx::RWLock lock;
            Access::UseCalls(lock, &FakeCalls::table);
            EXPECT_EQ(lock.Init(), pyx::ResultFromWin32Error(win32::kErrorNotEnoughMemory));
            EXPECT_EQ(FakeCalls::createCalls, failAt);
            EXPECT_EQ(FakeCalls::OpenHandles(), 0u);
            EXPECT_EQ(Access::Readers(lock), nullptr);
            EXPECT_EQ(Access::Writers(lock), nullptr);
        }
        EXPECT_EQ(FakeCalls::OpenHandles(), 0u);
    }
}

// A guard whose wait fails throws the mapped result with an empty
// description; the waiter is no longer counted, so the holder's unlock
// leaves the lock free instead of handing it to a thread that is gone.
TEST_F(RWLockTest, FailedWaitThrowsFromGuardAndLeavesNoPhantomWaiter)
{
    struct Case
    {
        const char* name;
        uint32_t outcome;
        uint32_t lastError;
        pyx::result_t expected;
    };
    const Case cases[] = {
        {"abandoned", win32::kWaitAbandoned, 0, pyx::eWaitAbandoned},
        {"failed", win32::kWaitFailed, win32::kErrorInvalidHandle,
         pyx::ResultFromWin32Error(win32::kErrorInvalidHandle)},
        {"failed without error", win32::kWaitFailed, 0, pyx::eUnexpected},
    };
    for (const Case& c : cases) {
        for (bool exclusive : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (exclusive ? " exclusive" : " shared"));
            // A holder of the other kind makes the guard wait.
            Actor holder;
            auto hold = exclusive ? Shared(holder) : Exclusive(holder);
            ASSERT_EQ(Await(hold), pyx::sOK);
            const int32_t heldState = Read().state;

            ScriptNextWait(c.outcome, c.lastError);
            try {
                if (exclusive) {
                    pyx::RWLock::ExclusiveLock guard(lock);
                } else {
                    pyx::RWLock::SharedLock guard(lock);
                }
                ADD_FAILURE() << "no exception";
            } catch (const pyx::ResultCodeException& e) {
                EXPECT_EQ(e.GetCode(), c.expected);
                EXPECT_TRUE(e.GetDescriptionText().empty());
            }
            Counts failed = Read();
            EXPECT_EQ(failed.waitingReaders, 0);
            EXPECT_EQ(failed.waitingWriters, 0);
            EXPECT_EQ(failed.state, heldState);

            ASSERT_EQ(Unlock(holder), pyx::sOK);
            ASSERT_EQ(Read().state, 0);
            EXPECT_EQ(Read().owner, -1);
            // Free for real: taken at once, without waiting.
            ASSERT_EQ(lock.LockExclusive(), pyx::sOK);
            ASSERT_EQ(lock.Unlock(), pyx::sOK);
        }
    }
}

// Readers that queued only because of a writer enter as soon as that
// writer's wait fails, beside the readers already holding the lock.
TEST_F(RWLockTest, WithdrawnWriterLetsReadersQueuedBehindItIn)
{
    Actor holder, writer, reader;
    std::promise<void> gate;
    auto read = Shared(holder);
    ASSERT_EQ(Await(read), pyx::sOK);
    auto write = writer.Run([this, opened = gate.get_future().share()] {
        ScriptNextWait(win32::kWaitAbandoned, 0, opened);
        return lock.LockExclusive();
    });
    ASSERT_TRUE(PollUntil(lock, [](const Counts& c) { return c.waitingWriters == 1; }));
    auto queued = Shared(reader);
    ASSERT_TRUE(PollUntil(lock, [](const Counts& c) { return c.waitingReaders == 1; }));

    gate.set_value();
    EXPECT_EQ(Await(write), pyx::eWaitAbandoned);
    ASSERT_EQ(Await(queued), pyx::sOK);
    Counts shared = Read();
    EXPECT_EQ(shared.state, 2);
    EXPECT_EQ(shared.waitingWriters, 0);
    EXPECT_EQ(shared.waitingReaders, 0);
    ASSERT_EQ(Unlock(holder), pyx::sOK);
    ASSERT_EQ(Unlock(reader), pyx::sOK);
    EXPECT_EQ(Read().state, 0);
}

// A waiter whose wait fails after the lock was already handed to it gives
// the hold back; the unit released for it then admits nobody: the next
// waiter woken by it waits again for a real hand-over.
TEST_F(RWLockTest, WaiterLetInBeforeItsWaitFailedGivesTheLockBack)
{
    for (bool writerFails : {false, true}) {
        SCOPED_TRACE(writerFails ? "writer" : "reader");
        Actor holder, failing, nextHolder, nextWaiter;
        std::promise<void> gate;
        auto hold = writerFails ? Shared(holder) : Exclusive(holder);
        ASSERT_EQ(Await(hold), pyx::sOK);
        auto doomed = failing.Run([this, writerFails, opened = gate.get_future().share()] {
            ScriptNextWait(win32::kWaitFailed, win32::kErrorInvalidHandle, opened);
            return writerFails ? lock.LockExclusive() : lock.LockShared();
        });
        ASSERT_TRUE(PollUntil(lock, [&](const Counts& c) {
            return (writerFails ? c.waitingWriters : c.waitingReaders) == 1;
        }));
        ASSERT_EQ(Unlock(holder), pyx::sOK); // hands the lock to the failing waiter
        EXPECT_EQ(Read().state, writerFails ? -1 : 1);

        gate.set_value();
        EXPECT_EQ(Await(doomed), pyx::ResultFromWin32Error(win32::kErrorInvalidHandle));
        Counts back = Read();
        ASSERT_EQ(back.state, 0);
        EXPECT_EQ(back.owner, -1);
        EXPECT_EQ(writerFails ? back.strayWriterUnits : back.strayReaderUnits, 1);

        // The unit left in the semaphore must not let a waiter in while a
        // writer holds the lock.
        auto take = Exclusive(nextHolder);
        ASSERT_EQ(Await(take), pyx::sOK);
        auto next = writerFails ? Exclusive(nextWaiter) : Shared(nextWaiter);
        ASSERT_TRUE(PollUntil(lock, [&](const Counts& c) {
            return (writerFails ? c.strayWriterUnits : c.strayReaderUnits) == 0;
        }));
        EXPECT_FALSE(Finished(next));
        Counts waiting = Read();
        EXPECT_EQ(waiting.state, -1);
        EXPECT_EQ(waiting.owner, nextHolder.Id());
        EXPECT_EQ(writerFails ? waiting.waitingWriters : waiting.waitingReaders, 1);

        ASSERT_EQ(Unlock(nextHolder), pyx::sOK);
        ASSERT_EQ(Await(next), pyx::sOK);
        EXPECT_EQ(Read().state, writerFails ? -1 : 1);
        ASSERT_EQ(Unlock(nextWaiter), pyx::sOK);
        EXPECT_EQ(Read().state, 0);
    }
}

// Closing the semaphores under a holder makes later waits fail for real;
// the failed waiters withdraw and the lock ends free.
TEST(RWLock, WaitsOnClosedSemaphoresFailWithoutPhantoms)
{
    pyx::RWLock lock;
    ASSERT_EQ(lock.Init(), pyx::sOK);
    Actor writer, reader;
    auto write = writer.Run([&lock] { return lock.LockExclusive(); });
    ASSERT_EQ(Await(write), pyx::sOK);
    EXPECT_TRUE(lock.Close());

    auto read = reader.Run([&lock] { return lock.LockShared(); });
    EXPECT_EQ(Await(read), pyx::ResultFromWin32Error(win32::kErrorInvalidHandle));
    EXPECT_EQ(Access::Read(lock).waitingReaders, 0);

    auto done = writer.Run([&lock] { return lock.Unlock(); });
    EXPECT_EQ(Await(done), pyx::sOK);
    EXPECT_FALSE(lock.Close());
}

} // namespace
