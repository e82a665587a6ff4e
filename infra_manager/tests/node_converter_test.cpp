// The node converter and the two storages over the real inventory and the
// descriptors of both schema modules.
#include "inventory_storage.h"
#include "node_converter.h"

#include <testsupport/inventory_fixture.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

namespace mob = vzm::vcenter::mob_info;
using namespace vzm::vcenter_facade_detail;
using pyx::objptr_t;
using pyx::types::string8_t;

// Copies by length, not up to a terminator, so an embedded zero would take part in the comparison
// too.
std::string S(const string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

// Looks for a part of the description, so tests do not depend on the text around it. The
// description is kept in a local so that the pointer and the length come from one live string.
bool Describes(const pyx::ResultCodeException& e, const std::u16string& part)
{
    const pyx::string16_t text = e.GetDescription();
    return std::u16string(text.begin(), text.size()).find(part) != std::u16string::npos;
}

// Joins a real inventory manager and a converter through one locator. Members are destroyed in
// reverse order, so the converter and the manager go before the services they were built on; keep
// services declared first.
class ConverterTest : public ::testing::Test
{
protected:
    ConverterTest()
    {
        // The registry is served before the converter and the manager are built from the same
        // locator. The cast picks the interface that the IID names.
        services.locator.Serve(pyx::IStructMetaInfoRegistry::IID,
                               static_cast<pyx::IStructMetaInfoRegistry*>(&services.registry));
        converter.emplace(&services.locator);
        EXPECT_EQ(inventory_test::CreateInventoryManager(&services.locator, manager), pyx::sOK);
    }
    ~ConverterTest() override
    {
        // Releases the manager while the registry can still be looked up, and only then withdraws
        // it.
        manager.reset();
        services.locator.Withdraw(pyx::IStructMetaInfoRegistry::IID);
    }
    objptr_t<vzm::inventory::IInventoryBuilder> NewBuilder()
    {
        objptr_t<vzm::inventory::IInventoryBuilder> builder;
        EXPECT_EQ(manager->BuildNewInventory(builder.Ref()), pyx::sOK);
        return builder;
    }

    // Through the inventory and back: ToNodeData, SetObjectData,
    // GetObjectData, FromNodeData.
    template <class T> std::shared_ptr<T> RoundTrip(const T& object)
    {
        // The id is added before data is attached to it, and the inventory is taken from the
        // builder without a commit, so each call sees its own object only. The result outlives the
        // holder and the inventory, which are locals here. Checks are EXPECT because ASSERT cannot
        // be used in a function that returns a value.
        objptr_t<vzm::inventory::IInventoryBuilder> builder = NewBuilder();
        EXPECT_EQ(builder->AddMobId(object.mobId), pyx::sOK);
        EXPECT_EQ(SetObjectData(object.mobId, kObjectDataPropId, builder.get(),
                                converter->ToNodeData(object)),
                  pyx::sOK);
        objptr_t<vzm::inventory::IInventory> inventory;
        EXPECT_EQ(builder->GetInventory(inventory.Ref()), pyx::sOK);
        InfoHolder read;
        EXPECT_EQ(GetObjectData(inventory.get(), object.mobId, kObjectDataPropId, read), pyx::sOK);
        return converter->From<T>(read);
    }

    inventory_test::Services services;
    objptr_t<vzm::inventory::IInventoryManager> manager;
    std::optional<NodeConverter> converter;
};

// Fills the fields that all kinds share and leaves mobType alone, since ToNodeData has to supply
// it.
template <class T> void Identity(T& object, const char* id)
{
    object.mobId = id;
    object.name = u"name";
    object.moRef = (std::string("Type:") + id).c_str();
    object.parent = "parent-1";
    object.customFields.resize(1);
    object.customFields[0].key = 7;
    object.customFields[0].name = "owner";
    object.customFields[0].value = "ops";
}

// The kind is passed in because the source object's mobType stays 0. The ASSERT on the size guards
// the index below it, but leaves only this helper: the calling test goes on.
template <class T> void ExpectIdentity(const T& in, const T& out, uint32_t kind)
{
    EXPECT_EQ(S(out.mobId), S(in.mobId));
    EXPECT_EQ(out.mobType.value(), kind);
    EXPECT_EQ(out.name, in.name);
    EXPECT_EQ(S(out.moRef), S(in.moRef));
    EXPECT_EQ(S(out.parent), S(in.parent));
    ASSERT_EQ(out.customFields.size(), 1u);
    EXPECT_EQ(out.customFields[0].key, 7);
    EXPECT_EQ(S(out.customFields[0].value), "ops");
}

// Sends one object of each kind through a fresh builder, with kind codes 1 for VCenter up to 8 for
// VApp. Fields get values that differ from their defaults, so that one dropped on the way shows
// up.
TEST_F(ConverterTest, EveryKindGoesThroughTheInventoryAndBack)
{
    mob::VCenter vc;
    Identity(vc, "vc-1");
    vc.uuid = "uuid";
    vc.infrastructureId = "infra";
    vc.rootFolder = "group-d1";
    auto vcOut = RoundTrip(vc);
    ExpectIdentity(vc, *vcOut, 1);
    EXPECT_EQ(S(vcOut->uuid), "uuid");
    EXPECT_EQ(S(vcOut->infrastructureId), "infra");
    EXPECT_EQ(S(vcOut->rootFolder), "group-d1");
    EXPECT_EQ(vc.mobType.value(), 0u) << "the caller's object keeps its mobType";

    mob::Folder folder;
    Identity(folder, "group-1");
    folder.objects.push_back(string8_t("vm-1"));
    auto folderOut = RoundTrip(folder);
    ExpectIdentity(folder, *folderOut, 2);
    ASSERT_EQ(folderOut->objects.size(), 1u);
    // Compares addresses, not text: equal pointers would mean that the copy shares its string
    // buffer with the caller's object.
    EXPECT_NE(folderOut->objects[0].c_str(), folder.objects[0].c_str()) << "a deep copy";

    mob::Host host;
    Identity(host, "host-1");
    host.version = u"7.0";
    host.numCpus = 2;
    host.numCores = 16;
    host.powerState = 3;
    auto hostOut = RoundTrip(host);
    ExpectIdentity(host, *hostOut, 3);
    EXPECT_EQ(hostOut->version, host.version);
    EXPECT_EQ(hostOut->numCores, 16u);
    EXPECT_EQ(hostOut->powerState, 3u);

    mob::VirtualMachine vm;
    Identity(vm, "vm-1");
    // Pins the defaults before they are overwritten. As powerState starts at 4, the 2 read back
    // later must have been carried through the inventory.
    EXPECT_EQ(vm.powerState, 4u);
    EXPECT_EQ(vm.uuid, pyx::guid_t());
    vm.guestOs.fullName = "Windows Server";
    vm.guestOs.isServer = true;
    vm.uuid = inventory_test::Guid(1);
    vm.instanceUuid = inventory_test::Guid(2);
    vm.hostName = u"web";
    vm.productInfo.resize(1);
    vm.productInfo[0].name = u"p";
    vm.isSVM = true;
    vm.powerState = 2;
    vm.ipAddress = "10.0.0.1";
    vm.host = "host-1";
    vm.isTemplate = true;
    vm.configPathRelative = u"[ds] a.vmx";
    vm.configPath = u"/v/a.vmx";
    vm.dataStoreUrls.resize(1);
    vm.dataStoreUrls[0].name = u"ds";
    vm.dataStoreUrls[0].url = u"/v";
    // Differs from the "parent-1" that Identity put in parent, so mixing up the two fields would
    // be noticed.
    vm.parentFolder = "group-1";
    vm.parentResourcePool = "resgroup-1";
    auto vmOut = RoundTrip(vm);
    ExpectIdentity(vm, *vmOut, 4);
    EXPECT_EQ(S(vmOut->guestOs.fullName), "Windows Server");
    EXPECT_TRUE(vmOut->guestOs.isServer);
    EXPECT_EQ(vmOut->uuid, vm.uuid);
    EXPECT_EQ(vmOut->instanceUuid, vm.instanceUuid);
    EXPECT_EQ(vmOut->hostName, vm.hostName);
    ASSERT_EQ(vmOut->productInfo.size(), 1u);
    EXPECT_EQ(vmOut->productInfo[0].name, vm.productInfo[0].name);
    EXPECT_TRUE(vmOut->isSVM);
    EXPECT_EQ(vmOut->powerState, 2u);
    EXPECT_EQ(S(vmOut->ipAddress), "10.0.0.1");
    EXPECT_EQ(S(vmOut->host), "host-1");
    EXPECT_TRUE(vmOut->isTemplate);
    EXPECT_EQ(vmOut->configPathRelative, vm.configPathRelative);
    EXPECT_EQ(vmOut->configPath, vm.configPath);
    ASSERT_EQ(vmOut->dataStoreUrls.size(), 1u);
    EXPECT_EQ(vmOut->dataStoreUrls[0].url, vm.dataStoreUrls[0].url);
    EXPECT_EQ(S(vmOut->parentFolder), "group-1");
    EXPECT_EQ(S(vmOut->parentResourcePool), "resgroup-1");

    mob::DataCenter dc;
    Identity(dc, "dc-1");
    dc.hostFolder = "h";
    dc.vmFolder = "v";
    dc.networkFolder = "n";
    dc.datastoreFolder = "d";
    auto dcOut = RoundTrip(dc);
    ExpectIdentity(dc, *dcOut, 5);
    // One letter per folder, joined in a fixed order: swapping the host and vm folders would give
    // "vhnd".
    EXPECT_EQ(S(dcOut->hostFolder) + S(dcOut->vmFolder) + S(dcOut->networkFolder) +
                  S(dcOut->datastoreFolder),
              "hvnd");

    mob::ComputeResource cr;
    Identity(cr, "domain-c1");
    cr.isCluster = true;
    cr.hosts.push_back(string8_t("host-1"));
    cr.rootResourcePool = "resgroup-1";
    auto crOut = RoundTrip(cr);
    ExpectIdentity(cr, *crOut, 6);
    EXPECT_TRUE(crOut->isCluster);
    ASSERT_EQ(crOut->hosts.size(), 1u);
    EXPECT_EQ(S(crOut->rootResourcePool), "resgroup-1");

    mob::ResourcePool pool;
    Identity(pool, "resgroup-1");
    pool.isRoot = true;
    pool.vms.push_back(string8_t("vm-1"));
    pool.resourcePools.push_back(string8_t("resgroup-2"));
    auto poolOut = RoundTrip(pool);
    ExpectIdentity(pool, *poolOut, 7);
    EXPECT_TRUE(poolOut->isRoot);
    EXPECT_EQ(poolOut->vms.size(), 1u);
    EXPECT_EQ(poolOut->resourcePools.size(), 1u);

    mob::VApp vapp;
    Identity(vapp, "vapp-1");
    vapp.productInfo.resize(1);
    vapp.vms.push_back(string8_t("vm-2"));
    auto vappOut = RoundTrip(vapp);
    ExpectIdentity(vapp, *vappOut, 8);
    EXPECT_EQ(vappOut->vms.size(), 1u);
    EXPECT_EQ(vappOut->productInfo.size(), 1u);
}

// Reading back needs both the kind code and the class descriptor to match the requested type. Each
// refusal must be the same exception with the same message.
TEST_F(ConverterTest, RefusesAMismatchedOrEmptyHolder)
{
    mob::Folder folder;
    folder.mobId = "group-1";
    const InfoHolder data = converter->ToNodeData(folder);
    EXPECT_EQ(KindOf(data), 2u);
    // Takes a callable since each From<T> is a separate instantiation. An exception of another
    // type is not caught here and fails the test.
    auto expectRefused = [](auto call) {
        try {
            call();
            ADD_FAILURE() << "accepted";
        } catch (const pyx::InvalidArgumentException& e) {
            EXPECT_TRUE(Describes(e, u"Unexpected mobType"));
        }
    };
    // The holder has kind 2, while a Host needs 3.
    expectRefused([&] { converter->From<mob::Host>(data); });
    // An empty holder has no object to take a kind from, and must give the same error instead of a
    // null dereference.
    expectRefused([&] { converter->From<mob::Folder>(InfoHolder()); });
    // A VApp is read back only as a VApp, never as the pool it derives from.
    mob::VApp vapp;
    // Kind 8 against the pool's 7: the derivation would make the cast to the base valid, so the
    // refusal has to come from the check.
    const InfoHolder vappData = converter->ToNodeData(vapp);
    expectRefused([&] { converter->From<mob::ResourcePool>(vappData); });
    // A holder with the right kind code but another class's descriptor.
    mob::DataCenter dc;
    InfoHolder forged = converter->ToNodeData(dc);
    // Rewrites the code inside the holder's own object from 5 to 2. The kind now agrees with
    // Folder while the object is still a DataCenter, so only the descriptor can tell them apart.
    static_cast<mob::DataCenter*>(forged.get())->mobType = vzm::inventory::mob_type::Folder;
    expectRefused([&] { converter->From<mob::Folder>(forged); });
}

// A clone that runs out of memory midway must report it by exception and give back the blocks it
// had already taken.
TEST_F(ConverterTest, AFailedCloneIsBadAlloc)
{
    mob::VirtualMachine vm;
    vm.productInfo.resize(2);
    vm.productInfo[1].name = u"a name long enough for a block of its own";
    // Counted after vm is filled, so the source's own blocks belong to the baseline and any
    // difference comes from the clone.
    const size_t live = services.allocator.LiveBlocks();
    services.allocator.FailAt(1);
    EXPECT_THROW(converter->ToNodeData(vm), std::bad_alloc);
    EXPECT_EQ(services.allocator.LiveBlocks(), live);
    // The next clone succeeds and frees what it took.
    {
        // The inner block ends the holder's life before the count is compared; otherwise its
        // blocks would still be live.
        const InfoHolder data = converter->ToNodeData(vm);
    }
    EXPECT_EQ(services.allocator.LiveBlocks(), live);
}

// --- storages ---------------------------------------------------------------------------

class StorageTest : public ConverterTest
{
protected:
    // The pointer's static type selects the storage variant, so a builder and an updater go
    // through the same helper.
    template <class T> std::shared_ptr<Storage<T>> Over(T* target)
    {
        return std::make_shared<Storage<T>>(&services.locator, target);
    }
    // Comparing this count before and after a call shows whether the call traced anything.
    size_t Lines() const { return services.tracer.Lines().size(); }
};

// Walks one tree through a builder: "vc" becomes the root before "a" is given a parent, because
// the fallback for an unknown parent needs a root.
TEST_F(StorageTest, TheBuilderVariant)
{
    objptr_t<vzm::inventory::IInventoryBuilder> builder = NewBuilder();
    const auto storage = Over(builder.get());
    storage->Add(string8_t("vc"));
    EXPECT_TRUE(services.Traced("Object 'vc' has been added to inventory."));
    storage->SetRoot(string8_t("vc"));
    EXPECT_TRUE(services.Traced("Object 'vc' has been set as root inventory object."));
    storage->Add(string8_t("a"));
    mob::Folder folder;
    folder.mobId = "a";
    storage->SetInfo(string8_t("a"), converter->ToNodeData(folder));
    EXPECT_EQ(KindOf(storage->GetInfo(string8_t("a"))), 2u);
    // An unknown parent in a tree with a root: under the root, one warning.
    storage->SetParent(string8_t("a"), string8_t("nowhere"));
    EXPECT_EQ(S(*storage->GetParent(string8_t("a"))), "vc");
    EXPECT_TRUE(services.Traced("Unable to set 'nowhere' as parent of 'a, change parent to root"));
    // Both the root and an unknown id give an empty result here, whereas GetInfo throws for an
    // unknown id.
    EXPECT_FALSE(storage->GetParent(string8_t("vc")));
    EXPECT_FALSE(storage->GetParent(string8_t("unknown")));
    const size_t before = Lines();
    storage->Delete(string8_t("a")); // nothing on a builder
    EXPECT_EQ(Lines(), before);
    // Both "vc" and "a" are still there, so Delete left the tree as it was.
    EXPECT_EQ(storage->GetAllIds().size(), 2u);
    try {
        storage->GetInfo(string8_t("unknown"));
        ADD_FAILURE();
    } catch (const pyx::CheckResultFailedException& e) {
        EXPECT_TRUE(Describes(e, u"Unable to get object with id 'unknown' from inventory."));
    }
    storage->Commit();
    EXPECT_TRUE(services.Traced("Inventory has been commited successfully."));

    vzm::inventory::IInventory* inventory = nullptr;
    storage->GetInventory(&inventory);
    ASSERT_NE(inventory, nullptr);
    // The caller receives a reference of its own and must release it. The variable keeps its old
    // value, so the null after the next call shows that the call wrote to it.
    inventory->Release();
    storage->GetInventory(&inventory);
    EXPECT_EQ(inventory, nullptr) << "the second call hands out nothing";
    EXPECT_THROW(storage->GetInventory(nullptr), pyx::InvalidArgumentException);
}

// An updater starts from the tree that a builder committed, and its own commit changes what the
// manager gives out.
TEST_F(StorageTest, TheUpdaterVariant)
{
    {
        // The test's own reference to the builder is a temporary that ends with this statement, so
        // the storage has to keep the builder alive for the calls below.
        const auto storage = Over(NewBuilder().get());
        storage->Add(string8_t("vc"));
        storage->SetRoot(string8_t("vc"));
        storage->Add(string8_t("a"));
        storage->SetParent(string8_t("a"), string8_t("vc"));
        storage->Commit();
    }
    objptr_t<vzm::inventory::IInventoryUpdater> updater;
    ASSERT_EQ(manager->CreateInventoryUpdater(updater.Ref()), pyx::sOK);
    const auto storage = Over(updater.get());
    EXPECT_EQ(S(*storage->GetRoot()), "vc");
    const size_t before = Lines();
    storage->SetRoot(string8_t("a")); // nothing on an updater
    EXPECT_EQ(Lines(), before);
    storage->Delete(string8_t("a"));
    EXPECT_TRUE(services.Traced("MobId 'a' has been deleted from inventory."));
    storage->Commit();
    // Reads through the manager, not the storage, to show that the deletion was published. Only
    // "vc" is left of the two ids.
    objptr_t<vzm::inventory::IInventory> current;
    ASSERT_EQ(manager->GetFullInventory(current.Ref()), pyx::sOK);
    pyx::types::vector_t<string8_t> ids;
    ASSERT_EQ(current->GetAllMobIds(ids), pyx::sOK);
    EXPECT_EQ(inventory_test::Ids(ids), std::vector<std::string>{"vc"});
}

// The counterpart of the fallback in the builder test: with no root to move the object under,
// SetParent throws.
TEST_F(StorageTest, WithoutARootAnUnknownParentFails)
{
    objptr_t<vzm::inventory::IInventoryBuilder> builder = NewBuilder();
    const auto storage = Over(builder.get());
    storage->Add(string8_t("a"));
    try {
        storage->SetParent(string8_t("a"), string8_t("nowhere"));
        ADD_FAILURE();
    } catch (const pyx::CheckResultFailedException& e) {
        // The exception keeps the inventory's result code, and its text names both ids.
        EXPECT_EQ(e.GetCode(), pyx::eNotFound);
        EXPECT_TRUE(Describes(e, u"Unable to set 'nowhere' as parent of 'a'."));
    }
}

} // namespace
