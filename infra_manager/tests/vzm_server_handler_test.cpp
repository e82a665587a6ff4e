// The server handler over the real inventory store, with the descriptors of
// both schema modules and a recording sink for the manager events.
#include "vzm_server_handler.h"

#include "object_updates_fixture.h"

#include <testsupport/inventory_fixture.h>
#include <testsupport/memory_storage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace mob = vzm::vcenter::mob_info;
using inventory_test::Ids;
using pyx::objptr_t;
using pyx::types::string8_t;
using update_test::AddText;
using update_test::AddXml;
using update_test::MobIds;
using vzm::inventory::IInventory;

std::string S(const string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

// Records each notification with what the tracer held at that moment.
class RecordingEvents final : public vzm::vcenter::IVcManagerEvents
{
public:
    explicit RecordingEvents(testsupport::RecordingTracer& tracer) : m_tracer(tracer) {}
    uint32_t AddRef() override { return m_refs.Increment(); }
    // No delete at zero: the sink is a member of the fixture, which owns it.
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = this;
        return pyx::sOK;
    }
    pyx::result_t OnServerAdded(const string8_t& mobId) override
    {
        servers.push_back(S(mobId));
        // Asks the trace during the call, since by the end of a batch the commit line would be
        // there in any case. The text has to match the handler's trace letter for letter, spelling
        // included.
        committedBefore.push_back(m_tracer.Contains("Inventory has been commited successfully."));
        return pyx::sOK;
    }

    std::vector<std::string> servers;
    std::vector<bool> committedBefore;

private:
    testsupport::RecordingTracer& m_tracer;
    pyx::detail::RefCount m_refs;
};

// A builder that forwards to the store's own and fails the named call once.
class FailingBuilder final : public vzm::inventory::IInventoryBuilder
{
public:
    // Takes over the store's builder. An empty failOn matches no call, so the object then merely
    // forwards; beforeCommit is optional.
    FailingBuilder(objptr_t<vzm::inventory::IInventoryBuilder> real, std::string failOn,
                   std::function<void()> beforeCommit = nullptr)
        : m_real(std::move(real)), m_failOn(std::move(failOn)),
          m_beforeCommit(std::move(beforeCommit))
    {
    }
    uint32_t AddRef() override { return m_refs.Increment(); }
    // Deletes itself at zero, unlike the events sink and the manager, because FailingManager
    // creates it with new and hands it over.
    uint32_t Release() override
    {
        const uint32_t left = m_refs.Decrement();
        if (left == 0)
            delete this;
        return left;
    }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = this;
        return pyx::sOK;
    }
    pyx::result_t GetInventory(IInventory** inventory) override
    {
        return m_real->GetInventory(inventory);
    }
    pyx::result_t GetMobIdConverter(vzm::inventory::IMobIdConverter** converter) override
    {
        return m_real->GetMobIdConverter(converter);
    }
    pyx::result_t Commit() override
    {
        // The hook runs before the failure check, so it sees the state at the moment of the commit
        // even when Commit is the call that fails.
        if (m_beforeCommit)
            m_beforeCommit();
        return Fails("Commit") ? kFailure : m_real->Commit();
    }
    pyx::result_t AddMobId(const string8_t& id) override
    {
        return Fails("AddMobId") ? kFailure : m_real->AddMobId(id);
    }
    pyx::result_t SetParent(const string8_t& id, const string8_t& parent) override
    {
        return Fails("SetParent") ? kFailure : m_real->SetParent(id, parent);
    }
    pyx::result_t SetRoot(const string8_t& id) override
    {
        return Fails("SetRoot") ? kFailure : m_real->SetRoot(id);
    }
    pyx::result_t SetData(const string8_t& id, uint32_t propId,
                          const pyx::types::variant_t& value) override
    {
        return Fails("SetData") ? kFailure : m_real->SetData(id, propId, value);
    }

    // A code that the test can recognise in the exception, which shows that the handler passed on
    // the failure it was given.
    static constexpr pyx::result_t kFailure = pyx::eAccessDenied;

