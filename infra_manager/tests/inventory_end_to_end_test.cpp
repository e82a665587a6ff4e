// The inventory road end to end: the integration server's stand-in, the
// client polling a synchronizer, the server handler and the real store. A
// small generated vCenter is built, then deltas change it; after each step
// the store's whole tree is compared with the tree expected.
#include "gui_facade_impl.h"
#include "property_readers.h"
#include "vzm_server_client.h"
#include "vzm_server_handler.h"

#include "rest_fixture.h"

#include <intaro_server/intaro_server.h>
#include <testsupport/inventory_fixture.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace mob = vzm::vcenter::mob_info;
using pyx::objptr_t;
using pyx::types::string8_t;
using vzm_test::S;

// Records the ids of announced servers. It is a member of the fixture, so its reference count only
// satisfies the interface: Release lowers the count and deletes nothing.
class ServerSink final : public vzm::vcenter::IVcManagerEvents
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        // An id of 0 is accepted like the sink's own interface; for others, out is left untouched.
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = this;
        return pyx::sOK;
    }
    pyx::result_t OnServerAdded(const string8_t& mobId) override
    {
        added.push_back(S(mobId));
        return pyx::sOK;
    }
    std::vector<std::string> added;

private:
    pyx::detail::RefCount m_refs;
};

// child -> parent ("" for none) of every node.
using Links = std::map<std::string, std::string>;

// The client works with the base fixture's services, the handler and the store with the separate
// set in store. A test calls Connect once, then Poll or Next for each batch, and reads the store
// back with Tree, Kind and Read.
class InventoryEndToEnd : public vzm_test::RestEnvironment
{
protected:
    using Handler = pyx::Object<vzm::VzmServerHandler, pyx::LocatorObjectFactory>;

    void SetUp() override
    {
        RestEnvironment::SetUp();
        // The registry and the sink are served before the manager is created over this locator,
        // and the manager before the handler, so each finds what precedes it.
        store.locator.Serve(pyx::IStructMetaInfoRegistry::IID,
                            static_cast<pyx::IStructMetaInfoRegistry*>(&store.registry));
        store.locator.Serve(vzm::vcenter::IVcManagerEvents::IID, &sink);
        ASSERT_EQ(inventory_test::CreateInventoryManager(&store.locator, manager), pyx::sOK);
        store.locator.Serve(vzm::inventory::IInventoryManager::IID, manager.get());
        // The handler arrives as a raw pointer; the fixture holds its reference and gives it up in
        // TearDown.
        ASSERT_EQ(Handler::CreateObject(&store.locator, &handler), pyx::sOK);

        intaro_server::ServerOptions tls;
        tls.certificateChainFile = certificates.ChainFile(testsupport::TestCertificates::kLeaf);
        tls.keyFile = certificates.KeyFile(testsupport::TestCertificates::kLeaf);
        intaro = std::make_unique<intaro_server::IntaroServer>(tls, intaro_server::IntaroOptions());
        intaro_server::InfrastructureEntry entry;
        entry.id = "vc-1";
        entry.name = "vCenter one";
        entry.serverId = "srv-1";
        intaro->AddInfrastructure(entry);
        // 2 + 4 + 8 + 12 + 20 + 240 makes 286 objects, which is why Run can ask for more than 250.
        shape.datacenters = 2;
        shape.clusters = 4;
        shape.hosts = 8;
        shape.resourcePools = 12;
        shape.folders = 20;
        shape.vms = 240;
        // The batch announces more data, leaving the way open for the deltas that Next appends.
        // batches and versions must stay the same length, with matching positions.
        batches.push_back(intaro_server::GenerateFirstBatch(shape, "1", true));
        versions.push_back("1");
        intaro->SetInventoryBatches("vc-1", batches, versions);
    }
    void TearDown() override
    {
        client.reset();
        // Null if an assertion ended SetUp before the handler was created.
        if (handler)
            handler->Release();
        // Withdrawn before manager is reset, so the locator does not go on serving what the
        // fixture has released.
        store.locator.Withdraw(vzm::inventory::IInventoryManager::IID);
        store.locator.Withdraw(vzm::vcenter::IVcManagerEvents::IID);
        store.locator.Withdraw(pyx::IStructMetaInfoRegistry::IID);
        manager.reset();
        intaro.reset();
        RestEnvironment::TearDown();
    }

