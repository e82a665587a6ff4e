#include <pyx/file_io.h>

#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/results_text.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

pyx::file_name_t Name(const std::string& path)
{
    return pyx::file_name_t(std::u16string(path.begin(), path.end()).c_str());
}

pyx::result_t Open(const std::string& path, uint32_t access, uint32_t mode,
                   pyx::objptr_t<pyx::IIO>& io, uint32_t attributes = 0)
{
    return pyx::CreateIOFromFile(Name(path), access, mode, attributes, io.Ref());
}

void Write(pyx::IIO* io, const std::string& text)
{
    uint32_t written = 0;
    ASSERT_EQ(pyx::sOK, io->Write(text.data(), static_cast<uint32_t>(text.size()), &written));
    ASSERT_EQ(text.size(), written);
}

std::string ReadAll(pyx::IIO* io)
{
    EXPECT_EQ(pyx::sOK, io->Seek(pyx::io_origin::Begin, 0, nullptr));
    std::string text;
    char buffer[64];
    uint32_t read = 0;
    while (io->Read(buffer, sizeof(buffer), &read) == pyx::sOK && read)
        text.append(buffer, read);
    return text;
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Replaces some system calls of the file streams for a scope.
class ScopedFileCalls
{
public:
    explicit ScopedFileCalls(const pyx::detail::FileCalls& calls)
        : m_previous(pyx::detail::SetFileCalls(calls))
    {
    }
    ~ScopedFileCalls() { pyx::detail::SetFileCalls(m_previous); }

private:
    pyx::detail::FileCalls m_previous;
};

int RefuseOpen(const char*, int, unsigned)
{
    errno = EACCES;
    return -1;
}
long DiskFull(int, const void*, unsigned long)
{
    errno = ENOSPC;
    return -1;
}
int FailSync(int)
{
    errno = EIO;
    return -1;
}

constexpr uint32_t kRead = pyx::ReadAccess | pyx::ShareRead;
constexpr uint32_t kReadWrite = pyx::ReadAccess | pyx::WriteAccess | pyx::ShareRead;

TEST(FileIO, OpenModesOverExistingAndMissingFiles)
{
    const pyx::result_t kMissing = pyx::ResultFromWin32Error(2);
    const pyx::result_t kExists = pyx::ResultFromWin32Error(80);
    EXPECT_EQ(static_cast<pyx::result_t>(0x80010102u), kMissing);
    const struct
    {
        uint32_t mode;
        bool existing;
        pyx::result_t result;
        std::string contentBeforeFlush; // what a reader of the name sees
        bool named;                     // the name exists after the open
    } cases[] = {
        {pyx::CreateAlways, true, pyx::sOK, "old", true},
        {pyx::CreateAlways, false, pyx::sOK, "", false},
        {pyx::CreateNew, true, kExists, "old", true},
        {pyx::CreateNew, false, pyx::sOK, "", true},
        {pyx::OpenAlways, true, pyx::sOK, "old", true},
        {pyx::OpenAlways, false, pyx::sOK, "", true},
        {pyx::OpenExisting, true, pyx::sOK, "old", true},
        {pyx::OpenExisting, false, kMissing, "", false},
        {pyx::TruncateExisting, true, pyx::sOK, "", true},
        {pyx::TruncateExisting, false, kMissing, "", false},
        {9, true, pyx::sOK, "old", true}, // counts as OpenExisting
        {9, false, kMissing, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.existing ? " existing" : ""));
        testsupport::TempFolder folder;
        const std::string path = folder.Path() + "/f.bin";
        if (c.existing)
            testsupport::WriteFile(path, "old");
        pyx::objptr_t<pyx::IIO> io;
        ASSERT_EQ(c.result, Open(path, kReadWrite, c.mode, io));
        EXPECT_EQ(c.named, Exists(path));
        if (c.named) {
            EXPECT_EQ(c.contentBeforeFlush, testsupport::ReadFile(path));
        }
        if (PYX_FAILED(c.result)) {
            EXPECT_FALSE(io);
            continue;
        }
        Write(io.get(), "new");
        ASSERT_EQ(pyx::sOK, io->Flush());
        EXPECT_EQ("new", testsupport::ReadFile(path)); // written from the start either way
        io.reset();
        EXPECT_EQ(std::vector<std::string>{"f.bin"}, Entries(folder.Path()));
    }
}

