/*
 * Exercises the host's XML-backed IStorage with GoogleTest, from the name and value codecs through
 * the tree, the parser and the factory up to serialized objects. Most tests share one path:
 * NewStorage builds a tree in memory, the test fills it, Save turns it into text, Parse makes a
 * second tree from that text, and the answers of the second are compared with what went into the
 * first. The small helpers at the top report failures with EXPECT and still return, so a caller
 * that goes on to use a parsed storage has to cope with a null one. The factory tests reach the
 * same code through interfaces served by a fake locator, on memory streams and temporary files.
 * The last part runs a shared table of cases twice, once against the storage alone and once
 * through text that is also compared with documents kept on disk.
 */
#include <pyx_host/xml_services.h>

#include "xml_files.h"
#include "xml_text.h"

#include <pyx/istorage.h>
#include <pyx/memio.h>
#include <pyx/objclient.h>
#include <pyx/results.h>
#include <pyx/storage_nodes.h>
#include <pyx/xml_storage.h>

#include <testsupport/fake_locator.h>
#include <testsupport/meta_info.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/roundtrip_cases.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using pyx::result_t;
using pyx::types::string8_t;
using pyx::types::variant_t;
namespace vt = pyx::types;

// Keeps just the low byte of each UTF-16 unit, so the result is faithful for ASCII. That is enough
// for the exception descriptions compared below, whose expected texts are plain ASCII.
std::string Narrow(const pyx::string16_t& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(static_cast<char>(c));
    return out;
}

// ASSERT macros return without a value and so do not compile in a function that returns one;
// EXPECT records the failure here and the caller receives whatever the storage pointer then holds.
pyx::objptr_t<pyx::IStorage> NewStorage(const char* root = "root")
{
    pyx::objptr_t<pyx::IStorage> storage;
    EXPECT_EQ(pyx_host::xml::CreateMemoryStorage(root, storage.Ref()), pyx::sOK);
    return storage;
}

// The result code is checked here, so a test of refused text can call this with the expected code
// and drop the returned pointer. Tests that read on afterwards should assert the pointer first,
// because a wrong code does not stop them.
pyx::objptr_t<pyx::IStorage> Parse(const std::string& text, result_t expected = pyx::sOK,
                                   bool readOnly = false)
{
    pyx::objptr_t<pyx::IStorage> storage;
    EXPECT_EQ(pyx_host::xml::ParseMemoryStorage(text.data(), text.size(), readOnly, storage.Ref()),
              expected)
        << text;
    return storage;
}

// Gives the document as the text a file would hold; on a failed save the test is marked failed and
// the text is returned as far as it got.
std::string Save(pyx::IStorage* storage)
{
    std::string text;
    EXPECT_EQ(pyx_host::xml::SaveToString(storage, text), pyx::sOK);
    return text;
}

// Follows the two-step protocol of the name getters: a null buffer asks for the length, then a
// buffer of that length is filled. The length has no room for a terminator, so "root" gives 4, and
// std::string brings its own. For an empty name &name[0] is still a valid address.
std::string NameOf(pyx::IStorage* node)
{
    uint32_t length = 0;
    EXPECT_EQ(node->GetName(nullptr, &length), pyx::sOK);
    std::string name(length, '\0');
    EXPECT_EQ(node->GetName(&name[0], &length), pyx::sOK);
    return name;
}

// --- names ---------------------------------------------------------------------------

struct NameCase
{
    // The name as callers of the storage use it, in UTF-8, followed by the exact spelling expected
    // in the document.
    std::string name;
    std::string xml;
};

class XmlNameTest : public ::testing::TestWithParam<NameCase>
{
};

// Checks three properties of one case: the encoder gives exactly the listed spelling, the decoder
// restores the name, and an independent parse with pugixml accepts the spelling in both places
// where the storage can put a name.
TEST_P(XmlNameTest, EncodesToAValidNameAndBack)
{
    const NameCase& c = GetParam();
    std::string encoded;
    // Fatal on failure, since decoding and parsing an encoded name that was never produced would
    // only add misleading messages.
    ASSERT_EQ(pyx_host::xml::EncodeName(c.name.data(), c.name.size(), encoded), pyx::sOK);
    EXPECT_EQ(encoded, c.xml);
    std::string decoded;
    pyx_host::xml::DecodeName(encoded.c_str(), decoded);
    EXPECT_EQ(decoded, c.name);

    // The encoded name is taken by a parser as an element and an attribute
    // name.
    const std::string document = "<" + encoded + " " + encoded + "=\"v\"/>";
    pugi::xml_document parsed;
    EXPECT_TRUE(parsed.load_string(document.c_str())) << document;
}

