// The structures of vzm_external_schema in use: their defaults, the scan
// task's working time, the task settings and the empty settings through a
// storage, and the SVM call results.
#include "schema_modules.h"

#include <vzm_external_schema/gui_calls.h>
#include <vzm_external_schema/proxy_settings.h>
#include <vzm_external_schema/structures.h>

#include <pyx/descriptor.h>
#include <pyx/metamodule.h>
#include <pyx/results.h>
#include <pyx/storage_serializer.h>

#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using pyx::objptr_t;
using pyx::SerObjDescriptorEntry;
using schema_test::kId;
using schema_test::ModuleDescriptor;
using testsupport::MemoryStorage;
namespace task = vzm::vm_list_scanner_task;
namespace calls = vzm::conn::gui_calls;
namespace ip = vzm::ip_processor;
namespace ps = vzm::profile_store;
namespace pi = vzm::product_info;

// --- defaults ------------------------------------------------------------------------

// A default T made through its descriptor's helper, as the engine makes one.
template <class T> struct Created
{
    // By default the descriptor is looked up by T's type id. A type the module does not list needs
    // its entry passed in, as CallResults does for VirtualMachine.
    explicit Created(const SerObjDescriptorEntry* entry = ModuleDescriptor(kId<T>))
        : descriptor(entry)
    {
        // Without a descriptor nothing is created and object stays null, so each test asserts on
        // object before it reads any field.
        if (descriptor)
            object = static_cast<T*>(descriptor->helper->Create(nullptr, &allocator));
    }
    ~Created()
    {
        // The destructor undoes Create in two steps: Destroy ends the object's life while its
        // memory is still valid, and only then does the memory go back to the allocator it came
        // from.
        if (object) {
            descriptor->helper->Destroy(object);
            allocator.Free(object);
        }
    }
    // Create takes its memory from here and the destructor returns it here. As a member, the
    // allocator is still alive while the destructor's body runs.
    testsupport::CountingAllocator allocator;
    const SerObjDescriptorEntry* descriptor;
    T* object = nullptr;
};

// Nearly every field starts as zero, empty or false. The two exceptions checked here are
// forInfectedOffline, which starts at 5, and stoppingType, which starts at 1.
TEST(Defaults, ScanTaskSettings)
{
    Created<task::VmListScannerTaskSettings> created;
    ASSERT_NE(created.object, nullptr);
    const task::VmListScannerTaskSettings& s = *created.object;
    EXPECT_EQ(s.version, 0u);
    EXPECT_TRUE(s.productInfo.productName.empty());
    EXPECT_TRUE(s.infrastructureName.empty());
    EXPECT_TRUE(s.infrastructureId.empty());
    EXPECT_EQ(s.scanScopeType, 0u);
    EXPECT_TRUE(s.objectsToScan.empty() && s.objectsToExclude.empty() && s.nsxGroupsToScan.empty());
    EXPECT_EQ(s.avSettings.scanLevel, 0u);
    EXPECT_EQ(s.avSettings.actions.forInfected, 0u);
    // Unlike forInfected just above, the offline action does not start at zero, so code that fills
    // only forInfected leaves the two different.
    EXPECT_EQ(s.avSettings.actions.forInfectedOffline, 5u);
    EXPECT_EQ(s.workDuration, 0u);
    EXPECT_EQ(s.stoppingType, 1u);
    EXPECT_FALSE(s.isTargetedScan || s.isDetachebleScan || s.scanOfflineVms || s.scanVmTemplates ||
                 s.isTenantTask || s.scanAllIntaro);
    EXPECT_TRUE(s.scanTarget.items.empty());
    EXPECT_TRUE(s.fileFilter.paths.empty() && s.fileFilter.excludeMasks.empty() &&
                s.fileFilter.extensions.empty());
    EXPECT_TRUE(s.taskId.empty() && s.taskName.empty() && s.tenantId.empty());
    EXPECT_TRUE(s.infraObjectsToScan.empty() && s.infraObjectsToExclude.empty() &&
                s.infraNsxGroupsToScan.empty());
}

