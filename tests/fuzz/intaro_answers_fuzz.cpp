// The integration server's answers, from the decoded XML body on: one body
// is the answer to every reading request of the client, and the batch it
// reads as inventory updates is built into the inventory store by the
// server handler.
//  - Every text the client reads is well-formed (UTF-8 without a broken
//    sequence, UTF-16 without an unpaired surrogate); the property updates
//    keep their invariants.
//  - The protection information the client reads, written by the client's
//    own writer, reads back equal (the short form keeps whole seconds).
//  - A batch that is built commits a tree whose two readings agree (each
//    node's parent lists it among its children and no node is listed
//    without; one root without a parent; no cycle; every node has its
//    object record); a batch that fails commits nothing; the same batch
//    applied again as a delta leaves the inventory as it was (for batches
//    with one update per object, as the server sends them).
#include "node_converter.h"
#include "property_readers.h"
#include "vzm_server_client.h"
#include "vzm_server_handler.h"

#include "inventory_manager.h"
#include "schema_descriptors.h"

#include <testsupport/inventory_fixture.h>

#include <vzm_common/uri_utils.h>

#include <pyx/memio.h>
#include <pyx/serializer.h>
#include <pyx/storage_serializer.h>
#include <pyx/xml_storage.h>
#include <pyx_host/xml_services.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace mob = vzm::vcenter::mob_info;
namespace nsx = vzm::vcenter::facade::nsx;
using pyx::objptr_t;
using pyx::string16_t;
using pyx::types::string8_t;
using pyx::types::vector_t;
using vzm::vcenter_facade_detail::InfoHolder;

// --- well-formed text ---

