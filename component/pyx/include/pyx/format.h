// Writing numbers and short texts into framework strings without streams.
//
// Every append adds to the end of the target and returns the number of
// characters it added. None reports an error; growing the target throws as
// any append to a framework string does.
#pragma once

#include <pyx/string.h>

#include <cstdint>

namespace pyx {
namespace detail {

// Steers one formatted field.
struct FormatSpec
{
    // Minimum characters of the whole field (prefix and digits).
    uint32_t width = 0;
    // Number base; above 36 is taken as 36, below 2 as 10.
    uint32_t radix = 10;
    // For text: the most characters taken; negative takes the whole text.
    int32_t precision = -1;
    // > 0 pad before the prefix, 0 pad between prefix and digits, < 0 pad
    // after the digits.
    int32_t alignment = 1;
    // Padding code point; written only when it is one character of the
    // target encoding, otherwise no padding is written at all.
    uint32_t fill = 0x20;
    // "0x" before radix-16 digits, "0" before radix-8 digits.
    bool showBase = false;
};

// Narrow text (multibyte) into UTF-16, cut by the precision, padded, no
// prefix. Each character must give exactly one UTF-16 unit; the copy stops at
// the first that does not.
uint32_t FormatAppend(types::string16_t& target, const FormatSpec& spec, const char* text);
// UTF-16 text of `count` units, cut by the precision, padded; the text is
// neither searched for a terminator nor converted.
uint32_t FormatAppend(types::string16_t& target, const FormatSpec& spec, const char16_t* text,
                      uint32_t count);
uint32_t FormatAppend(types::string16_t& target, const FormatSpec& spec,
                      const types::string16_t& text);

// In radix 10 a negative value is "-" and its magnitude (no base prefix);
// other radixes show the 32-bit two's complement.
uint32_t FormatAppendSigned(types::string16_t& target, const FormatSpec& spec, int32_t value);
uint32_t FormatAppendUnsigned(types::string8_t& target, const FormatSpec& spec, uint32_t value);
uint32_t FormatAppendUnsigned(types::string16_t& target, const FormatSpec& spec, uint32_t value);

// Digit generation and padded append. A prefix of length 0 lets the format's
// show-base flag supply "0x" (radix 16) or "0" (radix 8).
uint32_t FormatAppendNumber(types::string8_t& target, const FormatSpec& spec, uint32_t value,
                            uint32_t radix);
uint32_t FormatAppendNumber(types::string16_t& target, const FormatSpec& spec, uint32_t value,
                            uint32_t radix, const char16_t* prefix, uint32_t prefixLength);
uint32_t FormatAppendNumber(types::string16_t& target, const FormatSpec& spec, uint16_t value,
                            uint32_t radix, const char16_t* prefix, uint32_t prefixLength);
uint32_t FormatAppendNumber(types::string16_t& target, const FormatSpec& spec, uint64_t value,
                            uint32_t radix, const char16_t* prefix, uint32_t prefixLength);

// Padded append of an already formatted field: padding, prefix and chars in
// the order the alignment gives.
uint32_t FormatAppendPadded(types::string8_t& target, const FormatSpec& spec, const char* chars,
                            uint32_t count, const char* prefix, uint32_t prefixLength);
// Narrow chars and prefix are widened one multibyte character at a time.
uint32_t FormatAppendPadded(types::string16_t& target, const FormatSpec& spec, const char* chars,
                            uint32_t count, const char* prefix, uint32_t prefixLength);
uint32_t FormatAppendPadded(types::string16_t& target, const FormatSpec& spec,
                            const char16_t* chars, uint32_t count, const char16_t* prefix,
                            uint32_t prefixLength);

// A value with a fixed layout of its own.
template <class V> struct FormattedValue;

template <> struct FormattedValue<int32_t>
{
    int32_t value;
    FormatSpec spec;

    // Radix 10, no width.
    explicit FormattedValue(int32_t v) noexcept : value(v) {}
    // Radix 16 with a width and fill (result codes: width 8, fill '0').
    FormattedValue(int32_t v, uint32_t width, uint32_t fill) noexcept : value(v)
    {
        spec.radix = 16;
        spec.width = width;
        spec.fill = fill;
    }
};

template <> struct FormattedValue<uint16_t>
{
    uint16_t value;
    FormatSpec spec;

    // Radix 10 with a width and fill (date-time fields).
    FormattedValue(uint16_t v, uint32_t width, uint32_t fill) noexcept : value(v)
    {
        spec.width = width;
        spec.fill = fill;
    }
};

uint32_t FormatAppend(types::string16_t& target, const FormattedValue<int32_t>& value);
uint32_t FormatAppend(types::string16_t& target, const FormattedValue<uint16_t>& value);

// A narrow text with the default spec.
struct FormattedText
{
    const char* text;
};

uint32_t FormatAppend(types::string16_t& target, const FormattedText& text);

// A UTF-16 target with one spec through which several texts and numbers are
// appended in turn. The target is not owned and must outlive the formatter.
class FormatTarget
{
public:
    explicit FormatTarget(types::string16_t& target) noexcept : m_target(&target) {}

    types::string16_t& target() const noexcept { return *m_target; }
    FormatSpec& spec() noexcept { return m_spec; }
    const FormatSpec& spec() const noexcept { return m_spec; }

    FormatTarget& operator<<(const char* text)
    {
        FormatAppend(*m_target, m_spec, text);
        return *this;
    }
    FormatTarget& operator<<(const types::string16_t& text)
    {
        FormatAppend(*m_target, m_spec, text);
        return *this;
    }
    FormatTarget& operator<<(int32_t value)
    {
        FormatAppendSigned(*m_target, m_spec, value);
        return *this;
    }
    FormatTarget& operator<<(uint32_t value)
    {
        FormatAppendUnsigned(*m_target, m_spec, value);
        return *this;
    }
    // The target's spec and radix.
    FormatTarget& operator<<(uint64_t value)
    {
        FormatAppendNumber(*m_target, m_spec, value, m_spec.radix, nullptr, 0);
        return *this;
    }
    template <class V> FormatTarget& operator<<(const FormattedValue<V>& value)
    {
        FormatAppend(*m_target, value);
        return *this;
    }
    FormatTarget& operator<<(const FormattedText& text)
    {
        FormatAppend(*m_target, text);
        return *this;
    }

private:
    types::string16_t* m_target;
    FormatSpec m_spec;
};

} // namespace detail
} // namespace pyx
