// Scripted stand-ins of the product services for the controllers' tests:
// default settings that are already normalised, section builders that add
// the entry "complete", and a reputation-network provider whose extraction
// can fail.
#pragma once

#include <od/detail/product_services.h>
#include <settingsaccessor/tests/console_fakes.h>
#include <testsupport/default_settings_stub.h>
#include <testsupport/nmr_info_provider_stub.h>

#include <boost/make_shared.hpp>

namespace settingstest {

using vzm::VzmPolicy;
using ScanTaskSettings = vzm::vm_list_scanner_task::VmListScannerTaskSettings;

class FakeDefaults : public StubDefaultSettings
{
public:
    pyx::result_t GetDefaultPolicy(VzmPolicy& policy) override
    {
        policy.version = 8;
        policy.uiSettings.lang = "en";
        // Already in the current agreements' form.
        policy.nmrSettings.agreementsInfo.acceptedAgreements.clear();
        policy.nmrSettings.agreementsInfo.acceptedAgreements.push_back(
            pyx::types::string8_t("current"));
        policy.nmrSettings.settings_5_0 =
            pyx::types::optional_t<vzm::NmrSwitchSettings_5_0>(vzm::NmrSwitchSettings_5_0());
        return pyx::sOK;
    }
    pyx::result_t GetDefaultPolicyWithoutProductInfo(VzmPolicy& policy) override
    {
        return GetDefaultPolicy(policy);
    }
    pyx::result_t NormalizePolicyOnLoad(VzmPolicy& policy, services::MessageList* messages) override
    {
        if (policy.version < 8) {
            policy.version = 8;
            messages->push_back(pyx::string16_t(u"upgraded"));
        }
        return loadResult;
    }
    pyx::result_t NormalizePolicyOnSave(VzmPolicy&, services::MessageList*) override
    {
        return saveResult;
    }
    pyx::result_t GetDefaultTaskSettings(const pyx::string16_t& type,
                                         ScanTaskSettings& settings) override
    {
        settings.version = 8;
        settings.workDuration = 7200000;
        settings.productInfo.productName.resize(1);
        settings.scanScopeType = type == u"VmListScannerTaskType" ? 1 : 0;
        return pyx::sOK;
    }
    pyx::result_t NormalizeTaskSettingsOnLoad(ScanTaskSettings& settings,
                                              services::MessageList*) override
    {
        settings.version = 8;
        return pyx::sOK;
    }
    pyx::result_t NormalizeTaskSettingsOnSave(ScanTaskSettings&, services::MessageList*) override
    {
        return pyx::sOK;
    }
    pyx::result_t loadResult = pyx::sOK;
    pyx::result_t saveResult = pyx::sOK;
};

// The complete section: what is stored plus the entry "complete".
class CompletingBuilder : public services::IEventsHelper, public services::INetworkListHelper
{
public:
    void GetEvents(Params*) override {}
    pyx::result_t BuildNotificationParams(Params* given, CAutoPtr<Params>& out) override
    {
        return Build(given, out);
    }
    std::u16string LocalizeEventName(const std::u16string&) override { return {}; }
    pyx::result_t BuildNetworkListParams(Params* given, CAutoPtr<Params>& out) override
    {
        return Build(given, out);
    }

private:
    static pyx::result_t Build(Params* given, CAutoPtr<Params>& out)
    {
        out = CAutoPtr<Params>(given ? given->Clone() : VDPAR_CreateParams());
        CAutoPtr<Value> complete(VDPAR::CreateValue(true));
        out->SetValue(u"complete", complete.get());
        return pyx::sOK;
    }
};

class FakeNmr : public StubNmrInfoProvider
{
public:
    pyx::result_t ExtractNmrSwitchSettings(const vzm::NmrPolicySettings& settings,
                                           vzm::NmrSwitchSettings_5_0& switches) override
    {
        switches.isNmrEnabled =
            settings.settings_5_0.has_value() && settings.settings_5_0.get().isNmrEnabled;
        return extractResult;
    }
    pyx::result_t BuildNmrPolicySettings(const vzm::NmrSwitchSettings_5_0& switches,
                                         vzm::NmrPolicySettings& settings) override
    {
        settings = vzm::NmrPolicySettings();
        settings.agreementsInfo.acceptedAgreements.push_back(pyx::types::string8_t("current"));
        settings.settings_5_0 = pyx::types::optional_t<vzm::NmrSwitchSettings_5_0>(switches);
        ++builds;
        return pyx::sOK;
    }
    pyx::result_t BuildNmrPolicySettings(const vzm::NmrSwitchSettings_5_0& switches,
                                         const vzm::AcceptedNmrAgreementsInfo& info,
                                         vzm::NmrPolicySettings& settings) override
    {
        settings.agreementsInfo = info;
        settings.settings_5_0 = pyx::types::optional_t<vzm::NmrSwitchSettings_5_0>(switches);
        ++builds;
        return pyx::sOK;
    }
    using StubNmrInfoProvider::ExtractNmrSwitchSettings;
    pyx::result_t
    ExtractNmrSwitchSettings(const vzm::NmrPolicySettings& settings,
                             vzm::NmrSwitchSettings_5_0& switches,
                             vzm::nmr_settings_compatibility::Enum& compatibility) override
    {
        const pyx::result_t result = ExtractNmrSwitchSettings(settings, switches);
        if (result >= 0)
            compatibility = static_cast<vzm::nmr_settings_compatibility::Enum>(this->compatibility);
        return result;
    }
    pyx::result_t GetSupportedAgreements(vzm::AcceptedNmrAgreementsInfo& info) override
    {
        info = vzm::AcceptedNmrAgreementsInfo();
        info.acceptedIn.productName.push_back({"en", currentName});
        for (const char* id : {"current", "statistics"})
            info.acceptedAgreements.push_back(pyx::types::string8_t(id));
        return pyx::sOK;
    }
    pyx::result_t GetProductName(const vzm::AcceptedNmrAgreementsInfo& info,
                                 const std::string& language, std::u16string& name) override
    {
        for (const char* wanted : {language.c_str(), "en"})
            for (const auto& entry : info.acceptedIn.productName)
                if (entry.lang == wanted) {
                    name.assign(entry.name.data(), entry.name.size());
                    return pyx::sOK;
                }
        return static_cast<pyx::result_t>(0x8000004Cu);
    }
    pyx::result_t extractResult = pyx::sOK;
    int32_t compatibility = 5;
    pyx::types::string16_t currentName = u"Current agreements";
    int builds = 0;
};

// Installs the three for a scope.
struct ScopedProductServices
{
    ScopedProductServices()
    {
        services::SetDefaultSettingsService(defaults);
        services::SetEventsHelper(builder);
        services::SetNetworkListHelper(builder);
        services::SetNmrInfoProviderService(nmr);
    }
    ~ScopedProductServices()
    {
        services::SetDefaultSettingsService(nullptr);
        services::SetEventsHelper(nullptr);
        services::SetNetworkListHelper(nullptr);
        services::SetNmrInfoProviderService(nullptr);
    }
    boost::shared_ptr<FakeDefaults> defaults = boost::make_shared<FakeDefaults>();
    boost::shared_ptr<CompletingBuilder> builder = boost::make_shared<CompletingBuilder>();
    boost::shared_ptr<FakeNmr> nmr = boost::make_shared<FakeNmr>();
};

} // namespace settingstest
