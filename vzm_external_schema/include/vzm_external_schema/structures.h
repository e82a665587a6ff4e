// The structures of the console plug-in and of vzm_external_services: the
// settings of the on-demand scan task over virtual machines, the QB storage
// and URL-filter blocks of the group policy, an attack blocker's settings and
// the (empty) settings of the update and rollback tasks.
//
// Plain aggregates of framework values, serialized under their member names
// (stored in the console's task and policy parameters, so the names are
// fixed). Generic code reaches them through the descriptors that
// vzm_external_schema serves under the type ids declared at the end of this
// header. Defaults: numbers 0, switches off, strings and lists empty, except
// where a member says otherwise.
//
// The scan task embeds structures of other modules (the product information
// of vzm_policy_schema, the anti-malware settings, targets and exclusions of
// profile_store_schema): converting a task's settings needs those modules
// loaded as well.
#pragma once

#include <profile_store_schema/structures.h>
#include <vzm_external_schema/product_info.h>

#include <pyx/descriptor.h>
#include <pyx/results.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>

namespace vzm {

namespace vm_list_scanner_task {

// The console task types of the scan over a list of virtual machines and of
// the scan over all of them.
constexpr char16_t kVmListScannerTaskType[] = u"VmListScannerTaskType";
constexpr char16_t ScanAllTaskType[] = u"VmAllScannerTaskType";

struct InfrastructureMobIdsAssignment
{
    pyx::types::string8_t infrastructureId;
    pyx::types::vector_t<pyx::types::string8_t> mobIds;
};

struct InfrastructureNsxGroupsAssignment
{
    pyx::types::string8_t infrastructureId;
    pyx::types::vector_t<pyx::types::string8_t> nsxGroups;
};

// "workDuration" holds milliseconds in 32 bits: at most this many seconds
// fit (4,294,967 s, a little under 50 days).
constexpr uint32_t kMaxWorkDurationSeconds = UINT32_MAX / 1000u;

// The settings of one on-demand scan task over virtual machines.
struct VmListScannerTaskSettings
{
    uint32_t version = 0;
    product_info::VzmProductInfo productInfo;
    pyx::types::string16_t infrastructureName;
    pyx::types::string8_t infrastructureId;
    // 1: by managed objects (objectsToScan, objectsToExclude); 2: by NSX
    // security groups (nsxGroupsToScan).
    uint32_t scanScopeType = 0;
    pyx::types::vector_t<pyx::types::string8_t> objectsToScan;
    pyx::types::vector_t<pyx::types::string8_t> objectsToExclude;
    pyx::types::vector_t<pyx::types::string8_t> nsxGroupsToScan;
    profile_store::AvProtectionSettings avSettings;
    // Maximum running time in milliseconds; set it from seconds through
    // SetWorkDurationSeconds, which refuses what does not fit.
    uint32_t workDuration = 0;
    // 1: the task stops when workDuration has passed; any other value: no
    // time limit.
    uint32_t stoppingType = 1;
    bool isTargetedScan = false;
    bool isDetachebleScan = false;
    bool scanOfflineVms = false;
    bool scanVmTemplates = false;
    profile_store::ScanTarget scanTarget;
    profile_store::FileFilterProfile fileFilter;
    pyx::types::string16_t taskId;
    pyx::types::string16_t taskName;
    pyx::types::string16_t tenantId;
    bool isTenantTask = false;
    bool scanAllIntaro = false;
    pyx::types::vector_t<InfrastructureMobIdsAssignment> infraObjectsToScan;
    pyx::types::vector_t<InfrastructureMobIdsAssignment> infraObjectsToExclude;
    pyx::types::vector_t<InfrastructureNsxGroupsAssignment> infraNsxGroupsToScan;
};

// Stores `seconds` as milliseconds in settings.workDuration. A value above
// kMaxWorkDurationSeconds would wrap in 32 bits: it answers 0x80000046 and
// leaves workDuration unchanged.
inline pyx::result_t SetWorkDurationSeconds(VmListScannerTaskSettings& settings,
                                            uint64_t seconds) noexcept
{
    if (seconds > kMaxWorkDurationSeconds)
        return pyx::eInvalidArgument;
    settings.workDuration = static_cast<uint32_t>(seconds) * 1000u;
    return pyx::sOK;
}

// workDuration in whole seconds (the console shows the stored value divided
// by 1000).
inline uint32_t GetWorkDurationSeconds(const VmListScannerTaskSettings& settings) noexcept
{
    return settings.workDuration / 1000u;
}

} // namespace vm_list_scanner_task

// The QB storage of detected objects. The units of the limits belong to the
// pages and hosts that use them.
struct QBSettings
{
    pyx::types::string16_t QBStoragePath;
    uint64_t MaxStorageSize = 0;
    uint64_t MaxLifeTime = 0;
    bool StoreNewObjects = false;
    bool UseHardLinks = true;
};

namespace url_filter_action {
enum Enum : uint32_t
{
    Automatic = 0,
    Skip = 1,
    Block = 2,
};
} // namespace url_filter_action

struct UrlFilterWhiteListItem
{
    pyx::types::string16_t url;
};

struct NetUrlFilterSettings
{
    uint32_t action = url_filter_action::Automatic; // url_filter_action::Enum
    // Addresses never filtered.
    pyx::types::vector_t<UrlFilterWhiteListItem> whiteList;
    bool enabled = false;
    bool antiphishingEnabled = false;
    bool wmufEnabled = false;
    bool wmufAdwareEnabled = false;
    bool wmufOtherEnabled = false;
};

struct IdsWhiteListItem
{
    // The host's IPv4 address as a number.
    uint32_t ipv4 = 0;
    pyx::types::string16_t comment;
    uint16_t vlanID = 0;
};

// An attack blocker with hosts that are never blocked; not the attack
// blocker member of the group policy.
struct NetAttackBlockerSettings
{
    bool enabled = false;
    bool block = false;
    uint32_t blockTimeout = 1;
    pyx::types::vector_t<IdsWhiteListItem> whiteList;
};

namespace services {
namespace stubs {

// The settings of the update task and of the rollback task: no members.
struct UpdateSettings
{
};

struct RollbackSettings
{
};

} // namespace stubs
} // namespace services

} // namespace vzm

