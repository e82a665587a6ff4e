// The availability statuses of one row of the VM state list, derived from
// the UI values of its power state and its protection states. Values
// outside the listed enumerators count as "other" and give Unknown. Pure
// functions, any thread.
#pragma once

#include <qt/common/enums/scriptable_enums.h>

#include <cstdint>

namespace services {

// A protected machine is Available when it runs or its power state is
// undefined; a running machine that is not protected is Unavailable; a
// powered-off machine is Unknown.
::AvailabilityStatus::Type
AvailabilityFromPowerAndProtection(::ProtectionPowerStateType::Type power,
                                   ::ProtectionStateType::Type state);
// The same table over the network protection status.
::AvailabilityStatus::Type
AvailabilityFromPowerAndNetworkStatus(::ProtectionPowerStateType::Type power,
                                      ::NetworkProtectionStatus::Type status);
// NotProtected gives Unavailable in every known mode; Protected gives
// Available in Normal mode, Online in Mirrored mode and Unknown otherwise.
::NetworkAvailabilityStatus::Type
NetworkAvailabilityFromModeAndStatus(::NetworkProtectionMode::Type mode,
                                     ::NetworkProtectionStatus::Type status);

} // namespace services

// The VM list's names of the same functions.
namespace ui {
namespace vmlist_detail {

inline constexpr auto& ToCommonProtectionStatus = services::AvailabilityFromPowerAndProtection;
inline constexpr auto& ToNetworkCommonProtectionStatus =
    services::AvailabilityFromPowerAndNetworkStatus;
inline constexpr auto& ToNetworkConnectionStatus = services::NetworkAvailabilityFromModeAndStatus;

} // namespace vmlist_detail
} // namespace ui
