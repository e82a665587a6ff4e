#include "iso_timestamp.h"

#include <testsupport/python_reader.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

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
                             "1600-12-31T23:59:59Z"})
        EXPECT_THROW(vzm::ParseIsoTimestamp(text), pyx::datetime::TimeSystemError) << text;
}

// Fields of another width or with a sign once went through as their low 16
// bits (67560 is 2024 + 65536): they are format errors, never another time.
TEST(ParseIsoTimestamp, AFieldOfAnotherWidthOrWithASignIsAFormatError)
{
    for (const char* text :
         {"67560-01-01T00:00:00Z", "2024-65537-01T00:00:00Z", "2024-01-65537T00:00:00Z",
          "2024-01-01T65536:00:00Z", "2024-01-01T00:65536:00Z", "2024-01-01T00:00:65536Z",
          "02024-01-01T00:00:00Z", "2024-001-01T00:00:00Z", "2024-1-01T00:00:00Z",
          "2024-01-1T00:00:00Z", "2024-01-01T0:00:00Z", "2024-01-01T00:0:00Z",
          "2024-01-01T00:00:0Z", "224-01-01T00:00:00Z", "2024-+1-01T00:00:00Z",
          "2024-01--1T00:00:00Z", "2024-01-01T+0:00:00Z", "+2024-01-01T00:00:00Z",
          "-2021-06-10T15:16:39Z"})
        EXPECT_THROW(vzm::ParseIsoTimestamp(text), vzm::TimestampFormatError) << text;
}

// Python's datetime reads the same texts to the same millisecond and refuses
// the same broken ones; what the formatter writes, it reads to the same
// time. (The two differ on purpose where the server's forms need it: a lower
// case "z" is taken here, seconds are required, and a fraction reads by its
// first three digits.)
TEST(ParseIsoTimestamp, PythonReadsTheTextsAlike)
{
    constexpr char kScript[] = R"(import sys
from datetime import datetime, timezone
for text in sys.argv[1:]:
    try:
        t = datetime.fromisoformat(text)
        if t.tzinfo is None:
            t = t.replace(tzinfo=timezone.utc)
        epoch = datetime(1970, 1, 1, tzinfo=timezone.utc)
        d = t - epoch
        print((d.days * 86400 + d.seconds) * 1000 + d.microseconds // 1000)
    except ValueError:
        print('refused')
)";
    // Milliseconds since 1970 as the parser gives them, or "refused".
    const auto ours = [](const std::string& text) -> std::string {
        try {
            const pyx::datetime_t time = vzm::ParseIsoTimestamp(text);
            if (!time.IsValid())
                return "refused";
            constexpr uint64_t kUnixEpoch = 116444736000000000ull;
            return std::to_string((static_cast<int64_t>(time.GetValue() - kUnixEpoch)) / 10000);
        } catch (const std::exception&) {
            return "refused";
        }
    };
    std::vector<std::string> texts = {
        "2021-06-10T15:16:39Z",     "2021-06-10T15:16:39",       "2021-06-10 15:16:39Z",
        "2021-06-10T15:16:39.123Z", "2021-06-10T17:16:39+02:00", "2021-06-10T13:46:39-01:30",
        "1601-01-01T00:00:00Z",     "9999-12-31T23:59:59.999Z",  "2024-02-29T00:00:00Z",
        "2023-02-29T00:00:00Z",     "67560-01-01T00:00:00Z",     "2024-65537-01T00:00:00Z",
        "2024-01-01T65536:00:00Z",  "2024-+1-01T00:00:00Z",      "2024-1-01T00:00:00Z",
        "2021-13-10T15:16:39Z",     "2021-06-10T24:00:00Z",      "2021-06-10T15:16:39+24:00",
        "2021-06-10T15:16:39 ",     "2021-06-10T15:16:39Zx"};
    for (unsigned ms : {0u, 5u, 123u, 999u})
        texts.push_back(vzm::FormatIsoTimestamp(Reference(ms)).c_str());
    texts.push_back(vzm::FormatIsoTimestampSeconds(Reference(123)).c_str());

    std::string expected;
    for (const std::string& text : texts)
        expected += ours(text) + "\n";
    testsupport::TempFolder folder;
    EXPECT_EQ(expected, testsupport::RunPython(folder, kScript, texts));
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
    // A time stamp that an offset moves past 9999 reads, but would be
    // written with a year of five digits, which no reader here takes.
    const pyx::datetime_t late = vzm::ParseIsoTimestamp("9999-12-31T23:59:59-01:00");
    EXPECT_THROW(vzm::FormatIsoTimestamp(late), pyx::datetime::TimeSystemError);
    EXPECT_THROW(vzm::FormatIsoTimestampSeconds(late), pyx::datetime::TimeSystemError);
    EXPECT_EQ(
        std::string(
            vzm::FormatIsoTimestamp(vzm::ParseIsoTimestamp("9999-12-31T23:59:59.999Z")).c_str()),
        "9999-12-31T23:59:59.9990000Z");

    // What the writer writes reads back to the same millisecond.
    for (unsigned ms : {0u, 1u, 999u, 500u}) {
        const pyx::types::string8_t text = vzm::FormatIsoTimestamp(Reference(ms));
        EXPECT_EQ(vzm::ParseIsoTimestamp(text.c_str()), Reference(ms)) << text.c_str();
    }
}

} // namespace
