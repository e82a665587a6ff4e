// Text conversion between UTF-8, UTF-16 and the C run time's multibyte
// encoding, which on this platform is UTF-8 whatever the process locale.
//
// Decoders read one character from [p, end), store its code point and return
// the units used, 0 for a broken sequence. Encoders write one code point and
// return the units written, 0 when the encoding cannot take it.
//
// Converters size the target to index + count (its first index units stay)
// and convert in place: most count the target units first; UTF-8 into a
// framework string converts in one pass into room for one unit per byte and
// then cuts the target to its length. They return 0, eInvalidArgument
// (broken source, or a code point the target cannot take; the target keeps
// its units and length) or eOutOfMemory (the target could not be sized, or a
// caller's buffer is too short).
#pragma once

#include <pyx/base.h>
#include <pyx/string.h>

#include <cstdint>
#include <string>

namespace pyx {
namespace text {

// --- code-point primitives ---------------------------------------------------

// Strict UTF-8: overlong forms, encoded surrogates, bad continuation bytes,
// values above U+10FFFF and truncated sequences give 0.
uint32_t Utf8Decode(const char* p, const char* end, uint32_t& codePoint) noexcept;
// Up to 4 bytes into out. Surrogate values are written as three bytes like
// any other value (a lone UTF-16 surrogate stays visible in trace output);
// above U+10FFFF nothing is written and 0 is returned.
uint32_t EncodeUtf8(uint32_t codePoint, char* out) noexcept;
// 1, 2, 3 or 4; 0 above U+10FFFF.
uint32_t Utf8Length(uint32_t codePoint) noexcept;

// A high surrogate followed by a low one is one code point (2 units); every
// other unit, a lone surrogate included, is its own code point. Never 0 on a
// non-empty range.
uint32_t Utf16Decode(const char16_t* p, const char16_t* end, uint32_t& codePoint) noexcept;
// Up to 2 units into out; 0 above U+10FFFF.
uint32_t EncodeUtf16(uint32_t codePoint, char16_t* out) noexcept;
// 1 up to U+FFFF, 2 up to U+10FFFF, 0 above.
uint32_t Utf16Length(uint32_t codePoint) noexcept;

// The multibyte encoding: a 0 byte is code 0; everything else is strict
// UTF-8 as Utf8Decode.
uint32_t MbDecode(const char* p, const char* end, uint32_t& codePoint) noexcept;
// Up to 8 bytes into out. Code 0 is one 0 byte; surrogate values and values
// above U+10FFFF cannot be encoded (0). A code point above U+FFFF is written
// whole, never cut to 16 bits.
uint32_t MbEncode(uint32_t codePoint, char* out) noexcept;
// One multibyte character that gives exactly one UTF-16 unit: the bytes
// used, or 0 (broken, or a character outside the one-unit range).
uint32_t MbCharToUtf16(const char* p, const char* end, char16_t& unit) noexcept;

// --- targets -----------------------------------------------------------------

// A UTF-16 text in a block of its own allocator, sized for exactly its
// length plus a terminator. Empty buffers hold no block and give u"".
class Utf16Buffer
{
public:
    Utf16Buffer() noexcept = default;
    explicit Utf16Buffer(const Allocator<char16_t>& allocator) noexcept : m_allocator(allocator) {}
    Utf16Buffer(const Utf16Buffer&) = delete;
    Utf16Buffer& operator=(const Utf16Buffer&) = delete;
    ~Utf16Buffer();

    const char16_t* c_str() const noexcept { return m_data ? m_data : u""; }
    char16_t* data() noexcept { return m_data; }
    uint32_t size() const noexcept { return m_length; }
    const Allocator<char16_t>& get_allocator() const noexcept { return m_allocator; }

    // Length becomes n: a new block of n + 1 units keeps the first units,
    // new positions are 0. Throws std::bad_alloc.
    void resize(uint32_t n);

private:
    Allocator<char16_t> m_allocator;
    char16_t* m_data = nullptr;
    uint32_t m_length = 0;
};

// --- converters (result codes) -----------------------------------------------

// Multibyte -> UTF-16.
result_t MbToUtf16(const char* first, const char* last, types::string16_t& target, uint32_t index);
result_t MbToUtf16(const char* text, types::string16_t& target, uint32_t index); // zero-terminated
result_t MbToUtf16(const char* first, const char* last, Utf16Buffer& target, uint32_t index);
result_t MbToUtf16(const char* first, const char* last, std::u16string& target, uint32_t index);

// UTF-16 -> multibyte.
result_t Utf16ToMb(const char16_t* first, const char16_t* last, types::string8_t& target,
                   uint32_t index);
result_t Utf16ToMb(const char16_t* first, const char16_t* last, std::string& target,
                   uint32_t index);

// UTF-16 -> UTF-8. A lone surrogate has no UTF-8 form: eInvalidArgument,
// the target untouched.
result_t Utf16ToUtf8(const char16_t* first, const char16_t* last, types::string8_t& target,
                     uint32_t index);
result_t Utf16ToUtf8(const char16_t* first, const char16_t* last, std::string& target,
                     uint32_t index);

// UTF-8 -> UTF-16.
result_t Utf8ToUtf16(const char* first, const char* last, types::string16_t& target,
                     uint32_t index);
result_t Utf8ToUtf16(const char* first, const char* last, std::u16string& target, uint32_t index);

// UTF-16 units copied as they are.
result_t CopyUtf16(const char16_t* first, const char16_t* last, types::string16_t& target,
                   uint32_t index);
result_t CopyUtf16(const char16_t* first, const char16_t* last, std::u16string& target,
                   uint32_t index);

// The trace's forms, which keep a lone surrogate visible as the three bytes
// of its value (EncodeUtf8) rather than refuse the text.
// UTF-8 byte count of a UTF-16 range (as the buffer form writes it). On a
// failure bytes holds the count of the characters before the failure.
result_t Utf16ToUtf8Length(const char16_t* first, const char16_t* last, uint32_t& bytes) noexcept;
// UTF-16 -> UTF-8 into a caller's buffer of `capacity` bytes; capacity
// returns the bytes written, also on failure. eOutOfMemory when the next
// character does not fit.
result_t Utf16ToUtf8(const char16_t* first, const char16_t* last, char* buffer,
                     uint32_t& capacity) noexcept;

// --- throwing wrappers ---------------------------------------------------------
// New targets use the default allocator. Failures throw std::bad_alloc
// (target could not be sized) or std::bad_cast (any other failure).

types::string16_t MbToString16(const char* text); // zero-terminated; null is empty
types::string16_t MbToString16(const char* first, const char* last);
types::string16_t ToString16(const char16_t* text); // zero-terminated; null is empty
types::string16_t ToString16(const char16_t* text, uint32_t count);
types::string16_t ToString16(const std::u16string& text);
types::string8_t ToString8(const types::string16_t& text); // multibyte
types::string8_t ToString8(const char16_t* text);          // zero-terminated; null is empty
// Wide text here is char16_t: the standard wide string is std::u16string.
std::u16string ToStdWstring(const types::string16_t& text);
types::string16_t ToPyxString(const std::u16string& text);
// Fill `buffer` from a multibyte text and return its text pointer.
const char16_t* MbToUtf16Buffer(const char* text, Utf16Buffer& buffer);
const char16_t* MbRangeToUtf16Buffer(const char* first, const char* last, Utf16Buffer& buffer);

} // namespace text
} // namespace pyx
