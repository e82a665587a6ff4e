// What a transaction announces when it commits.
#pragma once

#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {
namespace inventory {

struct CommitEvent
{
    // OnInventoryUpdated with the three lists; otherwise OnInventoryChanged.
    bool updated = false;
    pyx::types::vector_t<pyx::types::string8_t> added;
    pyx::types::vector_t<pyx::types::string8_t> deleted;
    pyx::types::vector_t<pyx::types::string8_t> changed;
};

} // namespace inventory
} // namespace vzm
