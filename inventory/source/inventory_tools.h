// The tools service: the node of the machine this component runs on (found
// once through its BIOS uuid and cached), and the nodes of one object type
// in the current inventory.
#pragma once

#include "mob_id.h"

#include <inventory/iinventory_tools.h>

#include <pyx/object.h>

#include <atomic>
#include <mutex>

namespace vzm {
namespace inventory {

class InventoryTools : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                       public IInventoryTools
{
public:
    using Interfaces = pyx::InterfaceList<IInventoryTools>;

    explicit InventoryTools(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    pyx::result_t GetSelfMobId(MobId& mobId) override;
    pyx::result_t GetMobIdsByType(mob_type_t type, pyx::types::vector_t<MobId>& mobIds) override;

private:
    pyx::result_t FindSelf(pyx::string16_t& uuid, MobId& found);

    // Guards the search; m_cache is written once under it and published
    // through m_cached (release), read after m_cached (acquire).
    std::mutex m_mutex;
    MobId m_cache;
    std::atomic<bool> m_cached{false};
};

} // namespace inventory
} // namespace vzm