private:
    // Compares text at each call and keeps no count: if the handler went on after a failure, the
    // same call would fail again.
    bool Fails(const char* call) { return m_failOn == call; }

    objptr_t<vzm::inventory::IInventoryBuilder> m_real;
    std::string m_failOn;
    std::function<void()> m_beforeCommit;
    // Starts at 1: this is the reference that BuildNewInventory gives to its caller.
    pyx::detail::RefCount m_refs{1};
};

// The store's manager, with builders that fail one call.
class FailingManager final : public vzm::inventory::IInventoryManager
{
public:
    // Keeps a plain pointer, so the real manager has to outlive this object. In the tests it does,
    // as the fixture holds it.
    explicit FailingManager(vzm::inventory::IInventoryManager* real) : m_real(real) {}
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = this;
        return pyx::sOK;
    }
    pyx::result_t GetInventoryView(IInventory** inventory) override
    {
        return m_real->GetInventoryView(inventory);
    }
    // Updaters and diff builders go out unwrapped: failOn and beforeCommit act on builders from
    // BuildNewInventory alone.
    pyx::result_t CreateInventoryUpdater(vzm::inventory::IInventoryUpdater** updater) override
    {
        return m_real->CreateInventoryUpdater(updater);
    }
    pyx::result_t BuildNewInventory(vzm::inventory::IInventoryBuilder** builder) override
    {
        // The wrapper is made after the store has delivered a builder, and it copies failOn and
        // beforeCommit at this moment. A change by a test takes effect with the next builder, not
        // with one already handed out.
        objptr_t<vzm::inventory::IInventoryBuilder> real;
        const pyx::result_t result = m_real->BuildNewInventory(real.Ref());
        if (PYX_FAILED(result))
            return result;
        *builder = new FailingBuilder(std::move(real), failOn, beforeCommit);
        return pyx::sOK;
    }
    pyx::result_t
    CreateInventoryDiffBuilder(vzm::inventory::IInventoryDiffBuilder** builder) override
    {
        return m_real->CreateInventoryDiffBuilder(builder);
    }
    pyx::result_t GetFullInventory(IInventory** inventory) override
    {
        return m_real->GetFullInventory(inventory);
    }

    std::string failOn;
    std::function<void()> beforeCommit;

private:
    vzm::inventory::IInventoryManager* m_real;
    pyx::detail::RefCount m_refs;
};

vzm::ObjectUpdate Update(const char* type, const char* id)
{
    vzm::ObjectUpdate update;
    update.type = type;
    update.id = id;
    return update;
}

// Fixture with the real handler and store, joined by the locator. Tests hand over a batch, mostly
// through Process, and can then compare two things: the inventory returned and, through Current,
// what the store itself holds.
class HandlerTest : public ::testing::Test
{
protected:
    using Handler = pyx::Object<vzm::VzmServerHandler, pyx::LocatorObjectFactory>;

    void SetUp() override
    {
        // Registration comes before creation: the store's manager and then the handler are built
        // from this locator, and the manager has to be served before the handler gets its first
        // batch.
        services.locator.Serve(pyx::IStructMetaInfoRegistry::IID,
                               static_cast<pyx::IStructMetaInfoRegistry*>(&services.registry));
        services.locator.Serve(vzm::vcenter::IVcManagerEvents::IID, &events);
        ASSERT_EQ(inventory_test::CreateInventoryManager(&services.locator, manager), pyx::sOK);
        services.locator.Serve(vzm::inventory::IInventoryManager::IID, manager.get());
        ASSERT_EQ(Handler::CreateObject(&services.locator, &handler), pyx::sOK);
        info.id = "infra-1";
        info.name = "vc.example";
        info.serverId = "server-uuid";
        // The part after the colon, vc-1, is the id of the tree's root; the other three values end
        // up in the root's record.
        info.rootId = "VCenter:vc-1";
    }
    void TearDown() override
    {
        // The handler is null if an assertion in SetUp stopped it early, since gtest still calls
        // TearDown then.
        if (handler)
            handler->Release();
        services.locator.Withdraw(vzm::inventory::IInventoryManager::IID);
        services.locator.Withdraw(vzm::vcenter::IVcManagerEvents::IID);
        services.locator.Withdraw(pyx::IStructMetaInfoRegistry::IID);
        manager.reset();
    }

