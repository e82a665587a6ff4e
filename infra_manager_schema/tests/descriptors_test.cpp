// The descriptors of infra_manager_schema: every field record against the
// structure as the compiler lays it out, the type records and vector helpers
// they point at, and the helper objects of the entries.
#include "samples.h"
#include "schema_module.h"

#include <infra_manager_schema/structures.h>

#include <pyx/descriptor.h>
#include <pyx/optional.h>
#include <pyx/results.h>
#include <pyx/serializable_vector.h>

#include <testsupport/counting_allocator.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using pyx::SerObjDescriptorEntry;
using pyx::SerObjFieldRecord;
using pyx::SerObjTypeRecord;
using pyx::types::serid_t;
namespace vc = vzm::vcenter::mob_info;
namespace inv = vzm::inventory::mob_info;
namespace nsx = vzm::vcenter::facade::nsx;

// The structure's numeric id. The tables use it in two roles: as the type code of fields that hold
// a structure, and as the key for finding a structure's entry with ModuleDescriptor.
template <class T> constexpr serid_t kId = pyx::SerObjId_Unqualified<T>::eIID;

// What a field record points at.
enum class Helper
{
    // The record's helper pointer must be null.
    None,
    Vector,   // a vector helper
    Embedded, // a type record of an embedded structure
    Base,     // a type record of the base part
    Optional, // a type record of an optional value
};

// One expected row of a field table. The functions below fill it by position, so adding or moving
// a member means changing each of their braced lists.
struct ExpectedField
{
    // Null for the record of the base part, which has no name; the test then expects a null
    // pointer instead of comparing strings.
    const char* name;
    // A type code given by the table, or the nested structure's id for embedded structures, bases
    // and vectors of structures.
    uint32_t type;
    uint32_t flags;
    uint32_t offset;
    // Size of the whole member, but 0 for embedded structures and bases, whose size is given in
    // the type record instead.
    uint32_t size;
    // Chooses which check the test runs on the record's helper pointer.
    Helper helper;
    // Vector: element size; embedded and base: the nested structure's size;
    // optional: the offset of the presence flag.
    uint32_t helperSize;
    // Vector of structures, embedded structure, base: that structure's id.
    serid_t nestedId;
    // Expects the mark kSerFieldSecret in the record's reserved word; without it that word must be
    // 0.
    bool secret;
};

// Offsets measured on a real object, independently of the module's code.
template <class S, class M> uint32_t OffsetOf(M S::*member)
{
    // A live object is used because these structures have bases and members with constructors,
    // where offsetof is not guaranteed to work. The distance between the two addresses is what the
    // compiler really chose, so a hand-written offset in the module cannot agree with it by
    // construction.
    const S object{};
    return static_cast<uint32_t>(reinterpret_cast<const char*>(&(object.*member)) -
                                 reinterpret_cast<const char*>(&object));
}

