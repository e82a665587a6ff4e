// The dictionary client: opening, texts by key, the formatter's grammar and
// the lines appended to a message list.
#include <text_catalog/helpers.h>

#include <pyx/exceptions.h>
#include <testsupport/fake_locator.h>
#include <testsupport/memory_text_catalog.h>
#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

namespace {

using vzm::text_catalog::DictionaryClient;
using vzm::text_catalog::MessageList;
using vzm::text_catalog::ParamsFormatter;
using vzm::text_catalog::ReportLine;

pyx::types::string16_t U16(const std::u16string& text)
{
    return pyx::types::string16_t(text.data(), static_cast<uint32_t>(text.size()));
}
std::u16string Std(const pyx::types::string16_t& text)
{
    return std::u16string(text.data(), text.size());
}
std::string Narrow(const pyx::types::string16_t& text)
{
    return std::string(text.data(), text.data() + text.size());
}

class DictionaryClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        locator.Serve(pyx::ITracer::IID, &tracer);
        locator.Serve(vzm::ITextCatalogProvider::IID, &provider);
        provider.dictionaries[u"conv"] = &dictionary;
        dictionary.texts[u"KEY"] = u"Profile %PROFILE_NAME% corrected";
        dictionary.texts[u"PLAIN"] = u"Nothing to fill";
    }

    testsupport::RecordingTracer tracer;
    testsupport::MemoryTextCatalog dictionary;
    testsupport::MemoryTextCatalogProvider provider;
    testsupport::FakeLocator locator;
};

template <class E, class F> std::string Thrown(F&& f, pyx::result_t* code = nullptr)
{
    try {
        f();
    } catch (const E& e) {
        if (code)
            *code = e.GetCode();
        return Narrow(e.GetDescriptionText());
    }
    return "<nothing thrown>";
}

TEST_F(DictionaryClientTest, OpensReadsAndFormats)
{
    DictionaryClient client(&locator);
    EXPECT_FALSE(client.IsOpen());
    client.Open(U16(u"conv"));
    EXPECT_TRUE(client.IsOpen());
    EXPECT_EQ(Std(client.GetString("PLAIN")), u"Nothing to fill");
    const auto text =
        client.MakeFormatter("KEY").AddParameter(u"PROFILE_NAME", U16(u"Main")).Format();
    EXPECT_EQ(Std(text), u"Profile Main corrected");
}

TEST_F(DictionaryClientTest, FailuresCarryTheCodeAndTheirText)
{
    pyx::result_t code = 0;
    {
        DictionaryClient client(&locator);
        EXPECT_EQ(
            Thrown<pyx::CheckResultFailedException>([&] { client.Open(U16(u"absent")); }, &code),
            "Can`t get default ITextCatalog [dict_id=absent]");
        EXPECT_EQ(code, pyx::eFileNotFound);
        client.Open(U16(u"conv"));
        EXPECT_EQ(
            Thrown<pyx::CheckResultFailedException>([&] { client.GetString("MISSING"); }, &code),
            "Can`t get string for key [MISSING]");
        EXPECT_EQ(code, pyx::eNotFound);
    }
    locator.FailWith(vzm::ITextCatalogProvider::IID, pyx::eInterfaceNotSupported);
    DictionaryClient client(&locator);
    EXPECT_EQ(Thrown<pyx::CheckResultFailedException>([&] { client.Open(U16(u"conv")); }, &code),
              "Can`t get ITextCatalogProvider");
    EXPECT_EQ(code, pyx::eInterfaceNotSupported);
}

TEST(ParamsFormatter, FillsParametersBetweenPercentSigns)
{
    struct Row
    {
        std::u16string pattern;
        bool withParameter;      // PROFILE_NAME = Main, NAME = x
        std::u16string expected; // empty: throws
        std::string missing;     // the name in the exception
    };
    const Row rows[] = {
        {u"Profile %PROFILE_NAME%: 100%% done", true, u"Profile Main: 100% done", ""},
        {u"No parameters here", false, u"No parameters here", ""},
        {u"No parameters here", true, u"No parameters here", ""},
        {u"%%", false, u"%", ""},
        {u"ends in %", false, u"ends in %", ""},
        {u"%NAME", true, u"x", ""},
        {u"unclosed %NAME", false, u"", "NAME"},
        {u"%PROFILE_NAME%", false, u"", "PROFILE_NAME"},
        {u"%OTHER%", true, u"", "OTHER"},
        {u"%profile_name%", true, u"", "profile_name"},
        {u"%PROFILE_NAME%%NAME%", true, u"Mainx", ""},
        {u"", false, u"", ""},
    };
    for (const Row& row : rows) {
        ParamsFormatter formatter(nullptr, U16(row.pattern));
        if (row.withParameter)
            formatter.AddParameter(u"PROFILE_NAME", U16(u"Main")).AddParameter(u"NAME", u"x");
        if (row.missing.empty()) {
            EXPECT_EQ(Std(formatter.Format()), row.expected) << Narrow(U16(row.pattern));
            continue;
        }
        pyx::result_t code = 0;
        EXPECT_EQ(Thrown<pyx::InvalidArgumentException>([&] { formatter.Format(); }, &code),
                  "ParamsFormatter: Parameter not found: " + row.missing);
        EXPECT_EQ(code, pyx::eInvalidArgument);
    }
    ParamsFormatter numbers(nullptr, U16(u"level %L%"));
    EXPECT_EQ(Std(numbers.AddParameter(u"L", 4294967294u).Format()), u"level 4294967294");
}

TEST(ReportLine, AppendsOneEntryOnlyToAList)
{
    MessageList messages;
    ReportLine(&messages) << U16(u"one") << U16(u" line");
    ReportLine(nullptr) << U16(u"lost");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(Std(messages[0]), u"one line");
    // A line whose text cannot be built adds nothing.
    EXPECT_THROW(ReportLine(&messages) << ParamsFormatter(nullptr, U16(u"%X%")),
                 pyx::InvalidArgumentException);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(DictionaryClientTest, ALineThatCannotBeLocalizedIsItsKey)
{
    DictionaryClient client(&locator);
    client.Open(U16(u"conv"));
    MessageList messages;
    vzm::text_catalog::AppendLocalizedLine(client, &messages, "KEY",
                                           {{u"PROFILE_NAME", U16(u"P")}});
    vzm::text_catalog::AppendLocalizedLine(client, &messages, "MISSING");
    vzm::text_catalog::AppendLocalizedLine(client, &messages, "KEY"); // parameter not passed
    vzm::text_catalog::AppendLocalizedLine(client, nullptr, "MISSING");
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(Std(messages[0]), u"Profile P corrected");
    EXPECT_EQ(Std(messages[1]), u"MISSING");
    EXPECT_EQ(Std(messages[2]), u"KEY");
    size_t traced = 0;
    for (const auto& line : tracer.Lines())
        if (line.level == 300 && line.text.find("cannot be localized") != std::string::npos)
            ++traced;
    EXPECT_EQ(traced, 2u);
}

} // namespace
