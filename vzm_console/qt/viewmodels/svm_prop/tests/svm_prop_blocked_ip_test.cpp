// The SVM blocked-IP page and its list over the service stand-in: the
// states of the blocked-list and unblock jobs, NotSupported for SVMs that
// keep no list, the unblock of the selected rows (and of none, and one the
// service does not take while another request runs), when unblocking is
// enabled, and a reload that keeps the sort and the filter.
#include <qt/viewmodels/svm_prop/tests/svm_prop_test_support.h>

#include <qt/viewmodels/svm_prop/blockediplist/isvm_prop_blocked_ip_list_tree_model.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QItemSelectionModel>
#include <QtTest/QSignalSpy>

namespace svmproptest {
namespace {

using ui::SvmPropBlockedIpListViewModel;
using ui::SvmPropBlockedIpViewModel;

BlockedItems ThreeAddresses()
{
    BlockedItems items;
    items.push_back(Blocked({10, 0, 0, 1}, 1));
    items.push_back(Blocked({10, 0, 0, 2}, 2));
    items.push_back(Blocked({192, 168, 1, 3}, 3));
    return items;
}

std::vector<uint16_t> Vlans(const BlockedItems& items)
{
    std::vector<uint16_t> vlans;
    for (const auto& item : items)
        vlans.push_back(item.vlanTag);
    return vlans;
}

class SvmBlockedIpTest : public SvmPagesTest
{
protected:
    void OpenPage(bool readOnly = false)
    {
        held = Open<ui::SvmPropBlockedIpViewModelFactory>(service, readOnly);
        page = static_cast<SvmPropBlockedIpViewModel*>(held.get());
        list = page->GetBlockedIpList();
        model =
            qobject_cast<QAbstractItemModel*>(list->property("BlockedIpList").value<QObject*>());
        ASSERT_NE(nullptr, model);
        selection =
            qobject_cast<QItemSelectionModel*>(model->property("SelectionModel").value<QObject*>());
        ASSERT_NE(nullptr, selection);
    }
    // Ends `job` and waits until the page has taken its state.
    void End(FakeSvmPropService::Job job, State state)
    {
        service->Finish(job, state);
        ASSERT_TRUE(PumpUntil([&] { return !list->GetProcessLongOperation(); }));
    }
    void Select(std::initializer_list<std::pair<int, int>> cells)
    {
        for (const auto& cell : cells)
            selection->select(model->index(cell.first, cell.second), QItemSelectionModel::Select);
    }

