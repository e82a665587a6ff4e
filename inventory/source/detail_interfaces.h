// The interfaces that the inventory module's objects use among themselves:
// the builder and updater faces of an inventory, its copier, and the commit
// side of the manager. None of them has a proxy or stub.
#pragma once

#include "commit_event.h"

#include <inventory/iinventory.h>
#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_updater.h>

#include <pyx/iobject.h>

namespace vzm {
namespace inventory {
namespace detail {

// IInventoryBuilder slots 3-9, each forwarding to slot 10+k with the same
// arguments, so that one object can offer the builder and the updater
// faces although their same-named operations stand in different slots.
class IInventoryBuilderWraper : public IInventoryBuilder
{
public:
    pyx::result_t GetInventory(IInventory** inventory) final
    {
        return Builder_GetInventory(inventory);
    }
    pyx::result_t GetMobIdConverter(IMobIdConverter** converter) final
    {
        return Builder_GetMobIdConverter(converter);
    }
    pyx::result_t Commit() final { return Builder_Commit(); }
    pyx::result_t AddMobId(const pyx::types::string8_t& mobId) final
    {
        return Builder_AddMobId(mobId);
    }
    pyx::result_t SetParent(const pyx::types::string8_t& mobId,
                            const pyx::types::string8_t& parentMobId) final
    {
        return Builder_SetParent(mobId, parentMobId);
    }
    pyx::result_t SetRoot(const pyx::types::string8_t& mobId) final
    {
        return Builder_SetRoot(mobId);
    }
    pyx::result_t SetData(const pyx::types::string8_t& mobId, uint32_t propId,
                          const pyx::types::variant_t& value) final
    {
        return Builder_SetData(mobId, propId, value);
    }

    virtual pyx::result_t Builder_GetInventory(IInventory** inventory) = 0;
    virtual pyx::result_t Builder_GetMobIdConverter(IMobIdConverter** converter) = 0;
    virtual pyx::result_t Builder_Commit() = 0;
    virtual pyx::result_t Builder_AddMobId(const pyx::types::string8_t& mobId) = 0;
    virtual pyx::result_t Builder_SetParent(const pyx::types::string8_t& mobId,
                                            const pyx::types::string8_t& parentMobId) = 0;
    virtual pyx::result_t Builder_SetRoot(const pyx::types::string8_t& mobId) = 0;
    virtual pyx::result_t Builder_SetData(const pyx::types::string8_t& mobId, uint32_t propId,
                                          const pyx::types::variant_t& value) = 0;

protected:
    ~IInventoryBuilderWraper() = default;
};

// IInventoryUpdater slots 3-9 forwarding to slots 10-16, as above.
class IInventoryUpdaterWraper : public IInventoryUpdater
{
public:
    pyx::result_t GetInventory(IInventory** inventory) final
    {
        return Updater_GetInventory(inventory);
    }
    pyx::result_t GetMobIdConverter(IMobIdConverter** converter) final
    {
        return Updater_GetMobIdConverter(converter);
    }
    pyx::result_t Commit() final { return Updater_Commit(); }
    pyx::result_t AddMobId(const pyx::types::string8_t& mobId) final
    {
        return Updater_AddMobId(mobId);
    }
    pyx::result_t DelMobId(const pyx::types::string8_t& mobId) final
    {
        return Updater_DelMobId(mobId);
    }
    pyx::result_t SetParent(const pyx::types::string8_t& mobId,
                            const pyx::types::string8_t& parentMobId) final
    {
        return Updater_SetParent(mobId, parentMobId);
    }
    pyx::result_t SetData(const pyx::types::string8_t& mobId, uint32_t propId,
                          const pyx::types::variant_t& value) final
    {
        return Updater_SetData(mobId, propId, value);
    }

    virtual pyx::result_t Updater_GetInventory(IInventory** inventory) = 0;
    virtual pyx::result_t Updater_GetMobIdConverter(IMobIdConverter** converter) = 0;
    virtual pyx::result_t Updater_Commit() = 0;
    virtual pyx::result_t Updater_AddMobId(const pyx::types::string8_t& mobId) = 0;
    virtual pyx::result_t Updater_DelMobId(const pyx::types::string8_t& mobId) = 0;
    virtual pyx::result_t Updater_SetParent(const pyx::types::string8_t& mobId,
                                            const pyx::types::string8_t& parentMobId) = 0;
    virtual pyx::result_t Updater_SetData(const pyx::types::string8_t& mobId, uint32_t propId,
                                          const pyx::types::variant_t& value) = 0;

protected:
    ~IInventoryUpdaterWraper() = default;
};

class IInventoryCopier : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x96538AF7u;

    // A new inventory with this one's validity, root, nodes, links and
    // deep copies of its values.
    virtual pyx::result_t CopyInventory(IInventory** copy) = 0;

protected:
    ~IInventoryCopier() = default;
};

// The manager's side of a transaction, for its own transaction objects.
class IInventoryCommiter : public pyx::IObject
{
public:
    // Makes `inventory` current and ends the transaction; the manager raises
    // no event.
    virtual pyx::result_t CommitInventory(IInventory* inventory) = 0;
    // Ends the transaction without a change.
    virtual pyx::result_t Rollback() = 0;
    // As CommitInventory, and delivers `event` for the committed inventory
    // in commit order, after the transaction has ended. The event is taken
    // only on success.
    virtual pyx::result_t CommitInventoryWithEvent(IInventory* inventory, CommitEvent& event) = 0;

protected:
    ~IInventoryCommiter() = default;
};

} // namespace detail
} // namespace inventory
} // namespace vzm
