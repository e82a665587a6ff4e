// The descriptor entries and field tables of vzm_external_schema against the
// structures as the compiler lays them out, and the module's registry and
// entry.
#include "schema_modules.h"
#include <testsupport/field_expect.h>

#include <vzm_external_schema/gui_calls.h>
#include <vzm_external_schema/proxy_settings.h>
#include <vzm_external_schema/structures.h>

#include <pyx/objptr.h>
#include <pyx/results.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pyx::objptr_t;
using pyx::SerObjDescriptorEntry;
using pyx::types::serid_t;
using schema_test::kId;
using schema_test::ModuleDescriptor;
using testsupport::BasePart;
using testsupport::Embedded;
using testsupport::FieldExpect;
using testsupport::Plain;
using testsupport::Scalars;
using testsupport::Secret;
using testsupport::Structs;
namespace task = vzm::vm_list_scanner_task;
namespace calls = vzm::conn::gui_calls;
namespace ip = vzm::ip_processor;
namespace ns = network_services;

// Builds a list of expected structures from the C++ headers and compares each one with the
// descriptor that the loaded schema module returns. The type codes and macros below feed Cases(),
// whose rows a single test walks, finding most entries by type id and three through a parent's
// vector field. A second test looks closer at the members described elsewhere, a fixture checks
// the registry's ids and their order, and the last test drives the module's object factory.
// Everything shares one loaded module, so objects must be released before the unload check can
// pass.
constexpr uint32_t kBool = 0x26, kUInt8 = 0x0F, kUInt16 = 0x11, kUInt32 = 0x12, kUInt64 = 0x13,
                   kString = 0x21, kDateTime = 0x27, kWide = 0x40;

// The member name is used twice, as text and as a member pointer, so an expected row cannot name
// one member and measure another. Renaming a C++ member changes the expected field name too, and
// the comparison then fails until the module's table carries the same name.
#define PLAIN(S, code, m) Plain(code, #m, &S::m)
#define EMBEDDED(S, m) Embedded(#m, &S::m)
#define STRUCTS(S, m) Structs(#m, &S::m)
#define SCALARS(S, code, m) Scalars(code, #m, &S::m)

// One expected structure. The values come from this test's own compilation of the headers, so they
// are independent of what the module's tables say.
struct StructureCase
{
    // Compared with the entry's name and also used as the trace label, so a failure inside the
    // shared loop says which structure it belongs to.
    const char* name;
    serid_t typeId;
    uint32_t size;
    // In table order, counted from zero. A derived structure starts with the row for its base, and
    // an empty list stands for a structure without fields.
    std::vector<FieldExpect> fields;
    // Element structures that only their parents' records reach: {parent,
    // field index}.
    const SerObjDescriptorEntry* (*unlisted)();
};

// Takes the id and the size from T, which leaves the name and the field list as the parts written
// by hand. A structure that the registry lists leaves `unlisted` null; for the others it is a
// function and not a ready pointer, so building the list looks nothing up in the module.
template <class T>
StructureCase Case(const char* name, std::vector<FieldExpect> fields,
                   const SerObjDescriptorEntry* (*unlisted)() = nullptr)
{
    return StructureCase{name, kId<T>, static_cast<uint32_t>(sizeof(T)), std::move(fields),
                         unlisted};
}

// The scan task's members that other modules describe.
const std::vector<serid_t> kForeign = {0x7c70ce6au, 0x4c388e5fu, 0x372a7b7au, 0x01c129bbu};

