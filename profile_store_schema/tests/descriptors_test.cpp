// The descriptor entries and field tables of profile_store_schema against the
// structures as the compiler lays them out, the defaults of the structures
// and what the module's helpers make of them.
#include "schema_module.h"
#include <testsupport/field_expect.h>

#include <profile_store_schema/structures.h>

#include <pyx/descriptor.h>
#include <pyx/results.h>

#include <testsupport/counting_allocator.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vzm::profile_store;
using schema_test::kId;
using schema_test::ModuleDescriptor;
using testsupport::Array;
using testsupport::BasePart;
using testsupport::Embedded;
using testsupport::FieldExpect;
using testsupport::Plain;
using testsupport::Scalars;
using testsupport::Structs;

// The codes are literals and not taken from pyx::sertype, so a changed library constant makes the
// test fail instead of moving along with it. They pair with the field tables as follows: 0x26 with
// Bool, 0x0F with Byte, 0x12 with Int32, 0x21 with String8 and 0x40 with String16.
constexpr uint32_t kBool = 0x26, kUInt8 = 0x0F, kUInt32 = 0x12, kString = 0x21, kWide = 0x40;

// The expected name is the member's spelling, which is also how the field tables get theirs, so a
// renamed member changes both sides together. The codes are what the two sides state separately.
#define PLAIN(S, code, m) Plain(code, #m, &S::m)
#define EMBEDDED(S, m) Embedded(#m, &S::m)
// Unlike its namesake in the field tables, this macro takes no element type. The expectation has
// just the member pointer to go by, so a wrong element type given in a table shows up as a
// mismatch.
#define STRUCTS(S, m) Structs(#m, &S::m)
#define SCALARS(S, code, m) Scalars(code, #m, &S::m)
#define ARRAY(S, m) Array(#m, &S::m)

// What one descriptor entry should look like. The expectations come from the compiler's view of
// the structure and the lists in Cases, not from the descriptors being tested.
struct StructureCase
{
    const char* name;
    pyx::types::serid_t typeId;
    uint32_t size;
    // Holds the fields in stored order, since the position of a record is part of what is
    // compared. The end record of a field table has no counterpart in this list.
    std::vector<FieldExpect> fields;
};

// The id and size are taken from T, so the caller states just the name and the fields. The name is
// kept as a pointer, which suits the string literals passed here; a temporary string would leave
// it dangling.
template <class T> StructureCase Case(const char* name, std::vector<FieldExpect> fields)
{
    return StructureCase{name, kId<T>, static_cast<uint32_t>(sizeof(T)), std::move(fields)};
}