// A member stored directly: flags 0 and no helper. The type code is passed in and not derived from
// M, so each row states it independently; offset and size follow from the member pointer and
// cannot go stale.
template <class S, class M> ExpectedField Plain(const char* name, uint32_t type, M S::*member)
{
    return {name, type, 0, OffsetOf(member), sizeof(M), Helper::None, 0, 0, false};
}
// Differs from Plain only in the secret mark. Type, flags, offset and size stay the same, so being
// secret must not change how a field is described otherwise.
template <class S, class M> ExpectedField Secret(const char* name, uint32_t type, M S::*member)
{
    ExpectedField field = Plain(name, type, member);
    field.secret = true;
    return field;
}
// A vector whose elements are not described structures. The nested id 0 tells CheckVectorHelper to
// expect that no element descriptor is found. The size is that of the vector object, while the
// element size goes into helperSize.
template <class S, class E>
ExpectedField BasicVector(const char* name, uint32_t type, pyx::types::vector_t<E> S::*member)
{
    return {
        name,      type, 0x2000, OffsetOf(member), sizeof(pyx::types::vector_t<E>), Helper::Vector,
        sizeof(E), 0,    false};
}
// The element type is deduced from the member, and its id serves both as type code and as nested
// id. The flags are the 0x2000 of BasicVector plus 0x10000, a bit that Embedded's flags contain
// too.
template <class S, class E>
ExpectedField StructVector(const char* name, pyx::types::vector_t<E> S::*member)
{
    return {name,
            kId<E>,
            0x12000,
            OffsetOf(member),
            sizeof(pyx::types::vector_t<E>),
            Helper::Vector,
            sizeof(E),
            kId<E>,
            false};
}
// Size is 0 in the field record and sizeof(M) is expected in the type record. The offset is still
// measured, because an embedded structure can lie anywhere in its owner.
template <class S, class M> ExpectedField Embedded(const char* name, M S::*member)
{
    return {name,      kId<M>, 0x20010000, OffsetOf(member), 0, Helper::Embedded,
            sizeof(M), kId<M>, false};
}
// The base part is expected at offset 0, unnamed and with size 0; its real size is looked for in
// the type record. No member pointer can denote a base, so the offset is written as a constant and
// not measured.
template <class B> ExpectedField BaseOf()
{
    return {nullptr, kId<B>, 0x20040080, 0, 0, Helper::Base, sizeof(B), kId<B>, false};
}
// The field's size covers the value together with its presence flag, while helperSize is the value
// alone. As the flag lies directly behind the value, sizeof(T) is also the flag's offset.
template <class S, class T>
ExpectedField Optional(const char* name, uint32_t type, pyx::types::optional_t<T> S::*member)
{
    return {name,
            type,
            0x25,
            OffsetOf(member),
            sizeof(pyx::types::optional_t<T>),
            Helper::Optional,
            sizeof(T),
            0,
            false};
}

// Puts the three members common to the vCenter object types in front of the type's own ones. S has
// to be named by the caller, since the argument list does not reveal it.
template <class S> std::vector<ExpectedField> VcObject(std::vector<ExpectedField> own)
{
    std::vector<ExpectedField> fields = {
        Plain("moRef", 0x21, &S::moRef),
        Plain("parent", 0x21, &S::parent),
        StructVector("customFields", &S::customFields),
    };
    // Appended behind the common members because the test compares by index. For VCenter the
    // result is moRef, parent, customFields, rootFolder.
    fields.insert(fields.end(), own.begin(), own.end());
    return fields;
}
// Adds the base record to the fields of VcObject. B is given explicitly because its name does not
// always match: VCenter builds on VirtualInfrastructure. Host passes an empty list and still gets
// 4 rows, while VirtualMachine gets 1 + 3 + 5 = 9.
template <class S, class B> std::vector<ExpectedField> Derived(std::vector<ExpectedField> own)
{
    // The base must be record 0, ahead of every member.
    std::vector<ExpectedField> fields = {BaseOf<B>()};
    const std::vector<ExpectedField> common = VcObject<S>(own);
    fields.insert(fields.end(), common.begin(), common.end());
    return fields;
}

// The expected table of one structure, without an end record; the test checks that one separately.
struct ExpectedStructure
{
    serid_t typeId;
    // In the order of the module's records, since row i is compared with record i.
    std::vector<ExpectedField> fields;
};

