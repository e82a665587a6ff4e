#include <pyx/trace.h>

#include <pyx/exceptions.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <ios>
#include <string>

namespace {

using pyx::detail::TraceRecord;
using pyx::detail::TraceStream;

class TraceStreamTest : public ::testing::Test
{
protected:
    // The text of one record written by `write`.
    std::string Written(const std::function<void(TraceStream&)>& write)
    {
        tracer.Clear();
        TraceRecord record;
        EXPECT_TRUE(record.Begin(&tracer, pyx::trace_level::Info));
        {
            TraceStream stream(&record);
            write(stream);
        }
        EXPECT_EQ(0u, tracer.OpenRecords());
        return tracer.LastText();
    }

    testsupport::RecordingTracer tracer;
};

struct FormatCase
{
    const char* name;
    std::function<void(TraceStream&)> write;
    std::string text;
};

TEST_F(TraceStreamTest, WritersPadAndFormatLikeAStandardStream)
{
    int value = 0;
    const FormatCase cases[] = {
        {"null text", [](TraceStream& s) { s << static_cast<const char*>(nullptr); }, "(null)"},
        {"null UTF-16 text", [](TraceStream& s) { s << static_cast<const char16_t*>(nullptr); },
         "(null)"},
        {"empty text resets the width",
         [](TraceStream& s) { s << std::setw(5) << "" << 1 << std::string() << pyx::string16_t(); },
         "1"},
        {"right by default", [](TraceStream& s) { s << std::setw(5) << 42; }, "   42"},
        {"left", [](TraceStream& s) { s << std::left << std::setw(5) << 42 << "|"; }, "42   |"},
        {"internal puts the prefix first",
         [](TraceStream& s) {
             s << std::internal << std::showbase << std::hex << std::setw(8) << 255u;
         },
         "0x    ff"},
        {"internal sign", [](TraceStream& s) { s << std::internal << std::setw(4) << -5; }, "-  5"},
        {"fill",
         [](TraceStream& s) {
             s.fill('*');
             s << std::setw(4) << "ab";
         },
         "**ab"},
        {"width is used once", [](TraceStream& s) { s << std::setw(3) << 1 << 2; }, "  12"},
        {"shorter width adds nothing", [](TraceStream& s) { s << std::setw(2) << 12345; }, "12345"},
        {"negative decimal", [](TraceStream& s) { s << -5; }, "-5"},
        {"negative hex shows the bits", [](TraceStream& s) { s << std::hex << -5; }, "fffffffb"},
        {"64-bit negative hex", [](TraceStream& s) { s << std::hex << int64_t(-5); },
         "fffffffffffffffb"},
        {"64-bit values",
         [](TraceStream& s) { s << uint64_t(18446744073709551615ull) << " " << INT64_MIN; },
         "18446744073709551615 -9223372036854775808"},
        {"octal with base", [](TraceStream& s) { s << std::oct << std::showbase << 8u; }, "010"},
        {"hex zero with base", [](TraceStream& s) { s << std::hex << std::showbase << 0u; }, "0x0"},
        {"dec after hex", [](TraceStream& s) { s << std::hex << 255 << std::dec << " " << 255; },
         "ff 255"},
        {"other manipulators are ignored",
         [](TraceStream& s) {
             s << std::hex << std::showbase << std::uppercase << std::noshowbase << 171u
               << std::setfill('0') << std::setw(4) << 1u;
         },
         "0xab 0x1"},
        {"booleans", [](TraceStream& s) { s << true << false; }, "10"},
        {"pointer", [](TraceStream& s) { s << reinterpret_cast<const void*>(0x1234abcd); },
         "0x1234abcd"},
        {"null pointer", [](TraceStream& s) { s << static_cast<const void*>(nullptr); }, "0x0"},
        {"result code", [](TraceStream& s) { s << pyx::detail::TraceResult{pyx::eNotFound}; },
         "0x8000004c"},
        {"result code 0", [](TraceStream& s) { s << pyx::detail::TraceResult{0}; }, "0x00000000"},
        {"result code ignores a width",
         [](TraceStream& s) { s << std::setw(14) << pyx::detail::TraceResult{1} << 2; },
         "0x000000012"},
        {"check location",
         [](TraceStream& s) {
             s << pyx::detail::TraceCheckLocation{"f.cpp", 12, "Open()", "PYX_SUCCEEDED(_result)"};
         },
         "f.cpp:12(Open()),(PYX_SUCCEEDED(_result)) failed: "},
        {"check location without texts, line in the radix",
         [](TraceStream& s) {
             s << std::hex << pyx::detail::TraceCheckLocation{nullptr, 31, nullptr, nullptr};
         },
         "(null):1f((null)),((null)) failed: "},
        {"narrow strings",
         [](TraceStream& s) { s << std::string("std ") << pyx::types::string8_t("pyx"); },
         "std pyx"},
        {"UTF-16 text to UTF-8", [](TraceStream& s) { s << u"caf\u00e9 \u20ac"; },
         "caf\xc3\xa9 \xe2\x82\xac"},
        {"UTF-16 pair", [](TraceStream& s) { s << pyx::string16_t(u"\xD83D\xDE00"); },
         "\xF0\x9F\x98\x80"},
        {"lone surrogate", [](TraceStream& s) { s << std::u16string(1, char16_t(0xD800)); },
         "\xED\xA0\x80"},
        {"UTF-16 width counts bytes",
         [](TraceStream& s) { s << std::left << std::setw(4) << u"\u00e9" << "|"; }, "\xc3\xa9  |"},
        {"precision is kept, not used",
         [&](TraceStream& s) {
             s << std::setprecision(3) << 1;
             value = s.precision();
         },
         "1"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, Written(c.write));
    }
    EXPECT_EQ(3, value);
}

TEST_F(TraceStreamTest, InitialStateAndSetters)
{
    TraceRecord record;
    ASSERT_TRUE(record.Begin(&tracer, 500));
    TraceStream stream(&record);
    EXPECT_EQ(0x201u, stream.flags());
    EXPECT_EQ(6, stream.precision());
    EXPECT_EQ(0, stream.width());
    EXPECT_EQ(' ', stream.fill());
    EXPECT_EQ(512u, stream.capacity());
    EXPECT_EQ(0x201u, stream.setf(0x800u, 0xE00u));
    EXPECT_EQ(0x801u, stream.flags());
    EXPECT_EQ(' ', stream.fill('0'));
    stream << std::setw(12) << pyx::detail::TraceResult{pyx::eNotFound};
    // The result form leaves flags and fill as they were and uses the width.
    EXPECT_EQ(0x801u, stream.flags());
    EXPECT_EQ('0', stream.fill());
    EXPECT_EQ(0, stream.width());
    stream << std::fixed << std::scientific;
    EXPECT_EQ(0x1801u, stream.flags());
}

TEST_F(TraceStreamTest, GrowsTheRecordByDoublingOrToTheNeed)
{
    const std::string chunk(300, 'a');
    const std::string text = Written([&](TraceStream& s) {
        s << chunk << chunk;
        EXPECT_EQ(1024u, s.capacity());
        s << chunk << chunk;
        EXPECT_EQ(2048u, s.capacity());
    });
    EXPECT_EQ(chunk + chunk + chunk + chunk, text);
    EXPECT_EQ((std::vector<uint32_t>{1024, 2048}), tracer.GrowSizes());

    const std::string large(3000, 'b');
    EXPECT_EQ("x" + large, Written([&](TraceStream& s) { s << "x" << large; }));
    EXPECT_EQ((std::vector<uint32_t>{3001}), tracer.GrowSizes());
}

TEST_F(TraceStreamTest, AFailedGrowthCommitsTheTextWrittenBeforeIt)
{
    tracer.FailGrowthFrom(1);
    const std::string text = Written([](TraceStream& s) {
        s << "head " << 1;
        EXPECT_FALSE(s.failed());
        s << std::string(600, 'x');
        EXPECT_TRUE(s.failed());
        s << "tail" << 2;
        EXPECT_EQ(nullptr, s.Reserve(1));
    });
    EXPECT_EQ("head 1", text);
    EXPECT_EQ(1u, tracer.GrowCalls());
}

TEST_F(TraceStreamTest, TheLastPartThatFitsIsKeptWhole)
{
    tracer.FailGrowthFrom(1);
    const std::string fits(510, 'a');
    EXPECT_EQ(fits + "bc", Written([&](TraceStream& s) {
                  s << fits << "bc"
                    << "d";
              }));
}

TEST(TraceRecordTest, BeginsOnlyWhenTheTracerGivesARecordAndCommitsOnce)
{
    testsupport::RecordingTracer tracer;
    TraceRecord record;
    EXPECT_FALSE(record.Begin(nullptr, 300));
    tracer.SetMaxLevel(500);
    EXPECT_FALSE(record.Begin(&tracer, 700));
    EXPECT_EQ(nullptr, record.buffer);
    ASSERT_TRUE(record.Begin(&tracer, 500));
    record.buffer[0] = 'z';
    record.Commit(1);
    record.Commit(1);
    ASSERT_EQ(1u, tracer.Lines().size());
    EXPECT_EQ(500u, tracer.Lines()[0].level);
    EXPECT_EQ("z", tracer.Lines()[0].text);
}

// Counts how often its text is asked for; the description lives on a
// counting allocator, so every text built from it is seen there.
class CountingException : public pyx::ExceptionBase<CountingException, pyx::Exception>
{
public:
    CountingException(const pyx::string16_t& description, int* calls)
        : ExceptionBase("c.cpp", 1, description), m_calls(calls)
    {
    }
    const char* what() const noexcept override { return "CountingException"; }
    pyx::string16_t GetDescription() const override
    {
        ++*m_calls;
        return Exception::GetDescription();
    }

private:
    int* m_calls;
};

TEST(TraceLineTest, AFilteredLevelFormatsAndAllocatesNothing)
{
    testsupport::RecordingTracer tracer;
    testsupport::CountingAllocator allocator;
    int calls = 0;
    const CountingException e(
        pyx::string16_t(u"a description on the heap", pyx::Allocator<char16_t>(&allocator)),
        &calls);
    const uint32_t allocations = allocator.AllocCalls();
    tracer.SetMaxLevel(700);

    EXPECT_FALSE(pyx::detail::TraceLine(&tracer, 1000, "value ", 42, e));
    EXPECT_EQ(0, calls);
    EXPECT_EQ(allocations, allocator.AllocCalls());
    EXPECT_EQ(1u, tracer.BeginCalls());
    EXPECT_EQ(0u, tracer.GrowCalls());
    EXPECT_TRUE(tracer.Lines().empty());

    EXPECT_TRUE(pyx::detail::TraceLine(&tracer, 700, "value ", 42, " ", e));
    EXPECT_EQ(1, calls);
    EXPECT_LT(allocations, allocator.AllocCalls());
    EXPECT_EQ("value 42 CountingException - a description on the heap. At c.cpp(1) ",
              tracer.LastText());
}

TEST(TraceLineTest, ExceptionsAreWrittenWithTheirNestedOnes)
{
    testsupport::RecordingTracer tracer;
    pyx::RuntimeError inner("b.cpp", 2, u"b");
    inner.SetNested(pyx::ResultCodeException(pyx::eNotFound, u"c"));
    pyx::RuntimeError outer("a.cpp", 1, u"a");
    outer.SetNested(inner);

    pyx::detail::TraceLine(&tracer, 300, outer);
    EXPECT_EQ("RuntimeError - a. At a.cpp(1) ;RuntimeError - b. At b.cpp(2) ;"
              "ResultCodeException - c: 0x8000004c (Not found). At (0) ",
              tracer.LastText());

    // A display text that the multibyte encoding cannot take.
    pyx::detail::TraceLine(&tracer, 300, "x ",
                           pyx::RuntimeError("a.cpp", 1, pyx::string16_t(u"\xD800")));
    EXPECT_EQ("x <Exception display text conversion error>", tracer.LastText());
}

TEST(TraceFailedResultTest, WritesLocationResultMessageAndCodeText)
{
    testsupport::RecordingTracer tracer;
    pyx::detail::TraceFailedResult(&tracer, "f.cpp", 40, "OpenStorage(path)", pyx::ePathNotFound,
                                   ", cannot open the storage: ");
    ASSERT_EQ(1u, tracer.Lines().size());
    EXPECT_EQ(300u, tracer.Lines()[0].level);
    EXPECT_EQ("f.cpp:40(OpenStorage(path)),(PYX_SUCCEEDED(_result)) failed: result = "
              "0x80010103, cannot open the storage: Path not found.",
              tracer.Lines()[0].text);

    pyx::detail::TraceFailedResult(&tracer, "f.cpp", 41, "Load()", pyx::eNotFound, " no text",
                                   false);
    EXPECT_EQ("f.cpp:41(Load()),(PYX_SUCCEEDED(_result)) failed: result = 0x8000004c no text",
              tracer.LastText());
}

TEST(TraceFailedResultTest, TheMacroReturnsTheResultAndTracesOnlyFailures)
{
    testsupport::RecordingTracer tracer;
    auto succeed = [] { return pyx::sFalse; };
    auto fail = [] { return pyx::eAccessDenied; };
    EXPECT_EQ(pyx::sFalse, PYX_TRACE_IF_FAILED(&tracer, succeed(), ": "));
    EXPECT_TRUE(tracer.Lines().empty());
    const int line = __LINE__ + 1;
    EXPECT_EQ(pyx::eAccessDenied, PYX_TRACE_IF_FAILED(&tracer, fail(), ": "));
    EXPECT_EQ(std::string(__FILE__) + ":" + std::to_string(line) +
                  "(fail()),(PYX_SUCCEEDED(_result)) failed: result = 0x80000045: Access denied.",
              tracer.LastText());
}

} // namespace