// Row order matters beyond the comparison itself. In the scan task's list infraObjectsToScan is
// row 22 and infraNsxGroupsToScan row 24, counting from zero, and the lambdas of the two
// assignment structures reach their entries through exactly those indices. The table of foreign
// members in the next test uses 1, 8, 15 and 16 in the same way. A field inserted near the top
// shifts all of these, so they have to be changed together.
std::vector<StructureCase> Cases()
{
    using T = task::VmListScannerTaskSettings;
    // The macros cover ordinary members, scalar and structure vectors, and embedded structures.
    // The credentials holder of HttpProxySettings fits none of them, so its row is spelled out:
    // type 0x7ed0b3d0, which is also the ninth id in kListed, that of HttpAuthorizationSettings,
    // with the size of the holder and not of the credentials.
    return {
        Case<T>("VmListScannerTaskSettings",
                {
                    PLAIN(T, kUInt32, version),
                    EMBEDDED(T, productInfo),
                    PLAIN(T, kWide, infrastructureName),
                    PLAIN(T, kString, infrastructureId),
                    PLAIN(T, kUInt32, scanScopeType),
                    SCALARS(T, kString, objectsToScan),
                    SCALARS(T, kString, objectsToExclude),
                    SCALARS(T, kString, nsxGroupsToScan),
                    EMBEDDED(T, avSettings),
                    PLAIN(T, kUInt32, workDuration),
                    PLAIN(T, kUInt32, stoppingType),
                    PLAIN(T, kBool, isTargetedScan),
                    PLAIN(T, kBool, isDetachebleScan),
                    PLAIN(T, kBool, scanOfflineVms),
                    PLAIN(T, kBool, scanVmTemplates),
                    EMBEDDED(T, scanTarget),
                    EMBEDDED(T, fileFilter),
                    PLAIN(T, kWide, taskId),
                    PLAIN(T, kWide, taskName),
                    PLAIN(T, kWide, tenantId),
                    PLAIN(T, kBool, isTenantTask),
                    PLAIN(T, kBool, scanAllIntaro),
                    STRUCTS(T, infraObjectsToScan),
                    STRUCTS(T, infraObjectsToExclude),
                    STRUCTS(T, infraNsxGroupsToScan),
                }),
        Case<task::InfrastructureMobIdsAssignment>(
            "InfrastructureMobIdsAssignment",
            {
                PLAIN(task::InfrastructureMobIdsAssignment, kString, infrastructureId),
                SCALARS(task::InfrastructureMobIdsAssignment, kString, mobIds),
            },
            [] { return schema_test::ElementDescriptor<T>(22); }),
        Case<task::InfrastructureNsxGroupsAssignment>(
            "InfrastructureNsxGroupsAssignment",
            {
                PLAIN(task::InfrastructureNsxGroupsAssignment, kString, infrastructureId),
                SCALARS(task::InfrastructureNsxGroupsAssignment, kString, nsxGroups),
            },
            [] { return schema_test::ElementDescriptor<T>(24); }),
        Case<vzm::QBSettings>("QBSettings",
                              {
                                  PLAIN(vzm::QBSettings, kWide, QBStoragePath),
                                  PLAIN(vzm::QBSettings, kUInt64, MaxStorageSize),
                                  PLAIN(vzm::QBSettings, kUInt64, MaxLifeTime),
                                  PLAIN(vzm::QBSettings, kBool, StoreNewObjects),
                                  PLAIN(vzm::QBSettings, kBool, UseHardLinks),
                              }),
        Case<vzm::IdsWhiteListItem>("IdsWhiteListItem",
                                    {
                                        PLAIN(vzm::IdsWhiteListItem, kUInt32, ipv4),
                                        PLAIN(vzm::IdsWhiteListItem, kWide, comment),
                                        PLAIN(vzm::IdsWhiteListItem, kUInt16, vlanID),
                                    }),
        Case<vzm::NetAttackBlockerSettings>(
            "NetAttackBlockerSettings",
            {
                PLAIN(vzm::NetAttackBlockerSettings, kBool, enabled),
                PLAIN(vzm::NetAttackBlockerSettings, kBool, block),
                PLAIN(vzm::NetAttackBlockerSettings, kUInt32, blockTimeout),
                STRUCTS(vzm::NetAttackBlockerSettings, whiteList),
            }),
        Case<vzm::UrlFilterWhiteListItem>("UrlFilterWhiteListItem",
                                          {
                                              PLAIN(vzm::UrlFilterWhiteListItem, kWide, url),
                                          }),
        Case<vzm::NetUrlFilterSettings>(
            "NetUrlFilterSettings",
            {
                PLAIN(vzm::NetUrlFilterSettings, kUInt32, action),
                STRUCTS(vzm::NetUrlFilterSettings, whiteList),
                PLAIN(vzm::NetUrlFilterSettings, kBool, enabled),
                PLAIN(vzm::NetUrlFilterSettings, kBool, antiphishingEnabled),
                PLAIN(vzm::NetUrlFilterSettings, kBool, wmufEnabled),
                PLAIN(vzm::NetUrlFilterSettings, kBool, wmufAdwareEnabled),
                PLAIN(vzm::NetUrlFilterSettings, kBool, wmufOtherEnabled),
            }),
        Case<vzm::services::stubs::UpdateSettings>("UpdateSettings", {}),
        Case<vzm::services::stubs::RollbackSettings>("RollbackSettings", {}),
        Case<ns::HttpAuthorizationSettings>("HttpAuthorizationSettings", {}),
        Case<ns::HttpProxyBasicAuthorization>(
            "HttpProxyBasicAuthorization",
            {
                BasePart<ns::HttpAuthorizationSettings>(),
                PLAIN(ns::HttpProxyBasicAuthorization, kString, UserName),
                Secret(PLAIN(ns::HttpProxyBasicAuthorization, kString, Password)),
            }),
        Case<ns::HttpProxyNtlmAuthorization>(
            "HttpProxyNtlmAuthorization",
            {
                BasePart<ns::HttpAuthorizationSettings>(),
                PLAIN(ns::HttpProxyNtlmAuthorization, kWide, UserName),
                PLAIN(ns::HttpProxyNtlmAuthorization, kWide, DomainName),
                Secret(PLAIN(ns::HttpProxyNtlmAuthorization, kWide, Password)),
            }),
        Case<ns::HttpProxySettings>(
            "HttpProxySettings",
            {
                PLAIN(ns::HttpProxySettings, kString, Host),
                PLAIN(ns::HttpProxySettings, kUInt32, Port),
                // The object holder: its type is the base of the credentials.
                FieldExpect{0x7ed0b3d0u, "AuthorizationSettings", 0x00030000u,
                            testsupport::OffsetOf(&ns::HttpProxySettings::AuthorizationSettings),
                            static_cast<uint32_t>(sizeof(vzm::SharedStructHolder)),
                            testsupport::HelperKind::None, 0u},
            }),
        Case<calls::VirtualMachinesList>("VirtualMachinesList",
                                         {
                                             STRUCTS(calls::VirtualMachinesList, data),
                                         }),
        Case<calls::SVMInfo>("SVMInfo",
                             {
                                 PLAIN(calls::SVMInfo, kUInt32, protectionType),
                             }),
        Case<ip::FilterEntry>("FilterEntry",
                              {
                                  PLAIN(ip::FilterEntry, kUInt16, vlanTag),
                                  SCALARS(ip::FilterEntry, kUInt8, addr),
                                  PLAIN(ip::FilterEntry, kDateTime, blockBeg),
                                  PLAIN(ip::FilterEntry, kDateTime, blockEnd),
                              }),
        Case<ip::EndpointEntry>("EndpointEntry",
                                {
                                    PLAIN(ip::EndpointEntry, kUInt16, vlanTag),
                                    SCALARS(ip::EndpointEntry, kUInt8, addr),
                                }),
        Case<calls::BlockedIpsList>("BlockedIpsList",
                                    {
                                        STRUCTS(calls::BlockedIpsList, blocked),
                                    }),
        Case<calls::UnblockIpsList>("UnblockIpsList",
                                    {
                                        STRUCTS(calls::UnblockIpsList, unblock),
                                    }),
        Case<calls::VirtualMachine>(
            "VirtualMachine",
            {
                PLAIN(calls::VirtualMachine, kString, vmId),
                PLAIN(calls::VirtualMachine, kString, ipAddress),
                PLAIN(calls::VirtualMachine, kString, osType),
                PLAIN(calls::VirtualMachine, kString, osName),
                PLAIN(calls::VirtualMachine, kWide, vmName),
                PLAIN(calls::VirtualMachine, kWide, vmPath),
                PLAIN(calls::VirtualMachine, kWide, tenantId),
                PLAIN(calls::VirtualMachine, kWide, tenantName),
                PLAIN(calls::VirtualMachine, kUInt32, platformType),
            },
            [] { return schema_test::ElementDescriptor<calls::VirtualMachinesList>(0); }),
    };
}

