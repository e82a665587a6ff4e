// The loads of the Intaro service, run on its load thread: the NSX
// infrastructures of the integration server with their descriptions and,
// where asked, their inventories (the tenants' resource pools removed from
// the store first) and NSX data, and a tenant's inventories. Each fills its
// list only when it succeeds; failures are traced and answered as codes.
#pragma once

#include <services/intaro/gui_facade.h>
#include <services/intaro/infrastructure_data.h>
#include <services/intaro/intaro_trace.h>

#include <infra_manager/ivc_gui_facade.h>
#include <infra_manager_schema/structures.h>
#include <inventory/iinventory.h>

#include <pyx/iservicelocator.h>
#include <pyx/objptr.h>

#include <functional>
#include <string>

namespace vzm {
namespace inventory {
class IInventoryUpdater;
}
} // namespace vzm

namespace services {
namespace intaro {

class Loaders
{
public:
    // `cancelled` answers whether a stop asked the running load to end.
    // The inventory store is taken from `locator`; `facade` outlives the
    // loaders.
    Loaders(pyx::IServiceLocator* locator, const GuiFacade& facade, IntaroTrace trace,
            std::function<bool()> cancelled);

    // All NSX infrastructures with their descriptions only.
    pyx::result_t LoadInfrastructureInfoList(InfrastructureDataList& out);
    // All NSX infrastructures with descriptions, inventories and NSX data.
    pyx::result_t LoadInfrastructureList(InfrastructureDataList& out);
    // The infrastructures of that id, with inventories and NSX data;
    // 0x8000004C when there is none.
    pyx::result_t LoadInventory(const std::string& infrastructureId, InfrastructureDataList& out);
    // The inventories of the tenant `tenantId`; 0x80000042 for an empty id.
    pyx::result_t LoadTenantInventory(const std::u16string& tenantId, InfrastructureDataList& out);

private:
    using IVcGuiFacade = vzm::vcenter::facade::IVcGuiFacade;

    void ThrowIfCancelled() const;
    pyx::result_t LoadNsxInfrastructures(const char* name, bool withData,
                                         InfrastructureDataList& out);
    pyx::types::vector_t<vzm::InfrastructureListItem> GetInfrastructureList(IVcGuiFacade* facade);
    pyx::result_t LoadInventory(IVcGuiFacade* facade, const vzm::InfrastructureListItem& item,
                                const vzm::InfrastructureInfo& info,
                                pyx::objptr_t<vzm::inventory::IInventory>& out);
    bool IsValidInventory(const pyx::objptr_t<vzm::inventory::IInventory>& inventory);
    void LoadNsxData(IVcGuiFacade* facade, const vzm::InfrastructureListItem& item,
                     InfrastructureData& record);

    // Tenants' nodes.
    pyx::result_t LoadTenantsInfo(IVcGuiFacade* facade, const vzm::InfrastructureListItem& item,
                                  pyx::types::vector_t<vzm::ResourcePoolMapping>& out);
    pyx::result_t LoadInfrastructureWithoutTenants(IVcGuiFacade* facade,
                                                   const vzm::InfrastructureListItem& item,
                                                   pyx::objptr_t<vzm::inventory::IInventory>& view);
    pyx::result_t RemoveTenantNodes(const pyx::types::vector_t<vzm::ResourcePoolMapping>& tenants,
                                    pyx::objptr_t<vzm::inventory::IInventory>& view);
    void RemoveTenantNode(vzm::inventory::IInventory* view,
                          vzm::inventory::IInventoryUpdater* updater,
                          const pyx::types::string8_t& mobId);

    pyx::IServiceLocator* const m_locator;
    const GuiFacade& m_facade;
    const IntaroTrace m_trace;
    const std::function<bool()> m_cancelled;
};

} // namespace intaro
} // namespace services
