// Text routines that the property readers of the server handler apply to the
// fields of object records: a lower-case folding of UTF-16 code units and a
// case-insensitive comparison built on it, the server-OS test of a guest's
// full name, the GUID parser and the "domain" test of resource-pool parents.
// Free functions without state.
#pragma once

#include <pyx/string.h>
#include <pyx/value_types.h>

#include <cstddef>
#include <limits>
#include <string_view>

namespace vzm {
namespace vcenter_facade_detail {

// The simple lower-case mapping of one UTF-16 code unit, as an early Unicode
// version gave it (U+018E folds to U+0258, the Georgian capitals
// U+10A0–U+10C5 to U+10D0–U+10F5); a unit without a mapping comes back as is.
char16_t ToLowerChar(char16_t c) noexcept;

// Compares at most `n` code units of two zero-terminated texts through
// ToLowerChar. A null or empty `a` is never equal, not even to an empty `b`.
bool EqualsNoCase(const char16_t* a, const char16_t* b,
                  std::size_t n = std::numeric_limits<std::size_t>::max()) noexcept;

// A guest runs a server system when its full name contains, case-sensitively,
// "Server", "Enterprise", "Linux" or "CentOS".
bool IsServerOs(std::string_view fullName) noexcept;

// True for an empty `pattern` or one that occurs in `text` (case-sensitive).
bool ContainsText(std::string_view text, const char* pattern) noexcept;

// Parses 8-4-4-4-12 hexadecimal digits, optionally in braces; the bytes are
// kept in the order of the text, no group is swapped. The text ends there or
// at a NUL. Anything else throws std::runtime_error("Invalid GUID.").
pyx::guid_t ParseGuid(const pyx::string16_t& text);

// ParseGuid without the exception: an empty or malformed text gives the nil
// GUID.
pyx::guid_t ParseGuidNoThrow(const pyx::string16_t& text) noexcept;

// A resource pool whose parent's id contains "domain" (case-sensitive) is the
// root pool of its compute resource.
bool ContainsDomain(const pyx::string16_t& text) noexcept;

} // namespace vcenter_facade_detail
} // namespace vzm
