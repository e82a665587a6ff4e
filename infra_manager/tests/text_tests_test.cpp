/*
 * Pins down the small text helpers of the facade: lower-casing one UTF-16 unit, comparing without
 * case, looking for words in system names and object ids, and parsing GUIDs. Most tests run a
 * table or list of inputs through one helper, and the rows that must stay unchanged or be refused
 * mark its limits. The GUID tests belong together: one fixes the byte layout of accepted text, the
 * other sends each refused text through both the throwing and the non-throwing parser so that the
 * two keep agreeing.
 */
#include "text_tests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

using namespace vzm::vcenter_facade_detail;

// The rows that stay put matter as much as those that change. Current Unicode gives 0x0220 and
// 0x023A lower-case partners, but this mapping leaves them alone, and it sends 0x10A0 to 0x10D0
// and not to 0x2D00. Replacing it with a modern case table would break these rows.
TEST(TextTestsTest, ToLowerCharFoldsByTheEarlySimpleMapping)
{
    struct Row
    {
        char16_t in;
        char16_t out;
    };
    const Row rows[] = {
        {u'Z', u'z'},     {u'z', u'z'},     {u'A', u'a'},     {u'0', u'0'},     {0x00C0, 0x00E0},
        {0x00D7, 0x00D7}, {0x00DE, 0x00FE}, {0x0130, u'i'},   {0x0100, 0x0101}, {0x0101, 0x0101},
        {0x018E, 0x0258}, {0x019F, 0x019F}, {0x0220, 0x0220}, {0x023A, 0x023A}, {0x0391, 0x03B1},
        {0x0410, 0x0430}, {0x10A0, 0x10D0}, {0x10C5, 0x10F5}, {0x1F08, 0x1F00}, {0x1FBC, 0x1FB3},
        {0x1FEC, 0x1FE5}, {0x1FFC, 0x1FF3}, {0x2160, 0x2170}, {0xFF21, 0xFF41}, {0xFF3B, 0xFF3B},
        {0xFFFF, 0xFFFF},
    };
    for (const Row& row : rows)
        EXPECT_EQ(static_cast<int>(ToLowerChar(row.in)), static_cast<int>(row.out))
            << std::hex << static_cast<int>(row.in);
}

// The third argument limits how many units are compared: "trUX" equals "true" at 3 because only
// "tru" is looked at. Two empty texts count as unequal, and so do null and empty, so a missing
// value does not match.
TEST(TextTestsTest, EqualsNoCase)
{
    struct Row
    {
        const char16_t* a;
        const char16_t* b;
        std::size_t n;
        bool equal;
    };
    // The largest size_t, in effect no limit: the terminating NUL ends the comparison.
    const std::size_t all = static_cast<std::size_t>(-1);
    const Row rows[] = {
        {u"TRUE", u"true", all, true},       {u"True", u"true", all, true},
        {u"true", u"true", all, true},       {u"truex", u"true", all, false},
        {u"tru", u"true", all, false},       {u"", u"", all, false},
        {nullptr, u"", all, false},          {u"trUX", u"true", 3, true},
        {u"\u0410b", u"\u0430B", all, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(EqualsNoCase(row.a, row.b, row.n), row.equal);
}

TEST(TextTestsTest, IsServerOsIsCaseSensitive)
{
    EXPECT_TRUE(IsServerOs("Microsoft Windows Server 2016 (64-bit)"));
    EXPECT_TRUE(IsServerOs("Other 3.x or later Linux (64-bit)"));
    EXPECT_TRUE(IsServerOs("Red Hat Enterprise 7"));
    EXPECT_TRUE(IsServerOs("CentOS 7 (64-bit)"));
    EXPECT_FALSE(IsServerOs("Microsoft Windows 10 (64-bit)"));
    // The small "l" is what makes this fail, as "Other 3.x or later Linux" above is accepted.
    EXPECT_FALSE(IsServerOs("ubuntu linux"));
    EXPECT_FALSE(IsServerOs(""));
    // An empty part is found in a text, as with std::string::find.
    EXPECT_TRUE(ContainsText("abc", ""));
    EXPECT_FALSE(ContainsText("abc", "C"));
}

// The first group must be stored as 00 11 22 33. A structure with little-endian integer fields
// would hold 33 22 11 00, and the memcmp would fail.
TEST(TextTestsTest, ParseGuidKeepsTheBytesInTextOrder)
{
    const uint8_t expected[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                  0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    for (const char16_t* text :
         {u"00112233-4455-6677-8899-aabbccddeeff", u"{00112233-4455-6677-8899-AABBCCDDEEFF}"}) {
        const pyx::guid_t guid = ParseGuid(pyx::string16_t(text));
        EXPECT_EQ(std::memcmp(&guid, expected, sizeof(expected)), 0);
    }
    // A NUL ends the text as its end would.
    const char16_t withNul[] = u"00112233-4455-6677-8899-aabbccddeeff\0x";
    // The length is given because a bare pointer would stop at the embedded NUL. The array has 39
    // units; less the literal's own terminator that leaves 38: 36 of GUID, the NUL and the "x".
    const pyx::guid_t guid =
        ParseGuid(pyx::string16_t(withNul, sizeof(withNul) / sizeof(char16_t) - 1));
    EXPECT_EQ(std::memcmp(&guid, expected, sizeof(expected)), 0);
}

TEST(TextTestsTest, ParseGuidRefusesWhatIsNotAGuid)
{
    for (const char16_t* text : {
             u"{00112233-4455-6677-8899-aabbccddeeff",  // no closing brace
             u"00112233-4455-6677-8899-aabbccddeeff}",  // brace without its opening one
             u"00112233-4455-6677-8899-aabbccddeef",    // 31 digits
             u"00112233-4455-6677-8899-aabbccddeeff x", // trailing text
             u"0011223-4455-6677-8899-aabbccddeeff",    // a group of 7 digits
             u"001122334-4455-6677-8899-aabbccddeeff",  // a ninth digit in the first group
             u"00112233-4455-6677-8899-aabbccddeeff0",  // a 13th digit in the last group
             u"00112233:4455-6677-8899-aabbccddeeff",   // wrong separator
             u"",
         }) {
        EXPECT_THROW(ParseGuid(pyx::string16_t(text)), std::runtime_error);
        // The non-throwing form reports refusal as a default guid_t, so its callers have to
        // compare against that value.
        EXPECT_EQ(ParseGuidNoThrow(pyx::string16_t(text)), pyx::guid_t());
    }
    // EXPECT_THROW checks only the type, so the message is checked by hand here; FAIL() covers the
    // case where nothing is thrown.
    try {
        ParseGuid(pyx::string16_t(u"xyz"));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid GUID.");
    }
    EXPECT_EQ(ParseGuidNoThrow(pyx::string16_t(u"xyz")), pyx::guid_t());
    EXPECT_NE(ParseGuidNoThrow(pyx::string16_t(u"00112233-4455-6677-8899-aabbccddeeff")),
              pyx::guid_t());
}

// The word may stand anywhere in the id, not just at its start, and its case counts.
TEST(TextTestsTest, ContainsDomain)
{
    EXPECT_TRUE(ContainsDomain(pyx::string16_t(u"domain-c7")));
    EXPECT_TRUE(ContainsDomain(pyx::string16_t(u"xdomainx")));
    EXPECT_FALSE(ContainsDomain(pyx::string16_t(u"Domain-c7")));
    EXPECT_FALSE(ContainsDomain(pyx::string16_t(u"resgroup-8")));
    EXPECT_FALSE(ContainsDomain(pyx::string16_t()));
}

} // namespace
