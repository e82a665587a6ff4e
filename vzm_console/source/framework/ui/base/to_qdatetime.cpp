/*
 * Funnels each supported time type towards the ptime overload, which builds the UTC result: 32-bit
 * seconds widen to 64-bit, those become a file time, and that becomes a ptime.
 */
#include "framework/ui/base/to_qdatetime.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace framework {
namespace utils {

QDateTime ToQDateTime(const boost::posix_time::ptime& time)
{
    // Infinities and not_a_date_time carry no calendar fields, so they must leave before date() is
    // split into year, month and day.
    if (time.is_special())
        return QDateTime();
    const auto date = time.date();
    const auto clock = time.time_of_day();
    return QDateTime(QDate(date.year(), date.month(), date.day()),
                     QTime(static_cast<int>(clock.hours()), static_cast<int>(clock.minutes()),
                           static_cast<int>(clock.seconds()), 0),
                     Qt::UTC);
}

QDateTime ToQDateTime(pyx::datetime_t fileTime)
{
    if (fileTime.lowDateTime == 0 && fileTime.highDateTime == 0)
        return QDateTime();
    try {
        return ToQDateTime(pyx::datetime::FileTimeToPtime(fileTime));
    } catch (const std::exception&) {
        // Outside the platform's or the calendar's range: no time.
        return QDateTime();
    }
}

QDateTime ToQDateTime(int32_t timeT)
{
    // The cast selects the 64-bit overload; without it this function would call itself endlessly.
    return ToQDateTime(static_cast<int64_t>(timeT));
}

QDateTime ToQDateTime(int64_t timeT)
{
    // A failed conversion gives 0, which is no time.
    return ToQDateTime(pyx::datetime::TimeTToFileTime(timeT));
}

} // namespace utils
} // namespace framework
