#include "win32/data_protection.h"

#include "win32/last_error.h"

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes, mode_t mode)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_EQ(0, chmod(path.c_str(), mode));
}

class DataProtectionTest : public ::testing::Test
{
protected:
    std::string KeyFile() const { return m_folder / "keys/data_protection.key"; }

    Bytes Protect(const Bytes& plain)
    {
        Bytes blob;
        EXPECT_TRUE(win32::ProtectData(plain.data(), plain.size(), blob)) << win32::GetLastError();
        return blob;
    }

    // Expects the blob to be refused with `error`, leaving the output alone.
    void ExpectRefused(const Bytes& blob, uint32_t error)
    {
        Bytes out = Text("untouched");
        win32::SetLastError(0);
        EXPECT_FALSE(win32::UnprotectData(blob.data(), blob.size(), out));
        EXPECT_EQ(error, win32::GetLastError());
        EXPECT_EQ(Text("untouched"), out);
    }

    testsupport::TempFolder m_folder;
    testsupport::ScopedEnv m_env{"VZM_DATA_PROTECTION_DIR", (m_folder / "keys").c_str()};
};

TEST_F(DataProtectionTest, RoundTripsWithAPrivateKey)
{
    Bytes large(100000);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<uint8_t>(i * 7);
    for (const Bytes& plain : {Bytes(), Text("test_data"), large}) {
        SCOPED_TRACE(plain.size());
        Bytes blob = Protect(plain);
        ASSERT_EQ(plain.size() + win32::kDataProtectionOverhead, blob.size());
        EXPECT_EQ(win32::kDataProtectionVersion, blob[0]);
        if (!plain.empty()) {
            EXPECT_EQ(blob.end(), std::search(blob.begin(), blob.end(), plain.begin(),
                                              plain.begin() + std::min<size_t>(plain.size(), 9)))
                << "no clear text in the blob";
        }
        EXPECT_NE(blob, Protect(plain)) << "every blob has its own nonce";

        Bytes out = Text("old content");
        ASSERT_TRUE(win32::UnprotectData(blob.data(), blob.size(), out)) << win32::GetLastError();
        EXPECT_EQ(plain, out);
    }

    struct stat st
    {
    };
    ASSERT_EQ(0, stat(KeyFile().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_EQ(static_cast<off_t>(win32::kDataProtectionKeySize), st.st_size);
    ASSERT_EQ(0, stat((m_folder / "keys").c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
}

TEST_F(DataProtectionTest, RefusesChangedCutAndForeignBlobs)
{
    const Bytes blob = Protect(Text("secret"));
    struct Change
    {
        const char* what;
        size_t at; // byte whose lowest bit is flipped
    };
    const Change changes[] = {
        {"version", 0},
        {"nonce", 1},
        {"ciphertext", 1 + win32::kDataProtectionNonceSize},
        {"tag", blob.size() - 1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        Bytes tampered = blob;
        tampered[c.at] ^= 0x01;
        ExpectRefused(tampered, win32::kErrorInvalidData);
    }
    ExpectRefused(Bytes(blob.begin(), blob.end() - 1), win32::kErrorInvalidData);
    ExpectRefused(Bytes(blob.begin(), blob.begin() + win32::kDataProtectionOverhead - 1),
                  win32::kErrorInvalidData);
    ExpectRefused(Bytes(), win32::kErrorInvalidData);
    Bytes longer = blob;
    longer.push_back(0);
    ExpectRefused(longer, win32::kErrorInvalidData);

    // Another user's key: a blob from one key folder means nothing in another.
    Bytes foreign;
    {
        testsupport::ScopedEnv other("VZM_DATA_PROTECTION_DIR", (m_folder / "other").c_str());
        foreign = Protect(Text("secret"));
    }
    ExpectRefused(foreign, win32::kErrorInvalidData);

    Bytes out;
    win32::SetLastError(0);
    EXPECT_FALSE(win32::ProtectData(nullptr, 1, out));
    EXPECT_EQ(win32::kErrorInvalidParameter, win32::GetLastError());
}

TEST_F(DataProtectionTest, UnprotectingWithoutAKeyCreatesNone)
{
    Bytes blob;
    {
        testsupport::ScopedEnv other("VZM_DATA_PROTECTION_DIR", (m_folder / "other").c_str());
        blob = Protect(Text("secret"));
    }
    ExpectRefused(blob, win32::kErrorFileNotFound);
    struct stat st
    {
    };
    EXPECT_NE(0, stat(KeyFile().c_str(), &st));
}

TEST_F(DataProtectionTest, NeverReplacesAKeyFileItCannotUse)
{
    const Bytes blob = Protect(Text("secret"));
    const Bytes key = ReadFile(KeyFile());
    struct BadKey
    {
        const char* what;
        Bytes bytes;
        mode_t mode;
        uint32_t error;
    };
    const BadKey cases[] = {
        {"short key", Bytes(key.begin(), key.end() - 1), 0600, win32::kErrorInvalidData},
        {"empty key", Bytes(), 0600, win32::kErrorInvalidData},
        {"readable by others", key, 0644, win32::kErrorAccessDenied},
    };
    for (const BadKey& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(KeyFile(), c.bytes, c.mode);
        Bytes out;
        win32::SetLastError(0);
        EXPECT_FALSE(win32::ProtectData("x", 1, out));
        EXPECT_EQ(c.error, win32::GetLastError());
        ExpectRefused(blob, c.error);
        EXPECT_EQ(c.bytes, ReadFile(KeyFile()));
    }
    WriteFile(KeyFile(), key, 0600);
    Bytes out;
    EXPECT_TRUE(win32::UnprotectData(blob.data(), blob.size(), out));
}

TEST_F(DataProtectionTest, ThreadsRacingForTheFirstKeyShareOne)
{
    constexpr int kThreads = 8;
    std::vector<Bytes> blobs(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&blobs, t] {
            const uint8_t byte = static_cast<uint8_t>(t);
            win32::ProtectData(&byte, 1, blobs[t]);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        Bytes out;
        ASSERT_TRUE(win32::UnprotectData(blobs[t].data(), blobs[t].size(), out)) << t;
        EXPECT_EQ(Bytes({static_cast<uint8_t>(t)}), out);
    }
}

} // namespace
