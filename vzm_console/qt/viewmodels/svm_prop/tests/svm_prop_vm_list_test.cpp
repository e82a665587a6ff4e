// The SVM properties page and its VM list over the service stand-in: the
// state chain from the service's worker thread to the list on the GUI
// thread, the request states, the merge of a new list into the rows (and
// the rows after a merge that fails), refused requests, and a page that is
// gone before its job ends.
#include <qt/viewmodels/svm_prop/tests/svm_prop_test_support.h>

#include <framework/ui/base/itree_model.h>
#include <qt/common/conformance/meta_object_conformance.h>
#include <qt/viewmodels/svm_prop/svm_prop_state.h>
#include <testsupport/page_interfaces.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>

#include <stdexcept>

namespace svmproptest {
namespace {

using ui::SvmPropViewModel;
using ui::SvmPropVmListViewModel;

// Reads the ids back from the row objects, so a test sees what the form would see and not what the
// view model believes it holds. The reference cast reaches the tree interface from the Qt model
// and throws std::bad_cast for a model that does not implement it.
std::vector<std::string> Ids(QAbstractItemModel& model)
{
    auto& tree = dynamic_cast<framework::ui::ITreeModel&>(model);
    std::vector<std::string> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.push_back(tree.GetData(model.index(row, 0))->property("vmId").toString().toStdString());
    return ids;
}

// The same form for a list of items, so that rows, the held list and the list given to the service
// can be compared with one EXPECT_EQ. Order counts in that comparison.
std::vector<std::string> Ids(const VmItems& items)
{
    std::vector<std::string> ids;
    for (const auto& item : items)
        ids.push_back(QString::fromUtf16(item.vmId.data(), int(item.vmId.size())).toStdString());
    return ids;
}

// Ids go in exactly as written, neither sorted nor checked for duplicates; the merge cases depend
// on that to offer a list in a new order. The name is derived from the id, so two lists with the
// same ids also have the same names.
VmItems List(std::initializer_list<const char16_t*> ids)
{
    VmItems items;
    for (const char16_t* id : ids)
        items.push_back(Vm(id, std::u16string(u"name of ") + id));
    return items;
}

class SvmVmListTest : public SvmPagesTest
{
protected:
    // Opening already sends the first VM-list request, so after this call a job is running that
    // Complete can end. A test that wants another service or result code must set it before. The
    // ASSERT leaves only this helper, not the test that called it.
    void OpenPage()
    {
        held = Open<ui::SvmPropViewModelFactory>(service);
        page = static_cast<SvmPropViewModel*>(held.get());
        list = page->GetVmList();
        model = qobject_cast<QAbstractItemModel*>(list->property("VmList").value<QObject*>());
        ASSERT_NE(nullptr, model);
    }
    // Ends the running VM-list job with `items` and waits for the page.
    void Complete(const VmItems& items)
    {
        // The list must be in place before the job ends, because the page fetches it while it
        // handles the completed state. The wait looks at the long-operation flag, which
        // UpdateModelState clears after it has set the model state; once the flag is down, both
        // the rows and the state are final. It also means that a request must have raised the flag
        // before, or the wait would end at once.
        service->vms = items;
        service->Finish(FakeSvmPropService::kVmList, ISvmPropService::RequestIsCompleted);
        ASSERT_TRUE(PumpUntil([&] { return !list->GetProcessLongOperation(); }));
    }

