// The product services that the settings controllers call, as interfaces:
// the default settings, the event-notification and network-list builders,
// the reputation-network information provider, and the configured product.
// Their implementations belong to the product services; each is installed
// process-wide by the plug-in's start-up (or by a test) and taken by the
// controllers at every use. GUI thread only; the pointers have no lock.
#pragma once

#include <framework/idisposable.h>
#include <framework/profile/fields.h>

#include <console/vdpar.h>
#include <profile_store_schema/structures.h>
#include <pyx/results.h>
#include <pyx/string.h>
#include <vzm_external_schema/structures.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <boost/shared_ptr.hpp>

#include <string>

namespace services {

using MessageList = framework::FieldPathList;

// The one place where the plug-in takes default settings: the anti-malware
// presets of the real-time monitor and of the on-demand scanner per scan
// level (element n of a family's scanSettings is the preset of level n),
// the built-in profiles, new profile ids, and the policy and scan-task
// defaults and conversions of the settings modules. A level is an
// av_scan_level value; 0x80000046 for one above 2 (taken as unsigned, so
// also for -1), the output left as it was.
class IDefaultSettingsService : public framework::IDisposable
{
public:
    using AvScanSettings = vzm::profile_store::AvScanSettings;
    using AvProtectionSettings = vzm::profile_store::AvProtectionSettings;
    using AvProtectionActions = vzm::profile_store::AvProtectionActions;
    using ScanLevel = vzm::profile_store::av_scan_level::Enum;
    using ScanTaskSettings = vzm::vm_list_scanner_task::VmListScannerTaskSettings;

