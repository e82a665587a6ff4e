#include <pyx/datetime.h>

#include <pyx/results.h>
#include <pyx/results_text.h>

#include <win32/last_error.h>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using boost::posix_time::ptime;
using pyx::datetime_t;
using pyx::datetime::SystemTime;
using pyx::datetime::TimeSystemError;

constexpr uint64_t kUnixEpoch = 116444736000000000u;
constexpr uint64_t kTicksPerSecond = 10000000u;
constexpr uint64_t kAllOnes = ~uint64_t{0};

std::string Narrow(const pyx::string16_t& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

SystemTime MakeSystemTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0,
                          uint16_t minute = 0, uint16_t second = 0, uint16_t ms = 0)
{
    SystemTime st{};
    st.year = year;
    st.month = month;
    st.day = day;
    st.hour = hour;
    st.minute = minute;
    st.second = second;
    st.milliseconds = ms;
    return st;
}

ptime Ptime(int year, int month, int day, int hour, int minute, int second, int64_t micros = 0)
{
    return ptime(boost::gregorian::date(year, month, day),
                 boost::posix_time::hours(hour) + boost::posix_time::minutes(minute) +
                     boost::posix_time::seconds(second) + boost::posix_time::microseconds(micros));
}

// Runs `convert` and hands back the TimeSystemError it must throw.
template <class F> std::unique_ptr<pyx::Exception> CatchTimeError(F convert)
{
    try {
        convert();
    } catch (const TimeSystemError& error) {
        return std::unique_ptr<pyx::Exception>(error.Clone());
    }
    ADD_FAILURE() << "no TimeSystemError was thrown";
    return nullptr;
}

TEST(DateTimeValue, DefaultIsAllOnesAndInvalid)
{
    const datetime_t none;
    EXPECT_EQ(none.GetValue(), kAllOnes);
    EXPECT_FALSE(none.IsValid());
    EXPECT_TRUE(datetime_t(0).IsValid());
    EXPECT_TRUE(datetime_t(kAllOnes - 1).IsValid());

    // Low half first, as the platform lays out a file time.
    const datetime_t value(0x0123456789ABCDEFu);
    EXPECT_EQ(value.lowDateTime, 0x89ABCDEFu);
    EXPECT_EQ(value.highDateTime, 0x01234567u);
}

TEST(DateTimeValue, CalendarFieldsRoundTrip)
{
    // Months are counted from 0 in both directions.
    const datetime_t leapDay(2020, 1, 29, 23, 59, 58);
    EXPECT_EQ(leapDay.GetYear(), 2020u);
    EXPECT_EQ(leapDay.GetMonth(), 1u);
    EXPECT_EQ(leapDay.GetDay(), 29u);
    EXPECT_EQ(leapDay.GetHour(), 23u);
    EXPECT_EQ(leapDay.GetMinute(), 59u);
    EXPECT_EQ(leapDay.GetSecond(), 58u);
    EXPECT_EQ(leapDay.GetMicroseconds(), 0u);

    EXPECT_EQ(datetime_t(1970, 0, 1, 0, 0, 0).GetValue(), kUnixEpoch);
    EXPECT_EQ(datetime_t(1601, 0, 1, 0, 0, 0).GetValue(), 0u);
    EXPECT_EQ(datetime_t(2020, 11, 31, 0, 0, 0).GetMonth(), 11u);
}

TEST(DateTimeValue, RefusedFieldsThrow)
{
    // Month 12 counted from 0 is the thirteenth month.
    EXPECT_THROW(datetime_t(2020, 12, 1, 0, 0, 0), TimeSystemError);
    EXPECT_THROW(datetime_t(2021, 1, 29, 0, 0, 0), TimeSystemError);
    EXPECT_THROW(datetime_t(1600, 11, 31, 23, 59, 59), TimeSystemError);
    // Each getter asks the platform, which refuses the all-ones value.
    const datetime_t none;
    EXPECT_THROW(none.GetYear(), TimeSystemError);
    EXPECT_THROW(none.GetSecond(), TimeSystemError);
}

