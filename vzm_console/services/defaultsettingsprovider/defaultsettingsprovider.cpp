#include "services/defaultsettingsprovider/defaultsettingsprovider.h"

#include "services/serviceregistryhelper/serviceregistry.h"

#include <base_services.h>
#include <framework/localizer/localizer.h>

#include <profile_store/idefault_av_settings_provider.h>
#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <vzm_external_services/idefault_settings_provider.h>
#include <vzm_external_services/isettings_converter.h>
#include <vzm_policy/idefault_vzm_policy_provider.h>
#include <vzm_policy/ivzm_policy_converter.h>

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>
#include <tuple>

namespace services {

namespace ps = vzm::profile_store;
namespace task = vzm::vm_list_scanner_task;

namespace {

detail::GuidGenerator g_guidGenerator = &win32::CoCreateGuid;

constexpr uint32_t kPresetCount = 3;

template <class T> pyx::objptr_t<T> TakeInterface(pyx::IServiceLocator* locator)
{
    pyx::objptr_t<T> result;
    const pyx::result_t code = pyx::GetInterface(locator, 0, result.Ref());
    if (PYX_FAILED(code))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, code);
    return result;
}

void Check(pyx::result_t code, int32_t line)
{
    if (PYX_FAILED(code))
        throw pyx::CheckResultFailedException(__FILE__, line, code);
}

auto Fields(const ps::AvScanSettings& s)
{
    return std::tie(s.scanArchives, s.tryDeleteContainer, s.scanSfx, s.scanPacked, s.scanMailBases,
                    s.scanPlainMail, s.scanOLE, s.treatMultiplePackedAsMalware, s.detectFilter,
                    s.enablePackedObjectsSizeLimit, s.packedObjectsSizeLimit,
                    s.enableObjectScanTimeLimit, s.objectScanTimeLimit, s.enableHeuristic,
                    s.heuristicLevel, s.maxRecursionDepth, s.stopProcessingOnFirstDetect,
                    s.nmrMode);
}

class DefaultSettingsService final : public IDefaultSettingsService
{
public:
    DefaultSettingsService()
    {
        pyx::IServiceLocator* locator = GetServiceLocator();
        m_avDefaults = TakeInterface<ps::IDefaultAvSettingsProvider>(locator);
        m_policyDefaults = TakeInterface<vzm::IDefaultVzmPolicyProvider>(locator);
        m_policyConverter = TakeInterface<vzm::IVzmPolicyConverter>(locator);
        m_taskDefaults = TakeInterface<task::IDefaultSettingsProvider>(locator);
        m_taskConverter = TakeInterface<task::ISettingsConverter>(locator);

        Check(m_avDefaults->GetMonitorDefaultSettings(m_monitor), __LINE__);
        Check(m_avDefaults->GetScannerDefaultSettings(m_scanner), __LINE__);
        Check(m_avDefaults->GetGlobalDefaultSettings(m_global), __LINE__);

        InitMainProfileParams();
    }

    ps::GlobalAvSettings GetGlobalAvSettings() override { return m_global; }

    ScanLevel GetMonitorRecommendedScanLevel() override
    {
        return static_cast<ScanLevel>(m_monitor.recommendedScanLevel);
    }

    int FindMonitorScanLevel(const AvScanSettings& settings) override
    {
        return FindLevel(m_monitor.scanSettings, settings);
    }

    int FindScannerScanLevel(const AvScanSettings& settings) override
    {
        return FindLevel(m_scanner.scanSettings, settings);
    }

    pyx::result_t GetMonitorScanSettings(AvScanSettings& settings, const ScanLevel& level) override
    {
        return Preset(m_monitor.scanSettings, settings, level);
    }

    pyx::result_t GetMonitorRecommendedScanSettings(AvScanSettings& settings) override
    {
        return GetMonitorScanSettings(settings, GetMonitorRecommendedScanLevel());
    }

    pyx::result_t GetMonitorActions(AvProtectionActions& actions) override
    {
        actions = m_monitor.actions;
        return pyx::sOK;
    }

    pyx::result_t GetMonitorScanArea(ps::ScanArea& area) override
    {
        area = m_monitor.scanArea;
        return pyx::sOK;
    }

    pyx::result_t GetMonitorFileFilter(ps::FileFilterProfile& filter) override
    {
        filter = m_monitor.fileFilter;
        return pyx::sOK;
    }

    pyx::result_t GetMonitorProtectionSettings(AvProtectionSettings& settings) override
    {
        return GetMonitorProtectionSettingsForLevel(settings, GetMonitorRecommendedScanLevel());
    }

