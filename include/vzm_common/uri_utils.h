// Percent-encoding of UTF-8 text, byte by byte.
//
// Two encoders: UriEncode keeps "/" (the form the integration server stores
// free text in, inside XML elements), UriEncodeComponent escapes it too (the
// form of one path segment or one query value). The decoder never fails on
// the escapes themselves; UriDecodeText adds the checks a caller needs
// before it keeps the decoded text as UTF-8.
#pragma once

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vzm_common {

namespace detail {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

constexpr bool IsUnreserved(unsigned char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// -1 for a byte that is not a hexadecimal digit.
constexpr int HexValue(unsigned char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

template <class OutputIt>
OutputIt Escape(unsigned char byte, OutputIt out, const char* digits = kHexDigits)
{
    *out++ = '%';
    *out++ = digits[byte >> 4];
    *out++ = digits[byte & 0x0F];
    return out;
}

} // namespace detail

// Appends `byte` through `out`: unchanged when it is A-Z, a-z, 0-9 or one of
// "-._~/", else as "%" and two lower-case hexadecimal digits. Returns the
// iterator after the last character written.
template <class OutputIt> OutputIt UriEncode(unsigned char byte, OutputIt out)
{
    if (detail::IsUnreserved(byte) || byte == '/') {
        *out++ = static_cast<char>(byte);
        return out;
    }
    return detail::Escape(byte, out);
}

// As UriEncode, except that "/" is escaped as well and the digits are upper
// case (the URI form): the result can be put into a path segment or a query
// value and reads back as one value.
template <class OutputIt> OutputIt UriEncodeComponent(unsigned char byte, OutputIt out)
{
    if (detail::IsUnreserved(byte)) {
        *out++ = static_cast<char>(byte);
        return out;
    }
    return detail::Escape(byte, out, detail::kUpperHexDigits);
}

// The whole of `text` through UriEncode.
inline std::string UriEncodeText(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        UriEncode(static_cast<unsigned char>(c), std::back_inserter(result));
    return result;
}

// The whole of `text` through UriEncodeComponent.
inline std::string UriEncodeComponentText(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        UriEncodeComponent(static_cast<unsigned char>(c), std::back_inserter(result));
    return result;
}

// Decodes the bytes [first, last) through `out`: "%" followed by two
// hexadecimal digits (either case) becomes the byte they name; every other
// byte, "+" and a "%" that does not start such an escape included (a
// truncated one at the end as well), is written unchanged. Each byte is read
// once, so a single-pass range (a stream) decodes like any other. Never
// throws beyond what the iterators throw. Returns the iterator after the
// last byte written.
template <class InputIt, class OutputIt>
OutputIt UriDecode(InputIt first, InputIt last, OutputIt out)
{
    // A byte read after a "%" that turned out to start no escape is held
    // here and taken again as the next byte: a single-pass range cannot be
    // read twice.
    bool held = false;
    unsigned char c = 0;
    for (;;) {
        if (!held) {
            if (first == last)
                break;
            c = static_cast<unsigned char>(*first);
            ++first;
        }
        held = false;
        if (c != '%' || first == last) {
            *out++ = static_cast<char>(c);
            continue;
        }
        const unsigned char high = static_cast<unsigned char>(*first);
        ++first;
        if (detail::HexValue(high) < 0 || first == last) {
            *out++ = '%';
            c = high;
            held = true;
            continue;
        }
        const unsigned char low = static_cast<unsigned char>(*first);
        ++first;
        if (detail::HexValue(low) < 0) {
            *out++ = '%';
            *out++ = static_cast<char>(high); // a digit: it starts nothing
            c = low;
            held = true;
            continue;
        }
        *out++ = static_cast<char>(detail::HexValue(high) * 16 + detail::HexValue(low));
    }
    return out;
}

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
inline bool IsValidUtf8(std::string_view text) noexcept
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char min2 = 0x80, max2 = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                min2 = 0xA0;
            else if (c == 0xED)
                max2 = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                min2 = 0x90;
            else if (c == 0xF4)
                max2 = 0x8F;
        } else {
            return false;
        }
        if (n - i < length)
            return false;
        const unsigned char c2 = static_cast<unsigned char>(text[i + 1]);
        if (c2 < min2 || c2 > max2)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            const unsigned char ck = static_cast<unsigned char>(text[i + k]);
            if (ck < 0x80 || ck > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

// Decodes `text` with UriDecode and checks that the result is text: throws
// std::invalid_argument when it holds a zero byte or is not well-formed
// UTF-8. Nothing is returned then, so the caller can keep the text as it
// came.
inline std::string UriDecodeText(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    UriDecode(text.begin(), text.end(), std::back_inserter(result));
    if (result.find('\0') != std::string::npos)
        throw std::invalid_argument("percent-decoded text holds a zero byte");
    if (!IsValidUtf8(result))
        throw std::invalid_argument("percent-decoded text is not valid UTF-8");
    return result;
}

} // namespace vzm_common
