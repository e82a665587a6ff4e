// The tenant side of the integration server, for one SVM.
#pragma once

#include <infra_manager_schema/tenants.h>

#include <pyx/iobject.h>
#include <pyx/string.h>

namespace vzm {

class ITenantsInfoProvider : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x2564412Au;

    // The resource-pool mappings after `version`; 1 when the server had
    // nothing new.
    virtual pyx::result_t GetTenantsInfoUpdates(const pyx::string16_t& svmUuid,
                                                const pyx::string16_t& version,
                                                TenantsInfoUpdates& updates) = 0;

protected:
    ~ITenantsInfoProvider() = default;
};

} // namespace vzm
