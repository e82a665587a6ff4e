#include "default_vzm_policy_provider_impl.h"

#include "default_scan_exclusions.h"

#include <profile_store/idefault_av_settings_provider.h>

#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/trace.h>

namespace vzm {
namespace {

// The file named in this implementation's failed-check records.
constexpr char kSourceFile[] = "source/default_vzm_policy_provider_impl.cpp";

constexpr uint32_t kAttachedThroughIntaro = 1;
constexpr uint32_t kAttackBlockerBlockConnectionAndSender = 3;
constexpr uint32_t kActivityScannerBlockConnection = 2;
constexpr uint32_t kActivityScannerTrojanCategory = 4;
constexpr uint32_t kUrlFilterBlock = 2;
constexpr uint32_t kBlockTimeoutSeconds = 3600;
constexpr uint64_t kBackupMaxStorageSize = 1024;
constexpr uint64_t kBackupMaxLifeTimeMs = 2592000000ull; // 30 days
constexpr char kDefaultUiLanguage[] = "en";

// Traces a failed step the way every check of this module does and answers
// its code unchanged.
pyx::result_t Failed(pyx::ITracer* tracer, int32_t line, const char* statement,
                     pyx::result_t result, const char* message)
{
    pyx::detail::TraceFailedResult(tracer, kSourceFile, line, statement, result, message,
                                   message != nullptr);
    return result;
}

} // namespace

DefaultVzmPolicyProviderImpl::DefaultVzmPolicyProviderImpl(pyx::IServiceLocator* locator)
    : ObjectRootEx(locator)
{
}

template <class Body>
pyx::result_t DefaultVzmPolicyProviderImpl::Border(const char* method, Body&& body)
{
    return pyx::Guarded(GetTracer(), method, std::forward<Body>(body));
}

pyx::result_t DefaultVzmPolicyProviderImpl::GetDefaultPolicySettingsForSVM(VzmPolicy& policy)
{
    policy.version = kCurrentSettingsVersion;
    FillProductInfo(policy.productInfo);

    policy.infrastructureAttachment.attachmentType = kAttachedThroughIntaro;
    policy.infrastructureAttachment.infrastructureId.clear();
    policy.infrastructureAttachment.infrastructureName.clear();

    policy.nmrSettings.settings_5_0.set(NmrSwitchSettings_5_0{});

    policy.netAttackBlockerSettings.enabled = false;
    policy.netAttackBlockerSettings.action = kAttackBlockerBlockConnectionAndSender;
    policy.netPacketCaptureSettings.enabled = true;
    policy.netFilterSettings.blockerSettings.blockTimeoutSeconds = kBlockTimeoutSeconds;
    policy.netActivityScannerSettings.enabled = false;
    policy.netActivityScannerSettings.action = kActivityScannerBlockConnection;
    policy.netActivityScannerSettings.categories = kActivityScannerTrojanCategory;

    NetUrlFilterSettings& urlFilter = policy.netUrlFilterSettings;
    urlFilter.action = kUrlFilterBlock;
    urlFilter.whiteList.clear();
    urlFilter.enabled = false;
    urlFilter.antiphishingEnabled = true;
    urlFilter.wmufEnabled = true;
    urlFilter.wmufAdwareEnabled = true;
    urlFilter.wmufOtherEnabled = false;

    policy.qbSettings.StoreNewObjects = true;
    policy.qbSettings.UseHardLinks = true;
    policy.qbSettings.MaxStorageSize = kBackupMaxStorageSize;
    policy.qbSettings.MaxLifeTime = kBackupMaxLifeTimeMs;

    policy.uiSettings.lang = pyx::types::string8_t(kDefaultUiLanguage);
    policy.snmpSettings.isEnabled = false;
    policy.snmpSettings.accessControlListSettings.isEnabled = false;

    profile_store::ProtectionPolicy& protection = policy.protectionPolicy;
    protection.isOasEnabled = false;
    protection.profileAssignments.profileAssignedToIntaro =
        pyx::types::string8_t(vzm_policy::kNotProtectedProfileId);

    pyx::objptr_t<profile_store::IDefaultAvSettingsProvider> avSettingsProvider;
    pyx::result_t res = pyx::GetInterface(GetServiceLocator(), 0, avSettingsProvider.Ref());
    if (PYX_FAILED(res))
        return Failed(GetTracer(), __LINE__,
                      "res = pyx::GetInterface(GetServiceLocator(), avSettingsProvider.Ref())", res,
                      "Can`t get IDefaultAvSettingsProvider: ");

    profile_store::MonitorAvSettings settings;
    res = avSettingsProvider->GetMonitorDefaultSettings(settings);
    if (PYX_FAILED(res))
        return Failed(GetTracer(), __LINE__,
                      "res = avSettingsProvider->GetMonitorDefaultSettings(settings)", res,
                      "Can`t get default settings for monitor: ");

    profile_store::GlobalAvSettings globalSettings;
    res = avSettingsProvider->GetGlobalDefaultSettings(globalSettings);
    if (PYX_FAILED(res))
        return Failed(GetTracer(), __LINE__,
                      "res = avSettingsProvider->GetGlobalDefaultSettings(globalSettings)", res,
                      "Can`t get default settings global: ");

    // The monitor holds one preset per level 0-2; any other level is a broken
    // default and must not index past them.
    const uint32_t level = settings.recommendedScanLevel;
    if (level > profile_store::av_scan_level::High) {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                               "GetDefaultPolicySettingsForSVM: the monitor's recommended scan "
                               "level (",
                               level, ") has no preset");
        return pyx::eInvalidArgument;
    }