// The type ids of the structures.
namespace pyx {
#define VZM_EXTERNAL_SERID(_type, _id)                                                             \
    template <> struct SerObjId_Unqualified<_type>                                                 \
    {                                                                                              \
        static constexpr types::serid_t eIID = _id;                                                \
    };
VZM_EXTERNAL_SERID(vzm::vm_list_scanner_task::VmListScannerTaskSettings, 0xbf226371u)
VZM_EXTERNAL_SERID(vzm::vm_list_scanner_task::InfrastructureMobIdsAssignment, 0xe9577360u)
VZM_EXTERNAL_SERID(vzm::vm_list_scanner_task::InfrastructureNsxGroupsAssignment, 0x747d4f51u)
VZM_EXTERNAL_SERID(vzm::QBSettings, 0xd55e8681u)
VZM_EXTERNAL_SERID(vzm::NetUrlFilterSettings, 0xc5f6f958u)
VZM_EXTERNAL_SERID(vzm::UrlFilterWhiteListItem, 0x7a567af6u)
VZM_EXTERNAL_SERID(vzm::NetAttackBlockerSettings, 0x00d60ec9u)
VZM_EXTERNAL_SERID(vzm::IdsWhiteListItem, 0x2b1cab4fu)
VZM_EXTERNAL_SERID(vzm::services::stubs::UpdateSettings, 0x804ee3bcu)
VZM_EXTERNAL_SERID(vzm::services::stubs::RollbackSettings, 0xea9280b9u)
#undef VZM_EXTERNAL_SERID
} // namespace pyx
