/*
 * Turns the object updates of one infrastructure into writes on the inventory. A full run goes
 * through a new inventory's builder and a delta through an updater; both sit behind one storage,
 * so the steps after that are the same. The batches are first merged in a single in-memory
 * context, where a table keyed by type name picks the step that fills each object. Only then are
 * the net additions, changes, deletions and parent links written and committed, and the added
 * server machines announced. An exception before the commit therefore leaves it undone and sends
 * no announcement.
 */
#include "vzm_server_handler.h"

#include "inventory_storage.h"
#include "property_readers.h"

#include <pyx/exceptions.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>

namespace vzm {

namespace {

constexpr const char* kSource = "infra_manager/source/vzm_server_handler.cpp";

namespace mob = vcenter::mob_info;
namespace detail = vcenter_facade_detail;
using string8 = pyx::types::string8_t;
using detail::Context;

// The size is passed along so that a zero byte inside the text does not cut the copy short.
std::string S(const string8& text)
{
    return std::string(text.c_str(), text.size());
}

// Casting a reader to this type fixes T, and RunBuildStep deduces the object's class from it; that
// is how one generic lambda in the constructor serves every kind.
template <class T> using Reader = void (*)(pyx::ITracer*, const detail::PropertyList&, T&);

// The build step of every kind: the context's object of the update's id,
// or a new one, filled by the kind's reader and put back under its parent.
template <class T>
void RunBuildStep(pyx::ITracer* tracer, const ObjectUpdate& update, Context* context,
                  Reader<T> read)
{
    const string8 mobId = detail::MobIdOf(update.id);
    std::shared_ptr<T> object = context->Get<T>(mobId);
    // Adds and modifies share this path: an add for an id the context already holds refills that
    // object, and a modify for an id it does not hold creates one.
    if (!object)
        object = std::make_shared<T>();
    object->mobId = mobId;
    object->moRef = update.id;
    // Both compute resource types are stored as one class, so the type name has to be kept as a
    // flag here. The branch is resolved at compile time because it names a member of that class
    // only.
    if constexpr (std::is_same<T, mob::ComputeResource>::value)
        object->isCluster = S(update.type) == "ClusterComputeResource";
    read(tracer, update.properties, *object);
    context->Put(object);
}

// The object that `lookUp` hands out through its out-pointer. A failure, or
// a success without an object (then 0x80000040), throws with `what`.
template <class T, class LookUp>
pyx::objptr_t<T> Obtain(LookUp&& lookUp, int line, const char* what)
{
    pyx::objptr_t<T> object;
    // The smart pointer receives the result directly, so the throw below leaks nothing that the
    // call handed out.
    const pyx::result_t result = lookUp(object.Ref());
    if (PYX_FAILED(result) || !object)
        throw pyx::CheckResultFailedException(kSource, line,
                                              PYX_FAILED(result) ? result : pyx::eUnexpected)
            << what;
    return object;
}

} // namespace

VzmServerHandler::VzmServerHandler(pyx::IServiceLocator* locator) : ObjectRootEx(locator)
{
    // One converter is shared by the contexts of all runs; each BuildInventory call makes its own
    // context but passes this same object.
    m_converter = std::make_shared<detail::NodeConverter>(locator);
    const pyx::result_t found =
        locator->GetInterface(vcenter::IVcManagerEvents::IID, 0, m_events.Ref());
    // A failed lookup ends the construction. A lookup that succeeds without an object does not,
    // which is why AddedServers and NotifyAddedServers still test m_events for null.
    if (PYX_FAILED(found))
        throw pyx::CheckResultFailedException(kSource, __LINE__, found);

    pyx::ITracer* tracer = GetTracer();
    // Binds a reader to the common build step. The resulting functions keep the raw tracer
    // pointer, so the tracer has to live as long as m_builders.
    auto step = [tracer](auto read) {
        return [tracer, read](const ObjectUpdate& update, Context* context) {
            RunBuildStep(tracer, update, context, read);
        };
    };
    m_builders.emplace("Folder", step(Reader<mob::Folder>(&detail::ReadFolderProperties)));
    m_builders.emplace("Datacenter",
                       step(Reader<mob::DataCenter>(&detail::ReadDatacenterProperties)));
    // The same step is registered under two names; RunBuildStep tells the two apart by the
    // update's type.
    const BuildStep computeResource =
        step(Reader<mob::ComputeResource>(&detail::ReadComputeResourceProperties));
    m_builders.emplace("ComputeResource", computeResource);
    m_builders.emplace("ClusterComputeResource", computeResource);
    m_builders.emplace("HostSystem", step(Reader<mob::Host>(&detail::ReadHostProperties)));
    m_builders.emplace("ResourcePool",
                       step(Reader<mob::ResourcePool>(&detail::ReadResourcePoolProperties)));
    m_builders.emplace("VirtualApp", step(Reader<mob::VApp>(&detail::ReadVAppProperties)));
    m_builders.emplace("VirtualMachine",
                       step(Reader<mob::VirtualMachine>(&detail::ReadVirtualMachineProperties)));
    // This type has no inventory object of its own: its update only renames the root, so it needs
    // the handler's method instead of a reader.
    m_builders.emplace("OptionManager", [this](const ObjectUpdate& update, Context* context) {
        BuildOptionManager(update, context);
    });
}

void VzmServerHandler::ProcessUpdates(const ObjectUpdates& updates, const InfrastructureInfo& info,
                                      bool full, inventory::IInventory** inventory)
{
    // Without an owned pointer the updates are only read, and the caller's lists stay as they
    // were.
    Process({Batch{&updates, nullptr}}, info, full, inventory);
}

void VzmServerHandler::ProcessUpdates(ObjectUpdates&& updates, const InfrastructureInfo& info,
                                      bool full, inventory::IInventory** inventory)
{
    // Both pointers name the same object: one to read it, the other as permission to empty its add
    // and modify lists along the way.
    Process({Batch{&updates, &updates}}, info, full, inventory);
}

void VzmServerHandler::ProcessBatches(std::vector<ObjectUpdates>&& batches,
                                      const InfrastructureInfo& info, bool full,
                                      inventory::IInventory** inventory)
{
    // The entries point into the caller's vector, which must not be resized or destroyed before
    // Process returns. The vector keeps its length; what gets emptied is the add and modify lists
    // inside it.
    std::vector<Batch> list;
    list.reserve(batches.size());
    for (ObjectUpdates& batch : batches)
        list.push_back(Batch{&batch, &batch});
    Process(list, info, full, inventory);
}

void VzmServerHandler::Process(const std::vector<Batch>& batches, const InfrastructureInfo& info,
                               bool full, inventory::IInventory** inventory)
{
    bool any = false;
    for (const Batch& batch : batches) {
        const ObjectUpdates* updates = batch.updates;
        // One entry in one list of one batch is enough to start a transaction.
        any = any || !updates->addObjects.empty() || !updates->modifyObjects.empty() ||
              !updates->removeObjects.empty();
    }
    // With nothing to apply no builder or updater is requested, even for a full run, and the
    // out-pointer is not written. A caller that passes one has to initialise it first.
    if (!any)
        return;
    pyx::ITracer* tracer = GetTracer();
    if (full) {
        pyx::detail::TraceLine(tracer, 800, __PRETTY_FUNCTION__, ": Building inventory ...");
        BuildThrough(GetInventoryBuilder(), batches, info, inventory);
        pyx::detail::TraceLine(tracer, 800, __PRETTY_FUNCTION__, ": Inventory has built.");
    } else {
        pyx::detail::TraceLine(tracer, 800, __PRETTY_FUNCTION__, ": Updating inventory ...");
        BuildThrough(GetInventoryUpdater(), batches, info, inventory);
        pyx::detail::TraceLine(tracer, 800, __PRETTY_FUNCTION__, ": Inventory has been updated.");
    }
}

template <class Transaction>
void VzmServerHandler::BuildThrough(const pyx::objptr_t<Transaction>& transaction,
                                    const std::vector<Batch>& batches,
                                    const InfrastructureInfo& info,
                                    inventory::IInventory** inventory)
{
    // The builder and the updater are different interfaces; the storage template hides which one
    // is in use, so BuildInventory is written once against IStorage.
    auto storage =
        std::make_shared<detail::Storage<Transaction>>(GetServiceLocator(), transaction.get());
    BuildInventory(batches, info, storage);
    // BuildInventory has committed by now, so the inventory handed out contains this run's
    // changes. A caller that passes null skips the request.
    if (inventory)
        storage->GetInventory(inventory);
}

pyx::objptr_t<inventory::IInventoryManager> VzmServerHandler::GetInventoryManager()
{
    return Obtain<inventory::IInventoryManager>(
        [this](auto out) {
            return GetServiceLocator()->GetInterface(inventory::IInventoryManager::IID, 0, out);
        },
        __LINE__, "Unable to get IInventoryManager object.");
}

pyx::objptr_t<inventory::IInventoryBuilder> VzmServerHandler::GetInventoryBuilder()
{
    const auto manager = GetInventoryManager();
    // Obtain calls the lambda before it returns, so capturing the local manager by reference is
    // enough.
    return Obtain<inventory::IInventoryBuilder>(
        [&manager](auto out) { return manager->BuildNewInventory(out); }, __LINE__,
        "Unable to get IInventoryBuilder object.");
}

pyx::objptr_t<inventory::IInventoryUpdater> VzmServerHandler::GetInventoryUpdater()
{
    const auto manager = GetInventoryManager();
    return Obtain<inventory::IInventoryUpdater>(
        [&manager](auto out) { return manager->CreateInventoryUpdater(out); }, __LINE__,
        "Unable to get IInventoryUpdater object.");
}

void VzmServerHandler::BuildInventory(const std::vector<Batch>& batches,
                                      const InfrastructureInfo& info,
                                      const std::shared_ptr<detail::IStorage>& storage)
{
    // A delta reads only the stored objects it reaches; a new tree has none.
    Context context(GetServiceLocator(), m_converter, storage, Context::Loading::OnDemand);
    // The infrastructure's description is used only when the tree has no root yet; a delta on an
    // existing tree ignores it. The root must be there before the batches are applied, because
    // BuildOptionManager drops the new name when it finds none.
    if (!context.GetRoot()) {
        auto root = std::make_shared<mob::VCenter>();
        root->mobId = detail::MobIdOf(info.rootId);
        root->mobType = inventory::mob_type::VirtualInfrastructure;
        // The range is given by its two ends, so the length comes from the string's size and not
        // from a terminator. A name that cannot be converted throws before anything is written to
        // the storage.
        const pyx::result_t converted = pyx::text::Utf8ToUtf16(
            info.name.c_str(), info.name.c_str() + info.name.size(), root->name, 0);
        if (PYX_FAILED(converted))
            throw pyx::CheckResultFailedException(kSource, __LINE__, converted);
        root->uuid = info.serverId;
        root->infrastructureId = info.id;
        context.AddVCenter(root);
        context.SetRoot(root->mobId);
    }
    // One context over every batch: a later batch sees what an earlier one
    // added or removed, and only the sum is written.
    for (const Batch& batch : batches)
        ApplyUpdates(batch, context);
    context.Adjust();
    // The servers to announce are noted first: the commit lets the context's
    // objects go.
    const std::vector<string8> servers = AddedServers(context);
    ApplyContext(context);
    // Comes after the commit, so that a listener that looks up an announced machine can find it in
    // the inventory.
    NotifyAddedServers(servers);
}

void VzmServerHandler::ApplyUpdates(const Batch& batch, Context& context)
{
    pyx::ITracer* tracer = GetTracer();
    const ObjectUpdates& updates = *batch.updates;
    const char* const where = __PRETTY_FUNCTION__;
    // An owned batch lets each update go once its object is built: the
    // property nodes are what keeps the answer's parsed tree alive.
    const auto build = [&](const pyx::types::vector_t<ObjectUpdate>& list,
                           pyx::types::vector_t<ObjectUpdate>* owned, const char* action) {
        // In an owned batch, list and owned are the same vector. The reference to the current
        // update therefore sees the blank value after the reset and must not be used past that
        // point.
        for (size_t i = 0; i < list.size(); ++i) {
            const ObjectUpdate& update = list[i];
            pyx::detail::TraceLine(tracer, 800, where, ": ", action, " '",
                                   detail::MobIdOf(update.id), "' ", update.type, " ...");
            BuildObject(update, context);
            if (owned)
                (*owned)[i] = ObjectUpdate();
        }
        if (owned)
            *owned = pyx::types::vector_t<ObjectUpdate>();
    };
    build(updates.addObjects, batch.owned ? &batch.owned->addObjects : nullptr, "Adding");
    build(updates.modifyObjects, batch.owned ? &batch.owned->modifyObjects : nullptr, "Modifying");
    // Removals come last and win within a batch: an id that is both added and removed ends up
    // removed. Clearing the owned lists above does not touch this one.
    for (const string8& id : updates.removeObjects) {
        const string8 mobId = detail::MobIdOf(id);
        pyx::detail::TraceLine(tracer, 800, __PRETTY_FUNCTION__, ": Removing '", mobId,
                               "' object ...");
        Context::Item* item = context.FindItem(mobId);
        // An id the context cannot find has nothing to delete and is skipped.
        if (!item)
            continue;
        // Steady and modified objects exist in the stored inventory and need a real delete. An
        // added one was never written, so it is only dropped: if one batch adds vm-7 and a later
        // one removes it, its state goes from Added to Ignored and ApplyContext, which collects
        // neither, writes nothing. Items already Deleted or Ignored stay so, which makes a
        // repeated removal harmless.
        if (item->state == Context::Steady || item->state == Context::Modified)
            context.SetState(mobId, *item, Context::Deleted);
        else if (item->state == Context::Added)
            context.SetState(mobId, *item, Context::Ignored);
    }
}

void VzmServerHandler::BuildObject(const ObjectUpdate& update, Context& context)
{
    pyx::ITracer* tracer = GetTracer();
    // The id is the key of the object in the context, so an update without one cannot be placed.
    // It is dropped alone and the rest of the batch goes on.
    if (update.id.empty()) {
        pyx::detail::TraceLine(tracer, 500, __PRETTY_FUNCTION__,
                               ": Update without an object id skipped, type ", update.type, ".");
        return;
    }
    const auto builder = m_builders.find(S(update.type));
    // A type without a build step is traced and skipped, so an unfamiliar kind of object does not
    // stop the run.
    if (builder == m_builders.end()) {
        pyx::detail::TraceLine(tracer, 500, __PRETTY_FUNCTION__,
                               ": Unknown object type: ", update.type, "[", update.id, "]");
        return;
    }
    for (const ObjectPropertyUpdate& property : update.properties) {
        if (property.complex)
            pyx::detail::TraceLine(tracer, 800, __PRETTY_FUNCTION__, ": Property '", property.name,
                                   "' = <XML>");
        else
            pyx::detail::TraceLine(tracer, 800, __PRETTY_FUNCTION__, ": Property '", property.name,
                                   "' = ", property.value);
    }
    builder->second(update, &context);
}

void VzmServerHandler::BuildOptionManager(const ObjectUpdate& update, Context* context)
{
    pyx::ITracer* tracer = GetTracer();
    // The first property is taken as the name whatever it is called, so the name has to come first
    // in the update. An empty value keeps the old name.
    if (update.properties.empty() || update.properties[0].value.empty()) {
        pyx::detail::TraceLine(tracer, 500, __PRETTY_FUNCTION__, ": Empty VCenter name.");
        return;
    }
    if (!context->GetRoot())
        return;
    std::shared_ptr<mob::VCenter> root = context->Get<mob::VCenter>(*context->GetRoot());
    if (!root)
        return;
    root->name = update.properties[0].value;
    context->AddVCenter(root);
    pyx::detail::TraceLine(tracer, 800, __PRETTY_FUNCTION__,
                           ": VCenter name was updated: ", root->name);
}

void VzmServerHandler::ApplyContext(Context& context)
{
    const std::shared_ptr<detail::IStorage> storage = context.GetStorage();
    // The three lists are taken before any write. Their entries point at the context's own ids and
    // items, so no item may be added to or removed from the context until the commit.
    const std::vector<Context::ItemRef> added = context.GetItemsByState(Context::Added);
    const std::vector<Context::ItemRef> deleted = context.GetItemsByState(Context::Deleted);
    const std::vector<Context::ItemRef> modified = context.GetItemsByState(Context::Modified);
    // Once its record is in the inventory an object is not read again: it
    // goes at once, so that the build never holds every record twice.
    for (const Context::ItemRef& item : added) {
        // Add introduces the id and SetInfo then supplies its record; modified objects are already
        // known to the storage and need only the second call.
        storage->Add(*item.first);
        storage->SetInfo(*item.first, context.GetInfo(*item.second));
        item.second->object.reset();
    }
    for (const Context::ItemRef& item : modified) {
        storage->SetInfo(*item.first, context.GetInfo(*item.second));
        item.second->object.reset();
    }
    for (const Context::ItemRef& item : deleted)
        storage->Delete(*item.first);
    if (context.GetRoot())
        storage->SetRoot(*context.GetRoot());
    // Links wait until every added id is known, because a child can precede its parent in the
    // list: vm-7 may be added before the host it belongs to. The parent's id is kept on the item
    // and not in the object, so it is still there after the resets above. Items without a parent
    // get no link.
    for (const std::vector<Context::ItemRef>* list : {&added, &modified})
        for (const Context::ItemRef& item : *list)
            if (item.second->parent)
                storage->SetParent(*item.first, *item.second->parent);
    storage->Commit();
}

std::vector<pyx::types::string8_t> VzmServerHandler::AddedServers(const Context& context) const
{
    std::vector<string8> servers;
    if (!m_events)
        return servers;
    // Only the Added state counts: a known machine that becomes a server is not announced, nor is
    // one added and removed within the same run. On a full build the tree starts empty, so every
    // server machine in it is announced.
    for (const auto& vm : context.GetVirtualMachines(context.GetItemsByState(Context::Added)))
        if (vm->guestOs.isServer)
            servers.push_back(vm->mobId);
    return servers;
}

void VzmServerHandler::NotifyAddedServers(const std::vector<string8>& servers)
{
    if (!m_events)
        return;
    pyx::ITracer* tracer = GetTracer();
    for (const string8& mobId : servers) {
        pyx::detail::TraceLine(tracer, 800, __PRETTY_FUNCTION__, ": Notifying about added server '",
                               mobId, "' ...");
        m_events->OnServerAdded(mobId);
        pyx::detail::TraceLine(tracer, 800, __PRETTY_FUNCTION__,
                               ": Notification is sent about added server '", mobId, "'.");
    }
}

namespace {

// The facades' view of the handler: one reference to it, released with the
// adapter.
class VzmServerBatchHandler final : public IServerBatchHandler
{
public:
    explicit VzmServerBatchHandler(pyx::objptr_t<VzmServerHandler> handler)
        : m_handler(std::move(handler))
    {
    }
    void ProcessBatches(std::vector<ObjectUpdates> batches, const InfrastructureInfo& info,
                        bool full, inventory::IInventory** inventory) override
    {
        // The batches arrive by value and are moved on, so the handler may empty them as it works
        // without affecting the caller.
        m_handler->ProcessBatches(std::move(batches), info, full, inventory);
    }

private:
    pyx::objptr_t<VzmServerHandler> m_handler;
};

} // namespace

std::unique_ptr<IServerBatchHandler> CreateVzmServerBatchHandler(pyx::IServiceLocator* locator)
{
    using Handler = pyx::Object<VzmServerHandler, pyx::LocatorObjectFactory>;
    Handler* created = nullptr;
    const pyx::result_t result = Handler::CreateObject(locator, &created);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result)
            << "Unable to create the server handler.";
    pyx::objptr_t<VzmServerHandler> handler;
    // Attach takes over the reference held by the raw pointer without adding another; the adapter
    // then becomes its sole holder through the move below.
    handler.Attach(created);
    return std::make_unique<VzmServerBatchHandler>(std::move(handler));
}

} // namespace vzm