    pyx::result_t GetMonitorProtectionSettingsForLevel(AvProtectionSettings& settings,
                                                       const ScanLevel& level) override
    {
        const pyx::result_t result = GetMonitorScanSettings(settings.scanSettings, level);
        if (PYX_SUCCEEDED(result))
            settings.scanLevel = level;
        return result;
    }

    pyx::result_t GetDefaultProfileSettings(ps::ProfileSettings& settings) override
    {
        pyx::result_t result = GetMonitorScanArea(settings.scanArea);
        if (PYX_SUCCEEDED(result))
            result = GetMonitorFileFilter(settings.fileFilter);
        if (PYX_SUCCEEDED(result))
            result = GetMonitorProtectionSettings(settings.protectionSettings);
        if (PYX_SUCCEEDED(result))
            result = GetMonitorActions(settings.protectionSettings.actions);
        return result;
    }

    ScanLevel GetScannerRecommendedScanLevel() override
    {
        return static_cast<ScanLevel>(m_scanner.recommendedScanLevel);
    }

    pyx::result_t GetScannerScanSettings(AvScanSettings& settings, const ScanLevel& level) override
    {
        return Preset(m_scanner.scanSettings, settings, level);
    }

    pyx::result_t GetScannerRecommendedScanSettings(AvScanSettings& settings) override
    {
        return GetScannerScanSettings(settings, GetScannerRecommendedScanLevel());
    }

    pyx::result_t GetScannerActions(AvProtectionActions& actions) override
    {
        actions = m_scanner.actions;
        return pyx::sOK;
    }

    pyx::result_t GetScannerProtectionSettings(AvProtectionSettings& settings) override
    {
        return GetScannerProtectionSettingsForLevel(settings, GetScannerRecommendedScanLevel());
    }

    pyx::result_t GetScannerProtectionSettingsForLevel(AvProtectionSettings& settings,
                                                       const ScanLevel& level) override
    {
        const pyx::result_t result = GetScannerScanSettings(settings.scanSettings, level);
        if (PYX_SUCCEEDED(result))
            settings.scanLevel = level;
        return result;
    }

    pyx::types::string8_t GetMainProfileId() override { return m_mainProfileId; }
    const std::u16string& GetMainProfileName() override { return m_mainProfileName; }
    pyx::types::string8_t GetUnassignedProfileId() override { return m_unassignedProfileId; }
    const std::u16string& GetUnassignedProfileName() override { return m_unassignedProfileName; }

    pyx::types::string8_t CreateProfileId() override
    {
        win32::Guid guid{};
        Check(g_guidGenerator(&guid), __LINE__);
        unsigned char bytes[sizeof(guid)];
        static_assert(sizeof(bytes) == 16, "a GUID is 16 bytes");
        bytes[0] = static_cast<unsigned char>(guid.Data1);
        bytes[1] = static_cast<unsigned char>(guid.Data1 >> 8);
        bytes[2] = static_cast<unsigned char>(guid.Data1 >> 16);
        bytes[3] = static_cast<unsigned char>(guid.Data1 >> 24);
        bytes[4] = static_cast<unsigned char>(guid.Data2);
        bytes[5] = static_cast<unsigned char>(guid.Data2 >> 8);
        bytes[6] = static_cast<unsigned char>(guid.Data3);
        bytes[7] = static_cast<unsigned char>(guid.Data3 >> 8);
        for (int i = 0; i < 8; ++i)
            bytes[8 + i] = guid.Data4[i];

        static const char digits[] = "0123456789ABCDEF";
        std::string text = "{";
        for (int i = 0; i < 16; ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10)
                text.push_back('-');
            text.push_back(digits[bytes[i] >> 4]);
            text.push_back(digits[bytes[i] & 0x0F]);
        }
        text.push_back('}');
        return pyx::types::string8_t(text.data(), text.size());
    }

    pyx::result_t GetDefaultPolicy(vzm::VzmPolicy& policy) override
    {
        const pyx::result_t result = m_policyDefaults->GetDefaultPolicyForGui(policy);
        SetUiLanguage(policy);
        return result;
    }

    pyx::result_t GetDefaultPolicyWithoutProductInfo(vzm::VzmPolicy& policy) override
    {
        const pyx::result_t result = m_policyDefaults->GetBaseDefaultPolicyForGui(policy);
        SetUiLanguage(policy);
        return result;
    }

    pyx::result_t GetDefaultTaskSettings(const pyx::string16_t& taskType,
                                         ScanTaskSettings& settings) override
    {
        return m_taskDefaults->GetDefaultSettings(taskType, settings);
    }

