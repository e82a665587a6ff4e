// The NSX security-group list of the scan scope: picks read from the task
// and matched to the loaded groups, absent groups, the merge of refreshed
// lists in any order the service delivers, a new infrastructure, what a
// store writes before and after a list was loaded, UTF-8 ids and the tenant
// edition. Qt's model tester watches the list throughout.
#include "../../tests/nodes_test_support.h"
#include "scope_test_support.h"

#include <qt/viewmodels/ods/nsx_security_group_tree_view_model.h>

#include <qt/common/viewmodel/view_model_registrations.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include <memory>

namespace {

using namespace connectiontest;
using namespace nodestest;
namespace task = vzm::vm_list_scanner_task;
using Profile = ui::NsxSecurityGroupTreeViewModel::Profile;

services::intaro::NsxSecurityGroupInfo Group(const std::string& id)
{
    services::intaro::NsxSecurityGroupInfo group;
    group.id = S8(id);
    const std::u16string name = u"group " + std::u16string(id.begin(), id.end());
    group.name = pyx::string16_t(name.data(), static_cast<pyx::string16_t::size_type>(name.size()));
    return group;
}

InfrastructureData WithGroups(const std::string& infrastructure,
                              const std::vector<std::string>& groups)
{
    InfrastructureData entry = Entry(infrastructure, u"vc.lab", {});
    for (const std::string& id : groups)
        entry.nsxSecurityGroups.push_back(Group(id));
    return entry;
}

task::InfrastructureNsxGroupsAssignment Assignment(const std::string& infrastructure,
                                                   const std::vector<std::string>& groups)
{
    task::InfrastructureNsxGroupsAssignment assignment;
    assignment.infrastructureId = S8(infrastructure);
    for (const std::string& id : groups)
        assignment.nsxGroups.push_back(S8(id));
    return assignment;
}

class NsxGroupTreeTest : public ConnectionTest
{
protected:
    ui::NsxSecurityGroupTreeViewModel& MakeTree(const task::VmListScannerTaskSettings& settings)
    {
        profile = boost::make_shared<Profile>(settings, framework::FieldsDescriptionPtr());
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        connection = new TestServerConnection(parameters, service, nullptr);
        m_held.push_back(ui::factory_kit::AdoptViewModel(connection));
        connection->Initialize();
        Attach(*connection);
        auto* tree =
            new ui::NsxSecurityGroupTreeViewModel(parameters, profile, connection, nullptr);
        m_held.push_back(ui::factory_kit::AdoptViewModel(tree));
        testsupport::AddSelectionColumn(tree->GetNodesTree());
        m_tester = std::make_unique<QAbstractItemModelTester>(
            Model(*tree), QAbstractItemModelTester::FailureReportingMode::Fatal);
        tree->Initialize();
        return *tree;
    }
    static QAbstractItemModel* Model(ui::NsxSecurityGroupTreeViewModel& tree)
    {
        return qobject_cast<QAbstractItemModel*>(tree.property("NodesTree").value<QObject*>());
    }
    // The connection model takes `list` with `id` assigned and announces
    // it as a new selection or fresh data.
    void Take(const InfrastructureDataList& list, const char* id, bool isNew = false)
    {
        connection->SetIsIntaroModeSupported(true);
        connection->SetIsIntaroMode(false);
        connection->SetInfrastructureId(QString::fromUtf8(id));
        service->list = list;
        connection->RefreshFromService();
        emit connection->RaiseIntaroInfrastructureDataLoaded(isNew);
        DeliverQueued();
    }
    // The rows as "id" or "id*" when checked.
    static std::vector<std::string> Rows(ui::NsxSecurityGroupTreeViewModel& tree)
    {
        QAbstractItemModel* model = Model(tree);
        std::vector<std::string> rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const bool checked = model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
            rows.push_back(Id(tree, row) + (checked ? "*" : ""));
        }
        return rows;
    }
    static std::string Id(ui::NsxSecurityGroupTreeViewModel& tree, int row)
    {
        QAbstractItemModel* model = Model(tree);
        const QString name = model->data(model->index(row, 0), Qt::DisplayRole).toString();
        return name.mid(6).toStdString(); // after "group "
    }
    static void Check(ui::NsxSecurityGroupTreeViewModel& tree, const std::string& id, bool on)
    {
        QAbstractItemModel* model = Model(tree);
        for (int row = 0; row < model->rowCount(); ++row)
            if (Id(tree, row) == id) {
                ASSERT_TRUE(model->setData(model->index(row, 0), on ? Qt::Checked : Qt::Unchecked,
                                           Qt::CheckStateRole));
                return;
            }
        FAIL() << "no row " << id;
    }
    static std::vector<std::string> Absent(ui::NsxSecurityGroupTreeViewModel& tree)
    {
        std::vector<std::string> ids;
        for (const QString& id : tree.GetAbsentNsxSecurityGroups())
            ids.push_back(id.toStdString());
        return ids;
    }
    std::vector<std::string> Written(const std::string& infrastructure = "vc-1") const
    {
        for (const auto& assignment : profile->Get()->infraNsxGroupsToScan)
            if (Std(assignment.infrastructureId) == infrastructure) {
                std::vector<std::string> ids;
                for (const string8_t& id : assignment.nsxGroups)
                    ids.push_back(Std(id));
                return ids;
            }
        return {"(none)"};
    }
    static task::VmListScannerTaskSettings Settings(const std::vector<std::string>& groups)
    {
        task::VmListScannerTaskSettings settings;
        settings.infrastructureId = S8("vc-1");
        settings.infraNsxGroupsToScan.push_back(Assignment("vc-0", {"old"}));
        settings.infraNsxGroupsToScan.push_back(Assignment("vc-1", groups));
        return settings;
    }

