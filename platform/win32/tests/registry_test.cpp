/*
 * Tests the registry calls against hive files in a temporary folder, one file for each root key.
 * The fixture points VZM_REGISTRY_ROOT at a folder of its own, and its Store and Load helpers go
 * through the public calls, opening and closing a key each time. Some tests step around those
 * calls: they read, replace or damage the hive file, or switch the variable to a copied folder, to
 * check what reached the disk. Others fork processes or start threads to check the locking, the
 * removal of leftover temporaries and that no write is lost.
 */
#include "win32/registry.h"

#include "win32/last_error.h"

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened reads as empty, not as an error.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a file the way every writer of a hive does (a new file renamed into
// place), so that the change is seen whatever the clock's resolution.
void ReplaceFile(const std::string& path, const Bytes& bytes)
{
    // The temporary lies beside its target because rename replaces a file in one step only within
    // the same file system.
    std::string temp = path + ".test";
    {
        // The inner scope closes the stream, and so flushes it, before the rename; otherwise a
        // file still short of its last bytes could be moved into place.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // A failed ASSERT returns from this helper only; the test that called it goes on.
    ASSERT_EQ(0, std::rename(temp.c_str(), path.c_str()));
}

// GoogleTest builds a new fixture object for each test, so no test sees keys that another one
// stored.
class RegistryTest : public ::testing::Test
{
protected:
    std::string HiveFile(const char* hive = "HKEY_CURRENT_USER") const
    {
        return m_root / (std::string(hive) + ".hive");
    }

    // Stores raw bytes under HKCU\<path>, creating the keys.
    void Store(const char16_t* path, const char16_t* name, uint32_t type, const Bytes& bytes)
    {
        // As in ReplaceFile, a failed ASSERT leaves only Store, so the caller's later checks have
        // to notice a value that is missing.
        win32::RegKey key = nullptr;
        ASSERT_EQ(0u,
                  win32::CreateRegistryKey(win32::kRegCurrentUser, path, win32::kKeyWrite, &key));
        ASSERT_EQ(0u, win32::SetRegistryValue(key, name, type, bytes.data(),
                                              static_cast<uint32_t>(bytes.size())));
        EXPECT_EQ(0u, win32::CloseRegistryKey(key));
    }

    // Reads a value back; the result is the registry's answer.
    uint32_t Load(win32::RegKey root, const char16_t* path, const char16_t* name, uint32_t& type,
                  Bytes& bytes)
    {
        // Asks twice: first without a buffer to learn the size, then with a buffer of that size.
        // If the key cannot be opened, type and bytes keep what the caller had in them. Once it is
        // open, it is closed whether or not the queries succeed.
        win32::RegKey key = nullptr;
        uint32_t err = win32::OpenRegistryKey(root, path, win32::kKeyRead, &key);
        if (err != 0)
            return err;
        uint32_t size = 0;
        err = win32::QueryRegistryValue(key, name, &type, nullptr, &size);
        if (err == 0) {
            bytes.assign(size, 0);
            // For a value of zero bytes data() may be null, which turns this into a second size
            // query with the same answer.
            err = win32::QueryRegistryValue(key, name, &type, bytes.data(), &size);
            bytes.resize(size);
        }
        win32::CloseRegistryKey(key);
        return err;
    }

    // Must stay declared before m_env, whose initialiser uses its path. Members are destroyed in
    // reverse order, so m_env goes first, while the folder object still exists.
    testsupport::TempFolder m_root;
    testsupport::ScopedEnv m_env{"VZM_REGISTRY_ROOT", m_root.Path().c_str()};
};

// One row of the table below: what names the row in a failure message, and type and bytes are both
// the input and the expected answer.
struct StoredValue
{
    const char* what;
    uint32_t type;
    Bytes bytes;
};

// Whatever a writer stored comes back byte for byte, with its type, through
// the size query, an exact buffer and a short buffer.
TEST_F(RegistryTest, ReadsBackEveryStoredValueAsRawBytes)
{
    // The strings are UTF-16 in little-endian bytes. Odd lengths, missing terminators and an
    // unlisted type are here because the registry must neither repair nor interpret data: {'a', 0,
    // 'b', 0} has to come back as four bytes, with no terminator added.
    const StoredValue cases[] = {
        {"REG_SZ with terminator", win32::kRegSz, {'a', 0, 'b', 0, 0, 0}},
        {"REG_SZ without terminator", win32::kRegSz, {'a', 0, 'b', 0}},
        {"REG_SZ with two terminators", win32::kRegSz, {'a', 0, 0, 0, 0, 0}},
        {"REG_SZ of odd byte count", win32::kRegSz, {'a', 0, 'b', 0, 'c'}},
        {"REG_SZ of zero bytes", win32::kRegSz, {}},
        {"REG_EXPAND_SZ", win32::kRegExpandSz, {'%', 0, 'X', 0, '%', 0, 0, 0}},
        {"REG_MULTI_SZ", win32::kRegMultiSz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {"REG_DWORD", win32::kRegDword, {0x78, 0x56, 0x34, 0x12}},
        {"REG_DWORD of zero bytes", win32::kRegDword, {}},
        {"REG_DWORD of three bytes", win32::kRegDword, {1, 2, 3}},
        {"REG_BINARY", win32::kRegBinary, {0, 0xFF, 0x10}},
        {"REG_BINARY of zero bytes", win32::kRegBinary, {}},
        {"unlisted type number", 0x1234, {9}},
    };
    for (const StoredValue& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows all overwrite the same value, so a type or length left over from the row before
        // would show up.
        Store(u"Software\\Cases", u"v", c.type, c.bytes);

        win32::RegKey key = nullptr;
        ASSERT_EQ(0u, win32::OpenRegistryKey(win32::kRegCurrentUser, u"Software\\Cases",
                                             win32::kKeyRead, &key));
        uint32_t type = 0;
        // No row has this length, so a size that the call failed to set cannot pass, not even for
        // the rows of zero bytes.
        uint32_t size = 0xFFFF;
        ASSERT_EQ(0u, win32::QueryRegistryValue(key, u"v", &type, nullptr, &size));
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.bytes.size(), size);

        // Offers four bytes more than needed. For the three bytes of REG_BINARY, size goes in as 7
        // and must come back as 3. The null type pointer shows that a caller may leave the type
        // out.
        Bytes buffer(c.bytes.size() + 4, 0xEE);
        size = static_cast<uint32_t>(buffer.size());
        ASSERT_EQ(0u, win32::QueryRegistryValue(key, u"v", nullptr, buffer.data(), &size));
        EXPECT_EQ(c.bytes.size(), size);
        EXPECT_EQ(c.bytes, Bytes(buffer.begin(), buffer.begin() + size));

        // A value of zero bytes has no shorter buffer to try, and its size minus one would wrap
        // round.
        if (!c.bytes.empty()) {
            // The memory is large enough, but the call is told of one byte less. It must report
            // the full size and the type and write nothing, not even the part that would fit.
            Bytes shortBuffer(c.bytes.size(), 0xEE);
            size = static_cast<uint32_t>(c.bytes.size() - 1);
            type = 0;
            EXPECT_EQ(win32::kErrorMoreData,
                      win32::QueryRegistryValue(key, u"v", &type, shortBuffer.data(), &size));
            EXPECT_EQ(c.bytes.size(), size);
            EXPECT_EQ(c.type, type);
            EXPECT_EQ(Bytes(shortBuffer.size(), 0xEE), shortBuffer) << "buffer untouched";
        }
        EXPECT_EQ(0u, win32::CloseRegistryKey(key));
    }
}

TEST_F(RegistryTest, TellsAMissingKeyFromAMissingValue)
{
    // Starts as a non-null value, so the check below proves that a failed open sets the key to
    // null instead of leaving it as it was.
    win32::RegKey key = reinterpret_cast<win32::RegKey>(1);
    EXPECT_EQ(win32::kErrorFileNotFound,
              win32::OpenRegistryKey(win32::kRegCurrentUser, u"Software\\Nothing\\Here",
                                     win32::kKeyRead, &key));
    EXPECT_EQ(nullptr, key);

    Store(u"Software\\Vendor", u"present", win32::kRegDword, {1, 0, 0, 0});
    // Here the parent key exists and only the last part is missing; the answer is the same as for
    // a path with no existing part.
    EXPECT_EQ(win32::kErrorFileNotFound,
              win32::OpenRegistryKey(win32::kRegCurrentUser, u"Software\\Vendor\\Missing",
                                     win32::kKeyRead, &key));
    ASSERT_EQ(0u, win32::OpenRegistryKey(win32::kRegCurrentUser, u"Software\\Vendor",
                                         win32::kKeyRead, &key));
    uint32_t size = 0;
    EXPECT_EQ(win32::kErrorFileNotFound,
              win32::QueryRegistryValue(key, u"absent", nullptr, nullptr, &size));
    // A null name stands for the key's default value. None was stored, so it is reported missing
    // like a named value.
    EXPECT_EQ(win32::kErrorFileNotFound,
              win32::QueryRegistryValue(key, nullptr, nullptr, nullptr, &size))
        << "no default value";
    EXPECT_EQ(0u, win32::CloseRegistryKey(key));

    // The two hives are apart.
    uint32_t type = 0;
    Bytes bytes;
    // The same path and name under the other root must not find what was stored for the current
    // user.
    EXPECT_EQ(win32::kErrorFileNotFound,
              Load(win32::kRegLocalMachine, u"Software\\Vendor", u"present", type, bytes));
}

TEST_F(RegistryTest, CreatesKeysAlongAPathAndMatchesNamesWithoutCase)
{
    win32::RegKey key = nullptr;
    uint32_t disposition = 0;
    // One call creates the three levels. The single backslash at the end is dropped, as the later
    // lookups without it show; the loop at the end of this test covers the forms that are refused.
    ASSERT_EQ(0u, win32::CreateRegistryKey(win32::kRegCurrentUser, u"Software\\Vendor\\Ärger\\",
                                           win32::kKeyWrite, &key, &disposition));
    EXPECT_EQ(win32::kRegCreatedNewKey, disposition);
    const Bytes value = {'x', 0, 0, 0};
    // Sizes count bytes: one character and its terminator are two UTF-16 units, so 4.
    ASSERT_EQ(0u, win32::SetRegistryValue(key, u"DataFolder", win32::kRegSz, value.data(), 4));
    ASSERT_EQ(0u, win32::CloseRegistryKey(key));

    // A second value name that differs only in case replaces the first.
    Store(u"SOFTWARE\\vendor\\äRGER", u"DATAFOLDER", win32::kRegSz, {'y', 0, 0, 0});
    uint32_t type = 0;
    Bytes bytes;
    // Spells each name in yet another case. Ä against ä is part of it, so a comparison that folds
    // ASCII letters only would miss the key.
    ASSERT_EQ(0u,
              Load(win32::kRegCurrentUser, u"software\\VENDOR\\ärger", u"datafolder", type, bytes));
    EXPECT_EQ(Bytes({'y', 0, 0, 0}), bytes);

    // Create on an existing key opens it and says so in the disposition. The handle is the base
    // for the relative opens that follow.
    ASSERT_EQ(0u, win32::CreateRegistryKey(win32::kRegCurrentUser, u"software\\vendor",
                                           win32::kKeyRead, &key, &disposition));
    EXPECT_EQ(win32::kRegOpenedExistingKey, disposition);
    // Keys below an opened key, and an empty sub-path naming the key itself.
    win32::RegKey below = nullptr;
    EXPECT_EQ(0u, win32::OpenRegistryKey(key, u"ÄRGER", win32::kKeyRead, &below));
    EXPECT_EQ(0u, win32::CloseRegistryKey(below));
    EXPECT_EQ(0u, win32::OpenRegistryKey(key, nullptr, win32::kKeyRead, &below));
    EXPECT_EQ(0u, win32::CloseRegistryKey(below));
    EXPECT_EQ(0u, win32::CloseRegistryKey(key));

    // Empty parts in a path are refused at the start, in the middle and at the end. On the first
    // pass key still holds the handle closed above, so the null check shows that a refused create
    // clears it.
    for (const char16_t* bad : {u"\\Software", u"Software\\\\Vendor", u"Software\\\\"}) {
        EXPECT_EQ(win32::kRegErrorBadPathname,
                  win32::CreateRegistryKey(win32::kRegCurrentUser, bad, win32::kKeyWrite, &key));
        EXPECT_EQ(nullptr, key);
    }
}

TEST_F(RegistryTest, HandlesKeepToTheirRights)
{
    Store(u"Software\\Vendor", u"v", win32::kRegDword, {1, 0, 0, 0});
    win32::RegKey reader = nullptr;
    win32::RegKey writer = nullptr;
    // The flag for the 32-bit view is accepted beside the rights and grants none itself. The key
    // was stored without it and is still found with it, so both lead to the same key.
    ASSERT_EQ(0u, win32::OpenRegistryKey(win32::kRegCurrentUser, u"Software\\Vendor",
                                         win32::kKeyRead | win32::kKeyWow64_32Key, &reader));
    ASSERT_EQ(0u, win32::OpenRegistryKey(win32::kRegCurrentUser, u"Software\\Vendor",
                                         win32::kKeyWrite | win32::kKeyWow64_32Key, &writer));
    const uint8_t one[4] = {1, 0, 0, 0};
    uint32_t size = 0;
    EXPECT_EQ(win32::kErrorAccessDenied,
              win32::SetRegistryValue(reader, u"v", win32::kRegDword, one, 4));
    EXPECT_EQ(win32::kErrorAccessDenied,
              win32::QueryRegistryValue(writer, u"v", nullptr, nullptr, &size));
    win32::RegKey sub = nullptr;
    // Creating below a key needs write rights on that key, whatever rights are asked for on the
    // new one. The same call through writer succeeds.
    EXPECT_EQ(win32::kErrorAccessDenied,
              win32::CreateRegistryKey(reader, u"New", win32::kKeyWrite, &sub));
    EXPECT_EQ(0u, win32::CreateRegistryKey(writer, u"New", win32::kKeyWrite, &sub));
    EXPECT_EQ(0u, win32::CloseRegistryKey(sub));
    uint8_t buffer[4];
    // A buffer without a size pointer has no known length, so the call is refused before it could
    // write.
    EXPECT_EQ(win32::kErrorInvalidParameter,
              win32::QueryRegistryValue(reader, u"v", nullptr, buffer, nullptr));
    // Null data goes only with a length of zero; the next test stores such a value.
    EXPECT_EQ(win32::kErrorInvalidParameter,
              win32::SetRegistryValue(writer, u"v", win32::kRegBinary, nullptr, 1));

    EXPECT_EQ(0u, win32::CloseRegistryKey(reader));
    EXPECT_EQ(0u, win32::CloseRegistryKey(writer));
    // A closed handle must be recognised and answered with an error, in a second close as well as
    // in a query.
    EXPECT_EQ(win32::kErrorInvalidHandle, win32::CloseRegistryKey(reader));
    EXPECT_EQ(win32::kErrorInvalidHandle,
              win32::QueryRegistryValue(reader, u"v", nullptr, nullptr, &size));
    EXPECT_EQ(win32::kErrorInvalidHandle, win32::CloseRegistryKey(nullptr));
    // A root key is a predefined handle: closing it succeeds although no call opened it.
    EXPECT_EQ(0u, win32::CloseRegistryKey(win32::kRegCurrentUser));
}

TEST_F(RegistryTest, PersistsAcrossReopenInPrivateFiles)
{
    // The bytes are little-endian, so 0xE8, 0x03, 0, 0 is 0x3E8, that is 1000.
    Store(u"Software\\Vendor\\settings\\Trace", u"TraceToFileLevel", win32::kRegDword,
          {0xE8, 0x03, 0, 0});
    win32::RegKey machine = nullptr;
    ASSERT_EQ(0u, win32::CreateRegistryKey(win32::kRegLocalMachine, u"Software\\Vendor",
                                           win32::kKeyWrite, &machine));
    // Null data with length zero stores an empty string value. It must survive on disk as a value
    // that exists, with its type and no bytes.
    ASSERT_EQ(0u, win32::SetRegistryValue(machine, u"lang", win32::kRegSz, nullptr, 0));
    ASSERT_EQ(0u, win32::CloseRegistryKey(machine));

    for (const char* hive : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}) {
        struct stat st
        {
        };
        // Only the owner may read or write a hive file; the mask drops the file type bits from the
        // mode before the comparison.
        ASSERT_EQ(0, stat(HiveFile(hive).c_str(), &st)) << hive;
        EXPECT_EQ(0600u, st.st_mode & 0777) << hive;
    }

    // A second root holding copies of the files is read from disk afresh.
    testsupport::TempFolder copy;
    for (const char* hive : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"})
        ReplaceFile(copy / (std::string(hive) + ".hive"), ReadFile(HiveFile(hive)));
    // Set once both copies are in place, so that no call meets the new root half filled.
    m_env.Set(copy.Path().c_str());
    uint32_t type = 0;
    Bytes bytes;
    ASSERT_EQ(0u, Load(win32::kRegCurrentUser, u"software\\vendor\\SETTINGS\\trace",
                       u"tracetofilelevel", type, bytes));
    EXPECT_EQ(win32::kRegDword, type);
    EXPECT_EQ(Bytes({0xE8, 0x03, 0, 0}), bytes);
    ASSERT_EQ(0u, Load(win32::kRegLocalMachine, u"Software\\Vendor", u"lang", type, bytes));
    EXPECT_EQ(win32::kRegSz, type);
    EXPECT_TRUE(bytes.empty());
}

TEST_F(RegistryTest, SeesWhatAnotherProcessWrote)
{
    Store(u"Software\\Vendor", u"v", win32::kRegDword, {1, 0, 0, 0});
    uint32_t type = 0;
    Bytes bytes;
    // Makes this process read the hive before the fork, when it holds no w. The load after the
    // child's exit must notice the changed file and not answer from that earlier state.
    ASSERT_EQ(0u, Load(win32::kRegCurrentUser, u"Software\\Vendor", u"v", type, bytes));

    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        win32::RegKey key = nullptr;
        const uint8_t two[4] = {2, 0, 0, 0};
        bool ok = win32::CreateRegistryKey(win32::kRegCurrentUser, u"Software\\Vendor",
                                           win32::kKeyWrite, &key) == 0 &&
                  win32::SetRegistryValue(key, u"w", win32::kRegDword, two, 4) == 0;
        // The exit code is how the child reports, since a failed check in it would not reach the
        // parent's test result. _exit skips the fixture's destructors and the exit handlers, which
        // belong to the parent.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_EQ(0u, Load(win32::kRegCurrentUser, u"Software\\Vendor", u"w", type, bytes));
    EXPECT_EQ(Bytes({2, 0, 0, 0}), bytes);
    ASSERT_EQ(0u, Load(win32::kRegCurrentUser, u"Software\\Vendor", u"v", type, bytes));
    EXPECT_EQ(Bytes({1, 0, 0, 0}), bytes) << "the child kept the parent's value";
}

TEST_F(RegistryTest, RefusesADamagedHiveFileAndLeavesItAlone)
{
    Store(u"Software\\Vendor", u"v", win32::kRegBinary, {1, 2, 3, 4, 5, 6, 7, 8});
    // The sound bytes are the base of most damaged copies and are put back at the end, so they
    // must stay unchanged.
    const Bytes good = ReadFile(HiveFile());
    // Makes sure that byte 8 and the middle byte, both changed below, lie within the file.
    ASSERT_GT(good.size(), 60u);

    struct Damage
    {
        const char* what;
        Bytes bytes;
    };
    Bytes flipped = good;
    // A change of one bit in the middle may leave the structure readable, so it takes a check of
    // the content to find it.
    flipped[good.size() / 2] ^= 0x01;
    Bytes wrongVersion = good;
    wrongVersion[8] = 2;
    const Damage damages[] = {
        {"empty file", {}},
        {"not a hive", Bytes(good.size(), 'x')},
        {"truncated", Bytes(good.begin(), good.end() - 1)},
        {"one bit flipped", flipped},
        {"other format version", wrongVersion},
        {"trailing byte",
         [&] {
             // Works on a copy, because good is still needed to restore the file.
             Bytes longer = good;
             longer.push_back(0);
             return longer;
         }()},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        ReplaceFile(HiveFile(), d.bytes);
        win32::RegKey key = nullptr;
        EXPECT_EQ(win32::kRegErrorCorrupt,
                  win32::OpenRegistryKey(win32::kRegCurrentUser, u"Software\\Vendor",
                                         win32::kKeyRead, &key));
        // Create must not start a new hive in place of one it cannot read. That would replace the
        // file, which the comparison at the end of the loop would catch.
        EXPECT_EQ(win32::kRegErrorCorrupt,
                  win32::CreateRegistryKey(win32::kRegCurrentUser, u"Software\\Other",
                                           win32::kKeyWrite, &key));
        const uint8_t one = 1;
        // A root key is usable without an open, so this checks that the set itself refuses and
        // does not rely on an earlier open having failed.
        EXPECT_EQ(win32::kRegErrorCorrupt, win32::SetRegistryValue(win32::kRegCurrentUser, u"x",
                                                                   win32::kRegBinary, &one, 1));
        EXPECT_EQ(d.bytes, ReadFile(HiveFile())) << "the damaged file is kept";
    }

    // Once the file is sound again, so is the registry.
    ReplaceFile(HiveFile(), good);
    uint32_t type = 0;
    Bytes bytes;
    EXPECT_EQ(0u, Load(win32::kRegCurrentUser, u"Software\\Vendor", u"v", type, bytes));
}

// The files in the registry's folder whose names start with `prefix`.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix)
{
    // Directory order is unspecified, so a caller that compares the whole list has to sort it
    // first.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            found.push_back(name);
    }
    return found;
}

// A writer killed in mid-write leaves its temporary file; the next save,
// which holds the hive's lock that every writer holds until its rename, knows
// that the writer is gone and removes it. The hive is always whole.
TEST_F(RegistryTest, TemporariesOfAKilledWriterGoAtTheNextSave)
{
    // Stored before the first kill; it must still be there after the last one.
    Store(u"Software\\Vendor", u"v", win32::kRegBinary, {1});
    // A value of 1 MiB makes each save longer, so a kill is more likely to land in the middle of
    // one.
    const Bytes large(1 << 20, 0x5A);
    // The fixed seed repeats the same delays in each run, though where a kill lands still depends
    // on the machine.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            // The child never leaves this loop and ends only by the kill. n wraps from 255 to 0,
            // so each save differs from the one before.
            for (uint8_t n = 0;; ++n) {
                Bytes value = large;
                value[0] = n;
                win32::SetRegistryValue(win32::kRegCurrentUser, u"large", win32::kRegBinary,
                                        value.data(), static_cast<uint32_t>(value.size()));
            }
        }
        // Sleeps 500 to 20499 microseconds, which spreads the kills over different moments of a
        // save.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        // Once the child is reaped, its file locks are gone too, so the next round does not meet
        // them.
        ASSERT_EQ(child, waitpid(child, &status, 0));
    }
    // Left as such a writer leaves it, and names that are not its own.
    std::ofstream(m_root / "HKEY_CURRENT_USER.hive.Zq09aB") << "stale";
    // This suffix has four characters where Zq09aB has six, and the file must survive the save.
    std::ofstream(m_root / "HKEY_CURRENT_USER.hive.kept") << "other";
    std::ofstream(m_root / "HKEY_LOCAL_MACHINE.hive.Zq09aB") << "another hive's";

    // The one save that has to clean up. It writes the current user's hive, so the leftover of the
    // other hive stays.
    Store(u"Software\\Vendor", u"w", win32::kRegBinary, {2});
    std::vector<std::string> left = FilesStartingWith(m_root.Path(), "HKEY_");
    std::sort(left.begin(), left.end());
    // The lock file remains, while Zq09aB and whatever the twenty killed writers left for this
    // hive are gone.
    EXPECT_EQ(left, (std::vector<std::string>{
                        "HKEY_CURRENT_USER.hive", "HKEY_CURRENT_USER.hive.kept",
                        "HKEY_CURRENT_USER.lock", "HKEY_LOCAL_MACHINE.hive.Zq09aB"}));
    uint32_t type = 0;
    Bytes bytes;
    ASSERT_EQ(0u, Load(win32::kRegCurrentUser, u"Software\\Vendor", u"v", type, bytes));
    EXPECT_EQ(Bytes({1}), bytes);
    // The value may be missing if no child finished a save before its kill, so that is no failure.
    // If it exists, it must have its full length. The empty path opens the root key itself.
    if (Load(win32::kRegCurrentUser, u"", u"large", type, bytes) == 0) {
        EXPECT_EQ(bytes.size(), large.size());
    }
}

