#include "detail/certificate_storage_helper.h"

#include "detail/tests/certificate_storage_fixture.h"
#include "tests/certificate_test_support.h"

#include <pyx/contracts.h>
#include <win32/data_protection.h>
#include <win32/registry.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using certtest::Bytes;
using services::CertificateHolder;
using services::CertificateValidateResults;
using services::detail::CertificateStorageHelper;
using services::detail::ServerAddress;
using R = services::CertificateValidateResult;

const ServerAddress kServer(u"srv", 443);
const std::u16string kRecord = u"CAStorage\\srv:443";

class CertificateStorageHelperTest : public certtest::CertificateStorageFixture
{
protected:
    boost::shared_ptr<certtest::fs::IStorage> Encrypted(const std::u16string& sub = kRecord)
    {
        return environment.service->GetEncryptedUserSettingsStorage(sub);
    }
    std::u16string Text(const char16_t* name, const std::u16string& record = kRecord)
    {
        std::u16string text = u"(missing)";
        Encrypted(record)->GetWString(text, name, nullptr);
        return text;
    }
    bool RecordExists()
    {
        win32::RegKey key = nullptr;
        if (win32::OpenRegistryKey(win32::kRegCurrentUser,
                                   (storagetest::kProductKey + u"CAStorage").c_str(),
                                   win32::kKeyRead, &key) != 0)
            return false;
        win32::CloseRegistryKey(key);
        return true;
    }

    CertificateHolder leaf{certtest::MakeChain({"leaf"})};
    CertificateHolder other{certtest::MakeChain({"wronghost"})};
};

TEST_F(CertificateStorageHelperTest, EmptyHostIsRefusedWithoutTouchingAnything)
{
    CertificateStorageHelper helper(&services.locator);
    base.Clear();
    const ServerAddress empty;
    pyx::types::vector_t<uint8_t> thumbprint;
    CertificateValidateResults errors{R::UntrustedRoot};
    EXPECT_FALSE(helper.IsCertificateInstalled(empty, leaf, {}));
    EXPECT_FALSE(helper.GetInstalledCertificate(empty, thumbprint, errors));
    EXPECT_FALSE(helper.InstallCertificate(empty, leaf, {}));
    EXPECT_FALSE(helper.AddIgnoredCertificate(empty, leaf));
    const auto traced = base.Find("Failed to check certificate installation due to empty address");
    ASSERT_EQ(traced.size(), 4u);
    for (const auto& entry : traced) {
        EXPECT_EQ(entry.level, 300u);
        EXPECT_EQ(entry.text.rfind("UI\t", 0), 0u) << entry.text;
        EXPECT_NE(entry.text.find("certificate_storage_helper"), std::string::npos);
    }
    EXPECT_TRUE(thumbprint.empty());
    EXPECT_EQ(errors, CertificateValidateResults{R::UntrustedRoot});
    EXPECT_FALSE(RecordExists());
}

TEST_F(CertificateStorageHelperTest, InstallStoresNamesAndAProtectedThumbprint)
{
    CertificateStorageHelper helper(&services.locator);
    ASSERT_TRUE(helper.InstallCertificate(
        kServer, leaf, {R::NotTimeValid, R::UntrustedRoot, R::RemoteCertificateNameMismatch}));
    EXPECT_EQ(Text(u"ChainStatus"), u"NotTimeValid, UntrustedRoot");
    EXPECT_EQ(Text(u"SslPolicyErrorsStatus"), u"RemoteCertificateNameMismatch");

    // The registry holds the protected form only.
    uint32_t type = 0;
    Bytes raw;
    ASSERT_TRUE(storagetest::GetRaw(win32::kRegCurrentUser, storagetest::kProductKey + kRecord,
                                    u"Thumbprint", type, raw));
    EXPECT_EQ(type, win32::kRegBinary);
    const Bytes thumb = certtest::ToBytes(leaf.GetThumbprint());
    EXPECT_EQ(std::search(raw.begin(), raw.end(), thumb.begin(), thumb.end()), raw.end());
    Bytes clear;
    EXPECT_TRUE(win32::UnprotectData(raw.data(), raw.size(), clear));

    pyx::types::vector_t<uint8_t> thumbprint;
    CertificateValidateResults errors;
    ASSERT_TRUE(helper.GetInstalledCertificate(kServer, thumbprint, errors));
    EXPECT_EQ(certtest::ToBytes(thumbprint), thumb);
    EXPECT_EQ(errors, (CertificateValidateResults{R::NotTimeValid, R::UntrustedRoot,
                                                  R::RemoteCertificateNameMismatch}));
}

