#include "services/defaultsettingsprovider/defaultsettingsprovider.h"
#include "services/defaultsettingsprovider/localizer.h"
#include "services/tests/services_fixture.h"

#include <testsupport/default_settings_stub.h>

#include <profile_store/idefault_av_settings_provider.h>
#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/refcount.h>
#include <vzm_external_services/idefault_settings_provider.h>
#include <vzm_external_services/isettings_converter.h>
#include <vzm_policy/idefault_vzm_policy_provider.h>
#include <vzm_policy/ivzm_policy_converter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

namespace {

namespace ps = vzm::profile_store;
namespace task = vzm::vm_list_scanner_task;
using Messages = pyx::types::vector_t<pyx::types::string16_t>;
using services::IDefaultSettingsService;

// The preset of `level`: each level differs from the one below it.
ps::AvScanSettings Preset(int family, uint32_t level)
{
    ps::AvScanSettings settings;
    settings.detectFilter = static_cast<uint8_t>(0x3F - family);
    settings.maxRecursionDepth = 10 + family;
    settings.scanOLE = true;
    settings.scanArchives = level >= 2;
    settings.scanSfx = level >= 2;
    settings.enablePackedObjectsSizeLimit = level >= 2;
    settings.enableHeuristic = level >= 1;
    settings.heuristicLevel = level;
    return settings;
}

// The five module interfaces in one object, each answering what a test
// scripted and recording what it was called with.
class FakeModules final : public ps::IDefaultAvSettingsProvider,
                          public vzm::IDefaultVzmPolicyProvider,
                          public vzm::IVzmPolicyConverter,
                          public task::IDefaultSettingsProvider,
                          public task::ISettingsConverter
{
public:
    FakeModules()
    {
        monitor.recommendedScanLevel = 1;
        scanner.recommendedScanLevel = 2;
        for (uint32_t level = 0; level < 3; ++level) {
            monitor.scanSettings[level] = Preset(0, level);
            scanner.scanSettings[level] = Preset(1, level);
        }
        monitor.actions.forInfected = 2;
        monitor.actions.forInfectedOffline = 5;
        scanner.actions.forInfected = 1;
        scanner.actions.forInfectedOffline = 4;
        monitor.scanArea.networkDisks = true;
        monitor.fileFilter.excludeMasks.push_back(pyx::types::string16_t(u"*.tmp"));
        global.advancedAvSettings.treatInvalidPackedAsMalware = true;
    }

    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        *out = nullptr;
        if (iid == ps::IDefaultAvSettingsProvider::IID || iid == 0)
            *out = static_cast<ps::IDefaultAvSettingsProvider*>(this);
        else if (iid == vzm::IDefaultVzmPolicyProvider::IID)
            *out = static_cast<vzm::IDefaultVzmPolicyProvider*>(this);
        else if (iid == vzm::IVzmPolicyConverter::IID)
            *out = static_cast<vzm::IVzmPolicyConverter*>(this);
        else if (iid == task::IDefaultSettingsProvider::IID)
            *out = static_cast<task::IDefaultSettingsProvider*>(this);
        else if (iid == task::ISettingsConverter::IID)
            *out = static_cast<task::ISettingsConverter*>(this);
        else
            return pyx::eInterfaceNotSupported;
        AddRef();
        return pyx::sOK;
    }
    pyx::IObject* Object() { return static_cast<ps::IDefaultAvSettingsProvider*>(this); }
    uint32_t Refs() const { return m_refs.Value(); }

    pyx::result_t GetMonitorDefaultSettings(ps::MonitorAvSettings& settings) override
    {
        settings = monitor;
        return avResult;
    }
    pyx::result_t GetScannerDefaultSettings(ps::ScannerAvSettings& settings) override
    {
        settings = scanner;
        return pyx::sOK;
    }
    pyx::result_t GetGlobalDefaultSettings(ps::GlobalAvSettings& settings) override
    {
        settings = global;
        return pyx::sOK;
    }

    pyx::result_t GetDefaultPolicyForGui(vzm::VzmPolicy& policy) override
    {
        policy.version = 8;
        return Called("GetDefaultPolicyForGui");
    }
    pyx::result_t GetDefaultPolicyForSvm(vzm::VzmPolicy&) override
    {
        return Called("GetDefaultPolicyForSvm");
    }
    pyx::result_t GetBaseDefaultPolicyForGui(vzm::VzmPolicy& policy) override
    {
        policy.version = 0;
        return Called("GetBaseDefaultPolicyForGui");
    }
    pyx::result_t GetBaseDefaultPolicyForSvm(vzm::VzmPolicy&) override
    {
        return Called("GetBaseDefaultPolicyForSvm");
    }

