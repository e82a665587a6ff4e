// The inventory structures through the module's descriptors: defaults and
// helper objects, copies and comparisons by the engine, derived objects
// held through their root, and every structure stored into the in-memory
// storage and read back.
#include "inventory_module.h"

#include <inventory_schema/structures.h>

#include <pyx/anydescrptr.h>
#include <pyx/metamodule.h>
#include <pyx/results.h>
#include <pyx/schema_frame.h>
#include <pyx/serializer.h>
#include <pyx/storage_serializer.h>
#include <pyx/string.h>
#include <pyx/variant.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using inventory_test::DescriptorOf;
using inventory_test::kId;
using pyx::objptr_t;
using pyx::SerObjDescriptorEntry;
using pyx::string16_t;
using pyx::types::string8_t;
using testsupport::MemoryStorage;
using namespace vzm::inventory;
using namespace vzm::inventory::mob_info;
using namespace vzm::inventory::detail;

// Builds a fixed identifier from `seed`, so calls with the same seed agree and small different
// seeds differ in every field. Guid(2) gives Data1 0x02040608, Data2 0x0508, Data3 0x070A and
// Data4 running from 0x02 to 0x09.
pyx::guid_t Guid(uint8_t seed)
{
    pyx::guid_t guid;
    guid.Data1 = 0x01020304u * seed;
    guid.Data2 = static_cast<uint16_t>(0x0506u + seed);
    guid.Data3 = static_cast<uint16_t>(0x0708u + seed);
    // The cast keeps the low byte, so the run of bytes wraps past 0xFF once the seed exceeds 248.
    for (uint8_t i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<uint8_t>(seed + i);
    return guid;
}

ProductInfo Product(const char16_t* name, const char16_t* vendor, const char16_t* version)
{
    ProductInfo product;
    product.name = name;
    product.vendor = vendor;
    product.version = version;
    return product;
}

// Non-Latin product and host names travel as UTF-16 code units unchanged.
VirtualMachine SampleVm()
{
    // Every call builds the same value from constants, with no clock or random input. The copy
    // test relies on that when it compares its source with a second, fresh sample.
    VirtualMachine vm;
    vm.mobId = "vm-17";
    vm.mobType = mob_type::VirtualMachine;
    vm.name = u"Сервер приложений";
    DiskInfo disk;
    disk.sizeMB = 40960;
    disk.freeMB = 1024;
    vm.diskInfo.push_back(disk);
    vm.guestOs.fullName = "Debian GNU/Linux 12 (64-bit)";
    vm.guestOs.guestTypeId = "debian12_64Guest";
    vm.guestOs.isServer = true;
    NicInfo nic;
    nic.connected = true;
    nic.networkName = "VM Network";
    nic.macAddr = "00:50:56:aa:bb:cc";
    nic.ipAddrs.push_back(string8_t("10.0.0.17"));
    nic.ipAddrs.push_back(string8_t("fe80::250:56ff:feaa:bbcc"));
    vm.nicInfo.push_back(nic);
    // Nonzero on purpose of the checks: a default machine has boot time 0, so a boot time lost on
    // the way would show up as a difference.
    vm.bootTime = pyx::datetime_t(0x01D9A1B2C3D4E5F6ull);
    // The three identifiers take seeds 1, 2 and 3, so one that is read back into another's place
    // does not compare equal.
    vm.uuid = Guid(1);
    vm.hostName = u"сервер-01";
    vm.productInfo.push_back(Product(u"Защита виртуальных сред", u"ヴァルドリン工房", u"5.0"));
    vm.productInfo.push_back(Product(u"Agent", u"Valdrin Works", u"5.0.0.17"));
    vm.isSVM = true;
    vm.powerState = power_state::PoweredOn;
    vm.instanceUuid = Guid(2);
    vm.locationId = Guid(3);
    vm.ipAddress = "10.0.0.17";
    vm.host = "host-9";
    vm.isTemplate = false;
    vm.isManaged = true;
    return vm;
}

Host SampleHost()
{
    Host host;
    host.mobId = "host-9";
    host.mobType = mob_type::Host;
    host.name = u"esx-9.example";
    host.ipAddr = "10.0.0.9";
    host.version = u"8.0.2";
    host.numCpus = 2;
    host.numCores = 32;
    host.cpuSpeedKHz = 2900000;
    host.memoryMB = 524288;
    host.powerState = power_state::Standby;
    return host;
}

VApp SampleVApp()
{
    VApp vapp;
    vapp.mobId = "resgroup-v5";
    vapp.mobType = mob_type::VApp;
    vapp.name = u"Приложение";
    vapp.isRoot = true;
    vapp.productInfo.push_back(Product(u"製品", u"供給者", u"1.2"));
    return vapp;
}

// The round-trip test picks parentsList[0], dataList[0] and dataList[1] out of this holder, so it
// needs at least one link and two data entries, in this order.
InventoryHolder SampleHolder()
{
    InventoryHolder holder;
    holder.rootId = "vc-1";
    holder.mobList.push_back(string8_t("vc-1"));
    holder.mobList.push_back(string8_t("vm-17"));
    InventoryHolderParents link;
    link.parent = "vc-1";
    link.child = "vm-17";
    holder.parentsList.push_back(link);
    InventoryHolderData text;
    text.mobId = "vm-17";
    text.propId = 7;
    text.data = pyx::types::variant_t(string16_t(u"значение"));
    holder.dataList.push_back(text);
    InventoryHolderData number;
    number.mobId = "vc-1";
    number.propId = 8;
    // The explicit uint32_t selects the variant's type; a bare 42 would be an int. With the string
    // entry above, the holder covers two kinds of variant content.
    number.data = pyx::types::variant_t(uint32_t{42});
    holder.dataList.push_back(number);
    return holder;
}

// A storage serializer and the engine's copy and compare, whose locator
// finds the module's descriptors.
class Structures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration has to succeed before any test runs, because the serializer created next
        // looks descriptors up through the same services. A fatal failure in SetUp makes the
        // framework skip the test body.
        ASSERT_TRUE(inventory_test::Module().RegisterDescriptors(inventory_test::kRegistryClassId,
                                                                 services.registry));
        ASSERT_EQ(pyx::StorageSerializer::Create(&services.locator, serializer.Ref()), pyx::sOK);
        // The same object under its concrete class, which the tests use for CopyStruct and
        // CompareStruct. The pointer owns nothing and is valid only while `serializer` keeps its
        // reference.
        engine = static_cast<pyx::StorageSerializer*>(serializer.get());
    }

    // Serializes into a fresh root and returns its text dump. The check is an EXPECT because
    // ASSERT macros cannot be used in a function that returns a value; after a failure the caller
    // still gets whatever was written.
    std::string Store(const void* structure, const SerObjDescriptorEntry* descriptor)
    {
        objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
        EXPECT_EQ(serializer->SerializeObject(root.get(), structure, descriptor), pyx::sOK);
        return root->Dump();
    }

    // Stores `original`, reads it into a T the serializer creates, compares
    // the two through the engine and stores the copy again.
    template <class T> void CheckRoundTrip(const T& original)
    {
        const SerObjDescriptorEntry* descriptor = DescriptorOf<T>();
        ASSERT_NE(descriptor, nullptr);
        // Many structure types pass through this template, so the descriptor's name is added to
        // each failure message to tell them apart.
        SCOPED_TRACE(descriptor->name);
        objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
        ASSERT_EQ(serializer->SerializeObject(root.get(), &original, descriptor), pyx::sOK);
        // A null pointer asks the serializer to allocate the object itself, which is why this
        // function has to destroy and free it at the end.
        void* created = nullptr;
        ASSERT_EQ(serializer->DeserializeObject(root.get(), &created, descriptor), pyx::sOK);
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(engine->CompareStruct(descriptor, &original, created), pyx::sOK);
        // A second check that does not depend on CompareStruct: the copy must also produce the
        // same dump as the original did.
        EXPECT_EQ(Store(created, descriptor), root->Dump());
        // Destroy runs only the destructor and leaves the memory block, so Free has to follow, in
        // that order and on the allocator the serializer took the block from.
        descriptor->helper->Destroy(created);
        services.allocator.Free(created);
    }

    // Declared before `serializer` so that it is destroyed after it: members go in reverse order,
    // and the serializer was created with this object's locator.
    testsupport::SerializationServices services;
    objptr_t<pyx::IStorageSerializer> serializer;
    pyx::StorageSerializer* engine = nullptr;
};

