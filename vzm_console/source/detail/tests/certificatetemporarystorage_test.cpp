#include "detail/certificatetemporarystorage.h"

#include "detail/tests/certificate_storage_fixture.h"

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using certtest::Bytes;
using certtest::Thumb;
using services::detail::TemporaryCertificateStorage;

const pyx::types::string16_t kKey(u"CAStorage\\srv:443");

class TemporaryStorageTest : public certtest::CertificateStorageFixture
{
protected:
    // What a new storage finds for `key`.
    Bytes Reload(const pyx::types::string16_t& key = kKey)
    {
        TemporaryCertificateStorage storage(&services.locator);
        return certtest::ToBytes(storage.FindThumbprint(key));
    }
    bool LoadFailureTraced()
    {
        return base.Traced("UI\t") && !base.Find("TemporaryCertificateStorage: ").empty();
    }
};

TEST_F(TemporaryStorageTest, FirstStartFindsNothing)
{
    {
        TemporaryCertificateStorage storage(&services.locator);
        EXPECT_TRUE(storage.FindThumbprint(kKey).empty());
        const auto traced = base.Find(
            "UI\tTemporaryCertificateStorage: Failed to open temporary certificate storage: 2");
        ASSERT_EQ(traced.size(), 1u);
        EXPECT_EQ(traced[0].level, 700u);
    }
    // Both descriptors were registered.
    const pyx::SerObjDescriptorEntry* found = nullptr;
    EXPECT_EQ(services.registry.GetMetaInfo(0x9B86B13Fu, &found), 0);
    EXPECT_EQ(services.registry.GetMetaInfo(0x6D9E49FDu, &found), 0);
}

TEST_F(TemporaryStorageTest, ReloadFindsTheLastThumbprintOnly)
{
    {
        TemporaryCertificateStorage storage(&services.locator);
        storage.SetThumbprint(kKey, Thumb({1, 2}));
        storage.SetThumbprint(kKey, Thumb({3, 4}));
        storage.SetThumbprint(u"CAStorage\\other:443", Thumb({5}));
        EXPECT_EQ(certtest::ToBytes(storage.FindThumbprint(kKey)), Bytes({3, 4}));
    }
    uint32_t version = 0, length = 0;
    Bytes payload;
    ASSERT_TRUE(ReadMapping(version, length, payload));
    EXPECT_EQ(version, 1u);
    services::detail::CertificateValidationInfo expected;
    expected.entries.resize(2);
    expected.entries[0].address = kKey;
    expected.entries[0].thumbprint = Thumb({3, 4});
    expected.entries[1].address = u"CAStorage\\other:443";
    expected.entries[1].thumbprint = Thumb({5});
    EXPECT_EQ(payload, Serialize(expected));

    TemporaryCertificateStorage storage(&services.locator);
    EXPECT_EQ(certtest::ToBytes(storage.FindThumbprint(kKey)), Bytes({3, 4}));
    EXPECT_TRUE(storage.FindThumbprint(u"CAStorage\\SRV:443").empty());
    EXPECT_TRUE(storage.FindThumbprint(u"CAStorage\\srv:444").empty());
    EXPECT_TRUE(storage.FindThumbprint(u"CAStorage\\srv:44").empty());
}

TEST_F(TemporaryStorageTest, LengthWordsAtTheLimit)
{
    const Bytes full = Serialize(InfoOfSize(kKey.data(), 102392));
    WriteMapping(1, 102393, full);
    EXPECT_TRUE(Reload().empty());
    EXPECT_TRUE(LoadFailureTraced());
    WriteMapping(7, 102392, full); // any version is read
    EXPECT_EQ(Reload().size(), InfoOfSize(kKey.data(), 102392).entries[0].thumbprint.size());
}

TEST_F(TemporaryStorageTest, BrokenContentsReadAsAbsent)
{
    services::detail::CertificateValidationInfo info;
    info.entries.resize(1);
    info.entries[0].address = kKey;
    info.entries[0].thumbprint = Thumb({9});
    Bytes valid = Serialize(info);
    Bytes trailing = valid;
    trailing.push_back(0);
    Bytes garbage(40, 0xFF);
    Bytes shortened(valid.begin(), valid.end() - 1);
    const struct
    {
        const char* name;
        uint32_t length;
        Bytes payload;
    } rows[] = {
        {"wrapping length", 0xFFFFFFF8u, valid},
        {"trailing byte", static_cast<uint32_t>(trailing.size()), trailing},
        {"garbage", static_cast<uint32_t>(garbage.size()), garbage},
        {"cut short", static_cast<uint32_t>(shortened.size()), shortened},
        {"empty payload", 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        base.Clear();
        WriteMapping(1, row.length, row.payload);
        EXPECT_TRUE(Reload().empty());
        EXPECT_FALSE(base.Find("UI\t").empty());
        EXPECT_EQ(base.Find("UI\t").back().level, 300u);
    }
    WriteMapping(1, static_cast<uint32_t>(valid.size()), valid);
    EXPECT_EQ(Reload(), Bytes({9}));
}

TEST_F(TemporaryStorageTest, ObjectsThatFailTheChecksReadAsAbsent)
{
    services::detail::CertificateValidationInfo info;
    info.entries.resize(1);
    info.entries[0].address = kKey;
    info.entries[0].thumbprint = Thumb({9});
    const Bytes valid = Serialize(info);
    const std::string object =
        "/dev/shm" + win32::FileMappingObjectName(services::detail::kTemporaryStorageMappingName);

    WriteMapping(1, static_cast<uint32_t>(valid.size()), valid);
    ASSERT_EQ(chmod(object.c_str(), 0644), 0);
    EXPECT_TRUE(Reload().empty());
    auto traced =
        base.Find("TemporaryCertificateStorage: Failed to open temporary certificate storage: 5");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].level, 300u);
    ASSERT_TRUE(win32::RemoveFileMapping(services::detail::kTemporaryStorageMappingName));

    // An object shorter than the format's size.
    WriteMapping(1, static_cast<uint32_t>(valid.size()), valid, 8);
    base.Clear();
    EXPECT_TRUE(Reload().empty());
    EXPECT_TRUE(base.Traced(
        "TemporaryCertificateStorage: MapViewOfFile failed to read certificate data: 5"));
    ASSERT_TRUE(win32::RemoveFileMapping(services::detail::kTemporaryStorageMappingName));

    if (geteuid() == 0) {
        WriteMapping(1, static_cast<uint32_t>(valid.size()), valid);
        ASSERT_EQ(chown(object.c_str(), 65534, 65534), 0);
        base.Clear();
        EXPECT_TRUE(Reload().empty());
        EXPECT_TRUE(base.Traced("Failed to open temporary certificate storage: 5"));
    }
}

