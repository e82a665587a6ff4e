#include <pyx/format.h>

#include <pyx/textconv.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using pyx::detail::FormatSpec;
using pyx::types::string16_t;
using pyx::types::string8_t;

std::u16string U16(const string16_t& s)
{
    return std::u16string(s.begin(), s.end());
}

FormatSpec Spec(uint32_t radix, uint32_t width = 0, uint32_t fill = ' ', int32_t alignment = 1,
                bool showBase = false)
{
    FormatSpec spec;
    spec.radix = radix;
    spec.width = width;
    spec.fill = fill;
    spec.alignment = alignment;
    spec.showBase = showBase;
    return spec;
}

// The number table: signed into UTF-16, and the same spec through the
// unsigned narrow form where the value is not negative.
TEST(Format, Numbers)
{
    struct Case
    {
        const char* name;
        FormatSpec spec;
        int32_t value;
        const char* expected;
    };
    const Case cases[] = {
        {"zero decimal", Spec(10), 0, "0"},
        {"zero hex", Spec(16), 0, "0"},
        {"zero hex show base", Spec(16, 0, ' ', 1, true), 0, "0x0"},
        {"zero octal show base", Spec(8, 0, ' ', 1, true), 0, "00"},
        {"decimal", Spec(10), 1234567890, "1234567890"},
        {"largest", Spec(10), 2147483647, "2147483647"},
        {"-1 decimal", Spec(10), -1, "-1"},
        {"smallest", Spec(10), INT32_MIN, "-2147483648"},
        {"-1 hex", Spec(16), -1, "ffffffff"},
        {"-1 hex show base", Spec(16, 0, ' ', 1, true), -1, "0xffffffff"},
        {"minus suppresses show base", Spec(10, 0, ' ', 1, true), -5, "-5"},
        {"minus padded right", Spec(10, 5, '0'), -42, "00-42"},
        {"minus padded inside", Spec(10, 5, '0', 0), -42, "-0042"},
        {"result code layout", Spec(16, 8, '0'), 0x1234, "00001234"},
        {"show base inside", Spec(16, 6, '0', 0, true), 255, "0x00ff"},
        {"show base right", Spec(16, 6, '0', 1, true), 255, "000xff"},
        {"show base left", Spec(16, 6, '0', -1, true), 255, "0xff00"},
        {"width below the field", Spec(10, 2, '*'), 12345, "12345"},
        {"binary", Spec(2), 5, "101"},
        {"octal", Spec(8), 8, "10"},
        {"radix 36", Spec(36), 35, "z"},
        {"radix 40 is 36", Spec(40), 71, "1z"},
        {"radix 1 is 10", Spec(1), 71, "71"},
        {"other radix has no prefix", Spec(10, 0, ' ', 1, true), 7, "7"},
        {"fill above one unit pads nothing", Spec(16, 8, 0x1F600), 0xAB, "ab"},
        {"UTF-16 fill", Spec(10, 4, 0x2022), 7,
         "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"
         "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const string16_t expected = pyx::text::MbToString16(c.expected);
        string16_t wide(u"<");
        const uint32_t added = pyx::detail::FormatAppendSigned(wide, c.spec, c.value);
        EXPECT_EQ(U16(wide), u"<" + U16(expected));
        EXPECT_EQ(added, expected.size());

        if (c.value >= 0 && c.spec.fill < 0x80) {
            string8_t narrow("<");
            EXPECT_EQ(
                pyx::detail::FormatAppendUnsigned(narrow, c.spec, static_cast<uint32_t>(c.value)),
                expected.size());
            EXPECT_EQ(std::string(narrow.c_str()), std::string("<") + c.expected);
        }
    }
}

TEST(Format, NarrowFillMustBeOneByte)
{
    // The multibyte form of U+00E9 is two bytes: no padding in narrow text,
    // one unit in UTF-16.
    string8_t narrow;
    EXPECT_EQ(pyx::detail::FormatAppendUnsigned(narrow, Spec(10, 4, 0xE9), 7), 1u);
    EXPECT_EQ(std::string(narrow.c_str()), "7");
    string16_t wide;
    EXPECT_EQ(pyx::detail::FormatAppendUnsigned(wide, Spec(10, 4, 0xE9), 7), 4u);
    EXPECT_EQ(U16(wide), u"\u00E9\u00E9\u00E97");
}

TEST(Format, OtherValueWidths)
{
    string16_t s;
    pyx::detail::FormatAppendNumber(s, Spec(10), uint64_t(18446744073709551615ull), 10, nullptr, 0);
    EXPECT_EQ(U16(s), u"18446744073709551615");
    s.clear();
    pyx::detail::FormatAppendNumber(s, Spec(2), uint64_t(1) << 63, 2, nullptr, 0);
    EXPECT_EQ(s.size(), 64u);
    s.clear();
    pyx::detail::FormatAppendNumber(s, Spec(2), uint16_t(0xFFFF), 2, nullptr, 0);
    EXPECT_EQ(U16(s), u"1111111111111111");

    // Date-time fields and result codes through their value records.
    s.clear();
    using pyx::detail::FormattedValue;
    pyx::detail::FormatAppend(s, FormattedValue<uint16_t>(7, 2, '0'));
    pyx::detail::FormatAppend(s, FormattedValue<uint16_t>(2024, 4, '0'));
    pyx::detail::FormatAppend(s,
                              FormattedValue<int32_t>(static_cast<int32_t>(0x8000004Cu), 8, '0'));
    pyx::detail::FormatAppend(s, FormattedValue<int32_t>(-12));
    EXPECT_EQ(U16(s), u"0720248000004c-12");
}

TEST(Format, Texts)
{
    struct Case
    {
        const char* name;
        int32_t precision;
        uint32_t width;
        int32_t alignment;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"precision cuts", 3, 0, 1, "abcdef", "abc"},
        {"precision beyond the text", 10, 0, 1, "ab", "ab"},
        {"whole text", -1, 0, 1, "abcdef", "abcdef"},
        {"right aligned", -1, 5, 1, "ab", "...ab"},
        {"left aligned", -1, 5, -1, "ab", "ab..."},
        {"inside is before the text", -1, 5, 0, "ab", "...ab"},
        {"null text", -1, 2, 1, nullptr, ".."},
        // Multibyte characters widen to one unit each and count as one.
        {"widened", -1, 4, 1, "\xC3\xA9t\xC3\xA9", ".\xC3\xA9t\xC3\xA9"},
        // The copy stops at a character that is not one unit.
        {"stops at a pair", -1, 0, 1,
         "a\xF0\x9F\x98\x80"
         "b",
         "a"},
        {"stops at a broken byte", -1, 0, 1,
         "a\xFF"
         "b",
         "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatSpec spec = Spec(10, c.width, '.', c.alignment);
        spec.precision = c.precision;
        string16_t s;
        const uint32_t added = pyx::detail::FormatAppend(s, spec, c.text);
        const string16_t expected = pyx::text::MbToString16(c.expected);
        EXPECT_EQ(U16(s), U16(expected));
        EXPECT_EQ(added, expected.size());
    }
}

TEST(Format, Utf16TextIsTakenAsItIs)
{
    const char16_t text[] = {u'a', 0, u'c', 0xD800, u'e'};
    struct Case
    {
        int32_t precision;
        std::u16string expected;
    };
    const Case cases[] = {
        {3, std::u16string(text, 3)}, {8, std::u16string(text, 5)}, {-1, std::u16string(text, 5)}};
    for (const Case& c : cases) {
        FormatSpec spec;
        spec.precision = c.precision;
        string16_t s;
        EXPECT_EQ(pyx::detail::FormatAppend(s, spec, text, 5), c.expected.size());
        EXPECT_EQ(U16(s), c.expected);
    }
    FormatSpec padded = Spec(10, 4, '-', -1);
    string16_t s;
    pyx::detail::FormatAppend(s, padded, string16_t(u"xy"));
    EXPECT_EQ(U16(s), u"xy--");
}

TEST(Format, TargetChainsWithOneSpec)
{
    string16_t s(u"[");
    pyx::detail::FormatTarget target(s);
    target << "iid:" << pyx::detail::FormattedText{"0x"}
           << pyx::detail::FormattedValue<int32_t>(0x1A2B, 8, '0');
    target.spec().radix = 16;
    target << " " << uint64_t(0x1122334455667788ull) << " " << int32_t(-1) << " " << uint32_t(255)
           << " " << string16_t(u"end");
    EXPECT_EQ(U16(s), u"[iid:0x00001a2b 1122334455667788 ffffffff ff end");
    EXPECT_EQ(&target.target(), &s);
}

} // namespace
