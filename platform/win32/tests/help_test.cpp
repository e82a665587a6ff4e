#include "win32/help.h"

#include "win32/last_error.h"

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::u16string Ascii(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

class HelpTest : public ::testing::Test
{
protected:
    HelpTest()
    {
        win32::ClearHelpDisplayLog();
        std::ofstream(m_folder / "vzm_context_help.chm") << "compiled help";
        m_previous = win32::SetHelpDisplayHook(
            [this](const win32::HelpDisplayRecord& record) { m_hooked.push_back(record); });
    }
    ~HelpTest() override
    {
        win32::SetHelpDisplayHook(m_previous);
        win32::ClearHelpDisplayLog();
    }

    testsupport::TempFolder m_folder;
    std::vector<win32::HelpDisplayRecord> m_hooked;
    win32::HelpDisplayHook m_previous;
};

TEST_F(HelpTest, RecordsEveryRequestForAnExistingFile)
{
    const std::u16string file = Ascii(m_folder / "vzm_context_help.chm");
    ASSERT_TRUE(win32::ShowHelpTopic(nullptr, file.c_str(), 5));
    int owner = 0;
    ASSERT_TRUE(win32::ShowHelpTopic(&owner, file.c_str(), 0));

    const auto log = win32::GetHelpDisplayLog();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(file, log[0].file);
    EXPECT_EQ(5u, log[0].topic);
    EXPECT_EQ(0u, log[1].topic);
    ASSERT_EQ(2u, m_hooked.size());
    EXPECT_EQ(5u, m_hooked[0].topic);
    EXPECT_EQ(0, win32::GetLastHelpError().result);

    win32::ClearHelpDisplayLog();
    EXPECT_TRUE(win32::GetHelpDisplayLog().empty());
}

TEST_F(HelpTest, RefusesWhatIsNotAHelpFile)
{
    struct Case
    {
        const char* what;
        std::u16string file;
        uint32_t error;
    };
    const Case cases[] = {
        {"missing file", Ascii(m_folder / "vzmt_context_help.chm"), win32::kErrorFileNotFound},
        {"missing folder", Ascii(m_folder / "help/ru/vzm_context_help.chm"),
         win32::kErrorFileNotFound},
        {"a folder", Ascii(m_folder.Path()), win32::kErrorAccessDenied},
        {"broken text", std::u16string(1, char16_t(0xD800)), win32::kErrorNoUnicodeTranslation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win32::SetLastError(0);
        EXPECT_FALSE(win32::ShowHelpTopic(nullptr, c.file.c_str(), 5));
        EXPECT_EQ(c.error, win32::GetLastError());
        const win32::HelpError error = win32::GetLastHelpError();
        EXPECT_EQ(static_cast<int32_t>(0x80070000u | c.error), error.result);
        if (c.error != win32::kErrorNoUnicodeTranslation) {
            EXPECT_NE(std::u16string::npos, error.description.find(c.file));
        }
    }
    win32::SetLastError(0);
    EXPECT_FALSE(win32::ShowHelpTopic(nullptr, nullptr, 5));
    EXPECT_EQ(win32::kErrorInvalidParameter, win32::GetLastError());

    EXPECT_TRUE(win32::GetHelpDisplayLog().empty());
    EXPECT_TRUE(m_hooked.empty());
}

} // namespace
