/*
 * Tests the protected-nodes page against a real policy object: a test shapes the policy, builds
 * the page on it, drives the page or its connection model, and compares the policy afterwards.
 * Loading derives the connection mode and the infrastructure type from the stored attachment and
 * elements, and OnSyncData writes them back. The page edits the same policy object the test holds,
 * so some effects, such as the pruning on a mode switch, show up before a sync. Policy contents
 * are compared as short text lines, and the last test releases pages while a worker thread
 * delivers the infrastructure list.
 */
#include <qt/viewmodels/nodessettings/nodessettingsviewmodel.h>

#include "nodessettings_test_support.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>

#include <atomic>
#include <thread>

namespace {

using namespace nodessettingstest;
using nodestest::List;
using ui::NodesSettingsViewModel;

// Its Attach for policies hides the base class's Attach for views, so the latter has to be called
// with the class name in front.
class NodesPageTest : public NodesSettingsTest
{
protected:
    // A policy attached to `id` (empty: the integration server) with one
    // element per entry of `types` ("vc-1", "vc-2" ...): assignment type,
    // an own assignment of host-1 and an NSX default.
    void Attach(const char* id, std::initializer_list<uint32_t> types)
    {
        vzm::VzmPolicy& p = *policy->Get();
        // The type follows from the id: a non-empty id gives 0, an attachment to that
        // infrastructure, and an empty one gives 1. The name is stored in both cases.
        p.infrastructureAttachment.attachmentType = *id ? 0 : 1;
        p.infrastructureAttachment.infrastructureId = id;
        p.infrastructureAttachment.infrastructureName = u"vc.lab";
        int n = 0;
        for (uint32_t type : types) {
            // The number is raised before use, so {1, 1} makes "vc-1" and "vc-2", and only the
            // first can match an attachment to "vc-1". The reference is used up before the next
            // round appends again.
            ps::InfrastructureProfileAssignment& entry = Stored("vc-" + std::to_string(++n));
            entry.assignmentType = type;
            ps::ManagedObjectProfileAssignment own;
            own.objectId = "host-1";
            own.profileId = "p0";
            entry.profileAssignments.push_back(own);
            entry.nsxProfileAssignments.defaultProfileId = "p1";
        }
    }
    NodesSettingsViewModel& MakePage()
    {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>(policy);
        auto* page = new NodesSettingsViewModel(parameters, policy, service, nullptr);
        // Adopted before Initialize, so the page already has its owner when it starts loading and
        // is released with held.
        held.push_back(ui::factory_kit::AdoptViewModel(page));
        NodesSettingsTest::Attach(*page);
        page->Initialize();
        return *page;
    }
    const pyx::types::vector_t<ps::InfrastructureProfileAssignment>& Elements() const
    {
        // Looks at the live policy on each call, so a test sees the page's edits at once; a test
        // that needs the earlier state has to keep a Dump.
        return policy->Get()->protectionPolicy.profileAssignments.profilesAssignedToInfrastructures;
    }
    // Each element as "id:type:own assignments:NSX default".
    std::vector<std::string> Dump() const
    {
        std::vector<std::string> lines;
        for (const auto& e : Elements()) {
            std::string line =
                nodestest::Std(e.infrastructureId) + ":" + std::to_string(e.assignmentType) + ":";
            // Each assignment ends with a comma, also the last one: type 1 with host-1 on p0 and
            // the NSX default p1 reads "vc-1:1:host-1=p0,:p1".
            for (const auto& a : e.profileAssignments)
                line += nodestest::Std(a.objectId) + "=" + nodestest::Std(a.profileId) + ",";
            lines.push_back(line + ":" + nodestest::Std(e.nsxProfileAssignments.defaultProfileId));
        }
        return lines;
    }
};

TEST_F(NodesPageTest, LoadDerivesModeAndInfrastructureType)
{
    // The NSX type requires exactly one element of assignment type 1. Two such elements, type 0
    // and the unknown type 7 all load as hosts and clusters, and so does the Intaro attachment
    // despite its element of type 1.
    const struct
    {
        const char* name;
        const char* attachedTo;
        std::initializer_list<uint32_t> types;
        bool intaro;
        int type;
    } cases[] = {
        {"Intaro attachment", "", {1}, true, InfrastructureType::HostsAndClusters},
        {"one NSX element",
         "vc-1",
         {1},
         false,
         InfrastructureType::HostsAndClusters_NsxSecurityProfiles},
        {"two NSX elements", "vc-1", {1, 1}, false, InfrastructureType::HostsAndClusters},
        {"node element", "vc-1", {0}, false, InfrastructureType::HostsAndClusters},
        {"other type", "vc-1", {7}, false, InfrastructureType::HostsAndClusters},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's page is released before its policy is replaced, so no two pages are
        // alive at the same time.
        held.clear();
        policy = MakePolicy();
        Attach(c.attachedTo, c.types);
        policy->Get()->protectionPolicy.isOasEnabled = true;
        auto& page = MakePage();
        EXPECT_EQ(c.intaro, page.GetConnectionModel()->GetIsIntaroMode());
        EXPECT_EQ(c.intaro ? "" : c.attachedTo,
                  page.GetConnectionModel()->GetInfrastructureId().toStdString());
        // Attach stores "vc.lab" in every case, so the empty name in Intaro mode shows that the
        // page ignores a stored name there.
        EXPECT_EQ(c.intaro ? "" : "vc.lab",
                  page.GetConnectionModel()->GetInfrastructureName().toStdString());
        EXPECT_EQ(c.type, page.GetInfrastructureType());
        EXPECT_TRUE(page.GetIsOasEnabled());
    }
}

TEST_F(NodesPageTest, CommitWritesAttachmentAndAssignmentTypes)
{
    {
        SCOPED_TRACE("vCenter mode, NSX type");
        Attach("vc-1", {1});
        auto& page = MakePage();
        page.SetIsOasEnabled(true);
        page.OnSyncData();
        EXPECT_EQ(0u, policy->Get()->infrastructureAttachment.attachmentType);
        EXPECT_EQ("vc-1", nodestest::Std(policy->Get()->infrastructureAttachment.infrastructureId));
        // The element comes back complete: the type, the host's own profile and the NSX default
        // all survive the load and the sync.
        EXPECT_EQ(std::vector<std::string>{"vc-1:1:host-1=p0,:p1"}, Dump());
        EXPECT_TRUE(policy->Get()->protectionPolicy.isOasEnabled);
    }
    {
        SCOPED_TRACE("tenant edition");
        // Lives until the end of the block, so both the load and the sync below run in this
        // edition.
        connectiontest::ScopedEdition tenant(true);
        held.clear();
        policy = MakePolicy();
        Attach("vc-1", {1});
        auto& page = MakePage();
        page.OnSyncData();
        // The policy was attached to "vc-1" with an NSX element; the tenant edition overrides both
        // on commit, giving attachment type 1 without id or name, and assignment type 0.
        EXPECT_EQ(1u, policy->Get()->infrastructureAttachment.attachmentType);
        EXPECT_TRUE(policy->Get()->infrastructureAttachment.infrastructureId.empty());
        EXPECT_TRUE(policy->Get()->infrastructureAttachment.infrastructureName.empty());
        for (const auto& e : Elements())
            EXPECT_EQ(0u, e.assignmentType);
    }
}

// An apply without edits writes back what was loaded: the attachment,
// the elements and the Intaro root's profile, which vCenter mode neither
// shows nor edits.
TEST_F(NodesPageTest, ApplyWithoutEditsLeavesThePolicyAsLoaded)
{
    // The attachment type has a column of its own because Attach would derive 1 from an empty id,
    // while the first row needs 0 with an empty id: vCenter mode with nothing attached.
    const struct
    {
        const char* name;
        uint32_t attachmentType;
        const char* attachedTo;
        std::initializer_list<uint32_t> types;
        const char* root;
    } cases[] = {
        {"vCenter mode, not attached", 0, "", {}, "NotProtected"},
        {"vCenter mode, attached, NSX element", 0, "vc-1", {1}, "p1"},
        {"Intaro mode", 1, "", {0}, "p0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        held.clear();
        policy = MakePolicy();
        Attach(c.attachedTo, c.types);
        vzm::VzmPolicy& p = *policy->Get();
        p.infrastructureAttachment.attachmentType = c.attachmentType;
        // An Intaro-mode attachment names no infrastructure.
        if (c.attachmentType == 1)
            p.infrastructureAttachment.infrastructureName = pyx::types::string16_t();
        p.protectionPolicy.profileAssignments.profileAssignedToIntaro = c.root;
        // Both snapshots are copies taken before the page exists; p refers to the live policy and
        // shows the state after the sync.
        const std::vector<std::string> elements = Dump();
        const vzm::InfrastructureAttachmentInfo attachment = p.infrastructureAttachment;
        auto& page = MakePage();
        page.OnSyncData();
        // The root's profile differs in each row, so a default written by the page could not pass
        // for the loaded value in all of them.
        EXPECT_EQ(c.root,
                  nodestest::Std(p.protectionPolicy.profileAssignments.profileAssignedToIntaro));
        EXPECT_EQ(elements, Dump());
        EXPECT_EQ(attachment.attachmentType, p.infrastructureAttachment.attachmentType);
        EXPECT_EQ(nodestest::Std(attachment.infrastructureId),
                  nodestest::Std(p.infrastructureAttachment.infrastructureId));
        EXPECT_TRUE(attachment.infrastructureName == p.infrastructureAttachment.infrastructureName);
    }
}

// Entering Intaro mode prunes at once and resets an NSX type; coming back
// restores the element as loaded (its node and NSX assignments and its
// type); applying in Intaro mode leaves no element.
TEST_F(NodesPageTest, ModeSwitchThereAndBackLosesNothing)
{
    Attach("vc-1", {1});
    auto& page = MakePage();
    ASSERT_EQ(InfrastructureType::HostsAndClusters_NsxSecurityProfiles,
              page.GetInfrastructureType());
    ui::ServerConnectionViewModel& connection = *page.GetConnectionModel();
    connection.SetIsIntaroMode(true);
    // No sync has run yet: the switch itself removes the elements from the policy, so the page
    // must remember them to restore them later.
    EXPECT_TRUE(Elements().empty());
    EXPECT_EQ(InfrastructureType::HostsAndClusters, page.GetInfrastructureType());
    // Exactly one trace means that the reset of the type ran once for this switch.
    EXPECT_EQ(1u, TraceCount(700, "NodesSettingsViewModel: OnIntaroModeChanged: Update "
                                  "unfrastructure type to HostsAndClusters"));
    EXPECT_TRUE(connection.GetInfrastructureId().isEmpty());

    // Entering Intaro mode cleared the id, so it is named again before the mode is left; the page
    // needs it to find the element to restore. The next test does these steps in the opposite
    // order.
    connection.SetInfrastructureId("vc-1");
    connection.SetIsIntaroMode(false);
    EXPECT_EQ(InfrastructureType::HostsAndClusters_NsxSecurityProfiles,
              page.GetInfrastructureType());
    page.OnSyncData();
    EXPECT_EQ(std::vector<std::string>{"vc-1:1:host-1=p0,:p1"}, Dump());
    EXPECT_EQ(0u, policy->Get()->infrastructureAttachment.attachmentType);

    connection.SetIsIntaroMode(true);
    page.DataIsChanged(); // a changed page syncs again
    page.OnSyncData();
    // This time the sync happens in Intaro mode, so the removal is what gets stored, together with
    // attachment type 1.
    EXPECT_TRUE(Elements().empty());
    EXPECT_EQ(1u, policy->Get()->infrastructureAttachment.attachmentType);
}

// The infrastructure list leaves Intaro mode before the connection model
// names the chosen infrastructure; after an apply in Intaro mode (which
// stores no element) the element as loaded comes back once it does, with
// the attachment, and the next apply stores it unchanged.
TEST_F(NodesPageTest, ModeSwitchAppliedInIntaroModeLosesNothing)
{
    Attach("vc-1", {1});
    // Kept as text before the page is made, because the elements themselves vanish from the policy
    // in between.
    const std::vector<std::string> loaded = Dump();
    auto& page = MakePage();
    ui::ServerConnectionViewModel& connection = *page.GetConnectionModel();
    connection.SetIsIntaroMode(true);
    page.DataIsChanged();
    // This apply makes the case harder than the one above: the policy no longer holds the element,
    // so it can only come back from what the page kept since loading.
    page.OnSyncData();
    EXPECT_TRUE(Elements().empty());
    EXPECT_EQ(1u, policy->Get()->infrastructureAttachment.attachmentType);

    // At this point the mode has changed but the id is still empty, so nothing can be restored
    // yet; that must wait until the id arrives below.
    connection.SetIsIntaroMode(false);
    connection.SetInfrastructureName(QStringLiteral("vc.lab"));
    connection.SetInfrastructureId(QStringLiteral("vc-1"));
    emit connection.RaiseIntaroInfrastructureDataLoaded(true);
    // Delivers the calls queued by the steps above, since no event loop runs in the test; the
    // restored state is read only after that.
    QCoreApplication::processEvents();
    EXPECT_EQ(QStringLiteral("vc-1"), connection.GetInfrastructureId());
    EXPECT_EQ(InfrastructureType::HostsAndClusters_NsxSecurityProfiles,
              page.GetInfrastructureType());
    page.DataIsChanged();
    page.OnSyncData();
    EXPECT_EQ(loaded, Dump());
    EXPECT_EQ(0u, policy->Get()->infrastructureAttachment.attachmentType);
    EXPECT_EQ("vc-1", nodestest::Std(policy->Get()->infrastructureAttachment.infrastructureId));
}

TEST_F(NodesPageTest, SettersAndFirstLoadEmitNothingNeedless)
{
    Attach("vc-1", {0});
    // Built by hand instead of with MakePage, because the spy has to be connected before
    // Initialize to catch a signal during the first load.
    auto parameters = boost::make_shared<framework::ui::CreationParameters>(policy);
    auto* page = new NodesSettingsViewModel(parameters, policy, service, nullptr);
    held.push_back(ui::factory_kit::AdoptViewModel(page));
    QSignalSpy changed(page, SIGNAL(DataIsChanged()));
    page->Initialize();
    EXPECT_EQ(0, changed.count());
    // These two are connected after the load, so they see only the setters.
    QSignalSpy oas(page, SIGNAL(IsOasEnabledChanged(bool)));
    QSignalSpy type(page, SIGNAL(InfrastructureTypeChanged()));
    page->SetIsOasEnabled(page->GetIsOasEnabled());
    page->SetInfrastructureType(page->GetInfrastructureType());
    // Writing back the current values must stay silent; the sum is zero only if all three counts
    // are.
    EXPECT_EQ(0, oas.count() + type.count() + changed.count());
    page->SetInfrastructureType(InfrastructureType::HostsAndClusters_NsxSecurityProfiles);
    page->SetIsOasEnabled(!page->GetIsOasEnabled());
    EXPECT_EQ(1, oas.count());
    EXPECT_EQ(1, type.count());
    // One change from each of the two setters, with none reported twice.
    EXPECT_EQ(2, changed.count());
}

TEST_F(NodesPageTest, NullProfileIsRefused)
{
    auto parameters = boost::make_shared<framework::ui::CreationParameters>(policy);
    // The parameters do carry a valid policy, so the refusal is caused by the null argument alone.
    // The factory call below covers the other way, parameters without a policy.
    EXPECT_THROW(NodesSettingsViewModel(parameters, nullptr, service, nullptr),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
    boost::shared_ptr<QObject> made;
    auto foreign = boost::make_shared<framework::ui::CreationParameters>();
    EXPECT_THROW(ui::NodesSettingsViewModelFactory::Make()->Create(made, foreign),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
}

// Pages released while the service answers on its worker thread: each page
// goes on the GUI thread, and none outlives its rounds.
TEST_F(NodesPageTest, PageReleasedWhileAListArrivesOnAWorker)
{
    Attach("vc-1", {0});
    const InfrastructureDataList list = List({nodestest::Entry("vc-1", u"vc.lab", vc1)});
    // Atomic, because the destroyed handler has no receiver object and so runs on whichever thread
    // deletes the page.
    std::atomic<int> alive{0};
    // Many rounds, as the overlap of release and answer depends on thread timing and a single
    // round would hit few orders.
    for (int round = 0; round < 1000; ++round) {
        boost::shared_ptr<QObject> made;
        ui::NodesSettingsViewModelFactory::Make()->Create(
            made, boost::make_shared<framework::ui::CreationParameters>(policy));
        ASSERT_TRUE(made);
        ++alive;
        QObject::connect(made.get(), &QObject::destroyed, [&alive] { --alive; });
        static_cast<framework::ui::BaseViewModel*>(made.get())->Initialize();
        // Started after Initialize, so that there is a request to answer. The worker uses the
        // fixture and the list by reference; both outlive it because each round joins.
        std::thread worker(
            [this, &list] { service->Answer(service->GetLastRequestNumber(), 0, list); });
        // Gives up the test's reference while the worker may be in the middle of its answer;
        // joining first would remove the overlap under test.
        made.reset();
        worker.join();
        QCoreApplication::sendPostedEvents();
        // Deferred deletions have to be asked for by type, since without a running event loop the
        // plain call leaves them queued. It comes second because the calls delivered before it may
        // post such deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Zero means that each page made was also destroyed, whether the release or the answer came
    // first.
    EXPECT_EQ(0, alive.load());
}

} // namespace
