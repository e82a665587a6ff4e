/*
 * Drives a configurator page between a fake view and a window that records the console messages,
 * and checks both the page's answers and what it sends. The tests set the view's busy, valid,
 * complete and dirty flags by hand and raise dataChanged as the view would; the page turns the
 * flags into a modified message and a button value. For validations that outlast their call the
 * page keeps an operation state, which later data changes move on. A page has to be selected
 * before it sends anything, so Select also drops the messages that the selection itself causes.
 */
#include "od_test_support.h"

#include <od/configurator_page.h>

#include <events/ieventsprocessingservice.h>
#include <testsupport/null_view.h>

#include <console/vderr.h>

#include <algorithm>

namespace {

using od::ConfiguratorPage;
using odtest::ConsoleWindow;
using odtest::FakePageView;
using Message = ConsoleWindow::Message;
using Messages = std::vector<Message>;

constexpr auto kWizard = VDPlugin::IVDConfigurator::tagPAGE_TYPES(1);
constexpr auto kProperty = VDPlugin::IVDConfigurator::tagPAGE_TYPES(0);

const Message kModified{"RWM_VDODCON_PPN_PAGE_MODIFIED", 0};
// In the cases below the value is 0 while the view is busy, 1 when the data are neither valid nor
// complete, and 3 otherwise.
Message Buttons(uintptr_t value)
{
    return {"RWM_PPN_PAGE_SET_WIZBUTTON", value};
}
const Message kPressNext{"RWM_PPN_PAGE_PRESS_WIZBUTTON", 1};

using odtest::ConsoleError;

// The case tables fill this by position, so the order busy, valid, complete, dirty must stay; the
// traces print the flags in the same order.
struct ViewState
{
    bool busy;
    bool valid;
    bool complete;
    bool dirty;
};

class Page : public odtest::OdFixture
{
protected:
    // Assigning the new page drops the fixture's reference to the previous one. The page takes the
    // view as it is now, so a test that wants a fresh view replaces it before calling this.
    void Make(VDPlugin::IVDConfigurator::tagPAGE_TYPES type)
    {
        page = VDSTD::CAutoPtr<ConfiguratorPage>(new ConfiguratorPage(
            view, VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES(2), type,
            "VmListScannerTaskType", "OdsExclusions", table.get(), window.Handle()));
    }
    // Changes the flags silently. The page learns of them when dataChanged is raised or when it
    // asks the view itself.
    void Set(const ViewState& state)
    {
        view->busy = state.busy;
        view->valid = state.valid;
        view->complete = state.complete;
        view->dirty = state.dirty;
    }
    // Selected, with the messages of the selection dropped.
    void Select()
    {
        page->OnSelected();
        window.messages.clear();
    }

