// Points in time as the framework keeps them: one 64-bit count of
// 100-nanosecond intervals since 1601-01-01 00:00:00 UTC, laid out like the
// Windows file time so that it can be handed to the platform as it is.
//
// The two checked conversions to and from the broken-down system time are
// the only places where the platform's calendar is asked. The conversions to
// and from boost::posix_time::ptime are declared with ptime incomplete; a
// caller that uses them includes <boost/date_time/posix_time/ptime.hpp>.
#pragma once

#include <pyx/exceptions.h>

#include <win32/time.h>

#include <cstdint>

namespace boost {
namespace posix_time {
class ptime;
} // namespace posix_time
} // namespace boost

namespace pyx {

// A file time. The default value, all 64 bits set, means no time; 0 is a
// second empty marker (TimeTToFileTime gives it on failure, DateTimeToPtime
// reads it as no time).
struct datetime_t
{
    // Low half first, as the platform lays out a file time.
    uint32_t lowDateTime = 0xFFFFFFFFu;
    uint32_t highDateTime = 0xFFFFFFFFu;

    constexpr datetime_t() noexcept = default;
    constexpr explicit datetime_t(uint64_t value) noexcept
        : lowDateTime(static_cast<uint32_t>(value)),
          highDateTime(static_cast<uint32_t>(value >> 32))
    {
    }
    // A UTC calendar time, the month counted from 0 (0 = January), whole
    // seconds. Throws datetime::TimeSystemError for fields the platform
    // refuses (month 12, day 31 of a 30-day month, ...).
    datetime_t(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
               uint16_t second);

    constexpr uint64_t GetValue() const noexcept
    {
        return (static_cast<uint64_t>(highDateTime) << 32) | lowDateTime;
    }
    constexpr void SetValue(uint64_t value) noexcept { *this = datetime_t(value); }

    // False only for the all-ones value.
    constexpr bool IsValid() const noexcept { return GetValue() != ~uint64_t{0}; }

    // Calendar fields (UTC), the month counted from 0. Each asks the
    // platform once and throws datetime::TimeSystemError for a value it
    // refuses, the all-ones value included.
    uint32_t GetYear() const;
    uint32_t GetMonth() const;
    uint32_t GetDay() const;
    uint32_t GetHour() const;
    uint32_t GetMinute() const;
    uint32_t GetSecond() const;

    // The microseconds within the current millisecond (0 to 999).
    constexpr uint32_t GetMicroseconds() const noexcept
    {
        return static_cast<uint32_t>(GetValue() / 10u % 1000u);
    }
    // Seconds since 1970-01-01 00:00:00 UTC, truncated toward zero. Not
    // range-checked: the all-ones value gives a meaningless number.
    constexpr int64_t GetTimeT() const noexcept
    {
        // Wrapping subtraction, then a signed division.
        return static_cast<int64_t>(GetValue() - win32::kFileTimeUnixEpoch) /
               static_cast<int64_t>(win32::kFileTimeTicksPerSecond);
    }
    // The value of a count of seconds since 1970-01-01 00:00:00 UTC, by
    // arithmetic alone: no range check, the platform is not asked (unlike
    // datetime::TimeTToFileTime).
    static constexpr datetime_t FromTimeT(int64_t seconds) noexcept
    {
        return datetime_t((static_cast<uint64_t>(seconds) + 11644473600u) *
                          win32::kFileTimeTicksPerSecond);
    }

    friend constexpr bool operator==(const datetime_t& a, const datetime_t& b) noexcept
    {
        return a.GetValue() == b.GetValue();
    }
    friend constexpr bool operator!=(const datetime_t& a, const datetime_t& b) noexcept
    {
        return a.GetValue() != b.GetValue();
    }
};

static_assert(sizeof(datetime_t) == 8, "a date-time is stored as eight bytes");

namespace datetime {

// A time conversion the platform refused. Carries the mapped Windows error,
// a description naming the input, and the location of the conversion. It
// adds nothing to SystemException; rethrown or cloned it arrives as a
// SystemException with the same file, line, code and description.
class PYX_EXPORT TimeSystemError : public SystemException
{
public:
    TimeSystemError() noexcept = default;
    const char* what() const noexcept override;
};

// The broken-down time of the platform; the day of week is neither set nor
// read by the framework.
using SystemTime = win32::SystemTime;

// Throw TimeSystemError (the lines below) when the platform refuses the
// input; *out is written only on success.
void SystemTimeToFileTimeChecked(const SystemTime& in, datetime_t& out);
void FileTimeToSystemTimeChecked(const datetime_t& in, SystemTime& out);

// All ones gives not_a_date_time without asking the platform; any other
// value (0 included) is broken down. Throws TimeSystemError, and Boost's own
// exceptions for a date outside Boost's range (years 1400 to 9999).
boost::posix_time::ptime FileTimeToPtime(datetime_t value);
// As FileTimeToPtime, except that 0 also gives not_a_date_time.
boost::posix_time::ptime DateTimeToPtime(datetime_t value);
// Whole seconds: the sub-second part is dropped. Throws TimeSystemError.
datetime_t PtimeToFileTime(const boost::posix_time::ptime& time);
// Through the C run time's 64-bit gmtime: 0 for a time it cannot break down
// (before 1970, after 3000). A 32-bit time is widened with its sign first.
datetime_t TimeTToFileTime(int64_t time);

namespace detail {

// Where the checked conversions locate their exceptions.
extern const char* const kSourceFile;
constexpr int32_t kSystemTimeToFileTimeLine = 67;
constexpr int32_t kFileTimeToSystemTimeLine = 74;

// The checked conversions over a given platform call, so that tests can
// stand in for the platform.
using SystemTimeToFileTimeFn = bool (*)(const win32::SystemTime*, win32::FileTime*);
using FileTimeToSystemTimeFn = bool (*)(const win32::FileTime*, win32::SystemTime*);
void SystemTimeToFileTimeChecked(const SystemTime& in, datetime_t& out,
                                 SystemTimeToFileTimeFn convert);
void FileTimeToSystemTimeChecked(const datetime_t& in, SystemTime& out,
                                 FileTimeToSystemTimeFn convert);

} // namespace detail
} // namespace datetime
} // namespace pyx
