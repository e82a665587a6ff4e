// The protection policy held by the protection-profile service: one for the
// whole installation and one per tenant. The serving side lies outside this
// system; profile_store_schema carries the proxies and stubs through which it
// is reached.
#pragma once

#include <profile_store_schema/structures.h>

#include <pyx/iobject.h>
#include <pyx/string.h>

namespace vzm {
namespace profile_store {

class IProtectionPolicyManager : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x1fdbb837u;

    // Hands `policy` to the service.
    virtual pyx::result_t SetProtectionPolicy(const ProtectionPolicy& policy) = 0;
    // Fills `policy` from the service.
    virtual pyx::result_t GetProtectionPolicy(ProtectionPolicy& policy) = 0;

protected:
    ~IProtectionPolicyManager() = default;
};

class ITenantsProtectionPolicyManager : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x92fcd466u;

    // Hands the protection policy of the tenant `tenantId` to the service.
    virtual pyx::result_t SetTenantProtectionPolicy(const pyx::types::string16_t& tenantId,
                                                    const ProtectionPolicy& policy) = 0;
    // Fills `policy` with the protection policy of the tenant `tenantId`.
    virtual pyx::result_t GetTenantProtectionPolicy(const pyx::types::string16_t& tenantId,
                                                    ProtectionPolicy& policy) = 0;

protected:
    ~ITenantsProtectionPolicyManager() = default;
};

} // namespace profile_store
} // namespace vzm
