/*
 * Checks events, semaphores and timed waits through their handles. Waits with a time-out of zero
 * probe an object's state, but a successful one also uses it up: it takes the signal of an
 * auto-reset event or one unit of a semaphore. Where a signal has to wake somebody, Waiters blocks
 * a group of threads on the handle and counts those released. A Waiters object is declared after
 * the HandleGuard of its handle, so its threads are joined before the handle is closed.
 */
#include "win32/sync.h"

#include "win32/last_error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Closes a handle at the end of a test, whatever it asserted.
struct HandleGuard
{
    explicit HandleGuard(win32::Handle h) : handle(h) {}
    ~HandleGuard()
    {
        // A create call that failed leaves null here, and there is nothing to close.
        if (handle != nullptr) {
            win32::CloseHandle(handle);
        }
    }
    win32::Handle handle;
};

// Starts waiters that each wait once on a handle; counts how many were
// released.
class Waiters
{
public:
    Waiters(win32::Handle handle, int count)
    {
        for (int i = 0; i < count; ++i) {
            // The threads capture this, so the object must stay where it is until its destructor
            // has joined them.
            m_threads.emplace_back([this, handle] {
                // The limit of ten seconds keeps that join from hanging when a signal never comes.
                // A waiter that times out is not counted.
                if (win32::WaitForSingleObject(handle, 10000) == win32::kWaitObject0) {
                    ++m_released;
                }
            });
        }
    }
    ~Waiters()
    {
        for (std::thread& t : m_threads) {
            t.join();
        }
    }
    // Waits (bounded) until at least n waiters were released.
    int WaitForReleased(int n)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The result is the count as it stands: below n after the deadline, or above n if too many
        // were released.
        while (m_released < n && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        return m_released;
    }
    int released() const { return m_released; }

private:
    // Raised by the waiting threads while the test reads it, hence atomic.
    std::atomic<int> m_released{0};
    std::vector<std::thread> m_threads;
};

TEST(SyncTest, AutoResetEventReleasesOneWaiterPerSignal)
{
    HandleGuard event(win32::CreateEvent(false, false));
    ASSERT_NE(nullptr, event.handle);
    EXPECT_EQ(win32::kWaitTimeout, win32::WaitForSingleObject(event.handle, 0));

    ASSERT_TRUE(win32::SetEvent(event.handle));
    EXPECT_EQ(win32::kWaitObject0, win32::WaitForSingleObject(event.handle, 0));
    EXPECT_EQ(win32::kWaitTimeout, win32::WaitForSingleObject(event.handle, 0));

    Waiters waiters(event.handle, 3);
    for (int signal = 1; signal <= 3; ++signal) {
        // The next signal is sent only after the last one was taken. Setting an event that is
        // already set adds nothing, so two quick signals might release a single waiter.
        ASSERT_TRUE(win32::SetEvent(event.handle));
        EXPECT_EQ(signal, waiters.WaitForReleased(signal));
        // Gives a waiter released by mistake the time to show up in the count.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(signal, waiters.released()) << "one signal released more than one waiter";
    }
}

TEST(SyncTest, ManualResetEventReleasesAllUntilReset)
{
    HandleGuard event(win32::CreateEvent(true, false));
    ASSERT_NE(nullptr, event.handle);
    {
        Waiters waiters(event.handle, 3);
        // Some threads may not be waiting yet, which does no harm as the event stays set. The
        // block joins them before ResetEvent, so no late one finds it off.
        ASSERT_TRUE(win32::SetEvent(event.handle));
        EXPECT_EQ(3, waiters.WaitForReleased(3));
    }
    EXPECT_EQ(win32::kWaitObject0, win32::WaitForSingleObject(event.handle, 0));
    ASSERT_TRUE(win32::ResetEvent(event.handle));
    EXPECT_EQ(win32::kWaitTimeout, win32::WaitForSingleObject(event.handle, 0));

    HandleGuard signalled(win32::CreateEvent(true, true));
    EXPECT_EQ(win32::kWaitObject0, win32::WaitForSingleObject(signalled.handle, 0));
    EXPECT_EQ(win32::kWaitObject0, win32::WaitForSingleObject(signalled.handle, 0));
}

TEST(SyncTest, WaitTimesOutAfterTheTimeOut)
{
    HandleGuard event(win32::CreateEvent(false, false));
    // Only the lower bound is checked, because a busy machine may wake the thread late.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(win32::kWaitTimeout, win32::WaitForSingleObject(event.handle, 60));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
}

