// One open registry key and the typed reads and writes of single values.
//
// Values are read and written as the registry holds them: strings as REG_SZ
// in UTF-16 little-endian (one trailing NUL dropped on reading, one added on
// writing), numbers and flags as 4-byte little-endian REG_DWORD, binaries as
// REG_BINARY. REG_EXPAND_SZ and REG_MULTI_SZ are never taken for strings.
// Every failure is traced ("UI\t" first) and answered with a result code; no
// reader changes its output on failure. The only exception that can leave
// a reader or writer is std::bad_alloc from a byte buffer.
//
// Keys are opened in the 32-bit view of the registry.
#pragma once

#include <storage/ui_trace.h>

#include <pyx/results.h>
#include <pyx/string.h>
#include <pyx/textconv.h>
#include <pyx/vector.h>
#include <win32/last_error.h>
#include <win32/registry.h>

#include <cstdint>
#include <string>

namespace framework {
namespace services {

// KEY_READ and KEY_WRITE, each with the 32-bit view.
constexpr uint32_t kRegistryReadAccess = win32::kKeyRead | win32::kKeyWow64_32Key;   // 0x20219
constexpr uint32_t kRegistryWriteAccess = win32::kKeyWrite | win32::kKeyWow64_32Key; // 0x20206

namespace detail {

// "valueName='<name>'" inside a trace; a null name is written as (null).
struct TraceValueName
{
    const char16_t* name;
};

inline pyx::detail::TraceStream& operator<<(pyx::detail::TraceStream& stream,
                                            const TraceValueName& value) noexcept
{
    return stream << "valueName='" << value.name << "'";
}

} // namespace detail

// Owns one registry key handle, null while closed. A key belongs to the one
// call that opened it; it is closed at the latest by the destructor.
class RegistryKey
{
public:
    RegistryKey() noexcept = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey() { Close(); }

    bool IsOpen() const noexcept { return m_key != nullptr; }

    // Opens the existing key `path` below `root`. 0x8000004C for a key that
    // is not there (nothing written under it yet: the usual state of a key
    // before its first write, traced at the life-cycle level), 0x8000004B for
    // a null path or any other registry error, 0x80000067 when this object
    // already holds an open key.
    pyx::result_t OpenForRead(win32::RegKey root, const char16_t* path) noexcept
    {
        if (!path) {
            detail::TraceUi(pyx::trace_level::Error,
                            "Failed to open registry for read: (null path)");
            return pyx::eUnspecifiedError;
        }
        if (IsOpen()) {
            detail::TraceUi(pyx::trace_level::Error,
                            "Failed to open registry for read (already opened): ", "path='", path,
                            "'");
            return pyx::eAlreadyDone;
        }
        win32::RegKey key = nullptr;
        const uint32_t error = win32::OpenRegistryKey(root, path, kRegistryReadAccess, &key);
        if (error != win32::kErrorSuccess) {
            const bool absent = IsAbsent(error);
            detail::TraceUi(absent ? pyx::trace_level::Info : pyx::trace_level::Error,
                            "Failed to open registry for read: result=", error, ", path='", path,
                            "'");
            return absent ? pyx::eNotFound : pyx::eUnspecifiedError;
        }
        m_key = key;
        return pyx::sOK;
    }

    // As OpenForRead, creating every missing key along the path.
    pyx::result_t OpenForWrite(win32::RegKey root, const char16_t* path) noexcept
    {
        if (!path) {
            detail::TraceUi(pyx::trace_level::Error,
                            "Failed to open registry for write: (null path)");
            return pyx::eUnspecifiedError;
        }
        if (IsOpen()) {
            detail::TraceUi(pyx::trace_level::Error,
                            "Failed to open registry for write (already opened): ", "path='", path,
                            "'");
            return pyx::eAlreadyDone;
        }
        win32::RegKey key = nullptr;
        const uint32_t error = win32::CreateRegistryKey(root, path, kRegistryWriteAccess, &key);
        if (error != win32::kErrorSuccess) {
            detail::TraceUi(pyx::trace_level::Error,
                            "Failed to open registry for write: result=", error, ", path='", path,
                            "'");
            return pyx::eUnspecifiedError;
        }
        m_key = key;
        return pyx::sOK;
    }

