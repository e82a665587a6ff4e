// The framework's time values as QDateTime in UTC, for display and export.
// Empty, failed and not-a-date inputs give a null QDateTime; fractions of a
// second are dropped.
#pragma once

#include <pyx/datetime.h>

#include <QDateTime>

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>

namespace framework {
namespace utils {

QDateTime ToQDateTime(const boost::posix_time::ptime& time);
// A file time; 0 and all bits set are no time.
QDateTime ToQDateTime(pyx::datetime_t fileTime);
// Seconds since 1970-01-01 UTC, sign-extended.
QDateTime ToQDateTime(int32_t timeT);
QDateTime ToQDateTime(int64_t timeT);

} // namespace utils
} // namespace framework
