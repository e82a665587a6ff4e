#include "environment/ienvironmentservice.h"

#include "framework/tests/service_host_fixture.h"
#include "storage/registry_storage.h"

#include <pyx/contracts.h>
#include <pyx/results.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

using framework::services::CreateEnvironmentService;
using framework::services::GetEnvironmentService;
using framework::services::IStorage;
using framework::services::ReleaseEnvironmentService;

constexpr char16_t kOrganization[] = u"ValdrinWorks";
constexpr char16_t kProduct[] = u"Components\\34\\Products\\VZM\\5.0.0.0\\";
constexpr char16_t kKey[] = u"SOFTWARE\\ValdrinWorks\\Components\\34\\Products\\VZM\\5.0.0.0\\";
constexpr char16_t kEnvironment[] = u"settings\\environment\\";
constexpr char16_t kTrace[] = u"settings\\Trace\\";

std::u16string Widen(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

class EnvironmentServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake environment served the base services' start; the real one
        // is created by each test.
        ReleaseEnvironmentService();
        machine = framework::services::CreateLocalMachineStorage(kKey);
        host.Clear();
    }

    boost::shared_ptr<framework::services::IEnvironmentService>
    Create(const std::u16string& pluginFolder = u"/opt/vzm/")
    {
        CreateEnvironmentService(pluginFolder, kOrganization, kProduct);
        return GetEnvironmentService();
    }
    void SetString(const char16_t* name, const std::u16string& value,
                   const char16_t* path = kEnvironment)
    {
        ASSERT_EQ(pyx::sOK, machine->SetWString(value, name, path));
    }
    void SetDword(const char16_t* name, uint32_t value, const char16_t* path = kEnvironment)
    {
        ASSERT_EQ(pyx::sOK, machine->SetDword(value, name, path));
    }

    testsupport::TempUserEnvironment userEnvironment;
    testsupport::ScopedEnv domainJoin{"VZM_DOMAIN_JOIN", nullptr};
    testsupport::ScopedEnv domainName{"VZM_DOMAIN_NAME", nullptr};
    testsupport::ScopedEnv logonServer{"VZM_LOGON_SERVER", "DC01"};
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices host;
    boost::shared_ptr<IStorage> machine;
};

TEST_F(EnvironmentServiceTest, EmptyRegistryGivesTheDefaultsAndTracesTheTwoMissingValues)
{
    const auto env = Create();
    EXPECT_EQ(u"/opt/vzm", env->GetCurrentDir());
    EXPECT_EQ(u"/opt/vzm", env->GetDataFolder());
    EXPECT_EQ(u"/opt/vzm/pyxsm", env->GetPyxsmFolder());
    EXPECT_EQ(u"/opt/vzm/cache", env->GetCacheFolder());
    EXPECT_EQ(u"/opt/vzm/certificates", env->GetCertificatesFolder());
    EXPECT_EQ(u"/opt/vzm/skin", env->GetSkinPath());
    EXPECT_EQ("ru", env->GetLanguage());
    EXPECT_EQ(0u, env->GetTraceLevel());
    EXPECT_EQ(u"/opt/vzm/trace.", env->GetTraceFilePath());
    EXPECT_TRUE(env->IsEncryptionEnabled());
    EXPECT_FALSE(env->IsFstec());
    EXPECT_FALSE(env->IsBeta());
    EXPECT_EQ(kOrganization, env->GetOrganizationKey());
    EXPECT_EQ(kProduct, env->GetProductKey());
    EXPECT_TRUE(env->GetEncryptionEngine());

    const auto lang = host.Find("UI\tEnvironmentService: Failed to update language value");
    ASSERT_EQ(1u, lang.size());
    EXPECT_EQ(300u, lang[0].level);
    const auto fstec = host.Find(
        "UI\tEnvironmentService: Failed to update IsFstec value (set default value = false)");
    ASSERT_EQ(1u, fstec.size());
    EXPECT_EQ(300u, fstec[0].level);
}

TEST_F(EnvironmentServiceTest, UserAndDomainAreLookedUpAndTracedAtTheirLevels)
{
    const struct
    {
        const char* join;
        const char* name;
        bool inDomain;
        const char* domainInTrace;
    } cases[] = {
        {nullptr, nullptr, false, ": Domain = , type = 1"},
        {"domain", "CORP", true, ": Domain = CORP, type = 3"},
        {"workgroup", "WORKGROUP", false, ": Domain = WORKGROUP, type = 2"},
    };
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(nullptr, entry);
    for (const auto& c : cases) {
        domainJoin.Set(c.join);
        domainName.Set(c.name);
        ReleaseEnvironmentService();
        host.Clear();
        const auto env = Create();
        EXPECT_EQ(c.inDomain, env->IsInDomain()) << c.domainInTrace;
        EXPECT_EQ(Widen(entry->pw_name), env->GetCurrentUserName());
        EXPECT_FALSE(env->GetCurrentUserDomain().empty());
        if (c.inDomain) {
            EXPECT_EQ(u"CORP", env->GetCurrentUserDomain());
        }

        const auto join = host.Find("EnvironmentService: NetGetJoinInformation, status = 0");
        ASSERT_EQ(1u, join.size());
        EXPECT_EQ(700u, join[0].level);
        EXPECT_NE(std::string::npos, join[0].text.find(c.domainInTrace)) << join[0].text;
        const auto user =
            host.Find("EnvironmentService: NetWkstaUserGetInfo: wkui1_logon_domain = ");
        ASSERT_EQ(1u, user.size());
        EXPECT_EQ(700u, user[0].level);
        EXPECT_NE(std::string::npos,
                  user[0].text.find(", wkui1_logon_server = DC01, wkui1_oth_domains = ???...???, "
                                    "wkui1_username = " +
                                    std::string(entry->pw_name)))
            << user[0].text;
        const auto summary =
            host.Find("UI\tEnvironmentService: Request current user info: Domain = ");
        ASSERT_EQ(1u, summary.size());
        EXPECT_EQ(800u, summary[0].level);
        EXPECT_NE(std::string::npos,
                  summary[0].text.find(std::string(", isInDomain = ") + (c.inDomain ? "1" : "0")));
    }
}

