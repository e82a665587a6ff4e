// The descriptors of inventory_schema against the compiler's view of the
// structures: names, type words, flags, offsets and sizes of every record,
// in declaration order, with their type records and vector helpers.
#include "inventory_module.h"

#include <inventory_schema/structures.h>

#include <pyx/descriptor.h>
#include <pyx/results.h>
#include <pyx/serializable_vector.h>
#include <pyx/vector.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using inventory_test::Descriptor;
using inventory_test::kId;
using pyx::SerObjDescriptorEntry;
using pyx::SerObjFieldRecord;
using pyx::SerObjTypeRecord;
using pyx::types::serid_t;
using namespace vzm::inventory;
using namespace vzm::inventory::mob_info;
using namespace vzm::inventory::detail;

// The flags word also picks the check: the field loop compares it with these constants to decide
// whether a record's helper must be a type record, a vector helper or null. Each value must
// therefore stay distinct, and distinct from the 0 that plain members use.
constexpr uint32_t kBase = 0x20040080u;
constexpr uint32_t kEmbedded = 0x20010000u;
constexpr uint32_t kScalarVector = 0x2000u;
constexpr uint32_t kStructVector = 0x12000u;
// Used for 16-byte identifiers. It matches neither the nested nor the vector branch of the field
// loop, so such a record must have a null helper, just like a plain member.
constexpr uint32_t kFixed = 0x4000u;

// What one field record must hold. `nested` is the structure a base, an
// embedded member or a vector's element names (0 for scalars).
struct Expected
{
    // Null for a base record, which has no member name; the test then requires a null name in the
    // module's record too.
    const char* name;
    uint32_t type;
    uint32_t flags;
    uint32_t offset;
    // The size of the member object itself, so a string or vector counts without its contents. It
    // is 0 for bases and embedded members, whose size is checked through their type record
    // instead.
    uint32_t size;
    serid_t nested;
    // Filled in for vectors and 0 otherwise; CheckVectorHelper compares it with the size the
    // helper reports.
    uint32_t elementSize;
};

// The offset of a member in a live instance, as the compiler lays it out.
template <class S, class M> uint32_t OffsetOf(M S::*member)
{
    // A pointer to member cannot be given to offsetof, so the distance is measured in a real
    // object, which means S must be default-constructible. S is deduced from the pointer: an
    // inherited member written as &Derived::member yields the base class as S, and the offset is
    // then relative to the base. Name only members that the structure itself declares.
    const S object{};
    return static_cast<uint32_t>(reinterpret_cast<const char*>(&(object.*member)) -
                                 reinterpret_cast<const char*>(&object));
}

// Offset and size come from the compiler, but the type word is passed by hand. A wrong word still
// compiles and shows up only as a mismatch with the module's table.
template <class S, class M> Expected Plain(const char* name, uint32_t type, M S::*member)
{
    return Expected{name, type, 0, OffsetOf(member), static_cast<uint32_t>(sizeof(M)), 0, 0};
}
template <class S, class M> Expected Guid(const char* name, M S::*member)
{
    static_assert(sizeof(M) == 16, "a 16-byte identifier");
    return Expected{name, 0x0F, kFixed, OffsetOf(member), 16, 0, 0};
}
// The type argument serves twice: as the expected type word and, for structures, as the id of the
// element. With 0x21, as for mobList, the result has kScalarVector and nested 0; with
// kId<InventoryHolderData>, as for dataList, it has kStructVector and that id in nested.
template <class S, class E>
Expected Vector(const char* name, uint32_t type, pyx::types::vector_t<E> S::*member)
{
    // 0x21 is the one scalar element kind known here; any other word is taken for a structure id.
    const bool ofStructs = type != 0x21;
    return Expected{name,
                    type,
                    ofStructs ? kStructVector : kScalarVector,
                    OffsetOf(member),
                    static_cast<uint32_t>(sizeof(pyx::types::vector_t<E>)),
                    ofStructs ? type : 0,
                    static_cast<uint32_t>(sizeof(E))};
}
// Both the type word and the nested id are derived from the member's own type, so they cannot
// disagree with the declaration.
template <class S, class M> Expected Embedded(const char* name, M S::*member)
{
    return Expected{name, kId<M>, kEmbedded, OffsetOf(member), 0, kId<M>, 0};
}
// Offset 0 states that the base part must lie at the very start of the derived structure. Put this
// entry first in a field list, because the records are compared by position.
template <class Base> Expected BaseOf()
{
    return Expected{nullptr, kId<Base>, kBase, 0, 0, kId<Base>, 0};
}

struct Structure
{
    serid_t typeId;
    const char* name;
    uint32_t size;
    // Without the end record, which the test checks separately. The order matters, since the list
    // and the module's table are walked in step.
    std::vector<Expected> fields;
};