TEST_F(TemporaryStorageTest, PublishesUpToTheLimit)
{
    // A list whose serialized form reaches 102392 bytes is not published;
    // the mapping keeps what it held.
    {
        TemporaryCertificateStorage storage(&services.locator);
        storage.SetThumbprint(kKey, Thumb({1}));
    }
    {
        TemporaryCertificateStorage storage(&services.locator);
        storage.SetThumbprint(kKey, InfoOfSize(kKey.data(), 102392).entries[0].thumbprint);
    }
    EXPECT_TRUE(
        base.Traced("TemporaryCertificateStorage: Too much data to for temporary storage..."));
    EXPECT_EQ(Reload(), Bytes({1}));
    const auto fits = InfoOfSize(kKey.data(), 102391).entries[0].thumbprint;
    {
        TemporaryCertificateStorage storage(&services.locator);
        storage.SetThumbprint(kKey, fits);
    }
    EXPECT_EQ(Reload(), certtest::ToBytes(fits));
}

TEST_F(TemporaryStorageTest, StaleCopyKeepsTheNewerThumbprint)
{
    {
        TemporaryCertificateStorage storage(&services.locator);
        storage.SetThumbprint(kKey, Thumb({1}));
    }
    {
        TemporaryCertificateStorage stale(&services.locator);
        {
            TemporaryCertificateStorage newer(&services.locator);
            newer.SetThumbprint(kKey, Thumb({2}));
        }
        stale.SetThumbprint(u"CAStorage\\b:443", Thumb({3}));
    }
    EXPECT_EQ(Reload(), Bytes({2}));
    EXPECT_EQ(Reload(u"CAStorage\\b:443"), Bytes({3}));
}

// Two console processes of one user ignore different certificates and
// publish in either order: a later load finds both.
TEST_F(TemporaryStorageTest, TwoProcessesKeepBothDecisions)
{
    for (bool childFirst : {true, false}) {
        SCOPED_TRACE(childFirst);
        win32::RemoveFileMapping(services::detail::kTemporaryStorageMappingName);
        int toChild[2], toParent[2];
        ASSERT_EQ(pipe(toChild), 0);
        ASSERT_EQ(pipe(toParent), 0);
        auto own = std::make_unique<TemporaryCertificateStorage>(&services.locator);
        own->SetThumbprint(u"CAStorage\\parent:443", Thumb({1}));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int ok = 0;
            {
                TemporaryCertificateStorage theirs(&services.locator);
                theirs.SetThumbprint(u"CAStorage\\child:443", Thumb({2}));
                char go = 0;
                if (!childFirst)
                    ok = read(toChild[0], &go, 1) == 1 ? 0 : 1;
            }
            char done = 'd';
            ok |= write(toParent[1], &done, 1) == 1 ? 0 : 1;
            _exit(ok);
        }
        char signal = 0;
        if (childFirst) {
            ASSERT_EQ(read(toParent[0], &signal, 1), 1);
            own.reset();
        } else {
            own.reset();
            ASSERT_EQ(write(toChild[1], "g", 1), 1);
            ASSERT_EQ(read(toParent[0], &signal, 1), 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
            close(fd);
        EXPECT_EQ(Reload(u"CAStorage\\parent:443"), Bytes({1}));
        EXPECT_EQ(Reload(u"CAStorage\\child:443"), Bytes({2}));
    }
}

TEST_F(TemporaryStorageTest, ConstructionChecks)
{
    EXPECT_THROW(TemporaryCertificateStorage(nullptr),
                 code_contracts::NullPointerException<code_contracts::InvariantViolationException>);
    services.locator.Withdraw(pyx::IMetaInfoProvider::IID);
    EXPECT_THROW(TemporaryCertificateStorage(&services.locator), pyx::GetInterfaceException);
}

} // namespace
