// Generation of globally unique identifiers, as CoCreateGuid gives them:
// random (version 4, RFC 4122 variant) 16-byte values.
#pragma once

#include <cstdint>

namespace win32 {

// The in-memory layout of a Windows GUID: Data1..Data3 are stored in the
// machine's byte order (little endian here), Data4 as bytes.
struct Guid
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(Guid) == 16, "a GUID is 16 bytes");

// Fills *guid with a new random identifier from the system's random source.
// Returns 0, 0x80070057 for a null pointer, or 0x80070000 | the Win32 error
// of a failing random source (the last error is set to it as well).
int32_t CoCreateGuid(Guid* guid) noexcept;

} // namespace win32
