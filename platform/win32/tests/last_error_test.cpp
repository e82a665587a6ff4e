#include "win32/last_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

TEST(LastErrorTest, IsKeptPerThread)
{
    win32::SetLastError(win32::kErrorAccessDenied);
    uint32_t seenByOtherThread = 1;
    std::thread other([&] {
        seenByOtherThread = win32::GetLastError();
        win32::SetLastError(win32::kErrorInvalidHandle);
    });
    other.join();
    EXPECT_EQ(0u, seenByOtherThread);
    EXPECT_EQ(win32::kErrorAccessDenied, win32::GetLastError());
}

TEST(LastErrorTest, ErrnoTranslatesToWindowsErrors)
{
    const struct
    {
        int err;
        uint32_t expected;
    } cases[] = {
        {0, 0},        {ENOENT, 2},      {ENOTDIR, 3},        {EMFILE, 4},
        {EACCES, 5},   {EPERM, 5},       {EBADF, 6},          {ENOMEM, 8},
        {EROFS, 19},   {EEXIST, 80},     {EINVAL, 87},        {EPIPE, 109},
        {ENOSPC, 112}, {ENOTEMPTY, 145}, {ENAMETOOLONG, 206}, {ETIMEDOUT, 1460},
        {-ENOENT, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, win32::Win32ErrorFromErrno(c.err)) << "errno " << c.err;
    }
}

TEST(LastErrorTest, ErrnoWithoutCounterpartKeepsItsValue)
{
    EXPECT_EQ(win32::kErrorCustomerBit | ENOLINK, win32::Win32ErrorFromErrno(ENOLINK));

    EXPECT_EQ(2u, win32::SetLastErrorFromErrno(ENOENT));
    EXPECT_EQ(2u, win32::GetLastError());
}

} // namespace