// The field tables, member by member: type codes and flags as the module
// must give them, offsets and sizes from the compiler.
const std::vector<ExpectedStructure>& ExpectedStructures()
{
    using vzm::InfrastructureConnectionStatus;
    using vzm::InfrastructureInfo;
    using vzm::InfrastructureListItem;
    using vzm::VmProtectionInfo;
    using vzm::vcenter::VcCustomField;
    using vzm::vcenter::VcCustomFieldDefinition;
    using vzm::vcenter::VcPrivilegePolicy;
    using vzm::vcenter::facade::VcFacadeSettings;
    using vzm::vcenter::facade::VcFacadeSettingsCrypto;
    // Built once, on the first call, because measuring offsets constructs objects. The 22 rows
    // must stand in registry order: the test compares row s with entry s of
    // schema_test::Structures(), so a new structure belongs at the same place in both.
    static const std::vector<ExpectedStructure> structures = {
        {kId<VcCustomField>,
         {Plain("key", 0x12, &VcCustomField::key), Plain("name", 0x21, &VcCustomField::name),
          Plain("value", 0x21, &VcCustomField::value)}},
        {kId<VcPrivilegePolicy>,
         {Plain("createPrivilege", 0x21, &VcPrivilegePolicy::createPrivilege),
          Plain("readPrivilege", 0x21, &VcPrivilegePolicy::readPrivilege),
          Plain("updatePrivilege", 0x21, &VcPrivilegePolicy::updatePrivilege),
          Plain("deletePrivilege", 0x21, &VcPrivilegePolicy::deletePrivilege)}},
        {kId<vc::ComputeResource>,
         Derived<vc::ComputeResource, inv::ComputeResource>(
             {Plain("rootResourcePool", 0x21, &vc::ComputeResource::rootResourcePool)})},
        {kId<vc::DataCenter>, Derived<vc::DataCenter, inv::DataCenter>(
                                  {Plain("hostFolder", 0x21, &vc::DataCenter::hostFolder),
                                   Plain("vmFolder", 0x21, &vc::DataCenter::vmFolder),
                                   Plain("networkFolder", 0x21, &vc::DataCenter::networkFolder),
                                   Plain("datastoreFolder", 0x21, &vc::DataCenter::datastoreFolder)})},
        {kId<vc::Folder>, Derived<vc::Folder, inv::Folder>(
                              {BasicVector("objects", 0x21, &vc::Folder::objects)})},
        {kId<vc::Host>, Derived<vc::Host, inv::Host>({})},
        {kId<vc::ResourcePool>,
         Derived<vc::ResourcePool, inv::ResourcePool>(
             {BasicVector("resourcePools", 0x21, &vc::ResourcePool::resourcePools),
              BasicVector("vms", 0x21, &vc::ResourcePool::vms)})},
        {kId<vc::VApp>, Derived<vc::VApp, inv::VApp>(
                            {BasicVector("resourcePools", 0x21, &vc::VApp::resourcePools),
                             BasicVector("vms", 0x21, &vc::VApp::vms)})},
        {kId<vc::VCenter>, Derived<vc::VCenter, inv::VirtualInfrastructure>(
                               {Plain("rootFolder", 0x21, &vc::VCenter::rootFolder)})},
        {kId<vc::DataStoreUrlPair>,
         {Plain("name", 0x40, &vc::DataStoreUrlPair::name),
          Plain("url", 0x40, &vc::DataStoreUrlPair::url)}},
        {kId<vc::VirtualMachine>,
         Derived<vc::VirtualMachine, inv::VirtualMachine>({
             Plain("configPathRelative", 0x40, &vc::VirtualMachine::configPathRelative),
             Plain("configPath", 0x40, &vc::VirtualMachine::configPath),
             StructVector("dataStoreUrls", &vc::VirtualMachine::dataStoreUrls),
             Plain("parentFolder", 0x21, &vc::VirtualMachine::parentFolder),
             Plain("parentResourcePool", 0x21, &vc::VirtualMachine::parentResourcePool),
         })},
        {kId<VcCustomFieldDefinition>,
         {Plain("key", 0x12, &VcCustomFieldDefinition::key),
          Plain("name", 0x21, &VcCustomFieldDefinition::name),
          Plain("mobTypes", 0x12, &VcCustomFieldDefinition::mobTypes),
          Embedded("definitionAccessPrivileges",
                   &VcCustomFieldDefinition::definitionAccessPrivileges),
          Embedded("valueAccessPrivileges", &VcCustomFieldDefinition::valueAccessPrivileges)}},
        {kId<VcFacadeSettings>,
         {Plain("address", 0x21, &VcFacadeSettings::address),
          Plain("userName", 0x21, &VcFacadeSettings::userName),
          Secret("password", 0x21, &VcFacadeSettings::password),
          Plain("uuid", 0x21, &VcFacadeSettings::uuid),
          Plain("locale", 0x21, &VcFacadeSettings::locale),
          Plain("certificate", 0x21, &VcFacadeSettings::certificate),
          Plain("checkMode", 0x12, &VcFacadeSettings::checkMode),
          Plain("infoProvider", 0x12, &VcFacadeSettings::infoProvider),
          Plain("authType", 0x12, &VcFacadeSettings::authType)}},
        {kId<VcFacadeSettingsCrypto>,
         {BasicVector("address", 0x0F, &VcFacadeSettingsCrypto::address),
          BasicVector("userName", 0x0F, &VcFacadeSettingsCrypto::userName),
          [] {
              // There is no Secret variant for vectors, so this lambda, called on the spot, builds
              // the ordinary row and sets the mark afterwards. The vector's flags and helper
              // expectations remain as they were.
              ExpectedField f = BasicVector("password", 0x0F, &VcFacadeSettingsCrypto::password);
              f.secret = true;
              return f;
          }(),
          Plain("uuid", 0x21, &VcFacadeSettingsCrypto::uuid),
          Plain("locale", 0x21, &VcFacadeSettingsCrypto::locale),
          Plain("certificate", 0x21, &VcFacadeSettingsCrypto::certificate),
          Plain("checkMode", 0x12, &VcFacadeSettingsCrypto::checkMode),
          Plain("infoProvider", 0x12, &VcFacadeSettingsCrypto::infoProvider)}},
        {kId<VmProtectionInfo>,
         {Plain("id", 0x21, &VmProtectionInfo::id),
          Optional("tenantId", 0x40, &VmProtectionInfo::tenantId),
          Plain("osInfo", 0x21, &VmProtectionInfo::osInfo),
          Plain("lastProtectionTimestamp", 0x27, &VmProtectionInfo::lastProtectionTimestamp),
          Plain("protectionStartedTimestamp", 0x27, &VmProtectionInfo::protectionStartedTimestamp),
          Plain("protectionStoppedTimestamp", 0x27, &VmProtectionInfo::protectionStoppedTimestamp),
          Plain("lastFullScanStartedTimestamp", 0x27,
                &VmProtectionInfo::lastFullScanStartedTimestamp),
          Plain("lastFullScanCompletedTimestamp", 0x27,
                &VmProtectionInfo::lastFullScanCompletedTimestamp),
          Plain("lastIncomingAttackTimestamp", 0x27,
                &VmProtectionInfo::lastIncomingAttackTimestamp),
          Plain("lastOutgoingAttackTimestamp", 0x27,
                &VmProtectionInfo::lastOutgoingAttackTimestamp),
          Plain("lastInfectionFoundTimestamp", 0x27,
                &VmProtectionInfo::lastInfectionFoundTimestamp),
          Plain("nsxPolicyStatus", 0x12, &VmProtectionInfo::nsxPolicyStatus),
          Plain("netNSXPolicyStatus", 0x12, &VmProtectionInfo::netNSXPolicyStatus),
          Plain("vmState", 0x12, &VmProtectionInfo::vmState),
          Plain("updates", 0x12, &VmProtectionInfo::updates),
          Plain("isOutdated", 0x26, &VmProtectionInfo::isOutdated)}},
        {kId<InfrastructureInfo>,
         {Plain("id", 0x21, &InfrastructureInfo::id), Plain("type", 0x21, &InfrastructureInfo::type),
          Plain("name", 0x21, &InfrastructureInfo::name),
          Plain("address", 0x21, &InfrastructureInfo::address),
          Plain("locale", 0x21, &InfrastructureInfo::locale),
          Plain("serverId", 0x21, &InfrastructureInfo::serverId),
          Plain("serverName", 0x40, &InfrastructureInfo::serverName),
          Plain("rootId", 0x21, &InfrastructureInfo::rootId),
          Plain("protectionPlatformType", 0x12, &InfrastructureInfo::protectionPlatformType)}},
        {kId<InfrastructureListItem>,
         {Plain("id", 0x21, &InfrastructureListItem::id),
          Plain("serverId", 0x21, &InfrastructureListItem::serverId),
          Plain("type", 0x21, &InfrastructureListItem::type),
          Plain("name", 0x21, &InfrastructureListItem::name),
          Embedded("connectionStatus", &InfrastructureListItem::connectionStatus)}},
        {kId<InfrastructureConnectionStatus>,
         {Plain("state", 0x12, &InfrastructureConnectionStatus::state),
          Plain("cause", 0x12, &InfrastructureConnectionStatus::cause),
          Plain("message", 0x21, &InfrastructureConnectionStatus::message)}},
        {kId<nsx::NsxSecurityGroupInfo>,
         {Plain("id", 0x21, &nsx::NsxSecurityGroupInfo::id),
          Plain("name", 0x40, &nsx::NsxSecurityGroupInfo::name),
          StructVector("virtualMachines", &nsx::NsxSecurityGroupInfo::virtualMachines)}},
        {kId<nsx::MobIdNameTuple>,
         {Plain("id", 0x21, &nsx::MobIdNameTuple::id),
          Plain("name", 0x40, &nsx::MobIdNameTuple::name)}},
        {kId<nsx::NsxServiceProfileVirtualMachine>,
         {Plain("id", 0x21, &nsx::NsxServiceProfileVirtualMachine::id),
          Plain("name", 0x40, &nsx::NsxServiceProfileVirtualMachine::name)}},
        {kId<nsx::NsxServiceProfile>,
         {Plain("id", 0x21, &nsx::NsxServiceProfile::id),
          Plain("name", 0x40, &nsx::NsxServiceProfile::name),
          Plain("templateId", 0x40, &nsx::NsxServiceProfile::templateId),
          Plain("templateName", 0x40, &nsx::NsxServiceProfile::templateName),
          Plain("idFromVendor", 0x40, &nsx::NsxServiceProfile::idFromVendor),
          StructVector("virtualMachines", &nsx::NsxServiceProfile::virtualMachines)}},
    };
    return structures;
}

