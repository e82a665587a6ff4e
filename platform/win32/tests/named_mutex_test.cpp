/*
 * Checks mutexes that handles share by name: repeated locking by one owner, an owner that ends
 * without unlocking, and names and handles that must be refused. Ownership belongs to a thread and
 * not to a handle, so the tests start a second std::thread where they need another owner.
 * GetLastError is read directly after the call it belongs to, before another call can change it.
 */
#include "win32/named_mutex.h"

#include "win32/last_error.h"
#include "win32/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The process id keeps test runs that overlap from sharing one object. Widening char by char is
// right only for ASCII stems.
std::u16string UniqueName(const char* stem)
{
    const std::string text = std::string(stem) + std::to_string(::getpid());
    return std::u16string(text.begin(), text.end());
}

TEST(NamedMutexTest, OneObjectPerNameRecursiveForItsOwner)
{
    const std::u16string name = UniqueName("Local\\vzm.test.mutex.");
    win32::NamedMutex* first = win32::CreateNamedMutex(name.c_str());
    win32::NamedMutex* second = win32::CreateNamedMutex(name.c_str());
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(win32::kWaitObject0, win32::LockNamedMutex(first));
    EXPECT_EQ(win32::kWaitObject0, win32::LockNamedMutex(second)); // the same owner again
    std::atomic<bool> acquired{false};
    // The main thread holds two levels by now, so this lock must block until both are undone. Both
    // are undone through first, although one was taken through second.
    std::thread other([&] {
        EXPECT_EQ(win32::kWaitObject0, win32::LockNamedMutex(second));
        acquired = true;
        EXPECT_TRUE(win32::UnlockNamedMutex(second));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(acquired.load());
    EXPECT_TRUE(win32::UnlockNamedMutex(first));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired.load()); // still owned once
    EXPECT_TRUE(win32::UnlockNamedMutex(first));
    other.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_FALSE(win32::UnlockNamedMutex(first));
    EXPECT_EQ(288u, win32::GetLastError());
    win32::CloseNamedMutex(first);
    win32::CloseNamedMutex(second);
}

TEST(NamedMutexTest, AnAbandonedMutexIsReportedOnceAndRepaired)
{
    const std::u16string name = UniqueName("Local\\vzm.test.abandoned.");
    win32::NamedMutex* mutex = win32::CreateNamedMutex(name.c_str());
    ASSERT_NE(nullptr, mutex);
    // Ends while it owns the mutex; the join makes sure the owner is gone before the next lock.
    std::thread owner([&] { EXPECT_EQ(win32::kWaitObject0, win32::LockNamedMutex(mutex)); });
    owner.join();
    EXPECT_EQ(win32::kWaitAbandoned, win32::LockNamedMutex(mutex));
    EXPECT_EQ(win32::kWaitObject0, win32::LockNamedMutex(mutex));
    EXPECT_TRUE(win32::UnlockNamedMutex(mutex));
    win32::CloseNamedMutex(mutex);
}

TEST(NamedMutexTest, BadNamesAndHandles)
{
    EXPECT_EQ(nullptr, win32::CreateNamedMutex(u""));
    EXPECT_EQ(123u, win32::GetLastError());
    EXPECT_EQ(nullptr, win32::CreateNamedMutex(u"a/b"));
    EXPECT_EQ(win32::kWaitFailed, win32::LockNamedMutex(nullptr));
    EXPECT_EQ(6u, win32::GetLastError());
    EXPECT_FALSE(win32::UnlockNamedMutex(nullptr));
    win32::CloseNamedMutex(nullptr);
    // The object goes with its last handle.
    const std::u16string name = UniqueName("vzm.test.removed.");
    win32::CloseNamedMutex(win32::CreateNamedMutex(name.c_str()));
    // For user id 1000 and process id 42 this is /dev/shm/vzm1000-mutex-vzm.test.removed.42.
    const std::string object = "/dev/shm/vzm" + std::to_string(::geteuid()) + "-mutex-" +
                               std::string(name.begin(), name.end());
    EXPECT_NE(0, ::access(object.c_str(), F_OK));
}

} // namespace
