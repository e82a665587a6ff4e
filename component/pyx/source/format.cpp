#include <pyx/format.h>

#include <pyx/textconv.h>

#include <cstring>

namespace pyx {
namespace detail {

namespace {

const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char16_t kDigits16[] = u"0123456789abcdefghijklmnopqrstuvwxyz";
const char kBasePrefix[] = "0x";
const char16_t kBasePrefix16[] = u"0x";
const char16_t kMinus16[] = u"-";

uint32_t EffectiveRadix(uint32_t radix) noexcept
{
    if (radix > 36)
        return 36;
    // Callers use 8, 10 and 16; a radix that cannot generate digits is
    // taken as decimal rather than dividing by zero or looping.
    return radix < 2 ? 10 : radix;
}

uint32_t PaddingCount(const FormatSpec& spec, uint64_t fieldLength) noexcept
{
    return fieldLength < spec.width ? static_cast<uint32_t>(spec.width - fieldLength) : 0;
}

// The fill as one character of the target, or false when it is not one.
bool NarrowFill(uint32_t fill, char& out) noexcept
{
    char bytes[8];
    if (text::MbEncode(fill, bytes) != 1)
        return false;
    out = bytes[0];
    return true;
}

bool WideFill(uint32_t fill, char16_t& out) noexcept
{
    char16_t units[2];
    if (text::EncodeUtf16(fill, units) != 1)
        return false;
    out = units[0];
    return true;
}

// Pads, then writes prefix and field through `put`, in the order of the
// alignment. Returns the characters added.
template <class String, class Char, class PutPrefix, class PutChars>
uint32_t Place(String& target, const FormatSpec& spec, bool fillOk, Char fill, uint32_t padding,
               PutPrefix putPrefix, PutChars putChars)
{
    if (!fillOk)
        padding = 0;
    auto pad = [&] {
        for (uint32_t i = 0; i < padding; ++i)
            target.push_back(fill);
    };
    uint32_t added = 0;
    if (spec.alignment > 0) {
        pad();
        added += putPrefix();
        added += putChars();
    } else if (spec.alignment == 0) {
        added += putPrefix();
        pad();
        added += putChars();
    } else {
        added += putPrefix();
        added += putChars();
        pad();
    }
    return added + padding;
}

// Hands `put` the UTF-16 unit of each multibyte character at the front of
// [p, p + n) that widens to one; the widening stops at the first that does
// not. Returns the characters widened.
template <class Put> uint32_t Widen(const char* p, uint32_t n, Put put)
{
    const char* end = p + n;
    uint32_t count = 0;
    char16_t unit;
    while (p < end) {
        const uint32_t used = text::MbCharToUtf16(p, end, unit);
        if (used == 0)
            break;
        put(unit);
        p += used;
        ++count;
    }
    return count;
}

uint32_t WidenableCount(const char* p, uint32_t n) noexcept
{
    return Widen(p, n, [](char16_t) {});
}

uint32_t AppendWidened(types::string16_t& target, const char* p, uint32_t n)
{
    return Widen(p, n, [&target](char16_t unit) { target.push_back(unit); });
}

// Pads a field whose characters are written as they are, one for one.
template <class String, class Char>
uint32_t PlaceAsIs(String& target, const FormatSpec& spec, bool fillOk, Char fill,
                   const Char* chars, uint32_t count, const Char* prefix, uint32_t prefixLength)
{
    return Place(
        target, spec, fillOk, fill, PaddingCount(spec, uint64_t(count) + prefixLength),
        [&] {
            target.append(prefix, prefixLength);
            return prefixLength;
        },
        [&] {
            target.append(chars, count);
            return count;
        });
}

template <class V, class Char>
uint32_t GenerateDigits(V value, uint32_t radix, const Char* digitSet, Char* buffer,
                        uint32_t size) noexcept
{
    // Digits from the least significant end into the back of the buffer.
    uint32_t at = size;
    do {
        buffer[--at] = digitSet[value % radix];
        value = static_cast<V>(value / radix);
    } while (value != 0);
    return at;
}

// The digits of `value` after `prefix`; without a prefix of the caller's,
// "0x" or "0" as the radix asks when the format shows the base.
template <class V, class String, class Char>
uint32_t AppendNumber(String& target, const FormatSpec& spec, V value, uint32_t radix,
                      const Char* digitSet, const Char* basePrefix, const Char* prefix,
                      uint32_t prefixLength)
{
    radix = EffectiveRadix(radix);
    if (prefixLength == 0 && spec.showBase) {
        if (radix == 16) {
            prefix = basePrefix;
            prefixLength = 2;
        } else if (radix == 8) {
            prefix = basePrefix;
            prefixLength = 1;
        }
    }
    Char digits[sizeof(V) * 8];
    const uint32_t first = GenerateDigits<V, Char>(value, radix, digitSet, digits, sizeof(V) * 8);
    return FormatAppendPadded(target, spec, digits + first, sizeof(V) * 8 - first, prefix,
                              prefixLength);
}

template <class V>
uint32_t AppendNumber16(types::string16_t& target, const FormatSpec& spec, V value, uint32_t radix,
                        const char16_t* prefix, uint32_t prefixLength)
{
    return AppendNumber(target, spec, value, radix, kDigits16, kBasePrefix16, prefix, prefixLength);
}

uint32_t TextLength(const FormatSpec& spec, const char* text) noexcept
{
    if (!text)
        return 0;
    if (spec.precision < 0)
        return static_cast<uint32_t>(std::strlen(text));
    const auto limit = static_cast<uint32_t>(spec.precision);
    const void* nul = std::memchr(text, 0, limit);
    return nul ? static_cast<uint32_t>(static_cast<const char*>(nul) - text) : limit;
}

} // namespace

// --- padded appends ----------------------------------------------------------

uint32_t FormatAppendPadded(types::string8_t& target, const FormatSpec& spec, const char* chars,
                            uint32_t count, const char* prefix, uint32_t prefixLength)
{
    char fill = ' ';
    const bool fillOk = NarrowFill(spec.fill, fill);
    return PlaceAsIs(target, spec, fillOk, fill, chars, count, prefix, prefixLength);
}

uint32_t FormatAppendPadded(types::string16_t& target, const FormatSpec& spec, const char* chars,
                            uint32_t count, const char* prefix, uint32_t prefixLength)
{
    char16_t fill = u' ';
    const bool fillOk = WideFill(spec.fill, fill);
    // The field is measured in the characters that will be written.
    const uint32_t charCount = WidenableCount(chars, count);
    const uint32_t prefixCount = WidenableCount(prefix, prefixLength);
    return Place(
        target, spec, fillOk, fill, PaddingCount(spec, uint64_t(charCount) + prefixCount),
        [&] { return AppendWidened(target, prefix, prefixLength); },
        [&] { return AppendWidened(target, chars, count); });
}

uint32_t FormatAppendPadded(types::string16_t& target, const FormatSpec& spec,
                            const char16_t* chars, uint32_t count, const char16_t* prefix,
                            uint32_t prefixLength)
{
    char16_t fill = u' ';
    const bool fillOk = WideFill(spec.fill, fill);
    return PlaceAsIs(target, spec, fillOk, fill, chars, count, prefix, prefixLength);
}

// --- numbers -----------------------------------------------------------------

uint32_t FormatAppendNumber(types::string8_t& target, const FormatSpec& spec, uint32_t value,
                            uint32_t radix)
{
    return AppendNumber(target, spec, value, radix, kDigits, kBasePrefix,
                        static_cast<const char*>(nullptr), 0);
}

uint32_t FormatAppendNumber(types::string16_t& target, const FormatSpec& spec, uint32_t value,
                            uint32_t radix, const char16_t* prefix, uint32_t prefixLength)
{
    return AppendNumber16(target, spec, value, radix, prefix, prefixLength);
}

uint32_t FormatAppendNumber(types::string16_t& target, const FormatSpec& spec, uint16_t value,
                            uint32_t radix, const char16_t* prefix, uint32_t prefixLength)
{
    return AppendNumber16(target, spec, value, radix, prefix, prefixLength);
}

uint32_t FormatAppendNumber(types::string16_t& target, const FormatSpec& spec, uint64_t value,
                            uint32_t radix, const char16_t* prefix, uint32_t prefixLength)
{
    return AppendNumber16(target, spec, value, radix, prefix, prefixLength);
}

uint32_t FormatAppendSigned(types::string16_t& target, const FormatSpec& spec, int32_t value)
{
    if (spec.radix == 10 && value < 0) {
        const uint32_t magnitude = 0u - static_cast<uint32_t>(value);
        return AppendNumber16(target, spec, magnitude, 10, kMinus16, 1);
    }
    return AppendNumber16(target, spec, static_cast<uint32_t>(value), spec.radix, nullptr, 0);
}

uint32_t FormatAppendUnsigned(types::string8_t& target, const FormatSpec& spec, uint32_t value)
{
    return FormatAppendNumber(target, spec, value, spec.radix);
}

uint32_t FormatAppendUnsigned(types::string16_t& target, const FormatSpec& spec, uint32_t value)
{
    return AppendNumber16(target, spec, value, spec.radix, nullptr, 0);
}

// --- texts and records -------------------------------------------------------

uint32_t FormatAppend(types::string16_t& target, const FormatSpec& spec, const char* text)
{
    return FormatAppendPadded(target, spec, text, TextLength(spec, text), nullptr, 0);
}

uint32_t FormatAppend(types::string16_t& target, const FormatSpec& spec, const char16_t* text,
                      uint32_t count)
{
    if (spec.precision >= 0 && static_cast<uint32_t>(spec.precision) < count)
        count = static_cast<uint32_t>(spec.precision);
    return FormatAppendPadded(target, spec, text, count, static_cast<const char16_t*>(nullptr), 0);
}

uint32_t FormatAppend(types::string16_t& target, const FormatSpec& spec,
                      const types::string16_t& text)
{
    return FormatAppend(target, spec, text.data(), text.size());
}

uint32_t FormatAppend(types::string16_t& target, const FormattedValue<int32_t>& value)
{
    return FormatAppendSigned(target, value.spec, value.value);
}

uint32_t FormatAppend(types::string16_t& target, const FormattedValue<uint16_t>& value)
{
    return AppendNumber16(target, value.spec, value.value, value.spec.radix, nullptr, 0);
}

uint32_t FormatAppend(types::string16_t& target, const FormattedText& text)
{
    return FormatAppend(target, FormatSpec(), text.text);
}

} // namespace detail
} // namespace pyx
