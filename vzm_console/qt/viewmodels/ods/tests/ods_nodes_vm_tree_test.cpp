// The scan task's VM tree: what it loads from the task in each mode, the
// decisions the tree keeps as the administrator checks and unchecks nodes
// (only those that differ from what a node inherits), what it writes back,
// the machines it leaves out, and the checks of mob ids against the
// inventory — skipped while not connected or while the inventory is
// missing. Qt's model tester watches the tree throughout.
#include "../../tests/nodes_test_support.h"
#include "scope_test_support.h"

#include <qt/viewmodels/ods/iods_nodes_tree_model.h>
#include <qt/viewmodels/ods/ods_nodes_vm_tree_view_model.h>

#include <qt/common/viewmodel/view_model_registrations.h>

#include <pyx/contracts.h>

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include <map>
#include <memory>

namespace {

using namespace connectiontest;
using namespace nodestest;
namespace task = vzm::vm_list_scanner_task;
using ui::OdsNodesVmTreeViewModel;
using Profile = OdsNodesVmTreeViewModel::Profile;
using Map = std::map<std::string, std::map<std::string, int>>;

// Builds one infrastructure's entry from plain strings. The ids keep their given order, and an
// empty `ids` gives an entry that names an infrastructure but no machines.
task::InfrastructureMobIdsAssignment Ids(const std::string& infrastructure,
                                         const std::vector<std::string>& ids)
{
    task::InfrastructureMobIdsAssignment assignment;
    assignment.infrastructureId = S8(infrastructure);
    for (const std::string& id : ids)
        assignment.mobIds.push_back(S8(id));
    return assignment;
}

// A test builds a tree over a profile with MakeTree, may feed it inventories with Take, checks
// rows with Set and reads the outcome from Decisions. OnSyncData then writes the decisions into
// the profile, where Scan and Exclude read them.
class OdsVmTreeTest : public ConnectionTest
{
protected:
    OdsVmTreeTest()
    {
        EXPECT_TRUE(Records::Get().Ok());
        service->settings.address = "intaro.lab";
        service->settings.login = "admin";
        service->settings.password = "s3cret-pass";
        // Make has to fill raw1, which is null until now, because the next line already goes
        // through it. The raw pointer serves to shape the inventory; vc1 is the handle given to
        // the connection.
        vc1 = TestInventory::Make(raw1);
        raw1->Root("root-1")
            .Add("root-1", "host-1", vzm::inventory::mob_type::Host)
            .Add("root-1", "host-2", vzm::inventory::mob_type::Host)
            .Add("host-1", "vm-1")
            .Add("host-1", "vm-2")
            .Add("host-1", "svm-1")
            .Add("host-1", "managed-1")
            .Add("host-1", "tmpl-1")
            .Add("host-2", "vm-3");
        // These three ids are also ordinary children of host-1 above; these lists alone mark them
        // as special. vm-3 sits under host-2, so a decision on host-1 must not touch it.
        raw1->svms = {"svm-1"};
        raw1->managed = {"managed-1"};
        raw1->templates = {"tmpl-1"};
        vc2 = TestInventory::Make(raw2);
        raw2->Root("root-2").Add("root-2", "vm-70");
    }

