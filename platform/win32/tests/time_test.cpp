/*
 * Checks the conversions between 100 ns tick counts from 1601, calendar fields and Unix seconds,
 * mostly at the edges of their ranges. Known pairs are converted forth and back, and values just
 * outside a range must fail with the last error or errno set. The local time test changes the time
 * zone of the whole process for one call and puts it back before it checks anything.
 */
#include "win32/time.h"

#include "win32/last_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

using win32::FileTime;
using win32::SystemTime;

// 24 * 60 * 60 seconds of 10,000,000 ticks each.
constexpr uint64_t kTicksPerDay = 864000000000u;

// The third field, the day of the week, is left 0. The conversion to FileTime has to ignore it, as
// the dates below fall on various weekdays.
SystemTime Make(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0, uint16_t minute = 0,
                uint16_t second = 0, uint16_t ms = 0)
{
    return SystemTime{year, month, 0, day, hour, minute, second, ms};
}

TEST(TimeTest, SystemTimeAndFileTimeConvertBothWays)
{
    // dayOfWeek counts from Sunday as 0, so 1 January 1970, a Thursday, has 4. File times are
    // ticks from 1601: Unix milliseconds are multiplied by 10000, Unix seconds by 10000000, and
    // the epoch offset is added.
    const struct
    {
        SystemTime time;
        uint16_t dayOfWeek;
        uint64_t fileTime;
    } cases[] = {
        {Make(1601, 1, 1), 1, 0},
        {Make(1601, 1, 1, 0, 0, 0, 1), 1, 10000},
        {Make(1970, 1, 1), 4, win32::kFileTimeUnixEpoch},
        {Make(2000, 2, 29, 12, 34, 56, 789), 2,
         win32::kFileTimeUnixEpoch + 951827696789ull * 10000u},
        {Make(2021, 3, 1), 1, win32::kFileTimeUnixEpoch + 1614556800ull * 10000000u},
        {Make(30827, 12, 31, 23, 59, 59, 999), 5, 0x7FFF35F4F06C58F0ull},
    };
    for (const auto& c : cases) {
        FileTime ft{};
        ASSERT_TRUE(win32::SystemTimeToFileTime(&c.time, &ft)) << c.fileTime;
        EXPECT_EQ(c.fileTime, ft.Value());

        SystemTime back{};
        ASSERT_TRUE(win32::FileTimeToSystemTime(&ft, &back)) << c.fileTime;
        EXPECT_EQ(c.time.year, back.year);
        EXPECT_EQ(c.time.month, back.month);
        EXPECT_EQ(c.time.day, back.day);
        EXPECT_EQ(c.time.hour, back.hour);
        EXPECT_EQ(c.time.minute, back.minute);
        EXPECT_EQ(c.time.second, back.second);
        EXPECT_EQ(c.time.milliseconds, back.milliseconds);
        // Compared with the table's own column, since c.time holds 0 there.
        EXPECT_EQ(c.dayOfWeek, back.dayOfWeek) << c.fileTime;
    }
}

TEST(TimeTest, FileTimeKeepsHalvesLowFirst)
{
    const FileTime ft = FileTime::FromValue(0x0123456789ABCDEFull);
    EXPECT_EQ(0x89ABCDEFu, ft.lowDateTime);
    EXPECT_EQ(0x01234567u, ft.highDateTime);
    EXPECT_EQ(0x0123456789ABCDEFull, ft.Value());
}

TEST(TimeTest, SystemTimeOutOfRangeIsInvalidParameter)
{
    // These step just outside a limit: the first is the last millisecond before 1601, and 2100 has
    // no 29 February because it divides by 100 but not by 400.
    const SystemTime cases[] = {
        Make(1600, 12, 31, 23, 59, 59, 999),
        Make(30828, 1, 1),
        Make(2020, 13, 1),
        Make(2020, 0, 1),
        Make(2020, 1, 0),
        Make(2019, 2, 29),
        Make(2100, 2, 29),
        Make(2020, 4, 31),
        Make(2020, 1, 1, 24),
        Make(2020, 1, 1, 0, 60),
        Make(2020, 1, 1, 0, 0, 60),
        Make(2020, 1, 1, 0, 0, 0, 1000),
    };
    for (const SystemTime& st : cases) {
        // Reset in each round, so that the code left by the round before cannot satisfy the check.
        win32::SetLastError(0);
        FileTime ft{};
        EXPECT_FALSE(win32::SystemTimeToFileTime(&st, &ft))
            << st.year << "-" << st.month << "-" << st.day;
        EXPECT_EQ(win32::kErrorInvalidParameter, win32::GetLastError());
    }
    // 2000 and 2400 are leap years, 1900 is not.
    const SystemTime leap = Make(2400, 2, 29);
    FileTime ft{};
    EXPECT_TRUE(win32::SystemTimeToFileTime(&leap, &ft));
    EXPECT_FALSE(win32::SystemTimeToFileTime(nullptr, &ft));
}

