// Reads the root of an inventory, full or a tenant's, and checks that it is
// an infrastructure root: a constructed helper means a usable inventory.
#pragma once

#include <inventory/iinventory.h>

#include <pyx/objptr.h>
#include <pyx/string.h>

namespace services {
namespace intaro {

class InventoryHelper
{
public:
    // Throws pyx::CheckFailedException for a null inventory ("InventoryHelper:
    // inventory is null") or a root of another kind ("Invalid root
    // Infrastructure type"), pyx::CheckResultFailedException when the root
    // ("Failed to get root node") or its record ("Failed to get root mob
    // info") cannot be read.
    explicit InventoryHelper(const pyx::objptr_t<vzm::inventory::IInventory>& inventory);

    pyx::objptr_t<vzm::inventory::IInventory> GetInventory() const { return m_inventory; }
    pyx::types::string8_t GetRootMobId() const { return m_rootId; }
    pyx::types::string8_t GetUuid() const { return m_uuid; }
    pyx::string16_t GetName() const { return m_name; }

private:
    pyx::objptr_t<vzm::inventory::IInventory> m_inventory;
    pyx::types::string8_t m_rootId;
    pyx::types::string8_t m_uuid;
    pyx::string16_t m_name;
};

} // namespace intaro
} // namespace services
