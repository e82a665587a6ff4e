// The descriptors of the inventory's structures and the module's look-up
// table.
//
// Load-time work, in the order of this file: the field tables (with their
// vector helpers and type records, which name descriptor slots, never
// entries), the descriptor entries, the descriptor slots of the 17
// structures, and last the look-up table, copied from the slots. All of it
// is complete before the loader returns the module, and read only
// afterwards.
#include "registry.h"

#include <inventory_schema/structures.h>

#include <pyx/metamodule.h>
#include <pyx/schema_frame.h>

namespace {

using vzm::inventory::MobInfoBase;
using vzm::inventory::MobProperties;
using vzm::inventory::detail::InventoryHolder;
using vzm::inventory::detail::InventoryHolderData;
using vzm::inventory::detail::InventoryHolderParents;
using vzm::inventory::mob_info::ComputeResource;
using vzm::inventory::mob_info::DataCenter;
using vzm::inventory::mob_info::DiskInfo;
using vzm::inventory::mob_info::Folder;
using vzm::inventory::mob_info::Host;
using vzm::inventory::mob_info::NicInfo;
using vzm::inventory::mob_info::OsInfo;
using vzm::inventory::mob_info::ProductInfo;
using vzm::inventory::mob_info::ResourcePool;
using vzm::inventory::mob_info::VApp;
using vzm::inventory::mob_info::VirtualInfrastructure;
using vzm::inventory::mob_info::VirtualMachine;

namespace sf = pyx::serflags;

// The type codes of the members, by what the members hold.
constexpr uint32_t kUInt16 = 0x11;
// The inventory's enum_value_t members, such as mobType, are described by this code as well, as
// are the power states, which the structures hold as plain uint32_t.
constexpr uint32_t kUInt32 = 0x12; // also enumerations
// Serves both for a single string and, in a VECTOR row, for the elements of a list of strings.
constexpr uint32_t kString8 = 0x21;
constexpr uint32_t kBool = 0x26;
constexpr uint32_t kDateTime = 0x27;
constexpr uint32_t kVariant = 0x28;
constexpr uint32_t kString16 = 0x40;

// The schema id of a structure. It stands where a type code would when the elements of a vector
// are structures: diskInfo passes the id of DiskInfo where hosts passes kString8.
template <class T> constexpr pyx::types::serid_t kId = pyx::SerObjId_Unqualified<T>::eIID;

// The record name is the member's name, which is also its storage key.
#define PLAIN(S, code, member) pyx::SerPlainField(code, #member, &S::member)
// The code describes one element, not the vector, and the flags say how to read it: BasicVector
// goes with a type code, StructVector with a structure's id. The two arguments have to be changed
// together.
#define VECTOR(S, code, flags, member) pyx::SerVectorField(code, #member, flags, &S::member)
// Takes neither code nor id, because the structure's type comes from the member pointer: for
// guestOs that is OsInfo.
#define EMBEDDED(S, member) pyx::SerEmbeddedField(#member, &S::member)
// For members of type guid_t, which are kept as a fixed run of bytes. An id held as text takes a
// PLAIN row instead.
#define GUID(S, member) pyx::SerFixedBytesField(#member, &S::member)

// --- field tables -------------------------------------------------------------------

const pyx::SerObjFieldRecord kInventoryHolderParentsFields[] = {
    PLAIN(InventoryHolderParents, kString8, parent),
    PLAIN(InventoryHolderParents, kString8, child),
    pyx::SerFieldTableEnd(),
};

// The variant carries its own type, so one row layout serves properties of different types. An
// object with three properties takes three such rows, all with the same mobId.
const pyx::SerObjFieldRecord kInventoryHolderDataFields[] = {
    PLAIN(InventoryHolderData, kString8, mobId),
    PLAIN(InventoryHolderData, kUInt32, propId),
    PLAIN(InventoryHolderData, kVariant, data),
    pyx::SerFieldTableEnd(),
};

// The tree is stored flat: the objects are a list of ids, and the links and property values are
// separate lists that refer to those ids. A new row goes before the end marker, here as in the
// other tables.
const pyx::SerObjFieldRecord kInventoryHolderFields[] = {
    PLAIN(InventoryHolder, kString8, rootId),
    VECTOR(InventoryHolder, kString8, sf::BasicVector, mobList),
    VECTOR(InventoryHolder, kId<InventoryHolderParents>, sf::StructVector, parentsList),
    VECTOR(InventoryHolder, kId<InventoryHolderData>, sf::StructVector, dataList),
    pyx::SerFieldTableEnd(),
};

// The row names are made from the member names, so renaming a member in the header also changes
// the key under which its value is stored.
const pyx::SerObjFieldRecord kMobPropertiesFields[] = {
    PLAIN(MobProperties, kUInt32, profileId),
    PLAIN(MobProperties, kDateTime, lastOdsScanDate),
    PLAIN(MobProperties, kUInt32, dangerLevel),
    PLAIN(MobProperties, kBool, isEpsecDriverOnline),
    pyx::SerFieldTableEnd(),
};

// The root of the base chains, and so without a base row. A row added here reaches all eight
// object kinds, VApp by way of ResourcePool.
const pyx::SerObjFieldRecord kMobInfoBaseFields[] = {
    PLAIN(MobInfoBase, kString8, mobId),
    PLAIN(MobInfoBase, kUInt32, mobType),
    PLAIN(MobInfoBase, kString16, name),
    pyx::SerFieldTableEnd(),
};

// The base row brings in the members of MobInfoBase, so they are not repeated here. The hosts are
// listed by id, not as Host structures, which is why they form a basic vector.
const pyx::SerObjFieldRecord kComputeResourceFields[] = {
    pyx::SerBaseField<MobInfoBase>(),
    PLAIN(ComputeResource, kBool, isCluster),
    VECTOR(ComputeResource, kString8, sf::BasicVector, hosts),
    pyx::SerFieldTableEnd(),
};

// No members of its own: the base's members only.
const pyx::SerObjFieldRecord kDataCenterFields[] = {
    pyx::SerBaseField<MobInfoBase>(),
    pyx::SerFieldTableEnd(),
};

// Not an inventory object, so it has no base row. It is stored as an element of a virtual
// machine's diskInfo.
const pyx::SerObjFieldRecord kDiskInfoFields[] = {
    PLAIN(DiskInfo, kUInt32, sizeMB),
    PLAIN(DiskInfo, kUInt32, freeMB),
    pyx::SerFieldTableEnd(),
};

// The rows equal those of DataCenter. What tells the two structures apart is their schema id and
// entry, not their fields.
const pyx::SerObjFieldRecord kFolderFields[] = {
    pyx::SerBaseField<MobInfoBase>(),
    pyx::SerFieldTableEnd(),
};

// Two rows stand on a line and follow the member order of the header from left to right. The codes
// repeat the widths declared there: the two processor counts are 16 bits wide, the speed, memory
// and power state 32, so a change of width has to be made in both places.
const pyx::SerObjFieldRecord kHostFields[] = {
    pyx::SerBaseField<MobInfoBase>(), PLAIN(Host, kString8, ipAddr),
    PLAIN(Host, kString16, version),  PLAIN(Host, kUInt16, numCpus),
    PLAIN(Host, kUInt16, numCores),   PLAIN(Host, kUInt32, cpuSpeedKHz),
    PLAIN(Host, kUInt32, memoryMB),   PLAIN(Host, kUInt32, powerState),
    pyx::SerFieldTableEnd(),
};

// An element of nicInfo that holds a list itself, so the addresses lie two vectors deep: machine,
// adapter, address.
const pyx::SerObjFieldRecord kNicInfoFields[] = {
    PLAIN(NicInfo, kBool, connected),  PLAIN(NicInfo, kString8, networkName),
    PLAIN(NicInfo, kString8, macAddr), VECTOR(NicInfo, kString8, sf::BasicVector, ipAddrs),
    pyx::SerFieldTableEnd(),
};

// Reached through the embedded guestOs of a virtual machine, which holds exactly one, not a list.
const pyx::SerObjFieldRecord kOsInfoFields[] = {
    PLAIN(OsInfo, kString8, fullName),
    PLAIN(OsInfo, kString8, guestTypeId),
    PLAIN(OsInfo, kBool, isServer),
    pyx::SerFieldTableEnd(),
};

// Shared by VApp and VirtualMachine, so a change here alters the stored form of both.
const pyx::SerObjFieldRecord kProductInfoFields[] = {
    PLAIN(ProductInfo, kString16, name),
    PLAIN(ProductInfo, kString16, vendor),
    PLAIN(ProductInfo, kString16, version),
    pyx::SerFieldTableEnd(),
};

// VApp builds on this table, so a row added here appears there too.
const pyx::SerObjFieldRecord kResourcePoolFields[] = {
    pyx::SerBaseField<MobInfoBase>(),
    PLAIN(ResourcePool, kBool, isRoot),
    pyx::SerFieldTableEnd(),
};

// Its base is ResourcePool, whose own base chain brings isRoot and the
// members of MobInfoBase.
const pyx::SerObjFieldRecord kVAppFields[] = {
    pyx::SerBaseField<ResourcePool>(),
    VECTOR(VApp, kId<ProductInfo>, sf::StructVector, productInfo),
    pyx::SerFieldTableEnd(),
};

// The uuid is text here, unlike the member of the same name in VirtualMachine, which is a guid_t
// and needs a GUID row.
const pyx::SerObjFieldRecord kVirtualInfrastructureFields[] = {
    pyx::SerBaseField<MobInfoBase>(),
    PLAIN(VirtualInfrastructure, kString8, uuid),
    PLAIN(VirtualInfrastructure, kString8, infrastructureId),
    pyx::SerFieldTableEnd(),
};

// The table with all the kinds of rows: the base, vectors of structures, one embedded structure,
// fixed bytes and plain values. The structures it names are found through their descriptor slots,
// so DiskInfo, NicInfo, ProductInfo and OsInfo each need a slot of their own.
const pyx::SerObjFieldRecord kVirtualMachineFields[] = {
    pyx::SerBaseField<MobInfoBase>(),
    VECTOR(VirtualMachine, kId<DiskInfo>, sf::StructVector, diskInfo),
    EMBEDDED(VirtualMachine, guestOs),
    VECTOR(VirtualMachine, kId<NicInfo>, sf::StructVector, nicInfo),
    PLAIN(VirtualMachine, kDateTime, bootTime),
    GUID(VirtualMachine, uuid),
    PLAIN(VirtualMachine, kString16, hostName),
    VECTOR(VirtualMachine, kId<ProductInfo>, sf::StructVector, productInfo),
    PLAIN(VirtualMachine, kBool, isSVM),
    PLAIN(VirtualMachine, kUInt32, powerState),
    GUID(VirtualMachine, instanceUuid),
    GUID(VirtualMachine, locationId),
    PLAIN(VirtualMachine, kString8, ipAddress),
    PLAIN(VirtualMachine, kString8, host),
    PLAIN(VirtualMachine, kBool, isTemplate),
    PLAIN(VirtualMachine, kBool, isManaged),
    pyx::SerFieldTableEnd(),
};

#undef GUID
#undef EMBEDDED
#undef VECTOR
#undef PLAIN

// --- descriptor entries -------------------------------------------------------------

// The entry's name is the structure's name without namespace.
#define ENTRY(T) pyx::SerDescriptorEntry<T>(#T, k##T##Fields)

// Expands to SerDescriptorEntry<InventoryHolderParents>("InventoryHolderParents",
// kInventoryHolderParentsFields). The table's name is pasted together from the type's, so a table
// must be called k, the type, Fields, and the type must be written without its namespace.
const pyx::SerObjDescriptorEntry kInventoryHolderParents = ENTRY(InventoryHolderParents);
const pyx::SerObjDescriptorEntry kInventoryHolderData = ENTRY(InventoryHolderData);
const pyx::SerObjDescriptorEntry kInventoryHolder = ENTRY(InventoryHolder);
const pyx::SerObjDescriptorEntry kMobProperties = ENTRY(MobProperties);
const pyx::SerObjDescriptorEntry kMobInfoBase = ENTRY(MobInfoBase);
const pyx::SerObjDescriptorEntry kComputeResource = ENTRY(ComputeResource);
const pyx::SerObjDescriptorEntry kDataCenter = ENTRY(DataCenter);
const pyx::SerObjDescriptorEntry kDiskInfo = ENTRY(DiskInfo);
const pyx::SerObjDescriptorEntry kFolder = ENTRY(Folder);
const pyx::SerObjDescriptorEntry kHost = ENTRY(Host);
const pyx::SerObjDescriptorEntry kNicInfo = ENTRY(NicInfo);
const pyx::SerObjDescriptorEntry kOsInfo = ENTRY(OsInfo);
const pyx::SerObjDescriptorEntry kProductInfo = ENTRY(ProductInfo);
const pyx::SerObjDescriptorEntry kResourcePool = ENTRY(ResourcePool);
const pyx::SerObjDescriptorEntry kVApp = ENTRY(VApp);
const pyx::SerObjDescriptorEntry kVirtualInfrastructure = ENTRY(VirtualInfrastructure);
// A new structure needs four things in this file: a field table, an entry, a line in
// DescriptorSlots and a pair in the look-up table.
const pyx::SerObjDescriptorEntry kVirtualMachine = ENTRY(VirtualMachine);

#undef ENTRY

// --- descriptor slots ---------------------------------------------------------------

// Type records and vector helpers of the tables above find the entries
// through these slots.
struct DescriptorSlots
{
    // Runs while the module is loaded, once the entries above are built. The type argument picks
    // the slot, and all entries have the same C++ type, so the compiler does not notice a line
    // that pairs a structure with another's entry.
    DescriptorSlots() noexcept
    {
        pyx::SetSerObjDescriptorPointer<InventoryHolderParents>(kInventoryHolderParents);
        pyx::SetSerObjDescriptorPointer<InventoryHolderData>(kInventoryHolderData);
        pyx::SetSerObjDescriptorPointer<InventoryHolder>(kInventoryHolder);
        pyx::SetSerObjDescriptorPointer<MobProperties>(kMobProperties);
        pyx::SetSerObjDescriptorPointer<MobInfoBase>(kMobInfoBase);
        pyx::SetSerObjDescriptorPointer<ComputeResource>(kComputeResource);
        pyx::SetSerObjDescriptorPointer<DataCenter>(kDataCenter);
        pyx::SetSerObjDescriptorPointer<DiskInfo>(kDiskInfo);
        pyx::SetSerObjDescriptorPointer<Folder>(kFolder);
        pyx::SetSerObjDescriptorPointer<Host>(kHost);
        pyx::SetSerObjDescriptorPointer<NicInfo>(kNicInfo);
        pyx::SetSerObjDescriptorPointer<OsInfo>(kOsInfo);
        pyx::SetSerObjDescriptorPointer<ProductInfo>(kProductInfo);
        pyx::SetSerObjDescriptorPointer<ResourcePool>(kResourcePool);
        pyx::SetSerObjDescriptorPointer<VApp>(kVApp);
        pyx::SetSerObjDescriptorPointer<VirtualInfrastructure>(kVirtualInfrastructure);
        pyx::SetSerObjDescriptorPointer<VirtualMachine>(kVirtualMachine);
    }
};
// Exists for the effect of its constructor. Objects of one source file are initialized in the
// order of their definitions, so this one has to stay below the entries and above kRegistryPairs;
// moved further down, it would leave the pairs to be copied from slots not yet set.
const DescriptorSlots kDescriptorSlots;

// --- look-up table ------------------------------------------------------------------

// Filled from the slots, after them; its order is the order of enumeration.
const pyx::StructRegistryPair kRegistryPairs[] = {
    pyx::StructRegistryPairFromSlot<InventoryHolderParents>(),
    pyx::StructRegistryPairFromSlot<InventoryHolderData>(),
    pyx::StructRegistryPairFromSlot<InventoryHolder>(),
    pyx::StructRegistryPairFromSlot<MobProperties>(),
    pyx::StructRegistryPairFromSlot<MobInfoBase>(),
    pyx::StructRegistryPairFromSlot<ComputeResource>(),
    pyx::StructRegistryPairFromSlot<DataCenter>(),
    pyx::StructRegistryPairFromSlot<DiskInfo>(),
    pyx::StructRegistryPairFromSlot<Folder>(),
    pyx::StructRegistryPairFromSlot<Host>(),
    pyx::StructRegistryPairFromSlot<NicInfo>(),
    pyx::StructRegistryPairFromSlot<OsInfo>(),
    pyx::StructRegistryPairFromSlot<ProductInfo>(),
    pyx::StructRegistryPairFromSlot<ResourcePool>(),
    pyx::StructRegistryPairFromSlot<VApp>(),
    pyx::StructRegistryPairFromSlot<VirtualInfrastructure>(),
    pyx::StructRegistryPairFromSlot<VirtualMachine>(),
};

// Can be a constant although the pairs are filled at load time, because it depends on the array's
// address and size and not on its contents.
constexpr pyx::StructRegistryTable kRegistryTable = pyx::MakeStructRegistryTable(kRegistryPairs);

} // namespace

namespace vzm {
namespace inventory {
namespace SDMapNamespace {

// Hands out the one table of the module by reference. The pairs behind it are filled once this
// file's load-time initialization has run.
const pyx::StructRegistryTable& RegistryTable::Get() noexcept
{
    return kRegistryTable;
}

} // namespace SDMapNamespace
} // namespace inventory
} // namespace vzm
