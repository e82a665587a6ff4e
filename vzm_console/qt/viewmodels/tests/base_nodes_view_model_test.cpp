// The node tree of the policy and scan-task pages: its three shapes, the
// merge under the narrow string order, the hooks around an assignment,
// what a refresh without change leaves alone, and the settings' load when
// the service holds another list. A QAbstractItemModelTester watches the
// tree throughout.
#include "nodes_test_support.h"

#include <qt/common/viewmodel/view_model_registrations.h>

#include <QtCore/QItemSelectionModel>
#include <QtCore/QPersistentModelIndex>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include <memory>

namespace {

using namespace connectiontest;
using namespace nodestest;

class BaseNodesTest : public ConnectionTest
{
protected:
    BaseNodesTest()
    {
        EXPECT_TRUE(Records::Get().Ok());
        service->settings.address = "intaro.lab";
        service->settings.login = "admin";
        service->settings.password = "s3cret-pass";
        vc1 = TestInventory::Make(raw1);
        raw1->Root("root-1")
            .Add("root-1", "host-2", vzm::inventory::mob_type::Host)
            .Add("root-1", "host-1", vzm::inventory::mob_type::Host)
            .Add("host-1", "vm-9")
            .Add("host-1", "vm-10")
            .Add("host-2", "vm-3");
        vc2 = TestInventory::Make(raw2);
        raw2->Root("root-2").Add("root-2", "host-7", vzm::inventory::mob_type::Host);
        raw2->Add("host-7", "vm-70");
    }