TEST_F(Structures, HelpersCreateDefaultsWithTheStructuresSize)
{
    for (const SerObjDescriptorEntry* entry :
         inventory_test::Module().Descriptors(inventory_test::kRegistryClassId)) {
        SCOPED_TRACE(entry->name);
        testsupport::CountingAllocator allocator;
        // A null source asks for a default object; a pointer to an existing structure would be
        // copied instead, as the held-object test does.
        void* object = entry->helper->Create(nullptr, &allocator);
        ASSERT_NE(object, nullptr);
        // Ties the size written in the descriptor to the block the helper really requests, so an
        // entry that states another structure's size fails here.
        EXPECT_EQ(allocator.BlockSize(object), entry->size);
        entry->helper->Destroy(object);
        allocator.Free(object);

        // With the allocator refusing every request, Create must answer null. The count after it
        // covers both attempts: the first object was given back and the failed one left nothing
        // behind.
        allocator.FailAll(true);
        EXPECT_EQ(entry->helper->Create(nullptr, &allocator), nullptr);
        allocator.FailAll(false);
        EXPECT_EQ(allocator.LiveBlocks(), 0u);

        // Structures are copied, never moved.
        EXPECT_FALSE(entry->helper->Move(nullptr, nullptr));
    }
}

TEST_F(Structures, PowerStateDefaultsToUnknownAndTimesToZero)
{
    // Construct builds in memory the caller supplies, so the buffer needs the structure's size and
    // alignment. No allocator is involved, and later Destroy is called without Free.
    alignas(VirtualMachine) unsigned char vmPlace[sizeof(VirtualMachine)];
    DescriptorOf<VirtualMachine>()->helper->Construct(vmPlace, nullptr);
    auto* vm = std::launder(reinterpret_cast<VirtualMachine*>(vmPlace));
    // Compared with the plain number, not the enumerator, because the number itself is what gets
    // stored; the stored-form test expects the same 4.
    EXPECT_EQ(vm->powerState, 4u);
    EXPECT_EQ(vm->bootTime.GetValue(), 0u);
    EXPECT_EQ(vm->mobType, mob_type::NotSet);
    EXPECT_TRUE(vm->uuid == pyx::guid_t());
    EXPECT_FALSE(vm->isSVM || vm->isTemplate || vm->isManaged);
    DescriptorOf<VirtualMachine>()->helper->Destroy(vm);

    testsupport::CountingAllocator allocator;
    void* host = DescriptorOf<Host>()->helper->Create(nullptr, &allocator);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(static_cast<Host*>(host)->powerState, 4u);
    DescriptorOf<Host>()->helper->Destroy(host);
    allocator.Free(host);

    EXPECT_EQ(MobProperties().lastOdsScanDate.GetValue(), 0u);
}

