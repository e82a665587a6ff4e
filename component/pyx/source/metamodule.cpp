#include <pyx/metamodule.h>

#include <pyx/results.h>

namespace pyx {
namespace detail {

result_t LookupStructRegistry(const StructRegistryTable& table, types::serid_t typeId,
                              const SerObjDescriptorEntry** descriptor) noexcept
{
    if (!descriptor)
        return eInvalidArgument;
    // A linear scan: the tables hold a few dozen pairs, and an id that
    // occurs twice is found at its first place.
    for (uint32_t i = 0; i < table.count; ++i) {
        if (table.pairs[i].typeId == typeId) {
            *descriptor = table.pairs[i].descriptor;
            return sOK;
        }
    }
    return eNotFound;
}

result_t AppendStructRegistryIds(const StructRegistryTable& table,
                                 types::vector_t<types::serid_t>& ids) noexcept
{
    try {
        ids.reserve(table.count);
        for (uint32_t i = 0; i < table.count; ++i)
            ids.push_back(table.pairs[i].typeId);
    } catch (...) {
        // Allocation failure and length error alike: the vector could not
        // grow. What was appended stays.
        return eOutOfMemory;
    }
    return sOK;
}

} // namespace detail
} // namespace pyx
