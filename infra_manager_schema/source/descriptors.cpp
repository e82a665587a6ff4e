// The descriptors of infra_manager's structures and the module's registry
// table.
//
// Load-time work, in the order of this file: the field tables (their vector
// helpers and type records), the descriptor entries, the module-wide
// descriptor pointers of the 22 structures; the registry table is constant
// data. All of it is complete before the loader returns the module, and read
// only afterwards.
#include "registry.h"

#include <infra_manager_schema/structures.h>

#include <pyx/metamodule.h>

namespace {

namespace st = pyx::sertype;
namespace sf = pyx::serflags;

using vzm::InfrastructureConnectionStatus;
using vzm::InfrastructureInfo;
using vzm::InfrastructureListItem;
using vzm::VmProtectionInfo;
using vzm::vcenter::VcCustomField;
using vzm::vcenter::VcCustomFieldDefinition;
using vzm::vcenter::VcPrivilegePolicy;
using vzm::vcenter::facade::VcFacadeSettings;
using vzm::vcenter::facade::VcFacadeSettingsCrypto;
using vzm::vcenter::facade::nsx::MobIdNameTuple;
using vzm::vcenter::facade::nsx::NsxSecurityGroupInfo;
using vzm::vcenter::facade::nsx::NsxServiceProfile;
using vzm::vcenter::facade::nsx::NsxServiceProfileVirtualMachine;
namespace vc = vzm::vcenter::mob_info;
namespace inv = vzm::inventory::mob_info;

template <class T> constexpr pyx::types::serid_t kId = pyx::SerObjId_Unqualified<T>::eIID;

// The record name is the member's name, which is also its storage key.
#define PLAIN(S, code, member) pyx::SerPlainField(code, #member, &S::member)
#define VECTOR(S, code, flags, member) pyx::SerVectorField(code, #member, flags, &S::member)
#define EMBEDDED(S, member) pyx::SerEmbeddedField(#member, &S::member)

// What every vCenter object type adds first to its inventory base.
#define VC_OBJECT_FIELDS(S)                                                                        \
    PLAIN(S, st::String8, moRef), PLAIN(S, st::String8, parent),                                   \
        VECTOR(S, kId<VcCustomField>, sf::StructVector, customFields)

// --- field tables -------------------------------------------------------------------

const pyx::SerObjFieldRecord kVcCustomFieldFields[] = {
    PLAIN(VcCustomField, st::Int32, key),
    PLAIN(VcCustomField, st::String8, name),
    PLAIN(VcCustomField, st::String8, value),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kVcPrivilegePolicyFields[] = {
    PLAIN(VcPrivilegePolicy, st::String8, createPrivilege),
    PLAIN(VcPrivilegePolicy, st::String8, readPrivilege),
    PLAIN(VcPrivilegePolicy, st::String8, updatePrivilege),
    PLAIN(VcPrivilegePolicy, st::String8, deletePrivilege),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kComputeResourceFields[] = {
    pyx::SerBaseField<inv::ComputeResource>(),
    VC_OBJECT_FIELDS(vc::ComputeResource),
    PLAIN(vc::ComputeResource, st::String8, rootResourcePool),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kDataCenterFields[] = {
    pyx::SerBaseField<inv::DataCenter>(),
    VC_OBJECT_FIELDS(vc::DataCenter),
    PLAIN(vc::DataCenter, st::String8, hostFolder),
    PLAIN(vc::DataCenter, st::String8, vmFolder),
    PLAIN(vc::DataCenter, st::String8, networkFolder),
    PLAIN(vc::DataCenter, st::String8, datastoreFolder),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kFolderFields[] = {
    pyx::SerBaseField<inv::Folder>(),
    VC_OBJECT_FIELDS(vc::Folder),
    VECTOR(vc::Folder, st::String8, sf::BasicVector, objects),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kHostFields[] = {
    pyx::SerBaseField<inv::Host>(),
    VC_OBJECT_FIELDS(vc::Host),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kResourcePoolFields[] = {
    pyx::SerBaseField<inv::ResourcePool>(),
    VC_OBJECT_FIELDS(vc::ResourcePool),
    VECTOR(vc::ResourcePool, st::String8, sf::BasicVector, resourcePools),
    VECTOR(vc::ResourcePool, st::String8, sf::BasicVector, vms),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kVAppFields[] = {
    pyx::SerBaseField<inv::VApp>(),
    VC_OBJECT_FIELDS(vc::VApp),
    VECTOR(vc::VApp, st::String8, sf::BasicVector, resourcePools),
    VECTOR(vc::VApp, st::String8, sf::BasicVector, vms),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kVCenterFields[] = {
    pyx::SerBaseField<inv::VirtualInfrastructure>(),
    VC_OBJECT_FIELDS(vc::VCenter),
    PLAIN(vc::VCenter, st::String8, rootFolder),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kDataStoreUrlPairFields[] = {
    PLAIN(vc::DataStoreUrlPair, st::String16, name),
    PLAIN(vc::DataStoreUrlPair, st::String16, url),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kVirtualMachineFields[] = {
    pyx::SerBaseField<inv::VirtualMachine>(),
    VC_OBJECT_FIELDS(vc::VirtualMachine),
    PLAIN(vc::VirtualMachine, st::String16, configPathRelative),
    PLAIN(vc::VirtualMachine, st::String16, configPath),
    VECTOR(vc::VirtualMachine, kId<vc::DataStoreUrlPair>, sf::StructVector, dataStoreUrls),
    PLAIN(vc::VirtualMachine, st::String8, parentFolder),
    PLAIN(vc::VirtualMachine, st::String8, parentResourcePool),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kVcCustomFieldDefinitionFields[] = {
    PLAIN(VcCustomFieldDefinition, st::Int32, key),
    PLAIN(VcCustomFieldDefinition, st::String8, name),
    PLAIN(VcCustomFieldDefinition, st::Int32, mobTypes),
    EMBEDDED(VcCustomFieldDefinition, definitionAccessPrivileges),
    EMBEDDED(VcCustomFieldDefinition, valueAccessPrivileges),
    pyx::SerFieldTableEnd(),
};

// The passwords are marked secret: stored and copied as usual, never shown
// in a trace.
const pyx::SerObjFieldRecord kVcFacadeSettingsFields[] = {
    PLAIN(VcFacadeSettings, st::String8, address),
    PLAIN(VcFacadeSettings, st::String8, userName),
    pyx::SerSecretField(PLAIN(VcFacadeSettings, st::String8, password)),
    PLAIN(VcFacadeSettings, st::String8, uuid),
    PLAIN(VcFacadeSettings, st::String8, locale),
    PLAIN(VcFacadeSettings, st::String8, certificate),
    PLAIN(VcFacadeSettings, st::Int32, checkMode),
    PLAIN(VcFacadeSettings, st::Int32, infoProvider),
    PLAIN(VcFacadeSettings, st::Int32, authType),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kVcFacadeSettingsCryptoFields[] = {
    VECTOR(VcFacadeSettingsCrypto, st::Byte, sf::BasicVector, address),
    VECTOR(VcFacadeSettingsCrypto, st::Byte, sf::BasicVector, userName),
    pyx::SerSecretField(VECTOR(VcFacadeSettingsCrypto, st::Byte, sf::BasicVector, password)),
    PLAIN(VcFacadeSettingsCrypto, st::String8, uuid),
    PLAIN(VcFacadeSettingsCrypto, st::String8, locale),
    PLAIN(VcFacadeSettingsCrypto, st::String8, certificate),
    PLAIN(VcFacadeSettingsCrypto, st::Int32, checkMode),
    PLAIN(VcFacadeSettingsCrypto, st::Int32, infoProvider),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kVmProtectionInfoFields[] = {
    PLAIN(VmProtectionInfo, st::String8, id),
    pyx::SerOptionalField(st::String16, "tenantId", &VmProtectionInfo::tenantId),
    PLAIN(VmProtectionInfo, st::String8, osInfo),
    PLAIN(VmProtectionInfo, st::DateTime, lastProtectionTimestamp),
    PLAIN(VmProtectionInfo, st::DateTime, protectionStartedTimestamp),
    PLAIN(VmProtectionInfo, st::DateTime, protectionStoppedTimestamp),
    PLAIN(VmProtectionInfo, st::DateTime, lastFullScanStartedTimestamp),
    PLAIN(VmProtectionInfo, st::DateTime, lastFullScanCompletedTimestamp),
    PLAIN(VmProtectionInfo, st::DateTime, lastIncomingAttackTimestamp),
    PLAIN(VmProtectionInfo, st::DateTime, lastOutgoingAttackTimestamp),
    PLAIN(VmProtectionInfo, st::DateTime, lastInfectionFoundTimestamp),
    PLAIN(VmProtectionInfo, st::Int32, nsxPolicyStatus),
    PLAIN(VmProtectionInfo, st::Int32, netNSXPolicyStatus),
    PLAIN(VmProtectionInfo, st::Int32, vmState),
    PLAIN(VmProtectionInfo, st::Int32, updates),
    PLAIN(VmProtectionInfo, st::Bool, isOutdated),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kInfrastructureInfoFields[] = {
    PLAIN(InfrastructureInfo, st::String8, id),
    PLAIN(InfrastructureInfo, st::String8, type),
    PLAIN(InfrastructureInfo, st::String8, name),
    PLAIN(InfrastructureInfo, st::String8, address),
    PLAIN(InfrastructureInfo, st::String8, locale),
    PLAIN(InfrastructureInfo, st::String8, serverId),
    PLAIN(InfrastructureInfo, st::String16, serverName),
    PLAIN(InfrastructureInfo, st::String8, rootId),
    PLAIN(InfrastructureInfo, st::Int32, protectionPlatformType),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kInfrastructureListItemFields[] = {
    PLAIN(InfrastructureListItem, st::String8, id),
    PLAIN(InfrastructureListItem, st::String8, serverId),
    PLAIN(InfrastructureListItem, st::String8, type),
    PLAIN(InfrastructureListItem, st::String8, name),
    EMBEDDED(InfrastructureListItem, connectionStatus),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kInfrastructureConnectionStatusFields[] = {
    PLAIN(InfrastructureConnectionStatus, st::Int32, state),
    PLAIN(InfrastructureConnectionStatus, st::Int32, cause),
    PLAIN(InfrastructureConnectionStatus, st::String8, message),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kNsxSecurityGroupInfoFields[] = {
    PLAIN(NsxSecurityGroupInfo, st::String8, id),
    PLAIN(NsxSecurityGroupInfo, st::String16, name),
    VECTOR(NsxSecurityGroupInfo, kId<MobIdNameTuple>, sf::StructVector, virtualMachines),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kMobIdNameTupleFields[] = {
    PLAIN(MobIdNameTuple, st::String8, id),
    PLAIN(MobIdNameTuple, st::String16, name),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kNsxServiceProfileVirtualMachineFields[] = {
    PLAIN(NsxServiceProfileVirtualMachine, st::String8, id),
    PLAIN(NsxServiceProfileVirtualMachine, st::String16, name),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kNsxServiceProfileFields[] = {
    PLAIN(NsxServiceProfile, st::String8, id),
    PLAIN(NsxServiceProfile, st::String16, name),
    PLAIN(NsxServiceProfile, st::String16, templateId),
    PLAIN(NsxServiceProfile, st::String16, templateName),
    PLAIN(NsxServiceProfile, st::String16, idFromVendor),
    VECTOR(NsxServiceProfile, kId<NsxServiceProfileVirtualMachine>, sf::StructVector,
           virtualMachines),
    pyx::SerFieldTableEnd(),
};

#undef VC_OBJECT_FIELDS
#undef EMBEDDED
#undef VECTOR
#undef PLAIN

// --- descriptor entries -------------------------------------------------------------

#define ENTRY(T, fields) pyx::SerDescriptorEntry<T>(#T, fields)

const pyx::SerObjDescriptorEntry kVcCustomField = ENTRY(VcCustomField, kVcCustomFieldFields);
const pyx::SerObjDescriptorEntry kVcPrivilegePolicy =
    ENTRY(VcPrivilegePolicy, kVcPrivilegePolicyFields);
const pyx::SerObjDescriptorEntry kComputeResource =
    pyx::SerDescriptorEntry<vc::ComputeResource>("ComputeResource", kComputeResourceFields);
const pyx::SerObjDescriptorEntry kDataCenter =
    pyx::SerDescriptorEntry<vc::DataCenter>("DataCenter", kDataCenterFields);
const pyx::SerObjDescriptorEntry kFolder =
    pyx::SerDescriptorEntry<vc::Folder>("Folder", kFolderFields);
const pyx::SerObjDescriptorEntry kHost = pyx::SerDescriptorEntry<vc::Host>("Host", kHostFields);
const pyx::SerObjDescriptorEntry kResourcePool =
    pyx::SerDescriptorEntry<vc::ResourcePool>("ResourcePool", kResourcePoolFields);
const pyx::SerObjDescriptorEntry kVApp = pyx::SerDescriptorEntry<vc::VApp>("VApp", kVAppFields);
const pyx::SerObjDescriptorEntry kVCenter =
    pyx::SerDescriptorEntry<vc::VCenter>("VCenter", kVCenterFields);
const pyx::SerObjDescriptorEntry kDataStoreUrlPair =
    pyx::SerDescriptorEntry<vc::DataStoreUrlPair>("DataStoreUrlPair", kDataStoreUrlPairFields);
const pyx::SerObjDescriptorEntry kVirtualMachine =
    pyx::SerDescriptorEntry<vc::VirtualMachine>("VirtualMachine", kVirtualMachineFields);
const pyx::SerObjDescriptorEntry kVcCustomFieldDefinition =
    ENTRY(VcCustomFieldDefinition, kVcCustomFieldDefinitionFields);
const pyx::SerObjDescriptorEntry kVcFacadeSettings =
    ENTRY(VcFacadeSettings, kVcFacadeSettingsFields);
const pyx::SerObjDescriptorEntry kVcFacadeSettingsCrypto =
    ENTRY(VcFacadeSettingsCrypto, kVcFacadeSettingsCryptoFields);
const pyx::SerObjDescriptorEntry kVmProtectionInfo =
    ENTRY(VmProtectionInfo, kVmProtectionInfoFields);
const pyx::SerObjDescriptorEntry kInfrastructureInfo =
    ENTRY(InfrastructureInfo, kInfrastructureInfoFields);
const pyx::SerObjDescriptorEntry kInfrastructureListItem =
    ENTRY(InfrastructureListItem, kInfrastructureListItemFields);
const pyx::SerObjDescriptorEntry kInfrastructureConnectionStatus =
    ENTRY(InfrastructureConnectionStatus, kInfrastructureConnectionStatusFields);
const pyx::SerObjDescriptorEntry kNsxSecurityGroupInfo =
    ENTRY(NsxSecurityGroupInfo, kNsxSecurityGroupInfoFields);
const pyx::SerObjDescriptorEntry kMobIdNameTuple = ENTRY(MobIdNameTuple, kMobIdNameTupleFields);
const pyx::SerObjDescriptorEntry kNsxServiceProfileVirtualMachine =
    ENTRY(NsxServiceProfileVirtualMachine, kNsxServiceProfileVirtualMachineFields);
const pyx::SerObjDescriptorEntry kNsxServiceProfile =
    ENTRY(NsxServiceProfile, kNsxServiceProfileFields);

#undef ENTRY

// --- descriptor pointers ----------------------------------------------------------------

// Vector helpers and type records of other structures find these entries
// through the pointers. The inventory bases keep null pointers here: their
// descriptors come from the inventory's metadata module, by type id.
struct DescriptorPointers
{
    DescriptorPointers() noexcept
    {
        pyx::SetSerObjDescriptorPointer<VcCustomField>(kVcCustomField);
        pyx::SetSerObjDescriptorPointer<VcPrivilegePolicy>(kVcPrivilegePolicy);
        pyx::SetSerObjDescriptorPointer<vc::ComputeResource>(kComputeResource);
        pyx::SetSerObjDescriptorPointer<vc::DataCenter>(kDataCenter);
        pyx::SetSerObjDescriptorPointer<vc::Folder>(kFolder);
        pyx::SetSerObjDescriptorPointer<vc::Host>(kHost);
        pyx::SetSerObjDescriptorPointer<vc::ResourcePool>(kResourcePool);
        pyx::SetSerObjDescriptorPointer<vc::VApp>(kVApp);
        pyx::SetSerObjDescriptorPointer<vc::VCenter>(kVCenter);
        pyx::SetSerObjDescriptorPointer<vc::DataStoreUrlPair>(kDataStoreUrlPair);
        pyx::SetSerObjDescriptorPointer<vc::VirtualMachine>(kVirtualMachine);
        pyx::SetSerObjDescriptorPointer<VcCustomFieldDefinition>(kVcCustomFieldDefinition);
        pyx::SetSerObjDescriptorPointer<VcFacadeSettings>(kVcFacadeSettings);
        pyx::SetSerObjDescriptorPointer<VcFacadeSettingsCrypto>(kVcFacadeSettingsCrypto);
        pyx::SetSerObjDescriptorPointer<VmProtectionInfo>(kVmProtectionInfo);
        pyx::SetSerObjDescriptorPointer<InfrastructureInfo>(kInfrastructureInfo);
        pyx::SetSerObjDescriptorPointer<InfrastructureListItem>(kInfrastructureListItem);
        pyx::SetSerObjDescriptorPointer<InfrastructureConnectionStatus>(
            kInfrastructureConnectionStatus);
        pyx::SetSerObjDescriptorPointer<NsxSecurityGroupInfo>(kNsxSecurityGroupInfo);
        pyx::SetSerObjDescriptorPointer<MobIdNameTuple>(kMobIdNameTuple);
        pyx::SetSerObjDescriptorPointer<NsxServiceProfileVirtualMachine>(
            kNsxServiceProfileVirtualMachine);
        pyx::SetSerObjDescriptorPointer<NsxServiceProfile>(kNsxServiceProfile);
    }
};
const DescriptorPointers kDescriptorPointers;

// --- registry table -----------------------------------------------------------------------

#define PAIR(T, entry) pyx::StructRegistryPairFor<T>(entry)

const pyx::StructRegistryPair kRegistryPairs[] = {
    PAIR(VcCustomField, kVcCustomField),
    PAIR(VcPrivilegePolicy, kVcPrivilegePolicy),
    PAIR(vc::ComputeResource, kComputeResource),
    PAIR(vc::DataCenter, kDataCenter),
    PAIR(vc::Folder, kFolder),
    PAIR(vc::Host, kHost),
    PAIR(vc::ResourcePool, kResourcePool),
    PAIR(vc::VApp, kVApp),
    PAIR(vc::VCenter, kVCenter),
    PAIR(vc::DataStoreUrlPair, kDataStoreUrlPair),
    PAIR(vc::VirtualMachine, kVirtualMachine),
    PAIR(VcCustomFieldDefinition, kVcCustomFieldDefinition),
    PAIR(VcFacadeSettings, kVcFacadeSettings),
    PAIR(VcFacadeSettingsCrypto, kVcFacadeSettingsCrypto),
    PAIR(VmProtectionInfo, kVmProtectionInfo),
    PAIR(InfrastructureInfo, kInfrastructureInfo),
    PAIR(InfrastructureListItem, kInfrastructureListItem),
    PAIR(InfrastructureConnectionStatus, kInfrastructureConnectionStatus),
    PAIR(NsxSecurityGroupInfo, kNsxSecurityGroupInfo),
    PAIR(MobIdNameTuple, kMobIdNameTuple),
    PAIR(NsxServiceProfileVirtualMachine, kNsxServiceProfileVirtualMachine),
    PAIR(NsxServiceProfile, kNsxServiceProfile),
};

#undef PAIR

constexpr pyx::StructRegistryTable kRegistryTable = pyx::MakeStructRegistryTable(kRegistryPairs);

} // namespace

namespace vzm {
namespace vcenter {
namespace SDMapNamespace {

const pyx::StructRegistryTable& RegistryTable::Get() noexcept
{
    return kRegistryTable;
}

} // namespace SDMapNamespace
} // namespace vcenter
} // namespace vzm