TEST_F(Structures, CopyOfAVirtualMachineSharesNothingWithItsSource)
{
    const VirtualMachine source = SampleVm();
    const SerObjDescriptorEntry* descriptor = DescriptorOf<VirtualMachine>();

    // The helper's copy construction and the engine's copy alike.
    alignas(VirtualMachine) unsigned char place[sizeof(VirtualMachine)];
    descriptor->helper->Construct(place, &source);
    auto* copy = std::launder(reinterpret_cast<VirtualMachine*>(place));
    // Unlike the helper, which constructs in raw memory, CopyStruct writes into an object that
    // already exists, so the target is default-constructed first.
    VirtualMachine engineCopy;
    ASSERT_EQ(engine->CopyStruct(descriptor, &source, &engineCopy), pyx::sOK);

    for (VirtualMachine* target : {copy, &engineCopy}) {
        // Equality is checked before anything is changed, so the later sFalse can only come from
        // the changes below.
        ASSERT_EQ(engine->CompareStruct(descriptor, &source, target), pyx::sOK);
        // The changes reach different depths: a nested structure, list elements, a list inside a
        // list element and a raw byte array. A copy that shared any of these would alter `source`
        // too.
        target->guestOs.fullName = "changed";
        target->diskInfo[0].sizeMB = 1;
        target->nicInfo[0].ipAddrs.push_back(string8_t("10.9.9.9"));
        target->productInfo[0].name = u"changed";
        // Flipping all bits guarantees a different byte: Guid(1) ends in 0x08, which becomes 0xF7.
        target->uuid.Data4[7] ^= 0xFF;
        EXPECT_EQ(engine->CompareStruct(descriptor, &source, target), pyx::sFalse);
    }
    // Comparing `source` with a copy could miss a shared change, so it is compared with a newly
    // built sample instead.
    const VirtualMachine pristine = SampleVm();
    EXPECT_EQ(engine->CompareStruct(descriptor, &source, &pristine), pyx::sOK)
        << "the source is unchanged";
    // The object in the byte buffer needs an explicit destructor call; `engineCopy` is destroyed
    // by its scope.
    descriptor->helper->Destroy(copy);
}

