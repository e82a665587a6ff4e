// The two-step name reading of pyx::IStorage (GetName, GetNodeName,
// GetValueName), written once for every store.
#pragma once

#include <pyx/base.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace pyx {

// Hands `name` out as the storage interface's name readers do: with a null
// buffer only its length goes to *length; otherwise *length is the room of
// `buffer` on entry and the name's length on return, a buffer too short
// answers 0x80000044 and receives nothing, and the terminator is written
// only where there is room for it. A null `length` answers 0x80000046.
result_t CopyStorageName(const std::string& name, char* buffer, uint32_t* length) noexcept;
// The same for the `size` bytes at `name`.
result_t CopyStorageName(const char* name, size_t size, char* buffer, uint32_t* length) noexcept;

} // namespace pyx