TEST_F(CertificateStorageHelperTest, OtherErrorIsNotStored)
{
    CertificateStorageHelper helper(&services.locator);
    ASSERT_TRUE(helper.InstallCertificate(kServer, leaf, {R::OtherError}));
    EXPECT_EQ(Text(u"ChainStatus"), u"");
    EXPECT_EQ(Text(u"SslPolicyErrorsStatus"), u"");
    pyx::types::vector_t<uint8_t> thumbprint;
    CertificateValidateResults errors{R::Revoked};
    ASSERT_TRUE(helper.GetInstalledCertificate(kServer, thumbprint, errors));
    EXPECT_TRUE(errors.empty());
    // So a certificate installed with it is asked about again.
    EXPECT_FALSE(helper.IsCertificateInstalled(kServer, leaf, {R::OtherError}));
}

TEST_F(CertificateStorageHelperTest, StoredListsAreReadLeniently)
{
    CertificateStorageHelper helper(&services.locator);
    ASSERT_TRUE(helper.InstallCertificate(kServer, leaf, {}));
    const struct
    {
        const char16_t* chain;
        const char16_t* ssl;
        CertificateValidateResults expected;
    } rows[] = {
        {u"UntrustedRoot,Revoked  PartialChain, bogus",
         u"",
         {R::Revoked, R::UntrustedRoot, R::PartialChain}},
        {u"untrustedroot, NOTTIMEVALID", u"remotecertificatenamemismatch", {}},
        {u"RemoteCertificateNameMismatch", u"UntrustedRoot", {}},
        {u",, ,", u" RemoteCertificateNotAvailable,", {R::RemoteCertificateNotAvailable}},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(Encrypted()->SetWString(row.chain, u"ChainStatus", nullptr), 0);
        ASSERT_EQ(Encrypted()->SetWString(row.ssl, u"SslPolicyErrorsStatus", nullptr), 0);
        pyx::types::vector_t<uint8_t> thumbprint;
        CertificateValidateResults errors;
        ASSERT_TRUE(helper.GetInstalledCertificate(kServer, thumbprint, errors));
        EXPECT_EQ(errors, row.expected);
    }
}

TEST_F(CertificateStorageHelperTest, InstalledMatchesSubsetsOfItsErrorsAndItsThumbprintOnly)
{
    CertificateStorageHelper helper(&services.locator);
    EXPECT_FALSE(helper.IsCertificateInstalled(kServer, leaf, {}));
    ASSERT_TRUE(helper.InstallCertificate(kServer, leaf, {R::UntrustedRoot}));
    EXPECT_TRUE(helper.IsCertificateInstalled(kServer, leaf, {R::UntrustedRoot}));
    EXPECT_TRUE(helper.IsCertificateInstalled(kServer, leaf, {}));
    EXPECT_FALSE(helper.IsCertificateInstalled(
        kServer, leaf, {R::UntrustedRoot, R::RemoteCertificateNameMismatch}));
    EXPECT_FALSE(helper.IsCertificateInstalled(kServer, other, {}));
    EXPECT_FALSE(helper.IsCertificateInstalled(ServerAddress(u"srv", 444), leaf, {}));
    // Registry names match without regard to case.
    EXPECT_TRUE(helper.IsCertificateInstalled(ServerAddress(u"SRV", 443), leaf, {}));
    // A certificate without a thumbprint never matches.
    EXPECT_FALSE(helper.IsCertificateInstalled(kServer, CertificateHolder(), {}));
}

