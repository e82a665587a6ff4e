#include "utils/simple_ini_parser.h"

#include <pyx/exceptions.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <map>

namespace {

using framework::utils::CreateSimpleIniParser;

class SimpleIniParserTest : public ::testing::Test
{
protected:
    boost::shared_ptr<framework::utils::SimpleIniParser> Parse(const std::string& text)
    {
        const std::string path = folder / "test.ini";
        testsupport::WriteFile(path, text);
        return CreateSimpleIniParser(std::u16string(path.begin(), path.end()));
    }

    testsupport::TempFolder folder;
};

using Tables = std::map<std::u16string, std::map<std::u16string, std::u16string>>;

Tables TablesOf(const framework::utils::SimpleIniParser& parser)
{
    Tables tables;
    for (const std::u16string& name : parser.GetSectionNames()) {
        const auto section = parser.GetSection(name);
        for (const std::u16string& key : section.GetKeyNames())
            tables[name][key] = section.GetValue(key);
    }
    return tables;
}

TEST_F(SimpleIniParserTest, SectionsKeysAndComments)
{
    const auto parser = Parse("top=1\n"
                              "[ global ] ; the product\n"
                              "Product = VZM ; name\n"
                              "Version=5.0=beta\n"
                              "#hash=1\n"
                              "a.b=2\n"
                              "empty=\n"
                              "blank= ;comment\n"
                              "[bad name]\n"
                              "after=3\n"
                              "[only-comments]\n"
                              "; nothing\n"
                              "[win]\r\n"
                              "@=t(qtdialog) ; x\r\n"
                              "@=t(second)\r\n");
    EXPECT_EQ((std::vector<std::u16string>{u"", u"global", u"win"}), parser->GetSectionNames());
    EXPECT_EQ(u"1", parser->GetSection(u"").GetValue(u"top"));
    const auto global = parser->GetSection(u"global");
    // The value's end is trimmed: the blank before the comment goes.
    EXPECT_EQ(u"VZM", global.GetValue(u"Product"));
    EXPECT_EQ(u"5.0=beta", global.GetValue(u"Version"));
    EXPECT_EQ(u"3", global.GetValue(u"after"));
    EXPECT_EQ((std::vector<std::u16string>{u"Product", u"Version", u"after"}),
              global.GetKeyNames());
    EXPECT_TRUE(parser->GetSection(u"only-comments").GetKeyNames().empty());
    EXPECT_EQ(u"t(second)", parser->GetSection(u"win").GetValue(u"@"));
    EXPECT_THROW(global.GetValue(u"missing"), std::out_of_range);
    std::u16string value = u"kept";
    EXPECT_FALSE(global.TryGetValue(u"missing", value));
    EXPECT_EQ(u"kept", value);
    EXPECT_TRUE(global.TryGetValue(u"Product", value));
    EXPECT_EQ(u"VZM", value);
}

TEST_F(SimpleIniParserTest, MissingFileRaisesTheOpenError)
{
    const std::string path = folder / "none.ini";
    try {
        CreateSimpleIniParser(std::u16string(path.begin(), path.end()));
        ADD_FAILURE() << "no error";
    } catch (const pyx::CheckFailedException& e) {
        const pyx::string16_t text = e.GetDescription();
        const std::u16string expected = u"SimpleIniParserImpl: failed to open ini file: " +
                                        std::u16string(path.begin(), path.end());
        EXPECT_EQ(expected, std::u16string(text.data(), text.size()));
    }
}

TEST_F(SimpleIniParserTest, NonAsciiTextIsDecodedFromUtf8)
{
    const auto parser = Parse("[\xD0\xBE\xD0\xBA\xD0\xBD\xD0\xBE]\nkey=\xE2\x82\xAC\n");
    EXPECT_EQ(u"\u20AC", parser->GetSection(u"\u043E\u043A\u043D\u043E").GetValue(u"key"));
}

} // namespace

// The bytes of a file parsed in memory read as the file does.
TEST_F(SimpleIniParserTest, TextInMemoryReadsAsTheFile)
{
    for (const char* text : {"", "top=1\n[a]\nk = v ; c\n[bad name]\nx=2", "[w]\r\n@=t(q)\r\n",
                             "\xD0\xBE=\xE2\x82\xAC\n\xFF\xFE=broken\n"}) {
        const auto fromText = framework::utils::CreateSimpleIniParserFromText(text);
        EXPECT_EQ(TablesOf(*Parse(text)), TablesOf(*fromText)) << text;
    }
}
