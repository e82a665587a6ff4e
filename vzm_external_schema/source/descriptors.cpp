// The descriptors of the console's and vzm_external_services' structures and
// the module's registry table.
//
// Load-time work, in the order of this file: the field tables (their vector
// helpers and type records), the descriptor entries, the module-wide
// descriptor pointers of the 21 structures; the registry table is constant
// data. All of it is complete before the loader returns the module, and read
// only afterwards.
//
// The scan task's members from other modules (product information,
// anti-malware settings, targets, exclusions) keep null descriptor pointers
// here: the engine finds their descriptors by type id through the
// process-wide provider.
#include "registry.h"

#include <vzm_external_schema/gui_calls.h>
#include <vzm_external_schema/proxy_settings.h>
#include <vzm_external_schema/structures.h>

#include <pyx/metamodule.h>

namespace {

namespace st = pyx::sertype;
namespace sf = pyx::serflags;
namespace ns = network_services;
namespace calls = vzm::conn::gui_calls;
namespace ip = vzm::ip_processor;
namespace task = vzm::vm_list_scanner_task;
namespace stubs = vzm::services::stubs;

template <class T> constexpr pyx::types::serid_t kId = pyx::SerObjId_Unqualified<T>::eIID;

// A holder of one object of the structure Base or of a structure derived
// from it, kept with its descriptor.
template <class Base, class S, class H>
pyx::SerObjFieldRecord SerHolderField(const char* name, H S::*member) noexcept
{
    return pyx::SerObjFieldRecord{kId<Base>,
                                  name,
                                  sf::ModeHolder,
                                  pyx::SerMemberOffset(member),
                                  static_cast<uint32_t>(sizeof(H)),
                                  nullptr,
                                  0,
                                  nullptr,
                                  0};
}

// The record name is the member's name, which is also its storage key.
#define PLAIN(S, code, member) pyx::SerPlainField(code, #member, &S::member)
#define VECTOR(S, code, member) pyx::SerVectorField(code, #member, sf::BasicVector, &S::member)
#define STRUCTS(S, T, member) pyx::SerVectorField(kId<T>, #member, sf::StructVector, &S::member)
#define EMBEDDED(S, member) pyx::SerEmbeddedField(#member, &S::member)

// --- field tables: task and network protection ------------------------------------------

const pyx::SerObjFieldRecord kVmListScannerTaskSettingsFields[] = {
    PLAIN(task::VmListScannerTaskSettings, st::Int32, version),
    EMBEDDED(task::VmListScannerTaskSettings, productInfo),
    PLAIN(task::VmListScannerTaskSettings, st::String16, infrastructureName),
    PLAIN(task::VmListScannerTaskSettings, st::String8, infrastructureId),
    PLAIN(task::VmListScannerTaskSettings, st::Int32, scanScopeType),
    VECTOR(task::VmListScannerTaskSettings, st::String8, objectsToScan),
    VECTOR(task::VmListScannerTaskSettings, st::String8, objectsToExclude),
    VECTOR(task::VmListScannerTaskSettings, st::String8, nsxGroupsToScan),
    EMBEDDED(task::VmListScannerTaskSettings, avSettings),
    PLAIN(task::VmListScannerTaskSettings, st::Int32, workDuration),
    PLAIN(task::VmListScannerTaskSettings, st::Int32, stoppingType),
    PLAIN(task::VmListScannerTaskSettings, st::Bool, isTargetedScan),
    PLAIN(task::VmListScannerTaskSettings, st::Bool, isDetachebleScan),
    PLAIN(task::VmListScannerTaskSettings, st::Bool, scanOfflineVms),
    PLAIN(task::VmListScannerTaskSettings, st::Bool, scanVmTemplates),
    EMBEDDED(task::VmListScannerTaskSettings, scanTarget),
    EMBEDDED(task::VmListScannerTaskSettings, fileFilter),
    PLAIN(task::VmListScannerTaskSettings, st::String16, taskId),
    PLAIN(task::VmListScannerTaskSettings, st::String16, taskName),
    PLAIN(task::VmListScannerTaskSettings, st::String16, tenantId),
    PLAIN(task::VmListScannerTaskSettings, st::Bool, isTenantTask),
    PLAIN(task::VmListScannerTaskSettings, st::Bool, scanAllIntaro),
    STRUCTS(task::VmListScannerTaskSettings, task::InfrastructureMobIdsAssignment,
            infraObjectsToScan),
    STRUCTS(task::VmListScannerTaskSettings, task::InfrastructureMobIdsAssignment,
            infraObjectsToExclude),
    STRUCTS(task::VmListScannerTaskSettings, task::InfrastructureNsxGroupsAssignment,
            infraNsxGroupsToScan),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kInfrastructureMobIdsAssignmentFields[] = {
    PLAIN(task::InfrastructureMobIdsAssignment, st::String8, infrastructureId),
    VECTOR(task::InfrastructureMobIdsAssignment, st::String8, mobIds),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kInfrastructureNsxGroupsAssignmentFields[] = {
    PLAIN(task::InfrastructureNsxGroupsAssignment, st::String8, infrastructureId),
    VECTOR(task::InfrastructureNsxGroupsAssignment, st::String8, nsxGroups),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kQBSettingsFields[] = {
    PLAIN(vzm::QBSettings, st::String16, QBStoragePath),
    PLAIN(vzm::QBSettings, st::Int64, MaxStorageSize),
    PLAIN(vzm::QBSettings, st::Int64, MaxLifeTime),
    PLAIN(vzm::QBSettings, st::Bool, StoreNewObjects),
    PLAIN(vzm::QBSettings, st::Bool, UseHardLinks),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kNetUrlFilterSettingsFields[] = {
    PLAIN(vzm::NetUrlFilterSettings, st::Int32, action),
    STRUCTS(vzm::NetUrlFilterSettings, vzm::UrlFilterWhiteListItem, whiteList),
    PLAIN(vzm::NetUrlFilterSettings, st::Bool, enabled),
    PLAIN(vzm::NetUrlFilterSettings, st::Bool, antiphishingEnabled),
    PLAIN(vzm::NetUrlFilterSettings, st::Bool, wmufEnabled),
    PLAIN(vzm::NetUrlFilterSettings, st::Bool, wmufAdwareEnabled),
    PLAIN(vzm::NetUrlFilterSettings, st::Bool, wmufOtherEnabled),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kUrlFilterWhiteListItemFields[] = {
    PLAIN(vzm::UrlFilterWhiteListItem, st::String16, url),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kNetAttackBlockerSettingsFields[] = {
    PLAIN(vzm::NetAttackBlockerSettings, st::Bool, enabled),
    PLAIN(vzm::NetAttackBlockerSettings, st::Bool, block),
    PLAIN(vzm::NetAttackBlockerSettings, st::Int32, blockTimeout),
    STRUCTS(vzm::NetAttackBlockerSettings, vzm::IdsWhiteListItem, whiteList),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kIdsWhiteListItemFields[] = {
    PLAIN(vzm::IdsWhiteListItem, st::Int32, ipv4),
    PLAIN(vzm::IdsWhiteListItem, st::String16, comment),
    PLAIN(vzm::IdsWhiteListItem, st::Int16, vlanID),
    pyx::SerFieldTableEnd(),
};

// The update and rollback settings have no members.
const pyx::SerObjFieldRecord kUpdateSettingsFields[] = {
    pyx::SerFieldTableEnd(),
};
const pyx::SerObjFieldRecord kRollbackSettingsFields[] = {
    pyx::SerFieldTableEnd(),
};

// --- field tables: SVM calls ---------------------------------------------------------------

const pyx::SerObjFieldRecord kSVMInfoFields[] = {
    PLAIN(calls::SVMInfo, st::Int32, protectionType),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kVirtualMachineFields[] = {
    PLAIN(calls::VirtualMachine, st::String8, vmId),
    PLAIN(calls::VirtualMachine, st::String8, ipAddress),
    PLAIN(calls::VirtualMachine, st::String8, osType),
    PLAIN(calls::VirtualMachine, st::String8, osName),
    PLAIN(calls::VirtualMachine, st::String16, vmName),
    PLAIN(calls::VirtualMachine, st::String16, vmPath),
    PLAIN(calls::VirtualMachine, st::String16, tenantId),
    PLAIN(calls::VirtualMachine, st::String16, tenantName),
    PLAIN(calls::VirtualMachine, st::Int32, platformType),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kVirtualMachinesListFields[] = {
    STRUCTS(calls::VirtualMachinesList, calls::VirtualMachine, data),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kEndpointEntryFields[] = {
    PLAIN(ip::EndpointEntry, st::Int16, vlanTag),
    VECTOR(ip::EndpointEntry, st::Byte, addr),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kFilterEntryFields[] = {
    PLAIN(ip::FilterEntry, st::Int16, vlanTag),
    VECTOR(ip::FilterEntry, st::Byte, addr),
    PLAIN(ip::FilterEntry, st::DateTime, blockBeg),
    PLAIN(ip::FilterEntry, st::DateTime, blockEnd),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kBlockedIpsListFields[] = {
    STRUCTS(calls::BlockedIpsList, ip::FilterEntry, blocked),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kUnblockIpsListFields[] = {
    STRUCTS(calls::UnblockIpsList, ip::EndpointEntry, unblock),
    pyx::SerFieldTableEnd(),
};

// --- field tables: proxy settings -----------------------------------------------------------

const pyx::SerObjFieldRecord kHttpAuthorizationSettingsFields[] = {
    pyx::SerFieldTableEnd(),
};

// The passwords are marked secret: stored and copied as usual, never shown
// in a trace or a dump.
const pyx::SerObjFieldRecord kHttpProxyBasicAuthorizationFields[] = {
    pyx::SerBaseField<ns::HttpAuthorizationSettings>(),
    PLAIN(ns::HttpProxyBasicAuthorization, st::String8, UserName),
    pyx::SerSecretField(PLAIN(ns::HttpProxyBasicAuthorization, st::String8, Password)),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kHttpProxyNtlmAuthorizationFields[] = {
    pyx::SerBaseField<ns::HttpAuthorizationSettings>(),
    PLAIN(ns::HttpProxyNtlmAuthorization, st::String16, UserName),
    PLAIN(ns::HttpProxyNtlmAuthorization, st::String16, DomainName),
    pyx::SerSecretField(PLAIN(ns::HttpProxyNtlmAuthorization, st::String16, Password)),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kHttpProxySettingsFields[] = {
    PLAIN(ns::HttpProxySettings, st::String8, Host),
    PLAIN(ns::HttpProxySettings, st::Int32, Port),
    SerHolderField<ns::HttpAuthorizationSettings>("AuthorizationSettings",
                                                  &ns::HttpProxySettings::AuthorizationSettings),
    pyx::SerFieldTableEnd(),
};

#undef EMBEDDED
#undef STRUCTS
#undef VECTOR
#undef PLAIN

// --- descriptor entries -------------------------------------------------------------

#define ENTRY(ns_, T)                                                                              \
    const pyx::SerObjDescriptorEntry k##T = pyx::SerDescriptorEntry<ns_::T>(#T, k##T##Fields)

ENTRY(task, VmListScannerTaskSettings);
ENTRY(task, InfrastructureMobIdsAssignment);
ENTRY(task, InfrastructureNsxGroupsAssignment);
ENTRY(vzm, QBSettings);
ENTRY(vzm, NetUrlFilterSettings);
ENTRY(vzm, UrlFilterWhiteListItem);
ENTRY(vzm, NetAttackBlockerSettings);
ENTRY(vzm, IdsWhiteListItem);
ENTRY(stubs, UpdateSettings);
ENTRY(stubs, RollbackSettings);
ENTRY(calls, SVMInfo);
ENTRY(calls, VirtualMachine);
ENTRY(calls, VirtualMachinesList);
ENTRY(ip, EndpointEntry);
ENTRY(ip, FilterEntry);
ENTRY(calls, BlockedIpsList);
ENTRY(calls, UnblockIpsList);
ENTRY(ns, HttpAuthorizationSettings);
ENTRY(ns, HttpProxyBasicAuthorization);
ENTRY(ns, HttpProxyNtlmAuthorization);
ENTRY(ns, HttpProxySettings);

#undef ENTRY

// --- descriptor pointers ----------------------------------------------------------------

struct DescriptorPointers
{
    DescriptorPointers() noexcept
    {
        pyx::SetSerObjDescriptorPointer<task::VmListScannerTaskSettings>(
            kVmListScannerTaskSettings);
        pyx::SetSerObjDescriptorPointer<task::InfrastructureMobIdsAssignment>(
            kInfrastructureMobIdsAssignment);
        pyx::SetSerObjDescriptorPointer<task::InfrastructureNsxGroupsAssignment>(
            kInfrastructureNsxGroupsAssignment);
        pyx::SetSerObjDescriptorPointer<vzm::QBSettings>(kQBSettings);
        pyx::SetSerObjDescriptorPointer<vzm::NetUrlFilterSettings>(kNetUrlFilterSettings);
        pyx::SetSerObjDescriptorPointer<vzm::UrlFilterWhiteListItem>(kUrlFilterWhiteListItem);
        pyx::SetSerObjDescriptorPointer<vzm::NetAttackBlockerSettings>(kNetAttackBlockerSettings);
        pyx::SetSerObjDescriptorPointer<vzm::IdsWhiteListItem>(kIdsWhiteListItem);
        pyx::SetSerObjDescriptorPointer<stubs::UpdateSettings>(kUpdateSettings);
        pyx::SetSerObjDescriptorPointer<stubs::RollbackSettings>(kRollbackSettings);
        pyx::SetSerObjDescriptorPointer<calls::SVMInfo>(kSVMInfo);
        pyx::SetSerObjDescriptorPointer<calls::VirtualMachine>(kVirtualMachine);
        pyx::SetSerObjDescriptorPointer<calls::VirtualMachinesList>(kVirtualMachinesList);
        pyx::SetSerObjDescriptorPointer<ip::EndpointEntry>(kEndpointEntry);
        pyx::SetSerObjDescriptorPointer<ip::FilterEntry>(kFilterEntry);
        pyx::SetSerObjDescriptorPointer<calls::BlockedIpsList>(kBlockedIpsList);
        pyx::SetSerObjDescriptorPointer<calls::UnblockIpsList>(kUnblockIpsList);
        pyx::SetSerObjDescriptorPointer<ns::HttpAuthorizationSettings>(kHttpAuthorizationSettings);
        pyx::SetSerObjDescriptorPointer<ns::HttpProxyBasicAuthorization>(
            kHttpProxyBasicAuthorization);
        pyx::SetSerObjDescriptorPointer<ns::HttpProxyNtlmAuthorization>(
            kHttpProxyNtlmAuthorization);
        pyx::SetSerObjDescriptorPointer<ns::HttpProxySettings>(kHttpProxySettings);
    }
};
const DescriptorPointers kDescriptorPointers;

// --- registry table -----------------------------------------------------------------------

// The two assignment structures of the scan task and the SVM's virtual
// machine are described but not listed: they are reached only through the
// records of their parents.
#define PAIR(ns_, T) pyx::StructRegistryPairFor<ns_::T>(k##T)

const pyx::StructRegistryPair kRegistryPairs[] = {
    PAIR(task, VmListScannerTaskSettings),
    PAIR(vzm, QBSettings),
    PAIR(vzm, IdsWhiteListItem),
    PAIR(vzm, NetAttackBlockerSettings),
    PAIR(vzm, UrlFilterWhiteListItem),
    PAIR(vzm, NetUrlFilterSettings),
    PAIR(stubs, UpdateSettings),
    PAIR(stubs, RollbackSettings),
    PAIR(ns, HttpAuthorizationSettings),
    PAIR(ns, HttpProxyBasicAuthorization),
    PAIR(ns, HttpProxyNtlmAuthorization),
    PAIR(ns, HttpProxySettings),
    PAIR(calls, VirtualMachinesList),
    PAIR(calls, SVMInfo),
    PAIR(ip, FilterEntry),
    PAIR(ip, EndpointEntry),
    PAIR(calls, BlockedIpsList),
    PAIR(calls, UnblockIpsList),
};

#undef PAIR

constexpr pyx::StructRegistryTable kRegistryTable = pyx::MakeStructRegistryTable(kRegistryPairs);

} // namespace

namespace vzm {
namespace vzm_od_plugin {
namespace SDMapNamespace {

const pyx::StructRegistryTable& RegistryTable::Get() noexcept
{
    return kRegistryTable;
}

} // namespace SDMapNamespace
} // namespace vzm_od_plugin
} // namespace vzm