TEST_F(Structures, RootHelperDestroysADerivedObjectThroughTheVirtualDestructor)
{
    // A separate allocator for the host name alone, so its block count is not mixed with the
    // object's own block.
    testsupport::CountingAllocator strings;
    void* object = DescriptorOf<VirtualMachine>()->helper->Create(nullptr, &services.allocator);
    ASSERT_NE(object, nullptr);
    auto* vm = static_cast<VirtualMachine*>(object);
    vm->hostName = string16_t(u"a host name too long for the inline buffer",
                              pyx::Allocator<char16_t>(&strings));
    // Makes sure the text really went to the heap through `strings`; otherwise the zero count
    // after Destroy would prove nothing.
    ASSERT_EQ(strings.LiveBlocks(), 1u);

    // Only the derived destructor knows the host name.
    MobInfoBase* root = vm;
    DescriptorOf<MobInfoBase>()->helper->Destroy(root);
    EXPECT_EQ(strings.LiveBlocks(), 0u);
    // Freed through the address that Create returned, not through the base pointer.
    services.allocator.Free(object);
}

// A holder of one inventory object of any kind, as a structure of another
// module would describe it: by the root's type id only.
struct AnyMob
{
    pyx::anydescrptr_holder_t<void> object;
};
constexpr pyx::types::serid_t kAnyMobId = 0x7E57A001u;

TEST_F(Structures, HeldObjectComesBackAsItsOwnDerivedKind)
{
    const pyx::SerObjFieldRecord fields[] = {
        pyx::SerHolderField(kId<MobInfoBase>, "object", &AnyMob::object),
        pyx::SerFieldTableEnd(),
    };
    const SerObjDescriptorEntry anyMob{kAnyMobId, "AnyMob", sizeof(AnyMob), fields,
                                       pyx::SerObjDescriptorImpl<AnyMob>::Instance()};
    const SerObjDescriptorEntry* vmDescriptor = DescriptorOf<VirtualMachine>();

    AnyMob stored;
    const VirtualMachine vm = SampleVm();
    // The holder receives the copy together with its descriptor and allocator, which is what it
    // needs to destroy and free the object on reset.
    stored.object.Take(vmDescriptor->helper->Create(&vm, &services.allocator), vmDescriptor,
                       &services.allocator);
    objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
    ASSERT_EQ(serializer->SerializeObject(root.get(), &stored, &anyMob), pyx::sOK);
    // The field table names only the root's type id, so the stored data itself has to say which
    // derived kind was held.
    EXPECT_NE(root->Dump().find("unique_id=u32:2963323786"), std::string::npos) << root->Dump();

    {
        AnyMob restored;
        // Here the pointer already names an object, so the serializer fills `restored` and does
        // not allocate one. The inner scope then releases the restored machine before blocks are
        // counted.
        void* into = &restored;
        ASSERT_EQ(serializer->DeserializeObject(root.get(), &into, &anyMob), pyx::sOK);
        ASSERT_NE(restored.object.get(), nullptr);
        EXPECT_EQ(restored.object.descriptor(), vmDescriptor);
        EXPECT_EQ(engine->CompareStruct(vmDescriptor, &vm, restored.object.get()), pyx::sOK);
        // The base's members come back through the base chain.
        const auto* base = static_cast<const MobInfoBase*>(
            static_cast<const VirtualMachine*>(restored.object.get()));
        EXPECT_TRUE(base->name == string16_t(u"Сервер приложений"));
        EXPECT_EQ(base->mobType, mob_type::VirtualMachine);
    }
    // `stored` is still in scope, so its machine has to be released by hand before the count below
    // can be zero.
    stored.object.reset();
    EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
}

