#include <pyx/datetime.h>

#include <pyx/format.h>
#include <pyx/results.h>
#include <pyx/results_text.h>

#include <win32/last_error.h>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <ctime>

namespace pyx {
namespace datetime {

const char* TimeSystemError::what() const noexcept
{
    return "TimeSystemError";
}

namespace detail {

const char* const kSourceFile = "pyx\\system\\datetime\\windows/datetime";

} // namespace detail

namespace {

// The code of a refused conversion. A platform that fails without setting a
// last error must still not read as success: the caller would go on with an
// output nobody wrote.
result_t RefusalCode()
{
    const result_t code = ResultFromWin32Error(win32::GetLastError());
    return code < 0 ? code : eUnexpected;
}

[[noreturn]] void ThrowTimeSystemError(result_t code, int32_t line, const string16_t& description)
{
    // Built as a named TimeSystemError: the attribute chain returns the
    // SystemException base, and throwing its result would slice the class.
    TimeSystemError error;
    error << pyx::detail::ErrorDescription(description) << pyx::detail::ErrorResult(code)
          << pyx::detail::ErrorFile(detail::kSourceFile) << pyx::detail::ErrorLine(line);
    throw error;
}

win32::FileTime ToFileTime(const datetime_t& value) noexcept
{
    return win32::FileTime{value.lowDateTime, value.highDateTime};
}

SystemTime BreakDown(const datetime_t& value)
{
    SystemTime st{};
    FileTimeToSystemTimeChecked(value, st);
    return st;
}

} // namespace

namespace detail {

void SystemTimeToFileTimeChecked(const SystemTime& in, datetime_t& out,
                                 SystemTimeToFileTimeFn convert)
{
    win32::FileTime fileTime = ToFileTime(out);
    if (convert(&in, &fileTime)) {
        out.lowDateTime = fileTime.lowDateTime;
        out.highDateTime = fileTime.highDateTime;
        return;
    }
    const result_t code = RefusalCode();
    string16_t description;
    pyx::detail::FormatTarget text(description);
    using Field = pyx::detail::FormattedValue<uint16_t>;
    text << "Cannot convert system time to file time: " << Field(in.year, 4, '0') << "-"
         << Field(in.month, 2, '0') << "-" << Field(in.day, 2, '0') << " " << Field(in.hour, 2, '0')
         << ":" << Field(in.minute, 2, '0') << ":" << Field(in.second, 2, '0') << "."
         << Field(in.milliseconds, 3, '0');
    ThrowTimeSystemError(code, kSystemTimeToFileTimeLine, description);
}

void FileTimeToSystemTimeChecked(const datetime_t& in, SystemTime& out,
                                 FileTimeToSystemTimeFn convert)
{
    const win32::FileTime fileTime = ToFileTime(in);
    SystemTime st = out;
    if (convert(&fileTime, &st)) {
        out = st;
        return;
    }
    const result_t code = RefusalCode();
    string16_t description;
    pyx::detail::FormatTarget text(description);
    text << "Cannot convert a file time to system time format: " << in.GetValue();
    ThrowTimeSystemError(code, kFileTimeToSystemTimeLine, description);
}

} // namespace detail

void SystemTimeToFileTimeChecked(const SystemTime& in, datetime_t& out)
{
    detail::SystemTimeToFileTimeChecked(in, out, &win32::SystemTimeToFileTime);
}

void FileTimeToSystemTimeChecked(const datetime_t& in, SystemTime& out)
{
    detail::FileTimeToSystemTimeChecked(in, out, &win32::FileTimeToSystemTime);
}

boost::posix_time::ptime FileTimeToPtime(datetime_t value)
{
    if (!value.IsValid())
        return boost::posix_time::ptime(boost::date_time::not_a_date_time);
    const SystemTime st = BreakDown(value);
    // Boost checks the date fields and throws its own exceptions.
    const boost::gregorian::date date(st.year, st.month, st.day);
    // The whole sub-second part, to the microsecond: milliseconds from the
    // breakdown, microseconds within the millisecond from the value.
    const boost::posix_time::time_duration timeOfDay =
        boost::posix_time::hours(st.hour) + boost::posix_time::minutes(st.minute) +
        boost::posix_time::seconds(st.second) +
        boost::posix_time::microseconds(int64_t{st.milliseconds} * 1000 + value.GetMicroseconds());
    return boost::posix_time::ptime(date, timeOfDay);
}

boost::posix_time::ptime DateTimeToPtime(datetime_t value)
{
    if (value.GetValue() == 0)
        return boost::posix_time::ptime(boost::date_time::not_a_date_time);
    return FileTimeToPtime(value);
}

datetime_t PtimeToFileTime(const boost::posix_time::ptime& time)
{
    const boost::gregorian::date::ymd_type ymd = time.date().year_month_day();
    const int64_t timeOfDay = time.time_of_day().total_microseconds();
    SystemTime st{};
    st.year = static_cast<uint16_t>(ymd.year);
    st.month = static_cast<uint16_t>(ymd.month);
    st.day = static_cast<uint16_t>(ymd.day);
    st.hour = static_cast<uint16_t>(timeOfDay / 3600000000);
    st.minute = static_cast<uint16_t>(timeOfDay / 60000000 % 60);
    st.second = static_cast<uint16_t>(timeOfDay / 1000000 % 60);
    st.milliseconds = 0;
    datetime_t result;
    SystemTimeToFileTimeChecked(st, result);
    return result;
}

datetime_t TimeTToFileTime(int64_t time)
{
    std::tm tm{};
    if (win32::Gmtime64(&tm, time) != 0)
        return datetime_t(0);
    SystemTime st{};
    st.year = static_cast<uint16_t>(tm.tm_year + 1900);
    st.month = static_cast<uint16_t>(tm.tm_mon + 1);
    st.day = static_cast<uint16_t>(tm.tm_mday);
    st.hour = static_cast<uint16_t>(tm.tm_hour);
    st.minute = static_cast<uint16_t>(tm.tm_min);
    st.second = static_cast<uint16_t>(tm.tm_sec);
    st.milliseconds = 0;
    datetime_t result;
    SystemTimeToFileTimeChecked(st, result);
    return result;
}

} // namespace datetime

datetime_t::datetime_t(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                       uint16_t second)
{
    datetime::SystemTime st{};
    st.year = year;
    st.month = static_cast<uint16_t>(month + 1);
    st.day = day;
    st.hour = hour;
    st.minute = minute;
    st.second = second;
    st.milliseconds = 0;
    datetime::SystemTimeToFileTimeChecked(st, *this);
}

uint32_t datetime_t::GetYear() const
{
    return datetime::BreakDown(*this).year;
}

uint32_t datetime_t::GetMonth() const
{
    return datetime::BreakDown(*this).month - 1u;
}

uint32_t datetime_t::GetDay() const
{
    return datetime::BreakDown(*this).day;
}

uint32_t datetime_t::GetHour() const
{
    return datetime::BreakDown(*this).hour;
}

uint32_t datetime_t::GetMinute() const
{
    return datetime::BreakDown(*this).minute;
}

uint32_t datetime_t::GetSecond() const
{
    return datetime::BreakDown(*this).second;
}

} // namespace pyx