// The defaults that are not zero matter most here: UseHardLinks is on, blockTimeout is 1 and the
// URL filter's action is Automatic, while the switches that enable a feature start off.
TEST(Defaults, NetworkProtectionAndProxySettings)
{
    Created<vzm::QBSettings> qb;
    ASSERT_NE(qb.object, nullptr);
    EXPECT_TRUE(qb.object->QBStoragePath.empty());
    EXPECT_EQ(qb.object->MaxStorageSize, 0u);
    EXPECT_EQ(qb.object->MaxLifeTime, 0u);
    EXPECT_FALSE(qb.object->StoreNewObjects);
    EXPECT_TRUE(qb.object->UseHardLinks);

    Created<vzm::NetAttackBlockerSettings> blocker;
    ASSERT_NE(blocker.object, nullptr);
    EXPECT_FALSE(blocker.object->enabled || blocker.object->block);
    EXPECT_EQ(blocker.object->blockTimeout, 1u);
    EXPECT_TRUE(blocker.object->whiteList.empty());

    Created<vzm::NetUrlFilterSettings> urls;
    ASSERT_NE(urls.object, nullptr);
    EXPECT_EQ(urls.object->action, vzm::url_filter_action::Automatic);
    EXPECT_FALSE(urls.object->enabled || urls.object->antiphishingEnabled ||
                 urls.object->wmufEnabled || urls.object->wmufAdwareEnabled ||
                 urls.object->wmufOtherEnabled);

    Created<network_services::HttpProxySettings> proxy;
    ASSERT_NE(proxy.object, nullptr);
    EXPECT_TRUE(proxy.object->Host.empty());
    EXPECT_EQ(proxy.object->Port, 0u);
    // An unset AuthorizationSettings must show in both ways a caller can ask: it is false as a
    // condition and its type id is 0.
    EXPECT_FALSE(proxy.object->AuthorizationSettings);
    EXPECT_EQ(proxy.object->AuthorizationSettings.type_id(), 0u);
}

TEST(Defaults, CallResults)
{
    // Unlisted: reached through the list that holds it.
    Created<calls::VirtualMachine> vm(
        schema_test::ElementDescriptor<calls::VirtualMachinesList>(0));
    ASSERT_NE(vm.object, nullptr);
    const calls::VirtualMachine& v = *vm.object;
    EXPECT_TRUE(v.vmId.empty() && v.ipAddress.empty() && v.osType.empty() && v.osName.empty());
    EXPECT_TRUE(v.vmName.empty() && v.vmPath.empty() && v.tenantId.empty() && v.tenantName.empty());
    EXPECT_EQ(v.platformType, 0u);

    Created<ip::FilterEntry> filter;
    ASSERT_NE(filter.object, nullptr);
    EXPECT_EQ(filter.object->vlanTag, 0u);
    EXPECT_TRUE(filter.object->addr.empty());
    // The times are compared as raw numbers through GetValue, where 0 is the value of a time
    // nobody has set.
    EXPECT_EQ(filter.object->blockBeg.GetValue(), 0u);
    EXPECT_EQ(filter.object->blockEnd.GetValue(), 0u);

    Created<calls::SVMInfo> info;
    ASSERT_NE(info.object, nullptr);
    EXPECT_EQ(info.object->protectionType, 0u);
}

// --- working time ------------------------------------------------------------------------