// An escape is "_x", the code point in hex and "_": a blank, U+0020, becomes "_x0020_". In "0000"
// the first digit alone is escaped, as a digit may not start an XML name but may follow. An
// underscore before "x" is escaped too, or "_x_" would read back as the empty name. Code points
// above U+FFFF take eight digits. Some literals are split because a hex escape swallows following
// hex digits: "\x9F" directly before "e" would be one escape.
INSTANTIATE_TEST_SUITE_P(
    Names, XmlNameTest,
    ::testing::Values(
        NameCase{"unique_id", "unique_id"}, NameCase{"0000", "_x0030_000"},
        NameCase{"10000", "_x0031_0000"}, NameCase{"", "_x_"}, NameCase{"_x_", "_x005F_x_"},
        NameCase{"_x0041_", "_x005F_x0041_"}, NameCase{"a b", "a_x0020_b"},
        NameCase{"ns:a", "ns_x003A_a"}, NameCase{"xmlns", "_x0078_mlns"},
        NameCase{"XML", "_x0058_ML"}, NameCase{"-a.b", "_x002D_a.b"},
        NameCase{"Gr\xC3\xB6\xC3\x9F"
                 "e",
                 "Gr\xC3\xB6\xC3\x9F"
                 "e"},
        NameCase{"\xC3\x97", "_x00D7_"}, NameCase{"a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
        NameCase{"\xF3\xB0\x80\x80", "_x000F0000_"}, NameCase{"{5D1F-AA}", "_x007B_5D1F-AA_x007D_"},
        NameCase{"1_x", "_x0031__x005F_x"}, NameCase{"_xa", "_x005F_xa"},
        NameCase{"\xC3\x97"
                 "0",
                 "_x00D7_0"}));

// The byte 0xFF occurs nowhere in UTF-8. The second text is valid UTF-8 but holds a NUL, which XML
// cannot carry even as a reference; its length is passed as 3 because the literal would otherwise
// seem to end after "a".
TEST(XmlNameCodecTest, RefusesTextThatIsNotUtf8)
{
    std::string encoded;
    EXPECT_EQ(pyx_host::xml::EncodeName("a\xFF", 2, encoded), pyx::eInvalidArgument);
    EXPECT_EQ(pyx_host::xml::EncodeName("a\0b", 3, encoded), pyx::eInvalidArgument);
}

// A name taken as it stands must be exactly what the encoder writes.
TEST(XmlNameCodecTest, PlainNamesAreThoseTheEncoderLeavesAlone)
{
    // Compares IsPlainName with a definition built from the encoder: encoding succeeds, changes
    // nothing, and all bytes are ASCII. The last condition matters for "Gr\xC3\xB6\xC3\x9F", which
    // the encoder leaves alone but which is not plain. The empty name is not plain either, as it
    // is encoded to "_x_".
    auto check = [](const std::string& name) {
        std::string encoded;
        const bool encodes =
            pyx_host::xml::EncodeName(name.data(), name.size(), encoded) == pyx::sOK;
        EXPECT_EQ(pyx_host::xml::IsPlainName(name.data(), name.size()),
                  encodes && encoded == name &&
                      std::all_of(name.begin(), name.end(),
                                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            << name;
    };
    // Every ASCII name of one and two characters, NUL included.
    for (int a = 0; a < 128; ++a) {
        // Built from a count and a character, so that NUL becomes a real one-character name; a
        // name made from a C string would be empty instead. Together the loops try 128 + 128 * 128
        // = 16512 names.
        check(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 128; ++b)
            check(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
    // Longer names for the rules that two characters cannot reach: the reserved start "xml" in
    // mixed case, "_x" after another letter, and text outside ASCII, both valid and broken.
    for (const char* name : {"",         "unique_id", "name_initialized",
                             "vm",       "0000",      "10000",
                             "xml",      "xmlns",     "XmLa",
                             "xm",       "axml",      "a_x",
                             "_x",       "a_xb",      "_x0041_",
                             "ns:a",     "a-b.c",     "-a",
                             ".a",       "a b",       "Gr\xC3\xB6\xC3\x9F",
                             "\xC3\x97", "a\xFF"})
        check(name);
    // Fixed answers for two names. The comparison above only shows that the two functions agree,
    // and it would still hold if both were wrong in the same way.
    EXPECT_TRUE(pyx_host::xml::IsPlainName("unique_id", 9));
    EXPECT_FALSE(pyx_host::xml::IsPlainName("0000", 4));
}

TEST(XmlNameCodecTest, ForeignSpellingsMatchTheSameName)
{
    // A writer that escapes more than needed still names the same value.
    auto storage = Parse("<r _x0061_bc=\"1\" _x004_=\"2\"/>");
    // The alternative held by the variant selects the kind GetValue converts to, so an empty
    // string8_t asks for narrow text.
    variant_t value{string8_t()};
    // "_x0061_" stands for U+0061, the letter a, so the attribute is found as "abc" although the
    // encoder would have written that name without an escape.
    EXPECT_EQ(storage->GetValue("abc", &value, 0), pyx::sOK);
    EXPECT_STREQ(value.Get<string8_t>().c_str(), "1");
    // Not an escape: taken as it is.
    EXPECT_EQ(storage->GetValue("_x004_", &value, 0), pyx::sOK);
    // "_x004_" has three hex digits where an escape has four or eight, so it is an ordinary name
    // and reads as itself.
    EXPECT_STREQ(value.Get<string8_t>().c_str(), "2");
}

// --- values ----------------------------------------------------------------------------

struct ValueCase
{
    // Shown in failure messages to tell which row failed.
    const char* label;
    // Builds a new variant on each call, so no test shares a value with another one.
    std::function<variant_t()> make;
    const char* text; // the stored text, or null when not checked
};

vt::byte_vector_t Bytes(std::initializer_list<unsigned char> list)
{
    vt::byte_vector_t bytes;
    for (unsigned char b : list)
        bytes.push_back(b);
    return bytes;
}

// Integers stand at the ends of their ranges. Dates count ticks of 100 ns from 1601-01-01, so
// 132539328000000000 is the start of 2021 and one tick more adds ".0000001"; a default-made
// datetime_t is written as the number 2^64 - 1 instead of a date. The white space rows matter
// because XML parsers turn a raw CR LF into LF and line breaks in attributes into blanks, so such
// characters survive only if written in another form. A null text skips the check of the spelling
// but not the reading back.
const ValueCase kValueCases[] = {
    {"true", [] { return variant_t(true); }, "true"},
    {"false", [] { return variant_t(false); }, "false"},
    {"int8 min", [] { return variant_t(int8_t(-128)); }, "-128"},
    {"int16", [] { return variant_t(int16_t(-32768)); }, "-32768"},
    {"int32", [] { return variant_t(int32_t(-2147483647 - 1)); }, "-2147483648"},
    {"int64", [] { return variant_t(std::numeric_limits<int64_t>::min()); },
     "-9223372036854775808"},
    {"uint8", [] { return variant_t(uint8_t(255)); }, "255"},
    {"uint16", [] { return variant_t(uint16_t(65535)); }, "65535"},
    {"uint32", [] { return variant_t(uint32_t(4294967295u)); }, "4294967295"},
    {"uint64", [] { return variant_t(std::numeric_limits<uint64_t>::max()); },
     "18446744073709551615"},
    {"double", [] { return variant_t(0.1); }, "0.1"},
    {"double exact", [] { return variant_t(1.0 / 3.0); }, "0.3333333333333333"},
    {"double negative zero", [] { return variant_t(-0.0); }, "-0"},
    {"double tiny", [] { return variant_t(std::numeric_limits<double>::denorm_min()); }, nullptr},
    {"double infinity", [] { return variant_t(-std::numeric_limits<double>::infinity()); }, "-INF"},
    {"date", [] { return variant_t(pyx::datetime_t(132539328000000000ull)); },
     "2021-01-01T00:00:00Z"},
    {"date fraction", [] { return variant_t(pyx::datetime_t(132539328000000001ull)); },
     "2021-01-01T00:00:00.0000001Z"},
    {"date epoch", [] { return variant_t(pyx::datetime_t(0)); }, "1601-01-01T00:00:00Z"},
    {"date last calendar tick", [] { return variant_t(pyx::datetime_t(2650467743999999999ull)); },
     "9999-12-31T23:59:59.9999999Z"},
    {"date no time", [] { return variant_t(pyx::datetime_t()); }, "18446744073709551615"},
    {"narrow", [] { return variant_t(string8_t("a<b>&\"c' \t\n\r\r\nz")); }, nullptr},
    {"narrow white space", [] { return variant_t(string8_t(" \t\r\n\t")); }, " \t\r\n\t"},
    {"narrow carriage return", [] { return variant_t(string8_t("\r")); }, "\r"},
    {"narrow empty", [] { return variant_t(string8_t()); }, ""},
    {"utf16", [] { return variant_t(pyx::string16_t(u"Gr\u00f6\u00dfe \U0001F600")); },
     "Gr\xC3\xB6\xC3\x9F"
     "e \xF0\x9F\x98\x80"},
    {"bytes",
     [] {
         // Five bytes give eight base64 characters, the last one padding: "AAEC/v8=". The values
         // FE and FF bring in "/" and show that high bytes are not taken as signed.
         return variant_t(Bytes({0, 1, 2, 0xFE, 0xFF}));
     },
     "AAEC/v8="},
    {"bytes empty", [] { return variant_t(vt::byte_vector_t()); }, ""},
};

// Two values are the same if their kinds match and they format to the same text. A value that
// FormatValue refuses equals nothing, not even itself.
bool SameValue(const variant_t& a, const variant_t& b)
{
    if (a.GetKind() != b.GetKind())
        return false;
    std::string ta, tb;
    if (PYX_FAILED(pyx_host::xml::FormatValue(a, ta)) ||
        PYX_FAILED(pyx_host::xml::FormatValue(b, tb)))
        return false;
    // Doubles are compared by their bits, which are stricter than ==: 0.0 and -0.0 are told apart,
    // while a NaN equals another with the same bits.
    if (a.GetKind() == vt::vtDouble) {
        const double x = *static_cast<const double*>(a.GetValueAddress());
        const double y = *static_cast<const double*>(b.GetValueAddress());
        return std::memcmp(&x, &y, sizeof(x)) == 0;
    }
    return ta == tb;
}

class XmlValueTest : public ::testing::TestWithParam<ValueCase>
{
};

// Sends one value through text in both places a value can live, as an attribute named "value" on
// the root and as the element text of "child", then reads each back into an owning variant and
// through a reference. Finally the stored spelling is checked.
TEST_P(XmlValueTest, ReadsBackWhatWasWrittenThroughATextFile)
{
    const ValueCase& c = GetParam();
    const variant_t original = c.make();
    auto storage = NewStorage();
    ASSERT_EQ(storage->SetValue("value", &original, 0), pyx::sOK);
    pyx::objptr_t<pyx::IStorage> child;
    ASSERT_EQ(storage->CreateNode("child", child.Ref()), pyx::sOK);
    // The empty name addresses the element's own text, which has other escaping rules than an
    // attribute and so needs its own trip.
    ASSERT_EQ(child->SetValue("", &original, 0), pyx::sOK) << "as element text";

    auto reread = Parse(Save(storage.get()));
    // Parse merely records a failure, so a null storage has to be stopped here before it is
    // dereferenced.
    ASSERT_TRUE(reread);
    pyx::objptr_t<pyx::IStorage> rereadChild;
    ASSERT_EQ(reread->GetNode("child", rereadChild.Ref()), pyx::sOK);
    for (pyx::IStorage* node : {reread.get(), rereadChild.get()}) {
        // The loop visits two nodes that hold the same value under different names, so the name
        // has to follow the node.
        const char* name = node == reread.get() ? "value" : "";
        // An owning variant of the same alternative.
        variant_t owned;
        // Gives the variant the kind of the original before the read. Left empty, it would take
        // the raw text as a string and SameValue would fail on the kind.
        ASSERT_EQ(owned.InitDefault(original.GetKind()), pyx::sOK);
        ASSERT_EQ(node->GetValue(name, &owned, 0), pyx::sOK);
        EXPECT_TRUE(SameValue(owned, original)) << c.label;
        // A reference: written in place.
        variant_t target;
        target.InitDefault(original.GetKind());
        variant_t reference;
        // The reference points at the value inside target, so GetValue writes there and target
        // itself is compared afterwards. It is valid only while target lives and keeps its kind,
        // which is why target is declared first and not touched in between.
        reference.SetRawReference(original.GetKind() | vt::vtReference, target.GetValueAddress());
        ASSERT_EQ(node->GetValue(name, &reference, 0), pyx::sOK);
        EXPECT_TRUE(SameValue(target, original)) << c.label;
    }
    if (c.text) {
        // Asking for a string returns the text without conversion, which shows the spelling that
        // other readers of the file see, for example "0.1" for the double.
        variant_t text{string8_t()};
        ASSERT_EQ(reread->GetValue("value", &text, 0), pyx::sOK);
        EXPECT_STREQ(text.Get<string8_t>().c_str(), c.text) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, XmlValueTest, ::testing::ValuesIn(kValueCases));

// Covers two kinds that do not fit the table: NaN, which is checked with isnan because it compares
// unequal to itself, and byte ranges, which borrow memory instead of owning it.
TEST(XmlValueTest2, NotANumberAndByteRangesReadBack)
{
    auto storage = NewStorage();
    const variant_t nan(std::numeric_limits<double>::quiet_NaN());
    ASSERT_EQ(storage->SetValue("nan", &nan, 0), pyx::sOK);
    unsigned char raw[4] = {9, 8, 7, 6};
    // The range is a pair of pointers into raw, end exclusive, so raw has to outlive each use of
    // it.
    const variant_t range(vt::byte_range_t{raw, raw + 4});
    ASSERT_EQ(storage->SetValue("id", &range, 0), pyx::sOK);

    auto reread = Parse(Save(storage.get()));
    variant_t number(0.0);
    ASSERT_EQ(reread->GetValue("nan", &number, 0), pyx::sOK);
    EXPECT_TRUE(std::isnan(number.Get<double>()));

    unsigned char target[4] = {};
    // A range as the target has a fixed size and the bytes are copied into the caller's array. It
    // is reached without the reference flag, as the range already points to foreign memory.
    variant_t into(vt::byte_range_t{target, target + 4});
    ASSERT_EQ(reread->GetValue("id", &into, 0), pyx::sOK);
    EXPECT_EQ(std::memcmp(target, raw, 4), 0);
    unsigned char shorter[3] = {};
    // The stored value has 4 bytes and the range holds 3. Sizes must match exactly; the bytes are
    // not cut to fit.
    variant_t wrongSize(vt::byte_range_t{shorter, shorter + 3});
    EXPECT_EQ(reread->GetValue("id", &wrongSize, 0), pyx::eInvalidSize);
}

// XML 1.0 allows tab, LF and CR as the only control characters below U+0020 and excludes
// surrogates, U+FFFE and U+FFFF, even as references. Such strings must be refused when they are
// set, since otherwise a later save would give a document that no parser takes.
TEST(XmlValueErrorTest, RefusesStringsThatXmlCannotCarry)
{
    auto storage = NewStorage();
    // The explicit length 3 keeps the NUL inside the string; without it the value would be a valid
    // "a".
    const variant_t withZero(string8_t("a\0b", 3));
    // C3 announces a two-byte character, but "(" is no continuation byte.
    const variant_t notUtf8(string8_t("\xC3("));
    // Spelled as an array because a string literal may not name a surrogate code point. The high
    // surrogate D800 is followed by "b" instead of a low one, and the zero ends the text.
    const char16_t lone[] = {u'a', char16_t(0xD800), u'b', 0};
    const variant_t loneSurrogate{pyx::string16_t(lone)};
    const variant_t control(string8_t("a\x01"));
    const variant_t escape(string8_t("\x1B[0m"));
    const variant_t nonCharacter(string8_t("\xEF\xBF\xBE"));
    const variant_t lastNonCharacter{pyx::string16_t(u"a\uFFFF")};
    const variant_t wideControl{pyx::string16_t(u"\u0008")};
    for (const variant_t* value : {&withZero, &notUtf8, &loneSurrogate, &control, &escape,
                                   &nonCharacter, &lastNonCharacter, &wideControl})
        EXPECT_EQ(storage->SetValue("v", value, 0), pyx::eInvalidArgument);
    // A variant without a kind is refused with another code than bad text: the type is at fault,
    // not the content.
    variant_t empty;
    EXPECT_EQ(storage->SetValue("v", &empty, 0), pyx::eInvalidType);
    // Starts at a wrong number so that a call which leaves the count unwritten cannot pass as
    // zero. The refusals must come before any attribute is made, or an empty "v" would be counted
    // here.
    uint32_t count = 7;
    ASSERT_EQ(storage->GetValuesCount(&count), pyx::sOK);
    EXPECT_EQ(count, 0u) << "a refused value left something behind";
}

// Each text fails for its own reason: "12a" has a rest after the digits, 300 exceeds the 255 of a
// uint8, -1 has no unsigned form, "yes" is no XML boolean, February has no 30th day, and "AB" is
// base64 without its padding.
TEST(XmlValueErrorTest, TextThatIsNoValueOfTheWantedKindLeavesTheTargetAlone)
{
    auto storage = Parse("<r n=\"12a\" big=\"300\" neg=\"-1\" b=\"yes\" d=\"2021-02-30T00:00:00Z\" "
                         "x=\"AB\" ok=\" 42 \"/>");
    struct
    {
        const char* name;
        uint32_t tag;
    } cases[] = {{"n", vt::vtInt32}, {"big", vt::vtUInt8},  {"neg", vt::vtUInt32},
                 {"b", vt::vtBool},  {"d", vt::vtDateTime}, {"x", vt::vtByteVector},
                 {"n", vt::vtDouble}};
    for (const auto& c : cases) {
        variant_t value;
        value.InitDefault(c.tag);
        // A copy taken before the read, against which the target is compared afterwards. Callers
        // can thus set a default, try to read, and keep the default if the text does not convert.
        variant_t before(value);
        EXPECT_EQ(storage->GetValue(c.name, &value, 0), pyx::eInvalidType) << c.name;
        EXPECT_TRUE(SameValue(value, before)) << c.name;
    }
    variant_t number(int32_t(0));
    // Blanks around a number are skipped, so " 42 " reads as 42. The same attribute read as a
    // string below keeps them.
    EXPECT_EQ(storage->GetValue("ok", &number, 0), pyx::sOK);
    EXPECT_EQ(number.Get<int32_t>(), 42);
    // An empty variant takes the text as it is.
    variant_t any;
    EXPECT_EQ(storage->GetValue("ok", &any, 0), pyx::sOK);
    ASSERT_TRUE(any.Is<string8_t>());
    EXPECT_STREQ(any.Get<string8_t>().c_str(), " 42 ");
}

// Parses each text twice, into an owning variant and through a reference to an existing string,
// and asks for the same code and the same content. On failure the referenced string has to keep
// its old content.
TEST(XmlValueErrorTest, StringsReadThroughAReferenceMatchTheOwnedRead)
{
    struct
    {
        const char* text;
        // The length is given apart from the text, as ParseValue takes both. The third text has 11
        // bytes: two letters, two characters of two bytes, a blank and one character of four.
        size_t size;
    } cases[] = {{"", 0}, {"plain", 5}, {"Gr\xC3\xB6\xC3\x9F \xF0\x9F\x98\x80", 11}, {"a\xFF", 2}};
    for (const auto& c : cases) {
        for (uint32_t kind : {uint32_t(vt::vtString8), uint32_t(vt::vtString16)}) {
            variant_t owned;
            owned.InitDefault(kind);
            const pyx::result_t ownedResult = pyx_host::xml::ParseValue(c.text, c.size, owned);
            variant_t target;
            target.InitDefault(kind);
            variant_t before;
            before.InitDefault(kind);
            // Both variants begin with "before", which makes every outcome visible: a successful
            // read of the empty text must change target to "", and a failed read must leave
            // "before" in place.
            if (kind == vt::vtString8)
                target = before = variant_t(string8_t("before"));
            else
                target = before = variant_t(pyx::string16_t(u"before"));
            variant_t reference;
            // The address is taken after the last assignment to target, so it belongs to the value
            // that target holds now.
            reference.SetRawReference(kind | vt::vtReference, target.GetValueAddress());
            EXPECT_EQ(pyx_host::xml::ParseValue(c.text, c.size, reference), ownedResult) << c.text;
            // The expected content follows from the owned read, so the test does not fix which
            // kinds refuse a text, only that both ways agree.
            const variant_t& wanted = PYX_FAILED(ownedResult) ? before : owned;
            if (kind == vt::vtString8)
                EXPECT_EQ(target.Get<string8_t>(), wanted.Get<string8_t>()) << c.text;
            else
                EXPECT_TRUE(target.Get<pyx::string16_t>() == wanted.Get<pyx::string16_t>())
                    << c.text;
        }
    }
}

// --- the tree --------------------------------------------------------------------------

TEST(XmlTreeTest, MissingEntriesAndBadIndexesAnswerTheirCodes)
{
    auto storage = NewStorage();
    pyx::objptr_t<pyx::IStorage> node;
    variant_t value{string8_t()};
    EXPECT_EQ(storage->GetNode("none", node.Ref()), pyx::ePathNotFound);
    EXPECT_EQ(storage->DeleteNode("none"), pyx::ePathNotFound);
    EXPECT_EQ(storage->GetValue("none", &value, 0), pyx::eFileNotFound);
    EXPECT_EQ(storage->GetNodeByIndex(0, node.Ref()), pyx::eInvalidArgument);
    uint32_t length = 0;
    EXPECT_EQ(storage->GetNodeName(0, nullptr, &length), pyx::eInvalidArgument);
    EXPECT_EQ(storage->GetValueName(0, nullptr, &length), pyx::eInvalidArgument);
    EXPECT_EQ(storage->GetValueByIndex(0, &value, 0), pyx::eInvalidArgument);

    // A buffer exactly as long as the name is enough; a shorter one is refused.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // On input the length is the capacity of the buffer. Four characters suffice for "root", so no
    // terminator is written and the result is compared with an explicit length.
    length = 4;
    EXPECT_EQ(storage->GetName(buffer, &length), pyx::sOK);
    EXPECT_EQ(std::string(buffer, 4), "root");
    length = 3;
    EXPECT_EQ(storage->GetName(buffer, &length), pyx::eBufferTooSmall);
    // A refused call reports the length that is needed, so a caller can enlarge its buffer and ask
    // again.
    EXPECT_EQ(length, 4u);
}

// Nodes may share a name and CreateNode appends one each time, while values are unique by name and
// SetValue replaces an existing one where it stands. The digit names also have to pass through
// escaping without losing their place.
TEST(XmlTreeTest, KeepsTheOrderOfNodesAndValuesAndReplacesInPlace)
{
    auto storage = NewStorage();
    pyx::objptr_t<pyx::IStorage> node;
    for (const char* name : {"b", "a", "b", "0001"})
        ASSERT_EQ(storage->CreateNode(name, node.Ref()), pyx::sOK);
    const variant_t one(int32_t(1)), two(int32_t(2));
    for (const char* name : {"z", "y", "0000"})
        ASSERT_EQ(storage->SetValue(name, &one, 0), pyx::sOK);
    // "z" was the first value and gets the number 2; it must stay first, which the expected
    // "z=2,y=1,0000=1," shows.
    ASSERT_EQ(storage->SetValue("z", &two, 0), pyx::sOK);

    auto reread = Parse(Save(storage.get()));
    uint32_t count = 0;
    ASSERT_EQ(reread->GetNodesCount(&count), pyx::sOK);
    ASSERT_EQ(count, 4u);
    std::string names;
    for (uint32_t i = 0; i < count; ++i) {
        pyx::objptr_t<pyx::IStorage> child;
        ASSERT_EQ(reread->GetNodeByIndex(i, child.Ref()), pyx::sOK);
        names += NameOf(child.get()) + ",";
    }
    EXPECT_EQ(names, "b,a,b,0001,");
    ASSERT_EQ(reread->GetValuesCount(&count), pyx::sOK);
    ASSERT_EQ(count, 3u);
    names.clear();
    for (uint32_t i = 0; i < count; ++i) {
        char name[16];
        // Used in both directions: the capacity of the buffer goes in, the length of the name
        // comes out. It is therefore set anew for each value.
        uint32_t length = sizeof(name);
        ASSERT_EQ(reread->GetValueName(i, name, &length), pyx::sOK);
        variant_t value(int32_t(0));
        ASSERT_EQ(reread->GetValueByIndex(i, &value, 0), pyx::sOK);
        names += std::string(name, length) + "=" + std::to_string(value.Get<int32_t>()) + ",";
    }
    EXPECT_EQ(names, "z=2,y=1,0000=1,");

    // The first of two nodes of one name is deleted, and the other stays.
    ASSERT_EQ(reread->DeleteNode("b"), pyx::sOK);
    // The list was b, a, b, 0001. With its first entry gone, "a" moves to index 0 and the lookup
    // of "b" finds what used to be the third entry.
    ASSERT_EQ(reread->GetNodeByIndex(0, node.Ref()), pyx::sOK);
    EXPECT_EQ(NameOf(node.get()), "a");
    ASSERT_EQ(reread->GetNode("b", node.Ref()), pyx::sOK);
}

TEST(XmlTreeTest, LongListsAreFoundByNameAfterChangesToo)
{
    // Past a few dozen entries lookups go through an index; it must follow
    // additions, replacements and deletions.
    auto storage = NewStorage();
    pyx::objptr_t<pyx::IStorage> node;
    // Fifty nodes and fifty values, so both lists are long enough for the indexed lookup.
    for (int i = 0; i < 50; ++i) {
        const std::string name = std::to_string(i);
        ASSERT_EQ(storage->CreateNode(name.c_str(), node.Ref()), pyx::sOK);
        const variant_t value{int32_t(i)};
        ASSERT_EQ(storage->SetValue(name.c_str(), &value, 0), pyx::sOK);
    }
    ASSERT_EQ(storage->GetNode("49", node.Ref()), pyx::sOK);   // builds the index
    ASSERT_EQ(storage->CreateNode("7", node.Ref()), pyx::sOK); // a second "7"
    const variant_t marked{string8_t("second")};
    // The mark is the one thing that tells the second "7" from the first, since both nodes answer
    // to the same name.
    ASSERT_EQ(node->SetValue("mark", &marked, 0), pyx::sOK);
    const variant_t replaced(int32_t(-1));
    // Replaces a value after the lists have grown long, while the next line adds one. The count
    // below must be 51, that is 50 and "new", with "30" not counted twice.
    ASSERT_EQ(storage->SetValue("30", &replaced, 0), pyx::sOK);
    ASSERT_EQ(storage->SetValue("new", &replaced, 0), pyx::sOK);

    variant_t value(int32_t(0));
    ASSERT_EQ(storage->GetValue("30", &value, 0), pyx::sOK);
    EXPECT_EQ(value.Get<int32_t>(), -1);
    ASSERT_EQ(storage->GetValue("new", &value, 0), pyx::sOK);
    uint32_t count = 0;
    ASSERT_EQ(storage->GetValuesCount(&count), pyx::sOK);
    EXPECT_EQ(count, 51u);

    // Deletion by name takes the first match. An index that dropped the name altogether would lose
    // the second "7", and one that kept the old entry would return the deleted node; the mark
    // rules out both.
    ASSERT_EQ(storage->DeleteNode("7"), pyx::sOK);
    ASSERT_EQ(storage->GetNode("7", node.Ref()), pyx::sOK);
    variant_t mark{string8_t()};
    EXPECT_EQ(node->GetValue("mark", &mark, 0), pyx::sOK) << "the second 7 remains";
    ASSERT_EQ(storage->DeleteNode("7"), pyx::sOK);
    EXPECT_EQ(storage->GetNode("7", node.Ref()), pyx::ePathNotFound);
    // A neighbour that no step touched must still be found after the deletions.
    EXPECT_EQ(storage->GetNode("8", node.Ref()), pyx::sOK);
}

// "ab" and "abc" share a start, "a b" is stored escaped, the fourth name is not ASCII and the
// empty name is the element text, so a shortcut that compares carelessly would return a wrong
// value.
TEST(XmlTreeTest, ValuesReadByNameAnswerTheSameInAnyOrder)
{
    // Reads by name try the value after the one read last before they
    // search; every order must answer as the search alone does.
    const std::string names[] = {"ab", "abc", "a b", "\xC3\xA9t\xC3\xA9", "", "z"};
    auto storage = NewStorage();
    pyx::objptr_t<pyx::IStorage> node;
    ASSERT_EQ(storage->CreateNode("n", node.Ref()), pyx::sOK);
    // Stops at five of the six names: "z" at index 5 is not stored and stands for the missing
    // entry in the orders below.
    for (size_t i = 0; i < 5; ++i) {
        const variant_t value{string8_t(("v" + std::to_string(i)).c_str())};
        ASSERT_EQ(node->SetValue(names[i].c_str(), &value, 0), pyx::sOK);
    }
    auto reread = Parse(Save(storage.get()));
    ASSERT_EQ(reread->GetNode("n", node.Ref()), pyx::sOK);
    // Forward order suits the guess of the next value, backward order defeats it, and the others
    // mix repeats, jumps and misses. The order 1, 0, 1, 5, 2, 2, 3 must give
    // v1,v0,v1,missing,v2,v2,v3.
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 0, 1, 5, 2, 2, 3}, {0, 5, 1, 3, 0, 2}, {2, 3, 4, 0}};
    for (const auto& order : orders) {
        std::string seen;
        for (int i : order) {
            variant_t value{string8_t()};
            const result_t code = node->GetValue(names[i].c_str(), &value, 0);
            // Codes are folded into words so that a whole order is compared as one text and a
            // failure shows where it went wrong.
            seen += code == pyx::sOK ? std::string(value.Get<string8_t>().c_str())
                                     : (code == pyx::eFileNotFound ? "missing" : "error");
            seen += ",";
        }
        std::string expected;
        for (int i : order)
            expected += (i == 5 ? std::string("missing") : "v" + std::to_string(i)) + ",";
        EXPECT_EQ(seen, expected);
    }

    // A value written between two reads is found where it now stands.
    variant_t value{string8_t()};
    // Reading "ab" makes "abc" the next candidate. The two writes then add a value to the list and
    // replace that candidate, so the following read shows whether the shortcut sees the new
    // content and not the old "v1".
    ASSERT_EQ(node->GetValue("ab", &value, 0), pyx::sOK);
    const variant_t added{string8_t("added")};
    ASSERT_EQ(node->SetValue("z", &added, 0), pyx::sOK);
    ASSERT_EQ(node->SetValue("abc", &added, 0), pyx::sOK);
    ASSERT_EQ(node->GetValue("abc", &value, 0), pyx::sOK);
    EXPECT_STREQ(value.Get<string8_t>().c_str(), "added");
    ASSERT_EQ(node->GetValue("z", &value, 0), pyx::sOK);
    EXPECT_STREQ(value.Get<string8_t>().c_str(), "added");
}

// References to nodes may outlive the element they stand for. After a deletion both the node and
// those below it must answer eInvalidState instead of reaching into removed parts of the document.
TEST(XmlTreeTest, ANodeWhoseElementWasDeletedIsCutOff)
{
    auto storage = NewStorage();
    pyx::objptr_t<pyx::IStorage> parent, child;
    ASSERT_EQ(storage->CreateNode("parent", parent.Ref()), pyx::sOK);
    ASSERT_EQ(parent->CreateNode("child", child.Ref()), pyx::sOK);
    ASSERT_EQ(storage->DeleteNode("parent"), pyx::sOK);
    uint32_t length = 0;
    // The child was not deleted by name but went with its parent, so a node has to notice the loss
    // of an ancestor as well.
    EXPECT_EQ(child->GetName(nullptr, &length), pyx::eInvalidState);
    EXPECT_EQ(parent->GetNodesCount(&length), pyx::eInvalidState);
    const variant_t one(int32_t(1));
    EXPECT_EQ(child->SetValue("v", &one, 0), pyx::eInvalidState);
    uint32_t count = 1;
    ASSERT_EQ(storage->GetNodesCount(&count), pyx::sOK);
    EXPECT_EQ(count, 0u);
}

// A saved document is indented, which puts white space between elements. A text of blanks or an
// empty text has to be told from that indentation, and "x]]>y" contains the sequence that ends a
// CDATA section and may not stand raw in text.
TEST(XmlTreeTest, TextValuesSurviveNextToChildElements)
{
    auto storage = NewStorage();
    pyx::objptr_t<pyx::IStorage> child;
    ASSERT_EQ(storage->CreateNode("a", child.Ref()), pyx::sOK);
    ASSERT_EQ(storage->CreateNode("b", child.Ref()), pyx::sOK);
    for (const char* text : {"  ", "", " lead and trail \n", "x]]>y"}) {
        const variant_t value{string8_t(text)};
        // Each pass replaces the text of the previous one on the same storage, so remains of an
        // earlier, differently stored text would show up in the count at the end.
        ASSERT_EQ(storage->SetValue("", &value, 0), pyx::sOK);
        auto reread = Parse(Save(storage.get()));
        // Starts with other content, so that for the text "" a read that succeeds without writing
        // anything is noticed.
        variant_t read{string8_t("unchanged")};
        ASSERT_EQ(reread->GetValue("", &read, 0), pyx::sOK) << text;
        EXPECT_STREQ(read.Get<string8_t>().c_str(), text);
        uint32_t count = 0;
        ASSERT_EQ(reread->GetNodesCount(&count), pyx::sOK);
        EXPECT_EQ(count, 2u);
        ASSERT_EQ(reread->GetValuesCount(&count), pyx::sOK);
        EXPECT_EQ(count, 1u) << "the text is one value";
    }
}

// A leaf answers the empty text when asked by name, so it would be easy to count that as a value.
// The count has to stay 0, because a reader that goes through the values by index would otherwise
// find one that was not stored.
TEST(XmlTreeTest, AnEmptyNodeHoldsNoValues)
{
    // An empty vector's node must not grow a value when read back.
    auto storage = NewStorage();
    pyx::objptr_t<pyx::IStorage> child;
    ASSERT_EQ(storage->CreateNode("list", child.Ref()), pyx::sOK);
    auto reread = Parse(Save(storage.get()));
    ASSERT_EQ(reread->GetNode("list", child.Ref()), pyx::sOK);
    uint32_t count = 1;
    ASSERT_EQ(child->GetValuesCount(&count), pyx::sOK);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(child->GetNodesCount(&count), pyx::sOK);
    EXPECT_EQ(count, 0u);
}

TEST(XmlTreeTest, ForeignDocumentsMapAttributesAndText)
{
    // Reads a document that the storage did not write: the declaration and the comment are
    // skipped, attributes and element text become values, and references are resolved.
    auto storage = Parse("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "<!-- answer -->\n"
                         "<vm id=\"vm-12\"><name>web &amp; db</name><empty/>"
                         "<note>one<![CDATA[ two]]><x/> three</note></vm>");
    ASSERT_TRUE(storage);
    pyx::storage::Node vm(storage);
    EXPECT_STREQ(vm.GetValue("id").c_str(), "vm-12");
    EXPECT_STREQ(vm.GetChild("name").GetValue("").c_str(), "web & db");
    EXPECT_STREQ(vm.GetChild("empty").GetValue("").c_str(), "") << "a leaf has the empty text";
    // The same element gives "" when asked for its text by name but reports no values, which keeps
    // an empty node empty.
    EXPECT_EQ(vm.GetChild("empty").GetValueCount(), 0u);
    // The text is joined from all direct pieces: "one", the CDATA " two" and " three" after the
    // child element.
    EXPECT_STREQ(vm.GetChild("note").GetValue("").c_str(), "one two three");
    string8_t text;
    // The root has child elements and no text of its own, so here the text is missing rather than
    // empty, unlike in the leaf above.
    EXPECT_FALSE(vm.TryGetValue("", text)) << "an element with children and no text";
}

// Everything a reader can ask of a node and below it, as one text.
std::string Describe(pyx::IStorage* node, int depth = 0)
{
    // Two blanks per level make the nesting part of the compared text.
    std::string out(static_cast<size_t>(depth) * 2, ' ');
    out += NameOf(node);
    uint32_t values = 0;
    EXPECT_EQ(node->GetValuesCount(&values), pyx::sOK);
    for (uint32_t i = 0; i < values; ++i) {
        uint32_t length = 0;
        EXPECT_EQ(node->GetValueName(i, nullptr, &length), pyx::sOK);
        std::string name(length, '\0');
        EXPECT_EQ(node->GetValueName(i, &name[0], &length), pyx::sOK);
        // An empty variant takes a value as narrow text without conversion, so each value can be
        // read without knowing its kind.
        variant_t value;
        EXPECT_EQ(node->GetValueByIndex(i, &value, 0), pyx::sOK);
        out += " [" + name + "]=\"" + value.Get<string8_t>().c_str() + "\"";
    }
    variant_t text;
    // The element text is asked for by its empty name in addition to the list of values, since a
    // leaf may answer "" here although it counts no value. Both views belong to what the
    // comparison has to cover.
    const result_t code = node->GetValue("", &text, 0);
    out += PYX_SUCCEEDED(code) ? " text=\"" + std::string(text.Get<string8_t>().c_str()) + "\""
                               : " no text";
    out += "\n";
    uint32_t children = 0;
    EXPECT_EQ(node->GetNodesCount(&children), pyx::sOK);
    for (uint32_t i = 0; i < children; ++i) {
        pyx::objptr_t<pyx::IStorage> child;
        EXPECT_EQ(node->GetNodeByIndex(i, child.Ref()), pyx::sOK);
        // Goes down through the children in document order. The recursion is as deep as the
        // document, which suits the small texts used here.
        out += Describe(child.get(), depth + 1);
    }
    return out;
}

TEST(XmlTreeTest, ReadOnlyDocumentsReadAndWriteTheirTextsAsWritableOnes)
{
    // A read-only document keeps an element's first text in the element
    // itself; nothing a reader sees or a save writes may tell the two apart.
    for (const char* text : {
             "<r>plain</r>",
             "<r a=\"1\" b=\"2\">after values</r>",
             "<r> </r>",
             "<r><a>x</a><b/><c> lead and trail </c></r>",
             "<r>before<x/>after</r>",
             "<r>one<![CDATA[ two]]><x/> three</r>",
             "<r><![CDATA[  ]]><x/></r>",
             "<r>&#10;<x/></r>",
             "<r>web &amp; db<!-- note --></r>",
             "<r><p name=\"n\"><MobId value=\"Folder:group-v1\"/></p><p name=\"m\">t</p></r>",
         }) {
        // Each text is parsed in both modes and compared by Describe and by Save. The list varies
        // where the first text stands: alone, after attributes, before or around children, split
        // by CDATA, made of blanks only, or given as a character reference.
        const auto writable = Parse(text);
        const auto readOnly = Parse(text, pyx::sOK, true);
        // Both pointers are needed by the comparisons, and Parse alone would not end the test on a
        // failure.
        ASSERT_TRUE(writable && readOnly) << text;
        EXPECT_EQ(Describe(readOnly.get()), Describe(writable.get())) << text;
        EXPECT_EQ(Save(readOnly.get()), Save(writable.get())) << text;
    }
}

// All three kinds of change are denied with the same code, on an existing name as well as on a new
// one.
TEST(XmlTreeTest, ReadOnlyDocumentsRefuseChanges)
{
    auto storage = Parse("<r><a/></r>", pyx::sOK, true);
    pyx::objptr_t<pyx::IStorage> node;
    const variant_t one(int32_t(1));
    EXPECT_EQ(storage->CreateNode("b", node.Ref()), pyx::eAccessDenied);
    EXPECT_EQ(storage->DeleteNode("a"), pyx::eAccessDenied);
    EXPECT_EQ(storage->SetValue("v", &one, 0), pyx::eAccessDenied);
    // Flush changes nothing in the tree and succeeds, so code that flushes without knowing the
    // mode needs no special case.
    EXPECT_EQ(storage->Flush(), pyx::sOK);
}

// --- parsing -----------------------------------------------------------------------------

TEST(XmlParseTest, RefusesDoctypesSoThatNoEntityIsDeclared)
{
    Parse("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY big \"boom\">]><r a=\"&big;\"/>",
          pyx::eProhibited);
    Parse("<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r>&xxe;</r>", pyx::eProhibited);
    // An undeclared entity is never expanded: its text stays as written.
    auto storage = Parse("<r>&xxe;</r>");
    variant_t text{string8_t()};
    ASSERT_EQ(storage->GetValue("", &text, 0), pyx::sOK);
    EXPECT_STREQ(text.Get<string8_t>().c_str(), "&xxe;");
}

// The empty text, a wrongly closed element and a text without a root element are invalid. A
// declared encoding other than the supported ones has its own code, even though the rest of that
// document is plain ASCII.
TEST(XmlParseTest, RefusesMalformedTextAndOtherEncodings)
{
    Parse("", pyx::eInvalidArgument);
    Parse("<r><a></r>", pyx::eInvalidArgument);
    Parse("<!-- only a comment -->", pyx::eInvalidArgument);
    Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", pyx::eNotSupported);
}

// The result code tells only that parsing failed; the place goes to the tracer. The factory gets
// its tracer from the locator, so the tracer has to be served before the factory is made.
TEST(XmlParseTest, TracesWhereTheTextBreaks)
{
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::ITracer::IID, &tracer);
    pyx::objptr_t<pyx::IObject> factory;
    ASSERT_EQ(pyx_host::CreateXmlStorageFactory(&locator, factory.Ref()), pyx::sOK);
    auto streams = pyx::QueryInterface<pyx::IXmlStreamStorageFactory>(factory.get());

    string8_t body("<root>\n  <vm>\n  </wrong>\n</root>");
    pyx::objptr_t<pyx::IIO> io;
    // The stream works on the string behind this address, so body has to outlive io.
    ASSERT_EQ(pyx::memory_io::CreateMemoryIO(&body, io.Ref()), pyx::sOK);
    pyx::objptr_t<pyx::IStorage> storage;
    EXPECT_EQ(streams->OpenStorage(io.get(), 1, storage.Ref()), pyx::eInvalidArgument);
    // The wrong end tag stands on the third line of the text. The column is looked for as a word,
    // without fixing its number.
    EXPECT_TRUE(tracer.Contains("at row 3, column ")) << tracer.LastText();
}

// Texts are usually parsed in place, which overwrites them; one dense with
// characters of several bytes is copied instead. Both tell the same rows
// and columns, also after values that parsing shortens (references, CR LF)
// on the same line, and the same place of a fault.
TEST(XmlParseTest, PositionsDoNotDependOnHowTheTextWasParsed)
{
    // Enough two-byte letters that the index would cost more than a copy.
    const std::string dense = "<!--" + std::string(400, '\0') + "-->";
    // A comment as wide as 400 bytes, appended after the root element, makes the text dense
    // without changing the tree or the positions before it.
    std::string denseText = dense;
    // Starts after the four bytes of "<!--" and writes pairs. The text has 407 bytes, so the last
    // pair starts at 402 and the closing "-->" at 404 stays whole.
    for (size_t i = 4; i + 3 < denseText.size(); i += 2) {
        denseText[i] = '\xD1';
        denseText[i + 1] = '\x8F';
    }
    // Positions count the text as written, not as decoded. The element t stands on the third line
    // after r, the seven characters of the reference, one two-byte letter, s and the four of the
    // end tag: 1 + 7 + 1 + 1 + 4 = 14, so it begins in column 15.
    const std::string document = "<root><a v=\"x&amp;y\xC3\xA4\r\n z\">p&lt;q\r\n"
                                 "r&#x44F;\xC3\xA4s</a><t/></root>";
    for (const std::string& tail : {std::string(), denseText}) {
        // Adds the way of parsing to failure messages, since both passes run the same checks.
        SCOPED_TRACE(tail.empty() ? "in place" : "copied");
        auto storage = Parse(document + tail);
        ASSERT_TRUE(storage);
        pyx::storage::Node root(storage);
        const struct
        {
            pyx::storage::Node node;
            uint32_t row, column;
        } cases[] = {{root.GetChild("a"), 1, 7}, {root.GetChild("t"), 3, 15}};
        for (const auto& c : cases) {
            auto position = pyx::QueryInterface<pyx::IStorageNodePosition>(c.node.GetStorage());
            uint32_t row = 0, column = 0;
            ASSERT_EQ(position->GetPosition(&row, &column), pyx::sOK);
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(column, c.column);
        }
        variant_t value{string8_t()};
        EXPECT_EQ(root.GetChild("a").GetStorage()->GetValue("v", &value, 0), pyx::sOK);
        // CR LF in an attribute counts as one line break and becomes one blank; with the blank
        // that follows it there are two before the z.
        EXPECT_STREQ(value.Get<string8_t>().c_str(), "x&y\xC3\xA4  z");
    }

    // Keeps the traced message of each pass, index 0 without and index 1 with the dense tail, so
    // that the two can be compared as a whole.
    std::string traced[2];
    for (int copied = 0; copied < 2; ++copied) {
        testsupport::RecordingTracer tracer;
        testsupport::FakeLocator locator;
        locator.Serve(pyx::ITracer::IID, &tracer);
        pyx::objptr_t<pyx::IObject> factory;
        ASSERT_EQ(pyx_host::CreateXmlStorageFactory(&locator, factory.Ref()), pyx::sOK);
        auto streams = pyx::QueryInterface<pyx::IXmlStreamStorageFactory>(factory.get());
        // The end tag that does not match stands on the third line, after references and a
        // two-byte letter, so both the row and the column depend on counting the text as it was
        // written.
        string8_t body(("<root>\r\n<a v=\"&amp;&lt;\">x&#x44F;\r\n\xD1\x8F&amp;</b>\n</root>" +
                        std::string(copied ? denseText : std::string()))
                           .c_str());
        pyx::objptr_t<pyx::IIO> io;
        ASSERT_EQ(pyx::memory_io::CreateMemoryIO(&body, io.Ref()), pyx::sOK);
        pyx::objptr_t<pyx::IStorage> storage;
        EXPECT_EQ(streams->OpenStorage(io.get(), 1, storage.Ref()), pyx::eInvalidArgument);
        traced[copied] = tracer.LastText();
    }
    // Checks one message against a fixed row first; the comparison after it then also covers the
    // column, and two empty messages could not pass.
    EXPECT_NE(traced[0].find("at row 3, column "), std::string::npos) << traced[0];
    EXPECT_EQ(traced[0], traced[1]);
}

// The text mixes all three line ends, CR LF, LF and a lone CR, and each counts as one break. The
// byte order mark takes no column, so the root is at 1, 1, and a tab counts as one character, so
// items is at 3, 2.
TEST(XmlParseTest, ParsedElementsKnowTheirRowAndColumn)
{
    auto storage = Parse("\xEF\xBB\xBF<root>\r\n"
                         "  <vm name=\"a\">\n"
                         "\t<items/>\r"
                         "  \xC3\xA4<x/></vm>\n"
                         "</root>");
    ASSERT_TRUE(storage);
    pyx::storage::Node root(storage);
    pyx::storage::Node vm = root.GetChild("vm");
    struct
    {
        pyx::storage::Node node;
        uint32_t row, column;
    } cases[] = {{root, 1, 1}, {vm, 2, 3}, {vm.GetChild("items"), 3, 2}};
    for (auto& c : cases) {
        auto position = pyx::QueryInterface<pyx::IStorageNodePosition>(c.node.GetStorage());
        uint32_t row = 0, column = 0;
        ASSERT_EQ(position->GetPosition(&row, &column), pyx::sOK);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
        // The position answers for the node: asked for the node, it gives
        // the node itself, and the node outlives its own last reference.
        auto back = pyx::QueryInterface<pyx::IStorage>(position.get());
        // Compares the pointers of one interface, which shows that both interfaces belong to a
        // single object.
        EXPECT_EQ(back.get(), c.node.GetStorage());
    }
    {
        // Only the position interface is kept while the Node wrapper goes out of scope. The
        // position must still be answered, so it has to hold the node alive by itself.
        pyx::objptr_t<pyx::IStorageNodePosition> kept;
        {
            pyx::storage::Node items = vm.GetChild("items");
            kept = pyx::QueryInterface<pyx::IStorageNodePosition>(items.GetStorage());
        }
        uint32_t row = 0, column = 0;
        ASSERT_EQ(kept->GetPosition(&row, &column), pyx::sOK);
        EXPECT_EQ(row, 3u);
    }
    // The position in the message is that of the node that was asked, vm, because the missing
    // child has none.
    try {
        vm.GetChild("disks");
        FAIL() << "no exception";
    } catch (const pyx::wrappers::XmlStorageException& error) {
        EXPECT_EQ(Narrow(error.GetDescriptionText()), "disks at node vm (row 2, column 3)");
        EXPECT_EQ(error.GetCode(), pyx::ePathNotFound);
    }
    // Columns count characters: the x follows two blanks and one two-byte letter.
    pyx::storage::Node x = vm.GetChild("x");
    try {
        x.GetValue("none");
        FAIL() << "no exception";
    } catch (const pyx::wrappers::XmlStorageException& error) {
        EXPECT_EQ(error.GetRow(), 4u);
        // Two blanks and one letter of two bytes come before x, so it starts in column 4; counting
        // bytes would give 5.
        EXPECT_EQ(error.GetColumn(), 4u);
    }
    // A node added after parsing has no place in the text.
    pyx::objptr_t<pyx::IStorage> added;
    ASSERT_EQ(storage->CreateNode("added", added.Ref()), pyx::sOK);
    pyx::objptr_t<pyx::IStorageNodePosition> none;
    // The interface is refused altogether instead of answering with a row of 0, so a caller can
    // tell that there is no place to report.
    EXPECT_EQ(pyx::QueryInterface(added.get(), none.Ref()), pyx::eInterfaceNotSupported);
    try {
        pyx::storage::Node(added).GetChild("a");
        FAIL() << "no exception";
    } catch (const pyx::wrappers::XmlStorageException&) {
        FAIL() << "position on a new node";
    } catch (const pyx::InvalidResultException& error) {
        // Without a position the exception is of the general kind and the message ends after the
        // name of the node.
        EXPECT_EQ(Narrow(error.GetDescriptionText()), "a at node added");
    }
}

// --- the factory ----------------------------------------------------------------------------

class XmlFactoryTest : public ::testing::Test
{
protected:
    // Builds the factory, registers it in the locator and then fetches it from there, so the tests
    // get their interface the same way a module does. The order matters: GetInterface can find
    // nothing before the keys are served.
    void SetUp() override
    {
        ASSERT_EQ(pyx_host::CreateXmlStorageFactory(&m_locator, m_factory.Ref()), pyx::sOK);
        // Served as a service manager serves it: under each key, the
        // object's answer to that key.
        for (pyx::iid_t key : pyx_host::kXmlStorageFactoryKeys) {
            pyx::objptr_t<pyx::IObject> face;
            // Each key is answered by the object itself, as the pointer for one interface need not
            // equal the pointer for another.
            ASSERT_EQ(m_factory->QueryInterface(key, reinterpret_cast<void**>(face.Ref().get())),
                      pyx::sOK);
            m_locator.Serve(key, face.get());
        }
        m_files = pyx::GetInterface<pyx::IXmlStorageFactory>(&m_locator);
        m_folder = m_temp.Path();
    }

    // Widens byte by byte, which is right for ASCII paths such as those used with the temporary
    // folder here.
    static std::u16string Wide(const std::string& text)
    {
        return std::u16string(text.begin(), text.end());
    }

    // Declared before the factory and so destroyed after it, since the factory was given its
    // address.
    testsupport::FakeLocator m_locator;
    pyx::objptr_t<pyx::IObject> m_factory;
    pyx::objptr_t<pyx::IXmlStorageFactory> m_files;
    // Provides the folder for files written by a test; m_folder keeps its path as a string for
    // building names.
    testsupport::TempFolder m_temp;
    std::string m_folder;
};

// Pointers to different interfaces of one object may differ, so the stream interface is first
// asked for the file interface and then two pointers of the same type are compared.
TEST_F(XmlFactoryTest, BothFacesAreOneObject)
{
    auto streams = pyx::GetInterface<pyx::IXmlStreamStorageFactory>(&m_locator);
    auto viaStreams = pyx::QueryInterface<pyx::IXmlStorageFactory>(streams.get());
    EXPECT_EQ(viaStreams.get(), m_files.get());
}

// An empty stream is not an error but a new document whose root is named "root". Changes stay in
// memory until Flush writes the whole document to the stream.
TEST_F(XmlFactoryTest, AStreamStorageStartsEmptyAndFlushWritesTheDocument)
{
    string8_t file;
    pyx::objptr_t<pyx::IIO> io;
    ASSERT_EQ(pyx::memory_io::CreateMemoryIO(&file, io.Ref()), pyx::sOK);
    pyx::objptr_t<pyx::IStorage> storage;
    ASSERT_EQ(m_files->CreateXmlStorageFromIO(io.get(), false, storage.Ref()), pyx::sOK);
    EXPECT_EQ(NameOf(storage.get()), "root");
    uint32_t count = 1;
    ASSERT_EQ(storage->GetNodesCount(&count), pyx::sOK);
    EXPECT_EQ(count, 0u);

    const variant_t name{pyx::string16_t(u"web-01")};
    pyx::objptr_t<pyx::IStorage> vm;
    ASSERT_EQ(storage->CreateNode("vm", vm.Ref()), pyx::sOK);
    ASSERT_EQ(vm->SetValue("name", &name, 0), pyx::sOK);
    ASSERT_EQ(storage->Flush(), pyx::sOK);
    // The string given to the stream now holds the text, with a declaration, two blanks of
    // indentation per level and a line break at the end.
    EXPECT_STREQ(file.c_str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<root>\n  <vm name=\"web-01\"/>\n</root>\n");

    // A second flush after a smaller change cuts the stream to the new text.
    ASSERT_EQ(storage->DeleteNode("vm"), pyx::sOK);
    ASSERT_EQ(storage->Flush(), pyx::sOK);
    // The new text is shorter than the first one. If the stream kept its size, the rest of the old
    // document would follow the new root.
    EXPECT_STREQ(file.c_str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root/>\n");

    // The storage keeps its own reference to the stream.
    vm.reset();
    pyx::IIO* raw = io.get();
    // Takes a reference by hand so that the stream can be asked after io lets go. Then the storage
    // and raw are the two holders, and giving up raw must leave a count of 1.
    raw->AddRef();
    io.reset();
    EXPECT_EQ(raw->Release(), 1u);
}

// The root keeps the name found in the document; "root" is used only for a document that has to be
// made.
TEST_F(XmlFactoryTest, AStreamWithADocumentIsRead)
{
    string8_t file("<inventory><vm name=\"a\"/></inventory>");
    pyx::objptr_t<pyx::IIO> io;
    ASSERT_EQ(pyx::memory_io::CreateMemoryIO(&file, io.Ref()), pyx::sOK);
    pyx::objptr_t<pyx::IStorage> storage;
    ASSERT_EQ(m_files->CreateXmlStorageFromIO(io.get(), false, storage.Ref()), pyx::sOK);
    EXPECT_EQ(NameOf(storage.get()), "inventory");
    pyx::objptr_t<pyx::IStorage> vm;
    EXPECT_EQ(storage->GetNode("vm", vm.Ref()), pyx::sOK);
}

// Follows a file through opening, a change and Flush, then checks the text on disk, the
// permissions and the answer for a missing file.
TEST_F(XmlFactoryTest, FileStoragesReadTheFileAndFlushReplacesIt)
{
    const std::string path = m_folder + "/inventory.xml";
    {
        std::ofstream out(path);
        out << "<inventory><vm name=\"a\"/></inventory>";
    }
    // Sets the mode explicitly, since the one a new file gets depends on the umask of the process.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const std::u16string name = Wide(path);
    pyx::objptr_t<pyx::IStorage> storage;
    ASSERT_EQ(m_files->CreateXmlStorageFromFile(name.c_str(), false, storage.Ref()), pyx::sOK);
    pyx::objptr_t<pyx::IStorage> vm;
    // A second node of the same name is appended after the one read from the file, and both appear
    // in the saved text.
    ASSERT_EQ(storage->CreateNode("vm", vm.Ref()), pyx::sOK);
    ASSERT_EQ(storage->Flush(), pyx::sOK);

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<inventory>\n  <vm name=\"a\"/>\n  <vm/>\n</inventory>\n");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // A save that replaces the file with a new one has to carry the mode over; a new file with
    // default permissions would show here.
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the file keeps its permissions";

    const std::u16string missing = Wide(m_folder + "/missing.xml");
    EXPECT_EQ(m_files->CreateXmlStorageFromFile(missing.c_str(), false, storage.Ref()),
              pyx::eFileNotFound);
}

// MakeXmlStorage finds the factory through the locator and returns a storage for Node. The third
// argument names the root that an empty stream is given; it plays no part for a stream with a
// document unless that is what it contains.
TEST_F(XmlFactoryTest, ModulesReadAnswersThroughTheHelper)
{
    string8_t body("<root>\n  <vm>\n    <name>web</name>\n  </vm>\n</root>");
    pyx::objptr_t<pyx::IIO> io;
    ASSERT_EQ(pyx::memory_io::CreateMemoryIO(&body, io.Ref()), pyx::sOK);
    pyx::storage::Node root(pyx::MakeXmlStorage(&m_locator, io.get(), string8_t("root")));
    EXPECT_STREQ(root.GetChild("vm").GetChild("name").GetValue("").c_str(), "web");
    try {
        root.GetChild("vm").GetChild("items");
        FAIL() << "no exception";
    } catch (const pyx::wrappers::XmlStorageException& error) {
        // Messages about missing parts carry the place in the answer, so the position has to
        // survive the way through the factory and the helper.
        EXPECT_EQ(Narrow(error.GetDescriptionText()), "items at node vm (row 2, column 3)");
    }
    // The answer is opened read-only.
    pyx::objptr_t<pyx::IStorage> node;
    EXPECT_EQ(root.GetStorage()->CreateNode("x", node.Ref()), pyx::eAccessDenied);

    // An empty answer is an empty document with the given root.
    string8_t empty;
    // Replaces the stream held by io with one on the empty string; the document opened before is
    // not used from here on.
    ASSERT_EQ(pyx::memory_io::CreateMemoryIO(&empty, io.Ref()), pyx::sOK);
    pyx::storage::Node fresh(pyx::MakeXmlStorage(&m_locator, io.get(), string8_t("root")));
    EXPECT_STREQ(fresh.GetName().c_str(), "root");
    EXPECT_EQ(fresh.GetChildCount(), 0u);
}

// A stream that claims `size` bytes and yields `yields` bytes of '<' in all.
class ClaimingStream final : public pyx::IIO
{
public:
    // The claimed size and the amount delivered are independent, which lets a test build a source
    // that lies about its size in either direction.
    ClaimingStream(uint64_t size, uint64_t yields) : m_size(size), m_left(yields) {}
    // The object lives on the stack of the test, so the counts are constants and Release never
    // deletes it.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
    // Delivers as much as is left and then reports zero bytes with success, which is how the end
    // of the stream is told.
    result_t Read(void* buffer, uint32_t size, uint32_t* read) override
    {
        ++reads;
        // The minimum is taken in 64 bits and is at most size, so the cast back to 32 bits loses
        // nothing even if more than 4 GiB are left.
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(size, m_left));
        std::memset(buffer, '<', count);
        m_left -= count;
        *read = count;
        return pyx::sOK;
    }
    result_t Write(const void*, uint32_t, uint32_t*) override { return pyx::eNotImplemented; }
    result_t Seek(uint32_t, int64_t, uint64_t*) override { return pyx::sOK; }
    result_t GetPosition(uint64_t* position) override
    {
        *position = 0;
        return pyx::sOK;
    }
    result_t GetSize(uint64_t* size) override
    {
        *size = m_size;
        return pyx::sOK;
    }
    result_t SetSize(uint64_t) override { return pyx::eNotImplemented; }
    result_t Flush() override { return pyx::sOK; }
    // Counts calls of Read, including those that yield nothing, so a test can show that a stream
    // was refused on its size alone.
    int reads = 0;

private:
    uint64_t m_size;
    uint64_t m_left;
};

// Tests the limit at two levels: the factory with the real limit of 1 GiB, where the size alone
// must lead to refusal, and the readers with a limit of 1 MiB, where the data can really be
// produced.
TEST_F(XmlFactoryTest, DocumentsAboveTheSizeLimitAreRefused)
{
    constexpr uint64_t kLimit = pyx::kMaxXmlDocumentSize;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::ITracer::IID, &tracer);
    pyx::objptr_t<pyx::IObject> object;
    ASSERT_EQ(pyx_host::CreateXmlStorageFactory(&locator, object.Ref()), pyx::sOK);
    auto streams = pyx::QueryInterface<pyx::IXmlStreamStorageFactory>(object.get());
    auto files = pyx::QueryInterface<pyx::IXmlStorageFactory>(object.get());

    // A stream that says it is too large is not read at all.
    ClaimingStream claimed(kLimit + 1, 0);
    pyx::objptr_t<pyx::IStorage> storage;
    EXPECT_EQ(streams->OpenStorage(&claimed, 1, storage.Ref()), pyx::eInvalidSize);
    EXPECT_EQ(files->CreateXmlStorageFromIO(&claimed, true, storage.Ref()), pyx::eInvalidSize);
    // Neither of the two attempts above may have read, so the check of the size comes before any
    // buffer is filled.
    EXPECT_EQ(claimed.reads, 0);
    EXPECT_TRUE(tracer.Contains("XML storage: the document is larger than 1073741824 bytes"));

    // So is a file, here a sparse one that takes no disk.
    const std::string path = m_folder + "/huge.xml";
    {
        std::ofstream out(path);
    }
    // Extends the empty file to one byte above the limit; the added range reads as zeros and needs
    // no blocks on file systems with sparse files.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kLimit + 1)), 0);
    EXPECT_EQ(files->CreateXmlStorageFromFile(Wide(path).c_str(), true, storage.Ref()),
              pyx::eInvalidSize);
    // A refused document leaves the caller's pointer null, after three attempts with the same
    // variable.
    EXPECT_FALSE(storage);

    // A source that yields more than its size, or has no size at all (a
    // device), is read up to the limit only; the readers take the limit.
    constexpr uint64_t kSmall = 1u << 20;
    std::string bytes;
    // Claims 10 bytes but has 10 MiB to give, so a check of the claimed size passes and the limit
    // has to be kept while reading.
    ClaimingStream growing(10, 10 * kSmall);
    EXPECT_EQ(pyx_host::xml::ReadStream(&growing, bytes, kSmall), pyx::eInvalidSize);
    // Even on failure the buffer holds no more than the limit, which bounds the memory a dishonest
    // source can claim.
    EXPECT_LE(bytes.size(), kSmall);
    // A document of exactly the limit is accepted; the refusal starts one byte above it.
    ClaimingStream exact(kSmall, kSmall);
    EXPECT_EQ(pyx_host::xml::ReadStream(&exact, bytes, kSmall), pyx::sOK);
    EXPECT_EQ(bytes.size(), kSmall);
    // The device reports no useful size and does not end, so without a limit during the read this
    // call would not return.
    EXPECT_EQ(pyx_host::xml::ReadWholeFile("/dev/zero", bytes, kSmall), pyx::eInvalidSize);
    EXPECT_LE(bytes.size(), kSmall);
    testsupport::WriteFile(m_folder + "/limit.xml", std::string(kSmall, ' '));
    EXPECT_EQ(pyx_host::xml::ReadWholeFile(m_folder + "/limit.xml", bytes, kSmall), pyx::sOK);
    // The same file of 1 MiB is one byte too large for a limit lowered by one, which fixes the
    // boundary for files as well.
    EXPECT_EQ(pyx_host::xml::ReadWholeFile(m_folder + "/limit.xml", bytes, kSmall - 1),
              pyx::eInvalidSize);
}

// --- the shared round-trip table ---------------------------------------------------------

testsupport::StorageFactory XmlFactory()
{
    // The name labels the storage in the table, and the function makes a new empty storage per
    // call, so no case sees what another one stored.
    return testsupport::StorageFactory{"Xml", [] { return NewStorage(); }};
}

class XmlStorageRoundTrip : public ::testing::TestWithParam<testsupport::RoundTripParam>
{
};

// The parameter is a pair of factory and case, in the order in which Combine lists them below.
TEST_P(XmlStorageRoundTrip, RestoresWhatWasStored)
{
    EXPECT_TRUE(testsupport::CheckRoundTrip(std::get<0>(GetParam()), std::get<1>(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Xml, XmlStorageRoundTrip,
                         ::testing::Combine(::testing::Values(XmlFactory()),
                                            ::testing::ValuesIn(testsupport::RoundTripCases())),
                         testsupport::RoundTripName);

// The documents stored for the cases, as the storage has always written
// them: "== <case>" lines, each followed by the case's document (a note in
// place of documents above 16 KiB). When the
// environment names VZM_XML_STORED_TEXTS_OUT, the texts written are also
// collected there (to review a deliberate change of the stored form).
constexpr size_t kLargestKeptText = 16 * 1024;
// Ends with a line break because StoredText adds one to each line it reads; the note read from the
// file then equals this text.
const char* const kNotKept = "(larger than 16 KiB: not kept)\n";

// Returns the document kept for a case. The file is parsed once, on the first call, into a map
// from case name to text: the lines "== a" and "<root/>" give the entry "a" with "<root/>" and a
// line break. Lines before the first header are dropped.
std::string StoredText(const std::string& name)
{
    static const std::map<std::string, std::string> texts = [] {
        std::map<std::string, std::string> parsed;
        std::istringstream in(testsupport::ReadFile(VZM_XML_STORED_TEXTS));
        std::string line;
        // Points at the text being collected inside the map. Nodes of a std::map do not move, so
        // the pointer stays valid while entries are added.
        std::string* current = nullptr;
        while (std::getline(in, line)) {
            if (line.compare(0, 3, "== ") == 0)
                current = &parsed[line.substr(3)];
            else if (current)
                *current += line + "\n";
        }
        return parsed;
    }();
    const auto found = texts.find(name);
    // An unknown case yields a text that no saved document equals, so a case without a kept
    // document fails instead of passing unnoticed.
    return found == texts.end() ? std::string("(no document kept)") : found->second;
}

// Does nothing unless the environment names a file. Each case appends its own part in the format
// StoredText reads, so the output can take the place of the kept file; as nothing is cleared, a
// new collection should start without an old file.
void CollectStoredText(const std::string& name, const std::string& text)
{
    if (const char* path = std::getenv("VZM_XML_STORED_TEXTS_OUT")) {
        std::ofstream out(path, std::ios::app | std::ios::binary);
        out << "== " << name << "\n" << (text.size() > kLargestKeptText ? kNotKept : text);
    }
}

// The same table through the text of a file: stored, written, parsed again
// and read back, with the serializer the host serves under both keys.
class XmlTextRoundTrip : public ::testing::TestWithParam<testsupport::RoundTripCase>
{
};

// Takes an object through serializer, tree, text, second tree and back, and checks the text in the
// middle against the kept one. Reading back alone would not notice a change of format made on both
// sides, though files written earlier would suffer from it.
TEST_P(XmlTextRoundTrip, RestoresWhatWasStoredThroughTheText)
{
    const testsupport::RoundTripCase& c = GetParam();
    if (PYX_FAILED(c.storeResult))
        GTEST_SKIP() << "a case that fails to store has no text";
    // Registry and locator are made for this test alone, and the descriptors are registered before
    // the serializer is created and used.
    testsupport::SerializationServices services;
    for (const pyx::SerObjDescriptorEntry* entry : testsupport::rt::AllDescriptors())
        services.registry.Register(entry);
    {
        // The local references end with this block; afterwards the serializer is reached through
        // the locator only.
        pyx::objptr_t<pyx::IObject> service;
        ASSERT_EQ(pyx_host::CreateStorageSerializerService(&services.locator, service.Ref()),
                  pyx::sOK);
        for (pyx::iid_t key : pyx_host::kStorageSerializerKeys) {
            pyx::objptr_t<pyx::IObject> face;
            ASSERT_EQ(service->QueryInterface(key, reinterpret_cast<void**>(face.Ref().get())),
                      pyx::sOK);
            services.locator.Serve(key, face.get());
        }
    }
    auto serializer = pyx::GetInterface<pyx::IStorageSerializer2>(&services.locator);
    auto plain = pyx::GetInterface<pyx::IStorageSerializer>(&services.locator);
    // Both sides are brought to the same interface and then to IObject before the pointers are
    // compared, so equality means that one object stands behind both keys.
    EXPECT_EQ(static_cast<pyx::IObject*>(plain.get()),
              static_cast<pyx::IObject*>(
                  pyx::QueryInterface<pyx::IStorageSerializer>(serializer.get()).get()));

    pyx::anydescrptr_holder_t<void> stored;
    // The holder takes over the new object together with its descriptor and allocator, since it
    // needs both to destroy it. The same allocator must be given that Create used.
    stored.Take(c.descriptor->helper->Create(nullptr, testsupport::rt::FixtureAllocator()),
                c.descriptor, testsupport::rt::FixtureAllocator());
    c.fill(stored.get());
    auto storage = NewStorage();
    ASSERT_EQ(serializer->Serialize(pyx::anydescrptr_t<void>(stored.get(), c.descriptor),
                                    storage.get(), c.flags, nullptr),
              pyx::sOK);
    const std::string text = Save(storage.get());
    // Collected before the comparison and before the assertions below, so a changed document is
    // gathered even when the test then fails.
    CollectStoredText(c.name, text);
    // Uses the same bound as CollectStoredText, so a text of exactly 16384 bytes is still compared
    // in full and a longer one must have the note in its place.
    if (text.size() > kLargestKeptText)
        EXPECT_EQ(StoredText(c.name), kNotKept);
    else
        EXPECT_EQ(text, StoredText(c.name))
            << "the document differs from the one kept in " VZM_XML_STORED_TEXTS
               "; files written before would be read differently";
    auto reread = Parse(text);
    ASSERT_TRUE(reread) << text;

    // Starts without an object: the descriptor tells the kind, and Deserialize creates the object
    // and leaves it in target along with the allocator it used.
    pyx::anydescrptr_t<void> target(nullptr, c.descriptor);
    ASSERT_EQ(serializer->Deserialize(target, reread.get(), c.flags, nullptr), pyx::sOK) << text;
    pyx::anydescrptr_holder_t<void> restored;
    // From here the holder owns the restored object and frees it with the allocator that target
    // reports, which need not be the one of the fixture.
    restored.Take(target.get(), c.descriptor, target.allocator());
    EXPECT_TRUE(c.same(stored.get(), restored.get())) << text;
}

INSTANTIATE_TEST_SUITE_P(Xml, XmlTextRoundTrip, ::testing::ValuesIn(testsupport::RoundTripCases()),
                         [](const ::testing::TestParamInfo<testsupport::RoundTripCase>& info) {
                             // GoogleTest accepts only ASCII letters, digits and underscores in
                             // such names, so other characters become "_", for example "a b" turns
                             // into "a_b". Case names must stay distinct after this, as duplicate
                             // test names are refused.
                             std::string name;
                             for (char ch : info.param.name)
                                 name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch
                                                                                             : '_');
                             return name;
                         });

} // namespace
