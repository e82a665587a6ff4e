// What the facades drive of the server handler, which turns the
// synchronizer's batches of object updates into inventory changes.
//
// The handler lives in another unit of the module and is the seam's
// default; tests put their own in through SetServerBatchHandlerFactory, so
// that a facade never depends on how the objects are converted.
#pragma once

#include "inventory_sync.h"

#include <infra_manager_schema/structures.h>
#include <inventory/iinventory.h>

#include <pyx/iservicelocator.h>

#include <memory>
#include <vector>

namespace vzm {

class IServerBatchHandler
{
public:
    virtual ~IServerBatchHandler() = default;

    // Applies `batches` in order as one change of the inventory, committed
    // once: a new inventory when `full`, else a delta on the current one.
    // Batches without object changes add nothing; when none has any,
    // nothing is committed and *inventory is left untouched. After a commit
    // a non-null `inventory` receives one reference to the committed
    // inventory. Throws on failure, having committed nothing. The batches
    // are the handler's: each object's update, and with it the answer's
    // tree that its properties hold, goes once the object is built, so
    // that the tree is gone before the commit.
    virtual void ProcessBatches(std::vector<ObjectUpdates> batches, const InfrastructureInfo& info,
                                bool full, inventory::IInventory** inventory) = 0;
};

using ServerBatchHandlerFactory =
    std::unique_ptr<IServerBatchHandler> (*)(pyx::IServiceLocator* locator);

// Sets the factory of every later handler; null puts back the default,
// CreateVzmServerBatchHandler.
void SetServerBatchHandlerFactory(ServerBatchHandlerFactory factory) noexcept;

// A new handler over `locator` from the factory set. Throws whatever the
// factory throws.
std::unique_ptr<IServerBatchHandler> CreateServerBatchHandler(pyx::IServiceLocator* locator);

} // namespace vzm