TEST(TimeTest, FileTimeFromTwoToTheSixtyThreeIsInvalidParameter)
{
    // Every value below 2^63 breaks down, beyond the last SystemTime that
    // converts the other way.
    FileTime largest = FileTime::FromValue(0x7FFFFFFFFFFFFFFFull);
    SystemTime st{};
    ASSERT_TRUE(win32::FileTimeToSystemTime(&largest, &st));
    // 2^63 - 1 ticks are 922337203685477 whole milliseconds. That is 10675199 days and 10085.477
    // seconds, and 10085 seconds are 2 h 48 min 5 s.
    EXPECT_EQ(30828, st.year);
    EXPECT_EQ(9, st.month);
    EXPECT_EQ(14, st.day);
    EXPECT_EQ(2, st.hour);
    EXPECT_EQ(48, st.minute);
    EXPECT_EQ(5, st.second);
    EXPECT_EQ(477, st.milliseconds);

    for (uint64_t value : {0x8000000000000000ull, 0xFFFFFFFFFFFFFFFEull, ~0ull}) {
        win32::SetLastError(0);
        const FileTime ft = FileTime::FromValue(value);
        EXPECT_FALSE(win32::FileTimeToSystemTime(&ft, &st)) << value;
        EXPECT_EQ(win32::kErrorInvalidParameter, win32::GetLastError());
    }
}

TEST(TimeTest, SubMillisecondTicksAreDropped)
{
    // One tick before 2 January 1970, or 23:59:59.9999999: rounding instead of cutting would carry
    // into the next day.
    const FileTime ft = FileTime::FromValue(win32::kFileTimeUnixEpoch + kTicksPerDay - 1);
    SystemTime st{};
    ASSERT_TRUE(win32::FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(1970, st.year);
    EXPECT_EQ(1, st.day);
    EXPECT_EQ(23, st.hour);
    EXPECT_EQ(59, st.minute);
    EXPECT_EQ(59, st.second);
    EXPECT_EQ(999, st.milliseconds);
}

TEST(TimeTest, SystemTimeAsFileTimeIsNow)
{
    FileTime ft{};
    const time_t before = time(nullptr);
    win32::GetSystemTimeAsFileTime(&ft);
    const time_t after = time(nullptr);
    // The division drops the fraction of a second, which makes the value comparable with the whole
    // seconds of time().
    const int64_t seconds =
        static_cast<int64_t>((ft.Value() - win32::kFileTimeUnixEpoch) / 10000000u);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

TEST(TimeTest, Gmtime64AcceptsZeroToYear3000)
{
    std::tm tm{};
    ASSERT_EQ(0, win32::Gmtime64(&tm, 0));
    // tm_year counts from 1900 and tm_mon from 0, so 70 is 1970, and 1100 with month 11 below is
    // December 3000.
    EXPECT_EQ(70, tm.tm_year);
    EXPECT_EQ(0, tm.tm_mon);
    EXPECT_EQ(1, tm.tm_mday);
    EXPECT_EQ(0, tm.tm_hour);

    ASSERT_EQ(0, win32::Gmtime64(&tm, win32::kMaxTime64));
    EXPECT_EQ(1100, tm.tm_year);
    EXPECT_EQ(11, tm.tm_mon);
    EXPECT_EQ(31, tm.tm_mday);
    EXPECT_EQ(23, tm.tm_hour);
    EXPECT_EQ(59, tm.tm_min);
    EXPECT_EQ(59, tm.tm_sec);

    for (int64_t bad : {int64_t{-1}, int64_t{INT64_MIN}, win32::kMaxTime64 + 1}) {
        // The error is both returned and stored in errno, so errno is cleared to show that this
        // call set it.
        errno = 0;
        EXPECT_EQ(EINVAL, win32::Gmtime64(&tm, bad)) << bad;
        EXPECT_EQ(EINVAL, errno);
        // `tm` still held the fields of the last good conversion; a failing call must overwrite
        // them with -1.
        EXPECT_EQ(-1, tm.tm_year);
        EXPECT_EQ(-1, tm.tm_mday);
        EXPECT_EQ(EINVAL, win32::Localtime64(&tm, bad)) << bad;
        EXPECT_EQ(-1, tm.tm_hour);
    }
    EXPECT_EQ(EINVAL, win32::Gmtime64(nullptr, 0));
}

TEST(TimeTest, Localtime64AppliesTheTimeZone)
{
    const char* saved = getenv("TZ");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv("TZ", "XXX-02", 1); // two hours east of UTC, no daylight saving
    tzset();

    std::tm tm{};
    // 82800 seconds is 23:00 UTC on 1 January 1970; two hours further east it is 01:00 on 2
    // January.
    const int result = win32::Localtime64(&tm, 86400 - 3600);

    // Restored before the first ASSERT, which could otherwise leave the test early with the zone
    // still changed. A variable that was unset is removed again, not set to an empty string.
    if (saved != nullptr) {
        setenv("TZ", savedValue.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();

    ASSERT_EQ(0, result);
    EXPECT_EQ(70, tm.tm_year);
    EXPECT_EQ(2, tm.tm_mday);
    EXPECT_EQ(1, tm.tm_hour);
}

} // namespace