    OdsNodesVmTreeViewModel& MakeTree(const task::VmListScannerTaskSettings& settings,
                                      bool withColumn = true)
    {
        // Each call replaces `profile` and `connection`, so Scan, Exclude and Take work on the
        // latest tree. Earlier trees and connections stay in m_held until the test ends, which
        // keeps returned references valid.
        profile = boost::make_shared<Profile>(settings, framework::FieldsDescriptionPtr());
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        connection = new TestServerConnection(parameters, service, nullptr);
        m_held.push_back(ui::factory_kit::AdoptViewModel(connection));
        connection->Initialize();
        Attach(*connection);
        auto* tree = new OdsNodesVmTreeViewModel(parameters, profile, connection, nullptr);
        m_held.push_back(ui::factory_kit::AdoptViewModel(tree));
        tree->Initialize();
        // Without columns the base announces a refreshed row with an invalid
        // last index, which the tester refuses.
        m_tester.reset();
        if (withColumn) {
            testsupport::AddSelectionColumn(tree->GetOdsNodesTree()->Tree().GetTreeModel());
            // Created after the column is added, so the tester meets a model that already has one.
            // In Fatal mode a broken model rule ends the process at once instead of failing a
            // single expectation.
            m_tester = std::make_unique<QAbstractItemModelTester>(
                Model(*tree), QAbstractItemModelTester::FailureReportingMode::Fatal);
        }
        return *tree;
    }
    static QAbstractItemModel* Model(OdsNodesVmTreeViewModel& tree)
    {
        return tree.GetOdsNodesTree()->Tree().GetItemModel();
    }
    // The connection model, connected, takes `list` with `id` assigned.
    void Take(const InfrastructureDataList& list, const char* id, bool isNew = false)
    {
        // The id and the list are in place before the refresh, and the state is Connected before
        // the load is announced, so whoever receives the signal finds the connection ready.
        // DeliverQueued comes last, so that queued calls have run before the test looks at the
        // tree.
        connection->SetInfrastructureId(QString::fromUtf8(id));
        service->list = list;
        connection->RefreshFromService();
        connection->SetConnectionState(ConnectionStatusType::Connected);
        emit connection->RaiseIntaroInfrastructureDataLoaded(isNew);
        DeliverQueued();
    }
    InfrastructureDataList Both() const
    {
        return List({Entry("vc-1", u"vc1.lab", vc1), Entry("vc-2", u"vc2.lab", vc2)});
    }
    // Searches depth first, a row before its children, and returns the first match in column 0, or
    // an invalid index when no row has the id. A row without an object cannot match, but its
    // children are still searched. The id is read as a property, so the item's class need not be
    // known.
    static QModelIndex Find(OdsNodesVmTreeViewModel& tree, const std::string& mobId,
                            const QModelIndex& parent = {})
    {
        QAbstractItemModel* model = Model(tree);
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            QObject* item = tree.GetOdsNodesTree()->Tree().GetData(index);
            if (item && item->property("mobId").toString().toStdString() == mobId)
                return index;
            const QModelIndex below = Find(tree, mobId, index);
            if (below.isValid())
                return below;
        }
        return {};
    }
    // The assertions return from this helper and not from the calling test: after a failure the
    // test goes on, marked as failed. The mob id in the message tells which call it was.
    static void Set(OdsNodesVmTreeViewModel& tree, const std::string& mobId, Qt::CheckState state)
    {
        const QModelIndex index = Find(tree, mobId);
        ASSERT_TRUE(index.isValid()) << mobId;
        ASSERT_TRUE(tree.GetOdsNodesTree()->SetCheckState(index, state)) << mobId;
    }
    // Flattens the tree's node map into standard types that can be compared and printed. The
    // numbers are Qt check states: 0 is unchecked (excluded), 2 is checked (included). An
    // infrastructure without decisions leaves no key, because the outer key is made when its first
    // decision is copied; an empty map thus means no decision anywhere.
    static Map Decisions(const OdsNodesVmTreeViewModel& tree)
    {
        Map map;
        for (const auto& infrastructure : tree.GetNodeMap())
            for (const auto& decision : infrastructure.second)
                map[infrastructure.first.toStdString()][Std(decision.first)] = decision.second;
        return map;
    }
    // Writes each entry as one line, such as "vc-1: vm-1 vm-3". An entry without ids becomes
    // "vc-1:", which keeps it distinct from a list that has no entry at all.
    static std::vector<std::string>
    Lists(const pyx::types::vector_t<task::InfrastructureMobIdsAssignment>& list)
    {
        std::vector<std::string> lines;
        for (const auto& entry : list) {
            std::string line = Std(entry.infrastructureId) + ":";
            for (const string8_t& id : entry.mobIds)
                line += " " + Std(id);
            lines.push_back(line);
        }
        return lines;
    }
    // Reads the task settings themselves, not the tree, so a test calls OnSyncData first to have
    // the decisions written there.
    std::vector<std::string> Scan() const { return Lists(profile->Get()->infraObjectsToScan); }
    std::vector<std::string> Exclude() const
    {
        return Lists(profile->Get()->infraObjectsToExclude);
    }
    // The settings most tests start from. vm-3 is both scanned and excluded, and vc-2 has an entry
    // although the task belongs to vc-1. That entry also comes first, so a load that took entries
    // by position instead of by id would show.
    static task::VmListScannerTaskSettings Stored()
    {
        task::VmListScannerTaskSettings settings;
        settings.infrastructureId = S8("vc-1");
        settings.infrastructureName = u"vc1.lab";
        settings.infraObjectsToScan.push_back(Ids("vc-2", {"vm-70"}));
        settings.infraObjectsToScan.push_back(Ids("vc-1", {"host-1", "vm-3"}));
        settings.infraObjectsToExclude.push_back(Ids("vc-1", {"vm-1", "vm-3"}));
        return settings;
    }