    // Closing a closed key does nothing.
    pyx::result_t Close() noexcept
    {
        if (!m_key)
            return pyx::sOK;
        const uint32_t error = win32::CloseRegistryKey(m_key);
        m_key = nullptr;
        return error == win32::kErrorSuccess ? pyx::sOK : pyx::eUnspecifiedError;
    }

    // The raw value: its registry type and bytes. 0x8000004C when the value
    // does not exist, 0x8000004B for any other registry error.
    pyx::result_t QueryValue(const char16_t* name, uint32_t& type,
                             pyx::types::vector_t<uint8_t>& data)
    {
        uint32_t valueType = 0;
        uint32_t size = 0;
        uint32_t error = win32::QueryRegistryValue(m_key, name, &valueType, nullptr, &size);
        if (error != win32::kErrorSuccess) {
            // A value not written yet is as usual as a key not written yet.
            detail::TraceUi(IsAbsent(error) ? pyx::trace_level::Info : pyx::trace_level::Error,
                            "Read from registry: Failed to read (query size): ",
                            detail::TraceValueName{name}, ", result = ", error);
            return QueryFailure(error);
        }
        pyx::types::vector_t<uint8_t> bytes(data.get_allocator());
        if (size != 0) {
            bytes.resize(size);
            error = win32::QueryRegistryValue(m_key, name, &valueType, bytes.data(), &size);
            if (error != win32::kErrorSuccess) {
                detail::TraceUi(pyx::trace_level::Error, "Read from registry: Failed to read: ",
                                detail::TraceValueName{name}, ", result = ", error);
                return QueryFailure(error);
            }
            bytes.resize(size);
        }
        type = valueType;
        data.swap(bytes);
        return pyx::sOK;
    }

    pyx::result_t ReadWString(const char16_t* name, std::u16string& value)
    {
        std::u16string text;
        const pyx::result_t result = ReadStringValue(name, text);
        if (PYX_SUCCEEDED(result))
            value.swap(text);
        return result;
    }

    pyx::result_t ReadString16(const char16_t* name, pyx::types::string16_t& value)
    {
        std::u16string text;
        pyx::result_t result = ReadStringValue(name, text);
        if (PYX_FAILED(result))
            return result;
        pyx::types::string16_t copy(value.get_allocator());
        result = pyx::text::CopyUtf16(text.data(), text.data() + text.size(), copy, 0);
        if (PYX_FAILED(result)) {
            detail::TraceUi(pyx::trace_level::Error,
                            "Read from registry: Failed to convert wstring to string16_t: ",
                            detail::TraceValueName{name});
            return result;
        }
        value = std::move(copy);
        return pyx::sOK;
    }

    pyx::result_t ReadString8(const char16_t* name, pyx::types::string8_t& value)
    {
        std::u16string text;
        pyx::result_t result = ReadStringValue(name, text);
        if (PYX_FAILED(result))
            return result;
        pyx::types::string8_t converted(value.get_allocator());
        result = pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), converted, 0);
        if (PYX_FAILED(result)) {
            detail::TraceUi(pyx::trace_level::Error,
                            "Read from registry: Failed to convert wstring to string8_t: ",
                            detail::TraceValueName{name});
            return result;
        }
        value = std::move(converted);
        return pyx::sOK;
    }

