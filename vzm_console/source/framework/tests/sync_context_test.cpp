/*
 * Checks the process-wide slot that holds the GUI context, then the queue context the other tests
 * rely on. The first test installs and removes a context by hand and must leave the slot empty;
 * the second lets a scope object restore it.
 */
#include "framework/sync_context.h"

#include "framework/tests/queue_sync_context.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(GuiSyncContext, IsEmptyUntilInstalledAndSharedWithEveryThread)
{
    EXPECT_FALSE(framework::GetGuiSyncContext());
    auto context = boost::make_shared<vzm_test::QueueSyncContext>();
    EXPECT_FALSE(framework::SetGuiSyncContext(context));

    boost::shared_ptr<framework::ISyncContext> seen;
    std::thread([&] { seen = framework::GetGuiSyncContext(); }).join();
    EXPECT_EQ(context, seen);

    // Installing returns the context it replaces, so removal hands back the one installed above.
    EXPECT_EQ(context, framework::SetGuiSyncContext(nullptr));
    EXPECT_FALSE(framework::GetGuiSyncContext());
}

TEST(GuiSyncContext, QueueContextRunsTasksOnItsThreadInPostingOrder)
{
    vzm_test::ScopedGuiContext gui;
    std::vector<int> order;
    std::thread::id ranOn;
    boost::shared_ptr<framework::ITask> first, second;
    std::thread([&] {
        first = framework::GetGuiSyncContext()->Post([&] {
            order.push_back(1);
            ranOn = std::this_thread::get_id();
        });
        second = framework::GetGuiSyncContext()->Post([&] { order.push_back(2); });
    }).join();
    EXPECT_TRUE(order.empty());
    EXPECT_FALSE(first->IsCompleted());

    // Waiting on the context's own thread runs the queue.
    second->Wait();
    // Wait takes tasks from the front until its own is done, so waiting for the second runs the
    // first before it.
    EXPECT_EQ((std::vector<int>{1, 2}), order);
    EXPECT_EQ(std::this_thread::get_id(), ranOn);
    EXPECT_TRUE(first->IsCompleted() && second->IsCompleted());

    // Run catches the exception and stores its text in the task, so RunAll does not throw.
    auto failing = gui->Post([] { throw std::runtime_error("broken"); });
    gui->RunAll();
    EXPECT_TRUE(failing->HasError());
    EXPECT_STREQ("broken", failing->GetError().what());
}

} // namespace
