// The dictionary file reader: lines, entries, blocks, positions of errors and
// strict UTF-8.
#include "engine_fixture.h"

#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace loc_dict;
using namespace loc_dict::detail;
using loc_dict_test::Narrow;

// Tells a key that is absent from one whose value is empty, a difference several rows below depend
// on.
std::string Value(const LocDictImpl& engine, const std::u16string& key)
{
    std::u16string value;
    if (!engine.GetString(key, value))
        return "<missing>";
    return Narrow(value);
}

// A file may appear in several rows, each checking another key of it.
struct EntryRow
{
    const char* file;
    const char16_t* key;
    const char* value;
};

TEST(FileReader, ReadsEntries)
{
    // Blanks vanish from a key altogether, so "  a b " gives "ab", while a value loses just its
    // leading ones and keeps "c d  ". The first "=" splits the line. A repeated key takes the last
    // value. CR, LF and CRLF each end a line. A byte order mark is dropped, but U+FF01, which
    // starts with the same byte EF, stays part of the key.
    const EntryRow rows[] = {
        {"greeting = Hello, {name}!", u"greeting", "Hello, {name}!"},
        {"  a b = c d  ", u"ab", "c d  "},
        {"x=a=b", u"x", "a=b"},
        {"key", u"key", ""},
        {"key =", u"key", ""},
        {"key =   ", u"key", ""},
        {"k = 1\nk = 2", u"k", "2"},
        {"a=1\r\nb=2\rc=3\nd=4", u"d", "4"},
        {"a=1\r\nb=2\rc=3\nd=4", u"b", "2"},
        {"\xEF\xBB\xBFkey=v", u"key", "v"},
        {"\xEF\xBC\x81key=v", u"\uFF01key", "v"},
        {"#comment = kept", u"#comment", "kept"},
        {"[section]", u"[section]", ""},
        {"k=%n{1=a}% 50%", u"k", "%n{1=a}% 50%"},
        {"a=1\n\nb=2\n", u"b", "2"},
        {"a=1\n   \nb=2\n", u"b", "2"},
        {"a=1\n= x\nb=2\n", u"b", "2"},
        {"a=1\nkey   \nb=2\n", u"key", ""},
        {"a=1\nkey   \nb=2\n", u"b", "2"},
        {"Foo {x} trailing\nb=2\n", u"b", "2"},
    };
    for (const EntryRow& row : rows) {
        // A new engine per row, since entries stay in an engine across loads and could satisfy a
        // later row.
        LocDictImpl engine;
        loc_dict_test::Load(engine, row.file);
        EXPECT_EQ(Value(engine, row.key), row.value) << row.file;
    }
    LocDictImpl empty;
    loc_dict_test::Load(empty, "");
    loc_dict_test::Load(empty, "\xEF\xBB\xBF");
    // Neither an empty file nor one with just a byte order mark is an error, and neither creates
    // an entry under the empty key.
    EXPECT_EQ(Value(empty, u""), "<missing>");
}

TEST(FileReader, SkippedLinesAreTracedAndReadingGoesOn)
{
    testsupport::RecordingTracer tracer;
    LocDictImpl engine;
    const std::string text = "a=1\n  \nb=2\n=x\nc=3\n";
    // The text comes from memory; the name is not opened and serves for messages.
    engine.ParseStream(text.data(), text.size(), "dir/a.conf", &tracer);
    EXPECT_EQ(Value(engine, u"c"), "3");
    const auto lines = tracer.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 500u);
    EXPECT_NE(lines[0].text.find("file dir/a.conf line 2"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[1].text.find("line 4"), std::string::npos) << lines[1].text;
}

TEST(FileReader, HandsBlocksToTheirReaders)
{
    LocDictImpl engine;
    loc_dict_test::Load(engine, "a=1\n\nPlural-Forms {\n[n==1] = 0;\n = 1\n}\n"
                                "DateTime{YYYY}\nTime{hh}\n"
                                "datetime {x}\nColours {red}\n Plural-Forms {= 5}\nb=2\n");
    // Shows that blanks and line ends inside the block are kept: the result of the condition is "
    // 0", and the last part still has its newline. The later " Plural-Forms {= 5}" has not
    // replaced this rule.
    EXPECT_EQ(loc_dict_test::Describe(engine.PluralRule()),
              "Plural-Forms{[L(13,n,1)]=' 0';text:'\\n '=' 1\\n'}");
    EXPECT_TRUE(engine.DateTimeFormatOf().has_value());
    EXPECT_FALSE(engine.DateFormat().has_value()); // "DateTime" never sets it
    EXPECT_TRUE(engine.TimeFormat().has_value());
    // An unknown block such as "Colours" does not stop the reader.
    EXPECT_EQ(Value(engine, u"b"), "2");
}

