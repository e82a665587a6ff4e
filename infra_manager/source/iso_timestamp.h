// ISO 8601 time stamps of the integration server's protection information,
// in UTC, to and from the framework's date-time.
#pragma once

#include <pyx/datetime.h>
#include <pyx/string.h>

#include <stdexcept>
#include <string_view>

namespace pyx {
namespace storage {
class Node;
} // namespace storage
} // namespace pyx

namespace vzm {

// A text that starts as a time stamp (it begins with a year) and then breaks
// the form. what() names the part that was expected.
class TimestampFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads "YYYY-MM-DD", "T" or a blank, "hh:mm:ss", optionally "." and one or
// more digits, optionally "Z"/"z" or an offset "+hh:mm"/"-hh:mm" (the result
// is moved back to UTC).
// - Each field has exactly its width (four digits for the year, two for the
//   others) and no sign.
// - The fraction is read by position: its first three digits are the
//   milliseconds (".5" is 500 ms, ".1234567" is 123 ms); later digits are
//   dropped.
// - A text that does not begin with a number (an empty one included), or
//   that has anything left after the time stamp, gives the no-time value.
// - A text that begins with a digit or a sign and then breaks the form (a
//   field of another width or with a sign included) throws
//   TimestampFormatError.
// - An impossible date or time (month 13, hour 24, ...) throws
//   pyx::datetime::TimeSystemError.
pyx::datetime_t ParseIsoTimestamp(std::string_view text);

// The attribute "timestamp" of `node`, parsed. A missing attribute throws
// the storage error of pyx/storage_nodes.h.
pyx::datetime_t ReadTimestampAttribute(const pyx::storage::Node& node);

// "YYYY-MM-DDThh:mm:ss.fffffffZ": seven fraction digits by position, the
// milliseconds followed by four zeros ("...39.1230000Z"). Throws
// pyx::datetime::TimeSystemError for a value the calendar cannot break down
// (the no-time value among them) and for years above 9999, which the
// four-digit year of ParseIsoTimestamp cannot read back.
pyx::types::string8_t FormatIsoTimestamp(pyx::datetime_t time);

// "YYYY-MM-DDThh:mm:ssZ", the fraction dropped. Throws as FormatIsoTimestamp.
pyx::types::string8_t FormatIsoTimestampSeconds(pyx::datetime_t time);

} // namespace vzm