// Runs every case through the same checks. The order inside the loop matters: the entry is settled
// first, then its own members are compared, then its field table.
TEST(Descriptors, EntriesAndFieldTablesAreTheCompilersLayout)
{
    const std::vector<StructureCase> cases = Cases();
    // 18 structures from the registry plus the three that carry an `unlisted` function. A new
    // structure needs a case here as well as a new count.
    ASSERT_EQ(cases.size(), 21u);
    for (const StructureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up for unlisted structures too, because their absence from the registry is part
        // of what is checked.
        const SerObjDescriptorEntry* entry = ModuleDescriptor(c.typeId);
        // The first lookup has to come back null before the entry is fetched through the parent.
        // If such a structure were added to the registry, this expectation would fail even though
        // the layout still matched.
        if (c.unlisted) {
            EXPECT_EQ(entry, nullptr) << "not in the registry";
            entry = c.unlisted();
        }
        // Fatal, since the lines below dereference the entry. It ends the whole test, so the cases
        // after a missing entry are not reported in that run.
        ASSERT_NE(entry, nullptr);
        // Carries most weight for entries reached by field index. Index 24 used in place of 22
        // would yield the entry of InfrastructureNsxGroupsAssignment, and the id and the name
        // would both disagree with the case.
        EXPECT_EQ(entry->typeId, c.typeId);
        // Compares characters, because the module's string and the test's literal are separate
        // objects with different addresses.
        EXPECT_STREQ(entry->name, c.name);
        EXPECT_EQ(entry->size, c.size);
        EXPECT_NE(entry->helper, nullptr);
        // The foreign ids go along with every case, although the scan task is the one structure
        // here with embedded members.
        testsupport::ExpectFields(entry, c.fields, kForeign);
    }
}

