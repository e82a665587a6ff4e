#include "win32/file_mapping.h"

#include "win32/last_error.h"

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char16_t* kName = u"MappingTest_{5E0A}";

class FileMappingTest : public ::testing::Test
{
protected:
    // Creates the object behind kName directly, as another party would.
    int Plant(mode_t mode, off_t size)
    {
        const std::string object = win32::FileMappingObjectName(kName);
        const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(0, fchmod(fd, mode));
        EXPECT_EQ(0, ftruncate(fd, size));
        return fd;
    }

    testsupport::TempUserEnvironment env;
};

TEST_F(FileMappingTest, NameCarriesPrefixUserAndName)
{
    EXPECT_EQ(win32::FileMappingObjectName(kName),
              "/" + env.ShmPrefix() + "vzm" + std::to_string(geteuid()) + "-MappingTest_{5E0A}");
    EXPECT_EQ(win32::FileMappingObjectName(u"a/b"), "");
    EXPECT_EQ(win32::FileMappingObjectName(u""), "");
}

TEST_F(FileMappingTest, CreateWriteReopenRead)
{
    win32::SetLastError(99);
    win32::Handle created = win32::CreateFileMapping(win32::kPageReadWrite, 0, 8192, kName);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(win32::GetLastError(), 0u);
    struct stat status = {};
    ASSERT_EQ(0, stat(("/dev/shm" + win32::FileMappingObjectName(kName)).c_str(), &status));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 8192);

    auto* view =
        static_cast<char*>(win32::MapViewOfFile(created, win32::kFileMapAllAccess, 0, 0, 16));
    ASSERT_NE(view, nullptr);
    std::memcpy(view, "hello", 6);
    EXPECT_TRUE(win32::UnmapViewOfFile(view));
    EXPECT_FALSE(win32::UnmapViewOfFile(view));
    EXPECT_EQ(win32::GetLastError(), win32::kErrorInvalidAddress);

    win32::Handle again = win32::CreateFileMapping(win32::kPageReadWrite, 0, 8192, kName);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(win32::GetLastError(), win32::kErrorAlreadyExists);
    EXPECT_TRUE(win32::CloseHandle(again));

    win32::Handle reader = win32::OpenFileMapping(win32::kFileMapRead, false, kName);
    ASSERT_NE(reader, nullptr);
    const auto* read =
        static_cast<const char*>(win32::MapViewOfFile(reader, win32::kFileMapRead, 0, 0, 0));
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read, "hello");
    EXPECT_TRUE(win32::UnmapViewOfFile(read));
    // A read-only handle gives no write view; no view reaches past the end.
    EXPECT_EQ(win32::MapViewOfFile(reader, win32::kFileMapAllAccess, 0, 0, 16), nullptr);
    EXPECT_EQ(win32::GetLastError(), win32::kErrorAccessDenied);
    EXPECT_EQ(win32::MapViewOfFile(reader, win32::kFileMapRead, 0, 0, 8193), nullptr);
    EXPECT_EQ(win32::GetLastError(), win32::kErrorAccessDenied);
    EXPECT_EQ(win32::MapViewOfFile(reader, win32::kFileMapRead, 0, 1, 16), nullptr);
    EXPECT_EQ(win32::GetLastError(), win32::kErrorInvalidParameter);
    EXPECT_TRUE(win32::CloseHandle(reader));
    EXPECT_TRUE(win32::CloseHandle(created));

    // The object outlives its handles until it is removed.
    reader = win32::OpenFileMapping(win32::kFileMapRead, false, kName);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(win32::CloseHandle(reader));
    EXPECT_TRUE(win32::RemoveFileMapping(kName));
    EXPECT_EQ(win32::OpenFileMapping(win32::kFileMapRead, false, kName), nullptr);
    EXPECT_EQ(win32::GetLastError(), win32::kErrorFileNotFound);
    EXPECT_FALSE(win32::RemoveFileMapping(kName));
    EXPECT_EQ(win32::GetLastError(), win32::kErrorFileNotFound);
}

