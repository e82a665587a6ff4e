// The objects of the virtual-infrastructure inventory: the polymorphic root
// MobInfoBase, the object kinds derived from it, and the plain structures
// they are made of. Every object is named by its managed-object id.
//
// The member names are the serialized names. Objects are copied, compared,
// stored and restored through the descriptors of inventory_schema; a
// derived object held by a MobInfoBase holder keeps its own descriptor and
// is destroyed through the virtual destructor.
#pragma once

#include <inventory_schema/mob_type.h>

#include <pyx/datetime.h>
#include <pyx/descriptor.h>
#include <pyx/string.h>
#include <pyx/value_types.h>
#include <pyx/vector.h>

#include <cstdint>

namespace vzm {
namespace inventory {

// The root of every inventory object. Its one virtual operation is the
// destructor; derived kinds add none.
struct MobInfoBase
{
    MobInfoBase() = default;
    MobInfoBase(const MobInfoBase&) = default;
    MobInfoBase& operator=(const MobInfoBase&) = default;
    virtual ~MobInfoBase() = default;

    // Managed-object id.
    pyx::types::string8_t mobId;
    mob_type_t mobType;
    // Display name.
    pyx::string16_t name;
};

namespace mob_info {

struct DiskInfo
{
    uint32_t sizeMB = 0;
    uint32_t freeMB = 0;
};

// The guest operating system of a virtual machine.
struct OsInfo
{
    pyx::types::string8_t fullName;
    pyx::types::string8_t guestTypeId;
    bool isServer = false;
};

// One network adapter of a virtual machine.
struct NicInfo
{
    bool connected = false;
    pyx::types::string8_t networkName;
    pyx::types::string8_t macAddr;
    pyx::types::vector_t<pyx::types::string8_t> ipAddrs;
};

// A product that a virtual machine or vApp declares.
struct ProductInfo
{
    pyx::string16_t name;
    pyx::string16_t vendor;
    pyx::string16_t version;
};

// The root object of an inventory.
struct VirtualInfrastructure : MobInfoBase
{
    pyx::types::string8_t uuid;
    pyx::types::string8_t infrastructureId;
};

struct DataCenter : MobInfoBase
{
};

struct Folder : MobInfoBase
{
};

struct ComputeResource : MobInfoBase
{
    bool isCluster = false;
    // Mob ids of its hosts.
    pyx::types::vector_t<pyx::types::string8_t> hosts;
};

struct Host : MobInfoBase
{
    pyx::types::string8_t ipAddr;
    // Product version of the host.
    pyx::string16_t version;
    uint16_t numCpus = 0;
    uint16_t numCores = 0;
    uint32_t cpuSpeedKHz = 0;
    uint32_t memoryMB = 0;
    // A power_state value.
    uint32_t powerState = power_state::Unknown;
};

struct ResourcePool : MobInfoBase
{
    // The root resource pool of its compute resource.
    bool isRoot = false;
};

struct VApp : ResourcePool
{
    pyx::types::vector_t<ProductInfo> productInfo;
};

struct VirtualMachine : MobInfoBase
{
    pyx::types::vector_t<DiskInfo> diskInfo;
    OsInfo guestOs;
    pyx::types::vector_t<NicInfo> nicInfo;
    // Last boot time; 0 when unknown.
    pyx::datetime_t bootTime{0};
    pyx::guid_t uuid;
    // Guest host name.
    pyx::string16_t hostName;
    pyx::types::vector_t<ProductInfo> productInfo;
    // A security virtual machine of the product.
    bool isSVM = false;
    // A power_state value.
    uint32_t powerState = power_state::Unknown;
    pyx::guid_t instanceUuid;
    pyx::guid_t locationId;
    // Guest address.
    pyx::types::string8_t ipAddress;
    // Mob id of the host that runs the machine.
    pyx::types::string8_t host;
    bool isTemplate = false;
    // Marked as managed.
    bool isManaged = false;
};

} // namespace mob_info
} // namespace inventory
} // namespace vzm

namespace pyx {

#define VZM_INVENTORY_MOB_INFO_SERID(_type, _id)                                                   \
    template <> struct SerObjId_Unqualified<_type>                                                 \
    {                                                                                              \
        static constexpr types::serid_t eIID = _id;                                                \
    };

VZM_INVENTORY_MOB_INFO_SERID(vzm::inventory::MobInfoBase, 0x6B8268ABu)
VZM_INVENTORY_MOB_INFO_SERID(vzm::inventory::mob_info::ComputeResource, 0x29FEA260u)
VZM_INVENTORY_MOB_INFO_SERID(vzm::inventory::mob_info::DataCenter, 0xCC9187ECu)
VZM_INVENTORY_MOB_INFO_SERID(vzm::inventory::mob_info::DiskInfo, 0x02E32190u)
VZM_INVENTORY_MOB_INFO_SERID(vzm::inventory::mob_info::Folder, 0x8508542Au)
VZM_INVENTORY_MOB_INFO_SERID(vzm::inventory::mob_info::Host, 0xECC7C0D6u)
VZM_INVENTORY_MOB_INFO_SERID(vzm::inventory::mob_info::NicInfo, 0xC374273Au)
VZM_INVENTORY_MOB_INFO_SERID(vzm::inventory::mob_info::OsInfo, 0xD5479AA1u)
VZM_INVENTORY_MOB_INFO_SERID(vzm::inventory::mob_info::ProductInfo, 0x05BC1764u)
VZM_INVENTORY_MOB_INFO_SERID(vzm::inventory::mob_info::ResourcePool, 0xCC83B885u)
VZM_INVENTORY_MOB_INFO_SERID(vzm::inventory::mob_info::VApp, 0x42921C4Au)
VZM_INVENTORY_MOB_INFO_SERID(vzm::inventory::mob_info::VirtualInfrastructure, 0xD0017E50u)
VZM_INVENTORY_MOB_INFO_SERID(vzm::inventory::mob_info::VirtualMachine, 0xB0A0BB8Au)

#undef VZM_INVENTORY_MOB_INFO_SERID

} // namespace pyx
