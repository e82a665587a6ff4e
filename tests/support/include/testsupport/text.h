// Test helpers for pyx text.
#pragma once

#include <pyx/string.h>

#include <string>

namespace testsupport {

// Each byte of `text` as one UTF-16 unit: the ASCII paths and texts of the
// tests, widened without a conversion that could fail.
inline pyx::string16_t U16(const std::string& text)
{
    pyx::string16_t result;
    for (char c : text)
        result.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return result;
}

} // namespace testsupport