    // A page's two models: the connection model (held by the test as the
    // page holds it) and the tree, both initialised, the tree watched.
    TestNodes& MakePage()
    {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        auto* connection = new TestServerConnection(parameters, service, nullptr);
        m_held.push_back(ui::factory_kit::AdoptViewModel(connection));
        connection->Initialize();
        Attach(*connection);
        connection->SetIsPolicy(true);
        auto* nodes = new TestNodes(parameters, connection);
        m_held.push_back(ui::factory_kit::AdoptViewModel(nodes));
        nodes->Initialize();
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            &nodes->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        return *nodes;
    }
    static TestServerConnection& Connection(TestNodes& nodes)
    {
        return static_cast<TestServerConnection&>(*nodes.GetConnectionModel());
    }
    // The connection model takes `list` from the service with `id`
    // assigned (empty: Intaro mode) and announces it as a new selection or
    // fresh data.
    void Take(TestNodes& nodes, const InfrastructureDataList& list, const char* id,
              bool isNew = false)
    {
        TestServerConnection& connection = Connection(nodes);
        connection.SetIsIntaroModeSupported(true);
        connection.SetIsIntaroMode(!*id);
        connection.SetInfrastructureId(QString::fromUtf8(id));
        service->list = list;
        connection.RefreshFromService();
        nodes.OnIntaroInfrastructureDataLoaded(isNew);
        DeliverQueued(); // the data objects of removed rows go
    }
    bool TracedSince(size_t before, const std::string& text) const
    {
        for (size_t i = before; i < host.Traces().size(); ++i)
            if (host.Traces()[i].text.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> Tree(TestNodes& nodes) { return Dump(nodes.Model(), *nodes.tree); }

    TestInventory* raw1 = nullptr;
    TestInventory* raw2 = nullptr;
    pyx::objptr_t<vzm::inventory::IInventory> vc1;
    pyx::objptr_t<vzm::inventory::IInventory> vc2;

private:
    std::vector<boost::shared_ptr<QObject>> m_held;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
};

using Lines = std::vector<std::string>;

// The vCenter shape: the assigned root over its inventory, children in the
// narrow order ("host-1" < "host-2", "vm-10" < "vm-9"); a new selection
// replaces it; an empty list clears it.
TEST_F(BaseNodesTest, TheVCenterShapeFirstListNewSelectionAndEmptyList)
{
    TestNodes& nodes = MakePage();
    QSignalSpy resets(&nodes.Model(), SIGNAL(modelReset()));
    QSignalSpy inserted(&nodes.Model(), SIGNAL(rowsInserted(QModelIndex, int, int)));
    const InfrastructureDataList both =
        List({Entry("vc-2", u"vCenter 2", vc2), Entry("vc-1", u"vCenter 1", vc1)});
    Take(nodes, both, "vc-1");
    EXPECT_EQ(Tree(nodes), (Lines{"root-1 @vc-1", "  host-1 @vc-1", "    vm-10 @vc-1",
                                  "    vm-9 @vc-1", "  host-2 @vc-1", "    vm-3 @vc-1"}));
    EXPECT_EQ(nodes.GetInfrastructureCount(), 2);
    // The first list is built inside one reset, without row announcements.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(Std(nodes.GetAssignedInfrastructureData()->id), "vc-1");
    // The two properties of the derived fill.
    QObject* hostItem = nodes.tree->GetData(nodes.Model().index(0, 0, nodes.Model().index(0, 0)));
    EXPECT_EQ(hostItem->property("kind").toInt(), 3);
    EXPECT_EQ(hostItem->property("name").toString(), QStringLiteral("host-1"));

    Take(nodes, both, "vc-2", true);
    EXPECT_EQ(Tree(nodes), (Lines{"root-2 @vc-2", "  host-7 @vc-2", "    vm-70 @vc-2"}));
    EXPECT_EQ(resets.count(), 2);

    QSignalSpy count(&nodes, SIGNAL(InfrastructureCountChanged()));
    Take(nodes, InfrastructureDataList(), "vc-2");
    EXPECT_TRUE(Tree(nodes).empty());
    EXPECT_EQ(nodes.GetInfrastructureCount(), 0);
    EXPECT_EQ(count.count(), 1);
    // Empty again while the own list is empty: nothing changes.
    const size_t before = host.Traces().size();
    Take(nodes, InfrastructureDataList(), "vc-2");
    EXPECT_TRUE(TracedSince(before, "UI\tSetAssignedInfrastructureData: skipped (no data)..."));
    EXPECT_EQ(count.count(), 1);
}

// The Intaro shape: the integration-server row over one root per
// infrastructure, by id; one removed takes exactly its row and subtree;
// from vCenter mode the first row is reused as the integration-server row.
TEST_F(BaseNodesTest, TheIntaroShapeReusesRowZeroAndRemovesExactlyOneInfrastructure)
{
    TestNodes& nodes = MakePage();
    const InfrastructureDataList both =
        List({Entry("vc-2", u"vCenter 2", vc2), Entry("vc-1", u"vCenter 1", vc1)});
    Take(nodes, both, "vc-1");
    QObject* first = nodes.tree->GetData(nodes.Model().index(0, 0));
    Take(nodes, both, "");
    EXPECT_EQ(Tree(nodes), (Lines{"integration server", "  root-1 @vc-1", "    host-1 @vc-1",
                                  "      vm-10 @vc-1", "      vm-9 @vc-1", "    host-2 @vc-1",
                                  "      vm-3 @vc-1", "  root-2 @vc-2", "    host-7 @vc-2",
                                  "      vm-70 @vc-2"}));
    EXPECT_EQ(nodes.tree->GetData(nodes.Model().index(0, 0)), first);
    EXPECT_EQ(nodes.calls.back(), "FillIntegrationServerNode");
    // Between updates no infrastructure is assigned in this shape.
    EXPECT_TRUE(nodes.GetAssignedInfrastructureData()->id.empty());

    const QPersistentModelIndex kept = nodes.Model().index(1, 0, nodes.Model().index(0, 0));
    QSignalSpy removed(&nodes.Model(), SIGNAL(rowsRemoved(QModelIndex, int, int)));
    Take(nodes, List({Entry("vc-2", u"vCenter 2", vc2)}), "");
    EXPECT_EQ(Tree(nodes), (Lines{"integration server", "  root-2 @vc-2", "    host-7 @vc-2",
                                  "      vm-70 @vc-2"}));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(removed[0][2].toInt(), 0);
    EXPECT_TRUE(kept.isValid());
    EXPECT_EQ(kept.row(), 0);
}

// The tenant shape: below the tenant row the children of every root (the
// roots not shown), by infrastructure id, then mob id; an infrastructure
// without inventory is skipped, one with an unreadable root skipped and
// traced.
TEST_F(BaseNodesTest, TheTenantShapeOrdersByInfrastructureThenMobId)
{
    ScopedEdition edition(true);
    TestInventory* brokenRaw = nullptr;
    const auto broken = TestInventory::Make(brokenRaw);
    brokenRaw->Root("root-x").Add("root-x", "pool-x");
    brokenRaw->rootFails = true;
    TestNodes& nodes = MakePage();
    const size_t before = host.Traces().size();
    Take(nodes,
         List({Entry("t-2", u"Tenant 2", vc1), Entry("t-1", u"Tenant 1", vc2),
               Entry("t-0", u"No inventory", {}), Entry("t-3", u"Broken", broken)}),
         "");
    EXPECT_EQ(Tree(nodes),
              (Lines{"tenant", "  host-7 @t-1", "    vm-70 @t-1", "  host-1 @t-2", "    vm-10 @t-2",
                     "    vm-9 @t-2", "  host-2 @t-2", "    vm-3 @t-2"}));
    EXPECT_TRUE(TracedSince(before, "UI\tFailed to get root mobId for vcenter name Broken"));
    EXPECT_FALSE(TracedSince(before, "No inventory"));
    // The same data again leaves the rows in place.
    QSignalSpy inserted(&nodes.Model(), SIGNAL(rowsInserted(QModelIndex, int, int)));
    QSignalSpy removed(&nodes.Model(), SIGNAL(rowsRemoved(QModelIndex, int, int)));
    Take(nodes, service->list, "");
    EXPECT_EQ(inserted.count() + removed.count(), 0);
    Take(nodes, InfrastructureDataList(), "");
    EXPECT_TRUE(Tree(nodes).empty());
}

// Children sort by bytes read as signed values: bytes of 0x80 and above
// first, a prefix before its extensions, "vm-10" before "vm-9"; rows that
// came in another order are put right.
TEST_F(BaseNodesTest, TheMergeFollowsTheSignedByteOrderAndCorrectsTheRows)
{
    TestInventory* raw = nullptr;
    const auto inventory = TestInventory::Make(raw);
    raw->Root("root")
        .Add("root", "vm-9")
        .Add("root", "vm-1")
        .Add("root", "\xc3\xa9-vm")
        .Add("root", "vm-10");
    TestNodes& nodes = MakePage();
    Take(nodes, List({Entry("vc", u"vCenter", inventory)}), "vc");
    const Lines sorted = {"root @vc", "  \xc3\xa9-vm @vc", "  vm-1 @vc", "  vm-10 @vc",
                          "  vm-9 @vc"};
    EXPECT_EQ(Tree(nodes), sorted);

    // Rows in another order: moved into place by the next update.
    const QModelIndex root = nodes.Model().index(0, 0);
    auto* stray = new QObject(nodes.tree->GetData(root));
    stray->setProperty("BaseNodes_CustomProperty_mobId", QStringLiteral("vm-9"));
    stray->setProperty("name", QStringLiteral("stray vm-9"));
    nodes.tree->InsertData(stray, 0, root);
    nodes.Model().removeRows(4, 1, root); // the real "vm-9"
    Take(nodes, service->list, "vc");
    EXPECT_EQ(Tree(nodes), sorted);
}

// A rejected node gets no row, and its existing row goes; a run of stale
// rows goes in one removal.
TEST_F(BaseNodesTest, RejectedNodesAndStaleRunsAreRemoved)
{
    TestNodes& nodes = MakePage();
    for (int i = 10; i < 30; ++i)
        raw1->Add("host-2", "h2-vm-" + std::to_string(i));
    Take(nodes, List({Entry("vc-1", u"vCenter 1", vc1)}), "vc-1");
    const QModelIndex host2 = nodes.Model().index(1, 0, nodes.Model().index(0, 0));
    ASSERT_EQ(nodes.Model().rowCount(host2), 21);

    QSignalSpy removed(&nodes.Model(), SIGNAL(rowsRemoved(QModelIndex, int, int)));
    for (int i = 10; i < 20; ++i)
        raw1->Remove("host-2", "h2-vm-" + std::to_string(i));
    Take(nodes, service->list, "vc-1");
    EXPECT_EQ(nodes.Model().rowCount(host2), 11);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][2].toInt() - removed[0][1].toInt(), 9);

