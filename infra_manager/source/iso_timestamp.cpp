#include "iso_timestamp.h"

#include <pyx/storage_nodes.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace vzm {
namespace {

class Cursor
{
public:
    explicit Cursor(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos == m_text.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }
    bool StartsNumber() const
    {
        const char c = Peek();
        if (c == '+' || c == '-')
            return m_pos + 1 < m_text.size() && IsDigit(m_text[m_pos + 1]);
        return IsDigit(c);
    }

    // A field of exactly `width` digits: no sign, no fewer and no more
    // digits. The value is at most 9999, so it fits every calendar field.
    uint16_t Field(std::size_t width, const char* what)
    {
        if (Peek() == '+' || Peek() == '-')
            Fail(what);
        std::size_t digits = 0;
        while (m_pos + digits < m_text.size() && IsDigit(m_text[m_pos + digits]))
            ++digits;
        if (digits != width)
            Fail(what);
        return static_cast<uint16_t>(Digits(width, what));
    }

    // Exactly `count` digits, unsigned.
    int32_t Digits(std::size_t count, const char* what)
    {
        int32_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!IsDigit(Peek()))
                Fail(what);
            value = value * 10 + (m_text[m_pos++] - '0');
        }
        return value;
    }

    void Expect(char c, const char* what)
    {
        if (Peek() != c || AtEnd())
            Fail(what);
        ++m_pos;
    }
    bool Accept(char c)
    {
        if (AtEnd() || Peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    [[noreturn]] void Fail(const char* what) const
    {
        throw TimestampFormatError(std::string("time stamp: expected ") + what + " at offset " +
                                   std::to_string(m_pos) + " of \"" + std::string(m_text) + "\"");
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    std::size_t Remaining() const { return m_text.size() - m_pos; }
    void Skip(std::size_t count) { m_pos += count; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// "+hh:mm" or "-hh:mm", hours to 23, minutes to 59, into signed minutes.
bool ParseOffset(std::string_view text, int64_t& minutes)
{
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':')
        return false;
    for (std::size_t i : {1u, 2u, 4u, 5u})
        if (!Cursor::IsDigit(text[i]))
            return false;
    const int hours = (text[1] - '0') * 10 + (text[2] - '0');
    const int mins = (text[4] - '0') * 10 + (text[5] - '0');
    if (hours > 23 || mins > 59)
        return false;
    minutes = (text[0] == '-' ? -1 : 1) * (hours * 60 + mins);
    return true;
}

pyx::types::string8_t Format(pyx::datetime_t time, bool withFraction)
{
    pyx::datetime::SystemTime st{};
    pyx::datetime::FileTimeToSystemTimeChecked(time, st);
    // The reader takes four digits of year, so no later year is written.
    if (st.year > 9999)
        throw pyx::datetime::TimeSystemError();
    char buffer[64];
    const unsigned milliseconds = static_cast<unsigned>(time.GetValue() / 10000u % 1000u);
    if (withFraction)
        std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02uT%02u:%02u:%02u.%03u0000Z",
                      unsigned{st.year}, unsigned{st.month}, unsigned{st.day}, unsigned{st.hour},
                      unsigned{st.minute}, unsigned{st.second}, milliseconds);
    else
        std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02uT%02u:%02u:%02uZ", unsigned{st.year},
                      unsigned{st.month}, unsigned{st.day}, unsigned{st.hour}, unsigned{st.minute},
                      unsigned{st.second});
    return pyx::types::string8_t(buffer);
}

} // namespace

pyx::datetime_t ParseIsoTimestamp(std::string_view text)
{
    Cursor in(text);
    if (!in.StartsNumber())
        return pyx::datetime_t();

    pyx::datetime::SystemTime st{};
    // Fields of a fixed width, so that no digit is dropped on the way to
    // the calendar's 16-bit fields; the calendar conversion then refuses
    // what is out of range (month 13, hour 24).
    st.year = in.Field(4, "the year as four digits");
    in.Expect('-', "\"-\"");
    st.month = in.Field(2, "the month as two digits");
    in.Expect('-', "\"-\"");
    st.day = in.Field(2, "the day as two digits");
    if (!in.Accept('T') && !in.Accept(' '))
        in.Fail("\"T\" or a blank");
    st.hour = in.Field(2, "the hour as two digits");
    in.Expect(':', "\":\"");
    st.minute = in.Field(2, "the minute as two digits");
    in.Expect(':', "\":\"");
    st.second = in.Field(2, "the second as two digits");

    if (in.Accept('.')) {
        if (!Cursor::IsDigit(in.Peek()))
            in.Fail("fraction digits");
        uint16_t milliseconds = 0;
        int position = 0;
        while (Cursor::IsDigit(in.Peek())) {
            const int digit = in.Digits(1, "digit");
            if (position < 3)
                milliseconds = static_cast<uint16_t>(milliseconds * 10 + digit);
            ++position;
        }
        for (; position < 3; ++position)
            milliseconds = static_cast<uint16_t>(milliseconds * 10);
        st.milliseconds = milliseconds;
    }

    int64_t offsetMinutes = 0;
    if (in.Accept('Z') || in.Accept('z')) {
        // UTC.
    } else if (!in.AtEnd()) {
        // Only a whole "+hh:mm" or "-hh:mm" is an offset; any other trailing
        // text means the text is not a time stamp.
        const std::string_view rest = text.substr(text.size() - in.Remaining());
        if (!ParseOffset(rest, offsetMinutes))
            return pyx::datetime_t();
        in.Skip(rest.size());
    }
    if (!in.AtEnd())
        return pyx::datetime_t();

    pyx::datetime_t result;
    pyx::datetime::SystemTimeToFileTimeChecked(st, result);
    if (offsetMinutes != 0) {
        // Local time minus its offset is UTC.
        const int64_t ticks = offsetMinutes * 60 * int64_t{10000000};
        const uint64_t value = result.GetValue();
        if (ticks > 0 && value < static_cast<uint64_t>(ticks))
            in.Fail("a time that stays after 1601 once the offset is taken off");
        result = pyx::datetime_t(value - static_cast<uint64_t>(ticks));
    }
    return result;
}

pyx::datetime_t ReadTimestampAttribute(const pyx::storage::Node& node)
{
    const pyx::types::string8_t text = node.GetValue("timestamp");
    return ParseIsoTimestamp(std::string_view(text.data(), text.size()));
}

pyx::types::string8_t FormatIsoTimestamp(pyx::datetime_t time)
{
    return Format(time, true);
}

pyx::types::string8_t FormatIsoTimestampSeconds(pyx::datetime_t time)
{
    return Format(time, false);
}

} // namespace vzm
