// The validity of an inventory, as the inventory reports it and its events
// carry it.
#pragma once

#include <pyx/value_types.h>

#include <cstdint>

namespace vzm {
namespace inventory {

namespace validity {
// The values are the inventory module's; they travel as their 32-bit
// number.
enum Enum : uint32_t
{
};
} // namespace validity

using validity_t = pyx::enum_value_t<validity::Enum, uint32_t, 0>;

} // namespace inventory
} // namespace vzm
