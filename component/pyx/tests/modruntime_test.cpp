/*
 * Checks SpinLock and CriticalSection, from the arithmetic behind the waits to real contention
 * between threads. The spin lock's word is 0 when free, 1 when held and 2 when held after a wait.
 * LockSlow takes its sleep function as an argument, so the back-off can be run on one thread with
 * a recorder that also frees the lock. The threaded tests then check exclusion and hand-over, and
 * for the critical section that a scope leaves exactly once.
 */
#include <pyx/modruntime.h>

#include <pyx/exceptions.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <type_traits>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace {

using pyx::detail::SpinLock;

TEST(SpinLockSpinCount, FollowsTheProcessorCount)
{
    EXPECT_EQ(pyx::detail::SpinCountForProcessors(1), 0);
    EXPECT_EQ(pyx::detail::SpinCountForProcessors(2), 1000);
    EXPECT_EQ(pyx::detail::SpinCountForProcessors(64), 1000);
    // The processors the process may run on, not those of the machine: a
    // process pinned to one of them gains nothing by spinning.
    cpu_set_t allowed;
    // Process id 0 asks about the calling thread.
    ASSERT_EQ(0, ::sched_getaffinity(0, sizeof(allowed), &allowed));
    EXPECT_EQ(pyx::detail::ModuleSpinCount(), CPU_COUNT(&allowed) > 1 ? 1000 : 0);
}

TEST(SpinLockBackoff, SleepGrowsWithTheWaitNumber)
{
    struct Case
    {
        uint32_t x;
        uint32_t wait;
        uint32_t milliseconds;
    } cases[] = {
        {0xFFFFFFFFu, 2, 1},    {0xFFFFFFFFu, 7, 1},  {0xFFFFFFFFu, 8, 2},  {0xFFFFFFFFu, 15, 2},
        {0xFFFFFFFFu, 16, 4},   {0xFFFFFFFFu, 24, 8}, {0xFFFFFFFFu, 31, 8}, {0xFFFFFFFFu, 32, 16},
        {0xFFFFFFFFu, 500, 16}, {0x80000000u, 32, 0}, // 2x wraps to 0
        {0x40000000u, 32, 8},   {0x1000u, 2, 0},
    };
    // The limit is 1 ms for waits 2 to 7, then 2, 4 and 8 ms for each further eight waits, and 16
    // ms from wait 32 on. A large x reaches the limit; 0x40000000 doubles to half the 32-bit range
    // and gives 8 of 16.
    for (const Case& c : cases)
        EXPECT_EQ(pyx::detail::BackoffSleepMilliseconds(c.x, c.wait), c.milliseconds)
            << std::hex << c.x << " wait " << std::dec << c.wait;
}

TEST(SpinLockBackoff, GeneratorStepsByTheLinearCongruentialRule)
{
    // The generator keeps its state between calls, so the two calls must follow each other with no
    // back-off in between. The expected value wraps modulo 2^32, as uint32_t arithmetic does.
    const uint32_t first = pyx::detail::NextBackoffValue();
    const uint32_t second = pyx::detail::NextBackoffValue();
    EXPECT_EQ(second, first * 214013u + 2531011u);
}

TEST(SpinLockState, WordFollowsLockAndUnlock)
{
    SpinLock lock;
    EXPECT_EQ(lock.State(), 0);
    lock.Lock();
    EXPECT_EQ(lock.State(), 1);
    lock.Unlock();
    EXPECT_EQ(lock.State(), 0);
}

// The waits of a contended lock, recorded; the lock is freed at the
// recorder's `freeAt`th sleep.
struct SleepRecorder
{
    // Static, because LockSlow gets a plain function that carries no data of its own. Lock and
    // freeAt must be set, and the old sleeps cleared, before the recorder is used.
    static SpinLock* lock;
    static size_t freeAt;
    static std::vector<uint32_t> sleeps;
    static void Sleep(uint32_t milliseconds) noexcept
    {
        sleeps.push_back(milliseconds);
        if (sleeps.size() == freeAt)
            lock->Unlock();
    }
};
SpinLock* SleepRecorder::lock = nullptr;
size_t SleepRecorder::freeAt = 0;
std::vector<uint32_t> SleepRecorder::sleeps;

