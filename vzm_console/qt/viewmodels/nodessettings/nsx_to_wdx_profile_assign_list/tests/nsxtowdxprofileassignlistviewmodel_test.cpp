#include <qt/viewmodels/nodessettings/nsx_to_wdx_profile_assign_list/nsxtowdxprofileassignlistviewmodel.h>

#include "qt/viewmodels/nodessettings/tests/nodessettings_test_support.h"

#include <framework/ui/base/itree_model.h>

#include <QtCore/QItemSelectionModel>
#include <QtTest/QSignalSpy>

#include <memory>

namespace {

using namespace nodessettingstest;
using nodestest::List;
using ui::NsxToWdxProfileAssignListViewModel;

class NsxAssignListTest : public NodesSettingsTest
{
protected:
    NsxToWdxProfileAssignListViewModel& MakeList(nodestest::TestServerConnection& connection)
    {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>(policy);
        auto* list =
            new NsxToWdxProfileAssignListViewModel(parameters, policy, &connection, nullptr);
        held.push_back(ui::factory_kit::AdoptViewModel(list));
        Attach(*list);
        list->Initialize();
        testsupport::AddPropertyColumn(list->Tree().GetTreeModel(), "nsxProfileId");
        selection = std::make_unique<QItemSelectionModel>(list->Tree().GetItemModel());
        list->Tree().GetItemModel()->setProperty("SelectionModel",
                                                 QVariant::fromValue<QObject*>(selection.get()));
        return *list;
    }
    // Rows as "vendor id | template names | profile id | profile name".
    static std::vector<std::string> Rows(NsxToWdxProfileAssignListViewModel& list)
    {
        std::vector<std::string> rows;
        QAbstractItemModel& model = *list.Tree().GetItemModel();
        for (int row = 0; row < model.rowCount(); ++row) {
            QObject* data = list.Tree().GetData(model.index(row, 0));
            rows.push_back((data->property("nsxProfileId").toString() + " | " +
                            data->property("nsxProfileName").toString() + " | " +
                            data->property("wdxProfileId").toString() + " | " +
                            data->property("wdxProfileName").toString())
                               .toStdString());
        }
        return rows;
    }
    static std::vector<std::string> Items(const ps::InfrastructureProfileAssignment& entry)
    {
        std::vector<std::string> items;
        for (const auto& item : entry.nsxProfileAssignments.items)
            items.push_back(QString::fromStdU16String(
                                std::u16string(item.nsxProfileId.data(), item.nsxProfileId.size()))
                                .toStdString() +
                            "=" + nodestest::Std(item.profileId));
        return items;
    }
    const pyx::types::vector_t<ps::InfrastructureProfileAssignment>& StoredList() const
    {
        return policy->Get()->protectionPolicy.profileAssignments.profilesAssignedToInfrastructures;
    }
    void Select(NsxToWdxProfileAssignListViewModel& list, int row)
    {
        selection->setCurrentIndex(list.Tree().GetItemModel()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect);
    }