// Every structure of the module: its registered name and its fields in the
// stored order.
std::vector<StructureCase> Cases()
{
    // The first 19 cases stand in the order of the registry table and the two unlisted NSX
    // structures come last. The test finds each descriptor by type id, so the order of the cases
    // themselves does not affect the outcome; the order of the fields inside a case does.
    return {
        Case<AvScanSettings>("AvScanSettings",
                             {
                                 PLAIN(AvScanSettings, kBool, scanArchives),
                                 PLAIN(AvScanSettings, kBool, tryDeleteContainer),
                                 PLAIN(AvScanSettings, kBool, scanSfx),
                                 PLAIN(AvScanSettings, kBool, scanPacked),
                                 PLAIN(AvScanSettings, kBool, scanMailBases),
                                 PLAIN(AvScanSettings, kBool, scanPlainMail),
                                 PLAIN(AvScanSettings, kBool, scanOLE),
                                 PLAIN(AvScanSettings, kBool, treatMultiplePackedAsMalware),
                                 PLAIN(AvScanSettings, kUInt8, detectFilter),
                                 PLAIN(AvScanSettings, kBool, enablePackedObjectsSizeLimit),
                                 PLAIN(AvScanSettings, kUInt32, packedObjectsSizeLimit),
                                 PLAIN(AvScanSettings, kBool, enableObjectScanTimeLimit),
                                 PLAIN(AvScanSettings, kUInt32, objectScanTimeLimit),
                                 PLAIN(AvScanSettings, kBool, enableHeuristic),
                                 PLAIN(AvScanSettings, kUInt32, heuristicLevel),
                                 PLAIN(AvScanSettings, kUInt32, maxRecursionDepth),
                                 PLAIN(AvScanSettings, kBool, stopProcessingOnFirstDetect),
                                 PLAIN(AvScanSettings, kUInt32, nmrMode),
                             }),
        Case<AvProtectionActions>("AvProtectionActions",
                                  {
                                      PLAIN(AvProtectionActions, kUInt32, forInfected),
                                      PLAIN(AvProtectionActions, kUInt32, forInfectedOffline),
                                  }),
        Case<AvProtectionSettings>("AvProtectionSettings",
                                   {
                                       PLAIN(AvProtectionSettings, kUInt32, scanLevel),
                                       EMBEDDED(AvProtectionSettings, scanSettings),
                                       EMBEDDED(AvProtectionSettings, actions),
                                   }),
        Case<AdvancedAvSettings>("AdvancedAvSettings",
                                 {
                                     PLAIN(AdvancedAvSettings, kBool, treatInvalidPackedAsMalware),
                                     PLAIN(AdvancedAvSettings, kBool, treatMultiplePackedAsMalware),
                                 }),
        Case<MonitorAvSettings>("MonitorAvSettings",
                                {
                                    PLAIN(MonitorAvSettings, kUInt32, recommendedScanLevel),
                                    ARRAY(MonitorAvSettings, scanSettings),
                                    EMBEDDED(MonitorAvSettings, actions),
                                    EMBEDDED(MonitorAvSettings, scanArea),
                                    EMBEDDED(MonitorAvSettings, fileFilter),
                                }),
        Case<ScannerAvSettings>("ScannerAvSettings",
                                {
                                    PLAIN(ScannerAvSettings, kUInt32, recommendedScanLevel),
                                    ARRAY(ScannerAvSettings, scanSettings),
                                    EMBEDDED(ScannerAvSettings, actions),
                                    PLAIN(ScannerAvSettings, kBool, bypassEpsecCache),
                                }),
        Case<GlobalAvSettings>("GlobalAvSettings",
                               {
                                   EMBEDDED(GlobalAvSettings, advancedAvSettings),
                               }),
        Case<FileFilterPath>("FileFilterPath",
                             {
                                 PLAIN(FileFilterPath, kBool, isRecursive),
                                 PLAIN(FileFilterPath, kWide, path),
                             }),
        Case<FileFilterProfile>("FileFilterProfile",
                                {
                                    PLAIN(FileFilterProfile, kBool, isExtensionsExcluded),
                                    PLAIN(FileFilterProfile, kBool, isCaseSensitive),
                                    SCALARS(FileFilterProfile, kWide, extensions),
                                    STRUCTS(FileFilterProfile, paths),
                                    SCALARS(FileFilterProfile, kWide, excludeMasks),
                                }),
        Case<ScanArea>("ScanArea",
                       {
                           PLAIN(ScanArea, kBool, networkDisks),
                       }),
        Case<Profile>("Profile",
                      {
                          BasePart<ProfileSettings>(),
                          PLAIN(Profile, kString, id),
                          PLAIN(Profile, kWide, name),
                      }),
        Case<ProfileSettings>("ProfileSettings",
                              {
                                  EMBEDDED(ProfileSettings, protectionSettings),
                                  EMBEDDED(ProfileSettings, fileFilter),
                                  EMBEDDED(ProfileSettings, scanArea),
                              }),
        Case<ProfileAssignmentContainer>(
            "ProfileAssignmentContainer",
            {
                PLAIN(ProfileAssignmentContainer, kString, profileAssignedToIntaro),
                STRUCTS(ProfileAssignmentContainer, profilesAssignedToInfrastructures),
            }),
        Case<InfrastructureProfileAssignment>(
            "InfrastructureProfileAssignment",
            {
                PLAIN(InfrastructureProfileAssignment, kUInt32, assignmentType),
                PLAIN(InfrastructureProfileAssignment, kString, infrastructureId),
                STRUCTS(InfrastructureProfileAssignment, profileAssignments),
                EMBEDDED(InfrastructureProfileAssignment, nsxProfileAssignments),
            }),
        Case<ManagedObjectProfileAssignment>(
            "ManagedObjectProfileAssignment",
            {
                PLAIN(ManagedObjectProfileAssignment, kString, objectId),
                PLAIN(ManagedObjectProfileAssignment, kString, profileId),
            }),
        Case<ProfilesContainer>("ProfilesContainer",
                                {
                                    EMBEDDED(ProfilesContainer, mainProfile),
                                    STRUCTS(ProfilesContainer, profiles),
                                }),
        Case<ProtectionPolicy>("ProtectionPolicy",
                               {
                                   PLAIN(ProtectionPolicy, kBool, isOasEnabled),
                                   EMBEDDED(ProtectionPolicy, profiles),
                                   EMBEDDED(ProtectionPolicy, profileAssignments),
                                   EMBEDDED(ProtectionPolicy, advancedAvSettings),
                                   PLAIN(ProtectionPolicy, kBool, isTenant),
                                   PLAIN(ProtectionPolicy, kWide, tenantId),
                               }),
        Case<ScanTargetItem>("ScanTargetItem",
                             {
                                 PLAIN(ScanTargetItem, kUInt32, targetType),
                                 PLAIN(ScanTargetItem, kWide, targetName),
                             }),
        Case<ScanTarget>("ScanTarget",
                         {
                             STRUCTS(ScanTarget, items),
                         }),
        // Not listed by the registry: reached through their parents below.
        Case<NSXProfileAssignmentItem>("NSXProfileAssignmentItem",
                                       {
                                           PLAIN(NSXProfileAssignmentItem, kString, profileId),
                                           PLAIN(NSXProfileAssignmentItem, kWide, nsxProfileId),
                                       }),
        Case<NSXProfileAssignment>("NSXProfileAssignment",
                                   {
                                       STRUCTS(NSXProfileAssignment, items),
                                       PLAIN(NSXProfileAssignment, kString, defaultProfileId),
                                   }),
    };
}