    // Destroyed in reverse order, so the page goes while the window and the view it works with
    // still exist.
    boost::shared_ptr<FakePageView> view = boost::make_shared<FakePageView>();
    ConsoleWindow window;
    VDSTD::CAutoPtr<ConfiguratorPage> page;
};

TEST_F(Page, EmbedsItsViewIntoTheConsoleWindowAndAnswersTheViewsWindow)
{
    Make(kProperty);
    EXPECT_EQ(view->embeddedInto, window.Handle());
    // This is the fake view's own native window, not the console window into which the view was
    // embedded.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page->GetHwnd()), 0x1234u);
    // Connecting to the view must not leave a reference on the page itself; otherwise the
    // console's Release could not destroy it.
    EXPECT_EQ(page->RefCountForTest(), 1);
}

TEST_F(Page, RefusesMissingInterfacesAndViewsThatCannotBeEmbedded)
{
    // When a constructor throws, the new expression frees the memory itself, so there is nothing
    // to release here.
    EXPECT_THROW(new ConfiguratorPage(view, {}, kProperty, "", "", nullptr, window.Handle()),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
    EXPECT_THROW(new ConfiguratorPage({}, {}, kProperty, "", "", table.get(), window.Handle()),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);

    // A view without a native window cannot be embedded.
    EXPECT_THROW(new ConfiguratorPage(boost::make_shared<testsupport::NullView>(), {}, kProperty,
                                      "", "", table.get(), window.Handle()),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
}

// What an active page sends when its view's data change.
TEST_F(Page, DataChangesOfAnActivePageReportModifiedAndButtons)
{
    struct Case
    {
        ViewState state;
        VDPlugin::IVDConfigurator::tagPAGE_TYPES type;
        Messages expected;
    };
    // The lists are compared in order: dirty data put the modified message in front of the
    // buttons. The busy row shows that being busy wins over valid and complete data.
    const Case cases[] = {
        {{false, true, true, false}, kWizard, {Buttons(3)}},
        // Complete but invalid data still enable Next: pressing it validates.
        {{false, false, true, true}, kWizard, {kModified, Buttons(3)}},
        {{false, true, false, false}, kWizard, {Buttons(3)}},
        {{false, false, false, false}, kWizard, {Buttons(1)}},
        {{true, true, true, true}, kWizard, {kModified, Buttons(0)}},
        {{false, true, true, true}, kProperty, {kModified, Buttons(3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "busy " << c.state.busy << " valid " << c.state.valid << " complete "
                     << c.state.complete << " dirty " << c.state.dirty << " type " << c.type);
        view = boost::make_shared<FakePageView>();
        Make(c.type);
        Select();
        // Set after the selection, so the selection still saw a view with default flags and the
        // messages checked below come from the data change alone.
        Set(c.state);
        view->dataChanged();
        EXPECT_EQ(window.messages, c.expected);
        // Every change of dirty data reports the modification again.
        window.messages.clear();
        view->dataChanged();
        EXPECT_EQ(window.messages, c.expected);
        // A mere data change must not start or finish an operation; only a validation does.
        EXPECT_EQ(page->GetOperationState(), ConfiguratorPage::ReadyForOperation);
    }
}

TEST_F(Page, ValidationAndDeselectionFollowTheViewsState)
{
    // The field validates is the page's answer to ValidateInput, viewAsked tells whether the
    // view's own validation ran, and deselects is the answer of OnDeselecting.
    struct Case
    {
        ViewState state;
        VDPlugin::IVDConfigurator::tagPAGE_TYPES type;
        bool validates;
        bool viewAsked;
        bool deselects;
    };
    // A busy page refuses both calls without asking the view. A property page with clean data
    // agrees without asking, even if the data are invalid: nothing would be saved. A wizard page
    // asks whenever it is idle and needs data that are both valid and complete.
    const Case cases[] = {
        {{true, true, true, true}, kWizard, false, false, false},
        {{true, true, true, false}, kProperty, false, false, false},
        {{false, false, true, false}, kWizard, false, true, true},
        {{false, true, true, false}, kWizard, true, true, true},
        {{false, true, false, false}, kWizard, false, true, true},
        // Wizard pages leave invalid, dirty data; property pages keep them.
        {{false, false, true, true}, kWizard, false, true, true},
        {{false, false, true, false}, kProperty, true, false, true},
        {{false, false, true, true}, kProperty, false, true, false},
        {{false, true, true, true}, kProperty, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "busy " << c.state.busy << " valid " << c.state.valid << " complete "
                     << c.state.complete << " dirty " << c.state.dirty << " type " << c.type);
        view = boost::make_shared<FakePageView>();
        Make(c.type);
        Select();
        Set(c.state);
        EXPECT_EQ(page->ValidateInput(), c.validates);
        // Counted before OnDeselecting is called, so the number belongs to ValidateInput alone.
        EXPECT_EQ(view->Count("ValidateInput"), c.viewAsked ? 1 : 0);
        EXPECT_EQ(page->OnDeselecting(), c.deselects);
        // A refused deselection must change nothing: the page stays active and its view stays
        // visible.
        EXPECT_EQ(page->IsActive(), !c.deselects);
        EXPECT_EQ(view->Count("HideWindow"), c.deselects ? 1 : 0);
    }
}

TEST_F(Page, SelectionShowsTheViewAndHandsItToTheEventsService)
{
    Make(kWizard);
    boost::shared_ptr<framework::ui::IView> selected;
    // The dispatcher is reached through a service and the handler writes to a local variable, so
    // the scoped connection has to cut the link when the test ends.
    boost::signals2::scoped_connection connection =
        framework::services::GetEventDispatcher()->GetPageSelectedSignal().connect(
            [&](boost::shared_ptr<framework::ui::IView> v) { selected = v; });
    EXPECT_TRUE(page->OnSelecting());
    page->OnSelected();
    EXPECT_TRUE(page->IsActive());
    EXPECT_EQ(view->Count("Show"), 1);
    EXPECT_EQ(window.messages, Messages({Buttons(3)}));
    EXPECT_FALSE(selected) << "handed over later, on the GUI context";
    gui->RunAll();
    EXPECT_EQ(selected, view);
}

// A wizard validation that starts a long operation presses Next itself once
// the operation ends with good data, and is not repeated afterwards.
TEST_F(Page, LongWizardValidationPressesNextOnceWhenItSucceeds)
{
    Make(kWizard);
    Select();
    // The view turns busy in the middle of its validation, and that is how the page recognizes a
    // long operation: it answers false for now and waits for data changes.
    view->onValidate = [this]() { view->busy = true; };
    EXPECT_FALSE(page->ValidateInput());
    EXPECT_EQ(page->GetOperationState(),
              ConfiguratorPage::WaitingForValidateUserInputOpeartionCompleted);

    view->dataChanged(); // still busy: keeps waiting
    EXPECT_EQ(window.messages, Messages({Buttons(0)}));
    EXPECT_EQ(page->GetOperationState(),
              ConfiguratorPage::WaitingForValidateUserInputOpeartionCompleted);

    window.messages.clear();
    view->busy = false;
    // The first change finds an idle view with good data: it updates the buttons, presses Next and
    // records the success. The second one updates the buttons only, which keeps Next from being
    // pressed twice.
    view->dataChanged();
    view->dataChanged();
    EXPECT_EQ(window.messages, Messages({Buttons(3), kPressNext, Buttons(3)}));
    EXPECT_EQ(page->GetOperationState(), ConfiguratorPage::OperationCompletedSuccessfully);

    // The recorded success answers this call. Asking the view again would make it busy once more,
    // since onValidate is still set, and the waiting would start over.
    EXPECT_TRUE(page->ValidateInput());
    EXPECT_EQ(view->Count("ValidateInput"), 1);

    // A new selection starts over.
    page->OnSelected();
    EXPECT_EQ(page->GetOperationState(), ConfiguratorPage::ReadyForOperation);
}

TEST_F(Page, LongWizardValidationWithBadDataReturnsToReadyWithoutPressing)
{
    // Two ways to end badly: complete but invalid data, and valid but incomplete data. Either one
    // is enough to keep Next from being pressed.
    for (const ViewState end :
         {ViewState{false, false, true, false}, ViewState{false, true, false, false}}) {
        view = boost::make_shared<FakePageView>();
        Make(kWizard);
        Select();
        view->onValidate = [this]() { view->busy = true; };
        EXPECT_FALSE(page->ValidateInput());
        Set(end);
        view->dataChanged();
        EXPECT_EQ(std::count(window.messages.begin(), window.messages.end(), kPressNext), 0);
        EXPECT_EQ(page->GetOperationState(), ConfiguratorPage::ReadyForOperation);
        // Without the hook the view stays idle, so the false below comes from the bad data and not
        // from another long operation.
        view->onValidate = nullptr;
        EXPECT_FALSE(page->ValidateInput());
        EXPECT_EQ(view->Count("ValidateInput"), 2) << "validated again";
    }
}

TEST_F(Page, ApplyCommitsTheViewThenSaves)
{
    Make(kProperty);
    std::vector<std::string> order;
    page->SetApplyCallback([&]() {
        // Copies the view's call list at the moment of saving. OnApply as its last entry shows
        // that the view had committed before the callback ran.
        order = view->calls;
        return 1; // positive codes succeed
    });
    EXPECT_EQ(ConsoleError([&] { page->Apply(); }), 0);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), "OnApply");

    // Without a callback only the view applies.
    page->SetApplyCallback(nullptr);
    EXPECT_EQ(ConsoleError([&] { page->Apply(); }), 0);
    EXPECT_EQ(view->Count("OnApply"), 2);
}

TEST_F(Page, ApplyWhileBusyFailsWithoutTouchingTheView)
{
    Make(kProperty);
    bool saved = false;
    page->SetApplyCallback([&]() {
        saved = true;
        return 0;
    });
    view->busy = true;
    EXPECT_EQ(ConsoleError([&] { page->Apply(); }), 1187);
    EXPECT_EQ(view->Count("OnApply"), 0);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(host.Traced("ConfiguratorPage: View is busy"));
}

// A view that kept changes it could not commit fails the apply before
// anything is saved; the page stays modified.
TEST_F(Page, ApplyOfAViewThatKeptItsChangesFailsWithoutSaving)
{
    Make(kProperty);
    Select();
    view->dirty = true;
    // Plays a view whose OnApply runs but leaves its changes in place. The page can notice this
    // only by looking at the view again after the call.
    view->commits = false;
    bool saved = false;
    page->SetApplyCallback([&]() {
        saved = true;
        return 0;
    });
    EXPECT_EQ(ConsoleError([&] { page->Apply(); }), 1187);
    EXPECT_EQ(view->Count("OnApply"), 1);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(page->IsModified());
    EXPECT_TRUE(host.Traced("ConfiguratorPage: the view did not commit its changes"));

    view->commits = true;
    EXPECT_EQ(ConsoleError([&] { page->Apply(); }), 0);
    EXPECT_TRUE(saved);
    EXPECT_FALSE(page->IsModified());
}

// A save that fails after the view committed leaves the page modified, so
// that the unsaved change is not dropped with the sheet.
TEST_F(Page, FailedSaveKeepsThePageModifiedUntilAnApplySucceeds)
{
    Make(kProperty);
    Select();
    view->dirty = true;
    // With its top bit set the value is negative as a result, and negative codes are failures,
    // while the 1 in the test above passes. The callback captures the variable by reference, so
    // changing it later changes the outcome of the next save.
    pyx::result_t saveResult = static_cast<pyx::result_t>(0x80000046u);
    page->SetApplyCallback([&]() { return saveResult; });

    EXPECT_EQ(ConsoleError([&] { page->Apply(); }), 1187);
    EXPECT_FALSE(view->IsDataDirty()) << "the view has committed";
    // The view is clean by now, so this answer comes from the page's own memory of the failed
    // save.
    EXPECT_TRUE(page->IsModified());
    EXPECT_EQ(std::count(window.messages.begin(), window.messages.end(), kModified), 1);
    EXPECT_TRUE(host.Traced("ConfiguratorPage: Failed in calling ApplyCallback"));

    window.messages.clear();
    // Still nothing dirty in the view, yet the modified message is sent again. After the
    // successful apply below, the same change sends the buttons only.
    view->dataChanged();
    EXPECT_EQ(window.messages, Messages({kModified, Buttons(3)}));

    saveResult = 0;
    EXPECT_EQ(ConsoleError([&] { page->Apply(); }), 0);
    EXPECT_FALSE(page->IsModified());
    window.messages.clear();
    view->dataChanged();
    EXPECT_EQ(window.messages, Messages({Buttons(3)}));
}

TEST_F(Page, SendsNothingFromAnInactivePageOrToADestroyedWindow)
{
    Make(kWizard);
    // Dirty data would normally produce messages, so an empty list shows that the page held them
    // back: first never selected, then deselected, then with its window gone.
    view->dirty = true;
    view->dataChanged();
    EXPECT_TRUE(window.messages.empty());

    page->OnSelected();
    EXPECT_TRUE(page->OnDeselecting());
    window.messages.clear();
    view->dataChanged();
    EXPECT_TRUE(window.messages.empty());

    page->OnSelected();
    // The page is still active here, so only the destroyed window can be the reason for its
    // silence.
    window.Destroy();
    window.messages.clear();
    view->dataChanged();
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(Page, ReleasedPageIgnoresLateDataChanges)
{
    Make(kWizard);
    Select();
    // Drops the only reference while the fixture keeps the view alive. Raising the signal
    // afterwards would reach a destroyed page if its connection had not ended with it.
    page.Reset();
    view->dirty = true;
    view->dataChanged();
    EXPECT_TRUE(window.messages.empty());
}

// The plug-in's teardown while the console still holds the page: the view
// goes at once, and the page answers as an empty one until its Release.
TEST_F(Page, TeardownTakesTheViewAndLeavesAnEmptyPage)
{
    Make(kWizard);
    Select();
    bool saved = false;
    page->SetApplyCallback([&]() {
        saved = true;
        return 0;
    });
    boost::weak_ptr<FakePageView> held = view;
    // Set while the view is still there, so that IsModified answering false below is due to the
    // view being gone and not to clean data.
    view->dirty = true;
    // Gives up the fixture's share. The page then holds the last one, and the expired weak pointer
    // proves that ReleasePluginResources let go of it.
    view.reset();
    page->ReleasePluginResources();
    EXPECT_TRUE(held.expired());

    EXPECT_EQ(nullptr, page->GetHwnd());
    EXPECT_FALSE(page->IsModified());
    EXPECT_FALSE(page->ValidateInput());
    EXPECT_FALSE(page->OnSelecting());
    page->OnSelected();
    // An empty page refuses to be selected but must not refuse to be left, or the console could
    // not move away from it.
    EXPECT_TRUE(page->OnDeselecting());
    EXPECT_EQ(ConsoleError([&] { page->Apply(); }), 1187);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(Page, TracesCarryTheViewStateAtDetailLevelOnly)
{
    Make(kWizard);
    page->OnSelecting();
    const auto traced = host.Find("ConfiguratorPage: Page selecting");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].level, 800u);
    EXPECT_NE(traced[0].text.find(": IsViewBusy=false, IsViewValid=true, IsViewDirty=false, "
                                  "IsViewDataComplete=true, OpeartionState=ReadyForOperation"),
              std::string::npos);
    // A state without a name is printed as its number, so a trace line stays readable for
    // unexpected values.
    EXPECT_EQ(ConfiguratorPage::OperationStateName(7), "7");
}

} // namespace
