// Helpers of the storage tests: the product's settings key, byte
// conversions and raw access to what the registry stand-in holds.
#pragma once

#include <pyx/vector.h>
#include <win32/registry.h>

#include <cstdint>
#include <string>
#include <vector>

namespace storagetest {

using Bytes = std::vector<uint8_t>;

inline const std::u16string kProductKey =
    u"SOFTWARE\\ValdrinWorks\\Components\\34\\Products\\VZM\\5.0.0.0\\";

inline pyx::types::vector_t<uint8_t> ToVector(const Bytes& bytes)
{
    pyx::types::vector_t<uint8_t> v;
    for (uint8_t b : bytes)
        v.push_back(b);
    return v;
}

inline Bytes ToBytes(const pyx::types::vector_t<uint8_t>& v)
{
    return Bytes(v.begin(), v.end());
}

// UTF-16 text as the registry keeps it: little-endian code units.
inline Bytes Utf16Bytes(const std::u16string& text)
{
    Bytes bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

// Reads a value as it is stored, behind the storages' back; false when the
// key or the value is missing.
inline bool GetRaw(win32::RegKey root, const std::u16string& path, const char16_t* name,
                   uint32_t& type, Bytes& bytes)
{
    win32::RegKey key = nullptr;
    if (win32::OpenRegistryKey(root, path.c_str(), win32::kKeyRead, &key) != 0)
        return false;
    uint32_t size = 0;
    bool found = win32::QueryRegistryValue(key, name, &type, nullptr, &size) == 0;
    if (found) {
        bytes.assign(size, 0);
        found = win32::QueryRegistryValue(key, name, &type, bytes.data(), &size) == 0;
    }
    win32::CloseRegistryKey(key);
    return found;
}

} // namespace storagetest
