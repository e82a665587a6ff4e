#include "win32/time.h"

#include "win32/last_error.h"

#include <cerrno>

namespace win32 {

namespace {

constexpr uint64_t kTicksPerMillisecond = 10000u;
constexpr uint64_t kTicksPerDay = 86400u * kFileTimeTicksPerSecond;
constexpr uint64_t kFirstInvalidFileTime = uint64_t{1} << 63;

bool IsLeapYear(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int64_t year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and
// back (eras of 400 years counted from 0000-03-01).
constexpr int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int64_t* year, int* month, int* day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    *month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

// Day 0 of the file time is 1601-01-01.
constexpr int64_t kDaysFrom1601To1970 = -DaysFromCivil(1601, 1, 1);

int TimeError(std::tm* result)
{
    if (result != nullptr) {
        result->tm_sec = result->tm_min = result->tm_hour = -1;
        result->tm_mday = result->tm_mon = result->tm_year = -1;
        result->tm_wday = result->tm_yday = result->tm_isdst = -1;
    }
    errno = EINVAL;
    return EINVAL;
}

} // namespace

bool SystemTimeToFileTime(const SystemTime* systemTime, FileTime* fileTime)
{
    if (systemTime == nullptr || fileTime == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    const SystemTime& st = *systemTime;
    if (st.year < 1601 || st.year > 30827 || st.month < 1 || st.month > 12 || st.day < 1 ||
        st.day > DaysInMonth(st.year, st.month) || st.hour > 23 || st.minute > 59 ||
        st.second > 59 || st.milliseconds > 999) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    const uint64_t days =
        static_cast<uint64_t>(DaysFromCivil(st.year, st.month, st.day) + kDaysFrom1601To1970);
    const uint64_t seconds = st.hour * 3600u + st.minute * 60u + st.second;
    *fileTime = FileTime::FromValue(days * kTicksPerDay + seconds * kFileTimeTicksPerSecond +
                                    st.milliseconds * kTicksPerMillisecond);
    return true;
}

bool FileTimeToSystemTime(const FileTime* fileTime, SystemTime* systemTime)
{
    if (fileTime == nullptr || systemTime == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    const uint64_t value = fileTime->Value();
    if (value >= kFirstInvalidFileTime) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    const int64_t days = static_cast<int64_t>(value / kTicksPerDay);
    const uint64_t ticksOfDay = value % kTicksPerDay;
    int64_t year;
    int month;
    int day;
    CivilFromDays(days - kDaysFrom1601To1970, &year, &month, &day);
    const uint64_t millisecondsOfDay = ticksOfDay / kTicksPerMillisecond;
    SystemTime& st = *systemTime;
    st.year = static_cast<uint16_t>(year);
    st.month = static_cast<uint16_t>(month);
    st.dayOfWeek = static_cast<uint16_t>((days + 1) % 7); // 1601-01-01 was a Monday
    st.day = static_cast<uint16_t>(day);
    st.hour = static_cast<uint16_t>(millisecondsOfDay / 3600000u);
    st.minute = static_cast<uint16_t>(millisecondsOfDay / 60000u % 60u);
    st.second = static_cast<uint16_t>(millisecondsOfDay / 1000u % 60u);
    st.milliseconds = static_cast<uint16_t>(millisecondsOfDay % 1000u);
    return true;
}

void GetSystemTimeAsFileTime(FileTime* fileTime)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t ticks = (static_cast<int64_t>(now.tv_sec) + 11644473600) *
                              static_cast<int64_t>(kFileTimeTicksPerSecond) +
                          now.tv_nsec / 100;
    *fileTime = FileTime::FromValue(static_cast<uint64_t>(ticks));
}

int Gmtime64(std::tm* result, int64_t time)
{
    if (result == nullptr || time < 0 || time > kMaxTime64) {
        return TimeError(result);
    }
    const time_t value = static_cast<time_t>(time);
    if (gmtime_r(&value, result) == nullptr) {
        return TimeError(result);
    }
    return 0;
}

int Localtime64(std::tm* result, int64_t time)
{
    if (result == nullptr || time < 0 || time > kMaxTime64) {
        return TimeError(result);
    }
    const time_t value = static_cast<time_t>(time);
    if (localtime_r(&value, result) == nullptr) {
        return TimeError(result);
    }
    return 0;
}

} // namespace win32
