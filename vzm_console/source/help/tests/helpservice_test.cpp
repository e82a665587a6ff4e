/*
 * Exercises the help service against the platform's help display and the trace lines it leaves
 * behind. Each test creates the process-wide service itself, and the fixture releases it
 * afterwards, because a second creation in the same process would throw. Traces are cleared before
 * the step under test, so the counts that follow belong to that step alone. The path builder is
 * checked separately from a table and needs no service.
 */
#include "help/ihelpservice.h"

#include "framework/tests/service_host_fixture.h"

#include <pyx/contracts.h>
#include <testsupport/temp_env.h>
#include <win32/help.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using framework::services::GetHelpService;
using framework::services::InitHelpService;
using framework::services::ReleaseHelpService;

// Converts char by char without decoding, so the result is right for ASCII text only.
std::u16string Widen(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

class HelpServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { win32::ClearHelpDisplayLog(); }
    // Runs after a failed assertion too, so one broken test does not leave a service behind that
    // makes the next InitHelpService throw. The fixture's members are destroyed only after this,
    // so the release happens while the host still exists.
    void TearDown() override { ReleaseHelpService(); }

    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices host;
    testsupport::TempFolder folder;
};

TEST_F(HelpServiceTest, MissingFileTracesTheRequestAndOneFailure)
{
    // The file is never created in the temporary folder, which is what makes the display call
    // fail.
    const auto service = InitHelpService(Widen(folder / "help/ru/vzm_context_help.chm"));
    host.Clear();

    service->ShowHelp(5, nullptr);

    const auto shown = host.Find("Show help id = ");
    // ASSERT rather than EXPECT, because the element is indexed right after and an empty result
    // must end the test here.
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(700u, shown[0].level);
    EXPECT_EQ("UI\tShow help id = 5", shown[0].text);
    const auto failed = host.Find("Failed to show help id = ");
    ASSERT_EQ(1u, failed.size());
    EXPECT_EQ(300u, failed[0].level);
    // Searching backwards from position 0 makes this a prefix check. The platform's description
    // may follow the id, and its wording is not pinned down.
    EXPECT_EQ(0u, failed[0].text.rfind("UI\tFailed to show help id = 5", 0)) << failed[0].text;
    EXPECT_TRUE(win32::GetHelpDisplayLog().empty());
}

TEST_F(HelpServiceTest, ExistingFileIsShownAtTheTopicWithoutFailure)
{
    const std::string file = folder / "vzm_context_help.chm";
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the service is asked to show it.
    std::ofstream(file) << "help";
    const auto service = InitHelpService(Widen(file));
    EXPECT_EQ(Widen(file), service->GetHelpFilePath());
    host.Clear();

    service->ShowHelp(4711, nullptr);

    EXPECT_TRUE(host.Find("Failed").empty());
    const auto log = win32::GetHelpDisplayLog();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(Widen(file), log[0].file);
    EXPECT_EQ(4711u, log[0].topic);
}

TEST_F(HelpServiceTest, ProcessWideServiceIsCreatedOnceAndReleased)
{
    EXPECT_FALSE(GetHelpService());
    const auto first = InitHelpService(u"/p/help/ru/vzm_context_help.chm");
    EXPECT_EQ(first, GetHelpService());
    try {
        InitHelpService(u"/other.chm");
        // Reached only when no exception came. FAIL then leaves the test at once.
        FAIL() << "second InitHelpService did not throw";
    } catch (
        const code_contracts::NotNullPointerException<code_contracts::InvariantViolationException>&
            e) {
        EXPECT_STREQ("g_helpRef", e.GetSourceInfo().expression);
        EXPECT_EQ("unexpected not null pointer", e.GetDescription());
    }
    // The refused second call must have replaced neither the pointer nor the path.
    EXPECT_EQ(first, GetHelpService());
    EXPECT_EQ(u"/p/help/ru/vzm_context_help.chm", GetHelpService()->GetHelpFilePath());
    ReleaseHelpService();
    EXPECT_FALSE(GetHelpService());
}

TEST_F(HelpServiceTest, HelpPathTakesKnownLanguagesAndFallsBackForOthers)
{
    struct Case
    {
        const char* language;
        bool tenant;
        const char16_t* path;
        bool fallback;
    };
    // The last four rows expect the fallback to "ru": a code in the wrong case, an empty one, and
    // two containing path steps. "en/../../x" shows that beginning with a known code is not
    // enough.
    const Case cases[] = {
        {"ru", false, u"C:\\P/help/ru/vzm_context_help.chm", false},
        {"en", true, u"C:\\P/help/en/vzmt_context_help.chm", false},
        {"zh-Hans", false, u"C:\\P/help/zh-Hans/vzm_context_help.chm", false},
        {"EN", false, u"C:\\P/help/ru/vzm_context_help.chm", true},
        {"", true, u"C:\\P/help/ru/vzmt_context_help.chm", true},
        {"../../etc", false, u"C:\\P/help/ru/vzm_context_help.chm", true},
        {"en/../../x", false, u"C:\\P/help/ru/vzm_context_help.chm", true},
    };
    for (const Case& c : cases) {
        // Without clearing for every row, the warning of an earlier fallback row would be counted
        // again in the next one.
        host.Clear();
        EXPECT_EQ(c.path, framework::services::MakeHelpFilePath(u"C:\\P", c.language, c.tenant))
            << c.language;
        const auto warnings = host.Find("HelpService: unknown language");
        EXPECT_EQ(c.fallback ? 1u : 0u, warnings.size()) << c.language;
        if (!warnings.empty()) {
            EXPECT_EQ(500u, warnings[0].level);
        }
    }
}

} // namespace