// Checks the record behind an embedded, base or optional field. A failed ASSERT leaves only this
// function, so the calling loop goes on with the next field; the function returns void because
// ASSERT macros require it.
void CheckTypeRecord(const SerObjFieldRecord& field, const ExpectedField& expected)
{
    const SerObjTypeRecord* record = pyx::SerGetTypeRecord(field);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->recordKind, 2u);
    EXPECT_EQ(record->reserved1, 0u);
    EXPECT_EQ(record->reserved2, 0u);
    // The size missing from the field record of an embedded structure or base must be found here.
    EXPECT_EQ(record->size, expected.helperSize);
    switch (expected.helper) {
    case Helper::Embedded:
        EXPECT_EQ(record->flags, 0x20010000u);
        EXPECT_EQ(record->inner, nullptr);
        EXPECT_EQ(record->valueHelper, nullptr);
        // The nested structure's pointer, which holds this module's entry.
        ASSERT_NE(record->descriptor, nullptr);
        EXPECT_EQ(*record->descriptor, schema_test::ModuleDescriptor(expected.nestedId));
        // Needed beside the comparison above: if ModuleDescriptor found nothing, two null pointers
        // would compare equal and the check would pass.
        EXPECT_NE(*record->descriptor, nullptr);
        break;
    case Helper::Base:
        EXPECT_EQ(record->flags, 0x20040080u);
        EXPECT_EQ(record->inner, nullptr);
        EXPECT_EQ(record->valueHelper, nullptr);
        // Described by the inventory's module: the pointer stays null here.
        ASSERT_NE(record->descriptor, nullptr);
        // Two levels are involved: the address of the pointer must exist, while the pointer stored
        // there is still null.
        EXPECT_EQ(*record->descriptor, nullptr);
        break;
    case Helper::Optional: {
        EXPECT_EQ(record->flags, 0x22000000u);
        EXPECT_EQ(record->descriptor, nullptr);
        ASSERT_NE(record->valueHelper, nullptr);
        // An optional is described in two layers: the outer record for the optional and, behind
        // inner, one for the bare value. The cast is needed because inner is not typed as a
        // record.
        const SerObjTypeRecord* inner = static_cast<const SerObjTypeRecord*>(record->inner);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->recordKind, 2u);
        EXPECT_EQ(inner->flags, 0x02000000u);
        EXPECT_EQ(inner->size, expected.helperSize);
        EXPECT_EQ(inner->inner, nullptr);
        EXPECT_EQ(inner->descriptor, nullptr);
        // Both layers must share one value helper object, so this compares addresses and not
        // behaviour.
        EXPECT_EQ(inner->valueHelper, record->valueHelper);
        break;
    }
    default:
        // Reached only if a row of kind None or Vector is sent here, which would be an error in
        // the test's own dispatch.
        FAIL() << "no type record expected";
    }
}