TEST_F(EnvironmentServiceTest, FailedDomainLookupsLeaveUserAndDomainEmpty)
{
    domainJoin.Set("bogus");
    const auto env = Create();
    EXPECT_FALSE(env->IsInDomain());
    EXPECT_TRUE(env->GetCurrentUserName().empty());
    EXPECT_TRUE(env->GetCurrentUserDomain().empty());
    const auto join =
        host.Find("EnvironmentService: NetGetJoinInformation, status = 87: Domain = (null)");
    ASSERT_EQ(1u, join.size());
    EXPECT_EQ(300u, join[0].level);
    EXPECT_TRUE(host.Traced("Request current user info: Domain = , UserName = , isInDomain = 0"));
}

TEST_F(EnvironmentServiceTest, FoldersJoinTheirNamesOnce)
{
    const struct
    {
        const char16_t* plugin;
        const char16_t* dataFolder; // null: not set
        const char16_t* current;
        const char16_t* skin;
        const char16_t* data;
        const char16_t* cache;
    } cases[] = {
        {u"C:\\P\\", nullptr, u"C:\\P", u"C:\\P/skin", u"C:\\P", u"C:\\P/cache"},
        {u"/opt/p//", nullptr, u"/opt/p/", u"/opt/p//skin", u"/opt/p/", u"/opt/p/cache"},
        {u"/opt/p", u"D:\\Data\\", u"/opt/p", u"/opt/p/skin", u"D:\\Data\\", u"D:\\Data/cache"},
        {u"/opt/p", u"/srv/vzm/", u"/opt/p", u"/opt/p/skin", u"/srv/vzm/", u"/srv/vzm/cache"},
        // An empty value counts as none.
        {u"/opt/p", u"", u"/opt/p", u"/opt/p/skin", u"/opt/p", u"/opt/p/cache"},
        {u"", nullptr, u"", u"/skin", u"", u"cache"},
    };
    for (const auto& c : cases) {
        if (c.dataFolder) {
            SetString(u"DataFolder", c.dataFolder);
        }
        ReleaseEnvironmentService();
        const auto env = Create(c.plugin);
        EXPECT_EQ(c.current, env->GetCurrentDir());
        EXPECT_EQ(c.skin, env->GetSkinPath());
        EXPECT_EQ(c.data, env->GetDataFolder());
        EXPECT_EQ(c.cache, env->GetCacheFolder());
        const std::u16string data = env->GetDataFolder();
        const std::u16string base = data.empty() || data.back() == u'/' || data.back() == u'\\'
                                        ? data.substr(0, data.size() ? data.size() - 1 : 0)
                                        : data;
        const std::u16string prefix = base.empty() ? u"" : base + u"/";
        EXPECT_EQ(prefix + u"pyxsm", env->GetPyxsmFolder());
        EXPECT_EQ(prefix + u"certificates", env->GetCertificatesFolder());
        ASSERT_EQ(pyx::sOK, machine->SetWString(u"", u"DataFolder", kEnvironment));
    }
}

TEST_F(EnvironmentServiceTest, TraceSettingsCombine)
{
    const struct
    {
        int enable; // -1: not set
        int level;  // -1: not set
        const char16_t* folder;
        uint32_t expectedLevel;
        const char16_t* expectedPath;
    } cases[] = {
        {-1, 1000, nullptr, 0, u"/opt/vzm/trace."},
        {0, 1000, nullptr, 0, u"/opt/vzm/trace."},
        {1, 800, nullptr, 800, u"/opt/vzm/trace."},
        {1, -1, nullptr, 0, u"/opt/vzm/trace."},
        {0, 700, u"E:\\Logs", 0, u"E:\\Logs/trace."},
        {1, 300, u"/var/log/vzm/", 300, u"/var/log/vzm/trace."},
        {1, 500, u"", 500, u"/opt/vzm/trace."},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::u16string path = std::u16string(u"case") + char16_t(u'0' + index++) + u"\\";
        auto storage = machine->GetSubStorage(path);
        ASSERT_TRUE(storage);
        // Each case under its own product key, so that no value leaks over.
        const std::u16string product = std::u16string(kProduct) + path;
        if (c.enable >= 0) {
            ASSERT_EQ(pyx::sOK, storage->SetBool(c.enable != 0, u"TraceToFileEnable", kTrace));
        }
        if (c.level >= 0) {
            ASSERT_EQ(pyx::sOK, storage->SetDword(uint32_t(c.level), u"TraceToFileLevel", kTrace));
        }
        if (c.folder) {
            ASSERT_EQ(pyx::sOK, storage->SetWString(c.folder, u"TraceFileFolder", kTrace));
        }
        ReleaseEnvironmentService();
        CreateEnvironmentService(u"/opt/vzm", kOrganization, product);
        EXPECT_EQ(c.expectedLevel, GetEnvironmentService()->GetTraceLevel()) << index;
        EXPECT_EQ(c.expectedPath, GetEnvironmentService()->GetTraceFilePath()) << index;
    }
}