TEST(SpinLockContention, YieldsFirstThenBacksOffAndLeavesTheWordContended)
{
    SpinLock lock;
    // Held by the test itself, so the LockSlow below can succeed only after the recorder unlocks.
    lock.Lock();
    SleepRecorder::lock = &lock;
    SleepRecorder::freeAt = 20;
    SleepRecorder::sleeps.clear();

    // A single processor: no spinning, the first wait yields.
    lock.LockSlow(0, &SleepRecorder::Sleep);
    // The word stays 2 although nobody else is waiting: a lock won after a wait is left marked as
    // contended.
    EXPECT_EQ(lock.State(), 2);
    ASSERT_EQ(SleepRecorder::sleeps.size(), 20u);
    EXPECT_EQ(SleepRecorder::sleeps[0], 0u);
    // Entry i belongs to wait i + 1. Twenty sleeps reach wait 20 and so pass through the limits 1,
    // 2 and 4. The values are pseudo-random, so just the upper bound can be checked.
    for (size_t i = 1; i < SleepRecorder::sleeps.size(); ++i) {
        const uint32_t wait = static_cast<uint32_t>(i + 1);
        const uint32_t limit = wait < 8 ? 1 : wait < 16 ? 2 : 4;
        EXPECT_LE(SleepRecorder::sleeps[i], limit) << "wait " << wait;
    }
    lock.Unlock();
    EXPECT_EQ(lock.State(), 0);
}

TEST(SpinLockContention, WaiterTakesTheLockWhenTheHolderLetsGo)
{
    SpinLock lock;
    lock.Lock();
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        lock.Lock();
        taken = true;
        EXPECT_EQ(lock.State(), 2);
        lock.Unlock();
    });
    // The waiter marks the word contended before it sleeps.
    while (lock.State() != 2)
        std::this_thread::yield();
    // The word is 2, so the waiter has begun to wait, but this thread still holds the lock.
    EXPECT_FALSE(taken.load());
    lock.Unlock();
    waiter.join();
    EXPECT_TRUE(taken.load());
    EXPECT_EQ(lock.State(), 0);
}

TEST(SpinLockContention, ExcludesAcrossThreads)
{
    SpinLock lock;
    // Deliberately not atomic: if two threads were ever inside together, increments could be lost
    // and the total would miss 160000.
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                pyx::detail::SpinLockGuard guard(lock);
                ++counter;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8 * 20000);
}

TEST(CriticalSectionLock, SecondUnlockThrowsAndTheScopeDoesNotLeaveAgain)
{
    // A handler for pyx::Exception doesn't catch LockError, so code that wants both has to name
    // both.
    static_assert(!std::is_base_of<pyx::Exception, pyx::LockError>::value, "");
    pyx::CriticalSection section;
    {
        pyx::CriticalSection::Lock lock(section);
        EXPECT_TRUE(lock.IsLocked());
        lock.Unlock();
        EXPECT_FALSE(lock.IsLocked());
        try {
            lock.Unlock();
            FAIL() << "no exception";
        } catch (const pyx::LockError& e) {
            EXPECT_STREQ(e.what(), "LockError");
        }
        // Left already: another thread can take the section.
        std::thread other([&] {
            section.Enter();
            section.Leave();
        });
        // The section is recursive, so only another thread can show that it was really left. If it
        // were still held, this join would never return.
        other.join();
    }
    // And the scope's end did not leave a second time: the section is whole.
    std::thread again([&] {
        pyx::CriticalSection::Lock lock(section);
        EXPECT_TRUE(lock.IsLocked());
    });
    again.join();
}

TEST(CriticalSectionLock, IsRecursiveForItsHolder)
{
    pyx::CriticalSection section;
    pyx::CriticalSection::Lock outer(section);
    {
        pyx::CriticalSection::Lock inner(section);
        EXPECT_TRUE(inner.IsLocked());
    }
    // Leaving the inner scope undoes one entry; the outer lock still counts as held.
    EXPECT_TRUE(outer.IsLocked());
}

} // namespace
