// The structures that infra_manager exchanges with its callers: connection
// settings of the infrastructure facades, the infrastructures known to the
// integration server, protection information of virtual machines, NSX
// security groups and service profiles, vCenter custom fields and the
// vCenter object types, which extend the inventory's object types.
//
// They are plain aggregates of framework values. Generic code (serializers,
// the remoting engine) reaches them only through the descriptors that
// infra_manager_schema serves under the type ids declared at the end of this
// header. Defaults: strings and vectors empty, numbers 0 (time stamps too),
// booleans false, the optional tenant id absent.
#pragma once

#include <inventory_schema/mob_info.h>

#include <pyx/datetime.h>
#include <pyx/descriptor.h>
#include <pyx/optional.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>

namespace vzm {

// --- vCenter custom fields and object types ------------------------------------

namespace vcenter {

struct VcCustomField
{
    int32_t key = 0;
    pyx::types::string8_t name;
    pyx::types::string8_t value;
};

struct VcPrivilegePolicy
{
    pyx::types::string8_t createPrivilege;
    pyx::types::string8_t readPrivilege;
    pyx::types::string8_t updatePrivilege;
    pyx::types::string8_t deletePrivilege;
};

struct VcCustomFieldDefinition
{
    int32_t key = 0;
    pyx::types::string8_t name;
    int32_t mobTypes = 0;
    VcPrivilegePolicy definitionAccessPrivileges;
    VcPrivilegePolicy valueAccessPrivileges;
};

namespace mob_info {

using CustomFields = pyx::types::vector_t<VcCustomField>;
using MobIds = pyx::types::vector_t<pyx::types::string8_t>;

struct ComputeResource : inventory::mob_info::ComputeResource
{
    pyx::types::string8_t moRef;
    pyx::types::string8_t parent;
    CustomFields customFields;
    pyx::types::string8_t rootResourcePool;
};

struct DataCenter : inventory::mob_info::DataCenter
{
    pyx::types::string8_t moRef;
    pyx::types::string8_t parent;
    CustomFields customFields;
    pyx::types::string8_t hostFolder;
    pyx::types::string8_t vmFolder;
    pyx::types::string8_t networkFolder;
    pyx::types::string8_t datastoreFolder;
};

struct Folder : inventory::mob_info::Folder
{
    pyx::types::string8_t moRef;
    pyx::types::string8_t parent;
    CustomFields customFields;
    // Managed-object ids of the folder's children.
    MobIds objects;
};

struct Host : inventory::mob_info::Host
{
    pyx::types::string8_t moRef;
    pyx::types::string8_t parent;
    CustomFields customFields;
};

struct ResourcePool : inventory::mob_info::ResourcePool
{
    pyx::types::string8_t moRef;
    pyx::types::string8_t parent;
    CustomFields customFields;
    MobIds resourcePools;
    MobIds vms;
};

struct VApp : inventory::mob_info::VApp
{
    pyx::types::string8_t moRef;
    pyx::types::string8_t parent;
    CustomFields customFields;
    MobIds resourcePools;
    MobIds vms;
};

struct VCenter : inventory::mob_info::VirtualInfrastructure
{
    pyx::types::string8_t moRef;
    pyx::types::string8_t parent;
    CustomFields customFields;
    pyx::types::string8_t rootFolder;
};

struct DataStoreUrlPair
{
    pyx::string16_t name;
    pyx::string16_t url;
};

struct VirtualMachine : inventory::mob_info::VirtualMachine
{
    pyx::types::string8_t moRef;
    pyx::types::string8_t parent;
    CustomFields customFields;
    pyx::string16_t configPathRelative;
    pyx::string16_t configPath;
    pyx::types::vector_t<DataStoreUrlPair> dataStoreUrls;
    pyx::types::string8_t parentFolder;
    pyx::types::string8_t parentResourcePool;
};

} // namespace mob_info

// --- facade settings -------------------------------------------------------------

namespace facade {

// The connection settings of a facade. `password` is a secret: its
// descriptor marks it so that no trace or dump shows it.
struct VcFacadeSettings
{
    pyx::types::string8_t address;
    pyx::types::string8_t userName;
    pyx::types::string8_t password;
    pyx::types::string8_t uuid;
    pyx::types::string8_t locale;
    pyx::types::string8_t certificate;
    int32_t checkMode = 0;
    int32_t infoProvider = 0;
    int32_t authType = 0;
};

// The same settings with the credentials held as protected bytes.
struct VcFacadeSettingsCrypto
{
    pyx::types::vector_t<unsigned char> address;
    pyx::types::vector_t<unsigned char> userName;
    pyx::types::vector_t<unsigned char> password;
    pyx::types::string8_t uuid;
    pyx::types::string8_t locale;
    pyx::types::string8_t certificate;
    int32_t checkMode = 0;
    int32_t infoProvider = 0;
};

// --- NSX -----------------------------------------------------------------------------

namespace nsx {

struct MobIdNameTuple
{
    pyx::types::string8_t id;
    pyx::string16_t name;
};

struct NsxSecurityGroupInfo
{
    pyx::types::string8_t id;
    pyx::string16_t name;
    pyx::types::vector_t<MobIdNameTuple> virtualMachines;
};

struct NsxServiceProfileVirtualMachine
{
    pyx::types::string8_t id;
    pyx::string16_t name;
};

struct NsxServiceProfile
{
    pyx::types::string8_t id;
    pyx::string16_t name;
    pyx::string16_t templateId;
    pyx::string16_t templateName;
    pyx::string16_t idFromVendor;
    pyx::types::vector_t<NsxServiceProfileVirtualMachine> virtualMachines;
};

} // namespace nsx
} // namespace facade
} // namespace vcenter

// --- protection information and infrastructures -----------------------------------

struct VmProtectionInfo
{
    // Managed-object id of the virtual machine.
    pyx::types::string8_t id;
    pyx::types::optional_t<pyx::string16_t> tenantId;
    pyx::types::string8_t osInfo;
    pyx::datetime_t lastProtectionTimestamp{0};
    pyx::datetime_t protectionStartedTimestamp{0};
    pyx::datetime_t protectionStoppedTimestamp{0};
    pyx::datetime_t lastFullScanStartedTimestamp{0};
    pyx::datetime_t lastFullScanCompletedTimestamp{0};
    pyx::datetime_t lastIncomingAttackTimestamp{0};
    pyx::datetime_t lastOutgoingAttackTimestamp{0};
    pyx::datetime_t lastInfectionFoundTimestamp{0};
    int32_t nsxPolicyStatus = 0;
    int32_t netNSXPolicyStatus = 0;
    int32_t vmState = 0;
    int32_t updates = 0;
    bool isOutdated = false;
};

struct InfrastructureInfo
{
    pyx::types::string8_t id;
    pyx::types::string8_t type;
    pyx::types::string8_t name;
    pyx::types::string8_t address;
    pyx::types::string8_t locale;
    pyx::types::string8_t serverId;
    pyx::string16_t serverName;
    pyx::types::string8_t rootId;
    int32_t protectionPlatformType = 0;
};

struct InfrastructureConnectionStatus
{
    int32_t state = 0;
    int32_t cause = 0;
    pyx::types::string8_t message;
};

struct InfrastructureListItem
{
    pyx::types::string8_t id;
    pyx::types::string8_t serverId;
    pyx::types::string8_t type;
    pyx::types::string8_t name;
    InfrastructureConnectionStatus connectionStatus;
};

} // namespace vzm

