/*
 * Checks percent-encoding and decoding of URI text. Two encoders are compared side by side on the
 * same inputs, and the decoder runs over both a string and a one-pass stream, which must give
 * equal results. The lenient byte decoder keeps broken escapes as text, while UriDecodeText throws
 * for bytes that are not acceptable UTF-8. A round trip ties encoders and decoder together.
 */
#include <vzm_common/uri_utils.h>

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

std::string Decode(const std::string& text)
{
    std::string out;
    vzm_common::UriDecode(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

// The same bytes read once each, as from a stream.
std::string DecodeStream(const std::string& text)
{
    // A stream iterator cannot go back, so the decoder has to remember the characters of an escape
    // that turns out broken in order to write them out as text.
    std::istringstream in(text);
    std::string out;
    vzm_common::UriDecode(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(),
                          std::back_inserter(out));
    return out;
}

// The two encoders differ in two ways: UriEncodeText keeps "/" and writes lower-case hex,
// UriEncodeComponentText escapes "/" and writes upper-case hex. So "a/b?c" gives "a/b%3fc" and
// "a%2Fb%3Fc".
TEST(UriEncode, KeepsUnreservedBytesAndSlash)
{
    struct Case
    {
        const char* text;
        const char* encoded;
        const char* component;
    } cases[] = {
        {"Windows Server 2016 (64-bit)", "Windows%20Server%202016%20%2864-bit%29",
         "Windows%20Server%202016%20%2864-bit%29"},
        {"Windows 10 (x64)", "Windows%2010%20%28x64%29", "Windows%2010%20%28x64%29"},
        {"a/b~c", "a/b~c", "a%2Fb~c"},
        {"a/b?c", "a/b%3fc", "a%2Fb%3Fc"},
        {"vm-42", "vm-42", "vm-42"},
        {"x._~-", "x._~-", "x._~-"},
        {"\xC3\xA9", "%c3%a9", "%C3%A9"}, // one escape per byte of an accented letter
        {"+&=", "%2b%26%3d", "%2B%26%3D"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vzm_common::UriEncodeText(c.text), c.encoded) << c.text;
        EXPECT_EQ(vzm_common::UriEncodeComponentText(c.text), c.component) << c.text;
    }
}

TEST(UriDecode, DecodesEscapesAndKeepsEverythingElseAsText)
{
    struct Case
    {
        std::string text;
        std::string decoded;
    } cases[] = {
        {"a%2Fb", "a/b"},   {"%41%4a%4A", "AJJ"}, {"a+b", "a+b"}, // "+" is not a blank
        {"%zz", "%zz"},                                           // not an escape: kept as text
        {"%4z", "%4z"},     {"abc%", "abc%"},                     // truncated at the end: kept
        {"abc%4", "abc%4"}, {"abc%41", "abcA"},   {"%%41", "%A"}, {"", ""},
        {"%4", "%4"},       {"%4%41", "%4A"},     {"%z%", "%z%"},
    };
    // A broken escape must not swallow the "%" that follows it: in "%4%41" the "%4" is kept and
    // "%41" still decodes, which gives "%4A".
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.text), c.decoded) << c.text;
        EXPECT_EQ(DecodeStream(c.text), c.decoded) << c.text << " from a stream";
    }
}

TEST(UriDecodeText, RefusesZeroBytesAndMalformedUtf8)
{
    EXPECT_EQ(vzm_common::UriDecodeText("Windows%20Server%202016"), "Windows Server 2016");
    EXPECT_EQ(vzm_common::UriDecodeText("%c3%a9t%c3%a9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(vzm_common::UriDecodeText("%F0%9F%98%80"), "\xF0\x9F\x98\x80");
    // In order: a zero byte, a byte that UTF-8 does not use, a sequence cut short, an overlong
    // zero, a surrogate, a code point above 0x10FFFF, and a lead byte followed by a plain letter.
    for (const char* bad : {"a%00b", "%ff", "%c3", "%c0%80", "%ed%a0%80", "%f4%90%80%80", "%e9t"})
        EXPECT_THROW(vzm_common::UriDecodeText(bad), std::invalid_argument) << bad;
}

TEST(UriEncode, RoundTripsEveryByte)
{
    std::string all;
    // Starts at 1, so the zero byte is not covered. Decode() is used for the way back because
    // these bytes in a row are not valid UTF-8 and UriDecodeText would throw.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(Decode(vzm_common::UriEncodeText(all)), all);
    EXPECT_EQ(Decode(vzm_common::UriEncodeComponentText(all)), all);
}

} // namespace
