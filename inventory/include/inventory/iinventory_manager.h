// Hands out the current inventory and the objects that build and change it.
#pragma once

#include <inventory/iinventory.h>
#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_diff_builder.h>
#include <inventory/iinventory_updater.h>

#include <pyx/iobject.h>

namespace vzm {
namespace inventory {

class IInventoryManager : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x44DF8A54u;

    virtual pyx::result_t GetInventoryView(IInventory** inventory) = 0;
    virtual pyx::result_t CreateInventoryUpdater(IInventoryUpdater** updater) = 0;
    virtual pyx::result_t BuildNewInventory(IInventoryBuilder** builder) = 0;
    virtual pyx::result_t CreateInventoryDiffBuilder(IInventoryDiffBuilder** builder) = 0;
    virtual pyx::result_t GetFullInventory(IInventory** inventory) = 0;

protected:
    ~IInventoryManager() = default;
};

} // namespace inventory
} // namespace vzm
