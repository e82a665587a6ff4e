// Strict UTF-8 / UTF-16 conversion for paths handed to and read from the
// system. Both reject broken input (lone surrogates, overlong or truncated
// sequences, values beyond U+10FFFF) instead of replacing it.
#pragma once

#include <string>

namespace win32 {
namespace detail {

bool Utf16ToUtf8(const char16_t* text, std::string* out);
bool Utf8ToUtf16(const std::string& text, std::u16string* out);

} // namespace detail
} // namespace win32