    pyx::result_t NormalizePolicyOnLoad(vzm::VzmPolicy& policy, MessageList* messages) override
    {
        return messages ? m_policyConverter->UpgradePolicyWithMessages(policy, *messages)
                        : m_policyConverter->UpgradePolicy(policy);
    }

    pyx::result_t NormalizePolicyOnSave(vzm::VzmPolicy& policy, MessageList* messages) override
    {
        return messages ? m_policyConverter->SetCurrentVersionWithMessages(policy, *messages)
                        : m_policyConverter->SetCurrentVersion(policy);
    }

    pyx::result_t NormalizeTaskSettingsOnLoad(ScanTaskSettings& settings,
                                              MessageList* messages) override
    {
        return messages ? m_taskConverter->NormalizeOnLoad(settings, messages)
                        : m_taskConverter->NormalizeOnLoad(settings);
    }

    pyx::result_t NormalizeTaskSettingsOnSave(ScanTaskSettings& settings,
                                              MessageList* messages) override
    {
        return messages ? m_taskConverter->NormalizeOnSave(settings, messages)
                        : m_taskConverter->NormalizeOnSave(settings);
    }

private:
    void InitMainProfileParams()
    {
        const boost::shared_ptr<framework::localization::ILocalizer> localizer =
            CONTRACT_INVARIANT_NOT_NULL(framework::services::CreateLocalizer("policy"));
        m_mainProfileName = ProfileName(*localizer, "MainProfileName");
        m_unassignedProfileName = ProfileName(*localizer, "UnassignedProfileName");
    }

    // The localizer answers a missing text with the empty text; a built-in
    // profile without a name would be shown blank in every profile list, so
    // the service is not made without both.
    static std::u16string ProfileName(const framework::localization::ILocalizer& localizer,
                                      const std::string& key)
    {
        std::u16string name = localizer.GetString(std::u16string(key.begin(), key.end()));
        if (name.empty())
            throw std::runtime_error("no text for \"" + key +
                                     "\" in the localization scope \"policy\"");
        return name;
    }

    static int FindLevel(const AvScanSettings (&presets)[kPresetCount],
                         const AvScanSettings& settings)
    {
        for (uint32_t level = 0; level < kPresetCount; ++level)
            if (Fields(presets[level]) == Fields(settings))
                return static_cast<int>(level);
        return -1;
    }

    static pyx::result_t Preset(const AvScanSettings (&presets)[kPresetCount],
                                AvScanSettings& settings, const ScanLevel& level)
    {
        if (static_cast<uint32_t>(level) >= kPresetCount)
            return pyx::eInvalidArgument;
        settings = presets[level];
        return pyx::sOK;
    }

    // The console's language, checked as the dictionary folder's is.
    static void SetUiLanguage(vzm::VzmPolicy& policy)
    {
        const std::string language = helper::GetCheckedLanguage();
        policy.uiSettings.lang = pyx::types::string8_t(language.data(), language.size());
    }

    // Released in reverse order of declaration.
    pyx::objptr_t<ps::IDefaultAvSettingsProvider> m_avDefaults;
    pyx::objptr_t<task::IDefaultSettingsProvider> m_taskDefaults;
    pyx::objptr_t<vzm::IDefaultVzmPolicyProvider> m_policyDefaults;
    pyx::objptr_t<vzm::IVzmPolicyConverter> m_policyConverter;
    pyx::objptr_t<task::ISettingsConverter> m_taskConverter;
    ps::MonitorAvSettings m_monitor;
    ps::ScannerAvSettings m_scanner;
    ps::GlobalAvSettings m_global;
    std::u16string m_mainProfileName;
    std::u16string m_unassignedProfileName;
    const pyx::types::string8_t m_mainProfileId{"MainProfile"};
    const pyx::types::string8_t m_unassignedProfileId{"NotProtected"};
};

} // namespace

boost::shared_ptr<IDefaultSettingsService> CreateDefaultSettingsService()
{
    boost::shared_ptr<IDefaultSettingsService> service =
        boost::make_shared<DefaultSettingsService>();
    SetDefaultSettingsService(service);
    return service;
}

void FreeDefaultSettingsService()
{
    SetDefaultSettingsService(nullptr);
}

namespace detail {

GuidGenerator SetGuidGenerator(GuidGenerator generator)
{
    GuidGenerator previous = g_guidGenerator;
    g_guidGenerator = generator ? generator : &win32::CoCreateGuid;
    return previous;
}

} // namespace detail
} // namespace services