    pyx::result_t UpgradePolicy(vzm::VzmPolicy&) override { return Called("UpgradePolicy"); }
    pyx::result_t UpgradePolicyWithMessages(vzm::VzmPolicy&, Messages& messages) override
    {
        messages.push_back(pyx::types::string16_t(u"upgraded"));
        return Called("UpgradePolicyWithMessages");
    }
    pyx::result_t SetCurrentVersion(vzm::VzmPolicy&) override
    {
        return Called("SetCurrentVersion");
    }
    pyx::result_t SetCurrentVersionWithMessages(vzm::VzmPolicy&, Messages&) override
    {
        return Called("SetCurrentVersionWithMessages");
    }

    pyx::result_t GetDefaultSettings(const pyx::types::string16_t& type,
                                     task::VmListScannerTaskSettings& settings) override
    {
        settings.scanScopeType = type == u"VmListScannerTaskType" ? 1 : 0;
        return Called("GetDefaultSettings");
    }
    pyx::result_t NormalizeOnLoad(task::VmListScannerTaskSettings&) override
    {
        return Called("NormalizeOnLoad");
    }
    pyx::result_t NormalizeOnLoad(task::VmListScannerTaskSettings&, Messages* messages) override
    {
        messages->push_back(pyx::types::string16_t(u"converted"));
        return Called("NormalizeOnLoad+messages");
    }
    pyx::result_t NormalizeOnSave(task::VmListScannerTaskSettings&) override
    {
        return Called("NormalizeOnSave");
    }
    pyx::result_t NormalizeOnSave(task::VmListScannerTaskSettings&, Messages*) override
    {
        return Called("NormalizeOnSave+messages");
    }

    ps::MonitorAvSettings monitor;
    ps::ScannerAvSettings scanner;
    ps::GlobalAvSettings global;
    pyx::result_t avResult = pyx::sOK;
    pyx::result_t forwardResult = pyx::sOK;
    std::string lastCall;

private:
    pyx::result_t Called(const char* name)
    {
        lastCall = name;
        return forwardResult;
    }
    pyx::detail::RefCount m_refs{1};
};

class MapLocalizer : public services::ITextSource
{
public:
    std::u16string GetString(const std::u16string& key) override
    {
        const auto found = texts.find(key);
        if (found == texts.end())
            throw std::runtime_error("Cannot get string for key");
        return found->second;
    }
    std::map<std::u16string, std::u16string> texts{{u"MainProfileName", u"Main profile"},
                                                   {u"UnassignedProfileName", u"Not protected"}};
};

const pyx::iid_t kAllInterfaces[] = {
    ps::IDefaultAvSettingsProvider::IID, vzm::IDefaultVzmPolicyProvider::IID,
    vzm::IVzmPolicyConverter::IID, task::IDefaultSettingsProvider::IID,
    task::ISettingsConverter::IID};

class DefaultSettingsServiceTest : public ::testing::Test
{
protected:
    DefaultSettingsServiceTest()
    {
        services::SetTextSourceCreator([this](const std::string& scope) {
            scopes.push_back(scope);
            return localizer;
        });
    }
    ~DefaultSettingsServiceTest() override
    {
        services::FreeDefaultSettingsService();
        services::SetTextSourceCreator({});
        // Only the fixture's own reference and the registration's (one per
        // interface id) are left.
        EXPECT_EQ(1u + registered, modules.Refs());
    }

    // Registers every interface but `missing` (0: none).
    void Register(pyx::iid_t missing = 0)
    {
        std::vector<pyx::iid_t> ids;
        for (pyx::iid_t iid : kAllInterfaces)
            if (iid != missing)
                ids.push_back(iid);
        pyx::objptr_t<pyx::IServiceRegistry> registry =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        ASSERT_EQ(pyx::sOK, registry->RegisterService(kModulesKey, ids.data(),
                                                      ids.data() + ids.size(), modules.Object()));
        registered = static_cast<uint32_t>(ids.size());
    }
    void Unregister()
    {
        pyx::objptr_t<pyx::IServiceRegistry> registry =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        registry->UnregisterService(kModulesKey);
        registered = 0;
    }
    boost::shared_ptr<IDefaultSettingsService> Create()
    {
        Register();
        return services::CreateDefaultSettingsService();
    }