    // Fills info and synchronizer, both of which Poll needs. No credentials are set, as the server
    // is started with default options.
    void Connect()
    {
        vzm::RestClientSettings settings;
        settings.address = intaro->Address().c_str();
        client.Attach(new vzm::VzmServerClient(&services.locator, settings));
        pyx::types::vector_t<vzm::InfrastructureListItem> list;
        client->QueryInfrastructures(list);
        ASSERT_EQ(list.size(), 1u);
        client->UseInfrastructure(list[0]);
        client->QueryInfrastructureInfo(info);
        pyx::types::vector_t<vzm::FilterSpec> filters;
        vzm::BuildInventoryFilterSpecs(filters);
        const vzm::ObjectSetSpec set = vzm::BuildInventoryObjectSetSpec(info.rootId);
        synchronizer = client->CreateSynchronizerImpl(&set, filters);
    }
    // Serves `body` as the next batch, polls it and applies it.
    void Next(const std::string& body)
    {
        // Versions are consecutive numbers: with one batch present the next is "2".
        const std::string version = std::to_string(versions.size() + 1);
        // A batch carries its three lists, empty or not.
        std::string lists = body;
        // A body with only modifyObjects gets an empty addObjects and removeObjects appended. The
        // search includes the angle brackets, so it looks for the opening tag and not for the bare
        // word.
        for (const char* list : {"addObjects", "modifyObjects", "removeObjects"})
            if (body.find(std::string("<") + list + ">") == std::string::npos)
                lists += std::string("<") + list + "/>";
        batches.push_back("<updates version=\"" + version + "\" moreDataAvailable=\"true\">" +
                          lists + "</updates>");
        versions.push_back(version);
        // The whole list is handed over again, the new batch last. Poll then asks from the version
        // it holds and receives that one.
        intaro->SetInventoryBatches("vc-1", batches, versions);
        Poll();
    }
    // The state is in polled. While it is empty, the request carries no version and the handler is
    // told that this is the first batch; afterwards batches are applied as changes. So the first
    // call goes from "" to "1" and the second from "1" to "2", and clearing polled starts a full
    // build again.
    void Poll()
    {
        vzm::ObjectUpdates batch;
        client->PollInventorySync(synchronizer, string8_t(polled.c_str()), batch);
        objptr_t<vzm::inventory::IInventory> inventory;
        handler->ProcessUpdates(batch, info, polled.empty(), inventory.Ref());
        ASSERT_TRUE(inventory);
        polled = S(batch.version);
    }

    // Asks the manager on each call, so a check made after a batch does not read an inventory
    // fetched before it.
    objptr_t<vzm::inventory::IInventory> Full()
    {
        objptr_t<vzm::inventory::IInventory> inventory;
        EXPECT_EQ(manager->GetFullInventory(inventory.Ref()), pyx::sOK);
        return inventory;
    }
    // A node whose parent cannot be read is entered with "", which is how the root appears. Two
    // trees can then be compared as plain maps.
    Links Tree()
    {
        const auto inventory = Full();
        pyx::types::vector_t<string8_t> ids;
        inventory->GetAllMobIds(ids);
        Links links;
        for (const string8_t& id : ids) {
            string8_t parent;
            links[S(id)] = PYX_SUCCEEDED(inventory->GetParentId(id, parent)) ? S(parent) : "";
        }
        return links;
    }
    // Gives 0 when there is no record, so it can be asked about the root's empty parent too. The
    // values used in these tests are 1 for the root, 2 for a folder, 4 for a virtual machine, 5
    // for a data centre and 7 for a resource pool.
    uint32_t Kind(const std::string& id)
    {
        pyx::types::variant_t value;
        Full()->GetData(string8_t(id.c_str()), inventory_test::kMobInfo, value);
        const auto* record = vzm::inventory::MobInfoOf(value);
        return record ? record->mobType.value() : 0;
    }
    void Run();
    template <class T> T Read(const std::string& id)
    {
        return inventory_test::ReadRecord<T>(Full().get(), id.c_str());
    }

