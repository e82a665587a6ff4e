// ISO 8601 time stamps of the integration server: a text either gives no
// time, throws one of the two documented errors, or gives a time; an
// accepted text has every field at its width, and the time formats back to
// a text that reads as the same time.
#include "iso_timestamp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "YYYY-MM-DD", "T" or a blank, "hh:mm:ss": the digits and separators at
// their places.
bool HasFixedWidthFields(std::string_view text)
{
    if (text.size() < 19)
        return false;
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u})
        if (!IsDigit(text[i]))
            return false;
    return text[4] == '-' && text[7] == '-' && (text[10] == 'T' || text[10] == ' ') &&
           text[13] == ':' && text[16] == ':' && (text.size() == 19 || !IsDigit(text[19]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    pyx::datetime_t time;
    try {
        time = vzm::ParseIsoTimestamp(text);
    } catch (const vzm::TimestampFormatError&) {
        return 0;
    } catch (const pyx::datetime::TimeSystemError&) {
        return 0;
    }
    if (!time.IsValid())
        return 0;
    if (!HasFixedWidthFields(text))
        std::abort(); // a field of another width was taken
    // Both forms read back: the full one to the millisecond, the short one
    // to the second. An offset may move a time past 9999, which no form of
    // four-digit years writes.
    pyx::types::string8_t full;
    try {
        full = vzm::FormatIsoTimestamp(time);
    } catch (const pyx::datetime::TimeSystemError&) {
        if (time.GetYear() <= 9999)
            std::abort();
        return 0;
    }
    if (vzm::ParseIsoTimestamp(std::string_view(full.data(), full.size())) != time)
        std::abort();
    const pyx::types::string8_t seconds = vzm::FormatIsoTimestampSeconds(time);
    const pyx::datetime_t whole =
        vzm::ParseIsoTimestamp(std::string_view(seconds.data(), seconds.size()));
    if (whole.GetValue() != time.GetValue() / 10000000 * 10000000)
        std::abort();
    return 0;
}