// Walks the cases and compares each with the entry found by its type id. Because offsets and sizes
// come from the compiler, the test also notices a structure whose layout changed without its
// descriptor following.
TEST(Descriptors, EntriesAndFieldTablesAreTheCompilersLayout)
{
    const std::vector<StructureCase> cases = Cases();
    // Guards against a case lost from the list, which would otherwise pass unnoticed: 19 listed
    // structures and 2 unlisted ones make 21. A new structure needs both a case and a higher
    // number here.
    ASSERT_EQ(cases.size(), 21u);
    for (const StructureCase& c : cases) {
        // Puts the structure's name into each failure message of this round, as the checks below
        // are the same for all the cases.
        SCOPED_TRACE(c.name);
        const pyx::SerObjDescriptorEntry* entry = ModuleDescriptor(c.typeId);
        // For the two NSX structures a null answer from the registry is the expected result, so it
        // is checked first. The entry is then fetched by the other route, and the checks that
        // follow treat it like the rest.
        if (c.typeId == kId<NSXProfileAssignment> || c.typeId == kId<NSXProfileAssignmentItem>) {
            EXPECT_EQ(entry, nullptr);
            entry = schema_test::UnlistedDescriptor(c.typeId);
        }
        // An ASSERT, because the lines after it dereference the entry. It leaves the whole test,
        // so the cases after a missing descriptor are not examined in that run.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->typeId, c.typeId);
        // Compares the text and not the pointers, as the two literals live in different places.
        EXPECT_STREQ(entry->name, c.name);
        EXPECT_EQ(entry->size, c.size);
        // The helper creates, copies and destroys objects of the type; the tests of the defaults
        // below work through it.
        EXPECT_NE(entry->helper, nullptr);
        testsupport::ExpectFields(entry, c.fields);
    }
}