// Checks the helper of a vector field by calling it, since it is an object with methods and not a
// plain record.
void CheckVectorHelper(const SerObjFieldRecord& field, const ExpectedField& expected)
{
    ASSERT_NE(field.helper, nullptr);
    // The helper pointer is set but must not be taken for a type record; SerGetTypeRecord has to
    // tell the two uses apart. Only then is the cast on the next line justified.
    EXPECT_EQ(pyx::SerGetTypeRecord(field), nullptr);
    const pyx::SerVectorHelper* helper = static_cast<const pyx::SerVectorHelper*>(field.helper);
    uint32_t size = 0;
    ASSERT_EQ(helper->GetElementSize(&size), pyx::sOK);
    EXPECT_EQ(size, expected.helperSize);
    // Starts as null so that the branch for basic elements can also verify that a failed lookup
    // leaves no pointer behind.
    const SerObjDescriptorEntry* element = nullptr;
    if (expected.nestedId) {
        ASSERT_EQ(helper->GetElementDescriptor(&element), pyx::sOK);
        // The helper yields the module's entry directly, where a type record holds the address of
        // a pointer to it.
        EXPECT_EQ(element, schema_test::ModuleDescriptor(expected.nestedId));
    } else {
        EXPECT_EQ(helper->GetElementDescriptor(&element), pyx::eNotFound);
        EXPECT_EQ(element, nullptr);
    }
}

