// The localization service over the real lexicon_host.so of the plug-in
// folder, with a skin of the test's own.
#include "framework/localizer/localizer.h"
#include "framework/localizer/tests/localization_fixture.h"
#include "resourceprovider/tests/pieces_stream.h"

#include "framework/tests/service_host_fixture.h"

#include <base_services.h>
#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/textconv.h>
#include <testsupport/temp_env.h>
#include <win32/module.h>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using framework::localization::ILocalizer;
using framework::localization::IParamResolver;
using localizertest::LocalizationTest;
using localizertest::N;
using localizertest::PluginFolder;
using localizertest::TableResolver;
using localizertest::W;
namespace services = framework::services;

// The factory exists only between Init and FreeLocalization. Outside that span CreateLocalizer
// breaks a contract whose message quotes the failed expression.
TEST_F(LocalizationTest, NoFactoryBeforeInitAndAfterFree)
{
    EXPECT_FALSE(services::GetLocalizerFactory());
    try {
        services::CreateLocalizer("policy");
        FAIL() << "no factory";
    } catch (const code_contracts::RequireViolationException& error) {
        EXPECT_NE(std::string(error.what()).find("GetLocalizerFactory()"), std::string::npos);
    }
    Init();
    EXPECT_TRUE(services::GetLocalizerFactory());
    services::FreeLocalization();
    EXPECT_FALSE(services::GetLocalizerFactory());
}

TEST_F(LocalizationTest, MissingLibraryNamesItsPath)
{
    try {
        // The skin folder stands in as the plug-in folder: it exists but holds no library, so the
        // load itself fails.
        services::InitLocalization(GetServiceLocator(), W(m_skin.Path()), W(m_skin.Path()), "ru");
        FAIL() << "no library";
    } catch (const pyx::CheckResultFailedException& error) {
        EXPECT_NE(
            N(pyx::text::ToStdWstring(error.GetDescription())).find("Failed to open library: "),
            std::string::npos);
    }
    // A failed start must not leave a half-made factory behind.
    EXPECT_FALSE(services::GetLocalizerFactory());
}

// A scope keeps the resolver it was first created with. Later callers get the same object, and the
// resolver they pass is dropped without being asked.
TEST_F(LocalizationTest, ScopesAreCachedAndTheSecondResolverIsNotUsed)
{
    Init("en");
    auto first =
        boost::make_shared<TableResolver>(std::map<std::string, std::string>{{"user", "A"}});
    auto second =
        boost::make_shared<TableResolver>(std::map<std::string, std::string>{{"user", "B"}});
    auto factory = services::GetLocalizerFactory();
    auto one = factory->CreateLocalizer("policy", first);
    auto two = factory->CreateLocalizer("policy", second);
    EXPECT_EQ(one, two);
    EXPECT_EQ(one->GetString(u"greet"), u"Hello, A!");
    // The "A" above could also come from a resolver asked after a failure of the other; the empty
    // list rules that out.
    EXPECT_TRUE(second->asked.empty());
    // The empty scope is a scope of its own.
    auto empty = services::CreateLocalizer("");
    EXPECT_NE(empty, one);
    EXPECT_EQ(empty->GetString(u"k"), u"empty scope");
    EXPECT_EQ(services::CreateLocalizer(""), empty);
}

// A missing text never throws: it reads as empty and leaves one trace. A text missing only in the
// chosen language is no failure and comes from English.
TEST_F(LocalizationTest, MissingTextsAreEmptyAndTraced)
{
    Init();
    auto localizer = services::CreateLocalizer("policy");
    EXPECT_EQ(localizer->GetString(u"title"), W("Политика"));
    EXPECT_EQ(localizer->GetString(u"en_only"), u"English");

    // Forgets the traces so far, so the count below belongs to the next call alone.
    m_base.Clear();
    EXPECT_EQ(localizer->GetString(u"missing"), u"");
    auto traced = m_base.Find("Failed to get string for key 'missing', error: ");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].level, 300u);
    EXPECT_NE(traced[0].text.find("Violated argument 'rc'"), std::string::npos);
    EXPECT_NE(traced[0].text.find("Cannot get string for key, error: "), std::string::npos);

    m_base.Clear();
    // A missing first key is silent when the fallback key has a text.
    EXPECT_EQ(localizer->GetString(u"missing", u"title"), W("Политика"));
    EXPECT_FALSE(m_base.Traced("Failed to get string"));
    // With both keys missing there is still a single trace, and it names the fallback key.
    EXPECT_EQ(localizer->GetString(u"missing", u"also_missing"), u"");
    EXPECT_EQ(m_base.Find("Failed to get string").size(), 1u);
    EXPECT_TRUE(m_base.Traced("Failed to get string for key 'also_missing'"));
}

