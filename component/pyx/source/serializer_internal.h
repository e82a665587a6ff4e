// What the serializer's walk and its copy and compare share.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/results.h>

#include <cstdint>

namespace pyx {
namespace serializer_internal {

inline const unsigned char* Bytes(const void* p) noexcept
{
    return static_cast<const unsigned char*>(p);
}
inline unsigned char* Bytes(void* p) noexcept
{
    return static_cast<unsigned char*>(p);
}

// The size of a switched value: the one byte after it is the switch.
// 0x8000005D when the field leaves no room for it.
inline result_t SwitchedValueSize(const SerObjFieldRecord& field, uint32_t& size) noexcept
{
    const SerObjTypeRecord* record = SerGetTypeRecord(field);
    if (!record && field.size == 0)
        return eInvalidType;
    size = record ? record->size : field.size - 1;
    return sOK;
}

} // namespace serializer_internal
} // namespace pyx