// Whether process `waiter` waits (up to 20 s) for a whole-file lock on the
// file `inode`, as the kernel's list of locks shows it.
bool WaitsForFileLock(pid_t waiter, ino_t inode)
{
    const std::string pid = std::to_string(waiter);
    // The colon keeps a shorter number from matching the end of a longer one: :678 is not the end
    // of fd:01:5678.
    const std::string file = ":" + std::to_string(inode);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // Opened anew in each round, because a stream that has reached its end would not show
        // later locks.
        std::ifstream locks("/proc/locks");
        std::string line;
        while (std::getline(locks, line)) {
            // "1: -> FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"
            std::istringstream fields(line);
            // In the sample line, word 1 is the arrow that marks a waiting request, word 5 the
            // process and word 6 the device and inode. The line of a lock's holder has no arrow,
            // so it does not match.
            std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                           std::istream_iterator<std::string>()};
            // The size tests come first: without them the indexing could run past the words, and
            // the subtraction would wrap for a short word.
            if (words.size() >= 7 && words[1] == "->" && words[2] == "FLOCK" && words[5] == pid &&
                words[6].size() > file.size() &&
                words[6].compare(words[6].size() - file.size(), file.size(), file) == 0)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// While a writer of another process holds the hive's lock, its temporary
// file is left alone: a save waits for the lock instead.
TEST_F(RegistryTest, ALiveWritersTemporaryIsKept)
{
    Store(u"Software\\Vendor", u"v", win32::kRegBinary, {1});
    int ready[2];
    // Through this pipe the parent learns when the child has finished its setup. A save begun
    // earlier could take the lock first.
    ASSERT_EQ(0, pipe(ready));
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        close(ready[0]);
        // Opened without O_CREAT: the file exists since the Store above, and the child must lock
        // the very file that the parent's save will use.
        const int lock = open((m_root / "HKEY_CURRENT_USER.lock").c_str(), O_RDWR);
        // Has the six-character suffix of a writer's temporary, so a save that did not wait for
        // the lock would remove it.
        const std::string temporary = m_root / "HKEY_CURRENT_USER.hive.L1ve00";
        // The lock is taken before the temporary appears, the order a real writer keeps. The byte
        // is sent to the parent even if this fails, so that the parent does not hang; the exit
        // code carries the failure.
        const bool held =
            lock >= 0 && flock(lock, LOCK_EX) == 0 && std::ofstream(temporary).put('x').good();
        (void)!write(ready[1], "r", 1);
        // Until the parent's save waits for the lock: whatever it does
        // before has been done.
        struct stat st
        {
        };
        const bool waited =
            lock >= 0 && fstat(lock, &st) == 0 && WaitsForFileLock(getppid(), st.st_ino);
        const bool kept = stat(temporary.c_str(), &st) == 0;
        // The lock is still held here and is released only when the process ends, so the parent's
        // save finds no such file when it gets its turn.
        unlink(temporary.c_str());
        _exit(held && waited && kept ? 0 : 1);
    }
    // With its own write end closed, the parent's read returns 0 if the child dies early, where it
    // would otherwise block for ever.
    close(ready[1]);
    char signal = 0;
    ASSERT_EQ(1, read(ready[0], &signal, 1));
    close(ready[0]);
    // Blocks until the child has exited and the kernel has dropped its lock.
    Store(u"Software\\Vendor", u"w", win32::kRegBinary, {2});
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the live file was removed, or the save did not wait for the lock";
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing)
{
    constexpr int kThreads = 8;
    constexpr int kValues = 12;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            win32::RegKey key = nullptr;
            std::u16string path = u"Software\\Threads\\T" + std::u16string(1, u'A' + t);
            // A thread that fails here ends quietly; the loads below then fail for its values.
            if (win32::CreateRegistryKey(win32::kRegCurrentUser, path.c_str(), win32::kKeyAllAccess,
                                         &key) != 0)
                return;
            for (int v = 0; v < kValues; ++v) {
                std::u16string name = u"v" + std::u16string(1, u'a' + v);
                // Each pair gets a byte of its own. The largest is 7 * 12 + 11 = 95, which fits in
                // eight bits.
                auto byte = static_cast<uint8_t>(t * kValues + v);
                win32::SetRegistryValue(key, name.c_str(), win32::kRegBinary, &byte, 1);
                // The threads also overwrite the same twelve names in the root key, so their saves
                // collide there as well. Which thread writes last is open, so these values are not
                // checked.
                win32::SetRegistryValue(win32::kRegCurrentUser, name.c_str(), win32::kRegBinary,
                                        &byte, 1);
            }
            win32::CloseRegistryKey(key);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // Reading a copy under a new root checks what reached the file, not what this process may
    // still hold in memory.
    testsupport::TempFolder copy;
    ReplaceFile(copy / "HKEY_CURRENT_USER.hive", ReadFile(HiveFile()));
    m_env.Set(copy.Path().c_str());
    for (int t = 0; t < kThreads; ++t) {
        std::u16string path = u"Software\\Threads\\T" + std::u16string(1, u'A' + t);
        for (int v = 0; v < kValues; ++v) {
            std::u16string name = u"v" + std::u16string(1, u'a' + v);
            uint32_t type = 0;
            Bytes bytes;
            ASSERT_EQ(0u, Load(win32::kRegCurrentUser, path.c_str(), name.c_str(), type, bytes));
            // For t = 2 and v = 3 this reads value vd under key TC and expects 2 * 12 + 3 = 27.
            EXPECT_EQ(Bytes({static_cast<uint8_t>(t * kValues + v)}), bytes);
        }
    }
}

} // namespace