    // A small vCenter: one data centre with its host and VM folders, a
    // cluster with one host and its root pool, a child pool, two VMs (one a
    // server) and a template in a sub-folder.
    vzm::ObjectUpdates FullBatch()
    {
        // Two tests rely on positions: index 5 of addObjects is the host, and the last object is
        // vm-3 with its name as property 0. An object inserted before the host or added after vm-3
        // would make them change something else.
        vzm::ObjectUpdates batch;
        auto add = [&](vzm::ObjectUpdate update) { batch.addObjects.push_back(std::move(update)); };
        vzm::ObjectUpdate u = Update("Datacenter", "Datacenter:dc-1");
        AddText(u.properties, "name", u"DC");
        // Folder:vc-1 is not part of the batch. Its id is the one in info.rootId, and the data
        // centre is expected straight under that root.
        AddText(u.properties, "parent", u"Folder:vc-1");
        AddText(u.properties, "hostFolder", u"Folder:group-h1");
        AddText(u.properties, "vmFolder", u"Folder:group-v1");
        add(std::move(u));
        for (const char* id : {"Folder:group-h1", "Folder:group-v1"}) {
            u = Update("Folder", id);
            AddText(u.properties, "name", id[7] == 'h' ? u"host" : u"vm");
            AddText(u.properties, "parent", u"Datacenter:dc-1");
            add(std::move(u));
        }
        u = Update("Folder", "Folder:group-v2");
        AddText(u.properties, "name", u"templates");
        AddText(u.properties, "parent", u"Folder:group-v1");
        add(std::move(u));
        u = Update("ClusterComputeResource", "ClusterComputeResource:domain-c1");
        AddText(u.properties, "name", u"cluster");
        AddText(u.properties, "parent", u"Folder:group-h1");
        AddXml(u.properties, "host", MobIds({"HostSystem:host-1"}));
        AddText(u.properties, "resourcePool", u"ResourcePool:resgroup-1");
        add(std::move(u));
        u = Update("HostSystem", "HostSystem:host-1");
        AddText(u.properties, "name", u"esx-1");
        AddText(u.properties, "parent", u"ClusterComputeResource:domain-c1");
        AddText(u.properties, "hardware.cpuInfo.numCpuPackages", u"2");
        add(std::move(u));
        u = Update("ResourcePool", "ResourcePool:resgroup-1");
        AddText(u.properties, "name", u"Resources");
        AddText(u.properties, "parent", u"ClusterComputeResource:domain-c1");
        add(std::move(u));
        u = Update("ResourcePool", "ResourcePool:resgroup-2");
        AddText(u.properties, "name", u"child");
        AddText(u.properties, "parent", u"ResourcePool:resgroup-1");
        add(std::move(u));
        // The guest name decides between these two: vm-1 is a server, vm-2 with Windows 10 is not.
        // The Linux guest vm-3 counts as one although it is a template.
        add(Vm("vm-1", "resgroup-1", u"Microsoft Windows Server 2016 (64-bit)"));
        add(Vm("vm-2", "resgroup-2", u"Microsoft Windows 10 (64-bit)"));
        u = Vm("vm-3", "resgroup-1", u"Other Linux");
        AddText(u.properties, "config.template", u"true");
        add(std::move(u));
        return batch;
    }
    // Machines made here all name the folder group-v2 as parent, yet the expected tree places them
    // elsewhere: vm-1 and vm-2 under their resource pools, the template vm-3 under the data
    // centre. So the pool given here decides the place of an ordinary VM.
    static vzm::ObjectUpdate Vm(const char* id, const char* pool, const char16_t* os)
    {
        vzm::ObjectUpdate u =
            Update("VirtualMachine", (std::string("VirtualMachine:") + id).c_str());
        // Widens char by char, which is right for the ASCII ids used here and not for other text.
        AddText(u.properties, "name", std::u16string(id, id + std::strlen(id)).c_str());
        AddText(u.properties, "parent", u"Folder:group-v2");
        AddText(u.properties, "resourcePool",
                (u"ResourcePool:" + std::u16string(pool, pool + std::strlen(pool))).c_str());
        AddText(u.properties, "guest.guestFullName", os);
        return u;
    }

