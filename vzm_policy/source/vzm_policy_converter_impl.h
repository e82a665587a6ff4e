// vzm::VzmPolicyConverterImpl: brings a stored policy up to the current
// settings version, repairing what older versions stored differently, and
// reports each correction as a localized line. Its reference values (the
// console's default policy, the monitor's anti-malware defaults) and its
// dictionary are fixed at construction; it changes no state of its own
// afterwards, so calls from several threads do not disturb one another.
#pragma once

#include <vzm_policy/ivzm_policy_converter.h>

#include <profile_store/idefault_av_settings_provider.h>
#include <text_catalog/helpers.h>

#include <pyx/object.h>

namespace vzm {

constexpr pyx::clsid_t kVzmPolicyConverterClassId = 0x0738a6b6u;

class VzmPolicyConverterImpl : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                               public IVzmPolicyConverter
{
public:
    using Interfaces = pyx::InterfaceList<IVzmPolicyConverter>;

    // Takes the default policy and the monitor defaults through the locator
    // and opens the dictionary "vzm_policy_converter"; throws when any of
    // them fails or the monitor's recommended level has no preset.
    explicit VzmPolicyConverterImpl(pyx::IServiceLocator* locator);

    // Load: the corrections of the stored version (0, 4, 5, 7 or 8), then
    // version 8. They run on a copy that replaces the policy only on
    // success: on a failure the policy and the message list are as they
    // were. Another version answers 0x8000005B and changes nothing.
    pyx::result_t UpgradePolicy(VzmPolicy& policy) override;
    pyx::result_t UpgradePolicyWithMessages(VzmPolicy& policy,
                                            text_catalog::MessageList& messages) override;
    // Save: version 8 and the current product names, for a policy of a
    // known version; another version answers 0x8000005B and changes nothing.
    pyx::result_t SetCurrentVersion(VzmPolicy& policy) override;
    pyx::result_t SetCurrentVersionWithMessages(VzmPolicy& policy,
                                                text_catalog::MessageList& messages) override;

private:
    class Conversion;

    pyx::result_t NormalizeOnLoad(VzmPolicy& policy, text_catalog::MessageList* messages);
    pyx::result_t NormalizeOnSave(VzmPolicy& policy);

    text_catalog::DictionaryClient m_dictionary;
    VzmPolicy m_defaultPolicy;
    profile_store::MonitorAvSettings m_monitorDefaults;
};

} // namespace vzm
