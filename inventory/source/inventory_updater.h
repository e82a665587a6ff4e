// The transaction that changes a copy of the current inventory by delta.
// Its commit announces which ids were added, deleted and updated between
// the inventory it started from and the committed one: each id once, in
// the order in which the transaction first touched it.
#pragma once

#include "detail_interfaces.h"
#include "inventory_builder.h"
#include "mob_id.h"

#include <inventory/iinventory_events.h>
#include <inventory/iinventory_updater.h>

#include <pyx/object.h>

#include <unordered_map>

namespace vzm {
namespace inventory {

class Inventory;

class InventoryUpdaterBase : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                             public IInventoryUpdater
{
public:
    explicit InventoryUpdaterBase(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}
};

class InventoryUpdater : public IdentityConverter<InventoryUpdaterBase>
{
public:
    using Interfaces = pyx::InterfaceList<IInventoryUpdater>;

    explicit InventoryUpdater(pyx::IServiceLocator* locator);
    ~InventoryUpdater();
    pyx::result_t FinalConstruct();
    void FinalRelease();

    // Copies `inventory` and keeps the commiter.
    pyx::result_t Init(IInventory* inventory, detail::IInventoryCommiter* commiter);

    pyx::result_t GetInventory(IInventory** inventory) override;
    pyx::result_t GetMobIdConverter(IMobIdConverter** converter) override;
    pyx::result_t Commit() override;
    pyx::result_t AddMobId(const MobId& mobId) override;
    pyx::result_t DelMobId(const MobId& mobId) override;
    pyx::result_t SetParent(const MobId& mobId, const MobId& parentMobId) override;
    pyx::result_t SetData(const MobId& mobId, uint32_t propId,
                          const pyx::types::variant_t& value) override;

private:
    // Where an id stands against the inventory the transaction started
    // from.
    enum class Change
    {
        Added,     // new, present now
        Deleted,   // was there, gone now
        Updated,   // was there, present and changed
        Transient, // new and gone again: in no list
    };
    bool IsOpen() const noexcept { return m_updater && m_commiter; }
    void Note(const MobId& mobId, Change change);
    void NoteUpdated(const MobId& mobId);

    pyx::objptr_t<IInventoryUpdater> m_updater;
    Inventory* m_copy = nullptr; // the object behind m_updater
    pyx::objptr_t<detail::IInventoryCommiter> m_commiter;
    pyx::objptr_t<IInventoryEvents> m_events;
    std::unordered_map<MobId, Change, MobIdHash> m_changes;
    pyx::types::vector_t<MobId> m_order; // ids in the order first touched
};

} // namespace inventory
} // namespace vzm