TEST_F(EnvironmentServiceTest, LanguageAndFstecAreRead)
{
    SetString(u"lang", u"en");
    SetDword(u"IsFstec", 1);
    const auto env = Create();
    EXPECT_EQ("en", env->GetLanguage());
    EXPECT_TRUE(env->IsFstec());
    EXPECT_FALSE(host.Traced("Failed to update"));
}

TEST_F(EnvironmentServiceTest, EncryptionProhibitedMakesEveryEncryptedStorageRefuse)
{
    SetDword(u"EncryptionProhibited", 1);
    const auto env = Create();
    EXPECT_FALSE(env->IsEncryptionEnabled());
    const auto encrypted = env->GetEncryptedUserSettingsStorage(u"ProxySettings\\");
    EXPECT_EQ(pyx::eUnspecifiedError, encrypted->SetWString(u"secret", u"Password", nullptr));
    std::u16string read;
    // Nothing was written.
    EXPECT_EQ(
        pyx::eNotFound,
        env->GetUserSettingsStorage(u"ProxySettings\\")->GetWString(read, u"Password", nullptr));
    EXPECT_TRUE(read.empty());
}

TEST_F(EnvironmentServiceTest, UserStoragesLieUnderTheProductKeyOfTheCurrentUser)
{
    SetDword(u"EncryptionProhibited", 0);
    const auto env = Create();
    EXPECT_TRUE(env->IsEncryptionEnabled());
    const auto user = framework::services::CreateCurrentUserStorage(kKey);

    ASSERT_EQ(pyx::sOK, env->GetUserSettingsStorage(u"")->SetWString(u"v", u"Plain", nullptr));
    std::u16string read;
    ASSERT_EQ(pyx::sOK, user->GetWString(read, u"Plain", nullptr));
    EXPECT_EQ(u"v", read);

    const auto encrypted = env->GetEncryptedUserSettingsStorage(u"INTARO\\");
    EXPECT_NE(encrypted, env->GetEncryptedUserSettingsStorage(u"INTARO\\"));
    ASSERT_EQ(pyx::sOK, encrypted->SetWString(u"secret", u"Token", nullptr));
    pyx::types::vector_t<uint8_t> stored;
    EXPECT_EQ(pyx::sOK, user->GetBinary(stored, u"Token", u"INTARO\\"));
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(pyx::eInvalidType, user->GetWString(read, u"Token", u"INTARO\\"));
    read.clear();
    ASSERT_EQ(pyx::sOK, encrypted->GetWString(read, u"Token", nullptr));
    EXPECT_EQ(u"secret", read);
}

TEST_F(EnvironmentServiceTest, CreationContracts)
{
    const auto first = Create();
    try {
        Create();
        ADD_FAILURE() << "second creation succeeded";
    } catch (
        const code_contracts::NotNullPointerException<code_contracts::InvariantViolationException>&
            e) {
        EXPECT_STREQ("g_EnvironmentRef", e.GetSourceInfo().expression);
        EXPECT_EQ("unexpected not null pointer", e.GetDescription());
    }
    EXPECT_EQ(first, GetEnvironmentService());
    ReleaseEnvironmentService();
    EXPECT_FALSE(GetEnvironmentService());

    const struct
    {
        const char16_t* organization;
        const char16_t* product;
        const char* expression;
    } cases[] = {
        {u"", kProduct, "m_organization.empty()"},
        {kOrganization, u"", "m_productKey.empty()"},
    };
    for (const auto& c : cases) {
        try {
            CreateEnvironmentService(u"/opt/vzm", c.organization, c.product);
            ADD_FAILURE() << c.expression;
        } catch (const code_contracts::InvariantViolationException& e) {
            EXPECT_STREQ(c.expression, e.GetSourceInfo().expression);
            EXPECT_EQ("boolean value or expression result is true", e.GetDescription());
        }
        EXPECT_FALSE(GetEnvironmentService());
    }
    // A key outside the product root is refused by the storage itself.
    EXPECT_THROW(CreateEnvironmentService(u"/opt/vzm", u"Other", u"Product\\"),
                 code_contracts::RequireViolationException);
    EXPECT_FALSE(GetEnvironmentService());
}

} // namespace
