/*
 * Hands out a name by the buffer-and-length protocol: a null buffer asks for the length, otherwise
 * the text is copied if it fits.
 */
#include <pyx/storage_names.h>

#include <pyx/results.h>

#include <cstring>

namespace pyx {

result_t CopyStorageName(const std::string& name, char* buffer, uint32_t* length) noexcept
{
    return CopyStorageName(name.data(), name.size(), buffer, length);
}

result_t CopyStorageName(const char* name, size_t nameSize, char* buffer, uint32_t* length) noexcept
{
    if (!length)
        return eInvalidArgument;
    const uint32_t size = static_cast<uint32_t>(nameSize);
    if (!buffer) {
        *length = size;
        return sOK;
    }
    // The length is set even on failure, so the caller can retry.
    const uint32_t room = *length;
    *length = size;
    if (room < size)
        return eBufferTooSmall;
    if (size)
        std::memcpy(buffer, name, size);
    // A 4-byte name fills a room of 4 without a terminator.
    if (room > size)
        buffer[size] = '\0';
    return sOK;
}

} // namespace pyx
