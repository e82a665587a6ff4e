#include "vzm_policy_converter_impl.h"

#include <vzm_settings_helpers/settings_helpers.h>

#include <profile_store/scan_settings_equality.h>

#include <profile_store/action_names.h>
#include <vzm_policy/idefault_vzm_policy_provider.h>

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/trace.h>

#include <vector>

namespace vzm {
namespace {

constexpr char kSourceFile[] = "source/vzm_policy_converter_impl.cpp";
constexpr char16_t kDictionaryId[] = u"vzm_policy_converter";
constexpr char16_t kProfileNameParameter[] = u"PROFILE_NAME";
constexpr uint32_t kCustomScanLevel = 0xffffffffu;

namespace afi = profile_store::actions_for_infected;

} // namespace

// One NormalizeOnLoad: the steps over the working copy, with the lines they
// report collected apart from the caller's list.
class VzmPolicyConverterImpl::Conversion
{
public:
    Conversion(const VzmPolicyConverterImpl& owner, VzmPolicy& policy, bool reportLines)
        : m_owner(owner), m_tracer(owner.GetTracer()), m_policy(policy),
          m_lines(reportLines ? &m_collected : nullptr)
    {
    }

    void StepA()
    {
        BeginStep();
        profile_store::ProfileSettings& main = m_policy.protectionPolicy.profiles.mainProfile;
        const profile_store::FileFilterProfile& defaults = DefaultMain().fileFilter;
        if (main.fileFilter.paths.empty() && main.fileFilter.excludeMasks.empty()) {
            main.fileFilter.paths = defaults.paths;
            main.fileFilter.excludeMasks = defaults.excludeMasks;
            main.fileFilter.isCaseSensitive = defaults.isCaseSensitive;
            Report("USING_DEFAULT_FILE_EXCLUSION_SETTINGS", m_rootName);
        }
        const bool globalMultipacked =
            m_policy.protectionPolicy.advancedAvSettings.treatMultiplePackedAsMalware;
        const uint32_t recommendedHeuristic =
            Monitor().scanSettings[Monitor().recommendedScanLevel].heuristicLevel;
        ForEachProfile([&](profile_store::ProfileSettings& profile, const pyx::string16_t& name) {
            if (profile.scanArea.networkDisks != DefaultMain().scanArea.networkDisks) {
                profile.scanArea.networkDisks = DefaultMain().scanArea.networkDisks;
                Report("USING_DEFAULT_SCAN_AREA", name);
            }
            profile_store::AvProtectionSettings& protection = profile.protectionSettings;
            if (protection.scanSettings.treatMultiplePackedAsMalware != globalMultipacked) {
                if (protection.scanLevel == kCustomScanLevel) {
                    protection.scanSettings.treatMultiplePackedAsMalware = globalMultipacked;
                    Report("COPY_GLOBAL_TREAT_MULTIPACKED_AS_MALWARE", name);
                } else {
                    Report("IGNORE_TREAT_MULTIPACKED_AS_MALWARE", name);
                }
            }
            if (protection.scanLevel == kCustomScanLevel &&
                protection.scanSettings.heuristicLevel != recommendedHeuristic) {
                protection.scanSettings.heuristicLevel = recommendedHeuristic;
                Report("USING_DEFAULT_HEURISTIC_LEVEL", name);
            }
            CorrectActionForInfected(protection.actions.forInfected, false, name);
        });
    }

    void StepB()
    {
        BeginStep();
        m_policy.qbSettings.MaxStorageSize = m_owner.m_defaultPolicy.qbSettings.MaxStorageSize;
        const bool caseSensitive = DefaultMain().fileFilter.isCaseSensitive;
        ForEachProfile([&](profile_store::ProfileSettings& profile, const pyx::string16_t& name) {
            if (profile.fileFilter.isCaseSensitive != caseSensitive) {
                profile.fileFilter.isCaseSensitive = caseSensitive;
                Report("USING_DEFAULT_FILE_FILTER_IS_CASE_SENSITIVE", name);
            }
        });
    }