    scopetest::ScopedDescriptors descriptors;
    TestInventory* raw1 = nullptr;
    TestInventory* raw2 = nullptr;
    pyx::objptr_t<vzm::inventory::IInventory> vc1;
    pyx::objptr_t<vzm::inventory::IInventory> vc2;
    // Null until MakeTree runs; Scan and Exclude dereference it without a check.
    boost::shared_ptr<Profile> profile;
    TestServerConnection* connection = nullptr;

private:
    // Owns the connections and trees that the tests use through raw pointers and references.
    // Members are destroyed in reverse order, so m_tester, declared after it, goes before the
    // model it watches.
    std::vector<boost::shared_ptr<QObject>> m_held;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST_F(OdsVmTreeTest, LoadTakesTheAssignmentsOfItsMode)
{
    struct Case
    {
        const char* name;
        bool tenant;
        bool intaro;
        Map decisions;
    };
    // In the wide modes the root of everything belongs to no single infrastructure, so its
    // decision is expected under the empty infrastructure id.
    const std::string tenantRoot = Std(ui::BaseNodesViewModel::GetTenantRootMobId());
    const std::string intaroRoot = Std(ui::BaseNodesViewModel::GetIntegrationServerRootMobId());
    const Case cases[] = {
        // vm-3 is in both lists: excluded.
        {"one infrastructure", false, false, {{"vc-1", {{"host-1", 2}, {"vm-1", 0}, {"vm-3", 0}}}}},
        {"Intaro-wide",
         false,
         true,
         {{"", {{intaroRoot, 2}}},
          {"vc-1", {{"host-1", 2}, {"vm-1", 0}, {"vm-3", 0}}},
          {"vc-2", {{"vm-70", 2}}}}},
        {"tenant",
         true,
         false,
         {{"", {{tenantRoot, 2}}},
          {"vc-1", {{"host-1", 2}, {"vm-1", 0}, {"vm-3", 0}}},
          {"vc-2", {{"vm-70", 2}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edition has to be set before MakeTree, since the tree takes its first load there;
        // the tenant case relies on that load alone. It ends with the round, so the next case
        // starts clean of it.
        ScopedEdition edition(c.tenant);
        task::VmListScannerTaskSettings settings = Stored();
        // Set in all three cases, the first included, where vc-2 and the root still stay out. The
        // flag alone does not widen the load; the tenant edition or the Intaro mode does.
        settings.scanAllIntaro = true;
        auto& tree = MakeTree(settings);
        // MakeTree has already loaded the tree as one infrastructure. After the mode changes, a
        // second load has to bring in the root's decision and the entry of vc-2.
        if (c.intaro) {
            connection->SetIsIntaroMode(true);
            tree.OnUpdateData();
        }
        EXPECT_EQ(c.decisions, Decisions(tree));
        EXPECT_TRUE(tree.GetNodesIsSelected());
    }
}

TEST_F(OdsVmTreeTest, StoreWritesTheDecisionsOfItsMode)
{
    {
        SCOPED_TRACE("one infrastructure");
        // No inventory is taken in this test, so what is written comes from the decisions alone.
        // vm-3 was loaded as excluded and therefore leaves the scan list: "host-1 vm-3" is written
        // back as "host-1".
        auto& tree = MakeTree(Stored());
        tree.OnSyncData();
        // The other infrastructure's entry goes; one entry each for vc-1.
        EXPECT_EQ((std::vector<std::string>{"vc-1: host-1"}), Scan());
        EXPECT_EQ((std::vector<std::string>{"vc-1: vm-1 vm-3"}), Exclude());
        EXPECT_EQ("vc-1", Std(profile->Get()->infrastructureId));
    }
    {
        SCOPED_TRACE("nothing picked");
        // With an infrastructure but no decision, both lists still get an entry for vc-1, with no
        // ids in it.
        task::VmListScannerTaskSettings settings;
        settings.infrastructureId = S8("vc-1");
        auto& tree = MakeTree(settings);
        tree.OnSyncData();
        EXPECT_EQ((std::vector<std::string>{"vc-1:"}), Scan());
        EXPECT_EQ((std::vector<std::string>{"vc-1:"}), Exclude());
    }
    {
        SCOPED_TRACE("no infrastructure");
        task::VmListScannerTaskSettings settings = Stored();
        // Without an infrastructure id there is nothing to file the decisions under, and both
        // lists end empty although the settings came with entries.
        settings.infrastructureId.clear();
        auto& tree = MakeTree(settings);
        tree.OnSyncData();
        EXPECT_TRUE(Scan().empty());
        EXPECT_TRUE(Exclude().empty());
    }
    {
        SCOPED_TRACE("tenant");
        ScopedEdition tenant(true);
        task::VmListScannerTaskSettings settings = Stored();
        settings.scanAllIntaro = true;
        auto& tree = MakeTree(settings);
        tree.OnSyncData();
        // The tenant-wide task names no single infrastructure, so the stored "vc-1" and its name
        // are cleared. The tenant root's decision shows up as scanAllIntaro and not as a mob id in
        // the lists.
        EXPECT_TRUE(profile->Get()->infrastructureId.empty());
        EXPECT_TRUE(profile->Get()->infrastructureName.empty());
        EXPECT_TRUE(profile->Get()->scanAllIntaro);
        // The entries come out with vc-1 first although the settings held vc-2 first. vc-2 also
        // gets an exclude entry, with no ids, to go with its scan entry.
        EXPECT_EQ((std::vector<std::string>{"vc-1: host-1", "vc-2: vm-70"}), Scan());
        EXPECT_EQ((std::vector<std::string>{"vc-1: vm-1 vm-3", "vc-2:"}), Exclude());
    }
}

TEST_F(OdsVmTreeTest, TheTreeLeavesOutSecurityAndManagedMachines)
{
    auto& tree = MakeTree(Stored());
    Take(Both(), "vc-1");
    EXPECT_TRUE(Find(tree, "tmpl-1").isValid());
    EXPECT_TRUE(Find(tree, "vm-2").isValid());
    EXPECT_FALSE(Find(tree, "svm-1").isValid());
    EXPECT_FALSE(Find(tree, "managed-1").isValid());
    QObject* host = tree.GetOdsNodesTree()->Tree().GetData(Find(tree, "host-1"));
    EXPECT_EQ("host-1", host->property("name").toString().toStdString());
    EXPECT_EQ(static_cast<int>(MobType::Host), host->property("nodeType").toInt());
    // The row's own decision and the box it shows differ here: host-1 is included (2), but vm-1
    // below it is excluded (0), so the host's box is partially checked.
    EXPECT_EQ(2, host->property("selection").toInt());
    EXPECT_EQ(0, Model(tree)->data(Find(tree, "vm-1"), Qt::CheckStateRole).toInt());
    EXPECT_EQ(Qt::PartiallyChecked, Model(tree)->data(Find(tree, "host-1"), Qt::CheckStateRole));
    // Each row names its type's image, a template its own.
    const auto image = [&tree](const char* mobId) {
        return tree.GetOdsNodesTree()
            ->Tree()
            .GetData(Find(tree, mobId))
            ->property("nodeImage")
            .toString()
            .toStdString();
    };
    EXPECT_EQ("/decl/common/images/node_host.png", image("host-1"));
    EXPECT_EQ("/decl/common/images/node_vm.png", image("vm-2"));
    EXPECT_EQ("/decl/common/images/node_template.png", image("tmpl-1"));
}

TEST_F(OdsVmTreeTest, TheTreeKeepsOnlyDecisionsThatDifferFromTheInherited)
{
    task::VmListScannerTaskSettings settings;
    settings.infrastructureId = S8("vc-1");
    auto& tree = MakeTree(settings);
    // Settings without assignments load no decision, so nothing counts as selected until a row is
    // checked.
    EXPECT_FALSE(tree.GetNodesIsSelected());
    Take(Both(), "vc-1");
    // Attached after Take, so that signals raised by the load itself are not counted.
    QSignalSpy selected(&tree, SIGNAL(NodesIsSelectedChanged()));

    Set(tree, "vm-3", Qt::Checked);
    Set(tree, "vm-1", Qt::Checked);
    EXPECT_TRUE(tree.GetNodesIsSelected());
    EXPECT_EQ((Map{{"vc-1", {{"vm-1", 2}, {"vm-3", 2}}}}), Decisions(tree));
    // The host's check makes its machines follow it: their decisions go.
    Set(tree, "host-1", Qt::Checked);
    // vm-1 lies under host-1 and now inherits its check, so its own entry is dropped. vm-3 lies
    // under host-2 and keeps its entry.
    EXPECT_EQ((Map{{"vc-1", {{"host-1", 2}, {"vm-3", 2}}}}), Decisions(tree));
    // Unchecked under an included host: excluded; checked again: inherits.
    // The page hears of it once, however many ancestors are shown anew.
    QSignalSpy changed(&tree, SIGNAL(DataIsChanged()));
    Set(tree, "vm-2", Qt::Unchecked);
    EXPECT_EQ(1, changed.count());
    EXPECT_EQ((Map{{"vc-1", {{"host-1", 2}, {"vm-2", 0}, {"vm-3", 2}}}}), Decisions(tree));
    Set(tree, "vm-2", Qt::Checked);
    EXPECT_EQ((Map{{"vc-1", {{"host-1", 2}, {"vm-3", 2}}}}), Decisions(tree));
    // The root over everything: one decision left, from every row of the
    // ranges the tree announced.
    Set(tree, "vm-1", Qt::Unchecked);
    // Before this call the map holds host-1 at 2, vm-1 at 0 and vm-3 at 2. The root's check
    // removes all three, the exclusion of vm-1 included, and leaves root-1 at 2.
    Set(tree, "root-1", Qt::Checked);
    EXPECT_EQ((Map{{"vc-1", {{"root-1", 2}}}}), Decisions(tree));
    EXPECT_GT(selected.count(), 0);

    tree.OnSyncData();
    EXPECT_EQ((std::vector<std::string>{"vc-1: root-1"}), Scan());
    EXPECT_EQ((std::vector<std::string>{"vc-1:"}), Exclude());
}

TEST_F(OdsVmTreeTest, AReplacedDataObjectIsReadAfresh)
{
    task::VmListScannerTaskSettings settings;
    settings.infrastructureId = S8("vc-1");
    auto& tree = MakeTree(settings);
    Take(Both(), "vc-1");
    // Checking and unchecking cancel out and leave no decision, but they make the tree work with
    // this row's object, so anything it remembered about the object would be out of date after the
    // replacement.
    Set(tree, "vm-1", Qt::Checked);
    Set(tree, "vm-1", Qt::Unchecked);
    // The row's object replaced by one of another machine, the old one
    // deleted: its address may come back, its mob id must not.
    const QModelIndex index = Find(tree, "vm-1");
    ASSERT_TRUE(index.isValid());
    framework::ui::ITreeModel& face = tree.GetOdsNodesTree()->Tree();
    const auto copy = [&face, &index](const char* mobId) {
        // The new object gets a copy of every dynamic property and then its own mob id. All reads
        // from `now` come before ReplaceData, which frees it.
        QObject* now = face.GetData(index);
        auto* item = new QObject;
        for (const QByteArray& name : now->dynamicPropertyNames())
            item->setProperty(name.constData(), now->property(name.constData()));
        item->setProperty("mobId", QString::fromLatin1(mobId));
        face.ReplaceData(index, item);
    };
    // The first replacement frees the original, which the second one's
    // allocation is then likely to take.
    copy("vm-1");
    copy("vm-9");
    Set(tree, "vm-9", Qt::Checked);
    // A tree that still knew the object under its old id would file the decision under vm-1 here.
    EXPECT_EQ((Map{{"vc-1", {{"vm-9", 2}}}}), Decisions(tree));
}

// The form sets its columns up after the first answer may have filled and
// refreshed the rows: rows no column reads yet keep their decisions.
TEST_F(OdsVmTreeTest, RowsRefreshedBeforeTheColumnsAreSetUpKeepTheirDecisions)
{
    // Built without a column and so without the model tester, which would refuse the refresh this
    // test is about.
    auto& tree = MakeTree(Stored(), false);
    const Map loaded = Decisions(tree);
    Take(Both(), "vc-1");
    // The first Take fills the rows; the second refreshes rows that already exist while no column
    // reads them.
    Take(Both(), "vc-1");
    EXPECT_EQ(loaded, Decisions(tree));
    testsupport::AddSelectionColumn(tree.GetOdsNodesTree()->Tree().GetTreeModel());
    Set(tree, "vm-2", Qt::Unchecked);
    // The three loaded decisions are still there, and vm-2, unchecked under the included host-1,
    // adds a fourth.
    EXPECT_EQ((Map{{"vc-1", {{"host-1", 2}, {"vm-1", 0}, {"vm-2", 0}, {"vm-3", 0}}}}),
              Decisions(tree));
}

TEST_F(OdsVmTreeTest, AnotherInfrastructureEmptiesTheDecisionsSilently)
{
    auto& tree = MakeTree(Stored());
    Take(Both(), "vc-1");
    ASSERT_TRUE(tree.GetNodesIsSelected());
    QSignalSpy selected(&tree, SIGNAL(NodesIsSelectedChanged()));
    // The assigned infrastructure changes from vc-1 to vc-2 and the load is announced as new. The
    // stored entry for vc-2 with vm-70 is not picked up in exchange: the decisions end empty, and
    // no selection signal is raised.
    Take(Both(), "vc-2", true);
    EXPECT_TRUE(Decisions(tree).empty());
    EXPECT_EQ(0, selected.count());
}

TEST_F(OdsVmTreeTest, MobIdsAreCheckedOnlyAgainstAReadableInventory)
{
    task::VmListScannerTaskSettings settings;
    settings.infrastructureId = S8("vc-1");
    // host-1 exists in the first inventory and vm-gone does not, so the written list shows whether
    // the ids were checked.
    settings.infraObjectsToScan.push_back(Ids("vc-1", {"host-1", "vm-gone"}));
    struct Case
    {
        const char* name;
        bool connect;
        bool withInventory;
        std::vector<std::string> written;
    };
    // An unknown id is dropped when the connection is up and has an inventory. In the other two
    // cases vm-gone is written back, so an outage does not cost the task its stored ids.
    const Case cases[] = {
        {"not connected", false, true, {"vc-1: host-1 vm-gone"}},
        {"connected", true, true, {"vc-1: host-1"}},
        {"connected without an inventory", true, false, {"vc-1: host-1 vm-gone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& tree = MakeTree(settings);
        if (c.connect)
            Take(List({Entry("vc-1", u"vc1.lab", c.withInventory ? vc1 : decltype(vc1)())}),
                 "vc-1");
        tree.OnSyncData();
        EXPECT_EQ(c.written, Scan());
    }
}

TEST_F(OdsVmTreeTest, TheInventoryIsValidWhenReadableOrInTheTenantEdition)
{
    for (bool tenant : {false, true}) {
        SCOPED_TRACE(tenant ? "tenant" : "vCenter");
        ScopedEdition edition(tenant);
        auto& tree = MakeTree(Stored());
        // Attached after MakeTree, so it counts the two Takes below and nothing from the setup.
        QSignalSpy changed(&tree, SIGNAL(IsValidInventoryChanged()));
        Take(List({Entry("vc-1", u"vc1.lab", {})}), "vc-1");
        EXPECT_EQ(tenant, tree.GetIsValidInventory());
        Take(Both(), "vc-1");
        EXPECT_TRUE(tree.GetIsValidInventory());
        // The tenant edition reports a valid inventory both times and still signals twice: the
        // signal follows each load, not a change of the value.
        EXPECT_EQ(2, changed.count());
    }
}

// The constructor itself has to refuse, before Initialize is reached. The parameters and the
// connection are real objects, which leaves the empty profile as the cause, and the exact
// exception type ties the failure to a null pointer in a precondition.
TEST_F(OdsVmTreeTest, ANullProfileIsRefused)
{
    using Refused = code_contracts::NullPointerException<code_contracts::RequireViolationException>;
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    TestServerConnection model(parameters, service, nullptr);
    EXPECT_THROW(OdsNodesVmTreeViewModel(parameters, {}, &model, nullptr), Refused);
}

} // namespace
