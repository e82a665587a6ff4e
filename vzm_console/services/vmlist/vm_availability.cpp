/*
 * Reduces a machine's power, protection and network values to the statuses a list row shows. Both
 * power-based functions hand their values to FromPower as plain numbers, so one switch serves the
 * two. The network function instead goes through early returns: first the mode's range, then the
 * status, and only for a protected machine the mode itself.
 */
#include "services/vmlist/vm_availability.h"

namespace services {

namespace {

// The power state and the protection state (or status) share their numbers.
::AvailabilityStatus::Type FromPower(uint32_t power, uint32_t protection)
{
    const bool isProtected = protection == ::ProtectionStateType::Protected;
    switch (power) {
    case ::ProtectionPowerStateType::Undefined:
        return isProtected ? ::AvailabilityStatus::Available : ::AvailabilityStatus::Unknown;
    case ::ProtectionPowerStateType::PowerOn:
        return isProtected ? ::AvailabilityStatus::Available : ::AvailabilityStatus::Unavailable;
    // A powered-off machine lands here whatever its protection: PowerOff with Protected gives
    // Unknown, not Available.
    default:
        return ::AvailabilityStatus::Unknown;
    }
}

} // namespace

::AvailabilityStatus::Type
AvailabilityFromPowerAndProtection(::ProtectionPowerStateType::Type power,
                                   ::ProtectionStateType::Type state)
{
    return FromPower(power, state);
}

::AvailabilityStatus::Type
AvailabilityFromPowerAndNetworkStatus(::ProtectionPowerStateType::Type power,
                                      ::NetworkProtectionStatus::Type status)
{
    return FromPower(power, status);
}

::NetworkAvailabilityStatus::Type
NetworkAvailabilityFromModeAndStatus(::NetworkProtectionMode::Type mode,
                                     ::NetworkProtectionStatus::Type status)
{
    // Compared unsigned, so that a negative number is "other" as well.
    if (static_cast<uint32_t>(mode) > ::NetworkProtectionMode::Mirrored)
        return ::NetworkAvailabilityStatus::Unknown;
    // Decided before the mode is told apart: Mirrored with NotProtected ends here as Unavailable,
    // while Mirrored with Protected reaches the switch and gives Online.
    if (status == ::NetworkProtectionStatus::NotProtected)
        return ::NetworkAvailabilityStatus::Unavailable;
    if (status != ::NetworkProtectionStatus::Protected)
        return ::NetworkAvailabilityStatus::Unknown;
    switch (mode) {
    case ::NetworkProtectionMode::Normal:
        return ::NetworkAvailabilityStatus::Available;
    case ::NetworkProtectionMode::Mirrored:
        return ::NetworkAvailabilityStatus::Online;
    default:
        return ::NetworkAvailabilityStatus::Unknown;
    }
}

} // namespace services