void Check(const string8_t& text)
{
    if (!vzm_common::IsValidUtf8(std::string_view(text.c_str(), text.size())))
        std::abort(); // a text read from a well-formed document is not UTF-8
}
void Check(const string16_t& text)
{
    for (uint32_t i = 0; i < text.size(); ++i) {
        const char16_t c = text.data()[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text.data()[i + 1] >= 0xDC00 &&
            text.data()[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            std::abort(); // an unpaired surrogate
    }
}
template <class... Texts> void Check(const Texts&... texts)
{
    (Check(texts), ...);
}

// --- the transport: one answer to every request ---

class Answer final : public vzm::IRestClient
{
public:
    Answer(string8_t body, pyx::storage::Node root) : m_body(std::move(body)), m_root(root) {}

    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override
    {
        const uint32_t left = m_refs.Decrement();
        if (left == 0)
            delete this;
        return left;
    }
    pyx::result_t QueryInterface(pyx::iid_t, void**) override
    {
        return pyx::eInterfaceNotSupported;
    }

    void SendRequest(const string16_t&, vzm::RestResponse& response) override { Fill(response); }
    void SendRequest(int32_t, const string16_t&, const string8_t&, const string8_t&,
                     vzm::RestResponse& response) override
    {
        Fill(response);
    }
    void SendRequest(int32_t, const string16_t&, const vector_t<vzm::RestRequestHeader>&,
                     const string8_t&, const string8_t&, vzm::RestResponse& response) override
    {
        Fill(response);
    }
    void CancelRequests() override {}

private:
    void Fill(vzm::RestResponse& response) const
    {
        response.status = 200;
        response.contentType = "application/xml";
        response.body = m_body;
        response.root = m_root;
    }

    pyx::detail::RefCount m_refs;
    string8_t m_body;
    pyx::storage::Node m_root;
};

// No listener of new server VMs.
class NoEvents final : public vzm::vcenter::IVcManagerEvents
{
public:
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        *out = this;
        return pyx::sOK;
    }
    pyx::result_t OnServerAdded(const string8_t&) override { return pyx::sOK; }
};

struct Environment
{
    inventory_test::Services services{SchemaDescriptors()};
    NoEvents events;
    objptr_t<pyx::StorageSerializer> comparer;

    Environment()
    {
        services.locator.Serve(pyx::IStructMetaInfoRegistry::IID,
                               static_cast<pyx::IStructMetaInfoRegistry*>(&services.registry));
        services.locator.Serve(vzm::vcenter::IVcManagerEvents::IID, &events);
        // The face of the XML storage factory that the transport parses
        // answers with.
        objptr_t<pyx::IObject> factory;
        if (PYX_FAILED(pyx_host::CreateXmlStorageFactory(&services.locator, factory.Ref())))
            std::abort();
        services.ServeAs(factory, pyx::IXmlStreamStorageFactory::IID);
        comparer = new pyx::StorageSerializer(&services.locator);
    }

    // The client over an answer with `body`, which must outlive it; null
    // when the body is no document (the transport fails such a request
    // before the client reads).
    objptr_t<vzm::VzmServerClient> Client(const string8_t& body)
    {
        try {
            objptr_t<pyx::IIO> io;
            if (PYX_FAILED(pyx::memory_io::CreateMemoryIO(&body, io.Ref())))
                std::abort();
            const pyx::storage::Node root(pyx::MakeXmlStorage(&services.locator, io.get(), "root"));
            objptr_t<vzm::IRestClient> transport;
            transport.Attach(new Answer(body, root));
            objptr_t<vzm::VzmServerClient> client;
            client.Attach(new vzm::VzmServerClient(&services.locator, transport));
            return client;
        } catch (const pyx::Exception&) {
            return objptr_t<vzm::VzmServerClient>();
        }
    }
};

Environment& TheEnvironment()
{
    static Environment* environment = new Environment();
    return *environment;
}

template <class Body> void Reading(Body body)
{
    try {
        body();
    } catch (const pyx::Exception&) {
        // A missing element or attribute, or an unreadable value: the
        // request fails, as the facades expect.
    }
}

// --- the client's readings ---

vzm::InfrastructureListItem Item()
{
    vzm::InfrastructureListItem item;
    item.id = "vc-1";
    item.type = "vsphere";
    return item;
}

void ReadEverything(vzm::VzmServerClient& client)
{
    Reading([&] {
        vector_t<vzm::InfrastructureListItem> list;
        client.QueryInfrastructures(list);
        for (const auto& item : list)
            Check(item.id, item.serverId, item.type, item.name, item.connectionStatus.message);
    });
    Reading([&] {
        client.UseInfrastructure(Item());
        vzm::InfrastructureInfo info;
        client.QueryInfrastructureInfo(info);
        Check(info.id, info.type, info.name, info.address, info.locale, info.serverId,
              info.serverName, info.rootId);
    });
    Reading([&] { Check(client.CreateSynchronizerImpl(nullptr, vector_t<vzm::FilterSpec>())); });
    Reading([&] {
        vector_t<nsx::NsxSecurityGroupInfo> groups;
        client.GetSecurityGroups(Item(), true, groups);
        nsx::NsxSecurityGroupInfo one;
        client.QuerySecurityGroupInfo(Item(), "g-1", one);
        groups.push_back(one);
        for (const auto& group : groups) {
            Check(group.id, group.name);
            for (const auto& vm : group.virtualMachines)
                Check(vm.id, vm.name);
        }
    });
    Reading([&] {
        vector_t<nsx::NsxServiceProfile> profiles;
        client.GetNsxServiceProfiles(Item(), true, profiles);
        for (const auto& profile : profiles) {
            Check(profile.id, profile.name, profile.templateId, profile.templateName,
                  profile.idFromVendor);
            for (const auto& vm : profile.virtualMachines)
                Check(vm.id, vm.name);
        }
    });
    Reading([&] {
        vzm::TenantsInfoUpdates updates;
        client.QueryResourcePoolMappings(Item(), u"", u"", updates);
        Check(updates.version);
        for (const auto* list :
             {&updates.addMappings, &updates.updateMappings, &updates.deleteMappings})
            for (const auto& mapping : *list) {
                Check(mapping.vWdxId, mapping.vWdxName);
                for (const auto& pool : mapping.resourcePools)
                    Check(pool);
            }
    });
    Reading([&] {
        vzm::TenantInventory inventory;
        client.QueryTenantInventory(u"w-1", inventory);
        for (const auto& entry : inventory.entries) {
            Check(entry.id);
            for (const auto& tenant : entry.tenants) {
                Check(tenant.moRef, tenant.name);
                for (const auto& object : tenant.objects)
                    Check(object.id, object.name);
            }
        }
    });
}

// --- protection information, read, written and read again ---

bool Same(pyx::datetime_t a, pyx::datetime_t b)
{
    return a.GetValue() == b.GetValue();
}

bool IsSet(pyx::datetime_t time)
{
    return time.GetValue() != 0 && time.IsValid();
}

// What reading the written form gives for a time stamp: unset ones are not
// written; the short form drops the fraction of a second.
pyx::datetime_t Written(pyx::datetime_t time, bool shortForm)
{
    if (!IsSet(time))
        return pyx::datetime_t(0);
    const uint64_t second = 10000000;
    return shortForm ? pyx::datetime_t(time.GetValue() / second * second) : time;
}

void ProtectionInformation(Environment& environment, vzm::VzmServerClient& client)
{
    vector_t<vzm::VmProtectionInfo> read;
    try {
        client.GetVmProtectionInfoList(u"im/vsphere/vc-1/", "", read);
    } catch (const pyx::Exception&) {
        return;
    }
    for (vzm::VmProtectionInfo& info : read) {
        Check(info.id, info.osInfo);
        info.updates = 0x1FF;
    }
    const string8_t body =
        vzm::VzmServerClient::WriteProtectionInfoBody("svm-1", pyx::datetime_t(0), read);
    objptr_t<vzm::VzmServerClient> again = environment.Client(body);
    if (!again)
        std::abort(); // the client wrote a document it cannot read
    vector_t<vzm::VmProtectionInfo> back;
    try {
        again->GetVmProtectionInfoList(u"im/vsphere/vc-1/", "", back);
    } catch (const pyx::Exception&) {
        std::abort(); // what the client wrote fails its own reading
    }
    if (back.size() != read.size())
        std::abort();
    for (uint32_t i = 0; i < read.size(); ++i) {
        const vzm::VmProtectionInfo& a = read[i];
        const vzm::VmProtectionInfo& b = back[i];
        if (!(a.id == b.id) || !(a.osInfo == b.osInfo) ||
            !Same(Written(a.lastProtectionTimestamp, true), b.lastProtectionTimestamp) ||
            !Same(Written(a.lastFullScanStartedTimestamp, false), b.lastFullScanStartedTimestamp) ||
            !Same(Written(a.lastFullScanCompletedTimestamp, false),
                  b.lastFullScanCompletedTimestamp) ||
            !Same(Written(a.lastIncomingAttackTimestamp, false), b.lastIncomingAttackTimestamp) ||
            !Same(Written(a.lastOutgoingAttackTimestamp, false), b.lastOutgoingAttackTimestamp) ||
            !Same(Written(a.lastInfectionFoundTimestamp, false), b.lastInfectionFoundTimestamp))
            std::abort(); // protection information changed on its way out and back
    }
}

// --- the inventory ---

// The parent field of the record's object (the holder owns the object).
string8_t* ParentField(const InfoHolder& record)
{
    void* object = record.get();
    switch (vzm::vcenter_facade_detail::KindOf(record)) {
    case 1:
        return &static_cast<mob::VCenter*>(object)->parent;
    case 2:
        return &static_cast<mob::Folder*>(object)->parent;
    case 3:
        return &static_cast<mob::Host*>(object)->parent;
    case 4:
        return &static_cast<mob::VirtualMachine*>(object)->parent;
    case 5:
        return &static_cast<mob::DataCenter*>(object)->parent;
    case 6:
        return &static_cast<mob::ComputeResource*>(object)->parent;
    case 7:
        return &static_cast<mob::ResourcePool*>(object)->parent;
    case 8:
        return &static_cast<mob::VApp*>(object)->parent;
    default:
        return nullptr;
    }
}

struct Tree
{
    string8_t root;
    std::map<std::string, std::string> parents;
    std::map<std::string, InfoHolder> records;
};

std::string S(const string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

// The inventory read both ways, with its rules checked.
Tree ReadTree(vzm::inventory::IInventory* inventory)
{
    Tree tree;
    vector_t<string8_t> ids;
    if (PYX_FAILED(inventory->GetAllMobIds(ids)) || PYX_FAILED(inventory->GetRootMobId(tree.root)))
        std::abort();
    std::set<std::string> all;
    for (const string8_t& id : ids)
        if (!all.insert(S(id)).second)
            std::abort(); // a node listed twice
    if (!all.count(S(tree.root)))
        std::abort(); // a root that is no node
    size_t linked = 0;
    size_t listed = 0;
    for (const string8_t& id : ids) {
        InfoHolder record;
        if (PYX_FAILED(vzm::vcenter_facade_detail::GetObjectData(
                inventory, id, vzm::vcenter_facade_detail::kObjectDataPropId, record)) ||
            !ParentField(record))
            std::abort(); // a node without its object record
        string8_t parent;
        const bool hasParent = PYX_SUCCEEDED(inventory->GetParentId(id, parent));
        if (hasParent) {
            ++linked;
            vector_t<string8_t> siblings;
            if (!all.count(S(parent)) || PYX_FAILED(inventory->GetChildrenList(parent, siblings)))
                std::abort(); // a parent that is no node
            bool found = false;
            for (const string8_t& sibling : siblings)
                found = found || sibling == id;
            if (!found)
                std::abort(); // a parent that does not list its child
            tree.parents[S(id)] = S(parent);
        }
        // The record's own parent field only echoes what the build made of
        // the object's updates (an unknown parent leaves the object under the
        // root, an empty value leaves the link): the tree is what counts.
        *ParentField(record) = hasParent ? parent : string8_t();
        vector_t<string8_t> children;
        if (PYX_SUCCEEDED(inventory->GetChildrenList(id, children)))
            listed += children.size();
        tree.records.emplace(S(id), std::move(record));
    }
    if (tree.parents.count(S(tree.root)))
        std::abort(); // the root has a parent
    if (listed != linked)
        std::abort(); // children listed that have no parent link
    for (const auto& link : tree.parents) {
        // Each walk up ends within the number of nodes.
        std::string at = link.first;
        for (size_t steps = 0; tree.parents.count(at); ++steps) {
            if (steps > all.size())
                std::abort(); // a cycle
            at = tree.parents.at(at);
        }
    }
    return tree;
}

bool SameTree(Environment& environment, const Tree& a, const Tree& b)
{
    if (!(a.root == b.root) || a.parents != b.parents || a.records.size() != b.records.size())
        return false;
    for (const auto& entry : a.records) {
        const auto other = b.records.find(entry.first);
        if (other == b.records.end() || entry.second.descriptor() != other->second.descriptor() ||
            environment.comparer->CompareStruct(entry.second.descriptor(), entry.second.get(),
                                                other->second.get()) != 0)
            return false;
    }
    return true;
}

// No object updated twice: where a batch does that, the second update meets
// the first's object, and on a second pass the first meets the stored one;
// the server sends one update per object.
bool OneUpdatePerObject(const vzm::ObjectUpdates& updates)
{
    std::set<std::string> ids;
    for (const auto* list : {&updates.addObjects, &updates.modifyObjects})
        for (const vzm::ObjectUpdate& update : *list)
            if (!ids.insert(S(vzm::vcenter_facade_detail::MobIdOf(update.id))).second)
                return false;
    return true;
}

void Inventory(Environment& environment, vzm::VzmServerClient& client)
{
    vzm::ObjectUpdates updates;
    try {
        client.UseInfrastructure(Item());
        client.PollInventorySync("sync-1", "", updates);
    } catch (const pyx::Exception&) {
        return;
    }
    Check(updates.version);
    for (const auto* list : {&updates.addObjects, &updates.modifyObjects})
        for (const vzm::ObjectUpdate& update : *list) {
            Check(update.id, update.type);
            for (const vzm::ObjectPropertyUpdate& property : update.properties) {
                Check(property.name, property.value);
                if (!property.node ||
                    (property.removed && (property.complex || !property.value.empty())) ||
                    (property.complex && !property.value.empty()))
                    std::abort(); // a property update breaks its invariants
            }
        }
    for (const string8_t& id : updates.removeObjects)
        Check(id);

    using Manager = pyx::Object<vzm::inventory::InventoryManager, pyx::LocatorObjectFactory>;
    using Handler = pyx::Object<vzm::VzmServerHandler, pyx::LocatorObjectFactory>;
    inventory_test::Services& services = environment.services;
    // A new store starts empty: what an earlier input's store persisted is
    // gone, so that every input is tried on its own.
    for (const std::string& name : services.root->NodeNames())
        services.root->DeleteNode(name.c_str());
    if (!services.root->ValueNames().empty())
        std::abort();
    Manager* created = nullptr;
    if (PYX_FAILED(Manager::CreateObject(&services.locator, &created)))
        std::abort();
    objptr_t<vzm::inventory::IInventoryManager> manager;
    manager.Attach(static_cast<vzm::inventory::IInventoryManager*>(created));
    services.locator.Serve(vzm::inventory::IInventoryManager::IID, manager.get());
    Handler* handler = nullptr;
    if (PYX_FAILED(Handler::CreateObject(&services.locator, &handler)))
        std::abort();
    objptr_t<vzm::VzmServerHandler> held;
    held.Attach(handler);

    vzm::InfrastructureInfo info;
    info.id = "infra-1";
    info.name = "vc.example";
    info.serverId = "server-uuid";
    info.rootId = "VCenter:vc-1";
    const bool any = !updates.addObjects.empty() || !updates.modifyObjects.empty() ||
                     !updates.removeObjects.empty();
    objptr_t<vzm::inventory::IInventory> built;
    bool failed = false;
    try {
        handler->ProcessUpdates(updates, info, true, built.Ref());
    } catch (const pyx::Exception&) {
        failed = true;
    }
    objptr_t<vzm::inventory::IInventory> current;
    vector_t<string8_t> ids;
    if (PYX_FAILED(manager->GetFullInventory(current.Ref())) ||
        PYX_FAILED(current->GetAllMobIds(ids)))
        std::abort();
    if (failed || !any) {
        if (built || !ids.empty())
            std::abort(); // a failed or empty batch left something behind
    } else {
        if (!built)
            std::abort(); // a built batch hands out no inventory
        const Tree tree = ReadTree(built.get());
        if (!SameTree(environment, tree, ReadTree(current.get())))
            std::abort(); // the store holds another tree than the batch built
        // The server sends a batch again: nothing changes.
        if (OneUpdatePerObject(updates)) {
            objptr_t<vzm::inventory::IInventory> updated;
            try {
                handler->ProcessUpdates(updates, info, false, updated.Ref());
            } catch (const pyx::Exception&) {
                std::abort(); // a batch that built the tree fails on it as a delta
            }
            if (!updated || !SameTree(environment, tree, ReadTree(updated.get())))
                std::abort(); // a batch applied twice changed the inventory
        }
    }
    services.locator.Withdraw(vzm::inventory::IInventoryManager::IID);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0; // an empty answer has no document
    Environment& environment = TheEnvironment();
    environment.services.tracer.Clear();
    const string8_t body(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    objptr_t<vzm::VzmServerClient> client = environment.Client(body);
    if (!client)
        return 0;
    ReadEverything(*client);
    ProtectionInformation(environment, *client);
    Inventory(environment, *client);
    return 0;
}
