#include <pyx/storage_names.h>

#include <pyx/results.h>

#include <cstring>

namespace pyx {

result_t CopyStorageName(const std::string& name, char* buffer, uint32_t* length) noexcept
{
    if (!length)
        return eInvalidArgument;
    const uint32_t size = static_cast<uint32_t>(name.size());
    if (!buffer) {
        *length = size;
        return sOK;
    }
    const uint32_t room = *length;
    *length = size;
    if (room < size)
        return eBufferTooSmall;
    if (size)
        std::memcpy(buffer, name.data(), size);
    if (room > size)
        buffer[size] = '\0';
    return sOK;
}

} // namespace pyx