    static constexpr uint32_t kModulesKey = 0x7E571001u;
    FakeModules modules; // outlives its registration
    uint32_t registered = 0;
    boost::shared_ptr<MapLocalizer> localizer = boost::make_shared<MapLocalizer>();
    std::vector<std::string> scopes;
    servicestest::ProductServicesHost services;
};

auto Fields(const ps::AvScanSettings& s)
{
    return std::tie(s.scanArchives, s.tryDeleteContainer, s.scanSfx, s.scanPacked, s.scanMailBases,
                    s.scanPlainMail, s.scanOLE, s.treatMultiplePackedAsMalware, s.detectFilter,
                    s.enablePackedObjectsSizeLimit, s.packedObjectsSizeLimit,
                    s.enableObjectScanTimeLimit, s.objectScanTimeLimit, s.enableHeuristic,
                    s.heuristicLevel, s.maxRecursionDepth, s.stopProcessingOnFirstDetect,
                    s.nmrMode);
}

bool Same(const ps::AvScanSettings& a, const ps::AvScanSettings& b)
{
    return Fields(a) == Fields(b);
}

std::string Text(const pyx::types::string8_t& text)
{
    return std::string(text.data(), text.size());
}

TEST_F(DefaultSettingsServiceTest, PresetsByLevelInBothFamilies)
{
    const auto service = Create();
    ASSERT_EQ(service, services::GetDefaultSettingsService());
    EXPECT_EQ(std::vector<std::string>{"policy"}, scopes);

    using Level = IDefaultSettingsService::ScanLevel;
    using GetScan = pyx::result_t (IDefaultSettingsService::*)(ps::AvScanSettings&, const Level&);
    using GetProtection =
        pyx::result_t (IDefaultSettingsService::*)(ps::AvProtectionSettings&, const Level&);
    const struct
    {
        int family;
        GetScan scan;
        GetProtection protection;
    } families[] = {{0, &IDefaultSettingsService::GetMonitorScanSettings,
                     &IDefaultSettingsService::GetMonitorProtectionSettingsForLevel},
                    {1, &IDefaultSettingsService::GetScannerScanSettings,
                     &IDefaultSettingsService::GetScannerProtectionSettingsForLevel}};
    ps::AvScanSettings untouched;
    untouched.objectScanTimeLimit = 77;
    for (const auto& family : families) {
        for (int level : {-1, 0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "family " << family.family << " level " << level);
            const Level asLevel = static_cast<Level>(level);
            const bool valid = level >= 0 && level <= 2;

            ps::AvScanSettings scan = untouched;
            EXPECT_EQ(valid ? pyx::sOK : pyx::eInvalidArgument,
                      ((*service).*family.scan)(scan, asLevel));
            EXPECT_TRUE(Same(valid ? Preset(family.family, level) : untouched, scan));

            ps::AvProtectionSettings protection;
            protection.scanLevel = 9;
            protection.scanSettings = untouched;
            protection.actions.forInfected = 6;
            protection.actions.forInfectedOffline = 6;
            EXPECT_EQ(valid ? pyx::sOK : pyx::eInvalidArgument,
                      ((*service).*family.protection)(protection, asLevel));
            EXPECT_EQ(valid ? static_cast<uint32_t>(level) : 9u, protection.scanLevel);
            EXPECT_TRUE(
                Same(valid ? Preset(family.family, level) : untouched, protection.scanSettings));
            EXPECT_EQ(6u, protection.actions.forInfected);
            EXPECT_EQ(6u, protection.actions.forInfectedOffline);
        }
    }

    EXPECT_EQ(1u, service->GetMonitorRecommendedScanLevel());
    EXPECT_EQ(2u, service->GetScannerRecommendedScanLevel());
    ps::AvScanSettings recommended;
    EXPECT_EQ(pyx::sOK, service->GetScannerRecommendedScanSettings(recommended));
    EXPECT_TRUE(Same(Preset(1, 2), recommended));
    ps::AvProtectionSettings protection;
    EXPECT_EQ(pyx::sOK, service->GetScannerProtectionSettings(protection));
    EXPECT_EQ(2u, protection.scanLevel);
    ps::AvProtectionActions actions;
    EXPECT_EQ(pyx::sOK, service->GetScannerActions(actions));
    EXPECT_EQ(1u, actions.forInfected);
    EXPECT_TRUE(service->GetGlobalAvSettings().advancedAvSettings.treatInvalidPackedAsMalware);
}