    profile_store::ProfileSettings& mainProfile = protection.profiles.mainProfile;
    mainProfile.protectionSettings.scanLevel = level;
    mainProfile.protectionSettings.scanSettings = settings.scanSettings[level];
    mainProfile.protectionSettings.actions = settings.actions;
    mainProfile.scanArea.networkDisks = settings.scanArea.networkDisks;
    mainProfile.fileFilter.isExtensionsExcluded = settings.fileFilter.isExtensionsExcluded;
    mainProfile.fileFilter.isCaseSensitive = settings.fileFilter.isCaseSensitive;
    mainProfile.fileFilter.extensions = settings.fileFilter.extensions;
    mainProfile.fileFilter.paths = settings.fileFilter.paths;
    mainProfile.fileFilter.excludeMasks = settings.fileFilter.excludeMasks;
    protection.advancedAvSettings = globalSettings.advancedAvSettings;
    return pyx::sOK;
}

pyx::result_t DefaultVzmPolicyProviderImpl::GetDefaultPolicySettingsForGui(VzmPolicy& policy)
{
    const pyx::result_t res = GetDefaultPolicySettingsForSVM(policy);
    if (PYX_FAILED(res))
        return Failed(GetTracer(), __LINE__, "GetDefaultPolicySettingsForSVM(policy)", res,
                      nullptr);
    policy.infrastructureAttachment.attachmentType = 0;
    policy.protectionPolicy.isOasEnabled = true;
    return pyx::sOK;
}

pyx::result_t DefaultVzmPolicyProviderImpl::GetDefaultPolicyForGui(VzmPolicy& policy)
{
    return Border("GetDefaultPolicyForGui: ", [&] {
        const pyx::result_t res = GetDefaultPolicySettingsForGui(policy);
        if (PYX_FAILED(res))
            return Failed(GetTracer(), __LINE__, "GetDefaultPolicySettingsForGui(policy)", res,
                          nullptr);
        AddDefaultScanExclusions(policy.protectionPolicy.profiles.mainProfile.fileFilter);
        return pyx::sOK;
    });
}

pyx::result_t DefaultVzmPolicyProviderImpl::GetDefaultPolicyForSvm(VzmPolicy& policy)
{
    return Border("GetDefaultPolicyForSvm: ", [&] {
        const pyx::result_t res = GetDefaultPolicySettingsForSVM(policy);
        if (PYX_FAILED(res))
            return Failed(GetTracer(), __LINE__, "GetDefaultPolicySettingsForSVM(policy)", res,
                          nullptr);
        AddDefaultScanExclusions(policy.protectionPolicy.profiles.mainProfile.fileFilter);
        return pyx::sOK;
    });
}

pyx::result_t DefaultVzmPolicyProviderImpl::GetBaseDefaultPolicyForGui(VzmPolicy& policy)
{
    return Border("GetBaseDefaultPolicyForGui: ", [&] {
        const pyx::result_t res = GetDefaultPolicySettingsForGui(policy);
        if (PYX_FAILED(res))
            return Failed(GetTracer(), __LINE__, "GetDefaultPolicySettingsForGui(policy)", res,
                          nullptr);
        ResetProductInfo(policy);
        return pyx::sOK;
    });
}

pyx::result_t DefaultVzmPolicyProviderImpl::GetBaseDefaultPolicyForSvm(VzmPolicy& policy)
{
    return Border("GetBaseDefaultPolicyForSvm: ", [&] {
        const pyx::result_t res = GetDefaultPolicySettingsForSVM(policy);
        if (PYX_FAILED(res))
            return Failed(GetTracer(), __LINE__, "GetDefaultPolicySettingsForSVM(policy)", res,
                          nullptr);
        ResetProductInfo(policy);
        return pyx::sOK;
    });
}

} // namespace vzm