TEST(SyncTest, SemaphoreCountsUpToItsMaximum)
{
    HandleGuard semaphore(win32::CreateSemaphore(0, 2));
    ASSERT_NE(nullptr, semaphore.handle);
    EXPECT_EQ(win32::kWaitTimeout, win32::WaitForSingleObject(semaphore.handle, 0));

    // No count is negative, so a changed value proves that the call wrote it. It reports the count
    // before the release: 0, then 1.
    int32_t previous = -1;
    ASSERT_TRUE(win32::ReleaseSemaphore(semaphore.handle, 1, &previous));
    EXPECT_EQ(0, previous);
    ASSERT_TRUE(win32::ReleaseSemaphore(semaphore.handle, 1, &previous));
    EXPECT_EQ(1, previous);

    win32::SetLastError(0);
    EXPECT_FALSE(win32::ReleaseSemaphore(semaphore.handle, 1, &previous));
    EXPECT_EQ(win32::kErrorTooManyPosts, win32::GetLastError());
    EXPECT_EQ(1, previous) << "a refused release must not report a count";

    // The refused release added nothing: two waits take the two units and the third times out.
    EXPECT_EQ(win32::kWaitObject0, win32::WaitForSingleObject(semaphore.handle, 0));
    EXPECT_EQ(win32::kWaitObject0, win32::WaitForSingleObject(semaphore.handle, 0));
    EXPECT_EQ(win32::kWaitTimeout, win32::WaitForSingleObject(semaphore.handle, 0));

    // A release of several units wakes as many waiters.
    Waiters waiters(semaphore.handle, 2);
    ASSERT_TRUE(win32::ReleaseSemaphore(semaphore.handle, 2, nullptr));
    EXPECT_EQ(2, waiters.WaitForReleased(2));

    win32::SetLastError(0);
    EXPECT_FALSE(win32::ReleaseSemaphore(semaphore.handle, 0, nullptr));
    EXPECT_EQ(win32::kErrorInvalidParameter, win32::GetLastError());
}

TEST(SyncTest, SemaphoreCountsOutsideTheRangeAreInvalidParameters)
{
    // In order: a maximum of zero, a negative maximum, a negative initial count and an initial
    // count above the maximum.
    const struct
    {
        int32_t initial;
        int32_t maximum;
    } cases[] = {{0, 0}, {0, -1}, {-1, 1}, {3, 2}};
    for (const auto& c : cases) {
        win32::SetLastError(0);
        EXPECT_EQ(nullptr, win32::CreateSemaphore(c.initial, c.maximum)) << c.initial;
        EXPECT_EQ(win32::kErrorInvalidParameter, win32::GetLastError());
    }
    HandleGuard full(win32::CreateSemaphore(0x7FFFFFFF, 0x7FFFFFFF));
    ASSERT_NE(nullptr, full.handle);
    // The sum of both numbers does not fit in int32_t. Wrapped round it would be -2 and seem to
    // lie below the maximum, yet the release must be refused.
    EXPECT_FALSE(win32::ReleaseSemaphore(full.handle, 0x7FFFFFFF, nullptr));
    EXPECT_EQ(win32::kErrorTooManyPosts, win32::GetLastError());
}

TEST(SyncTest, WrongOrMissingHandlesAreInvalidHandles)
{
    HandleGuard event(win32::CreateEvent(false, false));
    HandleGuard semaphore(win32::CreateSemaphore(0, 1));
    const win32::Handle allOnes = reinterpret_cast<win32::Handle>(~uintptr_t{0});

    // The argument is evaluated before the lambda runs, so GetLastError still belongs to that
    // call. Clearing the error afterwards keeps it from passing for the next call's.
    const auto expectInvalidHandle = [](bool ok, const char* what) {
        EXPECT_FALSE(ok) << what;
        EXPECT_EQ(win32::kErrorInvalidHandle, win32::GetLastError()) << what;
        win32::SetLastError(0);
    };
    expectInvalidHandle(win32::SetEvent(semaphore.handle), "SetEvent(semaphore)");
    expectInvalidHandle(win32::ResetEvent(nullptr), "ResetEvent(null)");
    expectInvalidHandle(win32::ReleaseSemaphore(event.handle, 1, nullptr), "Release(event)");
    expectInvalidHandle(win32::CloseHandle(nullptr), "CloseHandle(null)");
    expectInvalidHandle(win32::CloseHandle(allOnes), "CloseHandle(all ones)");

    // A wait reports failure by its own result value and not by a bool, so it is checked apart
    // from the lambda.
    EXPECT_EQ(win32::kWaitFailed, win32::WaitForSingleObject(nullptr, 0));
    EXPECT_EQ(win32::kErrorInvalidHandle, win32::GetLastError());
}

} // namespace