TEST(FileIO, SystemErrorsAreMapped)
{
    testsupport::TempFolder folder;
    const std::string file = folder.Path() + "/plain";
    testsupport::WriteFile(file, "x");
    pyx::objptr_t<pyx::IIO> io;
    // A file named as a folder of the path.
    EXPECT_EQ(pyx::ResultFromWin32Error(3), Open(file + "/inner", kRead, pyx::OpenExisting, io));
    EXPECT_EQ(pyx::ResultFromWin32Error(3),
              Open(file + "/inner", kReadWrite, pyx::CreateAlways, io));
    {
        // Refused permissions, which root would not see.
        pyx::detail::FileCalls calls;
        calls.open = &RefuseOpen;
        ScopedFileCalls refuse(calls);
        EXPECT_EQ(static_cast<pyx::result_t>(0x80000045u),
                  Open(file, kRead, pyx::OpenExisting, io));
        EXPECT_EQ(static_cast<pyx::result_t>(0x80000045u),
                  Open(file, kReadWrite, pyx::CreateAlways, io));
        EXPECT_FALSE(io);
    }
    EXPECT_EQ("x", testsupport::ReadFile(file));
    EXPECT_EQ(pyx::eInvalidArgument,
              pyx::CreateIOFromFile(Name(file), kRead, pyx::OpenExisting, 0, nullptr));
}

TEST(FileIO, FailedReplacementLeavesTheOldFileAndNoTemporary)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Path() + "/export.json";
    testsupport::WriteFile(path, "previous content");
    ASSERT_EQ(0, ::chmod(path.c_str(), 0640));

    const struct
    {
        const char* name;
        pyx::detail::FileCalls calls;
        bool flushes;
        bool writeFails;
    } cases[] = {
        {"released without a flush", {}, false, false},
        {"write fails", {nullptr, &DiskFull, nullptr, nullptr}, true, true},
        {"flush fails", {nullptr, nullptr, &FailSync, nullptr}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFileCalls scoped(c.calls);
        pyx::objptr_t<pyx::IIO> io;
        ASSERT_EQ(pyx::sOK, Open(path, pyx::WriteAccess | pyx::ShareRead, pyx::CreateAlways, io));
        uint32_t written = 0;
        const pyx::result_t wrote = io->Write("partial", 7, &written);
        EXPECT_EQ(c.writeFails ? pyx::ResultFromWin32Error(112) : pyx::sOK, wrote);
        if (c.flushes && !c.writeFails) {
            EXPECT_TRUE(PYX_FAILED(io->Flush()));
        }
        io.reset();
        EXPECT_EQ("previous content", testsupport::ReadFile(path));
        EXPECT_EQ(std::vector<std::string>{"export.json"}, Entries(folder.Path()));
    }

    // A successful replacement keeps the file's permission bits; a new file
    // gets 0666 less the umask.
    pyx::objptr_t<pyx::IIO> io;
    ASSERT_EQ(pyx::sOK, Open(path, pyx::WriteAccess, pyx::CreateAlways, io));
    Write(io.get(), "replaced");
    ASSERT_EQ(pyx::sOK, io->Flush());
    Write(io.get(), "!"); // later writes go to the renamed file
    ASSERT_EQ(pyx::sOK, io->Flush());
    io.reset();
    EXPECT_EQ("replaced!", testsupport::ReadFile(path));
    struct stat info;
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 07777);

    // Through a link: the file it names is replaced, the link stays.
    const std::string link = folder.Path() + "/link.json";
    ASSERT_EQ(0, ::symlink(path.c_str(), link.c_str()));
    ASSERT_EQ(pyx::sOK, Open(link, pyx::WriteAccess, pyx::CreateAlways, io));
    Write(io.get(), "through the link");
    ASSERT_EQ(pyx::sOK, io->Flush());
    io.reset();
    struct stat linkInfo;
    ASSERT_EQ(0, ::lstat(link.c_str(), &linkInfo));
    EXPECT_TRUE(S_ISLNK(linkInfo.st_mode));
    EXPECT_EQ("through the link", testsupport::ReadFile(path));
    ASSERT_EQ(0, ::unlink(link.c_str()));

    const mode_t previousMask = ::umask(027);
    const std::string fresh = folder.Path() + "/fresh.json";
    ASSERT_EQ(pyx::sOK, Open(fresh, pyx::WriteAccess, pyx::CreateAlways, io));
    ASSERT_EQ(pyx::sOK, io->Flush());
    io.reset();
    ::umask(previousMask);
    ASSERT_EQ(0, ::stat(fresh.c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 07777);
}

