#include "framework/ui/base/qt_trace.h"

#include <QString>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

using framework::ui::Guarded;

TEST(GuardedSlotTest, AnswersTheBodysValueOrTheFailedOneAndNeverThrows)
{
    EXPECT_EQ(QString("shown"),
              Guarded("UI\tTest: ", QString("failed"), [] { return QString("shown"); }));
    EXPECT_EQ(QString("failed"), Guarded("UI\tTest: ", QString("failed"),
                                         []() -> QString { throw std::runtime_error("broken"); }));
    EXPECT_FALSE(Guarded("UI\tTest: ", false, []() -> bool { throw std::bad_alloc(); }));
    EXPECT_EQ(-1, Guarded("UI\tTest: ", -1, []() -> int { throw 42; }));

    int steps = 0;
    Guarded("UI\tTest: ", [&] {
        ++steps;
        throw std::logic_error("after the first step");
    });
    Guarded(nullptr, [&] { ++steps; });
    EXPECT_EQ(2, steps);
}

} // namespace
