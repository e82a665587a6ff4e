// Default policy settings of the policy module.
#pragma once

#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/iobject.h>

namespace vzm {

class IDefaultVzmPolicyProvider : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x2171e171u;

    // The defaults that the console's pages start from.
    virtual pyx::result_t GetDefaultPolicyForGui(VzmPolicy& policy) = 0;
    // The defaults of the security virtual machine.
    virtual pyx::result_t GetDefaultPolicyForSvm(VzmPolicy& policy) = 0;
    // As GetDefaultPolicyForGui, with the settings version, the product
    // information and the accepted reputation-network agreements cleared.
    virtual pyx::result_t GetBaseDefaultPolicyForGui(VzmPolicy& policy) = 0;
    // As GetDefaultPolicyForSvm, cleared likewise.
    virtual pyx::result_t GetBaseDefaultPolicyForSvm(VzmPolicy& policy) = 0;

protected:
    ~IDefaultVzmPolicyProvider() = default;
};

} // namespace vzm