TEST(FileIO, ReadOnlyAttributeOfCreatedFiles)
{
    testsupport::TempFolder folder;
    const mode_t previousMask = ::umask(022);
    const struct
    {
        uint32_t mode;
        uint32_t attributes;
        mode_t bits;
    } cases[] = {
        {pyx::CreateNew, 0, 0600},
        {pyx::CreateNew, pyx::AttributeReadOnly, 0400},
        {pyx::CreateAlways, 0, 0644},
        {pyx::CreateAlways, pyx::AttributeReadOnly, 0444},
        {pyx::CreateAlways, pyx::AttributeOwnerOnly, 0600},
        {pyx::CreateAlways, pyx::AttributeOwnerOnly | pyx::AttributeReadOnly, 0400},
        // Accepted and without a POSIX meaning.
        {pyx::CreateNew,
         pyx::AttributeHidden | pyx::AttributeSystem | pyx::AttributeArchive |
             pyx::AttributeNoBuffering | pyx::AttributeSequentialScan,
         0600},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const std::string path = folder.Path() + "/f" + std::to_string(n++);
        pyx::objptr_t<pyx::IIO> io;
        ASSERT_EQ(pyx::sOK, Open(path, pyx::WriteAccess, c.mode, io, c.attributes));
        ASSERT_EQ(pyx::sOK, io->Flush());
        io.reset();
        struct stat info;
        ASSERT_EQ(0, ::stat(path.c_str(), &info));
        EXPECT_EQ(c.bits, info.st_mode & 07777);
    }
    ::umask(previousMask);
}

