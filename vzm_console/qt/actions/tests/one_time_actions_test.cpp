#include "qt/actions/one_time_actions.h"

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/base/tests/ui_test_support.h"
#include "qt/actions/tests/actions_test_support.h"

#include <framework/ui/base/creation_parameters.h>

#include <QObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using actionstest::FakeDispatcher;
using actionstest::PageModel;
using namespace ui::actions;
using namespace ui::actions::detail;

class OneTimeActionsTest : public ::testing::Test
{
protected:
    OneTimeActionsTest()
    {
        page = boost::make_shared<uitest::FakeView>(boost::make_shared<PageModel>(&log));
        views.manager->make = [this](const std::string& id,
                                     const boost::shared_ptr<framework::ui::CreationParameters>& p,
                                     const boost::shared_ptr<framework::ui::IView>&) {
            if (id == "Unknown")
                return boost::shared_ptr<framework::ui::IView>();
            auto window = boost::make_shared<uitest::FakeView>();
            window->onModal = [this, id, p] {
                log.push_back("window " + id + " " +
                              p->m_properties.value("Text").toString().toStdString());
                if (onModal)
                    onModal();
            };
            return boost::shared_ptr<framework::ui::IView>(window);
        };
    }
    void Select(const boost::shared_ptr<framework::ui::IView>& view)
    {
        dispatcher->pageSelected(view);
    }

    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    uitest::ScopedViewManager views;
    boost::shared_ptr<FakeDispatcher> dispatcher = boost::make_shared<FakeDispatcher>();
    std::vector<std::string> log;
    std::function<void()> onModal;
    boost::shared_ptr<uitest::FakeView> page;
};

TEST_F(OneTimeActionsTest, ANotifierOpensItsWindowOnceWithTheNewestProperties)
{
    auto windows = boost::make_shared<EventsWindowNotifierSubscriber>(dispatcher, "Warning");
    EXPECT_TRUE(windows->AddNotifier({{"Text", "first"}}));
    EXPECT_TRUE(windows->AddNotifier({{"Text", "second"}}));
    Select(page);
    Select(page);
    EXPECT_EQ((std::vector<std::string>{"window Warning second"}), log);
    EXPECT_FALSE(windows->IsArmed());
    ASSERT_EQ(1u, views.manager->calls.size());
    EXPECT_EQ(page, views.manager->calls[0].parent);
    EXPECT_EQ(0u, dispatcher->pageSelected.num_slots());
}

TEST_F(OneTimeActionsTest, ActionsRunInTheOrderTheyWereArmed)
{
    auto windows = boost::make_shared<EventsWindowNotifierSubscriber>(dispatcher, "Warning");
    auto flag = boost::make_shared<EventsSetChangedFlagActionSubscriber>(dispatcher);
    ASSERT_TRUE(windows->AddNotifier({{"Text", "t"}}));
    ASSERT_TRUE(flag->AddAction());
    Select(page);
    Select(page);
    EXPECT_EQ((std::vector<std::string>{"window Warning t", "changed"}), log);
}

TEST_F(OneTimeActionsTest, FailuresUseTheActionUp)
{
    auto flag = boost::make_shared<EventsSetChangedFlagActionSubscriber>(dispatcher);
    ASSERT_TRUE(flag->AddAction());
    Select(boost::make_shared<uitest::BareView>());
    Select(page);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(base.Traced("UI\tSetChangedFlagAction: exception during processing: "));

    auto unknown = boost::make_shared<EventsWindowNotifierSubscriber>(dispatcher, "Unknown");
    ASSERT_TRUE(unknown->AddNotifier({}));
    Select(page);
    Select(page);
    EXPECT_EQ(1u, views.manager->calls.size()) << "the unknown window was asked for twice";
    EXPECT_FALSE(unknown->IsArmed());
    const auto lines = base.Find("UI: WindowNotifier: Process event failed: ");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(300u, lines[0].level);
}

TEST_F(OneTimeActionsTest, APageOfAnotherControllerLeavesTheActionArmed)
{
    auto mine = boost::make_shared<uitest::FakeView>(boost::make_shared<PageModel>(&log));
    auto flag = boost::make_shared<EventsSetChangedFlagActionSubscriber>(
        dispatcher,
        [mine](const boost::shared_ptr<framework::ui::IView>& view) { return view == mine; });
    ASSERT_TRUE(flag->AddAction());
    Select(page);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(flag->IsArmed());
    Select(mine);
    EXPECT_EQ((std::vector<std::string>{"changed"}), log);
    EXPECT_FALSE(flag->IsArmed());
}

TEST_F(OneTimeActionsTest, ASelectionInsideTheModalLoopOpensNoSecondWindow)
{
    auto windows = boost::make_shared<EventsWindowNotifierSubscriber>(dispatcher, "Warning");
    ASSERT_TRUE(windows->AddNotifier({{"Text", "t"}}));
    int nested = 0;
    onModal = [&] {
        if (nested++ == 0)
            Select(page);
    };
    Select(page);
    EXPECT_EQ((std::vector<std::string>{"window Warning t"}), log);
    EXPECT_EQ(1u, views.manager->calls.size());
}

TEST_F(OneTimeActionsTest, WithoutTheEventsServiceNothingIsArmed)
{
    auto windows = boost::make_shared<EventsWindowNotifierSubscriber>(dispatcher, "Warning");
    auto flag = boost::make_shared<EventsSetChangedFlagActionSubscriber>(dispatcher);
    ASSERT_TRUE(flag->AddAction());
    dispatcher.reset();
    EXPECT_FALSE(windows->AddNotifier({}));
    EXPECT_FALSE(flag->AddAction());
}

} // namespace

// The moc output of the shared stand-ins, compiled once for the test program.
#include "moc_actions_test_support.cpp"