// Id and size come from the same T, so only the name and the field list can drift from the
// structure.
template <class T> Structure Describe(const char* name, std::vector<Expected> fields)
{
    return Structure{kId<T>, name, static_cast<uint32_t>(sizeof(T)), std::move(fields)};
}

// Kinds: narrow string 0x21, UTF-16 string 0x40, uint16 0x11, uint32 0x12,
// bool 0x26, date-time 0x27, variant 0x28.
std::vector<Structure> Structures()
{
    // The test is driven by this list, so a structure absent from it goes unchecked. The order of
    // structures is free because each is looked up by id, while the order of fields is not. A
    // derived structure lists its base and its own members, not the inherited ones: VApp has a
    // base record and productInfo, but no isRoot.
    return {
        Describe<InventoryHolderParents>("InventoryHolderParents",
                                         {Plain("parent", 0x21, &InventoryHolderParents::parent),
                                          Plain("child", 0x21, &InventoryHolderParents::child)}),
        Describe<InventoryHolderData>("InventoryHolderData",
                                      {Plain("mobId", 0x21, &InventoryHolderData::mobId),
                                       Plain("propId", 0x12, &InventoryHolderData::propId),
                                       Plain("data", 0x28, &InventoryHolderData::data)}),
        Describe<InventoryHolder>(
            "InventoryHolder",
            {Plain("rootId", 0x21, &InventoryHolder::rootId),
             Vector("mobList", 0x21, &InventoryHolder::mobList),
             Vector("parentsList", kId<InventoryHolderParents>, &InventoryHolder::parentsList),
             Vector("dataList", kId<InventoryHolderData>, &InventoryHolder::dataList)}),
        Describe<MobProperties>(
            "MobProperties",
            {Plain("profileId", 0x12, &MobProperties::profileId),
             Plain("lastOdsScanDate", 0x27, &MobProperties::lastOdsScanDate),
             Plain("dangerLevel", 0x12, &MobProperties::dangerLevel),
             Plain("isEpsecDriverOnline", 0x26, &MobProperties::isEpsecDriverOnline)}),
        Describe<MobInfoBase>("MobInfoBase", {Plain("mobId", 0x21, &MobInfoBase::mobId),
                                              Plain("mobType", 0x12, &MobInfoBase::mobType),
                                              Plain("name", 0x40, &MobInfoBase::name)}),
        Describe<ComputeResource>("ComputeResource",
                                  {BaseOf<MobInfoBase>(),
                                   Plain("isCluster", 0x26, &ComputeResource::isCluster),
                                   Vector("hosts", 0x21, &ComputeResource::hosts)}),
        Describe<DataCenter>("DataCenter", {BaseOf<MobInfoBase>()}),
        Describe<DiskInfo>("DiskInfo", {Plain("sizeMB", 0x12, &DiskInfo::sizeMB),
                                        Plain("freeMB", 0x12, &DiskInfo::freeMB)}),
        Describe<Folder>("Folder", {BaseOf<MobInfoBase>()}),
        Describe<Host>("Host", {BaseOf<MobInfoBase>(), Plain("ipAddr", 0x21, &Host::ipAddr),
                                Plain("version", 0x40, &Host::version),
                                Plain("numCpus", 0x11, &Host::numCpus),
                                Plain("numCores", 0x11, &Host::numCores),
                                Plain("cpuSpeedKHz", 0x12, &Host::cpuSpeedKHz),
                                Plain("memoryMB", 0x12, &Host::memoryMB),
                                Plain("powerState", 0x12, &Host::powerState)}),
        Describe<NicInfo>("NicInfo", {Plain("connected", 0x26, &NicInfo::connected),
                                      Plain("networkName", 0x21, &NicInfo::networkName),
                                      Plain("macAddr", 0x21, &NicInfo::macAddr),
                                      Vector("ipAddrs", 0x21, &NicInfo::ipAddrs)}),
        Describe<OsInfo>("OsInfo", {Plain("fullName", 0x21, &OsInfo::fullName),
                                    Plain("guestTypeId", 0x21, &OsInfo::guestTypeId),
                                    Plain("isServer", 0x26, &OsInfo::isServer)}),
        Describe<ProductInfo>("ProductInfo", {Plain("name", 0x40, &ProductInfo::name),
                                              Plain("vendor", 0x40, &ProductInfo::vendor),
                                              Plain("version", 0x40, &ProductInfo::version)}),
        Describe<ResourcePool>(
            "ResourcePool", {BaseOf<MobInfoBase>(), Plain("isRoot", 0x26, &ResourcePool::isRoot)}),
        Describe<VApp>("VApp", {BaseOf<ResourcePool>(),
                                Vector("productInfo", kId<ProductInfo>, &VApp::productInfo)}),
        Describe<VirtualInfrastructure>(
            "VirtualInfrastructure",
            {BaseOf<MobInfoBase>(), Plain("uuid", 0x21, &VirtualInfrastructure::uuid),
             Plain("infrastructureId", 0x21, &VirtualInfrastructure::infrastructureId)}),
        Describe<VirtualMachine>(
            "VirtualMachine",
            {BaseOf<MobInfoBase>(), Vector("diskInfo", kId<DiskInfo>, &VirtualMachine::diskInfo),
             Embedded("guestOs", &VirtualMachine::guestOs),
             Vector("nicInfo", kId<NicInfo>, &VirtualMachine::nicInfo),
             Plain("bootTime", 0x27, &VirtualMachine::bootTime),
             Guid("uuid", &VirtualMachine::uuid),
             Plain("hostName", 0x40, &VirtualMachine::hostName),
             Vector("productInfo", kId<ProductInfo>, &VirtualMachine::productInfo),
             Plain("isSVM", 0x26, &VirtualMachine::isSVM),
             Plain("powerState", 0x12, &VirtualMachine::powerState),
             Guid("instanceUuid", &VirtualMachine::instanceUuid),
             Guid("locationId", &VirtualMachine::locationId),
             Plain("ipAddress", 0x21, &VirtualMachine::ipAddress),
             Plain("host", 0x21, &VirtualMachine::host),
             Plain("isTemplate", 0x26, &VirtualMachine::isTemplate),
             Plain("isManaged", 0x26, &VirtualMachine::isManaged)}),
    };
}

