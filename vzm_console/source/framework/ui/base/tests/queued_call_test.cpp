// Calls posted to the thread of a QObject: run there, or dropped with the
// object, and what they hold goes with them either way.
#include "framework/ui/base/queued_call.h"
#include "framework/ui/base/tests/ui_test_support.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

TEST(QueuedCallTest, ACallPostedByAWorkerRunsOnTheTargetsThreadAndLetsGoOfWhatItHolds)
{
    uitest::EnsureCoreApplication();
    QObject target;
    auto held = std::make_shared<int>(0);
    std::thread::id ranOn;
    bool ran = false;
    std::thread worker([&, held] {
        framework::ui::CallOnThreadOf(&target, [&, held] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    });
    worker.join();
    EXPECT_FALSE(ran); // not before the target's thread processes its events
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 10000));
    EXPECT_EQ(std::this_thread::get_id(), ranOn);
    EXPECT_EQ(1, held.use_count());

    // On the target's own thread the call runs at once.
    ran = false;
    framework::ui::CallOnThreadOf(&target, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(QueuedCallTest, ACallToAnObjectThatGoesFirstNeverRunsAndLetsGoOfWhatItHolds)
{
    uitest::EnsureCoreApplication();
    auto held = std::make_shared<int>(0);
    bool ran = false;
    auto* target = new QObject;
    framework::ui::PostQueuedCall(target, [&ran, held] { ran = true; });
    EXPECT_EQ(2, held.use_count());
    delete target;
    EXPECT_EQ(1, held.use_count());
    // Posted events are delivered in order: once a call posted after it has
    // run, the dropped one would have run before it.
    QObject other;
    bool after = false;
    framework::ui::PostQueuedCall(&other, [&after] { after = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return after; }, 10000));
    EXPECT_FALSE(ran);
}

} // namespace
