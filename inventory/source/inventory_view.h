// A read-only inventory over a full inventory that leaves out the levels
// vCenter puts between a data center and the objects an administrator
// cares about: the data center's "host" folder and hosts become
// transparent, other folders directly under a data center are hidden with
// everything below them, and a compute resource's top resource pool is
// transparent. Several threads may read one view at once.
#pragma once

#include "mob_id.h"

#include <inventory/iinventory.h>
#include <inventory_schema/mob_info.h>

#include <pyx/object.h>

namespace vzm {
namespace inventory {

class Inventory;

class InventoryView : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>, public IInventory
{
public:
    using Interfaces = pyx::InterfaceList<IInventory>;

    explicit InventoryView(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    // Keeps `inventory` (one reference) for the view's life.
    void Init(IInventory* inventory);

    pyx::result_t GetValidity(validity_t& validity) override;
    pyx::result_t GetRootMobId(MobId& rootMobId) override;
    pyx::result_t GetParentId(const MobId& mobId, MobId& parentMobId) override;
    pyx::result_t GetChildrenList(const MobId& mobId,
                                  pyx::types::vector_t<MobId>& children) override;
    pyx::result_t GetData(const MobId& mobId, uint32_t propId,
                          pyx::types::variant_t& value) override;
    pyx::result_t GetAllMobIds(pyx::types::vector_t<MobId>& mobIds) override;

private:
    enum class NodeClass
    {
        Shown = 0,
        Transparent = 1,
        Hidden = 2,
    };
    // Throws CheckResultFailedException when a record cannot be read.
    NodeClass ClassOf(const MobId& mobId);
    mob_type_t TypeOf(const MobId& mobId, const MobInfoBase** record);
    pyx::result_t EnqueueChildren(const MobId& mobId, pyx::types::vector_t<MobId>& queue);

    pyx::objptr_t<IInventory> m_inventory;
    Inventory* m_tree = nullptr; // the object behind m_inventory, read in place
};

} // namespace inventory
} // namespace vzm
