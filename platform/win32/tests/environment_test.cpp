#include "win32/environment.h"

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

TEST(EnvironmentTest, BlockHoldsEveryVariableAsNameEqualsValue)
{
    testsupport::ScopedEnv first("VZM_ENV_TEST_FIRST", "one=two");
    testsupport::ScopedEnv empty("VZM_ENV_TEST_EMPTY", "");
    const std::vector<std::string> block = win32::GetEnvironmentStrings();
    const auto has = [&](const std::string& entry) {
        return std::find(block.begin(), block.end(), entry) != block.end();
    };
    // The value keeps its own "=", an empty value stays an entry.
    EXPECT_TRUE(has("VZM_ENV_TEST_FIRST=one=two"));
    EXPECT_TRUE(has("VZM_ENV_TEST_EMPTY="));

    unsetenv("VZM_ENV_TEST_EMPTY");
    const std::vector<std::string> after = win32::GetEnvironmentStrings();
    EXPECT_EQ(after.end(), std::find(after.begin(), after.end(), "VZM_ENV_TEST_EMPTY="));
}

TEST(EnvironmentTest, TempPathFollowsTmpdirAndEndsWithSeparator)
{
    struct Case
    {
        const char* tmpdir; // null: unset
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "/tmp/"},
        {"", "/tmp/"},
        {"/var/scratch", "/var/scratch/"},
        {"/var/scratch/", "/var/scratch/"},
    };
    for (const Case& c : cases) {
        testsupport::ScopedEnv tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(c.expected, win32::GetTempPath()) << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

} // namespace
