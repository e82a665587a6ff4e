// The kinds of inventory objects and the power states of hosts and virtual
// machines, as the inventory stores them.
#pragma once

#include <pyx/value_types.h>

#include <cstdint>

namespace vzm {
namespace inventory {

namespace mob_type {
// The console maps 1 to 8 one to one to its own object kinds.
enum Enum : uint32_t
{
    NotSet = 0,
    // The root object of an inventory.
    VirtualInfrastructure = 1,
    Folder = 2,
    Host = 3,
    VirtualMachine = 4,
    DataCenter = 5,
    ComputeResource = 6,
    ResourcePool = 7,
    VApp = 8,
};
} // namespace mob_type

using mob_type_t = pyx::enum_value_t<mob_type::Enum, uint32_t, 0>;

namespace power_state {
// Unknown is also what a writer stores when the state is missing or not one
// of the other four.
enum Enum : uint32_t
{
    PoweredOff = 0,
    Suspended = 1,
    PoweredOn = 2,
    Standby = 3,
    Unknown = 4,
};
} // namespace power_state

} // namespace inventory
} // namespace vzm