TEST_F(FileMappingTest, MissingObjectIsFileNotFound)
{
    EXPECT_EQ(win32::OpenFileMapping(win32::kFileMapRead, false, kName), nullptr);
    EXPECT_EQ(win32::GetLastError(), win32::kErrorFileNotFound);
}

TEST_F(FileMappingTest, RefusesBadArguments)
{
    EXPECT_EQ(win32::CreateFileMapping(0x02, 0, 16, kName), nullptr);
    EXPECT_EQ(win32::GetLastError(), win32::kErrorInvalidParameter);
    EXPECT_EQ(win32::CreateFileMapping(win32::kPageReadWrite, 0, 0, kName), nullptr);
    EXPECT_EQ(win32::GetLastError(), win32::kErrorInvalidParameter);
    EXPECT_EQ(win32::CreateFileMapping(win32::kPageReadWrite, 0, 16, u"x/y"), nullptr);
    EXPECT_EQ(win32::GetLastError(), win32::kErrorInvalidName);
    win32::Handle event = win32::CreateEvent(false, false);
    EXPECT_EQ(win32::MapViewOfFile(event, win32::kFileMapRead, 0, 0, 1), nullptr);
    EXPECT_EQ(win32::GetLastError(), win32::kErrorInvalidHandle);
    EXPECT_FALSE(win32::LockFileMapping(event, true));
    win32::CloseHandle(event);
}

// Objects that another user could have planted or altered are refused.
TEST_F(FileMappingTest, RefusesObjectsWithOpenModesOrTooSmall)
{
    for (mode_t mode : {0644, 0640, 0602, 0660}) {
        SCOPED_TRACE(mode);
        close(Plant(mode, 4096));
        EXPECT_EQ(win32::OpenFileMapping(win32::kFileMapRead, false, kName), nullptr);
        EXPECT_EQ(win32::GetLastError(), win32::kErrorAccessDenied);
        EXPECT_EQ(win32::CreateFileMapping(win32::kPageReadWrite, 0, 4096, kName), nullptr);
        EXPECT_EQ(win32::GetLastError(), win32::kErrorAccessDenied);
        EXPECT_TRUE(win32::RemoveFileMapping(kName));
    }
    close(Plant(0600, 8));
    EXPECT_EQ(win32::CreateFileMapping(win32::kPageReadWrite, 0, 4096, kName), nullptr);
    EXPECT_EQ(win32::GetLastError(), win32::kErrorAccessDenied);
    win32::Handle small = win32::OpenFileMapping(win32::kFileMapRead, false, kName);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(win32::MapViewOfFile(small, win32::kFileMapRead, 0, 0, 9), nullptr);
    EXPECT_EQ(win32::GetLastError(), win32::kErrorAccessDenied);
    win32::CloseHandle(small);
}

TEST_F(FileMappingTest, RefusesAnotherUsersObject)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the object away";
    const int fd = Plant(0600, 4096);
    ASSERT_EQ(0, fchown(fd, 65534, 65534));
    close(fd);
    EXPECT_EQ(win32::OpenFileMapping(win32::kFileMapRead, false, kName), nullptr);
    EXPECT_EQ(win32::GetLastError(), win32::kErrorAccessDenied);
}

TEST_F(FileMappingTest, ExclusiveLockKeepsOutOtherHandles)
{
    win32::Handle first = win32::CreateFileMapping(win32::kPageReadWrite, 0, 4096, kName);
    win32::Handle second = win32::OpenFileMapping(win32::kFileMapRead, false, kName);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(win32::LockFileMapping(first, true));
    const std::string object = "/dev/shm" + win32::FileMappingObjectName(kName);
    // Another open file description of the same object cannot take it now.
    const int probe = open(object.c_str(), O_RDONLY);
    ASSERT_GE(probe, 0);
    EXPECT_NE(0, flock(probe, LOCK_SH | LOCK_NB));
    EXPECT_TRUE(win32::UnlockFileMapping(first));
    EXPECT_TRUE(win32::LockFileMapping(second, false));
    EXPECT_EQ(0, flock(probe, LOCK_SH | LOCK_NB));
    close(probe);
    EXPECT_TRUE(win32::CloseHandle(second));
    EXPECT_TRUE(win32::CloseHandle(first));
}

} // namespace