    void StepC()
    {
        BeginStep();
        NetUrlFilterSettings& url = m_policy.netUrlFilterSettings;
        const NetUrlFilterSettings& defaultUrl = m_owner.m_defaultPolicy.netUrlFilterSettings;
        if (url.action == 0) {
            Report("CORRECTING_URL_FILTERING_ACTION");
            url.action = defaultUrl.action;
        }
        if (!url.enabled) {
            if (!url.wmufEnabled && !url.antiphishingEnabled) {
                url.enabled = defaultUrl.enabled;
                url.antiphishingEnabled = defaultUrl.antiphishingEnabled;
                url.wmufEnabled = defaultUrl.wmufEnabled;
                url.wmufAdwareEnabled = defaultUrl.wmufAdwareEnabled;
                url.wmufOtherEnabled = defaultUrl.wmufOtherEnabled;
            } else {
                url.wmufAdwareEnabled = url.wmufEnabled;
                url.wmufOtherEnabled = false;
                url.enabled = true;
            }
        }
        CorrectNetworkAction(
            m_policy.netAttackBlockerSettings.action, 3,
            m_owner.m_defaultPolicy.netAttackBlockerSettings.action,
            "CorrectNetAttackBlockerActionSettings: ", "CORRECTING_NET_ATTACK_BLOCKER_ACTION");
        CorrectNetworkAction(
            m_policy.netActivityScannerSettings.action, 2,
            m_owner.m_defaultPolicy.netActivityScannerSettings.action,
            "CorrectNetActivityScannerActionSettings: ", "CORRECTING_NET_ACTIVITY_SCANNER_ACTION");
        ForEachProfile([&](profile_store::ProfileSettings& profile, const pyx::string16_t& name) {
            profile_store::AvProtectionSettings& protection = profile.protectionSettings;
            const uint32_t level = protection.scanLevel;
            if (level <= profile_store::av_scan_level::High) {
                if (protection.scanSettings != Monitor().scanSettings[level]) {
                    protection.scanSettings = Monitor().scanSettings[level];
                    Report("USING_DEFAULT_SETTINGS_FOR_SPECIFIED_SCAN_LEVEL", name);
                }
            } else if (level != kCustomScanLevel) {
                pyx::detail::TraceLine(m_tracer, pyx::trace_level::Warning, "Unknown scan level (",
                                       level, "), using recommended");
                Report("CORRECTING_UNKNOWN_SCAN_LEVEL_TO_RECOMMENDED", name);
                protection.scanLevel = Monitor().recommendedScanLevel;
                protection.scanSettings = Monitor().scanSettings[Monitor().recommendedScanLevel];
            }
            protection.actions.forInfectedOffline = Monitor().actions.forInfectedOffline;
            CorrectActionForInfected(protection.actions.forInfected, true, name);
        });
    }

    void StepD()
    {
        BeginStep();
        ForEachProfile([&](profile_store::ProfileSettings& profile, const pyx::string16_t& name) {
            if (CorrectFolderPathInFileExclusionsSettings(profile.fileFilter, m_tracer))
                Report("CORRECT_FOLDER_PATHS_FILE_EXCLUSION_SETTINGS", name);
        });
    }

    // Step D planned over the policy itself: every profile's moves are
    // decided (and their lines made) before the first one is applied, so a
    // failure on the way leaves the policy as it was.
    void PlanStepD(std::vector<FolderPathCorrection>& plans)
    {
        BeginStep();
        plans.reserve(m_policy.protectionPolicy.profiles.profiles.size() + 1);
        ForEachProfile([&](profile_store::ProfileSettings& profile, const pyx::string16_t& name) {
            FolderPathCorrection plan;
            if (!plan.Plan(profile.fileFilter, m_tracer))
                return;
            Report("CORRECT_FOLDER_PATHS_FILE_EXCLUSION_SETTINGS", name);
            plans.push_back(std::move(plan));
        });
    }

    text_catalog::MessageList& Collected() { return m_collected; }

private:
    const profile_store::ProfileSettings& DefaultMain() const
    {
        return m_owner.m_defaultPolicy.protectionPolicy.profiles.mainProfile;
    }
    const profile_store::MonitorAvSettings& Monitor() const { return m_owner.m_monitorDefaults; }

    // The main profile's display name, read only when lines are reported.
    void BeginStep()
    {
        if (m_lines)
            m_rootName =
                text_catalog::LocalizedTextOrKey(m_owner.m_dictionary, "ROOT_PROFILE_NAME");
    }

