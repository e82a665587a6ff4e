#include <pyx/textconv.h>

#include <pyx/results.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pyx {
namespace text {

namespace {

bool IsContinuation(unsigned char byte) noexcept
{
    return (byte & 0xC0u) == 0x80u;
}

// Strict UTF-8; inlined into the converters' loops.
inline __attribute__((always_inline)) uint32_t DecodeUtf8Strict(const char* p, const char* end,
                                                                uint32_t& codePoint) noexcept
{
    if (p >= end)
        return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const size_t left = static_cast<size_t>(end - p);
    const unsigned char lead = s[0];
    if (lead < 0x80u) {
        codePoint = lead;
        return 1;
    }
    uint32_t units;
    uint32_t cp;
    uint32_t least; // smallest value this length may carry; below it is overlong
    if ((lead & 0xE0u) == 0xC0u) {
        units = 2;
        cp = lead & 0x1Fu;
        least = 0x80u;
    } else if ((lead & 0xF0u) == 0xE0u) {
        units = 3;
        cp = lead & 0x0Fu;
        least = 0x800u;
    } else if ((lead & 0xF8u) == 0xF0u) {
        units = 4;
        cp = lead & 0x07u;
        least = 0x10000u;
    } else {
        return 0; // a continuation byte or 0xF8..0xFF as lead
    }
    if (left < units)
        return 0;
    for (uint32_t i = 1; i < units; ++i) {
        if (!IsContinuation(s[i]))
            return 0;
        cp = (cp << 6) | (s[i] & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFFu || (cp >= 0xD800u && cp <= 0xDFFFu))
        return 0;
    codePoint = cp;
    return units;
}

} // namespace

// --- code-point primitives ---------------------------------------------------

uint32_t Utf8Decode(const char* p, const char* end, uint32_t& codePoint) noexcept
{
    return DecodeUtf8Strict(p, end, codePoint);
}

uint32_t EncodeUtf8(uint32_t codePoint, char* out) noexcept
{
    auto* o = reinterpret_cast<unsigned char*>(out);
    if (codePoint < 0x80u) {
        o[0] = static_cast<unsigned char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800u) {
        o[0] = static_cast<unsigned char>(0xC0u | (codePoint >> 6));
        o[1] = static_cast<unsigned char>(0x80u | (codePoint & 0x3Fu));
        return 2;
    }
    if (codePoint <= 0xFFFFu) {
        o[0] = static_cast<unsigned char>(0xE0u | (codePoint >> 12));
        o[1] = static_cast<unsigned char>(0x80u | ((codePoint >> 6) & 0x3Fu));
        o[2] = static_cast<unsigned char>(0x80u | (codePoint & 0x3Fu));
        return 3;
    }
    if (codePoint <= 0x10FFFFu) {
        o[0] = static_cast<unsigned char>(0xF0u | (codePoint >> 18));
        o[1] = static_cast<unsigned char>(0x80u | ((codePoint >> 12) & 0x3Fu));
        o[2] = static_cast<unsigned char>(0x80u | ((codePoint >> 6) & 0x3Fu));
        o[3] = static_cast<unsigned char>(0x80u | (codePoint & 0x3Fu));
        return 4;
    }
    return 0;
}

uint32_t Utf8Length(uint32_t codePoint) noexcept
{
    if (codePoint < 0x80u)
        return 1;
    if (codePoint < 0x800u)
        return 2;
    if (codePoint <= 0xFFFFu)
        return 3;
    return codePoint <= 0x10FFFFu ? 4 : 0;
}

uint32_t Utf16Decode(const char16_t* p, const char16_t* end, uint32_t& codePoint) noexcept
{
    if (p >= end)
        return 0;
    const uint32_t unit = p[0];
    if (unit >= 0xD800u && unit <= 0xDBFFu && p + 1 < end) {
        const uint32_t low = p[1];
        if (low >= 0xDC00u && low <= 0xDFFFu) {
            codePoint = 0x10000u + ((unit - 0xD800u) << 10) + (low - 0xDC00u);
            return 2;
        }
    }
    codePoint = unit;
    return 1;
}

uint32_t EncodeUtf16(uint32_t codePoint, char16_t* out) noexcept
{
    if (codePoint <= 0xFFFFu) {
        out[0] = static_cast<char16_t>(codePoint);
        return 1;
    }
    if (codePoint <= 0x10FFFFu) {
        out[0] = static_cast<char16_t>((codePoint >> 10) + 0xD7C0u);
        out[1] = static_cast<char16_t>((codePoint & 0x3FFu) | 0xDC00u);
        return 2;
    }
    return 0;
}

uint32_t Utf16Length(uint32_t codePoint) noexcept
{
    if (codePoint <= 0xFFFFu)
        return 1;
    return codePoint <= 0x10FFFFu ? 2 : 0;
}

uint32_t MbDecode(const char* p, const char* end, uint32_t& codePoint) noexcept
{
    return Utf8Decode(p, end, codePoint);
}

uint32_t MbEncode(uint32_t codePoint, char* out) noexcept
{
    if (codePoint >= 0xD800u && codePoint <= 0xDFFFu)
        return 0;
    return EncodeUtf8(codePoint, out);
}

uint32_t MbCharToUtf16(const char* p, const char* end, char16_t& unit) noexcept
{
    uint32_t cp = 0;
    const uint32_t used = MbDecode(p, end, cp);
    if (used == 0 || Utf16Length(cp) != 1)
        return 0;
    unit = static_cast<char16_t>(cp);
    return used;
}

// --- Utf16Buffer -------------------------------------------------------------

Utf16Buffer::~Utf16Buffer()
{
    if (m_data)
        detail::FreeBytes(m_allocator.get(), m_data);
}

void Utf16Buffer::resize(uint32_t n)
{
    const uint64_t bytes = (uint64_t(n) + 1u) * sizeof(char16_t);
    if (bytes > 0xFFFFFFFFull)
        throw std::bad_alloc();
    auto* block = static_cast<char16_t*>(
        detail::AllocateBytes(m_allocator.get(), static_cast<uint32_t>(bytes)));
    const uint32_t kept = n < m_length ? n : m_length;
    if (kept)
        std::memcpy(block, m_data, kept * sizeof(char16_t));
    for (uint32_t i = kept; i <= n; ++i)
        block[i] = 0;
    if (m_data)
        detail::FreeBytes(m_allocator.get(), m_data);
    m_data = block;
    m_length = n;
}

// --- the converter -----------------------------------------------------------

namespace {

// Decoder and encoder policies. Count() gives the target units of one code
// point (0: cannot be taken); Encode() writes them.
struct MbSource
{
    using unit = char;
    static uint32_t Decode(const char* p, const char* end, uint32_t& cp) noexcept
    {
        return DecodeUtf8Strict(p, end, cp);
    }
};
struct Utf8Source
{
    using unit = char;
    static uint32_t Decode(const char* p, const char* end, uint32_t& cp) noexcept
    {
        return DecodeUtf8Strict(p, end, cp);
    }
};
struct Utf16Source
{
    using unit = char16_t;
    static uint32_t Decode(const char16_t* p, const char16_t* end, uint32_t& cp) noexcept
    {
        return Utf16Decode(p, end, cp);
    }
};
// Units taken as they are, lone surrogates and all.
struct UnitSource
{
    using unit = char16_t;
    static uint32_t Decode(const char16_t* p, const char16_t* end, uint32_t& cp) noexcept
    {
        if (p >= end)
            return 0;
        cp = *p;
        return 1;
    }
};

struct Utf16Target
{
    using unit = char16_t;
    static uint32_t Count(uint32_t cp) noexcept { return Utf16Length(cp); }
    static uint32_t Encode(uint32_t cp, char16_t* out) noexcept { return EncodeUtf16(cp, out); }
};
struct MbTarget
{
    using unit = char;
    static uint32_t Count(uint32_t cp) noexcept
    {
        char scratch[8];
        return MbEncode(cp, scratch);
    }
    static uint32_t Encode(uint32_t cp, char* out) noexcept
    {
        char scratch[8];
        const uint32_t n = MbEncode(cp, scratch);
        std::memcpy(out, scratch, n);
        return n;
    }
};
// A code point UTF-8 cannot take becomes '?'.
struct Utf8Target
{
    using unit = char;
    static uint32_t Count(uint32_t cp) noexcept
    {
        const uint32_t n = Utf8Length(cp);
        return n ? n : 1;
    }
    static uint32_t Encode(uint32_t cp, char* out) noexcept
    {
        const uint32_t n = EncodeUtf8(cp, out);
        if (n)
            return n;
        out[0] = '?';
        return 1;
    }
};

// Text for other programs: a lone surrogate has no UTF-8 form, so it is
// refused rather than written as three bytes no reader takes.
struct StrictUtf8Target : Utf8Target
{
    static uint32_t Count(uint32_t cp) noexcept
    {
        return cp >= 0xD800 && cp <= 0xDFFF ? 0 : Utf8Target::Count(cp);
    }
};

// Whether the next 8 bytes are all below 0x80.
inline bool AsciiRun(const char* p) noexcept
{
    uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    return (word & 0x8080808080808080ull) == 0;
}

template <class Source, class Target>
result_t Count(const typename Source::unit* p, const typename Source::unit* end,
               uint64_t& sum) noexcept
{
    sum = 0;
    while (p < end) {
        if constexpr (sizeof(*p) == 1) {
            while (end - p >= 8 && AsciiRun(p)) {
                sum += 8;
                p += 8;
            }
            if (p == end)
                break;
        }
        // Every source gives a unit below 0x80 as that code point, and every
        // target writes it as one unit of the same value.
        if (static_cast<uint32_t>(static_cast<std::make_unsigned_t<typename Source::unit>>(*p)) <
            0x80u) {
            ++sum;
            ++p;
            continue;
        }
        uint32_t cp = 0;
        const uint32_t used = Source::Decode(p, end, cp);
        if (used == 0 || used > static_cast<size_t>(end - p))
            return eInvalidArgument;
        const uint32_t units = Target::Count(cp);
        if (units == 0)
            return eInvalidArgument;
        sum += units;
        p += used;
    }
    return sOK;
}

template <class Source, class Target>
void Write(const typename Source::unit* p, const typename Source::unit* end,
           typename Target::unit* out) noexcept
{
    using source_unit = std::make_unsigned_t<typename Source::unit>;
    while (p < end) {
        if constexpr (sizeof(*p) == 1) {
            while (end - p >= 8 && AsciiRun(p)) {
                for (int i = 0; i < 8; ++i)
                    out[i] = static_cast<typename Target::unit>(p[i]);
                out += 8;
                p += 8;
            }
            if (p == end)
                break;
        }
        const auto unit = static_cast<source_unit>(*p);
        if (unit < 0x80u) {
            *out++ = static_cast<typename Target::unit>(unit);
            ++p;
            continue;
        }
        uint32_t cp = 0;
        p += Source::Decode(p, end, cp);
        out += Target::Encode(cp, out);
    }
}

template <class Source, class Target, class String>
result_t Convert(const typename Source::unit* first, const typename Source::unit* last,
                 String& target, uint32_t index)
{
    uint64_t sum = 0;
    const result_t counted = Count<Source, Target>(first, last, sum);
    if (PYX_FAILED(counted))
        return counted;
    if (uint64_t(index) + sum > 0xFFFFFFFFull)
        return eOutOfMemory;
    try {
        target.resize(static_cast<uint32_t>(index + sum));
    } catch (...) {
        return eOutOfMemory;
    }
    Write<Source, Target>(first, last, target.data() + index);
    return sOK;
}

// UTF-8 -> UTF-16 in one pass into `out`, which has room for one unit per
// byte (the UTF-16 length never exceeds the byte count). Runs of ASCII go 16
// bytes at a time. False on the first broken sequence; otherwise the units
// written in `written`.
bool WriteUtf8AsUtf16(const char* p, const char* end, char16_t* out, uint32_t& written) noexcept
{
    char16_t* const start = out;
    while (p < end) {
#if defined(__SSE2__)
        if (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
            // All 16 are widened; only the ASCII ones before the first other
            // byte count (the rest is overwritten next). Room is there: fewer
            // units than bytes have been written, and 16 bytes are left.
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
            const unsigned ascii = high ? static_cast<unsigned>(__builtin_ctz(high)) : 16u;
            p += ascii;
            out += ascii;
            if (ascii == 16)
                continue;
        }
#else
        while (end - p >= 8 && AsciiRun(p)) {
            for (int i = 0; i < 8; ++i)
                out[i] = static_cast<char16_t>(p[i]);
            out += 8;
            p += 8;
        }
        if (p == end)
            break;
#endif
        const auto lead = static_cast<unsigned char>(*p);
        if (lead < 0x80u) {
            *out++ = lead;
            ++p;
            continue;
        }
        uint32_t cp = 0;
        const uint32_t used = DecodeUtf8Strict(p, end, cp);
        if (used == 0)
            return false;
        p += used;
        if (cp < 0x10000u) {
            *out++ = static_cast<char16_t>(cp);
        } else {
            cp -= 0x10000u;
            out[0] = static_cast<char16_t>(0xD800u + (cp >> 10));
            out[1] = static_cast<char16_t>(0xDC00u + (cp & 0x3FFu));
            out += 2;
        }
    }
    written = static_cast<uint32_t>(out - start);
    return true;
}

// Utf8ToUtf16 into a framework string: one pass into a target grown to the
// byte count (without filling it), then cut to the units written. A target
// whose units after `index` would be overwritten, or a text too long to
// reserve for, takes the counting path, so that a failure leaves every
// target as it was.
result_t Utf8ToUtf16OnePass(const char* first, const char* last, types::string16_t& target,
                            uint32_t index)
{
    const uint32_t old = target.size();
    const uint64_t bytes = static_cast<uint64_t>(last - first);
    if (index < old || bytes == 0 || uint64_t(index) + bytes >= target.max_size())
        return Convert<Utf8Source, Utf16Target>(first, last, target, index);
    try {
        target.resize_extra_at(nullptr, static_cast<uint32_t>(index + bytes - old), old, 0);
    } catch (...) {
        return Convert<Utf8Source, Utf16Target>(first, last, target, index);
    }
    char16_t* data = target.data();
    std::fill(data + old, data + index, char16_t()); // as resize fills the gap
    uint32_t written = 0;
    if (!WriteUtf8AsUtf16(first, last, data + index, written)) {
        target.resize(old); // only moves the terminator back
        return eInvalidArgument;
    }
    target.resize(index + written);
    return sOK;
}

const char* TextEnd(const char* text) noexcept
{
    return text ? text + std::strlen(text) : text;
}

const char16_t* TextEnd(const char16_t* text) noexcept
{
    return text ? text + char_traits<char16_t>::length(text) : text;
}

// The wrappers' common step: a failed conversion becomes an exception.
void ThrowOnFailure(result_t result)
{
    if (result == eOutOfMemory)
        throw std::bad_alloc();
    if (PYX_FAILED(result))
        throw std::bad_cast();
}

} // namespace

// --- converters --------------------------------------------------------------

result_t MbToUtf16(const char* first, const char* last, types::string16_t& target, uint32_t index)
{
    return Convert<MbSource, Utf16Target>(first, last, target, index);
}

result_t MbToUtf16(const char* text, types::string16_t& target, uint32_t index)
{
    return Convert<MbSource, Utf16Target>(text, TextEnd(text), target, index);
}

result_t MbToUtf16(const char* first, const char* last, Utf16Buffer& target, uint32_t index)
{
    return Convert<MbSource, Utf16Target>(first, last, target, index);
}

result_t MbToUtf16(const char* first, const char* last, std::u16string& target, uint32_t index)
{
    return Convert<MbSource, Utf16Target>(first, last, target, index);
}

result_t Utf16ToMb(const char16_t* first, const char16_t* last, types::string8_t& target,
                   uint32_t index)
{
    return Convert<Utf16Source, MbTarget>(first, last, target, index);
}

result_t Utf16ToMb(const char16_t* first, const char16_t* last, std::string& target, uint32_t index)
{
    return Convert<Utf16Source, MbTarget>(first, last, target, index);
}

result_t Utf16ToUtf8(const char16_t* first, const char16_t* last, types::string8_t& target,
                     uint32_t index)
{
    return Convert<Utf16Source, StrictUtf8Target>(first, last, target, index);
}

result_t Utf16ToUtf8(const char16_t* first, const char16_t* last, std::string& target,
                     uint32_t index)
{
    return Convert<Utf16Source, StrictUtf8Target>(first, last, target, index);
}

result_t Utf8ToUtf16(const char* first, const char* last, types::string16_t& target, uint32_t index)
{
    return Utf8ToUtf16OnePass(first, last, target, index);
}

result_t Utf8ToUtf16(const char* first, const char* last, std::u16string& target, uint32_t index)
{
    return Convert<Utf8Source, Utf16Target>(first, last, target, index);
}

result_t CopyUtf16(const char16_t* first, const char16_t* last, types::string16_t& target,
                   uint32_t index)
{
    return Convert<UnitSource, Utf16Target>(first, last, target, index);
}

result_t CopyUtf16(const char16_t* first, const char16_t* last, std::u16string& target,
                   uint32_t index)
{
    return Convert<UnitSource, Utf16Target>(first, last, target, index);
}

result_t Utf16ToUtf8Length(const char16_t* first, const char16_t* last, uint32_t& bytes) noexcept
{
    uint64_t sum = 0;
    const result_t counted = Count<Utf16Source, Utf8Target>(first, last, sum);
    if (sum > 0xFFFFFFFFull) {
        bytes = 0xFFFFFFFFu;
        return eOutOfMemory;
    }
    bytes = static_cast<uint32_t>(sum);
    return counted;
}

result_t Utf16ToUtf8(const char16_t* first, const char16_t* last, char* buffer,
                     uint32_t& capacity) noexcept
{
    const uint32_t size = capacity;
    uint32_t written = 0;
    result_t result = sOK;
    while (first < last) {
        uint32_t cp = 0;
        const uint32_t used = Utf16Decode(first, last, cp);
        if (used == 0) {
            result = eInvalidArgument;
            break;
        }
        if (Utf8Target::Count(cp) > size - written) {
            result = eOutOfMemory;
            break;
        }
        written += Utf8Target::Encode(cp, buffer + written);
        first += used;
    }
    capacity = written;
    return result;
}

// --- throwing wrappers -------------------------------------------------------

types::string16_t MbToString16(const char* text)
{
    return MbToString16(text, TextEnd(text));
}

types::string16_t MbToString16(const char* first, const char* last)
{
    types::string16_t result;
    ThrowOnFailure(MbToUtf16(first, last, result, 0));
    return result;
}

types::string16_t ToString16(const char16_t* text)
{
    types::string16_t result;
    ThrowOnFailure(CopyUtf16(text, TextEnd(text), result, 0));
    return result;
}

types::string16_t ToString16(const char16_t* text, uint32_t count)
{
    types::string16_t result;
    ThrowOnFailure(CopyUtf16(text, text + count, result, 0));
    return result;
}

types::string16_t ToString16(const std::u16string& text)
{
    return ToString16(text.data(), static_cast<uint32_t>(text.size()));
}

types::string8_t ToString8(const types::string16_t& text)
{
    types::string8_t result;
    ThrowOnFailure(Utf16ToMb(text.begin(), text.end(), result, 0));
    return result;
}

types::string8_t ToString8(const char16_t* text)
{
    types::string8_t result;
    ThrowOnFailure(Utf16ToMb(text, TextEnd(text), result, 0));
    return result;
}

std::u16string ToStdWstring(const types::string16_t& text)
{
    std::u16string result;
    ThrowOnFailure(CopyUtf16(text.begin(), text.end(), result, 0));
    return result;
}

types::string16_t ToPyxString(const std::u16string& text)
{
    return ToString16(text);
}

const char16_t* MbToUtf16Buffer(const char* text, Utf16Buffer& buffer)
{
    return MbRangeToUtf16Buffer(text, TextEnd(text), buffer);
}

const char16_t* MbRangeToUtf16Buffer(const char* first, const char* last, Utf16Buffer& buffer)
{
    ThrowOnFailure(MbToUtf16(first, last, buffer, 0));
    return buffer.c_str();
}

} // namespace text
} // namespace pyx