// What the engine needs of a member that another module describes: its
// type id, its size in the type record, and an empty slot, so that the
// descriptor is looked up by type id.
TEST(Descriptors, TheScanTaskNamesOtherModulesMembersByTypeIdOnly)
{
    // Looks the parent up by type, which goes through the same registry as the lookup by id.
    const SerObjDescriptorEntry* entry = ModuleDescriptor<task::VmListScannerTaskSettings>();
    ASSERT_NE(entry, nullptr);
    // An expected foreign member. The name guards the index: if the table shifts, the name
    // comparison fails and shows that the row is wrong, not the member.
    struct Foreign
    {
        uint32_t index;
        const char* name;
        serid_t typeId;
        uint32_t size;
    };
    // Sizes come from the headers this test includes, while the ids are written as literals, the
    // same four as in kForeign.
    const Foreign foreign[] = {
        {1, "productInfo", 0x7c70ce6au,
         static_cast<uint32_t>(sizeof(vzm::product_info::VzmProductInfo))},
        {8, "avSettings", 0x4c388e5fu,
         static_cast<uint32_t>(sizeof(vzm::profile_store::AvProtectionSettings))},
        {15, "scanTarget", 0x372a7b7au,
         static_cast<uint32_t>(sizeof(vzm::profile_store::ScanTarget))},
        {16, "fileFilter", 0x01c129bbu,
         static_cast<uint32_t>(sizeof(vzm::profile_store::FileFilterProfile))},
    };
    for (const Foreign& f : foreign) {
        SCOPED_TRACE(f.name);
        // Indexes the table directly, without a bounds check, so the rows above must stay within
        // the scan task's 25 fields.
        const pyx::SerObjFieldRecord& field = entry->fields[f.index];
        EXPECT_STREQ(field.name, f.name);
        EXPECT_EQ(field.type, f.typeId);
        EXPECT_EQ(field.flags, 0x20010000u);
        const pyx::SerObjTypeRecord* record = pyx::SerGetTypeRecord(field);
        // Must hold before the size is read through the record.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->size, f.size);
        EXPECT_EQ(pyx::SerTypeRecordDescriptor(field), nullptr);
        // profile_store_schema describes the anti-malware members.
        if (f.typeId != 0x7c70ce6au) {
            // Asks the owning module for its own entry. Its size has to equal the sizeof seen
            // here, otherwise the two modules would disagree about how much room the embedded
            // member takes and where the fields after it begin. productInfo is left out because
            // ProfileStore() does not describe it.
            const SerObjDescriptorEntry* other = testsupport::ModuleDescriptor(
                schema_test::ProfileStore(), schema_test::kProfileStoreRegistryClassId, f.typeId);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(other->size, f.size);
        }
    }
}