    template <class F> void ForEachProfile(F&& f)
    {
        f(m_policy.protectionPolicy.profiles.mainProfile, m_rootName);
        for (profile_store::Profile& profile : m_policy.protectionPolicy.profiles.profiles)
            f(profile, profile.name);
    }

    void Report(const char* key, const pyx::string16_t& profileName)
    {
        if (m_lines)
            text_catalog::AppendLocalizedLine(m_owner.m_dictionary, m_lines, key,
                                              {{kProfileNameParameter, profileName}});
    }
    void Report(const char* key)
    {
        text_catalog::AppendLocalizedLine(m_owner.m_dictionary, m_lines, key);
    }

    // The version-0 table (fromVersion5 false) or the version-5.0 table.
    void CorrectActionForInfected(uint32_t& action, bool fromVersion5,
                                  const pyx::string16_t& profileName)
    {
        const char* prefix =
            fromVersion5 ? "CorrectActionForInfected_From_5_0: " : "CorrectActionForInfected: ";
        const uint32_t old = action;
        uint32_t corrected = old;
        switch (old) {
        case afi::Auto:
            corrected = afi::DisinfectOrDelete;
            break;
        case afi::DisinfectOrBlock:
        case afi::DisinfectOrDelete:
        case afi::Delete:
        case afi::Block:
            break;
        case afi::Pass:
            if (!fromVersion5) {
                corrected = afi::DisinfectOrBlock;
                break;
            }
            [[fallthrough]];
        default:
            pyx::detail::TraceLine(
                m_tracer, pyx::trace_level::Warning, prefix,
                "Wrong value for actions_for_infected: ", profile_store::ActionForInfectedName(old),
                ", settings to default...");
            corrected = Monitor().actions.forInfected;
            break;
        }
        if (corrected == old)
            return;
        pyx::detail::TraceLine(
            m_tracer, pyx::trace_level::Detail, prefix,
            "Correcting action for infected: old=", profile_store::ActionForInfectedName(old),
            ", new=", profile_store::ActionForInfectedName(corrected));
        Report("CORRECTING_ACTIONS_FOR_INFECTED", profileName);
        action = corrected;
    }

    // 0 becomes `forZero`, 1-3 stay, anything above is the default policy's.
    void CorrectNetworkAction(uint32_t& action, uint32_t forZero, uint32_t defaultAction,
                              const char* prefix, const char* key)
    {
        const uint32_t old = action;
        uint32_t corrected = old;
        if (old == 0) {
            corrected = forZero;
        } else if (old > 3) {
            pyx::detail::TraceLine(m_tracer, pyx::trace_level::Warning, prefix,
                                   "Wrong value for action: ", old, ", settings to default...");
            corrected = defaultAction;
        }
        if (corrected == old)
            return;
        pyx::detail::TraceLine(m_tracer, pyx::trace_level::Detail, prefix,
                               "Correcting action: old=", old, ", new=", corrected);
        Report(key);
        action = corrected;
    }

    const VzmPolicyConverterImpl& m_owner;
    pyx::ITracer* m_tracer;
    VzmPolicy& m_policy;
    text_catalog::MessageList m_collected;
    text_catalog::MessageList* m_lines;
    pyx::string16_t m_rootName;
};

namespace {

template <class T> T Checked(pyx::result_t res, int32_t line, const char* what, T value)
{
    if (PYX_FAILED(res))
        throw pyx::CheckResultFailedException(kSourceFile, line, res) << what;
    return value;
}

} // namespace

VzmPolicyConverterImpl::VzmPolicyConverterImpl(pyx::IServiceLocator* locator)
    : ObjectRootEx(locator), m_dictionary(locator)
{
    {
        pyx::objptr_t<IDefaultVzmPolicyProvider> provider;
        pyx::result_t res = pyx::GetInterface(GetServiceLocator(), 0, provider.Ref());
        Checked(res, __LINE__, "Can`t get IDefaultVzmPolicyProvider", 0);
        res = provider->GetDefaultPolicyForGui(m_defaultPolicy);
        Checked(res, __LINE__, "Can`t get the default policy", 0);
    }
    {
        pyx::objptr_t<profile_store::IDefaultAvSettingsProvider> provider;
        pyx::result_t res = pyx::GetInterface(GetServiceLocator(), 0, provider.Ref());
        Checked(res, __LINE__, "Can`t get IDefaultAvSettingsProvider", 0);
        res = provider->GetMonitorDefaultSettings(m_monitorDefaults);
        Checked(res, __LINE__, "Can`t get default settings for monitor", 0);
    }
    // The presets are indexed by the recommended level: a level without one
    // is a broken default, and no conversion could use it.
    if (m_monitorDefaults.recommendedScanLevel > profile_store::av_scan_level::High) {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                               "VzmPolicyConverterImpl: the monitor's recommended scan level (",
                               m_monitorDefaults.recommendedScanLevel, ") has no preset");
        throw pyx::InvalidArgumentException(kSourceFile, __LINE__,
                                            u"recommended scan level without a preset");
    }
    m_dictionary.Open(kDictionaryId);
}