    uitest::ScopedViewManager views;
    boost::shared_ptr<QObject> held;
    SvmPropBlockedIpViewModel* page = nullptr;
    SvmPropBlockedIpListViewModel* list = nullptr;
    QAbstractItemModel* model = nullptr;
    QItemSelectionModel* selection = nullptr;
};

TEST_F(SvmBlockedIpTest, FailedRequestsTellAnSvmWithoutAListFromAFailure)
{
    const struct
    {
        int svmType;
        ResultCode::Type shown;
        bool failTraced;
    } cases[] = {{1, ResultCode::NotSupported, false},
                 {3, ResultCode::NotSupported, false},
                 {0, ResultCode::Fail, true},
                 {2, ResultCode::Fail, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.svmType);
        service = boost::make_shared<FakeSvmPropService>();
        service->svmType = c.svmType;
        OpenPage();
        EXPECT_EQ(1, service->blockedQueries);
        EXPECT_TRUE(list->GetProcessLongOperation());
        host.Clear();
        End(FakeSvmPropService::kBlockedList, ISvmPropService::RequestIsFailed);
        EXPECT_EQ(c.shown, list->GetModelState());
        EXPECT_EQ(c.failTraced,
                  CountTraced("SvmPropBlockedIpListViewModel::UpdateModelState: Fail") == 1);
    }
}

TEST_F(SvmBlockedIpTest, TheModelStateTakesOnlyTheValuesOfItsTable)
{
    OpenPage();
    const struct
    {
        int given;
        ResultCode::Type stored;
    } cases[] = {{0, ResultCode::Ok},    {4, ResultCode::NotSupported}, {10, ResultCode::Fail},
                 {11, ResultCode::Fail}, {2, ResultCode::Fail},         {0, ResultCode::Ok}};
    for (const auto& c : cases) {
        list->SetModelState(static_cast<ResultCode::Type>(c.given));
        EXPECT_EQ(c.stored, list->GetModelState()) << c.given;
    }
}

TEST_F(SvmBlockedIpTest, ACompletedQueryOrUnblockReloadsTheList)
{
    service->blocked = ThreeAddresses();
    OpenPage();
    End(FakeSvmPropService::kBlockedList, ISvmPropService::RequestIsCompleted);
    EXPECT_EQ(ResultCode::Ok, list->GetModelState());
    ASSERT_EQ(3, model->rowCount());
    EXPECT_EQ(QStringLiteral("10.0.0.2"), model->index(1, 0).data().toString());

    // The end of an unblock comes through the other signal in the same way.
    Select({{0, 0}});
    list->UnblockIpListSelectedItems();
    ASSERT_EQ(1u, service->unblocked.size());
    EXPECT_TRUE(list->GetProcessLongOperation());
    BlockedItems rest;
    rest.push_back(service->blocked[1]);
    rest.push_back(service->blocked[2]);
    service->blocked = rest;
    End(FakeSvmPropService::kUnblock, ISvmPropService::RequestIsCompleted);
    EXPECT_EQ(2, model->rowCount());
    EXPECT_EQ(QStringLiteral("10.0.0.2"), model->index(0, 0).data().toString());
}

TEST_F(SvmBlockedIpTest, UnblockSendsTheSelectedEntriesOrTellsWhyNot)
{
    const pyx::result_t refused = static_cast<pyx::result_t>(0x8000004Bu);
    const struct
    {
        const char* name;
        std::vector<std::pair<int, int>> cells;
        bool queryRunning;
        pyx::result_t answer;
        std::vector<std::vector<uint16_t>> sent;
        const char* traced;
        bool warned;
        bool requesting;
    } cases[] = {
        {"nothing selected",
         {},
         false,
         pyx::sOK,
         {},
         "BlockedIpList: Unblock ip list skipped, - empty",
         false,
         false},
        {"two rows selected across their cells",
         {{0, 0}, {0, 1}, {0, 3}, {2, 2}},
         false,
         pyx::sOK,
         {{1, 3}},
         "BlockedIpList: call to unblock ip list request ends...",
         false,
         true},
        {"a query of the list still runs",
         {{1, 0}},
         true,
         pyx::sOK,
         {},
         "BlockedIpList: Unblock ip list not started",
         true,
         true},
        {"the service refuses",
         {{1, 0}},
         false,
         refused,
         {},
         "BlockedIpList: Failed to run unblock ip list: ",
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service = boost::make_shared<FakeSvmPropService>();
        service->blocked = ThreeAddresses();
        OpenPage();
        End(FakeSvmPropService::kBlockedList, ISvmPropService::RequestIsCompleted);
        for (const auto& cell : c.cells)
            Select({cell});
        if (c.queryRunning)
            page->GetBlockedIpList()->UpdateBlockedIpList();
        service->unblockResult = c.answer;
        views.manager->calls.clear();
        host.Clear();
        list->UnblockIpListSelectedItems();

        std::vector<std::vector<uint16_t>> sent;
        for (const auto& request : service->unblocked)
            sent.push_back(Vlans(request));
        EXPECT_EQ(c.sent, sent);
        EXPECT_EQ(1u, CountTraced(c.traced));
        EXPECT_EQ(c.requesting, list->GetProcessLongOperation());
        EXPECT_EQ(ResultCode::Ok, list->GetModelState());
        ASSERT_EQ(c.warned ? 1u : 0u, views.manager->calls.size());
        if (c.warned) {
            const auto& box = views.manager->calls[0];
            EXPECT_EQ(SvmPropBlockedIpListViewModel::kUnblockBusyWindow, box.windowId);
            EXPECT_EQ(int(c.cells.size()), selection->selectedIndexes().size())
                << "the selection stays for another try";
        }
    }
}

TEST_F(SvmBlockedIpTest, UnblockIsEnabledOnlyForASelectionOfAnIdlePageThatShowsItsList)
{
    const struct
    {
        const char* name;
        bool readOnly;
        bool failFirst; // a second query fails on an SVM without a list
        bool requestRunning;
        bool select;
        bool enabled;
    } cases[] = {
        {"a selection", false, false, false, true, true},
        {"no selection", false, false, false, false, false},
        {"read-only", true, false, false, true, false},
        {"NotSupported", false, true, false, true, false},
        {"a request running", false, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service = boost::make_shared<FakeSvmPropService>();
        service->svmType = c.failFirst ? 1 : 2;
        service->blocked = ThreeAddresses();
        OpenPage(c.readOnly);
        End(FakeSvmPropService::kBlockedList, ISvmPropService::RequestIsCompleted);
        if (c.failFirst) {
            // The rows stay; the next request fails as on an SVM without a list.
            list->UpdateBlockedIpList();
            End(FakeSvmPropService::kBlockedList, ISvmPropService::RequestIsFailed);
            ASSERT_EQ(ResultCode::NotSupported, list->GetModelState());
            ASSERT_EQ(3, model->rowCount());
        }
        QSignalSpy announced(list, SIGNAL(IsUnblockIpListSelectedItemsEnabledChanged()));
        if (c.select)
            Select({{1, 1}});
        if (c.requestRunning)
            list->UpdateBlockedIpList();
        EXPECT_EQ(c.enabled, list->GetIsUnblockIpListSelectedItemsEnabled());
        EXPECT_EQ(c.enabled, list->property("IsUnblockIpListSelectedItemsEnabled").toBool());
        EXPECT_GE(announced.count(), c.select || c.requestRunning ? 1 : 0)
            << "every change that may enable it is announced";
    }
}

TEST_F(SvmBlockedIpTest, AReloadKeepsTheSortAndTheFilter)
{
    service->blocked = ThreeAddresses();
    OpenPage();
    End(FakeSvmPropService::kBlockedList, ISvmPropService::RequestIsCompleted);
    model->sort(1, Qt::DescendingOrder);
    model->setProperty("IpWildCardFilter", QStringLiteral("10.0.0."));
    ASSERT_EQ(2, model->rowCount());
    EXPECT_EQ(QStringLiteral("10.0.0.2"), model->index(0, 0).data().toString());

    service->blocked.push_back(Blocked({10, 0, 0, 9}, 9));
    list->UpdateBlockedIpList();
    End(FakeSvmPropService::kBlockedList, ISvmPropService::RequestIsCompleted);
    EXPECT_EQ(QStringLiteral("10.0.0."), model->property("IpWildCardFilter").toString());
    ASSERT_EQ(3, model->rowCount());
    EXPECT_EQ(QStringLiteral("10.0.0.9"), model->index(0, 0).data().toString());
    EXPECT_EQ(QStringLiteral("10.0.0.1"), model->index(2, 0).data().toString());
    EXPECT_EQ(4, model->property("TotalRecordsCount").toInt());
    EXPECT_EQ(3, model->property("TotalFilteredCount").toInt());
}

TEST_F(SvmBlockedIpTest, TheFactoryForwardsBothJobsAndRefusesParametersWithoutAService)
{
    OpenPage();
    EXPECT_EQ(1u, service->BlockedIpListStateChanged().num_slots());
    EXPECT_EQ(1u, service->UnblockStateChanged().num_slots());
    EXPECT_EQ(0u, service->VmStateListStateChanged().num_slots());

    ui::SvmPropBlockedIpViewModelFactory factory;
    boost::shared_ptr<QObject> made;
    try {
        factory.Create(made, boost::make_shared<framework::ui::CreationParameters>());
        FAIL() << "parameters without a service were taken";
    } catch (const pyx::CheckFailedException& error) {
        EXPECT_EQ(u"SvmProperties_BlockedIp: the view model's service is missing",
                  std::u16string(error.GetDescriptionText().c_str()));
    }
}

TEST_F(SvmBlockedIpTest, ARefusedQueryIsTracedAndChangesNothing)
{
    service->queryBlockedResult = static_cast<pyx::result_t>(0x8000004Bu);
    OpenPage();
    EXPECT_EQ(1u, CountTraced("BlockedIpList: Failed to run update blocked ip list: "));
    EXPECT_EQ(1u, CountTraced("BlockedIpList: Failed in quering blocked ip list"));
    EXPECT_FALSE(list->GetProcessLongOperation());
    EXPECT_EQ(ResultCode::Ok, list->GetModelState());
}

} // namespace
} // namespace svmproptest