TEST(Descriptors, FieldRecordsDescribeTheStructuresAsTheCompilerLaysThemOut)
{
    const std::vector<ExpectedStructure>& expectedStructures = ExpectedStructures();
    // Must be fatal, because the loop indexes both lists with the same s.
    ASSERT_EQ(expectedStructures.size(), schema_test::Structures().size());
    for (size_t s = 0; s < expectedStructures.size(); ++s) {
        const ExpectedStructure& expected = expectedStructures[s];
        // Same order as the registry.
        EXPECT_EQ(expected.typeId, schema_test::Structures()[s].typeId);
        const SerObjDescriptorEntry* entry = schema_test::ModuleDescriptor(expected.typeId);
        ASSERT_NE(entry, nullptr) << expected.typeId;
        // Adds the structure's name to any failure below, including those inside the two check
        // functions.
        SCOPED_TRACE(entry->name);
        EXPECT_EQ(entry->size, schema_test::Structures()[s].size);

        // Declared outside the loop because its final value is used twice afterwards: as the
        // number of records and as the index of the end record.
        size_t i = 0;
        for (; !pyx::SerIsTableEnd(entry->fields[i]); ++i) {
            // Comes before expected.fields[i] is read. If the module had more records than the
            // table, or no end record at all, the test stops here and does not run past the
            // vector.
            ASSERT_LT(i, expected.fields.size()) << "more records than members";
            const SerObjFieldRecord& field = entry->fields[i];
            const ExpectedField& want = expected.fields[i];
            // Streaming a null name would be invalid, so the base record gets a readable
            // substitute.
            SCOPED_TRACE(want.name ? want.name : "(base)");
            EXPECT_EQ(field.type, want.type);
            if (want.name)
                EXPECT_STREQ(field.name, want.name);
            else
                EXPECT_EQ(field.name, nullptr);
            EXPECT_EQ(field.flags, want.flags);
            EXPECT_EQ(field.offset, want.offset);
            EXPECT_EQ(field.size, want.size);
            EXPECT_EQ(field.transformator, nullptr);
            EXPECT_EQ(field.storageAttributes, 0u);
            EXPECT_EQ(pyx::SerIsSecretField(field), want.secret);
            // Looks at the stored word itself, beside the accessor above, and so also rejects any
            // other bit in it.
            EXPECT_EQ(field.reserved, want.secret ? pyx::kSerFieldSecret : 0u);
            switch (want.helper) {
            case Helper::None:
                EXPECT_EQ(field.helper, nullptr);
                break;
            case Helper::Vector:
                CheckVectorHelper(field, want);
                break;
            // Embedded, Base and Optional all describe themselves by a type record;
            // CheckTypeRecord tells them apart.
            default:
                CheckTypeRecord(field, want);
                break;
            }
        }
        // The check inside the loop catches surplus records; this one catches missing ones.
        EXPECT_EQ(i, expected.fields.size()) << "fewer records than members";
        // The loop stopped at this record, so reading it is within the table. SerIsTableEnd alone
        // need not prove that its other members are cleared, so they are checked one by one.
        const SerObjFieldRecord& end = entry->fields[i];
        EXPECT_EQ(end.type, 0u);
        EXPECT_EQ(end.name, nullptr);
        EXPECT_EQ(end.offset, 0u);
        EXPECT_EQ(end.size, 0u);
        EXPECT_EQ(end.helper, nullptr);
    }
}