    scopetest::ScopedDescriptors descriptors;
    boost::shared_ptr<Profile> profile;
    TestServerConnection* connection = nullptr;

private:
    std::vector<boost::shared_ptr<QObject>> m_held;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST_F(NsxGroupTreeTest, AGroupTheInfrastructureNoLongerHasIsAbsentAndDroppedAtStore)
{
    auto& tree = MakeTree(Settings({"sg-1", "sg-2"}));
    // Before any list the stored picks are pending: absent, not selected.
    EXPECT_EQ(0, tree.GetSelectedNsxGroupCount());
    EXPECT_EQ((std::vector<std::string>{"sg-1", "sg-2"}), Absent(tree));

    Take(List({WithGroups("vc-1", {"sg-1", "sg-3"})}), "vc-1");
    EXPECT_EQ((std::vector<std::string>{"sg-1*", "sg-3"}), Rows(tree));
    EXPECT_EQ(2, tree.GetNsxGroupCount());
    EXPECT_EQ(1, tree.GetSelectedNsxGroupCount());
    EXPECT_EQ((std::vector<std::string>{"sg-2"}), Absent(tree));

    tree.OnSyncData();
    EXPECT_EQ((std::vector<std::string>{"sg-1"}), Written());
    // Only the task's infrastructure keeps an entry.
    EXPECT_EQ(1u, profile->Get()->infraNsxGroupsToScan.size());
    EXPECT_TRUE(Absent(tree).empty());
}

TEST_F(NsxGroupTreeTest, ACheckBoxChangesOnlyItsOwnId)
{
    auto& tree = MakeTree(Settings({"sg-1", "sg-gone"}));
    Take(List({WithGroups("vc-1", {"sg-1", "sg-2", "sg-3"})}), "vc-1");
    QSignalSpy changed(&tree, SIGNAL(NsxGroupDataChanged()));

    Check(tree, "sg-3", true);
    EXPECT_EQ(2, tree.GetSelectedNsxGroupCount());
    Check(tree, "sg-1", false);
    EXPECT_EQ(1, tree.GetSelectedNsxGroupCount());
    EXPECT_EQ((std::vector<std::string>{"sg-1", "sg-2", "sg-3*"}), Rows(tree));
    EXPECT_EQ((std::vector<std::string>{"sg-gone"}), Absent(tree));
    EXPECT_EQ(2, changed.count());

    tree.OnSyncData();
    EXPECT_EQ((std::vector<std::string>{"sg-3"}), Written());
}

TEST_F(NsxGroupTreeTest, RefreshedListsMergeInIdOrderWhateverOrderTheyCome)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> first;
        std::vector<std::string> refreshed;
    };
    const Case cases[] = {
        {"sorted", {"sg-a", "sg-b", "sg-c"}, {"sg-a", "sg-c", "sg-d"}},
        {"unsorted", {"sg-c", "sg-a", "sg-b"}, {"sg-d", "sg-c", "sg-a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& tree = MakeTree(Settings({"sg-c"}));
        Take(List({WithGroups("vc-1", c.first)}), "vc-1");
        EXPECT_EQ((std::vector<std::string>{"sg-a", "sg-b", "sg-c*"}), Rows(tree));
        Check(tree, "sg-a", true);

        QAbstractItemModel* model = Model(tree);
        const QPersistentModelIndex rowC = model->index(2, 0);
        QSignalSpy removed(model, SIGNAL(rowsRemoved(QModelIndex, int, int)));
        QSignalSpy inserted(model, SIGNAL(rowsInserted(QModelIndex, int, int)));
        Take(List({WithGroups("vc-1", c.refreshed)}), "vc-1");

        EXPECT_EQ((std::vector<std::string>{"sg-a*", "sg-c*", "sg-d"}), Rows(tree));
        ASSERT_EQ(1, removed.count());
        EXPECT_EQ(1, removed.at(0).at(1).toInt());
        ASSERT_EQ(1, inserted.count());
        EXPECT_EQ(2, inserted.at(0).at(1).toInt());
        EXPECT_EQ(1, rowC.row()); // the unchanged row moved up, not rebuilt
        EXPECT_EQ(2, tree.GetSelectedNsxGroupCount());
        tree.OnSyncData();
        EXPECT_EQ((std::vector<std::string>{"sg-a", "sg-c"}), Written());
    }
}

TEST_F(NsxGroupTreeTest, ANewInfrastructureClearsThePicks)
{
    auto& tree = MakeTree(Settings({"sg-1", "sg-gone"}));
    Take(List({WithGroups("vc-1", {"sg-1"}), WithGroups("vc-2", {"sg-1", "sg-7"})}), "vc-1");
    ASSERT_EQ(1, tree.GetSelectedNsxGroupCount());

    Take(List({WithGroups("vc-1", {"sg-1"}), WithGroups("vc-2", {"sg-1", "sg-7"})}), "vc-2", true);
    EXPECT_EQ((std::vector<std::string>{"sg-1", "sg-7"}), Rows(tree));
    EXPECT_EQ(0, tree.GetSelectedNsxGroupCount());
    EXPECT_TRUE(Absent(tree).empty());
}

TEST_F(NsxGroupTreeTest, AStoreBeforeAnyListKeepsTheStoredScope)
{
    // Not connected (or the load failed): nothing merged, nothing lost.
    auto& tree = MakeTree(Settings({"sg-9", "sg-1", "sg-5"}));
    tree.OnSyncData();
    EXPECT_EQ((std::vector<std::string>{"sg-9", "sg-1", "sg-5"}), Written());
    EXPECT_EQ((std::vector<std::string>{"sg-9", "sg-1", "sg-5"}), Absent(tree));
}

TEST_F(NsxGroupTreeTest, StoreWritesOneEntryEvenWithNothingPicked)
{
    auto& tree = MakeTree(Settings({}));
    Take(List({WithGroups("vc-1", {"sg-1"})}), "vc-1");
    tree.OnSyncData();
    ASSERT_EQ(1u, profile->Get()->infraNsxGroupsToScan.size());
    EXPECT_TRUE(Written().empty());
}

TEST_F(NsxGroupTreeTest, AnEmptyInfrastructureIdLoadsAndWritesNothing)
{
    task::VmListScannerTaskSettings settings = Settings({"sg-1"});
    settings.infrastructureId.clear();
    auto& tree = MakeTree(settings);
    EXPECT_TRUE(Absent(tree).empty());
    tree.OnSyncData();
    EXPECT_EQ(2u, profile->Get()->infraNsxGroupsToScan.size());
}

TEST_F(NsxGroupTreeTest, IdsStayTheirUtf8BytesAndTheOrderIsStable)
{
    const std::string cyrillic = "sg-\xd0\xb3\xd1\x80";  // "sg-гр"
    const std::string accented = "sg-\xc3\xa9t\xc3\xa9"; // "sg-été"
    auto& tree = MakeTree(Settings({cyrillic, "sg-b", accented, "sg-a"}));
    Take(List({WithGroups("vc-1", {cyrillic, "sg-a", accented, "sg-b"})}), "vc-1");
    EXPECT_EQ(4, tree.GetSelectedNsxGroupCount());
    tree.OnSyncData();
    // The loaded list's byte order, whatever the stored order or the hash.
    const std::vector<std::string> expected{"sg-a", "sg-b", accented, cyrillic};
    EXPECT_EQ(expected, Written());
    tree.OnSyncData();
    EXPECT_EQ(expected, Written());
}

TEST_F(NsxGroupTreeTest, TheTenantEditionTouchesNothing)
{
    ScopedEdition tenant(true);
    auto& tree = MakeTree(Settings({"sg-1"}));
    Take(List({WithGroups("vc-1", {"sg-1", "sg-2"})}), "vc-1");
    EXPECT_EQ(0, Model(tree)->rowCount());
    EXPECT_TRUE(Absent(tree).empty());
    tree.OnSyncData();
    ASSERT_EQ(2u, profile->Get()->infraNsxGroupsToScan.size());
    EXPECT_EQ((std::vector<std::string>{"sg-1"}), Written());
}

TEST_F(NsxGroupTreeTest, BadInput)
{
    using Refused = code_contracts::NullPointerException<code_contracts::RequireViolationException>;
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    auto settings = boost::make_shared<Profile>(Settings({}), framework::FieldsDescriptionPtr());
    TestServerConnection model(parameters, service, nullptr);
    EXPECT_THROW(ui::NsxSecurityGroupTreeViewModel(parameters, {}, &model, nullptr), Refused);
    EXPECT_THROW(ui::NsxSecurityGroupTreeViewModel(parameters, settings, nullptr, nullptr),
                 Refused);

    // The current infrastructure missing from the list: traced, the list
    // and the picks stay.
    auto& tree = MakeTree(Settings({"sg-1"}));
    Take(List({WithGroups("vc-1", {"sg-1"})}), "vc-1");
    connection->SetInfrastructureId("vc-9");
    emit connection->RaiseIntaroInfrastructureDataLoaded(false);
    EXPECT_TRUE(Traced("SetNewInfrastructureData: current infrastructure has not been found..."));
    EXPECT_EQ((std::vector<std::string>{"sg-1*"}), Rows(tree));
    EXPECT_EQ(1, tree.GetSelectedNsxGroupCount());
}

} // namespace