TEST_F(Structures, EveryStructureComesBackAsItWasStored)
{
    // The element belongs to a temporary holder, which lives until the end of the full expression
    // and so outlasts the call.
    CheckRoundTrip(SampleHolder().parentsList[0]);
    CheckRoundTrip(SampleHolder().dataList[0]);
    CheckRoundTrip(SampleHolder().dataList[1]);
    CheckRoundTrip(SampleHolder());
    MobProperties properties;
    properties.profileId = 3;
    properties.lastOdsScanDate = pyx::datetime_t(0x01DA000000000000ull);
    properties.dangerLevel = 2;
    properties.isEpsecDriverOnline = true;
    CheckRoundTrip(properties);
    // The cast makes T the root type, so the root's own descriptor is used and only the root's
    // members are stored and compared. The complete host follows further down.
    CheckRoundTrip(static_cast<const MobInfoBase&>(SampleHost()));
    ComputeResource cluster;
    cluster.mobId = "domain-c7";
    cluster.mobType = mob_type::ComputeResource;
    cluster.isCluster = true;
    cluster.hosts.push_back(string8_t("host-9"));
    CheckRoundTrip(cluster);
    DataCenter dc;
    dc.mobId = "datacenter-2";
    dc.name = u"ЦОД";
    CheckRoundTrip(dc);
    CheckRoundTrip(SampleVm().diskInfo[0]);
    Folder folder;
    folder.mobId = "group-v3";
    CheckRoundTrip(folder);
    CheckRoundTrip(SampleHost());
    CheckRoundTrip(SampleVm().nicInfo[0]);
    CheckRoundTrip(SampleVm().guestOs);
    CheckRoundTrip(SampleVm().productInfo[0]);
    ResourcePool pool;
    pool.mobId = "resgroup-8";
    pool.isRoot = true;
    CheckRoundTrip(pool);
    CheckRoundTrip(SampleVApp());
    VirtualInfrastructure root;
    root.mobId = "vc-1";
    // This structure's uuid is text, unlike the binary guid of a virtual machine.
    root.uuid = "6a1b2c3d-0000-4000-8000-00000000000a";
    root.infrastructureId = "infra-1";
    CheckRoundTrip(root);
    CheckRoundTrip(SampleVm());
    EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
}

TEST_F(Structures, StoredFormCarriesBaseMembersNamesAndRawIdentifiers)
{
    // Store takes an untyped address, so the sample needs a named variable.
    const VApp sampleVApp = SampleVApp();
    const std::string vapp = Store(&sampleVApp, DescriptorOf<VApp>());
    // isRoot and the root's members through the chain VApp -> ResourcePool
    // -> MobInfoBase, under their member names.
    for (const char* part : {"mobId=s8:\"resgroup-v5\"", "mobType=", "name=s16:\"Приложение\"",
                             "isRoot=b:1", "productInfo{0000{", "name=s16:\"製品\""})
        EXPECT_NE(vapp.find(part), std::string::npos) << part << " in " << vapp;

    const VirtualMachine sampleVm = SampleVm();
    // The identifiers are looked up by member name only, not by value. The search is
    // case-sensitive, so "uuid=" is not satisfied by "instanceUuid=".
    const std::string vm = Store(&sampleVm, DescriptorOf<VirtualMachine>());
    for (const char* part : {"guestOs{", "fullName=s8:\"Debian GNU/Linux 12 (64-bit)\"",
                             "vendor=s16:\"ヴァルドリン工房\"",
                             "uuid=", "instanceUuid=", "locationId=", "powerState="})
        EXPECT_NE(vm.find(part), std::string::npos) << part << " in " << vm;

    // A default machine stores power state 4.
    VirtualMachine fresh;
    objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
    ASSERT_EQ(serializer->SerializeObject(root.get(), &fresh, DescriptorOf<VirtualMachine>()),
              pyx::sOK);
    EXPECT_NE(root->Dump().find("powerState=i32:4"), std::string::npos) << root->Dump();
}

} // namespace