TEST(WorkDuration, SecondsAreStoredAsMillisecondsAndWhatWouldWrapIsRefused)
{
    // One call of SetWorkDurationSeconds: the input, the expected result and what must be in the
    // field afterwards.
    struct Row
    {
        uint64_t seconds;
        pyx::result_t result;
        uint32_t stored; // workDuration afterwards; it starts at 7000
    };
    // The accepted rows end at 4,294,967 s, whose 4,294,967,000 ms still fit under 4,294,967,295.
    // UINT32_MAX fits in 32 bits itself but its product does not, and UINT64_MAX times 1000 would
    // wrap even in 64 bits, so a check made after multiplying could miss it.
    const Row rows[] = {
        {0u, pyx::sOK, 0u},
        {1u, pyx::sOK, 1000u},
        {3600u, pyx::sOK, 3600000u},
        {4294967u, pyx::sOK, 4294967000u},
        // 4,294,968 s is 4,294,968,000 ms: above 2^32 - 1, it would wrap to 704.
        {4294968u, pyx::eInvalidArgument, 7000u},
        {UINT32_MAX, pyx::eInvalidArgument, 7000u},
        {UINT64_MAX, pyx::eInvalidArgument, 7000u},
    };
    // This is 4,294,967,295 / 1000 rounded down, the largest whole number of seconds whose
    // milliseconds fit in 32 bits.
    EXPECT_EQ(task::kMaxWorkDurationSeconds, 4294967u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seconds);
        task::VmListScannerTaskSettings settings;
        // No accepted row stores 7000, so finding it afterwards proves that a refused call left
        // the field alone instead of writing zero or a wrapped value.
        settings.workDuration = 7000u;
        EXPECT_EQ(task::SetWorkDurationSeconds(settings, row.seconds), row.result);
        EXPECT_EQ(settings.workDuration, row.stored);
        // Reading back divides by 1000: the row of 3600 s gives 3600 again, and a refused row
        // gives 7 from the untouched 7000.
        EXPECT_EQ(task::GetWorkDurationSeconds(settings), row.stored / 1000u);
    }
}

// --- through a storage --------------------------------------------------------------------

// The product information is vzm_policy_schema's; the test describes it
// itself so that it does not depend on that module.
const pyx::SerObjFieldRecord kLocalizedNameFields[] = {
    pyx::SerPlainField(0x21, "lang", &pi::LocalizedProductName::lang),
    pyx::SerPlainField(0x40, "name", &pi::LocalizedProductName::name),
    pyx::SerFieldTableEnd(),
};
// The descriptor is tied to the field table above, which has to close with the end record because
// the table carries no count.
const SerObjDescriptorEntry kLocalizedName =
    pyx::SerDescriptorEntry<pi::LocalizedProductName>("LocalizedProductName", kLocalizedNameFields);
// productName is a vector of structures and names its element by type id only. The element's
// descriptor must therefore be made known separately, which SetUp does before anything is stored.
const pyx::SerObjFieldRecord kProductInfoFields[] = {
    pyx::SerVectorField(kId<pi::LocalizedProductName>, "productName", pyx::serflags::StructVector,
                        &pi::VzmProductInfo::productName),
    pyx::SerFieldTableEnd(),
};
const SerObjDescriptorEntry kProductInfo =
    pyx::SerDescriptorEntry<pi::VzmProductInfo>("VzmProductInfo", kProductInfoFields);