    virtual vzm::profile_store::GlobalAvSettings GetGlobalAvSettings() = 0;
    virtual ScanLevel GetMonitorRecommendedScanLevel() = 0;
    // The level 0, 1 or 2 whose preset equals `settings` field by field;
    // -1 when none does.
    virtual int FindMonitorScanLevel(const AvScanSettings& settings) = 0;
    virtual int FindScannerScanLevel(const AvScanSettings& settings) = 0;
    virtual pyx::result_t GetMonitorScanSettings(AvScanSettings& settings,
                                                 const ScanLevel& level) = 0;
    virtual pyx::result_t GetMonitorRecommendedScanSettings(AvScanSettings& settings) = 0;
    virtual pyx::result_t GetMonitorActions(AvProtectionActions& actions) = 0;
    virtual pyx::result_t GetMonitorScanArea(vzm::profile_store::ScanArea& area) = 0;
    virtual pyx::result_t GetMonitorFileFilter(vzm::profile_store::FileFilterProfile& filter) = 0;
    virtual pyx::result_t GetMonitorProtectionSettings(AvProtectionSettings& settings) = 0;
    // The preset of `level` and the level itself; `actions` stay as they are.
    virtual pyx::result_t GetMonitorProtectionSettingsForLevel(AvProtectionSettings& settings,
                                                               const ScanLevel& level) = 0;
    // Scan area, file filter, recommended protection settings and the
    // monitor's actions, stopping at the first failure.
    virtual pyx::result_t
    GetDefaultProfileSettings(vzm::profile_store::ProfileSettings& settings) = 0;
    virtual ScanLevel GetScannerRecommendedScanLevel() = 0;
    virtual pyx::result_t GetScannerScanSettings(AvScanSettings& settings,
                                                 const ScanLevel& level) = 0;
    virtual pyx::result_t GetScannerRecommendedScanSettings(AvScanSettings& settings) = 0;
    virtual pyx::result_t GetScannerActions(AvProtectionActions& actions) = 0;
    virtual pyx::result_t GetScannerProtectionSettings(AvProtectionSettings& settings) = 0;
    virtual pyx::result_t GetScannerProtectionSettingsForLevel(AvProtectionSettings& settings,
                                                               const ScanLevel& level) = 0;
    // "MainProfile" and "NotProtected", with their localized names; the
    // references stay valid for the life of the service.
    virtual pyx::types::string8_t GetMainProfileId() = 0;
    virtual const std::u16string& GetMainProfileName() = 0;
    virtual pyx::types::string8_t GetUnassignedProfileId() = 0;
    virtual const std::u16string& GetUnassignedProfileName() = 0;
    // A new id "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": a GUID's 16 bytes in
    // memory order as uppercase hexadecimal digits.
    virtual pyx::types::string8_t CreateProfileId() = 0;
    // The default policy for the console, and the base into which stored
    // settings are read (without settings version, product information
    // and accepted agreements); both with the console's language in
    // uiSettings.lang, whatever the provider answered.
    virtual pyx::result_t GetDefaultPolicy(vzm::VzmPolicy& policy) = 0;
    virtual pyx::result_t GetDefaultPolicyWithoutProductInfo(vzm::VzmPolicy& policy) = 0;
    // Fills the defaults of "VmAllScannerTaskType" or "VmListScannerTaskType".
    virtual pyx::result_t GetDefaultTaskSettings(const pyx::string16_t& taskType,
                                                 ScanTaskSettings& settings) = 0;
    // Upgrades settings of an older settings version, and prepares them for
    // saving; the converters append one line per correction to `messages`
    // (may be null). The converters' results come back unchanged.
    virtual pyx::result_t NormalizePolicyOnLoad(vzm::VzmPolicy& policy, MessageList* messages) = 0;
    virtual pyx::result_t NormalizePolicyOnSave(vzm::VzmPolicy& policy, MessageList* messages) = 0;
    virtual pyx::result_t NormalizeTaskSettingsOnLoad(ScanTaskSettings& settings,
                                                      MessageList* messages) = 0;
    virtual pyx::result_t NormalizeTaskSettingsOnSave(ScanTaskSettings& settings,
                                                      MessageList* messages) = 0;
};

// Builders of the console's own sections of a policy: the complete
// section built from what the console stores (`given`, may be null) into
// `out` (created when empty).
class IEventsHelper
{
public:
    virtual ~IEventsHelper() = default;
    virtual pyx::result_t BuildNotificationParams(VDPAR::Params* given,
                                                  VDSTD::CAutoPtr<VDPAR::Params>& out) = 0;
};

class INetworkListHelper
{
public:
    virtual ~INetworkListHelper() = default;
    virtual pyx::result_t BuildNetworkListParams(VDPAR::Params* given,
                                                 VDSTD::CAutoPtr<VDPAR::Params>& out) = 0;
};

class INmrInfoProviderService
{
public:
    virtual ~INmrInfoProviderService() = default;
    // The switches the stored settings amount to.
    virtual pyx::result_t ExtractNmrSwitchSettings(const vzm::NmrPolicySettings& settings,
                                                   vzm::NmrSwitchSettings_5_0& switches) = 0;
    // The settings rebuilt from the switches and the current agreements.
    virtual pyx::result_t BuildNmrPolicySettings(const vzm::NmrSwitchSettings_5_0& switches,
                                                 vzm::NmrPolicySettings& settings) = 0;
    // The operations below answer 0x80000045 (not implemented) unless the
    // provider implements them; the settings upgrade notifiers then treat
    // the stored agreements as not fitting this release.
    //
    // As above, also setting `compatibility` to the settings version the
    // stored agreements belong to (this release accepts 5 and 6); on failure
    // `compatibility` keeps what it held.
    virtual pyx::result_t ExtractNmrSwitchSettings(const vzm::NmrPolicySettings& settings,
                                                   vzm::NmrSwitchSettings_5_0& switches,
                                                   int32_t& compatibility)
    {
        (void)settings;
        (void)switches;
        (void)compatibility;
        return kNotImplemented;
    }
    // This release's agreements, accepted in this release's names.
    virtual pyx::result_t GetSupportedAgreements(vzm::NmrPolicySettings& settings)
    {
        (void)settings;
        return kNotImplemented;
    }
    // The name, for `language` (else "en"), of the release in which the
    // agreements of `settings` were accepted; `name` is left empty when none.
    virtual pyx::result_t GetProductName(const vzm::NmrPolicySettings& settings,
                                         const std::string& language, pyx::types::string16_t& name)
    {
        (void)settings;
        (void)language;
        (void)name;
        return kNotImplemented;
    }

private:
    static constexpr pyx::result_t kNotImplemented = static_cast<pyx::result_t>(0x80000045u);
};

// Empty until installed.
boost::shared_ptr<IDefaultSettingsService> GetDefaultSettingsService();
void SetDefaultSettingsService(const boost::shared_ptr<IDefaultSettingsService>& service);
boost::shared_ptr<IEventsHelper> GetEventsHelper();
void SetEventsHelper(const boost::shared_ptr<IEventsHelper>& helper);
boost::shared_ptr<INetworkListHelper> GetNetworkListHelper();
void SetNetworkListHelper(const boost::shared_ptr<INetworkListHelper>& helper);
boost::shared_ptr<INmrInfoProviderService> GetNmrInfoProviderService();
void SetNmrInfoProviderService(const boost::shared_ptr<INmrInfoProviderService>& service);

} // namespace services

namespace product_detail {
namespace initialization {

// The product code and version of the configured product ("product.cfg"),
// set once at start-up; empty before.
void SetProductConfiguration(const pyx::string16_t& code, const pyx::string16_t& version);
const pyx::string16_t& GetProductCode();
const pyx::string16_t& GetProductVersion();

} // namespace initialization
} // namespace product_detail