TEST(Descriptors, OptionalTenantIdKeepsItsFlagBehindTheString)
{
    using Tenant = pyx::types::optional_t<pyx::string16_t>;
    // The presence flag lies right behind the string's storage.
    const Tenant absent;
    // Code that handles the value and its flag separately depends on this layout: with the flag
    // directly behind the string, the value's size gives the flag's position.
    EXPECT_EQ(Tenant::kFlagOffset, sizeof(pyx::string16_t));
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&absent)[Tenant::kFlagOffset], 0u);
    const Tenant present(schema_test::S16(u"t"));
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&present)[Tenant::kFlagOffset], 1u);
    // The flag lies inside the object, so reading the byte at kFlagOffset above stays within its
    // storage.
    EXPECT_GT(sizeof(Tenant), Tenant::kFlagOffset);

    // Default protection information: no tenant, time stamps 0 (not the
    // date-time's "no time" value).
    const vzm::VmProtectionInfo info;
    EXPECT_FALSE(info.tenantId.has_value());
    EXPECT_EQ(info.lastProtectionTimestamp.GetValue(), 0u);
    EXPECT_EQ(info.lastInfectionFoundTimestamp.GetValue(), 0u);
    EXPECT_FALSE(info.isOutdated);

    // The value helper of the record constructs and destroys the string in
    // place, as the serializer does when it sets and clears the flag.
    const SerObjDescriptorEntry* entry = schema_test::ModuleDescriptor(kId<vzm::VmProtectionInfo>);
    ASSERT_NE(entry, nullptr);
    // Index 1 is tenantId, the second row of VmProtectionInfo in ExpectedStructures; id is 0. If a
    // field is added before it, this index has to move too.
    const SerObjTypeRecord* record = pyx::SerGetTypeRecord(entry->fields[1]);
    ASSERT_NE(record, nullptr);
    // Raw bytes with the string's size and alignment: no string exists here until Construct makes
    // one, and none is destroyed automatically.
    alignas(pyx::string16_t) unsigned char place[sizeof(pyx::string16_t)];
    const pyx::string16_t source = schema_test::S16(u"tenant-9");
    record->valueHelper->Construct(place, &source);
    EXPECT_TRUE(*reinterpret_cast<pyx::string16_t*>(place) == source);
    // Has to be called by hand, as an array of bytes runs no string destructor at the end of the
    // scope.
    record->valueHelper->Destroy(place);
}