// A localizer made without a resolver gets one that throws on use. The text still arrives, with
// the placeholder left in it, percent signs included.
TEST_F(LocalizationTest, ParametersWithoutAResolverTraceTheNullResolver)
{
    Init("en");
    auto localizer = services::CreateLocalizer("policy");
    m_base.Clear();
    EXPECT_EQ(localizer->GetString(u"greet"), u"Hello, %user%!");
    auto traced = m_base.Find("Cannot resolve key 'user', error: ");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_NE(traced[0].text.find("unexpected usage of NullParamResolver"), std::string::npos);

    TableResolver resolver(std::map<std::string, std::string>{{"user", "Ann"}});
    EXPECT_EQ(localizer->GetString(u"greet", resolver), u"Hello, Ann!");
    // The resolver serves the fallback text as well as the text of the first key.
    EXPECT_EQ(localizer->GetString(u"missing", u"greet", resolver), u"Hello, Ann!");
    // The call's resolver is gone after the call.
    EXPECT_EQ(localizer->GetString(u"greet"), u"Hello, %user%!");
}

// A resolver may call the same localizer again with another resolver. When that inner call
// returns, the outer resolver must be back in force for the remaining placeholders.
TEST_F(LocalizationTest, NestedCallsRestoreTheOuterResolver)
{
    Init("en");
    auto localizer = services::CreateLocalizer("policy");
    TableResolver inner(std::map<std::string, std::string>{{"user", "in"}});
    TableResolver outer(std::map<std::string, std::string>{});
    // For "[%inner%|%user%]" the first name runs a nested call that turns "<%user%>" into "<in>"
    // through the inner table. The second name must reach this hook again and give "out"; were the
    // inner resolver still set, it would give "in".
    outer.hook = [&](const std::u16string& name) -> std::u16string {
        if (name == u"inner")
            return localizer->GetString(u"inner", inner);
        return u"out";
    };
    EXPECT_EQ(localizer->GetString(u"outer", outer), u"[<in>|out]");
    // The nested %user% is not in this list, as it went to the inner resolver.
    EXPECT_EQ(outer.asked, (std::vector<std::string>{"inner", "user"}));

    // Restored also when the inner call's resolver throws.
    TableResolver throwing(std::map<std::string, std::string>{});
    outer.hook = [&](const std::u16string& name) -> std::u16string {
        if (name == u"inner")
            return localizer->GetString(u"inner", throwing);
        return u"out";
    };
    // The inner text keeps its %user% because its table is empty. It also shows that a resolved
    // value is not expanded again, which would have given "<out>".
    EXPECT_EQ(localizer->GetString(u"outer", outer), u"[<%user%>|out]");
}

TEST_F(LocalizationTest, AnUnrecognisedLanguageUsesEnglish)
{
    Init("xx");
    // Cleared after Init, so the one trace expected below comes from creating the localizer or
    // from its first text.
    m_base.Clear();
    auto localizer = services::CreateLocalizer("policy");
    EXPECT_EQ(localizer->GetString(u"title"), u"Policy");
    auto traced = m_base.Find("Unrecognized culture 'xx', default 'en' culture will be used.");
    ASSERT_EQ(traced.size(), 1u);
    // The culture fallback has a level of its own, not the 300 of a failed lookup.
    EXPECT_EQ(traced[0].level, 500u);
}

