// Stress runs of pyx::RWLock for ThreadSanitizer: readers and writers share
// plain (unsynchronised) data that only the lock orders, so any access the
// lock fails to order is reported as a race. Bounded in rounds, not time.
#include <pyx/rwlock.h>

#include <win32/last_error.h>
#include <win32/sync.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace pyx {
namespace detail {

struct RWLockTestAccess
{
    static void UseCalls(RWLock& lock, const SemaphoreCalls* calls)
    {
        lock.m_readers.m_calls = calls;
        lock.m_writers.m_calls = calls;
    }

    // At rest (no holder, no waiter): every unit left in a semaphore must be
    // one the lock knows to be stray.
    static void ExpectQuiet(RWLock& lock)
    {
        std::lock_guard<std::mutex> guard(lock.m_guard);
        const uint64_t word = lock.m_word.load();
        EXPECT_EQ(RWLock::StateOf(word), 0);
        EXPECT_EQ(lock.m_owner.load(), -1);
        EXPECT_EQ(lock.m_waitingReaders, 0);
        EXPECT_EQ(RWLock::WritersOf(word), 0);
        EXPECT_EQ(Drain(lock.m_readers.m_handle), lock.m_strayReaderUnits);
        EXPECT_EQ(Drain(lock.m_writers.m_handle), lock.m_strayWriterUnits);
    }

private:
    static int32_t Drain(win32::Handle semaphore)
    {
        int32_t units = 0;
        while (win32::WaitForSingleObject(semaphore, 0) == win32::kWaitObject0)
            ++units;
        return units;
    }
};

} // namespace detail
} // namespace pyx

namespace {

constexpr int kReaders = 6;
constexpr int kWriters = 3;
constexpr int kReaderRounds = 20000;
constexpr int kWriterRounds = 6000;

// Every fifth wait of a thread fails, some after the lock was already handed
// to the waiter, so that withdrawals race with hand-overs.
uint32_t FlakyWait(win32::Handle handle, uint32_t timeoutMs)
{
    thread_local unsigned calls = 0;
    if (++calls % 5 == 0) {
        std::this_thread::yield();
        win32::SetLastError(win32::kErrorInvalidHandle);
        return win32::kWaitFailed;
    }
    return win32::WaitForSingleObject(handle, timeoutMs);
}

const pyx::detail::SemaphoreCalls kFlakyCalls = {&win32::CreateSemaphore, &win32::CloseHandle,
                                                 &FlakyWait, &win32::ReleaseSemaphore};

struct Shared
{
    int64_t value = 0; // plain on purpose
    int64_t copy = 0;  // always equal to value outside a write
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<int> violations{0};
    std::atomic<int> failedWaits{0};
};

// Takes the lock until it holds it; failed waits are counted and retried.
template <class Take> void TakeUntilHeld(Take take, Shared& shared)
{
    while (PYX_FAILED(take()))
        shared.failedWaits.fetch_add(1, std::memory_order_relaxed);
}

void Stress(pyx::RWLock& lock, Shared& shared)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            for (int i = 0; i < kReaderRounds; ++i) {
                TakeUntilHeld([&] { return lock.LockShared(); }, shared);
                shared.readers.fetch_add(1);
                if (shared.writers.load() != 0 || shared.value != shared.copy)
                    shared.violations.fetch_add(1);
                shared.readers.fetch_sub(1);
                lock.Unlock();
            }
        });
    }
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&] {
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            for (int i = 0; i < kWriterRounds; ++i) {
                TakeUntilHeld([&] { return lock.LockExclusive(); }, shared);
                if (shared.writers.fetch_add(1) != 0 || shared.readers.load() != 0)
                    shared.violations.fetch_add(1);
                ++shared.value;
                shared.copy = shared.value;
                shared.writers.fetch_sub(1);
                lock.Unlock();
            }
        });
    }
    go.store(true, std::memory_order_release);
    for (std::thread& t : threads)
        t.join();
}

TEST(RWLockTsan, ReadersAndWritersStayApart)
{
    pyx::RWLock lock;
    ASSERT_EQ(lock.Init(), 0);
    Shared shared;
    Stress(lock, shared);
    EXPECT_EQ(shared.violations.load(), 0);
    EXPECT_EQ(shared.value, int64_t{kWriters} * kWriterRounds);
    pyx::detail::RWLockTestAccess::ExpectQuiet(lock);
}

TEST(RWLockTsan, FailingWaitsWithdrawWithoutBreakingExclusion)
{
    pyx::RWLock lock;
    pyx::detail::RWLockTestAccess::UseCalls(lock, &kFlakyCalls);
    ASSERT_EQ(lock.Init(), 0);
    Shared shared;
    Stress(lock, shared);
    EXPECT_EQ(shared.violations.load(), 0);
    EXPECT_EQ(shared.value, int64_t{kWriters} * kWriterRounds);
    EXPECT_GT(shared.failedWaits.load(), 0);
    pyx::detail::RWLockTestAccess::ExpectQuiet(lock);
}

} // namespace