    inventory_test::Services store;
    ServerSink sink;
    objptr_t<vzm::inventory::IInventoryManager> manager;
    Handler* handler = nullptr;
    std::unique_ptr<intaro_server::IntaroServer> intaro;
    intaro_server::InventoryShape shape;
    std::vector<std::string> batches;
    std::vector<std::string> versions;
    objptr_t<vzm::VzmServerClient> client;
    vzm::InfrastructureInfo info;
    string8_t synchronizer;
    // The version of the last batch applied, empty before the first.
    std::string polled;
};

// The type is used twice: Modify("vm-3", "VirtualMachine", p) gives the id "VirtualMachine:vm-3"
// and the type attribute. The properties are inserted as they are, so they have to be ready XML
// with encoded values.
std::string Modify(const std::string& id, const std::string& type, const std::string& properties)
{
    return "<modifyObjects><object id=\"" + type + ":" + id + "\" type=\"" + type + "\">" +
           properties + "</object></modifyObjects>";
}

TEST_F(InventoryEndToEnd, ABuildAndItsDeltas)
{
    try {
        Run();
    } catch (const pyx::Exception& e) {
        const pyx::string16_t text = e.GetDescription();
        ADD_FAILURE() << e.what() << ": " << S(vzm::vcenter_facade_detail::ToUtf8(text))
                      << " at line " << e.GetLine() << " of " << (e.GetFile() ? e.GetFile() : "");
    }
}

// After each batch, expected is changed by hand and compared with the whole tree, so a link that
// moved without cause fails as surely as one that did not move. The steps build on one another:
// vm, otherPool and folderOfVm are used again later.
void InventoryEndToEnd::Run()
{
    Connect();
    Poll();
    Links expected = Tree();
    ASSERT_GT(expected.size(), 250u);
    EXPECT_EQ(expected[S(info.rootId)], "");
    EXPECT_EQ(Kind(S(info.rootId)), 1u) << "the root stays the VCenter";
    // One server-VM notification per generated server guest, after its
    // commit; the security VMs are recognised.
    EXPECT_FALSE(sink.added.empty());

    // Two virtual machines under two different pools, and a leaf folder
    // whose VMs are then removed with it.
    std::string vm, otherPool, folder;
    // The first virtual machine found under a pool becomes vm; the search goes on until another
    // one hangs under a different pool. The map is ordered by id, so the same data gives the same
    // choice.
    for (const auto& link : expected) {
        if (Kind(link.first) != 4 || Kind(link.second) != 7)
            continue;
        if (vm.empty())
            vm = link.first;
        else if (link.second != expected[vm]) {
            otherPool = link.second;
            break;
        }
    }
    ASSERT_FALSE(vm.empty());
    ASSERT_FALSE(otherPool.empty());

    // A rename changes no link.
    Next(Modify(vm, "VirtualMachine", "<property name=\"name\">renamed%2Fvm</property>"));
    EXPECT_EQ(Tree(), expected);
    const auto renamed = Read<mob::VirtualMachine>(vm);
    EXPECT_EQ(std::u16string(renamed.name.begin(), renamed.name.size()), u"renamed/vm");

    // A VM moved between pools.
    Next(Modify(vm, "VirtualMachine",
                "<property name=\"resourcePool\"><MobId value=\"ResourcePool:" + otherPool +
                    "\"/></property>"));
    expected[vm] = otherPool;
    EXPECT_EQ(Tree(), expected);

    // A template is promoted directly under its data centre.
    const std::string folderOfVm = S(Read<mob::VirtualMachine>(vm).parentFolder);
    std::string dc = folderOfVm;
    // Climbs from the folder through its parents until a data centre is reached. An empty id ends
    // the climb, and the assertion below then fails.
    while (!dc.empty() && Kind(dc) != 5)
        dc = expected[dc];
    ASSERT_FALSE(dc.empty());
    // The change names neither pool nor folder, so the handler must find the data centre from what
    // is already stored.
    Next(Modify(vm, "VirtualMachine", "<property name=\"config.template\">true</property>"));
    expected[vm] = dc;
    EXPECT_EQ(Tree(), expected);

    // A folder without sub-folders removed with its virtual machines.
    for (const auto& link : expected) {
        if (Kind(link.first) != 2)
            continue;
        bool leaf = true;
        // A folder counts as a leaf when no other folder has it as parent; virtual machines do not
        // matter here, since they hang under pools.
        for (const auto& other : expected)
            leaf = leaf && !(other.second == link.first && Kind(other.first) == 2);
        // The folder of vm is spared because vm-new is placed in it later, and the root because it
        // has no parent. Calling rfind with position 0 tests for the prefix.
        if (leaf && link.first != folderOfVm && link.second != "" &&
            link.first.rfind("group-f", 0) == 0) {
            folder = link.first;
            break;
        }
    }
    ASSERT_FALSE(folder.empty());
    std::string removals = "<removeObjects><object id=\"Folder:" + folder + "\"/>";
    std::vector<std::string> gone{folder};
    for (const auto& link : expected) {
        // The folder's machines are not its children in the tree, so they are found by the
        // parentFolder of their records.
        if (Kind(link.first) == 4 &&
            S(Read<mob::VirtualMachine>(link.first).parentFolder) == folder) {
            removals += "<object id=\"VirtualMachine:" + link.first + "\"/>";
            gone.push_back(link.first);
        }
    }
    // The folder and at least one machine; otherwise the step would not test a joint removal.
    ASSERT_GT(gone.size(), 1u);
    Next(removals + "</removeObjects>");
    for (const std::string& id : gone)
        expected.erase(id);
    EXPECT_EQ(Tree(), expected);

    // A server VM added: one notification.
    sink.added.clear();
    Next("<addObjects><object id=\"VirtualMachine:vm-new\" type=\"VirtualMachine\">"
         "<property name=\"name\">new</property>"
         "<property name=\"parent\"><MobId value=\"Folder:" +
         folderOfVm +
         "\"/></property>"
         "<property name=\"resourcePool\"><MobId value=\"ResourcePool:" +
         otherPool +
         "\"/></property>"
         "<property name=\"guest.guestFullName\">Microsoft Windows Server 2019 (64-bit)</property>"
         "</object></addObjects>");
    // The new machine names both a folder and a pool, and the pool becomes its parent.
    expected["vm-new"] = otherPool;
    EXPECT_EQ(Tree(), expected);
    EXPECT_EQ(sink.added, std::vector<std::string>{"vm-new"});
}

} // namespace