    pyx::result_t ReadString(const char16_t* name, std::string& value)
    {
        std::u16string text;
        pyx::result_t result = ReadStringValue(name, text);
        if (PYX_FAILED(result))
            return result;
        std::string converted;
        result = pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), converted, 0);
        if (PYX_FAILED(result)) {
            detail::TraceUi(pyx::trace_level::Error,
                            "Read from registry: Failed to convert wstring to string: ",
                            detail::TraceValueName{name});
            return result;
        }
        value.swap(converted);
        return pyx::sOK;
    }

    // REG_DWORD of exactly 4 bytes: 0x8000005D for another type, 0x8000005C
    // for another size.
    pyx::result_t ReadDword(const char16_t* name, uint32_t& value)
    {
        uint32_t type = 0;
        pyx::types::vector_t<uint8_t> data;
        const pyx::result_t result = QueryValue(name, type, data);
        if (PYX_FAILED(result))
            return result;
        if (type != win32::kRegDword) {
            detail::TraceUi(pyx::trace_level::Error, "Read from registry: invalid type for DWORD: ",
                            detail::TraceValueName{name});
            return pyx::eInvalidType;
        }
        if (data.size() != 4) {
            detail::TraceUi(
                pyx::trace_level::Error,
                "Read from registry: invalid data type for DWORD: ", detail::TraceValueName{name});
            return pyx::eInvalidSize;
        }
        value = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                uint32_t(data[3]) << 24;
        return pyx::sOK;
    }

    // A DWORD value; true when it is not 0.
    pyx::result_t ReadBool(const char16_t* name, bool& value)
    {
        uint32_t number = 0;
        const pyx::result_t result = ReadDword(name, number);
        if (PYX_SUCCEEDED(result))
            value = number != 0;
        return result;
    }

    // REG_BINARY of any length.
    pyx::result_t ReadBinary(const char16_t* name, pyx::types::vector_t<uint8_t>& value)
    {
        uint32_t type = 0;
        pyx::types::vector_t<uint8_t> data(value.get_allocator());
        const pyx::result_t result = QueryValue(name, type, data);
        if (PYX_FAILED(result))
            return result;
        if (type != win32::kRegBinary) {
            detail::TraceUi(
                pyx::trace_level::Error,
                "Read from registry: invalid data type for binary: ", detail::TraceValueName{name});
            return pyx::eInvalidType;
        }
        value.swap(data);
        return pyx::sOK;
    }

    // Stores the bytes as they are under `type`. 0x8000004B on a registry
    // error.
    pyx::result_t WriteValue(const char16_t* name, const pyx::types::vector_t<uint8_t>& bytes,
                             uint32_t type) noexcept
    {
        const uint32_t error = win32::SetRegistryValue(
            m_key, name, type, bytes.empty() ? nullptr : bytes.data(), bytes.size());
        return error == win32::kErrorSuccess ? pyx::sOK : WriteFailure(name, error);
    }

    // REG_SZ: the characters and one NUL.
    pyx::result_t WriteWString(const char16_t* name, const std::u16string& value)
    {
        // The registry counts bytes in 32 bits; a longer text is refused
        // rather than cut.
        if (value.size() >= 0x7FFFFFFFu)
            return WriteFailure(name, win32::kErrorInvalidParameter);
        pyx::types::vector_t<uint8_t> bytes;
        bytes.reserve(static_cast<uint32_t>(value.size() + 1) * 2);
        for (const char16_t unit : value) {
            bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<uint8_t>(unit >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        return WriteValue(name, bytes, win32::kRegSz);
    }

    pyx::result_t WriteDword(const char16_t* name, const uint32_t& value)
    {
        pyx::types::vector_t<uint8_t> bytes;
        bytes.reserve(4);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        return WriteValue(name, bytes, win32::kRegDword);
    }

    // A DWORD of 1 or 0.
    pyx::result_t WriteBool(const char16_t* name, const bool& value)
    {
        return WriteDword(name, value ? 1u : 0u);
    }

    pyx::result_t WriteBinary(const char16_t* name, const pyx::types::vector_t<uint8_t>& value)
    {
        return WriteValue(name, value, win32::kRegBinary);
    }

    pyx::result_t WriteString16(const char16_t* name, const pyx::types::string16_t& value)
    {
        std::u16string text;
        const pyx::result_t result =
            pyx::text::CopyUtf16(value.data(), value.data() + value.size(), text, 0);
        if (PYX_FAILED(result)) {
            detail::TraceUi(pyx::trace_level::Error,
                            "Write to registry: Failed to convert string16_t to wstring: ",
                            detail::TraceValueName{name});
            return result;
        }
        return WriteWString(name, text);
    }

    // Text that is not valid UTF-8 gives 0x80000046 and writes nothing.
    pyx::result_t WriteString8(const char16_t* name, const pyx::types::string8_t& value)
    {
        std::u16string text;
        const pyx::result_t result =
            pyx::text::Utf8ToUtf16(value.data(), value.data() + value.size(), text, 0);
        if (PYX_FAILED(result)) {
            detail::TraceUi(pyx::trace_level::Error,
                            "Write to registry: Failed to convert string8_t to wstring: ",
                            detail::TraceValueName{name});
            return result;
        }
        return WriteWString(name, text);
    }

    pyx::result_t WriteString(const char16_t* name, const std::string& value)
    {
        std::u16string text;
        const pyx::result_t result =
            pyx::text::Utf8ToUtf16(value.data(), value.data() + value.size(), text, 0);
        if (PYX_FAILED(result)) {
            detail::TraceUi(pyx::trace_level::Error,
                            "Write to registry: Failed to convert string to wstring: ",
                            detail::TraceValueName{name});
            return result;
        }
        return WriteWString(name, text);
    }

private:
    // The registry's answers for a key or value that is not there.
    static bool IsAbsent(uint32_t error) noexcept
    {
        return error == win32::kErrorFileNotFound || error == win32::kErrorNotFound;
    }

    static pyx::result_t QueryFailure(uint32_t error) noexcept
    {
        return IsAbsent(error) ? pyx::eNotFound : pyx::eUnspecifiedError;
    }

    static pyx::result_t WriteFailure(const char16_t* name, uint32_t error) noexcept
    {
        detail::TraceUi(pyx::trace_level::Error, "Write to registry: faile to write registry: ",
                        detail::TraceValueName{name}, ", result = ", error);
        return pyx::eUnspecifiedError;
    }

    // A REG_SZ value as UTF-16: bytes / 2 units (an odd last byte ignored),
    // less one trailing NUL. NULs inside the data stay.
    pyx::result_t ReadStringValue(const char16_t* name, std::u16string& text)
    {
        uint32_t type = 0;
        pyx::types::vector_t<uint8_t> data;
        const pyx::result_t result = QueryValue(name, type, data);
        if (PYX_FAILED(result))
            return result;
        if (type != win32::kRegSz) {
            detail::TraceUi(pyx::trace_level::Error,
                            "Read from registry: invalid registry type for string: ",
                            detail::TraceValueName{name});
            return pyx::eInvalidType;
        }
        uint32_t count = data.size() / 2;
        if (count != 0 && data[2 * count - 2] == 0 && data[2 * count - 1] == 0)
            --count;
        text.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
        return pyx::sOK;
    }

    win32::RegKey m_key = nullptr;
};

// One value read or written with a key of its own: open (for reading, or for
// writing, which creates missing keys), read or write, close.
namespace detail {

template <class T, class Reader>
pyx::result_t ReadOneValue(win32::RegKey root, const char16_t* path, const char16_t* name, T& value,
                           Reader reader)
{
    RegistryKey key;
    pyx::result_t result = key.OpenForRead(root, path);
    if (PYX_FAILED(result))
        return result;
    result = (key.*reader)(name, value);
    key.Close();
    return result;
}

template <class T, class Writer>
pyx::result_t WriteOneValue(win32::RegKey root, const char16_t* path, const char16_t* name,
                            const T& value, Writer writer)
{
    RegistryKey key;
    pyx::result_t result = key.OpenForWrite(root, path);
    if (PYX_FAILED(result))
        return result;
    result = (key.*writer)(name, value);
    key.Close();
    return result;
}

} // namespace detail

inline pyx::result_t ReadRegistryValue(win32::RegKey root, const char16_t* path,
                                       const char16_t* name, bool& value)
{
    return detail::ReadOneValue(root, path, name, value, &RegistryKey::ReadBool);
}
inline pyx::result_t ReadRegistryValue(win32::RegKey root, const char16_t* path,
                                       const char16_t* name, pyx::types::vector_t<uint8_t>& value)
{
    return detail::ReadOneValue(root, path, name, value, &RegistryKey::ReadBinary);
}
inline pyx::result_t ReadRegistryValue(win32::RegKey root, const char16_t* path,
                                       const char16_t* name, uint32_t& value)
{
    return detail::ReadOneValue(root, path, name, value, &RegistryKey::ReadDword);
}
inline pyx::result_t ReadRegistryValue(win32::RegKey root, const char16_t* path,
                                       const char16_t* name, std::u16string& value)
{
    return detail::ReadOneValue(root, path, name, value, &RegistryKey::ReadWString);
}
inline pyx::result_t ReadRegistryValue(win32::RegKey root, const char16_t* path,
                                       const char16_t* name, std::string& value)
{
    return detail::ReadOneValue(root, path, name, value, &RegistryKey::ReadString);
}
inline pyx::result_t ReadRegistryValue(win32::RegKey root, const char16_t* path,
                                       const char16_t* name, pyx::types::string16_t& value)
{
    return detail::ReadOneValue(root, path, name, value, &RegistryKey::ReadString16);
}
inline pyx::result_t ReadRegistryValue(win32::RegKey root, const char16_t* path,
                                       const char16_t* name, pyx::types::string8_t& value)
{
    return detail::ReadOneValue(root, path, name, value, &RegistryKey::ReadString8);
}

inline pyx::result_t WriteRegistryValue(win32::RegKey root, const char16_t* path,
                                        const char16_t* name, const bool& value)
{
    return detail::WriteOneValue(root, path, name, value, &RegistryKey::WriteBool);
}
inline pyx::result_t WriteRegistryValue(win32::RegKey root, const char16_t* path,
                                        const char16_t* name,
                                        const pyx::types::vector_t<uint8_t>& value)
{
    return detail::WriteOneValue(root, path, name, value, &RegistryKey::WriteBinary);
}
inline pyx::result_t WriteRegistryValue(win32::RegKey root, const char16_t* path,
                                        const char16_t* name, const uint32_t& value)
{
    return detail::WriteOneValue(root, path, name, value, &RegistryKey::WriteDword);
}
inline pyx::result_t WriteRegistryValue(win32::RegKey root, const char16_t* path,
                                        const char16_t* name, const std::u16string& value)
{
    return detail::WriteOneValue(root, path, name, value, &RegistryKey::WriteWString);
}
inline pyx::result_t WriteRegistryValue(win32::RegKey root, const char16_t* path,
                                        const char16_t* name, const std::string& value)
{
    return detail::WriteOneValue(root, path, name, value, &RegistryKey::WriteString);
}
inline pyx::result_t WriteRegistryValue(win32::RegKey root, const char16_t* path,
                                        const char16_t* name, const pyx::types::string16_t& value)
{
    return detail::WriteOneValue(root, path, name, value, &RegistryKey::WriteString16);
}
inline pyx::result_t WriteRegistryValue(win32::RegKey root, const char16_t* path,
                                        const char16_t* name, const pyx::types::string8_t& value)
{
    return detail::WriteOneValue(root, path, name, value, &RegistryKey::WriteString8);
}

} // namespace services
} // namespace framework
