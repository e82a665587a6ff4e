#include "win32/file.h"

#include "win32/last_error.h"
#include "win32/process.h"

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(FileTest, OpenWriteSeekAndReadBack)
{
    testsupport::TempFolder temp;
    const std::string path = temp / "f";
    win32::FileHandle file = win32::kInvalidFile;
    ASSERT_EQ(0u, win32::OpenFile(path.c_str(), win32::kFileRead | win32::kFileWrite,
                                  win32::FileDisposition::CreateNew, 0600, file));
    ASSERT_EQ(0u, win32::WriteFile(file, "0123456789", 10));
    uint64_t position = 99;
    EXPECT_EQ(win32::kErrorInvalidParameter,
              win32::SetFilePointer(file, -1, win32::SeekOrigin::Begin, position));
    EXPECT_EQ(99u, position);
    EXPECT_EQ(0u, win32::SetFilePointer(file, -4, win32::SeekOrigin::End, position));
    EXPECT_EQ(6u, position);
    char buffer[8] = {};
    uint32_t read = 0;
    EXPECT_EQ(0u, win32::ReadFile(file, buffer, sizeof buffer, read));
    EXPECT_EQ("6789", std::string(buffer, read));
    EXPECT_EQ(0u, win32::SetFileSize(file, 3));
    uint64_t size = 0;
    EXPECT_EQ(0u, win32::GetFileSize(file, size));
    EXPECT_EQ(3u, size);
    EXPECT_EQ(0u, win32::FlushFileBuffers(file));
    win32::CloseFile(file);
    EXPECT_EQ("012", testsupport::ReadFile(path));
}

TEST(FileTest, FailuresAnswerTheWindowsNumberAndSetTheLastError)
{
    testsupport::TempFolder temp;
    const std::string file = temp / "file";
    testsupport::WriteFile(file, "x");
    const std::string link = temp / "link";
    ASSERT_EQ(0, ::symlink((temp / "nowhere").c_str(), link.c_str()));
    const struct
    {
        std::string path;
        win32::FileDisposition disposition;
        uint32_t error;
    } cases[] = {
        {temp / "missing", win32::FileDisposition::OpenExisting, win32::kErrorFileNotFound},
        {temp / "missing", win32::FileDisposition::TruncateExisting, win32::kErrorFileNotFound},
        {file + "/below", win32::FileDisposition::OpenAlways, win32::kErrorPathNotFound},
        {file, win32::FileDisposition::CreateNew, win32::kErrorFileExists},
        // A dangling link is something under the name too.
        {link, win32::FileDisposition::CreateNew, win32::kErrorFileExists},
        {"", win32::FileDisposition::OpenAlways, win32::kErrorPathNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        win32::SetLastError(0);
        win32::FileHandle opened = win32::kInvalidFile;
        EXPECT_EQ(c.error,
                  win32::OpenFile(c.path.c_str(), win32::kFileWrite, c.disposition, 0600, opened));
        EXPECT_EQ(c.error, win32::GetLastError());
        EXPECT_EQ(win32::kInvalidFile, opened);
    }
    EXPECT_EQ(win32::kErrorFileNotFound, win32::DeleteFile((temp / "missing").c_str()));
    std::vector<std::string> names;
    EXPECT_EQ(win32::kErrorFileNotFound, win32::ListFolder((temp / "missing").c_str(), names));
}

TEST(FileTest, NamesLinksAndReplacement)
{
    testsupport::TempFolder temp;
    const std::string target = temp / "target";
    const std::string link = temp / "link";
    const std::string fresh = temp / "fresh";
    testsupport::WriteFile(target, "old");
    ASSERT_EQ(0, ::chmod(target.c_str(), 0640));
    ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));

    win32::FileStatus status;
    ASSERT_EQ(0u, win32::GetFileStatus(link.c_str(), true, status));
    EXPECT_FALSE(status.link);
    EXPECT_EQ(0640u, status.mode);
    ASSERT_EQ(0u, win32::GetFileStatus(link.c_str(), false, status));
    EXPECT_TRUE(status.link);
    ASSERT_EQ(0u, win32::GetFileStatus(temp.Path().c_str(), false, status));
    EXPECT_TRUE(status.folder);

    std::string resolved;
    ASSERT_EQ(0u, win32::GetFinalPathName(link.c_str(), resolved));
    char* real = ::realpath(target.c_str(), nullptr);
    EXPECT_EQ(std::string(real), resolved);
    std::free(real);

    // The link itself is replaced; the file it named stays.
    testsupport::WriteFile(fresh, "new");
    ASSERT_EQ(0u, win32::MoveFileReplace(fresh.c_str(), link.c_str()));
    ASSERT_EQ(0u, win32::GetFileStatus(link.c_str(), false, status));
    EXPECT_FALSE(status.link);
    EXPECT_EQ("new", testsupport::ReadFile(link));
    EXPECT_EQ("old", testsupport::ReadFile(target));

    std::vector<std::string> names;
    ASSERT_EQ(0u, win32::ListFolder(temp.Path().c_str(), names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"link", "target"}), names);

    const mode_t previous = ::umask(027);
    EXPECT_EQ(0640u, win32::DefaultFileMode());
    ::umask(previous);
}

TEST(ProcessTest, RunningProcessesByTheirId)
{
    EXPECT_EQ(static_cast<uint32_t>(::getpid()), win32::GetCurrentProcessId());
    EXPECT_TRUE(win32::IsProcessRunning(win32::GetCurrentProcessId()));
    // The first process runs whoever owns it.
    EXPECT_TRUE(win32::IsProcessRunning(1));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_FALSE(win32::IsProcessRunning(static_cast<uint32_t>(child)));
    EXPECT_FALSE(win32::IsProcessRunning(0));
    EXPECT_FALSE(win32::IsProcessRunning(0x80000000u));
}

} // namespace