// Follows nested records and compares pointers, not contents: a second entry with equal fields
// would still fail. This shows that the descriptor pointers were set at load time and to the
// entries that the registry lists.
TEST(Descriptors, NestedRecordsNameTheModulesOwnEntries)
{
    // A type record points at the slot of the nested structure, and the slot
    // holds the very entry that the registry hands out.
    const pyx::SerObjDescriptorEntry* policy = ModuleDescriptor<ProtectionPolicy>();
    ASSERT_NE(policy, nullptr);
    // Record 1 is profiles, after isOasEnabled at 0; record 2 below is profileAssignments. The
    // indices depend on the order of the ProtectionPolicy table.
    EXPECT_EQ(pyx::SerTypeRecordDescriptor(policy->fields[1]),
              ModuleDescriptor<ProfilesContainer>());
    EXPECT_EQ(pyx::SerTypeRecordDescriptor(policy->fields[2]),
              ModuleDescriptor<ProfileAssignmentContainer>());
    const pyx::SerObjDescriptorEntry* profile = ModuleDescriptor<Profile>();
    ASSERT_NE(profile, nullptr);
    // Record 0 of Profile is the base part and not a named member, yet it resolves to a descriptor
    // just as an embedded structure does.
    EXPECT_EQ(pyx::SerTypeRecordDescriptor(profile->fields[0]),
              ModuleDescriptor<ProfileSettings>());
    const pyx::SerObjDescriptorEntry* element = nullptr;
    // Record 1 of MonitorAvSettings is the scanSettings array. An array record has a vector
    // helper, so the element's descriptor is asked of that helper and arrives through the output
    // parameter. The ASSERT on the result keeps the comparison below from running on a value that
    // was not delivered.
    ASSERT_EQ(static_cast<const pyx::SerVectorHelper*>(
                  ModuleDescriptor<MonitorAvSettings>()->fields[1].helper)
                  ->GetElementDescriptor(&element),
              pyx::sOK);
    EXPECT_EQ(element, ModuleDescriptor<AvScanSettings>());
}

// --- defaults ---------------------------------------------------------------------

// A default T made through its descriptor's helper, as the engine makes one.
template <class T> struct Created
{
    // A missing descriptor leaves object null, and so does a failed allocation, so each test
    // asserts on object before using it. The null first argument of Create asks for a default
    // object instead of a copy.
    Created()
    {
        descriptor = ModuleDescriptor<T>();
        if (descriptor)
            object = static_cast<T*>(descriptor->helper->Create(nullptr, &allocator));
    }
    // Ending the object and releasing its block are two steps, in this order, and the block goes
    // back to the allocator that supplied it. With a null object there is nothing to undo, and
    // descriptor may be null as well, so both steps sit behind the check.
    ~Created()
    {
        if (object) {
            descriptor->helper->Destroy(object);
            allocator.Free(object);
        }
    }
    // A member, so it is still alive while the destructor's body hands the block back to it.
    testsupport::CountingAllocator allocator;
    const pyx::SerObjDescriptorEntry* descriptor = nullptr;
    T* object = nullptr;
};