    std::unique_ptr<QItemSelectionModel> selection;
};

// Duplicate vendor ids make one row named by all their templates; rows go
// in vendor-id order; stored items pointing at a profile the policy lacks
// fall back to the default; items of unknown NSX profiles show no row and
// are not saved.
TEST_F(NsxAssignListTest, RowsFromTheInfrastructureAndTheStoredItems)
{
    ps::InfrastructureProfileAssignment& stored = Stored("vc-1");
    stored.assignmentType = 1;
    stored.nsxProfileAssignments.defaultProfileId = "p1";
    for (auto pair : {std::make_pair(u"A", "p0"), std::make_pair(u"B", "deleted"),
                      std::make_pair(u"Z", "p0")}) {
        ps::NSXProfileAssignmentItem item;
        item.nsxProfileId = pair.first;
        item.profileId = pair.second;
        stored.nsxProfileAssignments.items.push_back(item);
    }
    auto& connection = MakeConnection();
    auto& list = MakeList(connection);
    connection.ApplyLoadedData(
        false, "vc-1",
        List({Infrastructure("vc-1", {NsxProfile("B", "T2"), NsxProfile("A", "T3"),
                                      NsxProfile("C", "T4"), NsxProfile("A", "T1")})}));
    EXPECT_EQ((std::vector<std::string>{"A | T1, T3 | p0 | Web", "B | T2 | p1 | Mail",
                                        "C | T4 | p1 | Mail"}),
              Rows(list));
    EXPECT_EQ(1u, TraceCount(800, "FillNsxProfileMap: skipped to add nsxProfileId = \"A\"due to "
                                  "dublicate (id from vendor)."));
    EXPECT_EQ("p1", list.GetDefaultProfileId());
    EXPECT_EQ("Mail", list.GetDefaultProfileName());
    list.OnSyncData();
    ASSERT_EQ(1u, StoredList().size());
    EXPECT_EQ((std::vector<std::string>{"A=p0", "B=p1", "C=p1"}), Items(StoredList()[0]));
    EXPECT_EQ(1u, StoredList()[0].assignmentType); // not this list's field
    EXPECT_EQ("p1", nodestest::Std(StoredList()[0].nsxProfileAssignments.defaultProfileId));
}

TEST_F(NsxAssignListTest, WithoutStoredEntryMainProfileEverywhereAndAnEntryAppended)
{
    Stored("vc-other").nsxProfileAssignments.defaultProfileId = "p0";
    auto& connection = MakeConnection();
    auto& list = MakeList(connection);
    connection.ApplyLoadedData(false, "vc-1",
                               List({Infrastructure("vc-1", {NsxProfile("A", "T1")})}));
    EXPECT_EQ((std::vector<std::string>{"A | T1 | MainProfile | Main profile"}), Rows(list));
    EXPECT_TRUE(Traced("no profile assingment found for infra = \"vc-1\""));
    list.OnSyncData();
    ASSERT_EQ(2u, StoredList().size());
    EXPECT_EQ("vc-1", nodestest::Std(StoredList()[1].infrastructureId));
    EXPECT_EQ(0u, StoredList()[1].assignmentType);
    EXPECT_EQ((std::vector<std::string>{"A=MainProfile"}), Items(StoredList()[1]));
    EXPECT_EQ("MainProfile",
              nodestest::Std(StoredList()[1].nsxProfileAssignments.defaultProfileId));
    EXPECT_EQ("p0", nodestest::Std(StoredList()[0].nsxProfileAssignments.defaultProfileId));
}

TEST_F(NsxAssignListTest, DefaultThatNoLongerExistsBecomesMain)
{
    Stored("vc-1").nsxProfileAssignments.defaultProfileId = "deleted";
    auto& connection = MakeConnection();
    auto& list = MakeList(connection);
    connection.ApplyLoadedData(false, "vc-1",
                               List({Infrastructure("vc-1", {NsxProfile("A", "T1")})}));
    EXPECT_EQ("MainProfile", list.GetDefaultProfileId());
    EXPECT_EQ(1u, TraceCount(700, "Defaul profile \"deleted\" not found. will update to default"));
    EXPECT_EQ((std::vector<std::string>{"A | T1 | MainProfile | Main profile"}), Rows(list));
}

// A row's choice goes through the real dialog over a clone; "no protection"
// stores the unassigned id; rejecting changes nothing.
TEST_F(NsxAssignListTest, ChangingARowAndTheDefault)
{
    auto& connection = MakeConnection();
    auto& list = MakeList(connection);
    connection.ApplyLoadedData(
        false, "vc-1",
        List({Infrastructure("vc-1", {NsxProfile("A", "T1"), NsxProfile("B", "T2")})}));
    QSignalSpy changed(&list, SIGNAL(DataIsChanged()));

    Select(list, 1);
    Choose("p0");
    list.OnChangeProfileAssignment();
    ASSERT_EQ(1u, openedWith.size());
    EXPECT_EQ("SelectProfileForNsx", opened.back());
    EXPECT_EQ("MainProfile", openedWith.back()->GetContextValue("profileId").toString());
    EXPECT_NE(boost::shared_ptr<framework::Profile>(policy), openedWith.back()->GetProfile());
    Select(list, 0);
    Choose(QString(), true);
    list.OnChangeProfileAssignment();
    EXPECT_EQ(
        (std::vector<std::string>{"A | T1 | NotProtected | Not protected", "B | T2 | p0 | Web"}),
        Rows(list));
    EXPECT_GT(changed.count(), 0);

    answer = [](QObject& dialog) {
        dialog.setProperty("SelectedProfileId", "p1");
        return 0;
    };
    list.OnChangeProfileAssignment();
    list.OnSelectDefaultProfile();
    EXPECT_EQ("MainProfile", list.GetDefaultProfileId());

    Choose("p1");
    list.OnSelectDefaultProfile();
    EXPECT_EQ("p1", list.GetDefaultProfileId());
    EXPECT_EQ("Mail", list.GetDefaultProfileName());
    // A new default changes no row.
    EXPECT_EQ("A | T1 | NotProtected | Not protected", Rows(list)[0]);
    list.OnSyncData();
    EXPECT_EQ((std::vector<std::string>{"A=NotProtected", "B=p0"}), Items(StoredList()[0]));
}

TEST_F(NsxAssignListTest, BadCommandsLeaveTheListAsItWas)
{
    auto& connection = MakeConnection();
    auto& list = MakeList(connection);
    connection.ApplyLoadedData(false, "vc-1",
                               List({Infrastructure("vc-1", {NsxProfile("A", "T1")})}));
    const auto before = Rows(list);

    // No current row.
    Choose("p0");
    list.OnChangeProfileAssignment();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(Traced("UI: NsxToWdxProfileAssignListViewModel: OnChangeProfileAssignment: "
                       "failed: "));

    // An accepted dialog without a choice.
    Select(list, 0);
    answer = [](QObject& dialog) {
        dialog.setProperty("SelectedProfileId", QString());
        return 1;
    };
    list.OnChangeProfileAssignment();
    list.OnSelectDefaultProfile();
    EXPECT_EQ(2u, TraceCount(300, "Error in profile selection ..."));
    EXPECT_EQ(before, Rows(list));
    EXPECT_EQ("MainProfile", list.GetDefaultProfileId());

    // Read-only: no dialog at all.
    opened.clear();
    list.setProperty("IsReadOnly", true);
    Choose("p0");
    list.OnChangeProfileAssignment();
    list.OnSelectDefaultProfile();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(before, Rows(list));
}

// Until the infrastructure's NSX profiles have arrived, a save keeps the
// stored items and default instead of writing an empty list over them.
TEST_F(NsxAssignListTest, SaveBeforeTheProfilesArriveKeepsTheStoredItems)
{
    ps::InfrastructureProfileAssignment& stored = Stored("vc-1");
    stored.nsxProfileAssignments.defaultProfileId = "p1";
    ps::NSXProfileAssignmentItem item;
    item.nsxProfileId = u"A";
    item.profileId = "p0";
    stored.nsxProfileAssignments.items.push_back(item);
    auto& connection = MakeConnection();
    connection.SetInfrastructureId("vc-1");
    auto& list = MakeList(connection);
    EXPECT_TRUE(Rows(list).empty());
    list.OnSyncData();
    EXPECT_EQ((std::vector<std::string>{"A=p0"}), Items(StoredList()[0]));
    EXPECT_EQ("p1", nodestest::Std(StoredList()[0].nsxProfileAssignments.defaultProfileId));

    // Once loaded, an infrastructure without NSX profiles saves an empty list.
    connection.ApplyLoadedData(false, "vc-1", List({Infrastructure("vc-1", {})}));
    MakeList(connection).OnSyncData();
    EXPECT_TRUE(Items(StoredList()[0]).empty());
}

TEST_F(NsxAssignListTest, FirstLoadMarksNothingAndRowsDoNotPileUp)
{
    ps::InfrastructureProfileAssignment& stored = Stored("vc-1");
    stored.nsxProfileAssignments.defaultProfileId = "p1";
    auto& connection = MakeConnection();
    const InfrastructureDataList data =
        List({Infrastructure("vc-1", {NsxProfile("A", "T1"), NsxProfile("B", "T2")})});
    connection.ApplyLoadedData(false, "vc-1", data);
    auto parameters = boost::make_shared<framework::ui::CreationParameters>(policy);
    auto* list = new NsxToWdxProfileAssignListViewModel(parameters, policy, &connection, nullptr);
    held.push_back(ui::factory_kit::AdoptViewModel(list));
    QSignalSpy changed(list, SIGNAL(DataIsChanged()));
    list->Initialize();
    EXPECT_EQ(2u, Rows(*list).size());
    EXPECT_EQ(0, changed.count());
    const int children = list->children().size();
    for (int round = 0; round < 100; ++round) {
        connection.ApplyLoadedData(false, "vc-1", data);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(children, list->children().size());
}

TEST_F(NsxAssignListTest, NullArgumentsAreRefused)
{
    auto& connection = MakeConnection();
    auto parameters = boost::make_shared<framework::ui::CreationParameters>(policy);
    using Refused = code_contracts::NullPointerException<code_contracts::RequireViolationException>;
    EXPECT_THROW(NsxToWdxProfileAssignListViewModel(parameters, nullptr, &connection, nullptr),
                 Refused);
    EXPECT_THROW(NsxToWdxProfileAssignListViewModel(parameters, policy, nullptr, nullptr), Refused);
}

TEST(InfrastructureEntryLookup, FindTryFindAndGetOrAdd)
{
    ui::detail::InfrastructureAssignments list;
    ps::InfrastructureProfileAssignment entry;
    EXPECT_FALSE(ui::detail::TryFindInfrastructureProfileAssignment("a", list, entry));
    ps::InfrastructureProfileAssignment& added =
        ui::detail::GetOrAddInfrastructureProfileAssignment("a", list);
    added.assignmentType = 1;
    EXPECT_EQ(1u, list.size());
    EXPECT_EQ(1u, ui::detail::GetOrAddInfrastructureProfileAssignment("a", list).assignmentType);
    EXPECT_EQ(1u, list.size());
    EXPECT_TRUE(ui::detail::TryFindInfrastructureProfileAssignment("a", list, entry));
    EXPECT_EQ(list.end(), ui::detail::FindInfrastructureProfileAssignment("A", list));
}

} // namespace
