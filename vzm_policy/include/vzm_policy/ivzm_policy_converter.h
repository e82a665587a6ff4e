// Upgrade of stored policies to the current settings version.
#pragma once

#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {

class IVzmPolicyConverter : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x58027b33u;

    // Brings a policy of an older settings version up to the current one.
    virtual pyx::result_t UpgradePolicy(VzmPolicy& policy) = 0;
    // The same, appending a localized text to `messages` for each
    // correction it makes.
    virtual pyx::result_t
    UpgradePolicyWithMessages(VzmPolicy& policy,
                              pyx::types::vector_t<pyx::types::string16_t>& messages) = 0;
    // Marks the policy as one of the current settings version and product.
    virtual pyx::result_t SetCurrentVersion(VzmPolicy& policy) = 0;
    // The same; `messages` comes back unchanged.
    virtual pyx::result_t
    SetCurrentVersionWithMessages(VzmPolicy& policy,
                                  pyx::types::vector_t<pyx::types::string16_t>& messages) = 0;

protected:
    ~IVzmPolicyConverter() = default;
};

} // namespace vzm