// --- the registry --------------------------------------------------------------------

const std::vector<serid_t> kListed = {
    0xbf226371u, 0xd55e8681u, 0x2b1cab4fu, 0x00d60ec9u, 0x7a567af6u, 0xc5f6f958u,
    0x804ee3bcu, 0xea9280b9u, 0x7ed0b3d0u, 0x0849e04eu, 0x35965149u, 0x851dac0bu,
    0x85353e5bu, 0x21b9cbd2u, 0x91147bdbu, 0xb2242004u, 0xaa5781e5u, 0x67f29c76u,
};

// Gives each test below an opened `registry`, which the base class holds along with the
// ExpectListed and ExpectNotFound helpers.
class Registry : public testsupport::SchemaRegistryTest
{
protected:
    // Runs before each test, so no test depends on the registry object of another.
    void SetUp() override { Open(schema_test::External(), schema_test::kRegistryClassId); }
};

// Compares the id list three ways: header types against literals, the module's enumeration against
// the same literals, then each id on its own.
TEST_F(Registry, EnumeratesTheEighteenListedIdsInTableOrder)
{
    // Written out in table order next to the literal list, so a changed id shows up as a
    // difference between header and literal before the module is asked at all.
    const std::vector<serid_t> fromHeaders = {
        kId<task::VmListScannerTaskSettings>,
        kId<vzm::QBSettings>,
        kId<vzm::IdsWhiteListItem>,
        kId<vzm::NetAttackBlockerSettings>,
        kId<vzm::UrlFilterWhiteListItem>,
        kId<vzm::NetUrlFilterSettings>,
        kId<vzm::services::stubs::UpdateSettings>,
        kId<vzm::services::stubs::RollbackSettings>,
        kId<ns::HttpAuthorizationSettings>,
        kId<ns::HttpProxyBasicAuthorization>,
        kId<ns::HttpProxyNtlmAuthorization>,
        kId<ns::HttpProxySettings>,
        kId<calls::VirtualMachinesList>,
        kId<calls::SVMInfo>,
        kId<ip::FilterEntry>,
        kId<ip::EndpointEntry>,
        kId<calls::BlockedIpsList>,
        kId<calls::UnblockIpsList>,
    };
    // Vector equality covers length, values and positions. Swapping QBSettings and
    // IdsWhiteListItem would fail although the set of ids stayed the same.
    EXPECT_EQ(fromHeaders, kListed);

    pyx::types::vector_t<serid_t> ids;
    ASSERT_EQ(registry->GetStructIds(ids), pyx::sOK);
    // Copied into a std::vector so that both sides have one type and a mismatch prints the ids.
    EXPECT_EQ(std::vector<serid_t>(ids.begin(), ids.end()), kListed);

    for (const serid_t id : kListed) {
        SCOPED_TRACE(id);
        // A fatal failure inside a helper returns from that helper alone. The wrapper makes it end
        // this test as well.
        ASSERT_NO_FATAL_FAILURE(ExpectListed(id));
    }

    // Declared before the vector that uses it, so it is destroyed after it. With the allocator set
    // to fail, enumeration has to report eOutOfMemory as its result.
    testsupport::CountingAllocator vectorMemory;
    pyx::types::vector_t<serid_t> failing{pyx::Allocator<serid_t>(&vectorMemory)};
    vectorMemory.FailAt(1);
    EXPECT_EQ(registry->GetStructIds(failing), pyx::eOutOfMemory);
}

