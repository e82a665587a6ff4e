#include <qt/viewmodels/nodessettings/policynodes_vm_tree/policynodesvmtreeviewmodel.h>

#include "qt/viewmodels/nodessettings/tests/nodessettings_test_support.h"

#include <framework/ui/base/itree_model.h>
#include <qt/viewmodels/common/node_type_images.h>

#include <QtCore/QItemSelectionModel>
#include <QtTest/QSignalSpy>

#include <memory>

namespace {

using namespace nodessettingstest;
using nodestest::List;
using ui::PolicyNodesVmTreeViewModel;

class TestPolicyTree : public PolicyNodesVmTreeViewModel
{
public:
    using PolicyNodesVmTreeViewModel::AcceptsNode;
    using PolicyNodesVmTreeViewModel::PolicyNodesVmTreeViewModel;
};

class PolicyTreeTest : public NodesSettingsTest
{
protected:
    PolicyTreeTest()
    {
        // root-1 ─ host-1 ─ vm-1, vm-2
        //        └ host-2 ─ vm-3
        raw1->Add("root-1", "host-1", vzm::inventory::mob_type::Host)
            .Add("root-1", "host-2", vzm::inventory::mob_type::Host)
            .Add("host-1", "vm-1")
            .Add("host-1", "vm-2")
            .Add("host-2", "vm-3");
    }

