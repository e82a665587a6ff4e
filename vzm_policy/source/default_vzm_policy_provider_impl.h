// vzm::DefaultVzmPolicyProviderImpl: the default policy of the console and
// of the security virtual machine, built from constants of its own and the
// anti-malware defaults of profile_store, which it takes through its locator
// on every call. It keeps no state between calls.
#pragma once

#include <vzm_settings_helpers/settings_helpers.h>

#include <vzm_policy/idefault_vzm_policy_provider.h>

#include <pyx/object.h>

namespace vzm {

constexpr pyx::clsid_t kDefaultVzmPolicyProviderClassId = 0xe61faebau;

class DefaultVzmPolicyProviderImpl : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                                     public IDefaultVzmPolicyProvider
{
public:
    using Interfaces = pyx::InterfaceList<IDefaultVzmPolicyProvider>;

    explicit DefaultVzmPolicyProviderImpl(pyx::IServiceLocator* locator);

    // The console variant with the default scan exclusions.
    pyx::result_t GetDefaultPolicyForGui(VzmPolicy& policy) override;
    // The SVM variant with the default scan exclusions.
    pyx::result_t GetDefaultPolicyForSvm(VzmPolicy& policy) override;
    // The console variant, then ResetProductInfo.
    pyx::result_t GetBaseDefaultPolicyForGui(VzmPolicy& policy) override;
    // The SVM variant, then ResetProductInfo.
    pyx::result_t GetBaseDefaultPolicyForSvm(VzmPolicy& policy) override;

    // The base defaults (the SVM variant). A failure of the anti-malware
    // defaults is traced and answered; what was written before it stays.
    pyx::result_t GetDefaultPolicySettingsForSVM(VzmPolicy& policy);
    // The base defaults, then attachment type 0 and on-access scanning on.
    pyx::result_t GetDefaultPolicySettingsForGui(VzmPolicy& policy);

private:
    // Runs `body` at the border: an exception is traced at level 300 with
    // `method` and answered as its code.
    template <class Body> pyx::result_t Border(const char* method, Body&& body);
};

} // namespace vzm