// Covers all 18 fields of the structure: twelve flags in one expression and six numbers one by
// one. A field added to AvScanSettings has to be added here too, or its default goes unchecked.
void ExpectAllZero(const AvScanSettings& s)
{
    // The flags are joined with ||, so one set flag fails the check, but the message does not tell
    // which one it was.
    EXPECT_FALSE(s.scanArchives || s.tryDeleteContainer || s.scanSfx || s.scanPacked ||
                 s.scanMailBases || s.scanPlainMail || s.scanOLE ||
                 s.treatMultiplePackedAsMalware || s.enablePackedObjectsSizeLimit ||
                 s.enableObjectScanTimeLimit || s.enableHeuristic || s.stopProcessingOnFirstDetect);
    EXPECT_EQ(s.detectFilter, 0u);
    EXPECT_EQ(s.packedObjectsSizeLimit, 0u);
    EXPECT_EQ(s.objectScanTimeLimit, 0u);
    EXPECT_EQ(s.heuristicLevel, 0u);
    EXPECT_EQ(s.maxRecursionDepth, 0u);
    EXPECT_EQ(s.nmrMode, 0u);
}
// Not all defaults are zero: forInfectedOffline starts at 5. An object made by clearing memory
// without running the constructor would hold 0 there and fail this check.
void ExpectDefaultActions(const AvProtectionActions& a)
{
    EXPECT_EQ(a.forInfected, 0u);        // Auto
    EXPECT_EQ(a.forInfectedOffline, 5u); // Block
}
// Both flags are off and the three lists are empty, so a default filter names no extension, path
// or mask.
void ExpectDefaultFilter(const FileFilterProfile& f)
{
    EXPECT_FALSE(f.isExtensionsExcluded);
    EXPECT_FALSE(f.isCaseSensitive);
    EXPECT_TRUE(f.extensions.empty());
    EXPECT_TRUE(f.paths.empty());
    EXPECT_TRUE(f.excludeMasks.empty());
}

// Looks at each settings structure on its own, made through its helper, so that the values come
// from the same construction path as the objects of the policy test below.
TEST(Defaults, ProtectionSettingsStartAtAutoAndBlock)
{
    Created<AvProtectionSettings> settings;
    ASSERT_NE(settings.object, nullptr);
    EXPECT_EQ(settings.object->scanLevel, 0u);
    ExpectAllZero(settings.object->scanSettings);
    ExpectDefaultActions(settings.object->actions);

    Created<MonitorAvSettings> monitor;
    ASSERT_NE(monitor.object, nullptr);
    EXPECT_EQ(monitor.object->recommendedScanLevel, 0u);
    // Goes through each array element, since a default that was applied to the first one alone
    // would otherwise be missed.
    for (const AvScanSettings& preset : monitor.object->scanSettings)
        ExpectAllZero(preset);
    // The value 5 has to appear here as well, which shows that the nested structure's own defaults
    // are applied inside the outer one.
    ExpectDefaultActions(monitor.object->actions);
    EXPECT_FALSE(monitor.object->scanArea.networkDisks);
    ExpectDefaultFilter(monitor.object->fileFilter);

    Created<ScannerAvSettings> scanner;
    ASSERT_NE(scanner.object, nullptr);
    for (const AvScanSettings& preset : scanner.object->scanSettings)
        ExpectAllZero(preset);
    ExpectDefaultActions(scanner.object->actions);
    EXPECT_FALSE(scanner.object->bypassEpsecCache);

    Created<ScanArea> area;
    ASSERT_NE(area.object, nullptr);
    EXPECT_FALSE(area.object->networkDisks);
}