TEST(FileReader, DateFormatBlockWithAnotherNameFailsItsReader)
{
    LocDictImpl engine;
    // The name begins like "Date", so the date reader gets the block and expects the name to end
    // there. "Date" fills columns 1 to 4 and the "F" in column 5 is the failure. The file is empty
    // because that reader sees the block's text alone.
    const std::string text = "DateFormat {DD}\n";
    try {
        engine.ParseStream(text.data(), text.size(), "a.conf", nullptr);
        ADD_FAILURE() << "accepted";
    } catch (const ExpectationFailure& failure) {
        EXPECT_TRUE(failure.file().empty());
        EXPECT_EQ(failure.column(), 5);
    }
}

struct ErrorRow
{
    const char* file;
    int32_t line;
    int32_t column;
    const char16_t* lineText;
};

TEST(FileReader, BlockErrorsCarryTheirPosition)
{
    const ErrorRow rows[] = {
        {"Name {}", 1, 7, u"Name {}"},      {"Name { }", 1, 7, u"Name { }"},
        {"a=1\nName {", 2, 7, u"Name {"},   {"a=1\nName { x\ny", 3, 2, u"y"},
        {"\tName {}", 1, 11, u"\tName {}"}, {"a=1\r\nb=2\rName {}", 3, 7, u"Name {}"},
    };
    for (const ErrorRow& row : rows) {
        LocDictImpl engine;
        const std::string text = row.file;
        try {
            engine.ParseStream(text.data(), text.size(), "a.conf", nullptr);
            ADD_FAILURE() << "accepted " << row.file;
        } catch (const ExpectationFailure& failure) {
            EXPECT_EQ(failure.line(), row.line) << row.file;
            EXPECT_EQ(failure.column(), row.column) << row.file;
            // The text is the whole line of the error, not the rest from the error on, and it
            // keeps its tab.
            EXPECT_EQ(failure.text(), row.lineText) << row.file;
            EXPECT_EQ(failure.file(), "a.conf");
        }
    }
}

TEST(FileReader, ParseErrorTextNamesFileLineAndColumn)
{
    LocDictImpl engine;
    const std::string text = "a=1\nb=2\nX  {}\n";
    try {
        engine.ParseStream(text.data(), text.size(), "a.conf", nullptr);
        ADD_FAILURE() << "accepted";
    } catch (const ExpectationFailure& failure) {
        // The blanks before the brace are counted: X is 1, the brace is 4 and the error after it
        // is 5. The two spaces after "at" belong to the expected text.
        EXPECT_EQ(failure.ParseErrorText(),
                  "parse error at  file a.conf line 3 column 5'X  {}'     ^- here");
    }
}

TEST(FileReader, ColumnsCountSurrogatePairsAsTwo)
{
    LocDictImpl engine;
    const std::string text = "\xF0\x9F\x98\x80 {}";
    try {
        engine.ParseStream(text.data(), text.size(), "a.conf", nullptr);
    } catch (const ExpectationFailure& failure) {
        // U+1F600 is not a letter: this line is an entry, not a block.
        ADD_FAILURE() << failure.ParseErrorText();
    }
    // As an entry without "=" the whole line becomes the key, minus its blank, with an empty
    // value.
    EXPECT_EQ(Value(engine, u"\U0001F600{}"), "");

    const std::string block = "X\xF0\x9F\x98\x80 {}";
    // The block name stops at the pair; the line is an entry.
    EXPECT_NO_THROW(engine.ParseStream(block.data(), block.size(), "a.conf", nullptr));
    // The block's content may hold such a pair and a line end. The first "}" closes the block, and
    // the second one behind it does no harm.
    const std::string pair = "Xy {\xF0\x9F\x98\x80\n}}";
    LocDictImpl second;
    EXPECT_NO_THROW(second.ParseStream(pair.data(), pair.size(), "a.conf", nullptr));
    const std::string after = "a=\xF0\x9F\x98\x80\nName {";
    try {
        second.ParseStream(after.data(), after.size(), "a.conf", nullptr);
        ADD_FAILURE();
    } catch (const ExpectationFailure& failure) {
        EXPECT_EQ(failure.column(), 7);
    }
}

TEST(FileReader, InvalidUtf8EndsReadingAndKeepsWhatCameBefore)
{
    // In order: a lead byte without its continuation, an overlong form of NUL, the surrogate
    // U+D800, a value above U+10FFFF, and a sequence cut off by the end of the input.
    const char* broken[] = {"\xC3\x41", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"};
    for (const char* bytes : broken) {
        LocDictImpl engine;
        const std::string text = std::string("a=1\nb=2\nc=") + bytes;
        try {
            engine.ParseStream(text.data(), text.size(), "a.conf", nullptr);
            ADD_FAILURE() << "accepted";
        } catch (const std::range_error& error) {
            EXPECT_STREQ(error.what(),
                         "Invalid UTF-8 sequence encountered while trying to encode UTF-32 "
                         "character");
        }
        // Reading is not all or nothing. Entries finished before the bad bytes stay in the engine,
        // while the entry that contains them is not added, not even in part.
        EXPECT_EQ(Value(engine, u"a"), "1");
        EXPECT_EQ(Value(engine, u"b"), "2");
        EXPECT_EQ(Value(engine, u"c"), "<missing>");
    }
}

} // namespace