pyx::result_t VzmPolicyConverterImpl::NormalizeOnLoad(VzmPolicy& policy,
                                                      text_catalog::MessageList* messages)
{
    const uint32_t version = policy.version;
    if (!IsKnownSettingsVersion(version)) {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "Unknown policy version (",
                               version, "), nothing was corrected");
        return pyx::eInvalidVersion;
    }
    if (version == kCurrentSettingsVersion) {
        // Only step D runs: it is planned on the policy itself, which spares
        // the copy (and the release of the old policy) that the older
        // versions' steps need.
        Conversion conversion(*this, policy, messages != nullptr);
        std::vector<FolderPathCorrection> plans;
        conversion.PlanStepD(plans);
        text_catalog::MessageList& lines = conversion.Collected();
        if (messages)
            messages->reserve(messages->size() + lines.size());
        // Nothing below can fail.
        for (FolderPathCorrection& plan : plans)
            plan.Apply();
        if (messages)
            for (auto& line : lines)
                messages->push_back(std::move(line));
        return pyx::sOK;
    }
    VzmPolicy work = policy;
    Conversion conversion(*this, work, messages != nullptr);
    if (version == 0)
        conversion.StepA();
    if (version <= 5)
        conversion.StepB();
    if (version <= 7)
        conversion.StepC();
    conversion.StepD();
    work.version = kCurrentSettingsVersion;

    CommitConversion(policy, work, messages, conversion.Collected());
    return pyx::sOK;
}

pyx::result_t VzmPolicyConverterImpl::NormalizeOnSave(VzmPolicy& policy)
{
    if (!IsKnownSettingsVersion(policy.version)) {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "Unknown policy version (",
                               policy.version, "), not saved as current (", kCurrentSettingsVersion,
                               ")");
        return pyx::eInvalidVersion;
    }
    product_info::VzmProductInfo info;
    FillProductInfo(info);
    policy.version = kCurrentSettingsVersion;
    policy.productInfo = std::move(info);
    return pyx::sOK;
}

pyx::result_t VzmPolicyConverterImpl::UpgradePolicy(VzmPolicy& policy)
{
    return pyx::Guarded(GetTracer(), "VzmPolicyConverterImpl::UpgradePolicy: ", [&] {
        return NormalizeOnLoad(policy, nullptr);
    });
}

pyx::result_t VzmPolicyConverterImpl::UpgradePolicyWithMessages(VzmPolicy& policy,
                                                                text_catalog::MessageList& messages)
{
    return pyx::Guarded(GetTracer(), "VzmPolicyConverterImpl::UpgradePolicyWithMessages: ", [&] {
        return NormalizeOnLoad(policy, &messages);
    });
}

pyx::result_t VzmPolicyConverterImpl::SetCurrentVersion(VzmPolicy& policy)
{
    return pyx::Guarded(GetTracer(), "VzmPolicyConverterImpl::SetCurrentVersion: ", [&] {
        return NormalizeOnSave(policy);
    });
}

pyx::result_t VzmPolicyConverterImpl::SetCurrentVersionWithMessages(VzmPolicy& policy,
                                                                    text_catalog::MessageList&)
{
    return pyx::Guarded(GetTracer(), "VzmPolicyConverterImpl::SetCurrentVersionWithMessages: ",
                        [&] { return NormalizeOnSave(policy); });
}

} // namespace vzm
