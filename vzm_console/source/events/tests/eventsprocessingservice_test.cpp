/*
 * Drives the process-wide events service through its two interfaces over a queue that the test
 * drains by hand, so the moment between posting and delivery can be observed. A post leaves one
 * task in the queue and RunAll runs it on the test's own thread, which stands in for the GUI
 * thread. The service outlives a single test unless it is released, so the fixture's teardown and
 * the last test both release it. Lifetime is the other theme: who may still hold the service or a
 * view when a queued task runs.
 */
#include "events/ieventsprocessingservice.h"

#include "framework/tests/queue_sync_context.h"

#include <pyx/contracts.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using framework::services::GetEventCollector;
using framework::services::GetEventDispatcher;
using framework::services::IEventCollector;
using framework::services::IEventDispatcher;
using framework::services::InitEventsProcessingService;
using framework::services::ReleaseEventsProcessingService;
using ViewPtr = boost::shared_ptr<framework::ui::IView>;

// Views are only passed through: a distinct address per view is enough.
struct Views
{
    // The one reference count behind the views handed out here: when it falls to zero, weak
    // pointers to them expire.
    boost::shared_ptr<int> owner = boost::make_shared<int>(0);
    char storage[4] = {};
    ViewPtr Get(int index)
    {
        // The aliasing constructor shares the count of `owner` but points into `storage`, so
        // equality compares byte addresses. The pointer must not be dereferenced, and `index` must
        // stay within 0 to 3.
        return ViewPtr(owner, reinterpret_cast<framework::ui::IView*>(&storage[index]));
    }
};

class EventsServiceTest : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the service goes while the queue context
    // is still installed and the next test starts without old subscribers.
    void TearDown() override { ReleaseEventsProcessingService(); }

    vzm_test::ScopedGuiContext gui;
    Views views;
};

TEST_F(EventsServiceTest, EventsArePostedNeverRunInlineAndArriveInOrder)
{
    std::vector<std::pair<int, ViewPtr>> received;
    auto dispatcher = GetEventDispatcher();
    // Declared after `received` and `dispatcher`, the scoped connections disconnect before either
    // is destroyed, so no slot is left with a dangling reference.
    boost::signals2::scoped_connection first = dispatcher->GetPageSelectedSignal().connect(
        [&](ViewPtr view) { received.emplace_back(1, view); });
    boost::signals2::scoped_connection second = dispatcher->GetPageSelectedSignal().connect(
        [&](ViewPtr view) { received.emplace_back(2, view); });
    boost::signals2::scoped_connection other = dispatcher->GetSecondViewEventSignal().connect(
        [&](ViewPtr view) { received.emplace_back(3, view); });

    // Raised on the GUI thread itself: still nothing runs inside the call.
    GetEventCollector()->PostPageSelected(views.Get(0));
    GetEventCollector()->PostPageSelected(views.Get(0));
    GetEventCollector()->PostSecondViewEvent(views.Get(1));
    EXPECT_TRUE(received.empty());
    // One task per post, not per subscriber: three posts make three tasks although two slots
    // listen to the first signal.
    EXPECT_EQ(3u, gui->Pending());

    EXPECT_EQ(3u, gui->RunAll());
    // Slots run in the order they were connected, so each page event yields 1 then 2. Two page
    // events with two slots plus one second-view event give five entries from three tasks.
    const std::vector<std::pair<int, ViewPtr>> expected = {{1, views.Get(0)},
                                                           {2, views.Get(0)},
                                                           {1, views.Get(0)},
                                                           {2, views.Get(0)},
                                                           {3, views.Get(1)}};
    EXPECT_EQ(expected, received);
}

TEST_F(EventsServiceTest, WithoutSubscribersAnEventDoesNothing)
{
    // The task is queued and counted even though its signal has no slots to call.
    GetEventCollector()->PostPageSelected(views.Get(0));
    EXPECT_EQ(1u, gui->RunAll());
}

TEST_F(EventsServiceTest, EventsFromAWorkerThreadRunOnTheGuiThread)
{
    std::vector<std::thread::id> threads;
    auto dispatcher = GetEventDispatcher();
    boost::signals2::scoped_connection connection = dispatcher->GetPageSelectedSignal().connect(
        [&](ViewPtr) { threads.push_back(std::this_thread::get_id()); });
    // Fetched here and not in the worker, because first use creates the service and that belongs
    // to the GUI thread; the worker only posts.
    auto collector = GetEventCollector();

    std::thread worker([&] {
        collector->PostPageSelected(views.Get(0));
        collector->PostPageSelected(views.Get(1));
    });
    worker.join();
    EXPECT_TRUE(threads.empty());

    gui->RunAll();
    EXPECT_EQ(std::vector<std::thread::id>(2, std::this_thread::get_id()), threads);
}