TEST_F(DefaultSettingsServiceTest, FindScanLevel)
{
    const auto service = Create();
    for (uint32_t level = 0; level < 3; ++level) {
        EXPECT_EQ(static_cast<int>(level), service->FindMonitorScanLevel(Preset(0, level)));
        EXPECT_EQ(static_cast<int>(level), service->FindScannerScanLevel(Preset(1, level)));
        // Every field takes part: one flipped or changed matches no preset.
        ps::AvScanSettings changed = Preset(0, level);
        changed.scanOLE = !changed.scanOLE;
        EXPECT_EQ(-1, service->FindMonitorScanLevel(changed));
        changed = Preset(0, level);
        changed.nmrMode = 1;
        EXPECT_EQ(-1, service->FindMonitorScanLevel(changed));
    }
    ps::AvScanSettings mediumWithArchives = Preset(0, 1);
    mediumWithArchives.scanArchives = true;
    EXPECT_EQ(-1, service->FindMonitorScanLevel(mediumWithArchives));
    // The families are apart.
    EXPECT_EQ(-1, service->FindMonitorScanLevel(Preset(1, 0)));
}

TEST_F(DefaultSettingsServiceTest, DefaultProfileSettingsAndBuiltInProfiles)
{
    const auto service = Create();
    ps::ProfileSettings settings;
    EXPECT_EQ(pyx::sOK, service->GetDefaultProfileSettings(settings));
    EXPECT_TRUE(settings.scanArea.networkDisks);
    ASSERT_EQ(1u, settings.fileFilter.excludeMasks.size());
    EXPECT_EQ(u"*.tmp", settings.fileFilter.excludeMasks[0]);
    EXPECT_EQ(1u, settings.protectionSettings.scanLevel);
    EXPECT_TRUE(Same(Preset(0, 1), settings.protectionSettings.scanSettings));
    EXPECT_EQ(2u, settings.protectionSettings.actions.forInfected);
    EXPECT_EQ(5u, settings.protectionSettings.actions.forInfectedOffline);

    // The copies are the service's: a change of the provider does not reach them.
    modules.monitor.scanArea.networkDisks = false;
    ps::ScanArea area;
    EXPECT_EQ(pyx::sOK, service->GetMonitorScanArea(area));
    EXPECT_TRUE(area.networkDisks);

    EXPECT_EQ("MainProfile", Text(service->GetMainProfileId()));
    EXPECT_EQ("NotProtected", Text(service->GetUnassignedProfileId()));
    const std::u16string& name = service->GetMainProfileName();
    localizer->texts[u"MainProfileName"] = u"changed";
    EXPECT_EQ(u"Main profile", name);
    EXPECT_EQ(&name, &service->GetMainProfileName());
    EXPECT_EQ(u"Not protected", service->GetUnassignedProfileName());
}

int32_t CountingBytes(win32::Guid* guid)
{
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(i * 0x11);
    std::memcpy(guid, bytes, sizeof(bytes));
    return 0;
}

int32_t FailingGenerator(win32::Guid*)
{
    return static_cast<int32_t>(0x8007000Du);
}