    // The batch is taken as const, so the handler cannot consume it and a test may process it
    // twice. A null result means the handler gave no inventory.
    objptr_t<IInventory> Process(const vzm::ObjectUpdates& batch, bool full)
    {
        objptr_t<IInventory> inventory;
        handler->ProcessUpdates(batch, info, full, inventory.Ref());
        return inventory;
    }
    objptr_t<IInventory> Current()
    {
        objptr_t<IInventory> inventory;
        EXPECT_EQ(manager->GetFullInventory(inventory.Ref()), pyx::sOK);
        return inventory;
    }
    // The tree as "id(child child ...)", children sorted.
    static std::string Tree(IInventory* inventory, const string8_t& id)
    {
        // Sorted ids make the text independent of the store's order. A leaf is its bare id and
        // other nodes add their children in brackets, as in resgroup-1(resgroup-2(vm-2) vm-1).
        pyx::types::vector_t<string8_t> children;
        inventory->GetChildrenList(id, children);
        std::vector<std::string> names = Ids(children);
        std::sort(names.begin(), names.end());
        std::string text = S(id);
        if (names.empty())
            return text;
        text += "(";
        for (size_t i = 0; i < names.size(); ++i)
            text += (i ? " " : "") + Tree(inventory, string8_t(names[i].c_str()));
        return text + ")";
    }
    static std::string Tree(IInventory* inventory)
    {
        string8_t root;
        if (PYX_FAILED(inventory->GetRootMobId(root)))
            return "(no root)";
        return Tree(inventory, root);
    }

    // Declared first, hence destroyed last: events keeps a reference to its tracer.
    inventory_test::Services services;
    RecordingEvents events{services.tracer};
    objptr_t<vzm::inventory::IInventoryManager> manager;
    Handler* handler = nullptr;
    vzm::InfrastructureInfo info;
};

const char* const kFullTree = "vc-1(dc-1(group-h1(domain-c1(host-1 resgroup-1(resgroup-2(vm-2) "
                              "vm-1))) group-v1(group-v2) vm-3))";

// Even with the full flag set, the batch ends before a build is started: there is no trace of one
// and the pointer stays null.
TEST_F(HandlerTest, AnEmptyBatchDoesNothing)
{
    IInventory* inventory = nullptr;
    handler->ProcessUpdates(vzm::ObjectUpdates(), info, true, &inventory);
    EXPECT_EQ(inventory, nullptr);
    EXPECT_FALSE(services.Traced("Building inventory"));
}