TEST_F(CertificateStorageHelperTest, IgnoredCertificateWinsWhateverItsErrors)
{
    {
        CertificateStorageHelper helper(&services.locator);
        ASSERT_TRUE(helper.AddIgnoredCertificate(kServer, leaf));
        const CertificateValidateResults all{R::NotTimeValid, R::UntrustedRoot, R::OtherError};
        EXPECT_TRUE(helper.IsCertificateInstalled(kServer, leaf, all));
        EXPECT_FALSE(helper.IsCertificateInstalled(ServerAddress(u"srv", 444), leaf, {}));
        EXPECT_FALSE(helper.IsCertificateInstalled(kServer, other, {}));
        pyx::types::vector_t<uint8_t> thumbprint;
        CertificateValidateResults errors;
        EXPECT_FALSE(helper.GetInstalledCertificate(kServer, thumbprint, errors));
    }
    // Published at destruction, for the next helper.
    CertificateStorageHelper helper(&services.locator);
    EXPECT_TRUE(helper.IsCertificateInstalled(kServer, leaf, {R::UntrustedRoot}));
}

TEST_F(CertificateStorageHelperTest, FailedStepsStopTheInstall)
{
    CertificateStorageHelper helper(&services.locator);
    const struct
    {
        const char16_t* failing;
        const char* warning;
        const char* step;
        const char16_t* chain;
        const char16_t* ssl;
    } rows[] = {
        {u"Thumbprint", "UI\tFailed to store Thumbprint for certificate...",
         "source\\detail\\certificate_storage_helper:289(CertificateThumbprintHelper::Save(storage,"
         " "
         "data.Thumbprint)),(PYX_SUCCEEDED(_result)) failed: result = 0x80000005",
         u"(missing)", u"(missing)"},
        {u"ChainStatus", "UI\tFailed to store Chain statuses",
         "source\\detail\\certificate_storage_helper:290(CertificateValidateDataIgnoreErrorHelper::"
         "Save(storage, data.ErrorsList)),(PYX_SUCCEEDED(_result)) failed: result = 0x80000005",
         u"(missing)", u"(missing)"},
        {u"SslPolicyErrorsStatus", "UI\tFailed to store SslPolicyErrorInfoList statuses",
         "source\\detail\\certificate_storage_helper:290(CertificateValidateDataIgnoreErrorHelper::"
         "Save(storage, data.ErrorsList)),(PYX_SUCCEEDED(_result)) failed: result = 0x80000005",
         u"UntrustedRoot", u"(missing)"},
    };
    int32_t port = 1000;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.warning);
        const ServerAddress server(u"srv", ++port);
        const std::u16string record = u"CAStorage\\" + server.ToString();
        base.Clear();
        environment.service->failing = row.failing;
        EXPECT_FALSE(helper.InstallCertificate(server, leaf, {R::UntrustedRoot}));
        environment.service->failing.clear();
        const auto warning = base.Find(row.warning);
        ASSERT_EQ(warning.size(), 1u);
        EXPECT_EQ(warning[0].level, 500u);
        const auto step = base.Find(row.step);
        ASSERT_EQ(step.size(), 1u);
        EXPECT_EQ(step[0].level, 300u);
        EXPECT_EQ(step[0].text.rfind("source", 0), 0u);
        EXPECT_TRUE(base.Traced("certificate_storage_helper(396)"));
        EXPECT_EQ(Text(u"ChainStatus", record), row.chain);
        EXPECT_EQ(Text(u"SslPolicyErrorsStatus", record), row.ssl);
    }
}

TEST_F(CertificateStorageHelperTest, NoEncryptedStorageIsABrokenPrecondition)
{
    environment.service->absent = true;
    EXPECT_THROW(CertificateStorageHelper helper(&services.locator),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
}

} // namespace
