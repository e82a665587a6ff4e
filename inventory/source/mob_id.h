// The order of mob ids and the keys of the inventory's tables.
#pragma once

#include <pyx/string.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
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
        const char* x = a.data();
        const char* y = b.data();
        uint32_t i = 0;
        // Eight bytes at a time: with each byte's sign bit flipped, the
        // bytes read big-endian compare as unsigned numbers exactly as they
        // compare one by one as signed 8-bit values.
        for (; i + 8 <= n; i += 8) {
            uint64_t p, q;
            std::memcpy(&p, x + i, 8);
            std::memcpy(&q, y + i, 8);
            if (p != q)
                return __builtin_bswap64(p ^ kSignBits) < __builtin_bswap64(q ^ kSignBits);
        }
        for (; i < n; ++i)
            if (x[i] != y[i])
                return static_cast<signed char>(x[i]) < static_cast<signed char>(y[i]);
        return a.size() < b.size();
    }

private:
    static constexpr uint64_t kSignBits = 0x8080808080808080ull;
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