TEST_F(HandlerTest, AFullBatchBuildsTheTreeUnderItsVCenter)
{
    const objptr_t<IInventory> inventory = Process(FullBatch(), true);
    ASSERT_TRUE(inventory);
    EXPECT_EQ(Tree(inventory.get()), kFullTree);
    EXPECT_EQ(Tree(Current().get()), kFullTree);

    // The root's record comes from info, not from the batch, which has no object for it.
    const auto root = inventory_test::ReadRecord<mob::VCenter>(inventory.get(), "vc-1");
    EXPECT_EQ(root.mobType.value(), 1u);
    EXPECT_EQ(std::u16string(root.name.begin(), root.name.size()), u"vc.example");
    EXPECT_EQ(S(root.uuid), "server-uuid");
    EXPECT_EQ(S(root.infrastructureId), "infra-1");
    const auto cluster =
        inventory_test::ReadRecord<mob::ComputeResource>(inventory.get(), "domain-c1");
    EXPECT_TRUE(cluster.isCluster);
    // Records are found by the short id, while moRef keeps the full one with its type.
    EXPECT_EQ(S(cluster.moRef), "ClusterComputeResource:domain-c1");
    const auto vm = inventory_test::ReadRecord<mob::VirtualMachine>(inventory.get(), "vm-1");
    EXPECT_EQ(vm.mobType.value(), 4u);
    EXPECT_TRUE(vm.guestOs.isServer);

    // Server VMs are announced after the commit, once each; vm-3 is a
    // template whose guest counts as a server too.
    std::vector<std::string> servers = events.servers;
    std::sort(servers.begin(), servers.end());
    EXPECT_EQ(servers, (std::vector<std::string>{"vm-1", "vm-3"}));
    for (bool committed : events.committedBefore)
        EXPECT_TRUE(committed);
}

TEST_F(HandlerTest, WithoutAnInventoryPointerTheBatchIsStillCommitted)
{
    handler->ProcessUpdates(FullBatch(), info, true, nullptr);
    EXPECT_EQ(Tree(Current().get()), kFullTree);
}

TEST_F(HandlerTest, DeltasRenameRemoveAndSkip)
{
    Process(FullBatch(), true);
    events.servers.clear();

    vzm::ObjectUpdates delta;
    vzm::ObjectUpdate rename = Update("OptionManager", "OptionManager:VpxSettings");
    AddText(rename.properties, "setting[\"VirtualCenter.InstanceName\"]", u"renamed");
    delta.modifyObjects.push_back(std::move(rename));
    // Added and removed in one batch: never written.
    delta.addObjects.push_back(Vm("vm-9", "resgroup-1", u"Windows Server"));
    // Two updates to be skipped: a type the handler does not know, which is traced, and an update
    // with no id. Neither may stop the rest of the delta.
    delta.addObjects.push_back(Update("Datastore", "Datastore:ds-1"));
    delta.addObjects.push_back(Update("VirtualMachine", ""));
    vzm::ObjectUpdate modified = Update("VirtualMachine", "VirtualMachine:vm-2");
    // vm-2 becomes a server by this change, but it is modified and not added, so no announcement
    // is expected.
    AddText(modified.properties, "guest.guestFullName", u"Windows Server 2019");
    delta.modifyObjects.push_back(std::move(modified));
    // vm-9 cancels its own addition, the second removal of vm-1 finds nothing left, and the
    // unknown id matches nothing. Of the objects built before, only vm-1 leaves the tree.
    for (const char* id : {"VirtualMachine:vm-9", "VirtualMachine:vm-1", "VirtualMachine:vm-1",
                           "VirtualMachine:unknown"})
        delta.removeObjects.push_back(string8_t(id));

    const objptr_t<IInventory> inventory = Process(delta, false);
    ASSERT_TRUE(inventory);
    EXPECT_EQ(Tree(inventory.get()),
              "vc-1(dc-1(group-h1(domain-c1(host-1 resgroup-1(resgroup-2(vm-2)"
              "))) group-v1(group-v2) vm-3))");
    const auto root = inventory_test::ReadRecord<mob::VCenter>(inventory.get(), "vc-1");
    EXPECT_EQ(std::u16string(root.name.begin(), root.name.size()), u"renamed");
    EXPECT_TRUE(services.Traced("VCenter name was updated: renamed"));
    EXPECT_TRUE(services.Traced("Unknown object type: Datastore[Datastore:ds-1]"));
    EXPECT_TRUE(services.Traced("Object 'vm-9' marked as ignored."));
    EXPECT_TRUE(events.servers.empty())
        << "a modified server raises nothing, an ignored one neither";
}

