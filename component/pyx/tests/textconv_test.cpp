/*
 * Checks the conversions between UTF-8 or multibyte text and UTF-16, mostly by running tables of
 * input, expected result code and expected output. The converters take a source range, a target
 * and the index in the target where writing starts. Targets are preloaded, often with "kept", so
 * one comparison shows both that success replaces everything from the index on and that failure
 * changes nothing. Later tests cover fixed buffers, refused allocations, the wrappers that throw
 * instead of returning a code, and single characters.
 */
#include <pyx/textconv.h>

#include <pyx/results.h>
#include <testsupport/counting_allocator.h>

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <typeinfo>

namespace {

using pyx::types::string16_t;
using pyx::types::string8_t;

// Built from iterators rather than a pointer, so embedded zeros survive into the comparison.
std::u16string U16(const string16_t& s)
{
    return std::u16string(s.begin(), s.end());
}
std::string Bytes(const string8_t& s)
{
    return std::string(s.begin(), s.end());
}

// One table for the UTF-8 decoder and the two converters that read bytes:
// UTF-8 and the multibyte encoding are the same strict UTF-8 here.
TEST(TextConv, BytesToUtf16)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        pyx::result_t result;
        // Left empty in the failing rows, where it is not compared: the target must then still
        // hold "kept".
        std::u16string units;
    };
    // Strings with an embedded zero need the explicit length, since a plain literal would end at
    // the zero. The largest code point works out as 0x10FFFF - 0x10000 = 0xFFFFF, whose upper and
    // lower ten bits are both 0x3FF, giving 0xD800 + 0x3FF = 0xDBFF and 0xDC00 + 0x3FF = 0xDFFF.
    const Case cases[] = {
        {"ascii", "abc", pyx::sOK, u"abc"},
        {"embedded zero goes on", std::string("a\0b", 3), pyx::sOK, std::u16string(u"a\0b", 3)},
        {"two bytes", "\xC3\xA9", pyx::sOK, u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", pyx::sOK, u"\u20AC"},
        {"four bytes to a pair", "\xF0\x9F\x98\x80", pyx::sOK, u"\xD83D\xDE00"},
        {"largest code point", "\xF4\x8F\xBF\xBF", pyx::sOK, u"\xDBFF\xDFFF"},
        {"lone lead at the end", "ab\xC3", pyx::eInvalidArgument, u""},
        {"truncated four-byte form", "\xF0\x9F\x98", pyx::eInvalidArgument, u""},
        {"stray continuation byte", "\x80", pyx::eInvalidArgument, u""},
        {"bad continuation byte", "\xC3\x41", pyx::eInvalidArgument, u""},
        {"bad third byte", "\xE2\x82\x41", pyx::eInvalidArgument, u""},
        {"overlong two bytes", "\xC0\x80", pyx::eInvalidArgument, u""},
        {"overlong two bytes C1", "\xC1\xBF", pyx::eInvalidArgument, u""},
        {"overlong three bytes", "\xE0\x80\xAF", pyx::eInvalidArgument, u""},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", pyx::eInvalidArgument, u""},
        {"encoded high surrogate", "\xED\xA0\x80", pyx::eInvalidArgument, u""},
        {"encoded low surrogate", "\xED\xBF\xBF", pyx::eInvalidArgument, u""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", pyx::eInvalidArgument, u""},
        {"0x1FFFFF", "\xF7\xBF\xBF\xBF", pyx::eInvalidArgument, u""},
        {"lead byte F8", "\xF8\x88\x80\x80\x80", pyx::eInvalidArgument, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* first = c.bytes.data();
        const char* last = first + c.bytes.size();

        // Index 0 makes the conversion start at the front, so on success none of "kept" may
        // remain.
        string16_t target(u"kept");
        EXPECT_EQ(pyx::text::Utf8ToUtf16(first, last, target, 0), c.result);
        // A failed conversion leaves the target untouched.
        EXPECT_EQ(U16(target), c.result == pyx::sOK ? c.units : u"kept");

        std::u16string viaMb(u"kept");
        EXPECT_EQ(pyx::text::MbToUtf16(first, last, viaMb, 0), c.result);
        EXPECT_EQ(viaMb, c.result == pyx::sOK ? c.units : u"kept");

        // Appended after the target's units, and past a gap (filled with 0),
        // at every place of a run that the ASCII path takes in blocks.
        for (size_t before : {size_t(0), size_t(7), size_t(15), size_t(16), size_t(31)}) {
            // With text behind it, a sequence cut short no longer meets the end of the input but a
            // 'b' (0x62), which is no continuation byte. The rows for truncated forms must
            // therefore fail here too, for another reason.
            const std::string text = std::string(before, 'a') + c.bytes + std::string(17, 'b');
            // "kept" has 4 units: index 4 appends directly, while index 6 leaves two zero units
            // between the old text and the new.
            for (uint32_t index : {4u, 6u}) {
                string16_t grown(u"kept");
                EXPECT_EQ(
                    pyx::text::Utf8ToUtf16(text.data(), text.data() + text.size(), grown, index),
                    c.result);
                const std::u16string expected =
                    std::u16string(u"kept") + std::u16string(index - 4, u'\0') +
                    std::u16string(before, u'a') + c.units + std::u16string(17, u'b');
                EXPECT_EQ(U16(grown), c.result == pyx::sOK ? expected : u"kept")
                    << before << " " << index;
            }
        }
    }
}

TEST(TextConv, Utf16ToBytes)
{
    struct Case
    {
        const char* name;
        std::u16string units;
        pyx::result_t utf8Result;
        // Filled even where the conversion fails: the lone surrogate rows hold the three-byte
        // form, which only the length check below uses. For 0xD800 the bits split into 1101,
        // 100000 and 000000, giving ED A0 80.
        std::string utf8;
        pyx::result_t mbResult;
        std::string mb;
    };
    const Case cases[] = {
        {"ascii", u"abc", pyx::sOK, "abc", pyx::sOK, "abc"},
        {"two and three bytes", u"\u00E9\u20AC", pyx::sOK, "\xC3\xA9\xE2\x82\xAC", pyx::sOK,
         "\xC3\xA9\xE2\x82\xAC"},
        // Above U+FFFF the code point is written whole, never cut to 16 bits.
        {"pair", u"\xD83D\xDE00", pyx::sOK, "\xF0\x9F\x98\x80", pyx::sOK, "\xF0\x9F\x98\x80"},
        // Neither UTF-8 nor the multibyte encoding can take a lone surrogate
        // (the trace's buffer form keeps it visible).
        {"lone high surrogate", u"\xD800", pyx::eInvalidArgument, "\xED\xA0\x80",
         pyx::eInvalidArgument, ""},
        {"low before high", u"\xDC00\xD800", pyx::eInvalidArgument, "\xED\xB0\x80\xED\xA0\x80",
         pyx::eInvalidArgument, ""},
        {"lone low surrogate after text", u"ab\xDFFF", pyx::eInvalidArgument, "ab\xED\xBF\xBF",
         pyx::eInvalidArgument, ""},
        {"embedded zero", std::u16string(u"a\0b", 3), pyx::sOK, std::string("a\0b", 3), pyx::sOK,
         std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char16_t* first = c.units.data();
        const char16_t* last = first + c.units.size();

        std::string utf8("kept");
        EXPECT_EQ(pyx::text::Utf16ToUtf8(first, last, utf8, 0), c.utf8Result);
        EXPECT_EQ(utf8, c.utf8Result == pyx::sOK ? c.utf8 : "kept");

        uint32_t bytes = 0;
        // The length function accepts what the converter refuses and counts three bytes for a lone
        // surrogate, so "ab" plus 0xDFFF gives 5. A success here does not mean that the conversion
        // will succeed.
        EXPECT_EQ(pyx::text::Utf16ToUtf8Length(first, last, bytes), pyx::sOK);
        EXPECT_EQ(bytes, c.utf8.size());

        string8_t mb("kept");
        EXPECT_EQ(pyx::text::Utf16ToMb(first, last, mb, 0), c.mbResult);
        EXPECT_EQ(Bytes(mb), c.mbResult == pyx::sOK ? c.mb : "kept");
    }
}

TEST(TextConv, Utf16ToUtf8IntoShortBuffers)
{
    const std::u16string text = u"\u00E9\u20AC\xD83D\xDE00"; // 2 + 3 + 4 bytes
    const std::string utf8 = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    struct Case
    {
        uint32_t capacity;
        pyx::result_t result;
        // The capacity argument is both input and output: after the call it holds the bytes
        // written, on failure as well.
        uint32_t written;
    };
    // Only whole characters are written, which end at bytes 2, 5 and 9. With capacity 4 the
    // three-byte character would reach byte 5, so 2 bytes remain; with 8 the last one would reach
    // 9, so 5 remain. Capacity 9 is enough, so no room for a terminator is required.
    const Case cases[] = {{0, pyx::eOutOfMemory, 0}, {1, pyx::eOutOfMemory, 0},
                          {2, pyx::eOutOfMemory, 2}, {4, pyx::eOutOfMemory, 2},
                          {5, pyx::eOutOfMemory, 5}, {8, pyx::eOutOfMemory, 5},
                          {9, pyx::sOK, 9},          {20, pyx::sOK, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        // Zeroed so that the check behind the written bytes can see a stray one; at most 9 are
        // written, so that index stays inside the array even for capacity 20.
        char buffer[20] = {};
        uint32_t capacity = c.capacity;
        EXPECT_EQ(pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), buffer, capacity),
                  c.result);
        EXPECT_EQ(capacity, c.written);
        EXPECT_EQ(std::string(buffer, c.written), utf8.substr(0, c.written));
        EXPECT_EQ(buffer[c.written], '\0'); // nothing written past the last whole character
    }
}

TEST(TextConv, ConvertingAtAnIndexKeepsTheFront)
{
    string16_t target(u"0123456789");
    // The letter after \xA9 must not be a hex digit, or it would become part of the escape. The
    // ranges below end at text + 3 to leave out the literal's terminator.
    const char text[] = "\xC3\xA9x";
    // Index 3 keeps "012" and drops the other seven units, so the target shrinks from 10 units to
    // 5.
    EXPECT_EQ(pyx::text::MbToUtf16(text, text + 3, target, 3), pyx::sOK);
    EXPECT_EQ(U16(target), u"012\u00E9x");

    // An index beyond the end fills the gap with zeros.
    std::string narrow("ab");
    const char16_t units[] = u"cd";
    EXPECT_EQ(pyx::text::Utf16ToUtf8(units, units + 2, narrow, 4), pyx::sOK);
    EXPECT_EQ(narrow, std::string("ab\0\0cd", 6));

    string16_t copied(u"xy");
    const char16_t lone[] = {0xD800, u'z'};
    // A plain copy does no validation: the lone surrogate that the UTF-8 conversions refuse passes
    // through unchanged.
    EXPECT_EQ(pyx::text::CopyUtf16(lone, lone + 2, copied, 2), pyx::sOK);
    EXPECT_EQ(U16(copied), std::u16string(u"xy\xD800z"));
}

TEST(TextConv, RefusedSizingIsOutOfMemory)
{
    // Declared outside the inner block so that it outlives the strings using it, and so that they
    // have returned their blocks before the final count.
    testsupport::CountingAllocator allocator;
    {
        string16_t target(u"abc", pyx::Allocator<char16_t>(&allocator));
        allocator.FailAll(true);
        // Must be too long for the storage the target already has; a short text could fit without
        // asking the allocator, and nothing would fail.
        const char text[] = "a text long enough to need a heap block";
        EXPECT_EQ(pyx::text::MbToUtf16(text, target, 0), pyx::eOutOfMemory);
        EXPECT_EQ(U16(target), u"abc");
        allocator.FailAll(false);

        pyx::text::Utf16Buffer buffer{pyx::Allocator<char16_t>(&allocator)};
        // This form reports a refusal by throwing, not by a code. The next call uses the same
        // buffer and succeeds, so the exception must leave it usable.
        allocator.FailAt(1);
        EXPECT_THROW(pyx::text::MbToUtf16Buffer("abc", buffer), std::bad_alloc);
        EXPECT_EQ(pyx::text::MbToUtf16Buffer("abc\xC3\xA9", buffer), std::u16string(u"abc\u00E9"));
        EXPECT_EQ(buffer.size(), 4u);
        // Sized by units, not by source bytes: the 5 bytes of the text become 4 units, and with
        // the terminator that is 5 * 2 = 10 bytes.
        EXPECT_EQ(allocator.BlockSize(buffer.data()), 10u); // exactly the length plus a terminator
        const char range[] = "xyz";
        // The range stops before 'z', and the result must have 2 units although the buffer held 4
        // before.
        EXPECT_EQ(std::u16string(pyx::text::MbRangeToUtf16Buffer(range, range + 2, buffer)), u"xy");
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

// Bad input raises std::bad_cast here, while a null pointer counts as empty text. Forms that stay
// in UTF-16 do not validate, so ToStdWstring lets a lone surrogate through.
TEST(TextConv, ThrowingWrappers)
{
    EXPECT_EQ(U16(pyx::text::MbToString16("caf\xC3\xA9")), u"caf\u00E9");
    EXPECT_EQ(U16(pyx::text::MbToString16(nullptr)), u"");
    EXPECT_THROW(pyx::text::MbToString16("bad \xC3"), std::bad_cast);
    EXPECT_EQ(Bytes(pyx::text::ToString8(string16_t(u"\u20AC"))), "\xE2\x82\xAC");
    EXPECT_THROW(pyx::text::ToString8(u"\xDFFF"), std::bad_cast);
    EXPECT_EQ(U16(pyx::text::ToString16(u"units")), u"units");
    EXPECT_EQ(U16(pyx::text::ToPyxString(std::u16string(u"a\0b", 3))), std::u16string(u"a\0b", 3));
    EXPECT_EQ(pyx::text::ToStdWstring(string16_t(u"\xD800")), std::u16string(u"\xD800"));
}

TEST(TextConv, OneMultibyteCharacterToOneUnit)
{
    struct Case
    {
        std::string bytes;
        // Bytes consumed, with 0 meaning refused. A zero character consumes 1 byte, so the count
        // and not the unit tells it from a failure.
        uint32_t used;
        char16_t unit;
    };
    const Case cases[] = {{"A", 1, u'A'},
                          {std::string(1, '\0'), 1, 0},
                          {"\xC3\xA9", 2, 0xE9},
                          {"\xEF\xBC\x81", 3, 0xFF01},
                          {"\xF0\x9F\x98\x80", 0, 0}, // two units: refused
                          {"\xC3", 0, 0}};
    for (const Case& c : cases) {
        char16_t unit = 0;
        EXPECT_EQ(pyx::text::MbCharToUtf16(c.bytes.data(), c.bytes.data() + c.bytes.size(), unit),
                  c.used);
        // The unit is compared only after a success, so its value on refusal is left open.
        if (c.used) {
            EXPECT_EQ(unit, c.unit);
        }
    }
    // The encoders return the number of bytes or units produced, and 0 for a code point above
    // 0x10FFFF. Code point 0 still produces one byte. The last two checks sit on either side of
    // that limit: 0x10FFFF takes a pair, 0x110000 is refused.
    char out[8];
    EXPECT_EQ(pyx::text::MbEncode(0, out), 1u);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(pyx::text::MbEncode(0x1F600, out), 4u); // not cut to 0xF600
    EXPECT_EQ(pyx::text::MbEncode(0x110000, out), 0u);
    EXPECT_EQ(pyx::text::EncodeUtf8(0x110000, out), 0u);
    char16_t units[2];
    EXPECT_EQ(pyx::text::EncodeUtf16(0x110000, units), 0u);
    EXPECT_EQ(pyx::text::EncodeUtf16(0x10FFFF, units), 2u);
}

} // namespace