// Gives each test a serializer whose services already know the structures that the scan task
// settings borrow from other modules. A new member type from another module has to be added to
// SetUp as well.
class Storage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two product structures become known in different ways: the localized name through
        // the descriptor pointer of its type, the product information through the registry.
        pyx::SetSerObjDescriptorPointer<pi::LocalizedProductName>(kLocalizedName);
        services.registry.Register(&kProductInfo);
        // These seven types make up the avSettings, scanTarget and fileFilter members, including
        // the structures nested in them.
        for (const pyx::types::serid_t id :
             {kId<ps::AvProtectionSettings>, kId<ps::AvScanSettings>, kId<ps::AvProtectionActions>,
              kId<ps::ScanTarget>, kId<ps::ScanTargetItem>, kId<ps::FileFilterProfile>,
              kId<ps::FileFilterPath>}) {
            // The entries come from the profile store module itself, so a change to its field
            // tables takes part in these tests without a copy to keep in step.
            const SerObjDescriptorEntry* entry = testsupport::ModuleDescriptor(
                schema_test::ProfileStore(), schema_test::kProfileStoreRegistryClassId, id);
            // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
            // null serializer.
            ASSERT_NE(entry, nullptr) << id;
            services.registry.Register(entry);
        }
        serializer = new pyx::StorageSerializer(&services.locator);
    }

    // Stores the structure into a fresh root and returns the root's text, so that two structures
    // can be compared as strings. A failed store is reported with EXPECT because the fatal ASSERT
    // macros cannot be used in a function that returns a value.
    std::string Store(const void* structure, const SerObjDescriptorEntry* descriptor)
    {
        objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
        EXPECT_EQ(serializer->SerializeObject(root.get(), structure, descriptor), pyx::sOK);
        return root->Dump();
    }

    // Declared before the serializer and so destroyed after it: the serializer was built on this
    // object's locator.
    testsupport::SerializationServices services;
    objptr_t<pyx::StorageSerializer> serializer;
};

// A round trip through the storage. The values are chosen to differ from the defaults, so a field
// that is not written or not read back shows up as a difference.
TEST_F(Storage, ScanTaskSettingsFindTheOtherModulesMembersByTypeId)
{
    const SerObjDescriptorEntry* descriptor = ModuleDescriptor<task::VmListScannerTaskSettings>();
    ASSERT_NE(descriptor, nullptr);
    task::VmListScannerTaskSettings settings;
    settings.version = 3;
    pi::LocalizedProductName name;
    name.lang = "en";
    name.name = u"Vezmir";
    settings.productInfo.productName.push_back(name);
    settings.infrastructureName = u"Lab";
    settings.infrastructureId = "infra-1";
    settings.scanScopeType = 2;
    settings.nsxGroupsToScan.push_back("securitygroup-10");
    // The largest 32-bit value has to survive storing, since the settings converter takes it as
    // the mark of a custom scan level.
    settings.avSettings.scanLevel = 0xFFFFFFFFu;
    settings.avSettings.scanSettings.scanOLE = true;
    // 5400 s are held as 5,400,000 ms, the number looked for in the stored text and in the
    // restored structure below.
    ASSERT_EQ(task::SetWorkDurationSeconds(settings, 5400u), pyx::sOK);
    // The default is 1, so a restored 0 can only have come from the storage.
    settings.stoppingType = 0;
    settings.isTargetedScan = true;
    ps::ScanTargetItem target;
    target.targetType = ps::scan_target_type::Directory;
    target.targetName = u"/var/lib";
    settings.scanTarget.items.push_back(target);
    settings.fileFilter.excludeMasks.push_back(u"*.iso");
    settings.taskId = u"task-1";
    settings.tenantId = u"tenant-1";
    settings.isTenantTask = true;
    task::InfrastructureMobIdsAssignment objects;
    objects.infrastructureId = "infra-1";
    objects.mobIds.push_back("host-9");
    settings.infraObjectsToExclude.push_back(objects);
    task::InfrastructureNsxGroupsAssignment groups;
    groups.infrastructureId = "infra-2";
    groups.nsxGroups.push_back("securitygroup-11");
    settings.infraNsxGroupsToScan.push_back(groups);

    const std::string stored = Store(&settings, descriptor);
    // One value is looked for from each source: the task's own field, the product information and
    // the profile store. A member whose descriptor was not found could not put its text here.
    EXPECT_NE(stored.find("workDuration=i32:5400000"), std::string::npos) << stored;
    EXPECT_NE(stored.find("name=s16:\"Vezmir\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("targetName=s16:\"/var/lib\""), std::string::npos) << stored;

    objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
    ASSERT_EQ(serializer->SerializeObject(root.get(), &settings, descriptor), pyx::sOK);
    task::VmListScannerTaskSettings restored;
    // A pointer that is already set makes the call fill that structure; the next test passes null
    // and gets a newly created one.
    void* into = &restored;
    ASSERT_EQ(serializer->DeserializeObject(root.get(), &into, descriptor), pyx::sOK);
    // This comparison relies on the same descriptor as the storing, so a field missing from the
    // table would escape it. The checks that follow read some members directly.
    EXPECT_EQ(serializer->CompareStruct(descriptor, &settings, &restored), pyx::sOK);
    EXPECT_EQ(restored.workDuration, 5400000u);
    EXPECT_EQ(restored.stoppingType, 0u);
    ASSERT_EQ(restored.infraNsxGroupsToScan.size(), 1u);
    EXPECT_TRUE(restored.infraNsxGroupsToScan[0].nsxGroups[0] ==
                pyx::types::string8_t("securitygroup-11"));
    // Storing the restored copy must give the same text again, which also covers the fields not
    // checked one by one.
    EXPECT_EQ(Store(&restored, descriptor), stored);
}