// Being named in a field table or reachable through a parent does not make an id known to the
// registry. 0x7c70ce6a is the type of the productInfo field and still has to be refused.
TEST_F(Registry, UnlistedAndForeignIdsAreNotFound)
{
    // The SVM's virtual machine and the task's two assignments are unlisted;
    // the task's members belong to other modules.
    const serid_t unknown[] = {0x8cdb5111u, 0xe9577360u, 0x747d4f51u, 0x7c70ce6au,
                               0x4c388e5fu, 0x6821BAE3u, 0u};
    // One result code for every id in the list, zero included, so callers need no special case for
    // an empty id.
    ExpectNotFound(unknown, static_cast<pyx::result_t>(0x8000004Cu));
}

// Exercises the module's entry points directly, with an allocator and a locator of its own, so the
// block counts below belong to this test alone.
TEST(SchemaModuleEntry, ServesItsRegistryClassIdOnly)
{
    const testsupport::SchemaModule& module = schema_test::External();
    // Fatal, and prints the path, since nothing after it can work without the module.
    ASSERT_TRUE(module.IsLoaded()) << module.Path();
    testsupport::CountingAllocator allocator;
    testsupport::FakeLocator locator;
    // Has to happen before the object is created: the block counted further down shows that the
    // module takes its memory from the allocator found through this locator.
    locator.Serve(pyx::IAllocator::IID, &allocator);

    // Reads the other way round from a bool: 0 while no object is alive, 1 while one is held. The
    // module is shared by the whole test program, so an object still held from elsewhere would
    // show up here.
    EXPECT_EQ(module.CanUnload(), 0);
    {
        // The inner scope ends the registry's life at its closing brace, so the two checks after
        // it see the state without the object.
        objptr_t<pyx::IMetaInfoProvider> registry =
            schema_test::CreateModuleObject<pyx::IMetaInfoProvider>(module, &locator,
                                                                    schema_test::kRegistryClassId);
        ASSERT_TRUE(registry);
        EXPECT_EQ(module.CanUnload(), 1);
        // Exactly one block for the registry object. It must return to the same allocator, which
        // the zero count after the scope confirms.
        EXPECT_EQ(allocator.LiveBlocks(), 1u);
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(module.CanUnload(), 0);

    // No proxy/stub factory of any module's id, and no other class.
    const pyx::clsid_t unknown[] = {0u,          0x3D0CAFE4u, 0x3D0CAFE6u, 0x5961F08Fu, 0x5A0105ADu,
                                    0x74B9AEA8u, 0x15DC5F21u, 0xD30FE579u, 0xFFFFFFFFu};
    // The list holds both ends of the range, 0 and 0xFFFFFFFF, the direct neighbours of the served
    // id 0x3D0CAFE5, and 0xD30FE579, the registry class of the other schema module.
    for (const pyx::clsid_t clsid : unknown) {
        SCOPED_TRACE(clsid);
        // Starts as a non-null pointer that is never dereferenced. If it began as null, the check
        // below could not tell whether the module had written to it.
        pyx::IObjectFactory* out = reinterpret_cast<pyx::IObjectFactory*>(0x1);
        // Differs from the registry's result for an unknown type id, which is 0x8000004C.
        EXPECT_EQ(module.GetObjectFactory(&locator, clsid, &out),
                  static_cast<pyx::result_t>(0x80000043u));
        EXPECT_EQ(out, nullptr);
    }
}

} // namespace
