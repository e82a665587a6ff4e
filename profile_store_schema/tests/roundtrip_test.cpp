// Profiles and protection policies through the engine with the module's
// descriptors: stored into the in-memory storage and read back, copied and
// compared field by field; and the Brenn exclusions import over the real
// file-filter profile.
#include "schema_module.h"

#include <profile_store_schema/structures.h>

#include <brixel/brenn_serializable.h>
#include <pyx/results.h>
#include <pyx/storage_serializer.h>

#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vzm::profile_store;
using pyx::objptr_t;
using pyx::SerObjDescriptorEntry;
using schema_test::kId;
using schema_test::ModuleDescriptor;
using schema_test::S16;
using schema_test::S8;
using testsupport::MemoryStorage;

// GoogleTest builds a new Engine for each test, so every test starts with its own registry and its
// own serializer. Tests that need no engine, such as the import one at the end, use plain TEST
// instead.
class Engine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The NSX assignment and its item are absent because the module's registry does not list
        // them. The engine reaches them through the descriptor of InfrastructureProfileAssignment,
        // which is listed here.
        const pyx::types::serid_t listed[] = {
            kId<AvScanSettings>,
            kId<AvProtectionActions>,
            kId<AvProtectionSettings>,
            kId<AdvancedAvSettings>,
            kId<MonitorAvSettings>,
            kId<ScannerAvSettings>,
            kId<GlobalAvSettings>,
            kId<FileFilterPath>,
            kId<FileFilterProfile>,
            kId<ScanArea>,
            kId<Profile>,
            kId<ProfileSettings>,
            kId<ProfileAssignmentContainer>,
            kId<InfrastructureProfileAssignment>,
            kId<ManagedObjectProfileAssignment>,
            kId<ProfilesContainer>,
            kId<ProtectionPolicy>,
            kId<ScanTargetItem>,
            kId<ScanTarget>,
        };
        for (const pyx::types::serid_t id : listed) {
            const SerObjDescriptorEntry* entry = ModuleDescriptor(id);
            // A fatal failure here leaves SetUp before the serializer exists. GoogleTest then
            // skips the test body, so no test runs with a null serializer. The id is printed to
            // show which type had no descriptor.
            ASSERT_NE(entry, nullptr) << id;
            services.registry.Register(entry);
        }
        serializer = new pyx::StorageSerializer(&services.locator);
    }

    // Serializes into a new root and returns its dump, so two structures can be compared as text
    // without relying on CompareStruct.
    std::string Store(const void* structure, const SerObjDescriptorEntry* descriptor)
    {
        objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
        // EXPECT is needed here because the ASSERT macros return without a value, which a function
        // returning std::string cannot do. After a failure the dump is still returned and the test
        // goes on.
        EXPECT_EQ(serializer->SerializeObject(root.get(), structure, descriptor), pyx::sOK);
        return root->Dump();
    }

    // Declared before the serializer and so destroyed after it, since members go in reverse order.
    // The serializer is built with a pointer to the locator inside this object.
    testsupport::SerializationServices services;
    objptr_t<pyx::StorageSerializer> serializer;
};

TEST_F(Engine, ProfileKeepsItsSettingsIdAndNameThroughAStorage)
{
    const SerObjDescriptorEntry* descriptor = ModuleDescriptor<Profile>();
    ASSERT_NE(descriptor, nullptr);
    const Profile original = schema_test::SampleProfile();

    objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
    ASSERT_EQ(serializer->SerializeObject(root.get(), &original, descriptor), pyx::sOK);
    const std::string stored = root->Dump();
    // The base's members lie beside the profile's own, under their names.
    EXPECT_NE(stored.find("protectionSettings{"), std::string::npos) << stored;
    // This member sits two levels down, in protectionSettings.actions, so finding it shows that
    // nested structures are written out too.
    EXPECT_NE(stored.find("forInfectedOffline="), std::string::npos) << stored;
    EXPECT_NE(stored.find("id=s8:\"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}\""), std::string::npos)
        << stored;
    EXPECT_NE(stored.find("networkDisks=b:1"), std::string::npos) << stored;

    Profile restored;
    // DeserializeObject takes the address of a pointer to the target. The pointer is aimed at the
    // local object, and the checks below read that object directly.
    void* into = &restored;
    ASSERT_EQ(serializer->DeserializeObject(root.get(), &into, descriptor), pyx::sOK);
    EXPECT_EQ(serializer->CompareStruct(descriptor, &original, &restored), pyx::sOK);
    // The comparison above works from the same descriptor that did the storing and reading. These
    // direct checks of single members do not depend on it.
    EXPECT_TRUE(restored.id == original.id);
    EXPECT_TRUE(restored.name == original.name);
    EXPECT_EQ(restored.protectionSettings.actions.forInfectedOffline, actions_for_infected::Pass);
    // The size is asserted first because the next two lines index element 0, which must exist.
    ASSERT_EQ(restored.fileFilter.paths.size(), 1u);
    EXPECT_TRUE(restored.fileFilter.paths[0].isRecursive);
    EXPECT_TRUE(restored.fileFilter.paths[0].path == S16(u"C:\\Windows\\Temp\\"));
    // Storing the restored profile again must give the same text, which also covers the members
    // not checked one by one above.
    EXPECT_EQ(Store(&restored, descriptor), stored);
}