// The type ids of the structures.
namespace pyx {
#define VZM_INFRA_MANAGER_SERID(_type, _id)                                                        \
    template <> struct SerObjId_Unqualified<_type>                                                 \
    {                                                                                              \
        static constexpr types::serid_t eIID = _id;                                                \
    };
VZM_INFRA_MANAGER_SERID(vzm::vcenter::VcCustomField, 0x780C695Fu)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::VcPrivilegePolicy, 0xA9E035D6u)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::mob_info::ComputeResource, 0xE0CA9232u)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::mob_info::DataCenter, 0xFBAB6B7Du)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::mob_info::Folder, 0xDC1DDB05u)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::mob_info::Host, 0xE2A8DB73u)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::mob_info::ResourcePool, 0x0D659AB7u)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::mob_info::VApp, 0x4CFD07EFu)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::mob_info::VCenter, 0x71C5808Eu)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::mob_info::DataStoreUrlPair, 0xACC14049u)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::mob_info::VirtualMachine, 0x88B06FF9u)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::VcCustomFieldDefinition, 0x179A4D31u)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::facade::VcFacadeSettings, 0x7AD6DD6Bu)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::facade::VcFacadeSettingsCrypto, 0x268B6201u)
VZM_INFRA_MANAGER_SERID(vzm::VmProtectionInfo, 0x5C85A23Cu)
VZM_INFRA_MANAGER_SERID(vzm::InfrastructureInfo, 0x5DA034D3u)
VZM_INFRA_MANAGER_SERID(vzm::InfrastructureListItem, 0xDA1B45EAu)
VZM_INFRA_MANAGER_SERID(vzm::InfrastructureConnectionStatus, 0x280FAE70u)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::facade::nsx::NsxSecurityGroupInfo, 0xF2AAE448u)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::facade::nsx::MobIdNameTuple, 0x401FA6C5u)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::facade::nsx::NsxServiceProfileVirtualMachine, 0xFDF649F5u)
VZM_INFRA_MANAGER_SERID(vzm::vcenter::facade::nsx::NsxServiceProfile, 0xD627F399u)
#undef VZM_INFRA_MANAGER_SERID
} // namespace pyx