TEST_F(HandlerTest, AnEmptyVCenterNameChangesNothing)
{
    Process(FullBatch(), true);
    vzm::ObjectUpdates delta;
    vzm::ObjectUpdate rename = Update("OptionManager", "OptionManager:VpxSettings");
    AddText(rename.properties, "setting", u"");
    delta.modifyObjects.push_back(std::move(rename));
    const objptr_t<IInventory> inventory = Process(delta, false);
    const auto root = inventory_test::ReadRecord<mob::VCenter>(inventory.get(), "vc-1");
    EXPECT_EQ(std::u16string(root.name.begin(), root.name.size()), u"vc.example");
    EXPECT_TRUE(services.Traced("Empty VCenter name."));
}

TEST_F(HandlerTest, ATemplateMadeInTwoUpdatesHangsUnderItsDataCenterEveryTime)
{
    // Its place in one update, the template flag in the next; the server
    // may send the same batch again.
    vzm::ObjectUpdates batch = FullBatch();
    // At this point vm-9 has a folder but neither a pool nor the flag. The second update carries
    // the flag alone, so the place under the data centre has to come from what the first one gave.
    vzm::ObjectUpdate placed = Update("VirtualMachine", "VirtualMachine:vm-9");
    AddText(placed.properties, "parent", u"Folder:group-v1");
    batch.addObjects.push_back(std::move(placed));
    vzm::ObjectUpdate flagged = Update("VirtualMachine", "VirtualMachine:vm-9");
    AddText(flagged.properties, "config.template", u"true");
    batch.addObjects.push_back(std::move(flagged));
    const char* const tree = "vc-1(dc-1(group-h1(domain-c1(host-1 resgroup-1(resgroup-2(vm-2) "
                             "vm-1))) group-v1(group-v2) vm-3 vm-9))";
    EXPECT_EQ(Tree(Process(batch, true).get()), tree);
    // Now a delta on an inventory that already holds these objects. Adding them again must neither
    // move vm-9 nor list anything twice.
    EXPECT_EQ(Tree(Process(batch, false).get()), tree);
}

TEST_F(HandlerTest, ABadValueDoesNotEndTheBatch)
{
    vzm::ObjectUpdates batch = FullBatch();
    // Index 5 is the host. An empty text is not a number, so this one property cannot be read,
    // while the host itself and the VMs after it still have to arrive.
    AddText(batch.addObjects[5].properties, "hardware.cpuInfo.numCpuCores", u"");
    const objptr_t<IInventory> inventory = Process(batch, true);
    EXPECT_EQ(Tree(inventory.get()), kFullTree);
}

TEST_F(HandlerTest, AFailedStorageCallCommitsNothing)
{
    FailingManager failing(manager.get());
    // The handler was created in SetUp with the real manager served. Swapping the registration
    // works because it looks the manager up again for a batch.
    services.locator.Withdraw(vzm::inventory::IInventoryManager::IID);
    services.locator.Serve(vzm::inventory::IInventoryManager::IID, &failing);
    // One round for each call that FailingBuilder can fail. They share one handler, so a round
    // also shows that the failure before it did not get in the way.
    for (const char* call : {"AddMobId", "SetData", "SetParent", "SetRoot", "Commit"}) {
        failing.failOn = call;
        events.servers.clear();
        IInventory* inventory = nullptr;
        try {
            handler->ProcessUpdates(FullBatch(), info, true, &inventory);
            ADD_FAILURE() << call << " failed and the batch went on";
        } catch (const pyx::CheckResultFailedException& e) {
            EXPECT_EQ(e.GetCode(), FailingBuilder::kFailure) << call;
        }
        EXPECT_EQ(inventory, nullptr) << call;
        EXPECT_TRUE(events.servers.empty()) << call;
        pyx::types::vector_t<string8_t> ids;
        // Current goes to the real manager, past the failing one, and no round has committed, so
        // the store must still be empty.
        Current()->GetAllMobIds(ids);
        EXPECT_TRUE(ids.empty()) << call << ": nothing committed";
    }
    // The failing manager ends with this test, so the locator has to go back to the real one
    // before that.
    services.locator.Withdraw(vzm::inventory::IInventoryManager::IID);
    services.locator.Serve(vzm::inventory::IInventoryManager::IID, manager.get());
}

