// The names under which traces write the values of actions_for_infected.
#pragma once

#include <profile_store_schema/structures.h>

#include <cstdint>

namespace vzm {
namespace profile_store {

// "Auto", "DisinfectOrBlock", "DisinfectOrDelete", "Delete", "Block" or
// "Pass"; an empty text for 3 and every value above 6.
inline const char* ActionForInfectedName(uint32_t action) noexcept
{
    switch (action) {
    case actions_for_infected::Auto:
        return "Auto";
    case actions_for_infected::DisinfectOrBlock:
        return "DisinfectOrBlock";
    case actions_for_infected::DisinfectOrDelete:
        return "DisinfectOrDelete";
    case actions_for_infected::Delete:
        return "Delete";
    case actions_for_infected::Block:
        return "Block";
    case actions_for_infected::Pass:
        return "Pass";
    default:
        return "";
    }
}

} // namespace profile_store
} // namespace vzm
