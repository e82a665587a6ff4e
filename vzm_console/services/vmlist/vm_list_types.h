// The row of a VM-list export, in the VM list service's enumerations
// (vmstate/vm_state_types.h: the service's numbers, not the page's).
#pragma once

#include "services/vmlist/vm_availability.h"

#include <vmstate/vm_state_types.h>

#include <pyx/string.h>

#include <cstdint>

namespace services {

namespace export_import {

// One exported VM. `vmName` and `vmType` are carried for the page and not
// written; times are seconds since 1970-01-01 UTC, 0 for none.
struct VmListExportItem
{
    pyx::string16_t vmId;
    pyx::string16_t vmName;
    pyx::string16_t vmPath;
    ProtectionState::Type protectionState = ProtectionState::NotProtected;
    PowerState::Type powerState = PowerState::Undefined;
    ProtectionProfileType::Type protectionProfileType = ProtectionProfileType::Unassigned;
    pyx::string16_t protectionProfileName;
    uint32_t vmType = 0;
    PlatformType::Type platformType = PlatformType::Undefined;
    int64_t lastUpdateTime = 0;
    int64_t basesDate = 0;
    int64_t lastScanTime = 0;
    NsxProtectableStatus::Type nsxProtectableStatus = NsxProtectableStatus::Undefined;
    NsxProtectableStatus::Type networkNsxProtectableStatus = NsxProtectableStatus::Undefined;
    NetworkProtectionStatus::Type networkProtectionStatus = NetworkProtectionStatus::Undefined;
    NetworkProtectionMode::Type networkProtectionMode = NetworkProtectionMode::Unknown;
    AvailabilityStatus::Type availabilityStatus = AvailabilityStatus::Unknown;
    NetworkAvailabilityStatus::Type networkAvailabilityStatus = NetworkAvailabilityStatus::Unknown;
    pyx::string16_t tenantId;
    pyx::string16_t tenantName;
};

} // namespace export_import
} // namespace services