// Gives traces such as "VApp::productInfo", or "VApp::(base)" for the nameless base record.
std::string Label(const Structure& s, const Expected& e)
{
    return std::string(s.name) + "::" + (e.name ? e.name : "(base)");
}

// Shared by base and embedded records. A failed ASSERT leaves only this function, so the caller
// still goes on to the next record.
void CheckTypeRecord(const SerObjFieldRecord& field, const Expected& e, uint32_t nestedSize)
{
    ASSERT_NE(field.helper, nullptr);
    const SerObjTypeRecord& record = *static_cast<const SerObjTypeRecord*>(field.helper);
    EXPECT_EQ(record.recordKind, 2u);
    EXPECT_EQ(record.reserved1, 0u);
    // The type record repeats the flags of the field that points to it.
    EXPECT_EQ(record.flags, e.flags);
    EXPECT_EQ(record.reserved2, 0u);
    EXPECT_EQ(record.size, nestedSize);
    EXPECT_EQ(record.inner, nullptr);
    EXPECT_EQ(record.valueHelper, nullptr);
    // The record names the module's slot of the nested structure, which
    // holds that structure's entry.
    ASSERT_NE(record.descriptor, nullptr);
    // Compares addresses, not contents: an equal copy of the entry elsewhere would fail.
    EXPECT_EQ(*record.descriptor, Descriptor(e.nested));
}

void CheckVectorHelper(const SerObjFieldRecord& field, const Expected& e)
{
    // The cast below is not checked at run time, so call this only for records whose flags mark a
    // vector.
    ASSERT_NE(field.helper, nullptr);
    const auto* helper = static_cast<const pyx::SerVectorHelper*>(field.helper);
    uint32_t size = 0;
    ASSERT_EQ(helper->GetElementSize(&size), pyx::sOK);
    EXPECT_EQ(size, e.elementSize);
    // A non-null starting value makes the null check for strings meaningful: it passes only if the
    // helper itself clears the output, not because the pointer was null from the start.
    const SerObjDescriptorEntry sentinel{};
    const SerObjDescriptorEntry* element = &sentinel;
    if (e.nested) {
        EXPECT_EQ(helper->GetElementDescriptor(&element), pyx::sOK);
        EXPECT_EQ(element, Descriptor(e.nested));
    } else {
        // A vector of strings: no element descriptor.
        EXPECT_EQ(helper->GetElementDescriptor(&element), pyx::eNotFound);
        EXPECT_EQ(element, nullptr);
    }
}

