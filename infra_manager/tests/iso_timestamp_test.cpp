#include "iso_timestamp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 2021-06-10 15:16:39 UTC, whole seconds.
pyx::datetime_t Reference(unsigned milliseconds = 0)
{
    pyx::datetime::SystemTime st{};
    st.year = 2021;
    st.month = 6;
    st.day = 10;
    st.hour = 15;
    st.minute = 16;
    st.second = 39;
    st.milliseconds = static_cast<uint16_t>(milliseconds);
    pyx::datetime_t out;
    pyx::datetime::SystemTimeToFileTimeChecked(st, out);
    return out;
}

TEST(ParseIsoTimestamp, ReadsTheFormsTheServerWrites)
{
    struct Case
    {
        const char* text;
        unsigned milliseconds;
    } cases[] = {
        {"2021-06-10T15:16:39Z", 0},
        {"2021-06-10T15:16:39", 0},
        {"2021-06-10 15:16:39Z", 0},
        {"2021-06-10T15:16:39z", 0},
        {"2021-06-10T15:16:39.123Z", 123},
        {"2021-06-10T15:16:39.1230000Z", 123}, // the writer's own form
        {"2021-06-10T15:16:39.1234567Z", 123}, // read by position
        {"2021-06-10T15:16:39.5Z", 500},
        {"2021-06-10T15:16:39.05Z", 50},
        {"2021-06-10T17:16:39+02:00", 0},
        {"2021-06-10T13:46:39-01:30", 0},
        {"2021-06-10T15:16:39.123+00:00", 123},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vzm::ParseIsoTimestamp(c.text), Reference(c.milliseconds)) << c.text;
}

TEST(ParseIsoTimestamp, GivesNoTimeForTextThatIsNoTimeStamp)
{
    for (const char* text :
         {"", "x2021-06-10T15:16:39Z", "T15", "2021-06-10T15:16:39Z ", "2021-06-10T15:16:39Zx",
          "2021-06-10T15:16:39+0200", "2021-06-10T15:16:39 +02:00", "2021-06-10T15:16:39+2:00",
          "2021-06-10T15:16:39+24:00", "2021-06-10T15:16:39Z+02:00"})
        EXPECT_FALSE(vzm::ParseIsoTimestamp(text).IsValid()) << text;
}

TEST(ParseIsoTimestamp, ThrowsForABrokenForm)
{
    for (const char* text : {"2021-06-10T15:16:39.Z", "2021/06/10T15:16:39Z", "2021-06-10X15:16:39",
                             "2021-06-10T15:16", "2021", "99999999999-06-10T15:16:39Z"})
        EXPECT_THROW(vzm::ParseIsoTimestamp(text), vzm::TimestampFormatError) << text;
    for (const char* text : {"2021-13-10T15:16:39Z", "2021-06-10T24:16:39Z", "2021-06-31T15:16:39Z",
                             "-2021-06-10T15:16:39Z"})
        EXPECT_THROW(vzm::ParseIsoTimestamp(text), pyx::datetime::TimeSystemError) << text;
}

TEST(FormatIsoTimestamp, WritesSevenFractionDigitsByPosition)
{
    EXPECT_EQ(std::string(vzm::FormatIsoTimestamp(Reference(123)).c_str()),
              "2021-06-10T15:16:39.1230000Z");
    EXPECT_EQ(std::string(vzm::FormatIsoTimestamp(Reference(5)).c_str()),
              "2021-06-10T15:16:39.0050000Z");
    EXPECT_EQ(std::string(vzm::FormatIsoTimestampSeconds(Reference(123)).c_str()),
              "2021-06-10T15:16:39Z");
    EXPECT_EQ(std::string(vzm::FormatIsoTimestamp(pyx::datetime_t(0)).c_str()),
              "1601-01-01T00:00:00.0000000Z");
    EXPECT_THROW(vzm::FormatIsoTimestamp(pyx::datetime_t()), pyx::datetime::TimeSystemError);
    EXPECT_THROW(vzm::FormatIsoTimestampSeconds(pyx::datetime_t()), pyx::datetime::TimeSystemError);

    // What the writer writes reads back to the same millisecond.
    for (unsigned ms : {0u, 1u, 999u, 500u}) {
        const pyx::types::string8_t text = vzm::FormatIsoTimestamp(Reference(ms));
        EXPECT_EQ(vzm::ParseIsoTimestamp(text.c_str()), Reference(ms)) << text.c_str();
    }
}

} // namespace
