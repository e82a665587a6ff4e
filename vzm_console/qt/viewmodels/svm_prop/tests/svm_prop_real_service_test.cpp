// Both SVM pages over the real SVM properties service on the console
// stand-in's scripted SVM, made from their creation parameters the way the
// local policy makes them: the lists reach the pages, two addresses are
// unblocked and the SVM no longer holds them, the five-minute refresh
// (through the timer's hook) reaches the VM list, and closing one page
// leaves the other page's refresh running while closing both stops it.
#include <qt/viewmodels/svm_prop/tests/svm_prop_test_support.h>
#include <services/svm_prop/tests/svmprop_fixture.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QItemSelectionModel>

namespace svmproptest {
namespace {

using ui::SvmPropBlockedIpListViewModel;
using ui::SvmPropBlockedIpViewModel;
using ui::SvmPropViewModel;
using ui::SvmPropVmListViewModel;

class SvmPagesOverTheServiceTest : public SvmPropTest
{
protected:
    SvmPagesOverTheServiceTest() { uitest::EnsureCoreApplication(); }

    // A page from parameters of its own, as the local policy gives each
    // page.
    template <class Factory> boost::shared_ptr<QObject> Open()
    {
        Factory factory;
        boost::shared_ptr<QObject> page;
        factory.Create(page, services::CreateSvmPropServiceCreationParameters(
                                 ifaces.get(), converter.get(), u"VZM", u"6.1", Host()));
        EXPECT_TRUE(page);
        if (page) {
            auto* model = static_cast<framework::ui::BaseViewModel*>(page.get());
            model->SetDialog(pageView);
            model->Initialize();
        }
        return page;
    }
    static QAbstractItemModel* ModelOf(QObject* list, const char* property)
    {
        return qobject_cast<QAbstractItemModel*>(list->property(property).value<QObject*>());
    }
    // The VM list's job schedule, once there is one.
    pyx::IRunnable* Refresh()
    {
        const auto schedules = timer->Schedules();
        return schedules.size() == 1 ? schedules[0].runnable : nullptr;
    }
    // Closes a page as the view does.
    static void Close(boost::shared_ptr<QObject>& page)
    {
        EXPECT_TRUE(QMetaObject::invokeMethod(page.get(), "OnFinishActivity"));
        page.reset();
    }

    boost::shared_ptr<uitest::FakeView> pageView = boost::make_shared<uitest::FakeView>();
    uitest::ScopedViewManager views;
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices baseServices;
    testsupport::ScopedPageModels pageModels;
};

TEST_F(SvmPagesOverTheServiceTest, BothPagesShowTheSvmUnblockAndRefreshUntilTheLastCloses)
{
    svm->SetProtectionType(2);
    svm->SetVirtualMachines({Vm("vm-1", 1), Vm("vm-2", 2)});
    svm->SetBlocked({Blocked(1, 1), Blocked(2, 2), Blocked(1, 3), Blocked(4, 4)});

    boost::shared_ptr<QObject> vmPage = Open<ui::SvmPropViewModelFactory>();
    boost::shared_ptr<QObject> blockedPage = Open<ui::SvmPropBlockedIpViewModelFactory>();
    ASSERT_TRUE(vmPage && blockedPage);
    SvmPropVmListViewModel* vms = static_cast<SvmPropViewModel*>(vmPage.get())->GetVmList();
    SvmPropBlockedIpListViewModel* blocked =
        static_cast<SvmPropBlockedIpViewModel*>(blockedPage.get())->GetBlockedIpList();
    QAbstractItemModel* vmRows = ModelOf(vms, "VmList");
    QAbstractItemModel* blockedRows = ModelOf(blocked, "BlockedIpList");
    ASSERT_TRUE(vmRows && blockedRows);
    ASSERT_TRUE(PumpUntil([&] {
        return vmRows->rowCount() == 2 && blockedRows->rowCount() == 4 &&
               !vms->GetProcessLongOperation() && !blocked->GetProcessLongOperation();
    })) << Traces();
    EXPECT_EQ(ResultCode::Ok, vms->GetModelState());
    EXPECT_EQ(ResultCode::Ok, blocked->GetModelState());

    // The second and the fourth address, selected and unblocked.
    auto* selection = qobject_cast<QItemSelectionModel*>(
        blockedRows->property("SelectionModel").value<QObject*>());
    ASSERT_NE(nullptr, selection);
    selection->select(blockedRows->index(1, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(blockedRows->index(3, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(blocked->GetIsUnblockIpListSelectedItemsEnabled());
    blocked->UnblockIpListSelectedItems();
    EXPECT_TRUE(views.manager->calls.empty()) << "no busy warning";
    ASSERT_TRUE(PumpUntil([&] {
        return blockedRows->rowCount() == 2 && !blocked->GetProcessLongOperation();
    })) << Traces();
    std::vector<uint16_t> left;
    for (const auto& entry : svm->Blocked())
        left.push_back(entry.vlanTag);
    EXPECT_EQ((std::vector<uint16_t>{1, 1}), left);
    EXPECT_EQ(2, blockedRows->property("TotalRecordsCount").toInt());

    // The five-minute refresh brings a third machine to the VM page.
    pyx::IRunnable* refresh = Refresh();
    ASSERT_NE(nullptr, refresh);
    svm->SetVirtualMachines({Vm("vm-1", 1), Vm("vm-2", 2), Vm("vm-3", 2)});
    ASSERT_EQ(0, timer->FireNow(refresh));
    ASSERT_TRUE(PumpUntil([&] { return vmRows->rowCount() == 3; })) << Traces();

    // Closing the blocked-IP page lets go of its share only.
    Close(blockedPage);
    refresh = Refresh();
    ASSERT_NE(nullptr, refresh) << "the VM page's refresh goes on";
    svm->SetVirtualMachines({Vm("vm-1", 1)});
    ASSERT_EQ(0, timer->FireNow(refresh));
    ASSERT_TRUE(PumpUntil([&] { return vmRows->rowCount() == 1; })) << Traces();

    Close(vmPage);
    EXPECT_TRUE(timer->Schedules().empty()) << "the last page stopped the jobs";
}

TEST_F(SvmPagesOverTheServiceTest, AnSvmThatKeepsNoBlockedListShowsNotSupported)
{
    const struct
    {
        uint32_t type;
        ResultCode::Type state;
    } cases[] = {{1, ResultCode::NotSupported}, {2, ResultCode::Fail}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        svm->SetProtectionType(c.type);
        svm->Script(u"GetBlockedIpsList", console_gui_calls::Outcome::Status, -1, true);
        boost::shared_ptr<QObject> page = Open<ui::SvmPropBlockedIpViewModelFactory>();
        ASSERT_TRUE(page);
        SvmPropBlockedIpListViewModel* blocked =
            static_cast<SvmPropBlockedIpViewModel*>(page.get())->GetBlockedIpList();
        ASSERT_TRUE(PumpUntil([&] { return blocked->GetModelState() != ResultCode::Ok; }))
            << Traces();
        EXPECT_EQ(c.state, blocked->GetModelState());
        EXPECT_FALSE(blocked->GetProcessLongOperation());
        EXPECT_FALSE(blocked->GetIsUnblockIpListSelectedItemsEnabled());
        Close(page);
    }
}

} // namespace
} // namespace svmproptest
