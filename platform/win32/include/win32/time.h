// Windows time services: the broken-down system time, the file time (a count
// of 100-nanosecond intervals since 1601-01-01 00:00:00 UTC), the conversions
// between them with their ranges, the current time, and the 64-bit forms of
// the C run time's gmtime and localtime.
//
// Failures set the thread's last error (win32/last_error.h) to 87.
#pragma once

#include <cstdint>
#include <ctime>

namespace win32 {

// Broken-down time, eight unsigned 16-bit fields in this order.
struct SystemTime
{
    uint16_t year;         // 1601 to 30827
    uint16_t month;        // 1 to 12
    uint16_t dayOfWeek;    // 0 Sunday to 6 Saturday; ignored on input
    uint16_t day;          // 1 to the month's last day
    uint16_t hour;         // 0 to 23
    uint16_t minute;       // 0 to 59
    uint16_t second;       // 0 to 59
    uint16_t milliseconds; // 0 to 999
};

// File time: the 64-bit count stored as two 32-bit halves, low half first.
struct FileTime
{
    uint32_t lowDateTime;
    uint32_t highDateTime;

    constexpr uint64_t Value() const
    {
        return (static_cast<uint64_t>(highDateTime) << 32) | lowDateTime;
    }
    static constexpr FileTime FromValue(uint64_t value)
    {
        return FileTime{static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
    }
};

// Ticks per second and the file time of 1970-01-01 00:00:00 UTC.
constexpr uint64_t kFileTimeTicksPerSecond = 10000000u;
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000u;

// Fails with 87 for a null argument or a field out of its range above (year
// 1601 to 30827, day past the month's end, ...). The day of week is not read.
bool SystemTimeToFileTime(const SystemTime* systemTime, FileTime* fileTime);

// Fails with 87 for a null argument or a file time of 2^63 or more. Every
// smaller value converts, up to 30828-09-14 02:48:05.477; the day of week is
// filled in. The sub-millisecond part is dropped.
bool FileTimeToSystemTime(const FileTime* fileTime, SystemTime* systemTime);

// The current time (UTC) as a file time.
void GetSystemTimeAsFileTime(FileTime* fileTime);

// The largest time the 64-bit gmtime and localtime accept:
// 3000-12-31 23:59:59 UTC.
constexpr int64_t kMaxTime64 = 32535215999;

// Breaks a count of seconds since 1970-01-01 00:00:00 UTC down as UTC (resp.
// as local time by the process's time zone) into *result. Returns 0, or
// EINVAL (also stored in errno) for a null result or a time below 0 or above
// kMaxTime64; on a bad time every field of *result is set to -1.
int Gmtime64(std::tm* result, int64_t time);
int Localtime64(std::tm* result, int64_t time);

} // namespace win32
