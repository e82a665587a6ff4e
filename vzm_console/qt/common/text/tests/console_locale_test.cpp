#include <qt/common/text/console_locale.h>

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

namespace {

using framework::utils::LocaleOfLanguage;

// Each console language writes dates its own way, whatever the process's
// locale; codes Qt does not know, and no code, fall back to the system's.
TEST(ConsoleLocaleTest, DatesFollowTheLanguageCode)
{
    const QDateTime moment(QDate(2026, 12, 28), QTime(23, 20), Qt::UTC);
    EXPECT_EQ(QLocale::Russian, LocaleOfLanguage("ru").language());
    EXPECT_EQ(QStringLiteral("28.12.2026 23:20"),
              LocaleOfLanguage("ru").toString(moment, QLocale::ShortFormat));
    EXPECT_EQ(QLocale::English, LocaleOfLanguage("en").language());
    EXPECT_EQ(QStringLiteral("12/28/26 11:20 PM"),
              LocaleOfLanguage("en").toString(moment, QLocale::ShortFormat));
    EXPECT_EQ(QLocale::Chinese, LocaleOfLanguage("zh-Hans").language());
    EXPECT_EQ(QLocale::SimplifiedHanScript, LocaleOfLanguage("zh-Hans").script());
    for (const char* code : {"", "xx", "C"})
        EXPECT_EQ(QLocale::system(), LocaleOfLanguage(code)) << code;
}

} // namespace