    nodes.accepts = [](const std::string& id) { return id != "vm-9"; };
    Take(nodes, service->list, "vc-1");
    EXPECT_EQ(Tree(nodes)[2], "    vm-10 @vc-1");
    EXPECT_EQ(Tree(nodes)[3], "  host-2 @vc-1");
}

// A refresh of the same data: no row announced, one dataChanged per row,
// persistent indexes and the selection kept.
TEST_F(BaseNodesTest, ARefreshWithoutChangeTouchesOnlyTheRowsData)
{
    TestNodes& nodes = MakePage();
    Take(nodes, List({Entry("vc-1", u"vCenter 1", vc1)}), "vc-1");
    QAbstractItemModel& model = nodes.Model();
    const QPersistentModelIndex vm = model.index(1, 0, model.index(0, 0, model.index(0, 0)));
    QItemSelectionModel selection(&model);
    selection.select(vm, QItemSelectionModel::Select);
    QSignalSpy inserted(&model, SIGNAL(rowsInserted(QModelIndex, int, int)));
    QSignalSpy removed(&model, SIGNAL(rowsRemoved(QModelIndex, int, int)));
    QSignalSpy resets(&model, SIGNAL(modelReset()));
    QSignalSpy changed(&model, SIGNAL(dataChanged(QModelIndex, QModelIndex)));
    Take(nodes, service->list, "vc-1");
    EXPECT_EQ(inserted.count() + removed.count() + resets.count(), 0);
    EXPECT_EQ(changed.count(), 6);
    EXPECT_TRUE(vm.isValid());
    EXPECT_EQ(nodes.tree->GetData(vm)->property("name").toString(), QStringLiteral("vm-9"));
    EXPECT_TRUE(selection.isSelected(vm));
}

// Both pairs in order; a selection id missing from the new list calls
// neither hook, leaves list and tree, and is traced.
TEST_F(BaseNodesTest, TheHookPairsRunWholeOrNotAtAll)
{
    TestNodes& nodes = MakePage();
    const InfrastructureDataList both =
        List({Entry("vc-1", u"vCenter 1", vc1), Entry("vc-2", u"vCenter 2", vc2)});
    Take(nodes, both, "vc-1", true);
    Take(nodes, both, "vc-1", false);
    const Lines expected = {"AssignmentAboutToChange", "AssignmentChanged", "DataAboutToUpdate",
                            "DataUpdated"};
    EXPECT_EQ(Lines(nodes.calls.end() - 4, nodes.calls.end()), expected);

    nodes.calls.clear();
    const Lines before = Tree(nodes);
    const size_t traces = host.Traces().size();
    // The connection model names an id the list does not hold.
    Connection(nodes).SetInfrastructureId(QStringLiteral("vc-gone"));
    nodes.OnIntaroInfrastructureDataLoaded(true);
    EXPECT_TRUE(nodes.calls.empty());
    EXPECT_EQ(Tree(nodes), before);
    EXPECT_EQ(nodes.GetInfrastructureCount(), 2);
    EXPECT_TRUE(TracedSince(traces, "current infrastructure has not been found"));
}

TEST_F(BaseNodesTest, IsMobIdInInventoryByEditionModeAndNode)
{
    struct Case
    {
        const char* name;
        bool tenant;
        bool intaroMode;
        const char* infrastructure;
        std::string mobId;
        bool result;
    } cases[] = {
        {"node of the list", false, false, "vc-1", "vm-9", true},
        {"missing node", false, false, "vc-1", "vm-404", false},
        {"unknown infrastructure", false, false, "vc-9", "vm-9", false},
        {"empty infrastructure id", false, false, "", "vm-9", false},
        {"integration server, Intaro mode", false, true, "vc-9",
         Std(ui::BaseNodesViewModel::GetIntegrationServerRootMobId()), true},
        {"integration server, vCenter mode", false, false, "vc-1",
         Std(ui::BaseNodesViewModel::GetIntegrationServerRootMobId()), false},
        {"tenant row, unknown infrastructure", true, false, "t-9",
         Std(ui::BaseNodesViewModel::GetTenantRootMobId()), true},
        {"tenant row outside the tenant edition", false, true, "vc-1",
         Std(ui::BaseNodesViewModel::GetTenantRootMobId()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEdition edition(c.tenant);
        TestNodes& nodes = MakePage();
        Take(nodes, List({Entry("vc-1", u"vCenter 1", vc1)}), c.intaroMode ? "" : "vc-1");
        EXPECT_EQ(nodes.IsMobIdInInventory(QString::fromUtf8(c.infrastructure), S8(c.mobId)),
                  c.result);
    }
}

// The settings' infrastructure is not in the service's list (another page
// loaded another server): the settings still load and the tree updates. A
// failing settings hook leaves the page invalid, so it cannot be applied,
// until a reload succeeds.
TEST_F(BaseNodesTest, SettingsLoadWhateverTheRefreshDoesAndAFailingHookInvalidates)
{
    TestNodes& nodes = MakePage();
    Take(nodes, List({Entry("vc-1", u"vCenter 1", vc1)}), "vc-1");
    nodes.calls.clear();
    service->list = List({Entry("vc-2", u"vCenter 2", vc2)});
    const size_t traces = host.Traces().size();
    nodes.ReloadFromSettings();
    EXPECT_EQ(nodes.calls, (Lines{"LoadInfrastructureFromSettings", "LoadNodesFromSettings"}));
    EXPECT_TRUE(TracedSince(traces, "BaseNodesViewModel: RefreshFromService: "));
    EXPECT_TRUE(nodes.GetIsDataValid());

    for (const char* hook : {"LoadInfrastructureFromSettings", "LoadNodesFromSettings"}) {
        SCOPED_TRACE(hook);
        nodes.failingHook = hook;
        nodes.OnUpdateData();
        EXPECT_FALSE(nodes.GetIsDataValid());
        nodes.failingHook.clear();
        nodes.OnUpdateData();
        EXPECT_TRUE(nodes.GetIsDataValid());
    }
}

TEST_F(BaseNodesTest, ASecondTreeIsRefused)
{
    TestNodes& nodes = MakePage();
    framework::ui::ITreeModel* other = framework::ui::CreateTreeModel(&nodes);
    try {
        nodes.InstallNodesTreeModel(other->GetTreeModel());
        ADD_FAILURE() << "installed twice";
    } catch (const pyx::CheckFailedException& e) {
        EXPECT_EQ(e.GetDescriptionText(),
                  pyx::string16_t(u"InstallNodesTreeModel: nodesTree already initialised"));
    }
    EXPECT_EQ(nodes.GetNodesTree(), nodes.tree->GetTreeModel());
}

} // namespace
