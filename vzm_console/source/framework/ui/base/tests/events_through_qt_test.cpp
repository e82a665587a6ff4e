// The events service delivers through the Qt-backed GUI context.
#include "events/ieventsprocessingservice.h"
#include "framework/ui/base/sync_context_helper.h"
#include "framework/ui/base/tests/ui_test_support.h"

#include <framework/sync_context.h>

#include <gtest/gtest.h>

#include <thread>

TEST(EventsThroughQtTest, AnEventFromAWorkerArrivesOnTheGuiThread)
{
    uitest::EnsureCoreApplication();
    const auto context =
        framework::synccontext::SyncContextHelper::Instance().GetCurrentSyncContext();
    // The GUI context is shared state, so the replaced one is kept and put back at the end; later
    // tests would otherwise run with this one.
    const auto previous = framework::SetGuiSyncContext(context);
    std::vector<std::thread::id> threads;
    auto owner = boost::make_shared<int>(0);
    // An aliasing pointer: it shares the count of `owner` but holds the address of an int, so it
    // may be passed on and compared but never dereferenced as a view.
    const boost::shared_ptr<framework::ui::IView> view(
        owner, reinterpret_cast<framework::ui::IView*>(owner.get()));
    {
        boost::signals2::scoped_connection connection =
            framework::services::GetEventDispatcher()->GetPageSelectedSignal().connect(
                [&](boost::shared_ptr<framework::ui::IView> received) {
                    EXPECT_EQ(view, received);
                    threads.push_back(std::this_thread::get_id());
                });
        auto collector = framework::services::GetEventCollector();
        std::thread worker([&] { collector->PostPageSelected(view); });
        worker.join();
        // The worker has finished posting, yet nothing has arrived: delivery needs this thread to
        // process events, which the Wait below does for up to 5 s.
        EXPECT_TRUE(threads.empty());
        EXPECT_TRUE(context->Wait([&] { return !threads.empty(); }, 5000));
        EXPECT_EQ(std::vector<std::thread::id>{std::this_thread::get_id()}, threads);
    }
    framework::services::ReleaseEventsProcessingService();
    framework::SetGuiSyncContext(previous);
}