TEST_F(Storage, UpdateAndRollbackSettingsConvertToAndFromNothing)
{
    // Two type ids share this check because both describe a structure without fields.
    for (const pyx::types::serid_t id : {0x804ee3bcu, 0xea9280b9u}) {
        SCOPED_TRACE(id);
        const SerObjDescriptorEntry* descriptor = ModuleDescriptor(id);
        ASSERT_NE(descriptor, nullptr);
        // The very first record is the end of the table, so the descriptor has no field to store
        // or to read.
        EXPECT_TRUE(pyx::SerIsTableEnd(descriptor->fields[0]));
        objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
        // One object can stand in for both ids, as no field of it is ever read.
        vzm::services::stubs::UpdateSettings nothing;
        ASSERT_EQ(serializer->SerializeObject(root.get(), &nothing, descriptor), pyx::sOK);
        // Only the type id is written.
        EXPECT_EQ(root->Dump().find(";"), std::string::npos) << root->Dump();
        // Starting from null asks the serializer to create the object. The test then owns it and
        // has to destroy it and free it through the allocator of the services.
        void* created = nullptr;
        ASSERT_EQ(serializer->DeserializeObject(root.get(), &created, descriptor), pyx::sOK);
        ASSERT_NE(created, nullptr);
        descriptor->helper->Destroy(created);
        services.allocator.Free(created);
    }
    // The count is taken after both passes, when every object created in the loop must have been
    // given back.
    EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
}

TEST_F(Storage, BlockedAddressesKeepTheirBytesAndTimes)
{
    const SerObjDescriptorEntry* descriptor = ModuleDescriptor<calls::BlockedIpsList>();
    ASSERT_NE(descriptor, nullptr);
    calls::BlockedIpsList list;
    ip::FilterEntry entry;
    entry.vlanTag = 12;
    for (const uint8_t b : {192, 168, 0, 7})
        entry.addr.push_back(b);
    entry.blockBeg = pyx::datetime_t(133000000000000000ull);
    // The end lies 600,000,000 after the beginning, so an end wrongly filled from blockBeg would
    // fail the last check.
    entry.blockEnd = pyx::datetime_t(133000000600000000ull);
    list.blocked.push_back(entry);

    objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
    ASSERT_EQ(serializer->SerializeObject(root.get(), &list, descriptor), pyx::sOK);
    calls::BlockedIpsList restored;
    void* into = &restored;
    ASSERT_EQ(serializer->DeserializeObject(root.get(), &into, descriptor), pyx::sOK);
    ASSERT_EQ(restored.blocked.size(), 1u);
    EXPECT_EQ(restored.blocked[0].vlanTag, 12u);
    // The size is asserted first because the next line reads index 3.
    ASSERT_EQ(restored.blocked[0].addr.size(), 4u);
    EXPECT_EQ(restored.blocked[0].addr[3], 7u);
    EXPECT_EQ(restored.blocked[0].blockEnd.GetValue(), 133000000600000000ull);
}

} // namespace