// The entry's helper object, run on a filled instance of T.
template <class T> void CheckHelper()
{
    // CheckHelper reads moRef, parent, customFields and the base's name, so it can be instantiated
    // only for types that have them all.
    const SerObjDescriptorEntry* entry = schema_test::ModuleDescriptor(kId<T>);
    ASSERT_NE(entry, nullptr);
    SCOPED_TRACE(entry->name);
    pyx::SerObjDescriptorHelper* helper = entry->helper;
    ASSERT_NE(helper, nullptr);
    const T sample = schema_test::Sample<T>();

    // Counts what is allocated through it, which lets the test check both the size of the block
    // and that nothing remains.
    testsupport::CountingAllocator allocator;
    void* copy = helper->Create(&sample, &allocator);
    ASSERT_NE(copy, nullptr);
    // Exactly the structure's size.
    EXPECT_EQ(allocator.BlockSize(copy), sizeof(T));
    EXPECT_TRUE(static_cast<T*>(copy)->moRef == sample.moRef);
    // The sample is expected to carry two custom fields, so this shows that vector members were
    // copied and not left empty.
    EXPECT_EQ(static_cast<T*>(copy)->customFields.size(), 2u);

    T assigned;
    // The source comes first and the destination second, the reverse of an assignment or memcpy.
    helper->CopyAssign(copy, &assigned);
    EXPECT_TRUE(assigned.parent == sample.parent);
    EXPECT_TRUE(assigned.name == sample.name) << "the base part is assigned too";
    // Move reports false, and the next line shows that its source still holds its value; a caller
    // has to fall back on copying.
    EXPECT_FALSE(helper->Move(copy, &assigned));
    EXPECT_TRUE(static_cast<T*>(copy)->moRef == sample.moRef) << "Move changes nothing";

    // Destroyed through the virtual destructor; the block is the caller's.
    helper->Destroy(copy);
    // Destroy ends the object but does not release its memory, so the order is Destroy, then Free.
    // Freeing first would leave Destroy working on released storage.
    allocator.Free(copy);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);

    testsupport::CountingAllocator failing;
    failing.FailAll(true);
    // When no memory is to be had, Create answers with null, so callers must test the result
    // before using it.
    EXPECT_EQ(helper->Create(nullptr, &failing), nullptr);

    alignas(T) unsigned char place[sizeof(T)];
    // A null source means default construction, hence the empty members below; with a source, as
    // in the optional's test, the helper copies it.
    helper->Construct(place, nullptr);
    EXPECT_TRUE(reinterpret_cast<T*>(place)->moRef.empty());
    EXPECT_TRUE(reinterpret_cast<T*>(place)->customFields.empty());
    helper->Destroy(place);
}

// Covers the eight types whose expected tables are made by Derived, which are the ones with a base
// part and the common vCenter members. A further type of that kind needs a line here as well as a
// row in ExpectedStructures.
TEST(Descriptors, HelperObjectsCopyCreateAndDestroyTheVCenterObjectTypes)
{
    CheckHelper<vc::ComputeResource>();
    CheckHelper<vc::DataCenter>();
    CheckHelper<vc::Folder>();
    CheckHelper<vc::Host>();
    CheckHelper<vc::ResourcePool>();
    CheckHelper<vc::VApp>();
    CheckHelper<vc::VCenter>();
    CheckHelper<vc::VirtualMachine>();
}

} // namespace
