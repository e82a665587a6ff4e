// The cases of the Qt-backed synchronisation context, shared by the UI core
// tests and the ThreadSanitizer program.
#pragma once

#include "framework/ui/base/sync_context_helper.h"
#include "framework/ui/base/tests/ui_test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace uitest {

using framework::ISyncContext;
using framework::ITask;
using framework::synccontext::SyncContextHelper;

class SyncContextTest : public ::testing::Test
{
protected:
    SyncContextTest()
    {
        EnsureCoreApplication();
        context = SyncContextHelper::Instance().GetCurrentSyncContext();
    }
    // Processes events until `done` holds (at most a minute, which only a
    // lost event takes).
    bool Pump(const std::function<bool()>& done) { return context->Wait(done, 60000); }

    boost::shared_ptr<ISyncContext> context;
};

TEST_F(SyncContextTest, WorkerPostRunsOnTheContextThread)
{
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    boost::shared_ptr<ITask> task;
    std::thread worker([&] {
        task = context->Post([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    });
    worker.join();
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(Pump([&] { return ran.load(); }));
    EXPECT_EQ(std::this_thread::get_id(), ranOn);
    EXPECT_TRUE(task->IsCompleted());
    EXPECT_FALSE(task->HasError());
}

TEST_F(SyncContextTest, WaitOnTheOwnThreadRunsTheTask)
{
    Watchdog watchdog(std::chrono::seconds(20));
    std::vector<int> order;
    const auto first = context->Post([&] { order.push_back(1); });
    const auto second = context->Post([&] { order.push_back(2); });
    second->Wait();
    first->Wait();
    EXPECT_EQ((std::vector<int>{1, 2}), order);
    // Each ran once.
    context->ProcessMessage();
    EXPECT_EQ(2u, order.size());
}

TEST_F(SyncContextTest, FailuresAreKeptInTheTask)
{
    const auto standard = context->Post([] { throw std::logic_error("broken rule"); });
    const auto other = context->Post([] { throw 42; });
    const auto empty = context->Post(ISyncContext::Function());
    for (const auto& task : {standard, other, empty}) {
        task->Wait();
        EXPECT_TRUE(task->IsCompleted());
        EXPECT_TRUE(task->HasError());
    }
    EXPECT_STREQ("broken rule", standard->GetError().what());
    EXPECT_STREQ("unknown exception", other->GetError().what());
    EXPECT_THROW(context->Wait(ISyncContext::Predicate(), 10), std::bad_function_call);
}

TEST_F(SyncContextTest, ContextWaitLimits)
{
    EXPECT_TRUE(context->Wait([] { return true; }, 1));
    // The wait lasts its whole time and gives up at its end: counted from
    // the predicate's first call (made after the wait set its deadline),
    // the predicate is asked at most once after the second is over, however
    // late a busy machine runs each round.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point first{};
    int askedLate = 0;
    EXPECT_FALSE(context->Wait(
        [&] {
            const Clock::time_point now = Clock::now();
            if (first == Clock::time_point())
                first = now;
            askedLate += now > first + std::chrono::milliseconds(1000);
            return false;
        },
        1000));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_LE(askedLate, 1);
    int calls = 0;
    EXPECT_TRUE(context->Wait([&] { return ++calls == 5; }, 0));
    // The largest limit does not overflow the deadline.
    EXPECT_TRUE(context->Wait([] { return true; }, 0xFFFFFFFFu));
}

TEST_F(SyncContextTest, OneContextPerThreadWhileAlive)
{
    EXPECT_EQ(context, SyncContextHelper::Instance().GetCurrentSyncContext());
    boost::weak_ptr<ISyncContext> weak = context;
    context.reset();
    EXPECT_TRUE(weak.expired());
    context = SyncContextHelper::Instance().GetCurrentSyncContext();
    EXPECT_TRUE(context);
    EXPECT_TRUE(context->Post([] {}));
}

TEST_F(SyncContextTest, DestructionCancelsPendingTasks)
{
    const auto task = context->Post([] { ADD_FAILURE() << "ran after its context went"; });
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        task->Wait();
        returned = true;
    });
    context.reset();
    waiter.join();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(task->IsCancelled());
    EXPECT_FALSE(task->IsCompleted());
    // The stale event, posted to this thread, is delivered and finds no
    // task.
    QCoreApplication::sendPostedEvents();
}

TEST_F(SyncContextTest, TaskThatJoinsAPostingWorkerCompletes)
{
    Watchdog watchdog(std::chrono::seconds(20));
    std::atomic<bool> posted{false};
    const auto task = context->Post([&] {
        std::thread worker([&] {
            context->Post([] {});
            posted = true;
        });
        worker.join();
    });
    task->Wait();
    EXPECT_TRUE(task->IsCompleted());
    EXPECT_TRUE(posted.load());
}

TEST_F(SyncContextTest, PostToAContextWhoseThreadEndedIsCancelled)
{
    boost::shared_ptr<ISyncContext> orphan;
    std::thread owner([&] { orphan = SyncContextHelper::Instance().GetCurrentSyncContext(); });
    owner.join();
    const auto task = orphan->Post([] {});
    EXPECT_TRUE(task->IsCancelled());
    task->Wait(); // returns at once
    orphan.reset();
}

TEST_F(SyncContextTest, ReceiverIsDestroyedOnItsOwnThread)
{
    const int before = SyncContextHelper::Instance().ReceiverCount();
    std::thread releaser([this] { context.reset(); });
    releaser.join();
    // Released elsewhere: the receiver waits for its own thread.
    EXPECT_EQ(before, SyncContextHelper::Instance().ReceiverCount());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(before - 1, SyncContextHelper::Instance().ReceiverCount());

    context = SyncContextHelper::Instance().GetCurrentSyncContext();
    EXPECT_EQ(before, SyncContextHelper::Instance().ReceiverCount());
    context.reset();
    EXPECT_EQ(before - 1, SyncContextHelper::Instance().ReceiverCount());
}

// Each worker's tasks run once each and in the order that worker posted
// them, however the posts of the workers interleave.
TEST_F(SyncContextTest, ManyPostsFromWorkers)
{
    constexpr int kWorkers = 4;
    constexpr int kPosts = 250;
    std::atomic<int> count{0};
    std::vector<std::vector<int>> ran(kWorkers); // touched on this thread only
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kPosts; ++i)
                context->Post([&, w, i] {
                    ran[w].push_back(i);
                    ++count;
                });
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_TRUE(Pump([&] { return count.load() == kWorkers * kPosts; }));
    std::vector<int> expected(kPosts);
    for (int i = 0; i < kPosts; ++i)
        expected[i] = i;
    for (int w = 0; w < kWorkers; ++w)
        EXPECT_EQ(expected, ran[w]) << "worker " << w;
}

} // namespace uitest
