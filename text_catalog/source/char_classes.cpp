// Character classes of the grammars over ICU's property data.
#include "grammar.h"

#include <unicode/uchar.h>

namespace loc_dict {
namespace detail {

bool IsWhiteSpace(char16_t c) noexcept
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool IsBlank(char16_t c) noexcept
{
    switch (c) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u2028':
    case u'\u2029':
        return false;
    default:
        return IsWhiteSpace(c);
    }
}

bool IsAlphabetic(char16_t c) noexcept
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool IsAlnum(char16_t c) noexcept
{
    return IsAlphabetic(c) || u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool ReadIntegerToken(const char16_t* text, size_t size, size_t& pos, int32_t& value) noexcept
{
    size_t i = pos;
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const size_t digits = i;
    int64_t magnitude = 0;
    while (i < size && text[i] >= u'0' && text[i] <= u'9') {
        magnitude = magnitude * 10 + (text[i] - u'0');
        if (magnitude > int64_t(1) << 31)
            return false; // too long for 32 bits: not an integer token
        ++i;
    }
    if (i == digits)
        return false;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX || signedValue < INT32_MIN)
        return false;
    value = static_cast<int32_t>(signedValue);
    pos = i;
    return true;
}

void PositionOf(const char16_t* text, size_t size, size_t pos, int32_t& line,
                int32_t& column) noexcept
{
    line = 1;
    column = 1;
    for (size_t i = 0; i < pos; ++i) {
        const char16_t c = text[i];
        if (c == u'\n') {
            ++line;
            column = 1;
        } else if (c == u'\r') {
            if (i + 1 < size && text[i + 1] == u'\n')
                continue; // the LF ends the line
            ++line;
            column = 1;
        } else if (c == u'\t') {
            column += 4 - ((column - 1) % 4);
        } else {
            ++column;
        }
    }
}

} // namespace detail
} // namespace loc_dict
