// The controller behind every group and local policy: the policy section
// "VZM_POLICY" with the 23 lockable fields and the default mandatory ones,
// defaults and normalisations from the default-settings service, and the
// console's own sections of a policy ("VDEVP_NF_SECTION", ".NETWORKLISTS"),
// rebuilt from what the console stores, counted as changes and written only
// when they changed.
#pragma once

#include <od/detail/product_services.h>
#include <od/detail/settings_controller.h>
#include <settingsaccessor/policy_settings_accessor.h>

namespace wd {
namespace settings {

template <class S> class PolicySettingsController : public SettingsController<S>
{
public:
    boost::shared_ptr<framework::ISettingsAccessor>
    CreateSettingsAccessor(VDPlugin::IEnumInterfaces* pIfaces) override;
};

class PolicyController : public PolicySettingsController<vzm::VzmPolicy>
{
public:
    void InitProfile(ProfilePtr& profile) override;
    void InitDefaultSettings(ProfilePtr& profile) override;
    void PrepareSettingsForRead(ProfilePtr& profile) override;
    void NormalizeSettingsOnLoad(Messages& messages) override;
    void NormalizeSettingsOnSave(Messages& messages) override;
    pyx::result_t SaveSettings() override;
    pyx::result_t ReadSettings() override;
    bool IsModified() override;

    // Brings the accepted reputation-network agreements to the current
    // product version's form. A failed extraction leaves the settings as
    // they are: rebuilding them from unknown switches would withdraw the
    // administrator's consent.
    static void NormalizeNmrAggreementVersion(vzm::NmrPolicySettings& settings);

private:
    // A console section of the policy as last read or written. Unknown:
    // the last read failed other than "not found", so the section is
    // neither rebuilt nor written until a read succeeds.
    struct Section
    {
        const char16_t* name;
        bool events;
        VDSTD::CAutoPtr<VDPAR::Params> held{};
        bool unknown = false;
    };

    void ReadSection(Section& section);
    // The complete section built from what the console stores now; false
    // when the section is unknown.
    bool Rebuild(Section& section, VDSTD::CAutoPtr<VDPAR::Params>& rebuilt);
    pyx::result_t SaveSection(Section& section);

    Section m_networkListParams{u".NETWORKLISTS", false};
    Section m_eventParams{u"VDEVP_NF_SECTION", true};
};

// A new policy wrapper.
SettingsWrapperPtr CreatePolicySettingsWrapper();

} // namespace settings
} // namespace wd
