// The registry as Windows code expects it: two hives, keys reached along
// backslash-separated paths, typed values holding raw bytes, and Windows
// error numbers as results.
//
// Storage. Each hive is one file below the registry root folder:
//   <root>/HKEY_LOCAL_MACHINE.hive and <root>/HKEY_CURRENT_USER.hive
// (plus a "<hive>.lock" file that serialises writers across processes).
// The root is $VZM_REGISTRY_ROOT when that is set and not empty, otherwise
// $XDG_CONFIG_HOME/vezmir/registry, otherwise ~/.config/vezmir/registry. It
// is looked up whenever a hive root is used, so a test can point it at a
// temporary folder; a key opened under one root stays in that root. Missing
// folders are created with mode 0700.
//
// Every change is written at once by atomic replace (temporary file with mode
// 0600, fsync, rename, fsync of the folder): a hive file is always either the
// old or the new content. A hive file that cannot be read back whole and
// intact is reported as kRegErrorCorrupt and never replaced silently. A hive
// file changed by another process is read again on its next use.
//
// Names. Key and value names are UTF-16 and matched without regard to case;
// a key keeps the spelling it was created with. A path may end in one
// backslash; an empty component elsewhere ("\a", "a\\b") is refused. A null
// or empty value name is the key's default value. There is one view: the
// 32- and 64-bit view flags are accepted and change nothing.
//
// Values are stored exactly as given: any type number, any byte count, no
// terminator added or checked, so that odd values (a REG_SZ without
// terminator, a REG_DWORD of 3 bytes) can be written by tests and read back.
//
// Thread safety: every function may be called from any thread; one lock
// guards all hives and handles.
#pragma once

#include <cstdint>

namespace win32 {

// An open registry key. Obtained from OpenRegistryKey or CreateRegistryKey,
// given back with CloseRegistryKey; a handle belongs to its opener until then.
using RegKey = struct RegKeyObject*;

// The hive roots, always open. They carry the numbers Windows gives them so
// that code which stores or compares them behaves the same.
inline RegKey const kRegCurrentUser = reinterpret_cast<RegKey>(uintptr_t{0x80000001u});
inline RegKey const kRegLocalMachine = reinterpret_cast<RegKey>(uintptr_t{0x80000002u});

// Value types.
constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

// Access rights of a handle. Querying needs kKeyQueryValue, setting
// kKeySetValue, creating a missing sub-key below an opened handle
// kKeyCreateSubKey; the hive roots have every right.
constexpr uint32_t kKeyQueryValue = 0x0001;
constexpr uint32_t kKeySetValue = 0x0002;
constexpr uint32_t kKeyCreateSubKey = 0x0004;
constexpr uint32_t kKeyEnumerateSubKeys = 0x0008;
constexpr uint32_t kKeyNotify = 0x0010;
constexpr uint32_t kKeyWow64_64Key = 0x0100;
constexpr uint32_t kKeyWow64_32Key = 0x0200;
constexpr uint32_t kKeyRead = 0x20019;
constexpr uint32_t kKeyWrite = 0x20006;
constexpr uint32_t kKeyAllAccess = 0xF003F;

// What CreateRegistryKey found.
constexpr uint32_t kRegCreatedNewKey = 1;
constexpr uint32_t kRegOpenedExistingKey = 2;

// Results besides those of win32/last_error.h (0 success, 2 key or value not
// found, 5 access denied, 6 invalid handle, 87 invalid parameter, 234 more
// data, and errno-based numbers for file-system failures).
constexpr uint32_t kRegErrorBadPathname = 161; // empty path component
constexpr uint32_t kRegErrorCorrupt = 1015;    // hive file damaged
constexpr uint32_t kRegErrorKeyDeleted = 1018; // the handle's key is gone

// Opens the existing key `subKey` below `parent` (null or empty: the parent
// itself) with `access`. *result is the new handle on success, null on
// failure. A missing key anywhere along the path gives 2.
uint32_t OpenRegistryKey(RegKey parent, const char16_t* subKey, uint32_t access, RegKey* result);

// As OpenRegistryKey, but first creates every missing key along the path.
// `disposition`, when not null, receives kRegCreatedNewKey when the last key
// was created, kRegOpenedExistingKey when it existed.
uint32_t CreateRegistryKey(RegKey parent, const char16_t* subKey, uint32_t access, RegKey* result,
                           uint32_t* disposition = nullptr);

// Reads value `name` of `key`. Each out-pointer may be null.
// - `type` receives the value's type (also when the buffer is short);
// - with `data` null, *byteCount receives the value's size;
// - with `data` set, `byteCount` must be set too: on entry the buffer's
//   size; when that is too small the result is 234 and *byteCount the size
//   needed (the buffer untouched); otherwise the bytes are copied and
//   *byteCount is their number.
// A missing value gives 2.
uint32_t QueryRegistryValue(RegKey key, const char16_t* name, uint32_t* type, uint8_t* data,
                            uint32_t* byteCount);

// Stores `byteCount` bytes at `data` (null only when byteCount is 0) as value
// `name` of `key` with `type`, replacing any value of that name.
uint32_t SetRegistryValue(RegKey key, const char16_t* name, uint32_t type, const uint8_t* data,
                          uint32_t byteCount);

// Closes a handle. Closing a hive root does nothing and succeeds; a handle
// that is not open gives 6.
uint32_t CloseRegistryKey(RegKey key);

} // namespace win32
