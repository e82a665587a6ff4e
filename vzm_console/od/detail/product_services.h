// The product services that the settings controllers call, as interfaces:
// the default settings, the event-notification and network-list builders,
// the reputation-network information provider, and the configured product.
// Their implementations belong to the product services; each is installed
// process-wide by the plug-in's start-up (or by a test) and taken by the
// controllers at every use. GUI thread only; the pointers have no lock.
#pragma once

#include <framework/profile/fields.h>

#include <console/vdpar.h>
#include <pyx/results.h>
#include <pyx/string.h>
#include <vzm_external_schema/structures.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <boost/shared_ptr.hpp>

namespace services {

using MessageList = framework::FieldPathList;

class IDefaultSettingsService
{
public:
    virtual ~IDefaultSettingsService() = default;
    // The default policy for the console, and the base into which stored
    // settings are read.
    virtual pyx::result_t FillDefaultPolicy(vzm::VzmPolicy& policy) = 0;
    virtual pyx::result_t FillPolicyForRead(vzm::VzmPolicy& policy) = 0;
    // Upgrades a policy of an older settings version (messages appended),
    // and prepares one for saving.
    virtual pyx::result_t NormalizePolicyOnLoad(vzm::VzmPolicy& policy, MessageList& messages) = 0;
    virtual pyx::result_t NormalizePolicyOnSave(vzm::VzmPolicy& policy, MessageList& messages) = 0;
    // Fills the defaults of "VmAllScannerTaskType" or "VmListScannerTaskType".
    virtual pyx::result_t
    GetDefaultScanTaskSettings(const pyx::string16_t& taskType,
                               vzm::vm_list_scanner_task::VmListScannerTaskSettings& settings) = 0;
    virtual pyx::result_t
    NormalizeScanTaskSettingsOnLoad(vzm::vm_list_scanner_task::VmListScannerTaskSettings& settings,
                                    MessageList& messages) = 0;
    virtual pyx::result_t
    NormalizeScanTaskSettingsOnSave(vzm::vm_list_scanner_task::VmListScannerTaskSettings& settings,
                                    MessageList& messages) = 0;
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