TEST_F(EventsServiceTest, DispatcherAndCollectorAreOneServiceCreatedOnFirstUse)
{
    auto collector = GetEventCollector();
    auto dispatcher = GetEventDispatcher();
    ASSERT_TRUE(collector && dispatcher);
    // Casting to void* gives the address of the complete object, so two interface pointers at
    // different offsets compare equal when they belong to one service.
    EXPECT_EQ(dynamic_cast<void*>(collector.get()), dynamic_cast<void*>(dispatcher.get()));

    ReleaseEventsProcessingService();
    auto fresh = GetEventDispatcher();
    // `collector` and `dispatcher` still hold the old service, so the new one cannot reuse its
    // address and the inequality is meaningful.
    EXPECT_NE(dynamic_cast<void*>(fresh.get()), dynamic_cast<void*>(dispatcher.get()));
}

TEST_F(EventsServiceTest, InitialisingAgainKeepsTheServiceAndItsSubscribers)
{
    int calls = 0;
    auto dispatcher = GetEventDispatcher();
    boost::signals2::scoped_connection connection =
        dispatcher->GetPageSelectedSignal().connect([&](ViewPtr) { ++calls; });
    // From here the process-wide pointer alone keeps the service; had the next call replaced it,
    // the subscriber would be lost and `calls` would stay 0.
    dispatcher.reset();

    InitEventsProcessingService();
    GetEventCollector()->PostPageSelected(views.Get(0));
    gui->RunAll();
    EXPECT_EQ(1, calls);
}

TEST_F(EventsServiceTest, QueuedEventOutlivingTheServiceIsDroppedSafely)
{
    int calls = 0;
    {
        auto dispatcher = GetEventDispatcher();
        boost::signals2::scoped_connection connection =
            dispatcher->GetPageSelectedSignal().connect([&](ViewPtr) { ++calls; });
        GetEventCollector()->PostPageSelected(views.Get(0));
        ReleaseEventsProcessingService();
        // The subscriber's dispatcher still holds the service: delivered.
        gui->RunAll();
        EXPECT_EQ(1, calls);
        GetEventCollector(); // a new service; the old one lives on in `dispatcher`
        ReleaseEventsProcessingService();
        // Emits directly on the old service's signal, without the queue, so the count rises to 2
        // at once.
        dispatcher->GetPageSelectedSignal()(views.Get(1));
        EXPECT_EQ(2, calls);
        // GetEventCollector would create yet another service here; the cross-cast reaches the
        // collector side of the one `dispatcher` holds.
        boost::shared_ptr<IEventCollector> collector =
            boost::dynamic_pointer_cast<IEventCollector>(dispatcher);
        ASSERT_TRUE(collector);
        collector->PostPageSelected(views.Get(0));
        connection.disconnect();
    }
    // Nobody holds the service any more: the queued event finds nothing.
    EXPECT_EQ(1u, gui->RunAll());
    // The fixture still owns the view, so it is the weak service pointer that fails to lock. The
    // task itself ran, hence the 1 from RunAll.
    EXPECT_EQ(2, calls);
}

// A page released before its event ran: the queue does not keep its view,
// and the event is dropped.
TEST_F(EventsServiceTest, QueuedEventDoesNotKeepItsViewAlive)
{
    int calls = 0;
    auto dispatcher = GetEventDispatcher();
    boost::signals2::scoped_connection connection =
        dispatcher->GetPageSelectedSignal().connect([&](ViewPtr) { ++calls; });
    Views released;
    boost::weak_ptr<int> owner = released.owner;
    // The temporary view pointer dies with this statement, which leaves `released.owner` as the
    // sole strong holder.
    GetEventCollector()->PostPageSelected(released.Get(0));
    GetEventCollector()->PostPageSelected(views.Get(0));
    released.owner.reset();
    EXPECT_TRUE(owner.expired());
    // Both tasks run, but the first returns early on its expired view: two tasks, one call.
    EXPECT_EQ(2u, gui->RunAll());
    EXPECT_EQ(1, calls);
}

// Uses no fixture, so no GUI context is installed and the post fails on that check before the
// empty view matters. Without a TearDown the service is released by hand.
TEST(EventsServiceWithoutGui, PostingBeforeTheGuiStartIsABrokenPrecondition)
{
    auto collector = GetEventCollector();
    EXPECT_THROW(collector->PostPageSelected(ViewPtr()),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
    ReleaseEventsProcessingService();
}

} // namespace
