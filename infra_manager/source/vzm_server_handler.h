// The server handler: turns the object-update batches of an inventory
// synchronizer into the virtual-infrastructure inventory of the inventory
// store. The first batch of a synchronizer builds a new tree, every later one
// is a delta on the current tree; each batch is written and committed once,
// and listeners hear of new server VMs only after that commit.
#pragma once

#include "build_context.h"
#include "inventory_sync.h"
#include "node_converter.h"
#include "server_batch_handler.h"

#include <infra_manager/ivc_manager_events.h>
#include <infra_manager_schema/structures.h>
#include <inventory/iinventory.h>
#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_manager.h>
#include <inventory/iinventory_updater.h>

#include <pyx/object.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vzm {

// The handler's own interface: only the IObject slots, answered under the
// root id 0 alone.
class IVzmServerHandler : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0;

protected:
    ~IVzmServerHandler() = default;
};

class VzmServerHandler : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                         public IVzmServerHandler
{
public:
    using Interfaces = pyx::InterfaceList<IVzmServerHandler>;
    using Context = vcenter_facade_detail::Context;

    // Takes the manager events and the node converter's services from
    // `locator`; a failure throws pyx::CheckResultFailedException with the
    // locator's code.
    explicit VzmServerHandler(pyx::IServiceLocator* locator);

    // Applies one batch: `full` builds a new tree, otherwise the batch is a
    // delta on the current tree. A batch without any update does nothing and
    // leaves `*inventory` as it was (null stays null: callers must not take
    // that for an inventory). `inventory` may be null; otherwise it receives
    // one reference to the inventory built or updated. Failures throw; then
    // nothing is committed.
    void ProcessUpdates(const ObjectUpdates& updates, const InfrastructureInfo& info, bool full,
                        inventory::IInventory** inventory);
    // As above with a batch that is the handler's: each object's update goes
    // once the object is built, and with the last of them the answer's tree
    // that the properties hold, before the commit.
    void ProcessUpdates(ObjectUpdates&& updates, const InfrastructureInfo& info, bool full,
                        inventory::IInventory** inventory);

    // Applies `batches` in order as one change, written and committed once
    // and heard of by listeners after that commit; otherwise as the
    // ProcessUpdates that takes its batch. When no batch has any update
    // nothing is committed.
    void ProcessBatches(std::vector<ObjectUpdates>&& batches, const InfrastructureInfo& info,
                        bool full, inventory::IInventory** inventory);

private:
    using BuildStep = std::function<void(const ObjectUpdate&, Context*)>;

    // A batch to apply; `owned` is the same batch when the handler may let
    // its updates go as it builds them, otherwise null.
    struct Batch
    {
        const ObjectUpdates* updates;
        ObjectUpdates* owned;
    };

    void Process(const std::vector<Batch>& batches, const InfrastructureInfo& info, bool full,
                 inventory::IInventory** inventory);
    // Builds the batches through `transaction` (a builder or an updater),
    // commits, and hands out the inventory it made.
    template <class Transaction>
    void BuildThrough(const pyx::objptr_t<Transaction>& transaction,
                      const std::vector<Batch>& batches, const InfrastructureInfo& info,
                      inventory::IInventory** inventory);
    void BuildInventory(const std::vector<Batch>& batches, const InfrastructureInfo& info,
                        const std::shared_ptr<vcenter_facade_detail::IStorage>& storage);
    void ApplyUpdates(const Batch& batch, Context& context);
    void BuildObject(const ObjectUpdate& update, Context& context);
    void BuildOptionManager(const ObjectUpdate& update, Context* context);
    // The added machines that are servers, in the context's order; none
    // without a listener.
    std::vector<pyx::types::string8_t> AddedServers(const Context& context) const;
    void NotifyAddedServers(const std::vector<pyx::types::string8_t>& servers);
    void ApplyContext(Context& context);

    pyx::objptr_t<inventory::IInventoryManager> GetInventoryManager();
    pyx::objptr_t<inventory::IInventoryBuilder> GetInventoryBuilder();
    pyx::objptr_t<inventory::IInventoryUpdater> GetInventoryUpdater();

    pyx::objptr_t<vcenter::IVcManagerEvents> m_events;
    std::shared_ptr<vcenter_facade_detail::INodeConverter> m_converter;
    std::unordered_map<std::string, BuildStep> m_builders;
};

// The facades' server handler: a VzmServerHandler over `locator`, created
// through the locator's allocator. Throws pyx::CheckResultFailedException
// with the creation's code when the handler cannot be created (for one, when
// the locator offers no manager events).
std::unique_ptr<IServerBatchHandler> CreateVzmServerBatchHandler(pyx::IServiceLocator* locator);

} // namespace vzm
