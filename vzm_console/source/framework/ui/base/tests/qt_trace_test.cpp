// The UI side's border and its trace: the answers of its forms, and the
// line each writes (level, tag, prefix, the exception's description), read
// back from a recording tracer.
#include "framework/ui/base/qt_trace.h"

#include <testsupport/recording_tracer.h>

#include <pyx/exceptions.h>

#include <QString>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using framework::ui::GuardSlot;
using framework::ui::TraceCaught;
using framework::ui::TracePrefix;
using framework::ui::Untagged;

TEST(GuardSlotTest, AnswersTheBodysValueOrTheFailedOneAndNeverThrows)
{
    EXPECT_EQ(QString("shown"),
              GuardSlot("Test: ", QString("failed"), [] { return QString("shown"); }));
    EXPECT_EQ(QString("failed"), GuardSlot("Test: ", QString("failed"), []() -> QString {
                  throw std::runtime_error("broken");
              }));
    EXPECT_FALSE(GuardSlot("Test: ", false, []() -> bool { throw std::bad_alloc(); }));
    // An int is not derived from std::exception, so catching that type alone would let this one
    // through.
    EXPECT_EQ(-1, GuardSlot("Test: ", -1, []() -> int { throw 42; }));

    int steps = 0;
    GuardSlot("Test: ", [&] {
        ++steps;
        throw std::logic_error("after the first step");
    });
    GuardSlot(nullptr, [&] { ++steps; });
    // The first body counts before it throws and the second runs despite its null prefix, which
    // makes 1 + 1 = 2.
    EXPECT_EQ(2, steps);
}

// The line TraceCaught writes for `thrown` after `prefix`.
template <class Thrown>
std::vector<testsupport::TracedLine> LinesOf(TracePrefix prefix, const Thrown& thrown,
                                             pyx::result_t* code = nullptr)
{
    // A new tracer for each call, so the lines returned belong to this exception alone.
    testsupport::RecordingTracer tracer;
    try {
        throw thrown;
    } catch (...) {
        // TraceCaught is not handed the exception, so it has to be called inside the handler,
        // while the exception is still the current one.
        const pyx::result_t answered = TraceCaught(&tracer, prefix);
        if (code)
            *code = answered;
    }
    return tracer.Lines();
}

TEST(TraceCaughtTest, OneLineAtLevel300WithTheTagThePrefixAndTheDescription)
{
    struct Case
    {
        TracePrefix prefix;
        const char* line;
    };
    // A prefix put together at run time; the string is a named local so that it outlives the table
    // built from it.
    const std::string built = std::string("Window ") + "3: ";
    const Case cases[] = {
        {"VmListTreeModel::UpdateTree: ", "UI\tVmListTreeModel::UpdateTree: broken"},
        {built, "UI\tWindow 3: broken"},
        // The tag alone, as the pages that name nothing write it.
        {"", "UI\tbroken"},
        {nullptr, "UI\tbroken"},
        // Lines that have always begun with their own words keep them.
        {Untagged("UI: WindowNotifier: Process event failed: "),
         "UI: WindowNotifier: Process event failed: broken"},
        {Untagged("VCenterViewModel: OnValidateInputData: "),
         "VCenterViewModel: OnValidateInputData: broken"},
    };
    for (const Case& c : cases) {
        const auto lines = LinesOf(c.prefix, std::runtime_error("broken"));
        // A fatal check, because lines[0] below must not be read from an empty list.
        ASSERT_EQ(1u, lines.size()) << c.line;
        EXPECT_EQ(300u, lines[0].level) << c.line;
        EXPECT_EQ(c.line, lines[0].text);
    }
}

TEST(TraceCaughtTest, AnswersTheCodeOfWhatWasThrown)
{
    pyx::result_t code = 0;
    const auto lines = LinesOf("Test: ", std::bad_alloc(), &code);
    EXPECT_EQ(pyx::result_t(0x80000041), code);
    ASSERT_EQ(1u, lines.size());
    // The text of bad_alloc differs between standard libraries, so only the start of the line is
    // checked; find giving 0 means that the line begins with the tag and the prefix.
    EXPECT_EQ(0u, lines[0].text.find("UI\tTest: ")) << lines[0].text;

    // `code` still holds the failure from the call above, but LinesOf overwrites it, so the next
    // check sees the answer for 42.
    const auto untraced = LinesOf("Test: ", 42, &code);
    EXPECT_TRUE(PYX_FAILED(code));
    EXPECT_TRUE(untraced.empty()) << "an exception of no known type has no description";

    // No tracer: nothing is written, the code is still answered.
    try {
        throw std::bad_alloc();
    } catch (...) {
        // With no recorder to read back, the returned code is all that can be checked here.
        EXPECT_EQ(pyx::result_t(0x80000041), TraceCaught(nullptr, "Test: "));
    }
}

TEST(GuardSlotTest, TheResultFormAnswersTheBodysCodeOrTracesWhatLeftIt)
{
    testsupport::RecordingTracer tracer;
    // A code the body returns comes back unchanged and leaves no line; only an exception is
    // traced.
    EXPECT_EQ(pyx::result_t(7), GuardSlot(&tracer, "Test: ", [] { return pyx::result_t(7); }));
    EXPECT_TRUE(tracer.Lines().empty());
    EXPECT_EQ(pyx::result_t(0x80000041),
              GuardSlot(&tracer, "IntaroService: Load: ", []() -> pyx::result_t {
                  throw std::bad_alloc();
              }));
    // The tracer also served the call that returned 7, so a single line here shows again that the
    // first call wrote none.
    const auto lines = tracer.Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(300u, lines[0].level);
    EXPECT_EQ(0u, lines[0].text.find("UI\tIntaroService: Load: ")) << lines[0].text;
}

} // namespace