    // A tree over a connection that holds `id` (empty: Intaro mode) before
    // the tree loads, then takes the service's list for it.
    TestPolicyTree& MakeTree(const char* id = "vc-1")
    {
        auto& connection = MakeConnection(true);
        connection.SetIsIntaroMode(!*id);
        connection.SetInfrastructureId(id);
        auto parameters = boost::make_shared<framework::ui::CreationParameters>(policy);
        auto* tree = new TestPolicyTree(parameters, policy, &connection, nullptr);
        held.push_back(ui::factory_kit::AdoptViewModel(tree));
        Attach(*tree);
        tree->Initialize();
        Watch(*tree);
        connection.ApplyLoadedData(!*id, id, List({nodestest::Entry("vc-1", u"vc.lab", vc1)}));
        DeliverQueued();
        return *tree;
    }
    // A column, as the form's set-up makes, and a selection model, as the
    // view has.
    void Watch(TestPolicyTree& tree)
    {
        testsupport::AddPropertyColumn(tree.NodesTree().GetTreeModel(), "name");
        selection = std::make_unique<QItemSelectionModel>(tree.NodesTree().GetItemModel());
        tree.NodesTree().GetItemModel()->setProperty(
            "SelectionModel", QVariant::fromValue<QObject*>(selection.get()));
    }
    // The row whose "mobId" is `mobId`.
    QModelIndex Find(TestPolicyTree& tree, const std::string& mobId,
                     const QModelIndex& parent = QModelIndex())
    {
        QAbstractItemModel& model = *tree.NodesTree().GetItemModel();
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            if (tree.NodesTree().GetData(index)->property("mobId").toString().toStdString() ==
                mobId)
                return index;
            const QModelIndex below = Find(tree, mobId, index);
            if (below.isValid())
                return below;
        }
        return QModelIndex();
    }
    // "own/used" as the row shows it: its own profile's name and the one in force.
    std::string Shows(TestPolicyTree& tree, const std::string& mobId)
    {
        QObject* item = tree.NodesTree().GetData(Find(tree, mobId));
        return (item->property("profileName").toString() + "/" +
                item->property("usedProfileName").toString())
            .toStdString();
    }
    void SelectOnly(TestPolicyTree& tree, std::initializer_list<const char*> mobIds)
    {
        selection->clearSelection();
        for (const char* mobId : mobIds)
            selection->select(Find(tree, mobId),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        (void)tree;
    }
    // An own assignment stored in the policy for vc-1.
    void StoreAssignment(const char* mobId, const char* profileId)
    {
        auto& list =
            policy->Get()->protectionPolicy.profileAssignments.profilesAssignedToInfrastructures;
        if (list.empty())
            Stored("vc-1");
        ps::ManagedObjectProfileAssignment assignment;
        assignment.objectId = mobId;
        assignment.profileId = profileId;
        list[0].profileAssignments.push_back(assignment);
    }
    std::vector<std::string> Committed(TestPolicyTree& tree, size_t entry = 0)
    {
        tree.OnSyncData();
        std::vector<std::string> lines;
        const auto& list =
            policy->Get()->protectionPolicy.profileAssignments.profilesAssignedToInfrastructures;
        if (entry >= list.size())
            return lines;
        for (const auto& a : list[entry].profileAssignments)
            lines.push_back(nodestest::Std(a.objectId) + "=" + nodestest::Std(a.profileId));
        return lines;
    }

    std::unique_ptr<QItemSelectionModel> selection;
};

TEST_F(PolicyTreeTest, FreshPolicyInVCenterModeShowsMainAtTheRootOnly)
{
    auto& tree = MakeTree();
    EXPECT_EQ("Main profile/Main profile", Shows(tree, "root-1"));
    for (const char* node : {"host-1", "vm-1", "vm-3"})
        EXPECT_EQ("/Main profile", Shows(tree, node)) << node;
    QObject* root = tree.NodesTree().GetData(Find(tree, "root-1"));
    EXPECT_EQ(1, root->property("nodeType").toInt());
    EXPECT_EQ("MainProfile", root->property("usedProfileId").toString());
    // Each row carries its type's image for the name column.
    for (const char* node : {"root-1", "host-1", "vm-1"}) {
        QObject* data = tree.NodesTree().GetData(Find(tree, node));
        const QString image = data->property("nodeImage").toString();
        EXPECT_FALSE(image.isEmpty()) << node;
        EXPECT_EQ(ui::NodeTypeImage(static_cast<MobType::Type>(data->property("nodeType").toInt())),
                  image)
            << node;
    }
}

TEST_F(PolicyTreeTest, IntaroRootWithoutAssignmentIsUnassigned)
{
    auto& tree = MakeTree("");
    const std::string root =
        nodestest::Std(ui::BaseNodesViewModel::GetIntegrationServerRootMobId());
    EXPECT_EQ("Not protected/Not protected", Shows(tree, root));
    EXPECT_EQ("/Not protected", Shows(tree, "vm-1"));
}

// A profile for host-1 whose vm-1 has its own: without force vm-1 keeps
// it, with force it inherits. The dialog gets the node's own and inherited
// ids and whether forcing has anything to do.
TEST_F(PolicyTreeTest, AssigningOverAChildsOwnProfile)
{
    for (bool force : {false, true}) {
        SCOPED_TRACE(force);
        policy = MakePolicy();
        StoreAssignment("vm-1", "p1");
        auto& tree = MakeTree();
        SelectOnly(tree, {"host-1"});
        ASSERT_TRUE(tree.GetSetProfileEnabled());
        answer = [force](QObject& dialog) {
            dialog.setProperty("IsCustomtProfileIdSelected", true);
            dialog.setProperty("SelectedProfileId", "p0");
            dialog.setProperty("ForceApplyOnChildNodes", force);
            return 1;
        };
        openedWith.clear();
        tree.OnEditNodeInfo();
        ASSERT_EQ(1u, openedWith.size());
        EXPECT_EQ("SelectProfile", opened.back());
        EXPECT_FALSE(openedWith[0]->GetContextValue("profileId").isValid());
        EXPECT_EQ("MainProfile", openedWith[0]->GetContextValue("parentProfileId").toString());
        EXPECT_TRUE(openedWith[0]->m_properties.value("ForceApplyOnChildNodesEnabled").toBool());
        EXPECT_FALSE(openedWith[0]->m_properties.value("IsRootNodeSelected").toBool());
        EXPECT_EQ("Web/Web", Shows(tree, "host-1"));
        EXPECT_EQ("/Web", Shows(tree, "vm-2"));
        EXPECT_EQ(force ? "/Web" : "Mail/Mail", Shows(tree, "vm-1"));
        EXPECT_EQ("/Main profile", Shows(tree, "vm-3"));
        // The root's main profile is its default, not an own assignment.
        const std::vector<std::string> expected =
            force ? std::vector<std::string>{"host-1=p0"}
                  : std::vector<std::string>{"host-1=p0", "vm-1=p1"};
        EXPECT_EQ(expected, Committed(tree));
    }
}

TEST_F(PolicyTreeTest, RemoveProtectionAsksWhenChildrenHaveOwnProfiles)
{
    for (int yes : {0, 1}) {
        SCOPED_TRACE(yes);
        policy = MakePolicy();
        StoreAssignment("vm-1", "p1");
        auto& tree = MakeTree();
        SelectOnly(tree, {"host-1"});
        opened.clear();
        answer = [yes](QObject&) { return yes; };
        tree.OnRemoveProtection();
        EXPECT_EQ(std::vector<std::string>{"SetProfileConfirmation"}, opened);
        EXPECT_EQ("Not protected/Not protected", Shows(tree, "host-1"));
        EXPECT_EQ(yes ? "/Not protected" : "Mail/Mail", Shows(tree, "vm-1"));
        // Without own profiles below there is nothing to confirm.
        SelectOnly(tree, {"host-2"});
        opened.clear();
        tree.OnRemoveProtection();
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ("Not protected/Not protected", Shows(tree, "host-2"));
    }
}

TEST_F(PolicyTreeTest, ParentsProfileWithoutAssignedAncestorIsMain)
{
    StoreAssignment("host-1", "p0");
    auto& tree = MakeTree();
    SelectOnly(tree, {"host-1"});
    answer = [](QObject& dialog) {
        EXPECT_EQ("p0", dialog.property("SelectedProfileId").toString());
        dialog.setProperty("IsParentProfileIdSelected", true);
        return 1;
    };
    tree.OnEditNodeInfo();
    EXPECT_EQ("/Main profile", Shows(tree, "host-1"));
    EXPECT_EQ("/Main profile", Shows(tree, "vm-2"));
}

// Read-only page or tree: both commands stay disabled and do nothing. With
// only setting allowed, own profiles below stay even when forced.
TEST_F(PolicyTreeTest, CommandStates)
{
    {
        auto& tree = MakeTree();
        tree.setProperty("IsReadOnly", true);
        SelectOnly(tree, {"host-1"});
        EXPECT_FALSE(tree.GetSetProfileEnabled());
        EXPECT_FALSE(tree.GetRemoveProtectionEnabled());
        tree.OnEditNodeInfo();
        tree.OnRemoveProtection();
        EXPECT_TRUE(opened.empty());
    }
    {
        auto& tree = MakeTree();
        tree.NodesTree().SetIsReadOnly(true);
        SelectOnly(tree, {"host-1"});
        EXPECT_FALSE(tree.GetSetProfileEnabled());
        tree.OnEditNodeInfo();
        EXPECT_TRUE(opened.empty());
    }
    policy = MakePolicy();
    StoreAssignment("vm-1", "p1");
    auto& tree = MakeTree();
    SelectOnly(tree, {"host-1"});
    tree.SetRemoveProtectionEnabled(false);
    Choose("p0");
    tree.OnEditNodeInfo();
    EXPECT_EQ("Web/Web", Shows(tree, "host-1"));
    EXPECT_EQ("Mail/Mail", Shows(tree, "vm-1"));
    EXPECT_EQ(1u, TraceCount(500, "RemoveProfileAssignment prohibited"));
}

// The commit keeps the current element's NSX assignments and assignment
// type, drops other infrastructures' elements, and drops assignments to
// profiles the policy no longer has (showing them does not make them known).
TEST_F(PolicyTreeTest, CommitInVCenterMode)
{
    ps::InfrastructureProfileAssignment& current = Stored("vc-1");
    current.assignmentType = 1;
    current.nsxProfileAssignments.defaultProfileId = "p0";
    for (auto pair : {std::make_pair("vm-2", "deleted"), std::make_pair("gone-vm", "p0"),
                      std::make_pair("vm-3", "p0")}) {
        ps::ManagedObjectProfileAssignment a;
        a.objectId = pair.first;
        a.profileId = pair.second;
        current.profileAssignments.push_back(a);
    }
    Stored("vc-other").nsxProfileAssignments.defaultProfileId = "p1";
    policy->Get()->protectionPolicy.profileAssignments.profileAssignedToIntaro = "p1";
    const auto& list =
        policy->Get()->protectionPolicy.profileAssignments.profilesAssignedToInfrastructures;

    auto& tree = MakeTree();
    // An assignment to a profile the policy lacks shows no name.
    EXPECT_EQ("/", Shows(tree, "vm-2"));
    EXPECT_EQ((std::vector<std::string>{"vm-3=p0"}), Committed(tree));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("vc-1", nodestest::Std(list[0].infrastructureId));
    EXPECT_EQ(1u, list[0].assignmentType);
    EXPECT_EQ("p0", nodestest::Std(list[0].nsxProfileAssignments.defaultProfileId));
    // The Intaro root is not edited in this mode: it goes back as loaded.
    EXPECT_EQ(
        "p1",
        nodestest::Std(policy->Get()->protectionPolicy.profileAssignments.profileAssignedToIntaro));
    EXPECT_TRUE(Traced("Wrong profile id in assingment: profileId = deleted"));
    EXPECT_TRUE(Traced("Wrong mob id in assingment: mobId = gone-vm"));
}

TEST_F(PolicyTreeTest, NotConnectedKeepsUnverifiedMobIds)
{
    StoreAssignment("gone-vm", "p0");
    auto& connection = MakeConnection(true);
    connection.SetInfrastructureId("vc-1");
    auto parameters = boost::make_shared<framework::ui::CreationParameters>(policy);
    auto* tree = new TestPolicyTree(parameters, policy, &connection, nullptr);
    held.push_back(ui::factory_kit::AdoptViewModel(tree));
    tree->Initialize();
    EXPECT_EQ((std::vector<std::string>{"gone-vm=p0"}), Committed(*tree));
    EXPECT_TRUE(Traced("Skip validating mob id in assingment (inventory not exists): mobId = "
                       "gone-vm"));
}

// In the tenant edition the tenant root's profile travels in
// profileAssignedToIntaro only, never as an element without infrastructure.
TEST_F(PolicyTreeTest, TenantRootStaysOutOfTheInfrastructureElements)
{
    connectiontest::ScopedEdition tenant(true);
    service->tenant = true;
    auto& connection = MakeConnection(true);
    auto parameters = boost::make_shared<framework::ui::CreationParameters>(policy);
    auto* tree = new TestPolicyTree(parameters, policy, &connection, nullptr);
    held.push_back(ui::factory_kit::AdoptViewModel(tree));
    Attach(*tree);
    tree->Initialize();
    Watch(*tree);
    service->list = List({nodestest::Entry("vc-1", u"vc.lab", vc1)});
    connection.RefreshFromService();
    tree->OnIntaroInfrastructureDataLoaded(true);
    DeliverQueued();
    const std::string root = nodestest::Std(ui::BaseNodesViewModel::GetTenantRootMobId());
    ASSERT_TRUE(Find(*tree, root).isValid());
    SelectOnly(*tree, {root.c_str()});
    Choose("p1");
    tree->OnEditNodeInfo();
    EXPECT_EQ("Mail/Mail", Shows(*tree, root));
    tree->OnSyncData();
    const auto& stored = policy->Get()->protectionPolicy.profileAssignments;
    EXPECT_EQ("p1", nodestest::Std(stored.profileAssignedToIntaro));
    for (const auto& entry : stored.profilesAssignedToInfrastructures)
        EXPECT_FALSE(entry.infrastructureId.empty());
}

TEST_F(PolicyTreeTest, HiddenMachinesAndStoredElementsWithoutInfrastructure)
{
    ps::InfrastructureProfileAssignment& empty = Stored("");
    ps::ManagedObjectProfileAssignment a;
    a.objectId = "vm-1";
    a.profileId = "p1";
    empty.profileAssignments.push_back(a);
    auto& tree = MakeTree();
    EXPECT_EQ("/Main profile", Shows(tree, "vm-1"));

    const struct
    {
        bool svm, managed, isTemplate, accepted;
    } cases[] = {{false, false, false, true},
                 {true, false, false, false},
                 {false, true, false, false},
                 {false, false, true, false}};
    for (const auto& c : cases) {
        vzm::inventory::mob_info::VirtualMachine vm;
        vm.mobId = "vm-x";
        vm.mobType = vzm::inventory::mob_type::VirtualMachine;
        vm.isSVM = c.svm;
        vm.isManaged = c.managed;
        vm.isTemplate = c.isTemplate;
        EXPECT_EQ(c.accepted, tree.AcceptsNode(nodestest::Records::Get().Make(vm)));
    }
    vzm::inventory::mob_info::Host host;
    host.mobId = "host-x";
    host.mobType = vzm::inventory::mob_type::Host;
    EXPECT_TRUE(tree.AcceptsNode(nodestest::Records::Get().Make(host)));
}

TEST_F(PolicyTreeTest, NullProfileIsRefused)
{
    auto& connection = MakeConnection(false);
    auto parameters = boost::make_shared<framework::ui::CreationParameters>(policy);
    EXPECT_THROW(TestPolicyTree(parameters, nullptr, &connection, nullptr),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
}

} // namespace