// The GUI facade over the seam's default handler: its one transaction over
// a first batch and a delta gives the tree and the records that the handler
// gives applying the same batches one by one.
TEST_F(InventoryEndToEnd, GuiFacadeBuildsTheInventoryInTheStore)
{
    // Replaces the batch from SetUp before Connect. The second batch announces no more data, which
    // lets the facade's polling end.
    batches = {intaro_server::GenerateFirstBatch(shape, "1", true),
               intaro_server::GenerateDelta(shape, 30, 7, "2", false)};
    versions = {"1", "2"};
    intaro->SetInventoryBatches("vc-1", batches, versions);
    Connect();
    Poll();
    Poll();
    const Links expected = Tree();
    // Kept from before the facade's build, so that its records can be compared with the new ones
    // below.
    const objptr_t<vzm::inventory::IInventory> stepwise = Full();
    // Emptied here, so announcements found later come from the facade's build and not from the two
    // polls.
    sink.added.clear();

    // The facade talks to the server and to the store through one locator.
    for (uint32_t id :
         {network_services::kBasicAuthorizationTypeId, network_services::kNtlmAuthorizationTypeId,
          network_services::kDomainAuthorizationTypeId})
        store.registry.Register(vzm_test::CredentialsDescriptor(id));
    store.locator.Serve(network_services::IHttpClientFactory::IID, httpFactory.get());
    store.locator.Serve(pyx::IXmlStreamStorageFactory::IID, xmlStream.get());
    using Facade = pyx::Object<vzm::vcenter::facade::VcGuiFacadeImpl, pyx::LocatorObjectFactory>;
    Facade* created = nullptr;
    ASSERT_EQ(Facade::CreateObject(&store.locator, &created), pyx::sOK);
    objptr_t<vzm::vcenter::facade::IVcGuiFacade> facade;
    // The pointer from CreateObject passes to the smart pointer, which releases it. The cast
    // selects the interface to be held.
    facade.Attach(static_cast<vzm::vcenter::facade::IVcGuiFacade*>(created));
    vzm::vcenter::facade::VcFacadeSettings settings;
    settings.address = intaro->Address().c_str();
    settings.uuid = "vc-1";
    settings.infoProvider = 2;
    objptr_t<vzm::vcenter::facade::IVcFacadeConstruct> construct;
    ASSERT_EQ(
        facade->QueryInterface(vzm::vcenter::facade::IVcFacadeConstruct::IID, construct.Ref()),
        pyx::sOK);
    ASSERT_EQ(construct->Construct(&settings), pyx::sOK);

    pyx::types::vector_t<vzm::InfrastructureListItem> list;
    ASSERT_EQ(facade->GetInfrastructureList(list), pyx::sOK);
    ASSERT_EQ(list.size(), 1u);
    vzm::InfrastructureInfo described;
    ASSERT_EQ(facade->GetInfrastructureInfo(list[0], described), pyx::sOK);
    objptr_t<vzm::inventory::IInventory> built;
    ASSERT_EQ(facade->GetInventory(list[0], described, built.Ref()), pyx::sOK)
        << store.tracer.LastText();
    ASSERT_TRUE(built);

    // What the facade hands out is what the store now holds.
    pyx::types::vector_t<string8_t> builtIds, storedIds;
    ASSERT_EQ(built->GetAllMobIds(builtIds), pyx::sOK);
    ASSERT_EQ(Full()->GetAllMobIds(storedIds), pyx::sOK);
    EXPECT_EQ(inventory_test::Ids(builtIds), inventory_test::Ids(storedIds));
    EXPECT_EQ(Tree(), expected);
    EXPECT_FALSE(sink.added.empty()) << "server VMs are announced after the commit";
    // Counts the machines compared, so that the loop cannot pass by finding none.
    size_t vms = 0;
    for (const auto& link : expected) {
        if (Kind(link.first) != 4)
            continue;
        ++vms;
        const auto before =
            inventory_test::ReadRecord<mob::VirtualMachine>(stepwise.get(), link.first.c_str());
        const auto after = Read<mob::VirtualMachine>(link.first);
        EXPECT_EQ(std::u16string(after.name.begin(), after.name.size()),
                  std::u16string(before.name.begin(), before.name.size()))
            << link.first;
        EXPECT_EQ(after.powerState, before.powerState) << link.first;
    }
    EXPECT_GT(vms, 200u);

    // Both pointers refer to the facade, so both are dropped before the factories it was given are
    // withdrawn from the locator.
    facade.reset();
    construct.reset();
    store.locator.Withdraw(pyx::IXmlStreamStorageFactory::IID);
    store.locator.Withdraw(network_services::IHttpClientFactory::IID);
}

// The stand-in keeps each batch's compressed answer: a batch given anew with
// other content is answered with that content, one given again unchanged
// with the same.
TEST_F(InventoryEndToEnd, ABatchServedAnewIsAnsweredAsItIsNow)
{
    Connect();
    Poll();
    const size_t before = Tree().size();
    // Only the virtual machines change, from 240 to 100, so the tree must shrink by exactly 140.
    // This also shows that a first batch replaces the stored objects and does not merely add to
    // them.
    shape.vms = 100;
    batches[0] = intaro_server::GenerateFirstBatch(shape, "1", true);
    intaro->SetInventoryBatches("vc-1", batches, versions);
    // Makes the next Poll a first one again; otherwise it would ask for what follows version 1.
    polled.clear();
    Poll();
    const size_t after = Tree().size();
    EXPECT_EQ(before - after, 140u);
    intaro->SetInventoryBatches("vc-1", batches, versions);
    polled.clear();
    Poll();
    EXPECT_EQ(Tree().size(), after);
}
