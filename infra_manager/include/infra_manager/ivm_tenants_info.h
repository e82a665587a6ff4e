// The tenants of the virtual machines on this SVM: the tenants-information
// service answers a VM's tenant, and a source of tenant changes reports them
// to IVmTenantsInfoEvents.
#pragma once

#include <pyx/iobject.h>
#include <pyx/string.h>

namespace vzm {

class IVmTenantsInfo : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x9BEBA8EDu;

    virtual pyx::result_t Reserved3() = 0; // answers 0x80000043
    // The tenant id of the VM `mobId` into `tenantId`.
    virtual pyx::result_t GetVmTenantId(const pyx::types::string8_t& mobId,
                                        pyx::string16_t& tenantId) = 0;

protected:
    ~IVmTenantsInfo() = default;
};

class IVmTenantsInfoEvents : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x4E9E1F5Fu;

    // The VM's tenant changed; `isEnabled` false means it has none now.
    virtual pyx::result_t OnTenantIdChanged(const pyx::types::string8_t& mobId, bool isEnabled,
                                            const pyx::string16_t& newTenantId) = 0;

protected:
    ~IVmTenantsInfoEvents() = default;
};

} // namespace vzm
