// The order of mob ids and the keys of the inventory's tables.
#pragma once

#include <pyx/string.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace vzm {
namespace inventory {

using MobId = pyx::types::string8_t;

// Bytes compared as signed 8-bit values; a prefix sorts first. A strict weak
// order for every id, the empty one included.
struct MobIdLess
{
    bool operator()(const MobId& a, const MobId& b) const noexcept
    {
        const uint32_t n = a.size() < b.size() ? a.size() : b.size();
        const signed char* x = reinterpret_cast<const signed char*>(a.data());
        const signed char* y = reinterpret_cast<const signed char*>(b.data());
        for (uint32_t i = 0; i < n; ++i)
            if (x[i] != y[i])
                return x[i] < y[i];
        return a.size() < b.size();
    }
};

struct MobIdHash
{
    size_t operator()(const MobId& id) const noexcept
    {
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t i = 0; i < id.size(); ++i)
            hash = (hash ^ static_cast<unsigned char>(id.data()[i])) * 1099511628211ull;
        return static_cast<size_t>(hash);
    }
};

// (mobId, propId): by id, then property id unsigned.
using PropKey = std::pair<MobId, uint32_t>;
struct PropKeyLess
{
    bool operator()(const PropKey& a, const PropKey& b) const noexcept
    {
        MobIdLess less;
        if (less(a.first, b.first))
            return true;
        if (less(b.first, a.first))
            return false;
        return a.second < b.second;
    }
};

} // namespace inventory
} // namespace vzm