// Creates one policy and checks the defaults through every level of nesting, down to the actions
// of the main profile.
TEST(Defaults, ProtectionPolicyIsEmptyWithDefaultMainProfile)
{
    Created<ProtectionPolicy> policy;
    ASSERT_NE(policy.object, nullptr);
    const ProtectionPolicy& p = *policy.object;
    EXPECT_FALSE(p.isOasEnabled);
    // The reference gives the main profile's settings a short name; nothing is copied.
    const ProfileSettings& main = p.profiles.mainProfile;
    EXPECT_EQ(main.protectionSettings.scanLevel, 0u);
    ExpectAllZero(main.protectionSettings.scanSettings);
    // Three levels below the policy the non-zero default must still be in place.
    ExpectDefaultActions(main.protectionSettings.actions);
    ExpectDefaultFilter(main.fileFilter);
    EXPECT_FALSE(main.scanArea.networkDisks);
    EXPECT_TRUE(p.profiles.profiles.empty());
    EXPECT_TRUE(p.profileAssignments.profileAssignedToIntaro.empty());
    EXPECT_TRUE(p.profileAssignments.profilesAssignedToInfrastructures.empty());
    EXPECT_FALSE(p.advancedAvSettings.treatInvalidPackedAsMalware);
    EXPECT_FALSE(p.advancedAvSettings.treatMultiplePackedAsMalware);
    EXPECT_FALSE(p.isTenant);
    EXPECT_TRUE(p.tenantId.empty());

    // This object and the scan target below are built directly and not through a helper. The
    // language accepts a const object without an initializer because the type itself gives its
    // members their defaults.
    const InfrastructureProfileAssignment assignment;
    EXPECT_EQ(assignment.assignmentType, 0u);
    EXPECT_TRUE(assignment.nsxProfileAssignments.items.empty());
    EXPECT_TRUE(assignment.nsxProfileAssignments.defaultProfileId.empty());
    const ScanTargetItem target;
    // Compared with the named constant, so the test pins the meaning of the default target and not
    // its number.
    EXPECT_EQ(target.targetType, scan_target_type::File);
    EXPECT_TRUE(target.targetName.empty());
}

// Takes one filled policy through the helper's whole cycle of copying, assigning, moving and
// destroying, and then through a failed allocation, with the allocator's count checked along the
// way.
TEST(Defaults, HelpersCopyAssignAndDestroyThroughTheAllocator)
{
    const pyx::SerObjDescriptorEntry* descriptor = ModuleDescriptor<ProtectionPolicy>();
    ASSERT_NE(descriptor, nullptr);
    const ProtectionPolicy source = schema_test::SamplePolicy();
    testsupport::CountingAllocator allocator;

    // With a non-null first argument Create makes a copy of that object in memory from the given
    // allocator.
    void* copy = descriptor->helper->Create(&source, &allocator);
    ASSERT_NE(copy, nullptr);
    // One block is live although the copy holds filled vectors, so the allocator supplies just the
    // object's own storage, and what the members own is allocated elsewhere.
    EXPECT_EQ(allocator.LiveBlocks(), 1u);
    const ProtectionPolicy& c = *static_cast<const ProtectionPolicy*>(copy);
    EXPECT_TRUE(c.isOasEnabled);
    // An ASSERT, because element 1 is read on the next line. The same holds for the size 2
    // required of the assignments below.
    ASSERT_EQ(c.profiles.profiles.size(), source.profiles.profiles.size());
    EXPECT_TRUE(c.profiles.profiles[1].name == source.profiles.profiles[1].name);
    ASSERT_EQ(c.profileAssignments.profilesAssignedToInfrastructures.size(), 2u);
    // Reaches a vector within a structure within a vector, so a copy that stopped at the outer
    // level would be noticed here.
    EXPECT_EQ(c.profileAssignments.profilesAssignedToInfrastructures[1]
                  .nsxProfileAssignments.items.size(),
              2u);

    ProtectionPolicy target;
    // The source comes first and the destination second. The target already exists, so this
    // assigns to a living object and takes no block from the allocator.
    descriptor->helper->CopyAssign(copy, &target);
    EXPECT_TRUE(target.tenantId == source.tenantId);
    // The helper reports false for a move of this structure, so a caller has to look at the result
    // before counting on a move. The copy remains an object that must be destroyed, as happens
    // next.
    EXPECT_FALSE(descriptor->helper->Move(copy, &target));

    // Destroy ends the object and leaves its block allocated; Free returns the block. The count
    // checked below reaches 0 after both.
    descriptor->helper->Destroy(copy);
    allocator.Free(copy);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);

    // No memory: no object.
    allocator.FailAt(1);
    // The first allocation after FailAt(1) is made to fail, and Create answers with null. The
    // count below stays at 0, so the failed attempt leaves no block behind.
    EXPECT_EQ(descriptor->helper->Create(nullptr, &allocator), nullptr);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

} // namespace