TEST(FileIO, OpenReparsePointReplacesTheLinkItself)
{
    testsupport::TempFolder folder;
    const std::string target = folder.Path() + "/elsewhere.xml";
    const std::string link = folder.Path() + "/link.xml";
    testsupport::WriteFile(target, "keep");
    ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
    pyx::objptr_t<pyx::IIO> io;
    ASSERT_EQ(pyx::sOK, Open(link, pyx::WriteAccess, pyx::CreateAlways, io,
                             pyx::AttributeOpenReparsePoint | pyx::AttributeOwnerOnly));
    Write(io.get(), "new");
    ASSERT_EQ(pyx::sOK, io->Flush());
    io.reset();
    struct stat info;
    ASSERT_EQ(0, ::lstat(link.c_str(), &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(0600u, info.st_mode & 07777); // a link is no file whose bits are kept
    EXPECT_EQ("new", testsupport::ReadFile(link));
    EXPECT_EQ("keep", testsupport::ReadFile(target));
}

// A temporary file of a CreateAlways stream of `name` written by `pid`.
std::string Temporary(const std::string& name, long pid, const char* rest = ".0.1f.tmp")
{
    return name + "." + std::to_string(pid) + rest;
}

// The id of a process that has ended.
long EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(FileIO, StaleTemporariesOfDeadWritersAreRemoved)
{
    testsupport::TempFolder folder;
    const std::string file = folder.Path() + "/inventory.xml";
    const long dead = EndedProcess();
    ASSERT_GT(dead, 0);
    const std::string stale = Temporary("inventory.xml", dead);
    const std::string kept[] = {
        "inventory.xml",
        Temporary("inventory.xml", ::getpid()), // this process may be writing it
        Temporary("inventory.xml", 1),          // a running writer
        Temporary("other.xml", dead),           // another file's
        Temporary("inventory.xml", dead, ".0.1f.tmp.bak"),
        Temporary("inventory.xml", dead, ".x.1f.tmp"),
        "inventory.xml.tmp-" + std::to_string(dead) + "-0",
    };
    testsupport::WriteFile(folder.Path() + "/" + stale, "partial");
    for (const std::string& name : kept)
        testsupport::WriteFile(folder.Path() + "/" + name, "x");
    // A folder of the pattern is not a temporary file.
    const std::string folderOfThePattern = Temporary("inventory.xml", dead, ".1.2.tmp");
    ASSERT_EQ(0, ::mkdir((folder.Path() + "/" + folderOfThePattern).c_str(), 0700));

    uint32_t removed = 99;
    ASSERT_EQ(pyx::sOK, pyx::RemoveStaleTemporaries(Name(file), &removed));
    EXPECT_EQ(1u, removed);
    std::vector<std::string> left = Entries(folder.Path());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    expected.push_back(folderOfThePattern);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, left);

    // A stream's own temporary file while it writes is never taken.
    pyx::objptr_t<pyx::IIO> io;
    ASSERT_EQ(pyx::sOK, Open(file, pyx::WriteAccess, pyx::CreateAlways, io));
    EXPECT_EQ(pyx::sOK, pyx::RemoveStaleTemporaries(Name(file), &removed));
    EXPECT_EQ(0u, removed);
    Write(io.get(), "whole");
    ASSERT_EQ(pyx::sOK, io->Flush());
    EXPECT_EQ("whole", testsupport::ReadFile(file));

    // Nothing to do in a folder that does not exist.
    EXPECT_EQ(pyx::sOK, pyx::RemoveStaleTemporaries(Name(folder.Path() + "/no/x.xml"), &removed));
    EXPECT_EQ(0u, removed);
}

TEST(FileIO, SeekSizeAndInterfaces)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Path() + "/s.bin";
    pyx::objptr_t<pyx::IIO> io;
    ASSERT_EQ(pyx::sOK, Open(path, kReadWrite, pyx::CreateNew, io));
    Write(io.get(), "0123456789");

    uint64_t position = 99;
    EXPECT_EQ(pyx::sOK, io->Seek(7, 3, &position)); // an unknown origin counts from the start
    EXPECT_EQ(3u, position);
    EXPECT_EQ(pyx::sOK, io->Seek(pyx::io_origin::Current, 2, nullptr));
    EXPECT_EQ(pyx::sOK, io->GetPosition(&position));
    EXPECT_EQ(5u, position);
    EXPECT_EQ(pyx::sOK, io->Seek(pyx::io_origin::End, -1, &position));
    EXPECT_EQ(9u, position);
    EXPECT_TRUE(PYX_FAILED(io->Seek(pyx::io_origin::Begin, -1, &position)));
    EXPECT_EQ(9u, position); // not written on failure

    // Cutting below the position keeps the position past the end.
    EXPECT_EQ(pyx::sOK, io->SetSize(4));
    uint64_t size = 0;
    EXPECT_EQ(pyx::sOK, io->GetSize(&size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(pyx::sOK, io->GetPosition(&position));
    EXPECT_EQ(9u, position);
    EXPECT_EQ("0123", ReadAll(io.get()));

    for (pyx::iid_t iid : {pyx::iid_t{0}, pyx::IIO::IID}) {
        void* out = nullptr;
        EXPECT_EQ(pyx::sOK, io->QueryInterface(iid, &out));
        EXPECT_EQ(static_cast<pyx::IIO*>(io.get()),
                  iid ? static_cast<pyx::IIO*>(out)
                      : static_cast<pyx::IIO*>(static_cast<pyx::IObject*>(out)));
        io->Release();
    }
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(pyx::eInterfaceNotSupported, io->QueryInterface(0x12345u, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(1u, io->AddRef() - 1);
    io->Release();

    // A read-only stream refuses writes with the system's answer.
    io.reset();
    ASSERT_EQ(pyx::sOK, Open(path, kRead, pyx::OpenExisting, io));
    uint32_t written = 0;
    EXPECT_TRUE(PYX_FAILED(io->Write("x", 1, &written)));
}

} // namespace
