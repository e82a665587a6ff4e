#include "win32/file_system.h"

#include "win32/last_error.h"

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FileSystemTest, AttributesTellFoldersFilesAndLinksApart)
{
    testsupport::TempFolder temp;
    const std::string file = temp / "file";
    const std::string link = temp / "link";
    testsupport::WriteFile(file, "x");
    ASSERT_EQ(0, symlink(temp.Path().c_str(), link.c_str()));

    EXPECT_EQ(win32::kFileAttributeDirectory, win32::GetFileAttributes(temp.Path().c_str()));
    EXPECT_EQ(win32::kFileAttributeDirectory,
              win32::GetFileAttributes((temp.Path() + "//").c_str()));
    EXPECT_EQ(win32::kFileAttributeDirectory, win32::GetFileAttributes("/"));
    EXPECT_EQ(win32::kFileAttributeNormal, win32::GetFileAttributes(file.c_str()));
    // The link to a folder is a link, also with a trailing separator.
    EXPECT_EQ(win32::kFileAttributeReparsePoint, win32::GetFileAttributes(link.c_str()));
    EXPECT_EQ(win32::kFileAttributeReparsePoint, win32::GetFileAttributes((link + "/").c_str()));
}

TEST(FileSystemTest, AttributesOfWhatCannotBeExaminedSetTheLastError)
{
    testsupport::TempFolder temp;
    const std::string file = temp / "file";
    testsupport::WriteFile(file, "x");
    struct Case
    {
        std::string path;
        uint32_t error;
    };
    const Case cases[] = {
        {temp / "missing", win32::kErrorFileNotFound},
        {file + "/below", win32::kErrorPathNotFound},
        {"", win32::kErrorPathNotFound},
    };
    for (const Case& c : cases) {
        win32::SetLastError(0);
        EXPECT_EQ(win32::kInvalidFileAttributes, win32::GetFileAttributes(c.path.c_str()))
            << c.path;
        EXPECT_EQ(c.error, win32::GetLastError()) << c.path;
    }
}

TEST(FileSystemTest, NewPrivateFileIsOwnerOnlyAndNeverReplacesAnything)
{
    testsupport::TempFolder temp;
    const std::string fresh = temp / "fresh";
    ASSERT_EQ(0u, win32::CreateNewPrivateFile(fresh.c_str()));
    struct stat status;
    ASSERT_EQ(0, stat(fresh.c_str(), &status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(0600u, status.st_mode & 0777u);
    EXPECT_EQ(0, status.st_size);

    // An existing file, and a link planted under the name (even a dangling
    // one), are refused and left alone.
    const std::string planted = temp / "planted";
    ASSERT_EQ(0, symlink((temp / "target").c_str(), planted.c_str()));
    for (const std::string& taken : {fresh, planted}) {
        EXPECT_EQ(win32::kErrorFileExists, win32::CreateNewPrivateFile(taken.c_str())) << taken;
        EXPECT_EQ(win32::kErrorFileExists, win32::GetLastError());
    }
    EXPECT_NE(0, access((temp / "target").c_str(), F_OK));

    EXPECT_EQ(win32::kErrorFileNotFound, win32::CreateNewPrivateFile((temp / "no/file").c_str()));
    EXPECT_EQ(win32::kErrorPathNotFound, win32::CreateNewPrivateFile((fresh + "/file").c_str()));
}

} // namespace