    // Keeps the page alive; resetting it is how a test closes the page.
    boost::shared_ptr<QObject> held;
    SvmPropViewModel* page = nullptr;
    SvmPropVmListViewModel* list = nullptr;
    QAbstractItemModel* model = nullptr;
};

// Compares the meta-objects of the page's classes with their recorded interfaces, since forms bind
// to signals, slots and properties by name and a lost one would show only at run time.
TEST_F(SvmVmListTest, TheClassesKeepTheirInterfaces)
{
    ui::svm_prop::RegisterStateType();
    using framework::ui::conformance::CheckConformance;
    using framework::ui::conformance::FindPageInterface;
    const struct
    {
        const QMetaObject* meta;
        const char* name;
    } classes[] = {
        {&SvmPropViewModel::staticMetaObject, "ui::SvmPropViewModel"},
        {&SvmPropVmListViewModel::staticMetaObject, "ui::SvmPropVmListViewModel"},
        {&ui::SvmPropBlockedIpViewModel::staticMetaObject, "ui::SvmPropBlockedIpViewModel"},
        {&ui::SvmPropBlockedIpListViewModel::staticMetaObject,
         "ui::SvmPropBlockedIpListViewModel"}};
    for (const auto& of : classes) {
        const auto* spec = FindPageInterface(of.name);
        ASSERT_NE(nullptr, spec) << of.name;
        // The differences are gathered into one string, so a failure prints the whole list for a
        // class and the loop still goes on to the next class.
        std::string differences;
        for (const std::string& line : CheckConformance(*of.meta, *spec))
            differences += line + "\n";
        EXPECT_EQ("", differences) << of.name;
    }
}

// Follows one request from opening to the finished rows: the flag goes up on the list and on its
// parent page, and the completed state brings rows, state and trace.
TEST_F(SvmVmListTest, AWorkersStateReachesTheListsTwoSlotsInOrderOnTheGuiThread)
{
    OpenPage();
    EXPECT_EQ(1, service->vmQueries);
    EXPECT_TRUE(list->GetProcessLongOperation());
    EXPECT_TRUE(page->GetProcessLongOperation()) << "the page shows its child's request";
    EXPECT_EQ(ResultCode::Ok, list->GetModelState());

    bool onGuiThread = true;
    QObject::connect(list, &SvmPropVmListViewModel::ModelStateChanged, [&] {
        onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
    });
    // The completed list is merged by the state handler before the state
    // is shown: a state shown first would find no rows and say NotFound.
    Complete(List({u"vm-1", u"vm-2"}));
    EXPECT_EQ(ResultCode::Ok, list->GetModelState());
    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ((std::vector<std::string>{"vm-1", "vm-2"}), Ids(*model));
    EXPECT_EQ(1u, CountTraced("VMList: VMState list ServiceState changed: RequestIsCompleted"));

    // The rows carry the machine's fields under the names the form binds.
    auto& tree = dynamic_cast<framework::ui::ITreeModel&>(*model);
    // Row 1 is the second machine, vm-2. The properties are dynamic ones, so a misspelt name would
    // give an invalid QVariant and an empty string here, not a compile error.
    QObject* row = tree.GetData(model->index(1, 0));
    EXPECT_EQ(QStringLiteral("name of vm-2"), row->property("name").toString());
    EXPECT_EQ(QStringLiteral("dc/name of vm-2"), row->property("path").toString());
    EXPECT_EQ(QStringLiteral("Linux"), row->property("os").toString());
    EXPECT_EQ(QStringLiteral("10.1.0.1"), row->property("ip").toString());
    EXPECT_EQ(QStringLiteral("Tenant"), row->property("tenantName").toString());
    EXPECT_EQ(QStringLiteral("t-1"), row->property("tenantId").toString());
    // The platform is kept as a plain int after the mapping to the UI enumeration, hence toInt and
    // no enum type.
    EXPECT_EQ(2, row->property("platform").toInt());
}

// Puts one service state at a time on a page whose opening request is still running. The flag is
// therefore already true, and a case expecting true shows that the state left it alone or raised
// it again.
TEST_F(SvmVmListTest, RequestStatesSetTheLongOperationAndTheModelState)
{
    const struct
    {
        int state;
        size_t listSize;
        bool longOperation; // after the state, a request having run before
        ResultCode::Type modelState;
    } cases[] = {
        {ISvmPropService::Undefined, 1, true, ResultCode::Ok},
        {ISvmPropService::Requesting, 1, true, ResultCode::Ok},
        {ISvmPropService::RequestIsFailed, 1, false, ResultCode::Fail},
        {ISvmPropService::RequestIsCompleted, 1, false, ResultCode::Ok},
        {ISvmPropService::RequestIsCompleted, 0, false, ResultCode::NotFound},
        // Outside the enumeration: traced by name, nothing changes.
        {7, 1, true, ResultCode::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // A new service and page per case, so that neither the flag, the model state nor the rows
        // of the case before can leak into this one.
        service = boost::make_shared<FakeSvmPropService>();
        service->vms = c.listSize ? List({u"vm-1"}) : VmItems();
        OpenPage();
        // Drops the traces of the opening, so the count below covers just the state under test.
        host.Clear();
        service->Finish(FakeSvmPropService::kVmList, static_cast<State>(c.state));
        Pump();
        EXPECT_EQ(c.longOperation, list->GetProcessLongOperation());
        EXPECT_EQ(c.modelState, list->GetModelState());
        EXPECT_EQ(1u, CountTraced(std::string("VMList: VMState list ServiceState changed: ") +
                                  ui::svm_prop::StateName(c.state)));
    }
    // A value outside the enumeration still gets a printable name, so tracing it needs no check by
    // the caller.
    EXPECT_STREQ("Failed state", ui::svm_prop::StateName(7));
}

// Checks both the value stored and the number of signals. Starting from Ok, the seven values give
// 0, 1, 2, 3, 3, 3 and 4 signals in total: 4, 1 and -1 are all stored as Fail, so only the first
// of them is a change.
TEST_F(SvmVmListTest, TheModelStateTakesOnlyTheValuesOfItsTable)
{
    OpenPage();
    const struct
    {
        int given;
        ResultCode::Type stored;
    } cases[] = {{0, ResultCode::Ok},       {10, ResultCode::Fail}, {11, ResultCode::NotFound},
                 {4, ResultCode::Fail},     {1, ResultCode::Fail},  {-1, ResultCode::Fail},
                 {11, ResultCode::NotFound}};
    QSignalSpy changed(list, SIGNAL(ModelStateChanged()));
    int expectedSignals = 0;
    ResultCode::Type previous = list->GetModelState();
    for (const auto& c : cases) {
        list->SetModelState(static_cast<ResultCode::Type>(c.given));
        EXPECT_EQ(c.stored, list->GetModelState()) << c.given;
        if (c.stored != previous)
            ++expectedSignals;
        // Compared with the stored value and not the given one, because the setter decides on a
        // change after it has replaced unknown values.
        previous = c.stored;
        EXPECT_EQ(expectedSignals, changed.count()) << c.given;
    }
}

// Counts the model's signals for a second list merged over a first. For a, b, c followed by c, b,
// a the walk removes a and b to reach c, refills c, then inserts b and a: two insertions, two
// removals, one change.
TEST_F(SvmVmListTest, ANewListIsMergedIntoTheRows)
{
    const struct
    {
        const char* name;
        VmItems held;
        VmItems fresh;
        int inserted;
        // Counts removal signals and not rows: three trailing rows taken together make one.
        int removedCalls;
        int changed;
    } cases[] = {
        {"equal lists refill every row", List({u"a", u"b", u"c"}), List({u"a", u"b", u"c"}), 0, 0,
         3},
        {"machines come and go", List({u"a", u"b", u"c"}), List({u"a", u"c", u"d"}), 1, 1, 2},
        {"a new order", List({u"a", u"b", u"c"}), List({u"c", u"b", u"a"}), 2, 2, 1},
        {"a prefix sorts first", List({u"vm-10"}), List({u"vm-1", u"vm-10"}), 1, 0, 1},
        {"the longer id after its prefix", List({u"vm-1"}), List({u"vm-1", u"vm-10"}), 1, 0, 1},
        {"an empty list", List({u"a", u"b", u"c"}), VmItems(), 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service = boost::make_shared<FakeSvmPropService>();
        OpenPage();
        Complete(c.held);
        // Stops here if the first list did not arrive, since the counts below mean something only
        // from known rows.
        ASSERT_EQ(Ids(c.held), Ids(*model));

        // The spies are set up after the first list is in, so they see the second merge alone.
        QSignalSpy inserted(model, SIGNAL(rowsInserted(QModelIndex, int, int)));
        QSignalSpy removed(model, SIGNAL(rowsRemoved(QModelIndex, int, int)));
        QSignalSpy changed(model, SIGNAL(dataChanged(QModelIndex, QModelIndex, QVector<int>)));
        // A reset would make the views drop their selection and position, so the merge has to
        // manage without one.
        QSignalSpy reset(model, SIGNAL(modelReset()));
        // Starts a second job and raises the flag again; Complete needs both.
        list->UpdateVmList();
        Complete(c.fresh);
        EXPECT_EQ(Ids(c.fresh), Ids(*model));
        EXPECT_EQ(Ids(c.fresh), Ids(list->GetVmItems()));
        EXPECT_EQ(c.inserted, inserted.count());
        EXPECT_EQ(c.removedCalls, removed.count());
        EXPECT_EQ(c.changed, changed.count());
        EXPECT_EQ(0, reset.count());
        EXPECT_EQ(c.fresh.empty() ? ResultCode::NotFound : ResultCode::Ok, list->GetModelState());
    }
    // The empty list took all three rows in one removal.
    service = boost::make_shared<FakeSvmPropService>();
    OpenPage();
    Complete(List({u"a", u"b", u"c"}));
    QSignalSpy removed(model, SIGNAL(rowsRemoved(QModelIndex, int, int)));
    list->UpdateVmList();
    Complete(VmItems());
    ASSERT_EQ(1, removed.count());
    // The signal's arguments are the parent, the first row and the last row, the last one
    // included: 0 and 2 stand for three rows.
    EXPECT_EQ(0, removed.at(0).at(1).toInt());
    EXPECT_EQ(2, removed.at(0).at(2).toInt());
}

// Same ids with new fields: the row object must be the same one, since a form may hold a pointer
// to it.
TEST_F(SvmVmListTest, AMachineThatStaysShowsItsNewFieldsInItsRow)
{
    OpenPage();
    Complete(List({u"a", u"b"}));
    auto& tree = dynamic_cast<framework::ui::ITreeModel&>(*model);
    QObject* kept = tree.GetData(model->index(1, 0));
    VmItems renamed = List({u"a", u"b"});
    // Only the second machine changes, so row 0 takes the path where the fields are equal and row
    // 1 the one that refills.
    renamed[1].vmName = u"renamed";
    renamed[1].ipAddress = u"10.9.9.9";
    renamed[1].platformType = services::PlatformType::Type(1);
    list->UpdateVmList();
    Complete(renamed);
    ASSERT_EQ(kept, tree.GetData(model->index(1, 0))) << "the row stays";
    EXPECT_EQ(QString("renamed"), kept->property("name").toString());
    EXPECT_EQ(QString("10.9.9.9"), kept->property("ip").toString());
    EXPECT_EQ(QString("name of a"), tree.GetData(model->index(0, 0))->property("name").toString());
}

// A list model that fails the n-th row insertion, over the real one.
class FailingTree final : public QObject, public framework::ui::ITreeModel
{
public:
    // Keeps a reference and does not own the real model; both objects are children of the same
    // parent, which destroys them.
    FailingTree(framework::ui::ITreeModel* real, QObject* parent) : QObject(parent), m_real(*real)
    {
    }

    // Hands out the real Qt model, so views and the Ids helper go round this wrapper. Only calls
    // made through the ITreeModel pointer that the view model holds are counted.
    QAbstractItemModel* GetItemModel() override { return m_real.GetItemModel(); }
    framework::ui::TreeModelBase* GetTreeModel() override { return m_real.GetTreeModel(); }
    void SetRootData(QObject* root) override { m_real.SetRootData(root); }
    QObject* GetData(const QModelIndex& index) const override { return m_real.GetData(index); }
    QModelIndex AppendData(QObject* data, const QModelIndex& parent) override
    {
        return m_real.AppendData(data, parent);
    }
    QModelIndex InsertData(QObject* data, int row, const QModelIndex& parent) override
    {
        // Counts from 1 and throws before the real model is touched, so the failed call leaves no
        // half-inserted row. The counter then moves past failAt, so later insertions succeed.
        if (++insertions == failAt)
            throw std::runtime_error("the row cannot be inserted");
        return m_real.InsertData(data, row, parent);
    }
    void ReplaceData(const QModelIndex& index, QObject* data) override
    {
        m_real.ReplaceData(index, data);
    }
    void ResetModel() override { m_real.ResetModel(); }
    QModelIndexList GetSelectedIndexes() const override { return m_real.GetSelectedIndexes(); }
    QModelIndex GetCurrentIndex() const override { return m_real.GetCurrentIndex(); }
    bool SetCurrentIndex(const QModelIndex& index) override
    {
        return m_real.SetCurrentIndex(index);
    }
    void RemoveSelectedRows() override { m_real.RemoveSelectedRows(); }
    bool EditNewItem(QObject* data) override { return m_real.EditNewItem(data); }
    bool EditCurrentItem() override { return m_real.EditCurrentItem(); }
    bool GetIsReadOnly() override { return m_real.GetIsReadOnly(); }
    void SetIsReadOnly(bool value) override { m_real.SetIsReadOnly(value); }
    bool GetIsAddEnabled() override { return m_real.GetIsAddEnabled(); }
    void SetIsAddEnabled(bool value) override { m_real.SetIsAddEnabled(value); }
    bool GetIsEditEnabled() override { return m_real.GetIsEditEnabled(); }
    void SetIsEditEnabled(bool value) override { m_real.SetIsEditEnabled(value); }
    bool GetIsViewEnabled() override { return m_real.GetIsViewEnabled(); }
    void SetIsViewEnabled(bool value) override { m_real.SetIsViewEnabled(value); }
    bool GetIsRemoveEnabled() override { return m_real.GetIsRemoveEnabled(); }
    void SetIsRemoveEnabled(bool value) override { m_real.SetIsRemoveEnabled(value); }

    // Static, because the factory below is a plain function that gets nothing but the parent; the
    // test passes its settings to it this way.
    static inline framework::ui::TreeModelFactory real = nullptr;
    static inline int failAt = 0;
    // Per model, so a newly opened page starts to count from zero.
    int insertions = 0;

private:
    framework::ui::ITreeModel& m_real;
};

// Builds the real model with the saved factory, so FailingTree::real must be set before a page is
// opened.
framework::ui::ITreeModel* MakeFailingTree(QObject* parent)
{
    return new FailingTree(FailingTree::real(parent), parent);
}

// Lets the merge break halfway, with row a inserted and c refused, and checks that rows and held
// list agree again afterwards.
TEST_F(SvmVmListTest, AMergeThatFailsLeavesRowsEqualToTheHeldList)
{
    // The call returns the factory that was active, which the wrapper needs and the last line puts
    // back. It comes before OpenPage because the view model creates its tree in the constructor.
    FailingTree::real = framework::ui::SetTreeModelFactory(&MakeFailingTree);
    FailingTree::failAt = 2;
    OpenPage();
    Complete(List({u"a", u"c"})); // both rows inserted by the merge: the second one fails
    EXPECT_EQ(1u, CountTraced("VMList: Failed to update VM list: the row cannot be inserted"));
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), Ids(*model)) << "rebuilt from the new list";
    EXPECT_EQ(Ids(*model), Ids(list->GetVmItems()));

    // The next merge walks rows that match the held list.
    list->UpdateVmList();
    // From a, c to a, d the walk refills a, removes c and inserts d. That is right only if the
    // rebuilt rows match the held list; the insertion is the third one and passes.
    Complete(List({u"a", u"d"}));
    EXPECT_EQ((std::vector<std::string>{"a", "d"}), Ids(*model));
    EXPECT_EQ(Ids(*model), Ids(list->GetVmItems()));
    // The factory is shared by the whole process, so tests that run later would otherwise get the
    // failing model.
    framework::ui::SetTreeModelFactory(FailingTree::real);
}

// A refused query throws before the Requesting state is set, so the flag never goes up and nothing
// has to be undone.
TEST_F(SvmVmListTest, RefusedQueriesAreTracedAndChangeNothing)
{
    service->queryVmResult = static_cast<pyx::result_t>(0x8000004Bu);
    OpenPage();
    // The first text is the guard's prefix, the second the message that RequestVmList streams into
    // the exception.
    EXPECT_EQ(1u, CountTraced("ViewModel: Failed to init data: "));
    EXPECT_EQ(1u, CountTraced("VMList: Failed in quering VM list"));
    EXPECT_FALSE(list->GetProcessLongOperation());
    EXPECT_EQ(ResultCode::Ok, list->GetModelState());
    EXPECT_EQ(0, model->rowCount());

    // Now the service accepts again and delivers one row, so that the second refusal has something
    // it could wrongly clear.
    service->queryVmResult = pyx::sOK;
    list->UpdateVmList();
    Complete(List({u"vm-1"}));
    service->queryVmResult = static_cast<pyx::result_t>(0x80000045u);
    host.Clear();
    list->UpdateVmList();
    EXPECT_EQ(1u, CountTraced("VMList: Failed to run update VM list: "));
    EXPECT_FALSE(list->GetProcessLongOperation());
    EXPECT_EQ(ResultCode::Ok, list->GetModelState());
    EXPECT_EQ(1, model->rowCount());
}

// A second query during a running job must not lower the flag early, and one completion must end
// the wait for both.
TEST_F(SvmVmListTest, AQueryWhileTheJobRunsShowsRequestingUntilItEnds)
{
    OpenPage();
    Complete(List({u"vm-1"}));
    list->UpdateVmList();
    ASSERT_TRUE(service->Running(FakeSvmPropService::kVmList));
    list->UpdateVmList(); // the service answers 0 and starts nothing
    // Opening, the first update and the second update make three calls; the counter includes the
    // one that started no job.
    EXPECT_EQ(3, service->vmQueries);
    EXPECT_TRUE(list->GetProcessLongOperation());
    EXPECT_EQ(ResultCode::Ok, list->GetModelState());
    // Gives any queued state the chance to arrive; none may clear the flag while the job runs.
    Pump();
    EXPECT_TRUE(list->GetProcessLongOperation());
    Complete(List({u"vm-1", u"vm-2"}));
    EXPECT_EQ(2, model->rowCount());
}

// The service outlives the page here, as the fixture still holds it, and then ends a job that the
// page had started.
TEST_F(SvmVmListTest, APageThatIsGoneReceivesNothing)
{
    OpenPage();
    // Cleared before the page is released, so that no dangling pointer is left in the fixture.
    page = nullptr;
    list = nullptr;
    model = nullptr;
    held.reset();
    Pump();
    // Closing the page may trace lines of its own; the zero expected below is about the time after
    // it.
    host.Clear();
    service->vms = List({u"vm-1"});
    service->Finish(FakeSvmPropService::kVmList, ISvmPropService::RequestIsCompleted);
    Pump();
    EXPECT_EQ(0u, CountTraced("VMList:"));
    EXPECT_TRUE(service->VmStateListStateChanged().empty()) << "the tracked slot went with it";
}

// The missing service is reported by an exception with a readable text, and the output pointer
// stays empty, so a caller cannot pick up a half-made page.
TEST_F(SvmVmListTest, TheFactoryRefusesParametersWithoutAService)
{
    ui::SvmPropViewModelFactory factory;
    boost::shared_ptr<QObject> made;
    try {
        factory.Create(made, boost::make_shared<framework::ui::CreationParameters>());
        FAIL() << "parameters without a service were taken";
    } catch (const pyx::CheckFailedException& error) {
        EXPECT_EQ(u"SvmProperties: the view model's service is missing",
                  std::u16string(error.GetDescriptionText().c_str()));
    }
    EXPECT_FALSE(made);
}

TEST_F(SvmVmListTest, FinishingThePageStopsItsShareOfTheService)
{
    OpenPage();
    // Called by name, as a form does it; invokeMethod returns false when no such method can be
    // invoked.
    EXPECT_TRUE(QMetaObject::invokeMethod(page, "OnFinishActivity"));
    // The page passes the call to its VM list, whose handler makes the one Stop call counted here.
    EXPECT_EQ(1, service->stops);
    EXPECT_EQ(1u, CountTraced("VMList: FinishActivity..."));
}

} // namespace
} // namespace svmproptest
