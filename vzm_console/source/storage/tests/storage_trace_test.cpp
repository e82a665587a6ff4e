// What the storages and the encryption back ends write to the process
// tracer: the base services run over the test tracing module, whose records
// the test reads back.
#include <storage/encrypted_storage.h>
#include <storage/registry_key.h>
#include <storage/registry_storage.h>
#include <storage/tests/storage_test_support.h>

#include <base_services.h>
#include <encryptionservice/encryptionengine.h>
#include <encryptionservice/encryptionservices.h>
#include <pyx/results.h>
#include <tests/host_test_support.h>
#include <testsupport/temp_env.h>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = framework::services;

namespace {

using storagetest::kProductKey;

class StorageTraceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_probe.ok());
        fs::InitBaseServices(hosttest::FakeModuleSettings());
        ASSERT_NE(nullptr, GetTracer());
        m_probe->Reset();
    }
    void TearDown() override { fs::FreeBaseServices(); }

    // The committed records as "<level>|<text>".
    std::vector<std::string> Traced()
    {
        std::lock_guard<std::recursive_mutex> lock(m_probe->mutex);
        return m_probe->traced;
    }
    void ExpectTraced(const std::string& line)
    {
        const std::vector<std::string> lines = Traced();
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), line))
            << "missing: " << line << "\nhave " << lines.size() << " lines"
            << (lines.empty() ? "" : ", last: " + lines.back());
    }
    bool TracedPart(const std::string& part) { return m_probe->Traced(part); }

    testsupport::TempUserEnvironment m_env;
    hosttest::ScopedEnvironmentService m_environment;
    hosttest::FakeProbe m_probe;
};

TEST_F(StorageTraceTest, RegistryFailuresAreTracedWithTheirNames)
{
    auto storage = fs::CreateCurrentUserStorage(kProductKey);
    uint32_t number = 0;
    // A key or a value not written yet is the usual state before the first
    // write: traced at the life-cycle level, answered as not found.
    EXPECT_EQ(pyx::eNotFound, storage->GetDword(number, u"v", nullptr));
    ExpectTraced("700|UI\tFailed to open registry for read: result=2, path='" +
                 std::string(kProductKey.begin(), kProductKey.end()) + "'");

    ASSERT_EQ(pyx::sOK, storage->SetWString(u"x", u"s", nullptr));
    EXPECT_EQ(pyx::eNotFound, storage->GetDword(number, nullptr, nullptr));
    ExpectTraced(
        "700|UI\tRead from registry: Failed to read (query size): valueName='(null)', result = 2");
    EXPECT_EQ(pyx::eInvalidType, storage->GetDword(number, u"s", nullptr));
    ExpectTraced("300|UI\tRead from registry: invalid type for DWORD: valueName='s'");
    EXPECT_EQ(pyx::eInvalidArgument, storage->SetString("\xC3", u"t", nullptr));
    ExpectTraced("300|UI\tWrite to registry: Failed to convert string to wstring: valueName='t'");

    fs::RegistryKey key;
    EXPECT_EQ(pyx::eUnspecifiedError, key.OpenForRead(win32::kRegCurrentUser, nullptr));
    ExpectTraced("300|UI\tFailed to open registry for read: (null path)");
}

TEST_F(StorageTraceTest, SelfTestFailureIsTracedAndSuccessIsLifeCycle)
{
    ASSERT_TRUE(fs::CreateWinCryptEncryptionService()->IsEnabled());
    ExpectTraced("700|UI\tWinCrypt (GetIsEncriptrionEnabledImpl): Succeeded ...");

    // The user's key, now open to others, is refused by data protection
    // (error 5).
    const std::string keyFile = m_env.DataProtectionDir() + "/data_protection.key";
    ASSERT_EQ(0, chmod(keyFile.c_str(), 0644));
    m_probe->Reset();
    EXPECT_FALSE(fs::CreateWinCryptEncryptionService()->IsEnabled());
    ExpectTraced("300|UI\tWinCrypt (encode) Failed to crypt: result = 5");
    EXPECT_TRUE(TracedPart("300|UI: WinCrypt (GetIsEncriptrionEnabledImpl) Failed: "));
    EXPECT_TRUE(TracedPart("Failed to crypt: result = 5"));
}

TEST_F(StorageTraceTest, EngineTracesConversionsButNeverTheSecret)
{
    auto storage = boost::make_shared<fs::EncryptedStorage>(
        fs::CreateCurrentUserStorage(kProductKey),
        boost::make_shared<fs::EncryptionEngine>(fs::CreateWinCryptEncryptionService()));
    m_probe->Reset();
    EXPECT_EQ(pyx::eInvalidArgument,
              storage->SetString8(pyx::types::string8_t("ab\xC3"), u"s8", nullptr));
    ExpectTraced("300|UI\tEncrypt data: Failed to convert string8_t to wstring: ");

    ASSERT_EQ(pyx::sOK, storage->SetWString(u"hunter2 odd", u"secret", nullptr));
    pyx::types::vector_t<uint8_t> binary;
    uint32_t number = 0;
    EXPECT_EQ(pyx::eInvalidArgument, storage->GetBinary(binary, u"secret", nullptr));
    EXPECT_EQ(pyx::eInvalidArgument, storage->GetDword(number, u"secret", nullptr));
    ExpectTraced(
        "300|UI\tDecrypt data: Failed to convert wstring to binary: Hex string has odd length");
    EXPECT_FALSE(TracedPart("hunter2"));
}

} // namespace