TEST_F(Engine, ProtectionPolicyCopiedThroughItsDescriptorComparesEqual)
{
    const SerObjDescriptorEntry* descriptor = ModuleDescriptor<ProtectionPolicy>();
    ASSERT_NE(descriptor, nullptr);
    const ProtectionPolicy source = schema_test::SamplePolicy();

    // Into a default policy and over a different filled one.
    ProtectionPolicy fresh;
    // This target starts with one profile where the source has two, and with no NSX items where
    // the source has two. The copy therefore has to grow lists that already hold other content,
    // while the default policy starts from nothing.
    ProtectionPolicy other = schema_test::SamplePolicy();
    other.profiles.profiles.resize(1);
    // Index 1 is the NSX assignment, because SamplePolicy adds the one by objects first.
    // Reordering the sample would break this line and the change to items[1] further down.
    other.profileAssignments.profilesAssignedToInfrastructures[1]
        .nsxProfileAssignments.items.clear();
    for (ProtectionPolicy* target : {&fresh, &other}) {
        ASSERT_EQ(serializer->CopyStruct(descriptor, &source, target), pyx::sOK);
        EXPECT_EQ(serializer->CompareStruct(descriptor, &source, target), pyx::sOK);
        EXPECT_EQ(Store(target, descriptor), Store(&source, descriptor));
    }

    // A difference deep in a nested list, in a preset array element, and in
    // the last member is seen.
    ProtectionPolicy changed = fresh;
    // Only the second item of the list changes, from "serviceprofile-2" to "serviceprofile-9", so
    // a comparison that stopped at list sizes or first elements would miss it.
    changed.profileAssignments.profilesAssignedToInfrastructures[1]
        .nsxProfileAssignments.items[1]
        .nsxProfileId = S16(u"serviceprofile-9");
    EXPECT_EQ(serializer->CompareStruct(descriptor, &source, &changed), pyx::sFalse);
    // Going back to the equal copy first makes the tenant id the only difference, so the second
    // sFalse cannot come from the earlier change.
    changed = fresh;
    changed.tenantId = S16(u"tenant-43");
    EXPECT_EQ(serializer->CompareStruct(descriptor, &source, &changed), pyx::sFalse);

    const SerObjDescriptorEntry* monitorDescriptor = ModuleDescriptor<MonitorAvSettings>();
    MonitorAvSettings monitor;
    // Elements 1 and 2 are changed in different members, so a copy that handled only the first
    // element of the array would be caught.
    monitor.scanSettings[2].maxRecursionDepth = 4;
    monitor.scanSettings[1].detectFilter = 63;
    MonitorAvSettings monitorCopy;
    ASSERT_EQ(serializer->CopyStruct(monitorDescriptor, &monitor, &monitorCopy), pyx::sOK);
    EXPECT_EQ(monitorCopy.scanSettings[2].maxRecursionDepth, 4u);
    EXPECT_EQ(monitorCopy.scanSettings[1].detectFilter, 63u);
    EXPECT_EQ(serializer->CompareStruct(monitorDescriptor, &monitor, &monitorCopy), pyx::sOK);
    // Element 0 was left at its defaults in both objects, so this one flag is the only difference
    // and the result must turn from sOK to sFalse.
    monitorCopy.scanSettings[0].scanOLE = true;
    EXPECT_EQ(serializer->CompareStruct(monitorDescriptor, &monitor, &monitorCopy), pyx::sFalse);
}

TEST_F(Engine, ThePresetArrayIsStoredAsThreeElements)
{
    const SerObjDescriptorEntry* descriptor = ModuleDescriptor<ScannerAvSettings>();
    ScannerAvSettings scanner;
    scanner.recommendedScanLevel = av_scan_level::High;
    scanner.scanSettings[2].nmrMode = 7;
    scanner.bypassEpsecCache = true;
    objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
    ASSERT_EQ(serializer->SerializeObject(root.get(), &scanner, descriptor), pyx::sOK);

    ScannerAvSettings restored;
    void* into = &restored;
    ASSERT_EQ(serializer->DeserializeObject(root.get(), &into, descriptor), pyx::sOK);
    // The level set as av_scan_level::High is expected back as the plain number 2.
    EXPECT_EQ(restored.recommendedScanLevel, 2u);
    EXPECT_EQ(restored.scanSettings[2].nmrMode, 7u);
    // Element 0 was never set, so 0 here together with 7 in element 2 shows that the elements keep
    // their positions in storage.
    EXPECT_EQ(restored.scanSettings[0].nmrMode, 0u);
    EXPECT_TRUE(restored.bypassEpsecCache);
    // The test never sets this member, so 5 is the value that a default ScannerAvSettings carries,
    // and the round trip must keep it.
    EXPECT_EQ(restored.actions.forInfectedOffline, 5u);
}

// The import is written against any profile with "paths" and
// "excludeMasks"; here it is instantiated with the real structure. Without
// the Brenn core it fails and leaves the profile as it was.
TEST(BrennImport, WorksOnTheRealFileFilterProfile)
{
    // The expected failure depends on there being no core, so the test stops at once if a root is
    // present.
    ASSERT_EQ(BrennRoot, nullptr);
    FileFilterProfile profile;
    profile.isCaseSensitive = true;
    profile.extensions.push_back(S16(u"exe"));
    FileFilterPath path;
    path.path = S16(u"/tmp/");
    profile.paths.push_back(path);
    // Each list gets exactly one entry, so the size checks after the import would notice a list
    // that was cleared as well as one that was added to.
    profile.excludeMasks.push_back(S16(u"*.log"));

    EXPECT_EQ(ImportBrennExclusions(S16(u"/nonexistent/exclusions.dat"), profile),
              pyx::eUnexpected);
    EXPECT_TRUE(profile.isCaseSensitive);
    ASSERT_EQ(profile.paths.size(), 1u);
    EXPECT_TRUE(profile.paths[0].path == S16(u"/tmp/"));
    ASSERT_EQ(profile.excludeMasks.size(), 1u);
    EXPECT_EQ(profile.extensions.size(), 1u);
}

} // namespace
