// The facade through which the console reaches the integration server.
// Every method returns a pyx result code.
#pragma once

#include <infra_manager_schema/structures.h>
#include <infra_manager_schema/tenants.h>
#include <inventory/iinventory.h>

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {
namespace vcenter {
namespace facade {

class IVcGuiFacade : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x8D35CB90u;

    virtual pyx::result_t
    GetInfrastructureList(pyx::types::vector_t<InfrastructureListItem>& list) = 0;
    virtual pyx::result_t GetInfrastructureInfo(const InfrastructureListItem& item,
                                                InfrastructureInfo& info) = 0;
    // On success *inventory holds one reference.
    virtual pyx::result_t GetInventory(const InfrastructureListItem& item,
                                       const InfrastructureInfo& info,
                                       inventory::IInventory** inventory) = 0;
    virtual pyx::result_t
    GetSecurityGroups(const InfrastructureListItem& item, bool fillVmList,
                      pyx::types::vector_t<nsx::NsxSecurityGroupInfo>& groups) = 0;
    virtual pyx::result_t
    GetNsxServiceProfiles(const InfrastructureListItem& item, bool fillVmList,
                          pyx::types::vector_t<nsx::NsxServiceProfile>& profiles) = 0;
    virtual pyx::result_t GetSecurityGroupInfo(const InfrastructureListItem& item,
                                               const pyx::types::string8_t& groupId,
                                               nsx::NsxSecurityGroupInfo& info) = 0;
    // Non-negative also when the server had nothing new.
    virtual pyx::result_t GetTenantsInfoUpdates(const InfrastructureListItem& item,
                                                const pyx::string16_t& svmUuid,
                                                const pyx::string16_t& version,
                                                TenantsInfoUpdates& updates) = 0;
    virtual pyx::result_t GetTenantInventory(const pyx::string16_t& serverId,
                                             TenantInventory& inventory) = 0;

protected:
    ~IVcGuiFacade() = default;
};

} // namespace facade
} // namespace vcenter
} // namespace vzm
