// The transaction that describes a complete new inventory against a copy of
// the current one: what is not described again is deleted at commit, and
// the commit reports what was added, deleted, moved or changed.
#pragma once

#include "detail_interfaces.h"
#include "mob_id.h"

#include <inventory/iinventory_diff_builder.h>
#include <inventory/iinventory_events.h>

#include <pyx/object.h>

#include <map>
#include <set>

namespace vzm {
namespace inventory {

class Inventory;

class InventoryDiffBuilder : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                             public IInventoryDiffBuilder
{
public:
    using Interfaces = pyx::InterfaceList<IInventoryDiffBuilder>;

    explicit InventoryDiffBuilder(pyx::IServiceLocator* locator);
    ~InventoryDiffBuilder();
    pyx::result_t FinalConstruct();
    void FinalRelease();

    // Works on `inventory` itself (the manager passes a copy or a new one).
    pyx::result_t Init(IInventory* inventory, detail::IInventoryCommiter* commiter);

    pyx::result_t AddMobId(const MobId& mobId) override;
    pyx::result_t GetRootMobId(MobId& rootMobId) override;
    pyx::result_t SetRoot(const MobId& mobId) override;
    pyx::result_t SetParent(const MobId& mobId, const MobId& parentMobId) override;
    pyx::result_t GetData(const MobId& mobId, uint32_t propId,
                          pyx::types::variant_t& value) override;
    pyx::result_t SetData(const MobId& mobId, uint32_t propId,
                          const pyx::types::variant_t& value) override;
    pyx::result_t Commit() override;

private:
    enum : uint8_t
    {
        kMoved = 1,
        kChanged = 2,
    };
    bool CheckOpen(int32_t line) noexcept;
    // Deepest nodes first, then in id order.
    void SortBottomUp(pyx::types::vector_t<MobId>& ids);

    pyx::objptr_t<IInventory> m_inventory;
    pyx::objptr_t<IInventoryUpdater> m_updater;
    pyx::objptr_t<IInventoryBuilder> m_builder;
    pyx::objptr_t<detail::IInventoryCommiter> m_commiter;
    pyx::objptr_t<IInventoryEvents> m_events;
    Inventory* m_tree = nullptr; // the object behind m_inventory
    std::map<MobId, uint8_t, MobIdLess> m_oldNodes;
    std::set<MobId, MobIdLess> m_readded;
};

} // namespace inventory
} // namespace vzm