TEST(Descriptors, MatchTheStructuresAsTheCompilerLaysThemOut)
{
    for (const Structure& s : Structures()) {
        SCOPED_TRACE(s.name);
        const SerObjDescriptorEntry* entry = Descriptor(s.typeId);
        // An ASSERT in the test body ends the whole test, so structures after a missing one are
        // not examined.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->typeId, s.typeId);
        EXPECT_STREQ(entry->name, s.name);
        EXPECT_EQ(entry->size, s.size);
        EXPECT_NE(entry->helper, nullptr);

        const SerObjFieldRecord* field = entry->fields;
        for (const Expected& e : s.fields) {
            SCOPED_TRACE(Label(s, e));
            // Must come before the other checks and before the step forward. If the module has two
            // records where three are expected, the third round stops at the end record instead of
            // reading beyond the table.
            ASSERT_FALSE(pyx::SerIsTableEnd(*field)) << "the table ends early";
            EXPECT_EQ(field->type, e.type);
            if (e.name)
                EXPECT_STREQ(field->name, e.name);
            else
                EXPECT_EQ(field->name, nullptr);
            EXPECT_EQ(field->flags, e.flags);
            EXPECT_EQ(field->offset, e.offset);
            EXPECT_EQ(field->size, e.size);
            EXPECT_EQ(field->transformator, nullptr);
            EXPECT_EQ(field->storageAttributes, 0u);
            EXPECT_EQ(field->reserved, 0u);
            if (e.flags == kBase || e.flags == kEmbedded) {
                // The nested size is taken from the module's own entry. That entry is compared
                // with sizeof in its own turn, as the nested structures are in the list as well.
                const SerObjDescriptorEntry* nested = Descriptor(e.nested);
                ASSERT_NE(nested, nullptr);
                CheckTypeRecord(*field, e, nested->size);
            } else if (e.flags == kScalarVector || e.flags == kStructVector) {
                CheckVectorHelper(*field, e);
            } else {
                // Reached by plain members and 16-byte identifiers.
                EXPECT_EQ(field->helper, nullptr);
            }
            ++field;
        }
        // The end record.
        EXPECT_EQ(field->type, 0u);
        EXPECT_EQ(field->name, nullptr);
        // After the loop, field should stand on the end record. If the module describes a member
        // that the list lacks, field points at that extra record and these checks fail.
        EXPECT_EQ(field->flags, 0xFFFFFFFFu);
        EXPECT_EQ(field->offset, 0u);
        EXPECT_EQ(field->size, 0u);
        EXPECT_EQ(field->helper, nullptr);
    }
}

TEST(Descriptors, DerivedKindsNameTheirDirectBase)
{
    // DataCenter and Folder carry exactly the members of MobInfoBase; VApp's
    // base is ResourcePool, whose own base is MobInfoBase.
    struct Case
    {
        serid_t derived;
        serid_t base;
        uint32_t records; // without the end record
    };
    // The counts are written by hand, independently of Structures(): Host has its base and seven
    // members, hence 8. Adding a member to one of these six kinds means updating both places.
    const Case cases[] = {
        {kId<DataCenter>, kId<MobInfoBase>, 1},      {kId<Folder>, kId<MobInfoBase>, 1},
        {kId<VApp>, kId<ResourcePool>, 2},           {kId<ResourcePool>, kId<MobInfoBase>, 2},
        {kId<VirtualMachine>, kId<MobInfoBase>, 16}, {kId<Host>, kId<MobInfoBase>, 8},
    };
    for (const Case& c : cases) {
        const SerObjDescriptorEntry* entry = Descriptor(c.derived);
        ASSERT_NE(entry, nullptr);
        SCOPED_TRACE(entry->name);
        EXPECT_EQ(entry->fields[0].type, c.base);
        EXPECT_EQ(entry->fields[0].flags, kBase);
        EXPECT_EQ(pyx::SerTypeRecordDescriptor(entry->fields[0]), Descriptor(c.base));
        uint32_t records = 0;
        // Nothing but the end record stops this count.
        while (!pyx::SerIsTableEnd(entry->fields[records]))
            ++records;
        EXPECT_EQ(records, c.records);
    }
}

TEST(Descriptors, VectorHelperOfTheModuleWalksARealVector)
{
    const SerObjDescriptorEntry* vapp = Descriptor(kId<VApp>);
    ASSERT_NE(vapp, nullptr);
    // Index 1 is productInfo, since index 0 holds the base record.
    const auto* helper = static_cast<const pyx::SerVectorHelper*>(vapp->fields[1].helper);
    ASSERT_NE(helper, nullptr);

    // The helper takes the vector untyped, so the element type here must be the one productInfo
    // has.
    pyx::types::vector_t<ProductInfo> products;
    ASSERT_EQ(helper->Resize(&products, 2), pyx::sOK);
    uint32_t count = 0;
    ASSERT_EQ(helper->GetCount(&products, &count), pyx::sOK);
    EXPECT_EQ(count, 2u);
    void* element = nullptr;
    ASSERT_EQ(helper->GetElement(&products, 1, &element), pyx::sOK);
    // The helper must hand out the address of the element inside the vector, not of a copy.
    EXPECT_EQ(element, &products[1]);
    // With two elements the valid indexes are 0 and 1, so 2 is the first one to be refused.
    EXPECT_EQ(helper->GetElement(&products, 2, &element), pyx::eInvalidArgument);
    EXPECT_EQ(helper->GetCount(nullptr, &count), pyx::eInvalidArgument);
    EXPECT_EQ(helper->GetElementDescriptor(nullptr), pyx::eInvalidArgument);
}

} // namespace