TEST_F(HandlerTest, ABatchGivenToTheHandlerLetsItsNodesGoBeforeTheCommit)
{
    FailingManager watching(manager.get());
    services.locator.Withdraw(vzm::inventory::IInventoryManager::IID);
    services.locator.Serve(vzm::inventory::IInventoryManager::IID, &watching);
    // The witness stands for the parsed answer behind a VM's name; whether
    // anyone but the test still holds it is read from its count.
    auto withWitness = [](vzm::ObjectUpdates batch, const objptr_t<pyx::IStorage>& witness) {
        // The last object is vm-3 and property 0 its name. The new node holds the witness, which
        // makes the batch a holder of it too.
        batch.addObjects.back().properties[0].node = pyx::storage::Node(witness);
        return batch;
    };
    auto heldBeyond = [](const objptr_t<pyx::IStorage>& witness) {
        // Release returns the count that is left. The test's own pointer accounts for 1, so 2 or
        // more means that a batch or the handler still holds the witness.
        witness->AddRef();
        return witness->Release() > 1;
    };
    struct Case
    {
        const char* how;
        std::function<void(vzm::VzmServerHandler*, vzm::ObjectUpdates&, IInventory**)> process;
        bool heldAtCommit;
    } cases[] = {
        {"a batch the caller keeps",
         [this](vzm::VzmServerHandler* h, vzm::ObjectUpdates& batch, IInventory** out) {
             h->ProcessUpdates(batch, info, true, out);
         },
         true},
        {"a batch given to ProcessUpdates",
         [this](vzm::VzmServerHandler* h, vzm::ObjectUpdates& batch, IInventory** out) {
             // Moving picks the form that may consume the batch, so its nodes have to be gone by
             // the commit.
             h->ProcessUpdates(std::move(batch), info, true, out);
         },
         false},
        {"batches given to ProcessBatches",
         [this](vzm::VzmServerHandler* h, vzm::ObjectUpdates& batch, IInventory** out) {
             std::vector<vzm::ObjectUpdates> batches;
             batches.push_back(std::move(batch));
             batches.emplace_back(); // an empty one after it
             h->ProcessBatches(std::move(batches), info, true, out);
         },
         false},
    };
    for (const Case& c : cases) {
        const objptr_t<pyx::IStorage> witness = testsupport::MemoryStorage::CreateRoot("name");
        vzm::ObjectUpdates batch = withWitness(FullBatch(), witness);
        std::vector<bool> heldAtCommit;
        // The hook runs inside Commit, just before the store's own. It refers to locals of this
        // round and is replaced in the next.
        watching.beforeCommit = [&] { heldAtCommit.push_back(heldBeyond(witness)); };
        objptr_t<IInventory> inventory;
        c.process(handler, batch, inventory.Ref());
        // One entry also means one commit, so the two batches of the last case went into a single
        // one.
        EXPECT_EQ(heldAtCommit, std::vector<bool>{c.heldAtCommit}) << c.how;
        ASSERT_TRUE(inventory) << c.how;
        EXPECT_EQ(Tree(inventory.get()), kFullTree) << c.how;
        if (c.heldAtCommit) {
            EXPECT_EQ(batch.addObjects.size(), FullBatch().addObjects.size()) << c.how;
        }
    }
    // The last hook refers to variables of a loop round that is over, so it is removed.
    watching.beforeCommit = nullptr;
    services.locator.Withdraw(vzm::inventory::IInventoryManager::IID);
    services.locator.Serve(vzm::inventory::IInventoryManager::IID, manager.get());
}

} // namespace