TEST(DateTimeValue, SecondsSince1970)
{
    struct Case
    {
        uint64_t value;
        int64_t seconds;
    };
    const Case cases[] = {
        {kUnixEpoch, 0},
        {kUnixEpoch + 15 * kTicksPerSecond / 10, 1}, // 1.5 s
        {kUnixEpoch - 5, 0},                         // truncated toward zero, not floored
        {kUnixEpoch - 15 * kTicksPerSecond / 10, -1},
        {0, -11644473600},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(datetime_t(c.value).GetTimeT(), c.seconds) << c.value;
    }
    EXPECT_EQ(datetime_t::FromTimeT(0).GetValue(), kUnixEpoch);
    EXPECT_EQ(datetime_t::FromTimeT(-11644473600).GetValue(), 0u);
    // By arithmetic alone, unlike TimeTToFileTime.
    EXPECT_EQ(datetime_t::FromTimeT(-1).GetValue(), kUnixEpoch - kTicksPerSecond);
    EXPECT_EQ(datetime_t(kUnixEpoch + 1234567).GetMicroseconds(), 456u);
}

TEST(CheckedConversions, PlatformLimits)
{
    struct Case
    {
        SystemTime st;
        uint64_t value;
    };
    const Case cases[] = {
        {MakeSystemTime(1601, 1, 1), 0},
        {MakeSystemTime(1970, 1, 1), kUnixEpoch},
        {MakeSystemTime(2000, 2, 29, 12, 30, 15, 250),
         kUnixEpoch + (951827415ull * 1000 + 250) * 10000},
        {MakeSystemTime(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0u},
    };
    for (const Case& c : cases) {
        datetime_t value;
        pyx::datetime::SystemTimeToFileTimeChecked(c.st, value);
        EXPECT_EQ(value.GetValue(), c.value) << c.st.year;

        SystemTime back{};
        pyx::datetime::FileTimeToSystemTimeChecked(value, back);
        EXPECT_EQ(back.year, c.st.year);
        EXPECT_EQ(back.month, c.st.month);
        EXPECT_EQ(back.day, c.st.day);
        EXPECT_EQ(back.hour, c.st.hour);
        EXPECT_EQ(back.second, c.st.second);
        EXPECT_EQ(back.milliseconds, c.st.milliseconds);
    }

    // The largest file time the platform breaks down.
    SystemTime last{};
    pyx::datetime::FileTimeToSystemTimeChecked(datetime_t(0x7FFFFFFFFFFFFFFFu), last);
    EXPECT_EQ(last.year, 30828);
    EXPECT_EQ(last.month, 9);
    EXPECT_EQ(last.day, 14);
    EXPECT_EQ(last.milliseconds, 477);
}

TEST(CheckedConversions, RefusedSystemTimeDescribesTheFields)
{
    struct Case
    {
        SystemTime st;
        const char* description;
    };
    const Case cases[] = {
        {MakeSystemTime(2020, 13, 1),
         "Cannot convert system time to file time: 2020-13-01 00:00:00.000"},
        {MakeSystemTime(1600, 12, 31, 23, 59, 59, 999),
         "Cannot convert system time to file time: 1600-12-31 23:59:59.999"},
        {MakeSystemTime(2021, 2, 29, 7, 5, 3, 9),
         "Cannot convert system time to file time: 2021-02-29 07:05:03.009"},
        {MakeSystemTime(30828, 1, 1),
         "Cannot convert system time to file time: 30828-01-01 00:00:00.000"},
        {MakeSystemTime(2020, 1, 1, 24), "Cannot convert system time to file time: "
                                         "2020-01-01 24:00:00.000"},
    };
    for (const Case& c : cases) {
        datetime_t out(42);
        auto error = CatchTimeError([&] { pyx::datetime::SystemTimeToFileTimeChecked(c.st, out); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(Narrow(error->GetDescriptionText()), c.description);
        EXPECT_EQ(error->GetLine(), 67);
        EXPECT_STREQ(error->GetFile(), pyx::datetime::detail::kSourceFile);
        // Error 87, invalid parameter.
        EXPECT_EQ(static_cast<pyx::ResultCodeException&>(*error).GetCode(), pyx::eInvalidArgument);
        EXPECT_EQ(out.GetValue(), 42u) << "the output is written only on success";
    }
}

TEST(CheckedConversions, RefusedFileTimeEndsInTheValue)
{
    for (uint64_t value : {uint64_t{1} << 63, kAllOnes - 1, kAllOnes}) {
        SystemTime out = MakeSystemTime(1999, 9, 9);
        auto error = CatchTimeError(
            [&] { pyx::datetime::FileTimeToSystemTimeChecked(datetime_t(value), out); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(Narrow(error->GetDescriptionText()),
                  "Cannot convert a file time to system time format: " + std::to_string(value));
        EXPECT_EQ(error->GetLine(), 74);
        EXPECT_EQ(static_cast<pyx::ResultCodeException&>(*error).GetCode(), pyx::eInvalidArgument);
        EXPECT_EQ(out.year, 1999);
    }
}

// A platform that reports failure without setting a last error.
bool FailSilentlyToFileTime(const win32::SystemTime*, win32::FileTime*)
{
    win32::SetLastError(0);
    return false;
}
bool FailSilentlyToSystemTime(const win32::FileTime*, win32::SystemTime*)
{
    win32::SetLastError(0);
    return false;
}
// And one that fails with an error of its own.
bool FailWithAccessDenied(const win32::SystemTime*, win32::FileTime*)
{
    win32::SetLastError(win32::kErrorAccessDenied);
    return false;
}

TEST(CheckedConversions, FailureWithoutLastErrorIsStillAFailure)
{
    datetime_t out(42);
    auto toFileTime = CatchTimeError([&] {
        pyx::datetime::detail::SystemTimeToFileTimeChecked(MakeSystemTime(2020, 1, 1), out,
                                                           &FailSilentlyToFileTime);
    });
    ASSERT_NE(toFileTime, nullptr);
    EXPECT_EQ(static_cast<pyx::ResultCodeException&>(*toFileTime).GetCode(), pyx::eUnexpected);
    EXPECT_EQ(toFileTime->GetLine(), 67);
    EXPECT_EQ(out.GetValue(), 42u);

    SystemTime st = MakeSystemTime(1999, 9, 9);
    auto toSystemTime = CatchTimeError([&] {
        pyx::datetime::detail::FileTimeToSystemTimeChecked(datetime_t(kUnixEpoch), st,
                                                           &FailSilentlyToSystemTime);
    });
    ASSERT_NE(toSystemTime, nullptr);
    EXPECT_EQ(static_cast<pyx::ResultCodeException&>(*toSystemTime).GetCode(), pyx::eUnexpected);
    EXPECT_EQ(toSystemTime->GetLine(), 74);
    EXPECT_EQ(st.year, 1999);

    // Any other error is mapped as the platform gave it.
    auto denied = CatchTimeError([&] {
        pyx::datetime::detail::SystemTimeToFileTimeChecked(MakeSystemTime(2020, 1, 1), out,
                                                           &FailWithAccessDenied);
    });
    ASSERT_NE(denied, nullptr);
    EXPECT_EQ(static_cast<pyx::ResultCodeException&>(*denied).GetCode(),
              pyx::ResultFromWin32Error(win32::kErrorAccessDenied));
}

TEST(TimeSystemError, WhatAndRethrow)
{
    SystemTime out{};
    try {
        pyx::datetime::FileTimeToSystemTimeChecked(datetime_t(uint64_t{1} << 63), out);
        FAIL() << "no exception";
    } catch (const TimeSystemError& error) {
        EXPECT_STREQ(error.what(), "TimeSystemError");
        bool caughtAsTimeError = false;
        bool caughtAsSystem = false;
        try {
            error.Rethrow();
        } catch (const TimeSystemError&) {
            caughtAsTimeError = true;
        } catch (const pyx::SystemException& rethrown) {
            caughtAsSystem = true;
            EXPECT_EQ(rethrown.GetLine(), 74);
            EXPECT_EQ(rethrown.GetCode(), pyx::eInvalidArgument);
            EXPECT_EQ(rethrown.GetFile(), error.GetFile());
            EXPECT_TRUE(rethrown.GetDescriptionText() == error.GetDescriptionText());
        }
        EXPECT_FALSE(caughtAsTimeError);
        EXPECT_TRUE(caughtAsSystem);

        // A clone is a SystemException too.
        std::unique_ptr<pyx::Exception> clone(error.Clone());
        EXPECT_STREQ(clone->what(), "SystemException");
        EXPECT_EQ(clone->GetLine(), 74);
    }
}

TEST(PtimeConversions, FileTimeToPtime)
{
    // All ones is no time, without asking the platform (which refuses it).
    EXPECT_TRUE(pyx::datetime::FileTimeToPtime(datetime_t()).is_not_a_date_time());
    // 0 is not special here...
    EXPECT_EQ(pyx::datetime::FileTimeToPtime(datetime_t(0)), Ptime(1601, 1, 1, 0, 0, 0));
    // ...but is in DateTimeToPtime.
    EXPECT_TRUE(pyx::datetime::DateTimeToPtime(datetime_t(0)).is_not_a_date_time());
    EXPECT_TRUE(pyx::datetime::DateTimeToPtime(datetime_t()).is_not_a_date_time());
    EXPECT_EQ(pyx::datetime::DateTimeToPtime(datetime_t(kUnixEpoch)), Ptime(1970, 1, 1, 0, 0, 0));

    // The sub-second part is kept to the microsecond: 10:20:30.123456(7).
    const datetime_t withFraction(datetime_t(2024, 4, 15, 10, 20, 30).GetValue() + 1234567);
    EXPECT_EQ(pyx::datetime::FileTimeToPtime(withFraction), Ptime(2024, 5, 15, 10, 20, 30, 123456));

    // Years past Boost's range are refused by Boost itself.
    EXPECT_THROW(pyx::datetime::FileTimeToPtime(datetime_t(0x7FFFFFFFFFFFFFFFu)),
                 std::out_of_range);
    // A value the platform refuses.
    EXPECT_THROW(pyx::datetime::FileTimeToPtime(datetime_t(uint64_t{1} << 63)), TimeSystemError);
}

TEST(PtimeConversions, PtimeToFileTimeDropsSubSeconds)
{
    const datetime_t whole = pyx::datetime::PtimeToFileTime(Ptime(2021, 7, 4, 10, 20, 30));
    EXPECT_EQ(whole, datetime_t(2021, 6, 4, 10, 20, 30));
    EXPECT_EQ(pyx::datetime::PtimeToFileTime(Ptime(2021, 7, 4, 10, 20, 30, 999999)), whole);
    EXPECT_EQ(pyx::datetime::PtimeToFileTime(Ptime(1601, 1, 1, 0, 0, 0)).GetValue(), 0u);
    EXPECT_EQ(pyx::datetime::PtimeToFileTime(Ptime(9999, 12, 31, 23, 59, 59)),
              datetime_t(9999, 11, 31, 23, 59, 59));
    // Before the platform's first year.
    EXPECT_THROW(pyx::datetime::PtimeToFileTime(Ptime(1600, 12, 31, 0, 0, 0)), TimeSystemError);

    // Round trip through whole seconds.
    const datetime_t value(2038, 0, 19, 3, 14, 8);
    EXPECT_EQ(pyx::datetime::PtimeToFileTime(pyx::datetime::FileTimeToPtime(value)), value);
}

TEST(PtimeConversions, TimeTToFileTime)
{
    struct Case
    {
        int64_t time;
        uint64_t value;
    };
    const Case cases[] = {
        {0, kUnixEpoch},
        {1, kUnixEpoch + kTicksPerSecond},
        {-1, 0}, // the C run time refuses times before 1970
        {INT64_MIN, 0},
        {int64_t{INT32_MIN}, 0}, // a 32-bit time widened with its sign
        {0x7FFFFFFF, kUnixEpoch + 0x7FFFFFFFull * kTicksPerSecond},
        {win32::kMaxTime64, datetime_t(3000, 11, 31, 23, 59, 59).GetValue()},
        {win32::kMaxTime64 + 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pyx::datetime::TimeTToFileTime(c.time).GetValue(), c.value) << c.time;
    }
}

} // namespace