TEST_F(LocalizationTest, StreamsAndReadStream)
{
    Init();
    auto localizer = services::CreateLocalizer("policy");
    // The language is Russian, yet the file lies in the neutral folder, so streams are found there
    // too.
    EXPECT_EQ(localizer->ReadStream(u"decl/a.txt"), "abc");
    // An empty resource is a valid answer, unlike a missing one, which raises below.
    EXPECT_EQ(localizer->ReadStream(u"decl/empty.txt"), "");

    m_base.Clear();
    pyx::objptr_t<pyx::IIO> stream;
    // The two calls differ on a missing resource: GetStream traces and leaves the pointer null,
    // ReadStream throws.
    localizer->GetStream(u"decl/none.txt", stream);
    EXPECT_FALSE(stream);
    auto traced = m_base.Find("Failed to get stream for key 'decl/none.txt', error: ");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_NE(traced[0].text.find("Cannot get resource for key: "), std::string::npos);
    try {
        localizer->ReadStream(u"decl/none.txt");
        FAIL() << "missing resource";
    } catch (const pyx::CheckFailedException& error) {
        EXPECT_NE(N(pyx::text::ToStdWstring(error.GetDescription())).find("open file failed: "),
                  std::string::npos);
    }
}

// ReadStream's reading: a stream that hands over its bytes in pieces is read
// whole; one that ends before its size, or fails on the way, raises.
TEST(ReadWholeStreamTest, PiecesArriveWholeAndShortOrFailedReadsRaise)
{
    // 10000 is no multiple of 7: 1428 full pieces give 9996 bytes and the last one brings 4, so a
    // short final piece is covered.
    const std::string text(10000, 'x');
    const struct
    {
        // npos in failAt marks a row without a read error. The fourth row announces 10001 bytes
        // but has 10000, so it ends early; the fifth fails at 5000, halfway through.
        size_t piece, failAt, size;
        const char* failure; // null: the text read whole
    } cases[] = {
        {1, std::string::npos, std::string::npos, nullptr},
        {7, std::string::npos, std::string::npos, nullptr},
        {text.size(), std::string::npos, std::string::npos, nullptr},
        {7, std::string::npos, text.size() + 1, "read failed (wrong read size): decl/x.js"},
        {1000, 5000, std::string::npos, "read failed: decl/x.js"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.piece);
        resourcetest::PiecesStream stream(text, row.piece, row.failAt, row.size);
        if (!row.failure) {
            EXPECT_EQ(framework::localization::ReadWholeStream(stream, u"decl/x.js"), text);
            continue;
        }
        try {
            framework::localization::ReadWholeStream(stream, u"decl/x.js");
            // ADD_FAILURE does not return, so the remaining rows are still tried.
            ADD_FAILURE() << "read whole";
        } catch (const pyx::Exception& error) {
            const std::string description = N(pyx::text::ToStdWstring(error.GetDescription()));
            EXPECT_NE(description.find(row.failure), std::string::npos) << description;
            // Only a failed read carries a result code and so has the derived type; a stream that
            // ends early raises another pyx::Exception.
            EXPECT_EQ(dynamic_cast<const pyx::CheckResultFailedException*>(&error) != nullptr,
                      row.failAt != std::string::npos);
        }
    }
    // Zero bytes are read as an empty text and not taken for a stream that ended early.
    resourcetest::PiecesStream empty("", 1);
    EXPECT_EQ(framework::localization::ReadWholeStream(empty, u"decl/empty.js"), "");
}

// Unloading follows the objects and not the service: the library goes when its last holder does,
// even long after FreeLocalization.
TEST_F(LocalizationTest, TheLibraryStaysWhileAnObjectMadeFromItLives)
{
    const std::string path = PluginFolder() + "/lexicon_host.so";
    // Needs a process in which nothing holds the library yet; a localizer kept by an earlier test
    // would fail here.
    ASSERT_EQ(win32::FindLoadedModule(path.c_str(), false), nullptr);
    Init();
    auto localizer = services::CreateLocalizer("policy");
    pyx::objptr_t<pyx::IIO> stream;
    localizer->GetStream(u"decl/a.txt", stream);
    ASSERT_TRUE(stream);
    services::FreeLocalization();
    EXPECT_NE(win32::FindLoadedModule(path.c_str(), false), nullptr);
    // The localizer still works after the service is freed, so it does not depend on the factory
    // being installed.
    EXPECT_EQ(localizer->GetString(u"title"), W("Политика"));
    // The stream is the module's own object: its holder keeps the localizer
    // (as the resource provider's engine does) until the stream is gone.
    stream.reset();
    // The localizer alone is enough to keep the library loaded.
    EXPECT_NE(win32::FindLoadedModule(path.c_str(), false), nullptr);
    localizer.reset();
    EXPECT_EQ(win32::FindLoadedModule(path.c_str(), false), nullptr);
}

} // namespace