bool IsProfileId(const std::string& id)
{
    if (id.size() != 38 || id.front() != '{' || id.back() != '}')
        return false;
    for (size_t i = 1; i + 1 < id.size(); ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const char c = id[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

TEST_F(DefaultSettingsServiceTest, ProfileIdsWriteTheBytesInMemoryOrder)
{
    const auto service = Create();
    const auto previous = services::detail::SetGuidGenerator(&CountingBytes);
    EXPECT_EQ("{00112233-4455-6677-8899-AABBCCDDEEFF}", Text(service->CreateProfileId()));
    services::detail::SetGuidGenerator(&FailingGenerator);
    EXPECT_THROW(service->CreateProfileId(), pyx::CheckResultFailedException);
    services::detail::SetGuidGenerator(previous);

    const std::string first = Text(service->CreateProfileId());
    const std::string second = Text(service->CreateProfileId());
    EXPECT_TRUE(IsProfileId(first)) << first;
    EXPECT_TRUE(IsProfileId(second)) << second;
    EXPECT_NE(first, second);
}

TEST_F(DefaultSettingsServiceTest, DefaultPolicyCarriesTheCheckedLanguage)
{
    const auto service = Create();
    const struct
    {
        std::string console;
        std::string written;
        pyx::result_t provider;
    } cases[] = {
        {"en", "en", pyx::sOK}, {"zh-Hans", "zh-Hans", pyx::eUnexpected}, {"../x", "ru", pyx::sOK}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.console);
        services.environment.service->language = c.console;
        modules.forwardResult = c.provider;
        vzm::VzmPolicy policy;
        EXPECT_EQ(c.provider, service->GetDefaultPolicy(policy));
        EXPECT_EQ("GetDefaultPolicyForGui", modules.lastCall);
        EXPECT_EQ(c.written, Text(policy.uiSettings.lang));
        EXPECT_EQ(8u, policy.version);

        vzm::VzmPolicy base;
        base.version = 5;
        EXPECT_EQ(c.provider, service->GetDefaultPolicyWithoutProductInfo(base));
        EXPECT_EQ("GetBaseDefaultPolicyForGui", modules.lastCall);
        EXPECT_EQ(c.written, Text(base.uiSettings.lang));
        EXPECT_EQ(0u, base.version);
    }
}

TEST_F(DefaultSettingsServiceTest, ForwardsWithAndWithoutMessages)
{
    const auto service = Create();
    modules.forwardResult = static_cast<pyx::result_t>(0x8000004Cu);
    vzm::VzmPolicy policy;
    task::VmListScannerTaskSettings settings;
    Messages messages;

    EXPECT_EQ(modules.forwardResult, service->NormalizePolicyOnLoad(policy, nullptr));
    EXPECT_EQ("UpgradePolicy", modules.lastCall);
    EXPECT_EQ(modules.forwardResult, service->NormalizePolicyOnLoad(policy, &messages));
    EXPECT_EQ("UpgradePolicyWithMessages", modules.lastCall);
    EXPECT_EQ(modules.forwardResult, service->NormalizePolicyOnSave(policy, nullptr));
    EXPECT_EQ("SetCurrentVersion", modules.lastCall);
    EXPECT_EQ(modules.forwardResult, service->NormalizePolicyOnSave(policy, &messages));
    EXPECT_EQ("SetCurrentVersionWithMessages", modules.lastCall);

    EXPECT_EQ(modules.forwardResult, service->NormalizeTaskSettingsOnLoad(settings, nullptr));
    EXPECT_EQ("NormalizeOnLoad", modules.lastCall);
    EXPECT_EQ(modules.forwardResult, service->NormalizeTaskSettingsOnLoad(settings, &messages));
    EXPECT_EQ("NormalizeOnLoad+messages", modules.lastCall);
    EXPECT_EQ(modules.forwardResult, service->NormalizeTaskSettingsOnSave(settings, nullptr));
    EXPECT_EQ("NormalizeOnSave", modules.lastCall);
    EXPECT_EQ(modules.forwardResult, service->NormalizeTaskSettingsOnSave(settings, &messages));
    EXPECT_EQ("NormalizeOnSave+messages", modules.lastCall);
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(u"upgraded", messages[0]);
    EXPECT_EQ(u"converted", messages[1]);

    EXPECT_EQ(modules.forwardResult,
              service->GetDefaultTaskSettings(pyx::string16_t(u"VmListScannerTaskType"), settings));
    EXPECT_EQ("GetDefaultSettings", modules.lastCall);
    EXPECT_EQ(1u, settings.scanScopeType);
}

TEST_F(DefaultSettingsServiceTest, FailedCreationKeepsTheInstalledService)
{
    const auto installed = boost::make_shared<settingstest::StubDefaultSettings>();
    services::SetDefaultSettingsService(installed);

    for (pyx::iid_t missing : kAllInterfaces) {
        SCOPED_TRACE(testing::Message() << std::hex << missing);
        Register(missing);
        EXPECT_THROW(services::CreateDefaultSettingsService(), pyx::CheckResultFailedException);
        EXPECT_EQ(installed, services::GetDefaultSettingsService());
        Unregister();
        EXPECT_EQ(1u, modules.Refs());
    }

    Register();
    modules.avResult = pyx::eUnexpected;
    try {
        services::CreateDefaultSettingsService();
        ADD_FAILURE() << "created";
    } catch (const pyx::CheckResultFailedException& e) {
        EXPECT_EQ(pyx::eUnexpected, e.GetCode());
    }
    modules.avResult = pyx::sOK;

    localizer->texts.erase(u"UnassignedProfileName");
    EXPECT_THROW(services::CreateDefaultSettingsService(), std::runtime_error);

    services::SetTextSourceCreator({});
    try {
        services::CreateDefaultSettingsService();
        ADD_FAILURE() << "created";
    } catch (
        const code_contracts::NullPointerException<code_contracts::InvariantViolationException>&
            e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("unexpected null pointer"));
        EXPECT_NE(std::string::npos, std::string(e.what()).find("CreateTextSource(\"policy\")"));
    }
    EXPECT_EQ(installed, services::GetDefaultSettingsService());
    EXPECT_EQ(6u, modules.Refs());
}

} // namespace
