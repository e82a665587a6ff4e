// The connection page of policies and scan tasks: what it reads from the
// edited settings, how each answer of the Intaro service moves it on in
// each edition and state, what a commit writes into a policy or a task, and
// when the page is valid. The answers come from the service stand-in's
// worker thread through the factory's forwarding, or as the page's own
// queued signal.
#include <qt/common/viewmodel/view_model_registrations.h>
#include <qt/viewmodels/tests/nodes_test_support.h>
#include <qt/viewmodels/vcenter/vcenter_view_model.h>

#include <testsupport/default_settings_stub.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>

#include <pyx/iserviceregistry.h>

#include <gtest/gtest.h>

namespace {

using namespace connectiontest;
using namespace nodestest;
using services::intaro::InfrastructureConnectionState;
namespace ps = vzm::profile_store;
using TaskSettings = ui::VCenterViewModel::TaskSettings;

// Both codes have the top bit set, so as int they are negative, while a successful answer carries
// 0. The tests expect the page to turn this one into ResultCode::InfrastructureNotFound and
// kProhibited into ResultCode::Prohibited.
constexpr int kNotFound = static_cast<int>(0x8000004Cu);
constexpr int kProhibited = static_cast<int>(0x80000066u);
// A UTF-8 id with bytes of 0x80 and above ("vc-é✓").
const std::string kWideId = "vc-\xC3\xA9\xE2\x9C\x93";

// Copies the text into a std::u16string so that EXPECT_EQ can compare it with a u"" literal. It is
// a template because the tests pass both pyx::RuntimeError and pyx::CheckFailedException.
template <class E> std::u16string Description(const E& error)
{
    return std::u16string(error.GetDescriptionText().c_str());
}

// Stands in for the default settings that a commit reads. The three profile names differ, so a
// value found in a committed policy tells which of the defaults the page took.
class Defaults : public settingstest::StubDefaultSettings
{
public:
    // The call is counted and the policy filled before the result is returned, so a failing
    // defaultPolicyResult still leaves "IntaroDefault" in the policy. A caller has to go by the
    // result, not by the content.
    pyx::result_t GetDefaultPolicy(vzm::VzmPolicy& policy) override
    {
        ++defaultPolicyReads;
        policy.protectionPolicy.profileAssignments.profileAssignedToIntaro = "IntaroDefault";
        return defaultPolicyResult;
    }
    pyx::types::string8_t GetMainProfileId() override { return "MainProfile"; }
    pyx::types::string8_t GetUnassignedProfileId() override { return "NotProtected"; }
    // Returned as it stands by GetDefaultPolicy. Setting it to a failing code makes a commit
    // throw, and a test that does so puts 0 back because later pages of the same test share this
    // object.
    pyx::result_t defaultPolicyResult = 0;
    int defaultPolicyReads = 0;
};

// The page with its protected steps open to the tests.
class TestVCenter : public ui::VCenterViewModel
{
public:
    using VCenterViewModel::OnSyncDataImpl;
    using VCenterViewModel::VCenterViewModel;
};

// Holds what a page depends on: the schema registry, the default settings, two inventories with
// different roots, and the pages themselves. The different roots, "vc-root" and "other-root", let
// a commit show which inventory it took the root object from.
class VCenterTest : public ConnectionTest
{
protected:
    // The schemas, the provider and the default settings are in place before a test can make its
    // first page. The login data is filled in as well, so a page starts with complete data unless
    // a test empties a setting before calling MakePage.
    VCenterTest()
    {
        EXPECT_TRUE(Records::Get().Ok());
        EXPECT_EQ("", testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, registry));
        const pyx::iid_t iid = pyx::IMetaInfoProvider::IID;
        // The identifiers are passed as a half-open range, here of exactly one element. The
        // registry gets a plain pointer to the fixture's member, so the destructor has to
        // unregister it before that member goes away.
        EXPECT_EQ(0, Registry()->RegisterService(kProviderKey, &iid, &iid + 1,
                                                 static_cast<pyx::IMetaInfoProvider*>(&registry)));
        services::SetDefaultSettingsService(defaults);
        service->settings.address = "intaro.lab";
        service->settings.login = "admin";
        service->settings.password = "s3cret-pass";
        // Make returns the owning pointer and sets raw to the same object with its concrete type,
        // which is what allows the tree to be filled in on the next line.
        inventory = TestInventory::Make(raw);
        raw->Root("vc-root").Add("vc-root", "host-1", vzm::inventory::mob_type::Host);
        otherInventory = TestInventory::Make(otherRaw);
        otherRaw->Root("other-root");
    }
    ~VCenterTest() override
    {
        // The pages go first, while the default settings and the registered provider still exist.
        // Left to the destruction of the members, they would outlive both, because the body of a
        // destructor runs before its members are destroyed.
        m_pages.clear();
        services::SetDefaultSettingsService(nullptr);
        Registry()->UnregisterService(kProviderKey);
    }

    // Type 0 stands for an attached infrastructure and type 1 for Intaro mode. The name is filled
    // in for both types, so a test can see that a page in Intaro mode does not show a name that is
    // nevertheless stored.
    static boost::shared_ptr<framework::CProfile<vzm::VzmPolicy>>
    Policy(uint32_t attachmentType = 0, const std::string& id = std::string())
    {
        vzm::VzmPolicy policy;
        policy.infrastructureAttachment.attachmentType = attachmentType;
        policy.infrastructureAttachment.infrastructureId = S8(id);
        policy.infrastructureAttachment.infrastructureName = u"Stored name";
        return boost::make_shared<framework::CProfile<vzm::VzmPolicy>>(policy, nullptr);
    }
    // The three lists get the sizes 2, 1 and 1 as a fingerprint of the saved settings.
    // ATaskCommitKeepsOrEmptiesTheTargetLists later recognises restored lists by these sizes.
    static boost::shared_ptr<framework::CProfile<TaskSettings>>
    Task(const std::string& id = std::string())
    {
        TaskSettings task;
        task.infrastructureId = S8(id);
        task.infrastructureName = u"Stored name";
        task.infraObjectsToScan.resize(2);
        task.infraObjectsToExclude.resize(1);
        task.infraNsxGroupsToScan.resize(1);
        return boost::make_shared<framework::CProfile<TaskSettings>>(task, nullptr);
    }

    // The page as the registry's factory makes it, initialised, with a view.
    TestVCenter& MakePage(const framework::ProfilePtr& profile)
    {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>(profile);
        ui::VCenterViewModel::RegisterMetaTypes();
        auto* page = new TestVCenter(parameters, service, service->settings, nullptr);
        boost::shared_ptr<QObject> held = ui::factory_kit::AdoptViewModel(page);
        // Connects the service's answers to this page, the route used by tests that call
        // service->Answer. Deliver bypasses it by emitting the page's signal directly.
        ui::BaseServerConnectionViewModel::ForwardOwnAnswers(
            *service, held, page, [page](int result, const InfrastructureDataList& list) {
                page->OnIntaroInfoListLoadedFromService(result, list);
            });
        m_pages.push_back(held);
        page->Initialize();
        Attach(*page);
        return *page;
    }
    // The list delivered as the page's queued signal, in `state`.
    static void Deliver(TestVCenter& page, ConnectionStatusType::Type state, int result,
                        const InfrastructureDataList& list)
    {
        // The state is set before the signal because it decides what the answer means: in
        // Connecting it is the list to choose from, in Loading the inventory of the chosen
        // infrastructure, and in the other states tested it is skipped.
        page.SetConnectionState(state);
        emit page.OnIntaroInfoListLoadedSignal(result, list);
        DeliverQueued();
    }
    // The infrastructure list dialog accepts `selected` (or Intaro mode),
    // or is cancelled.
    void ChooseInDialog(const std::string& selected, bool intaroMode = false, int result = 1)
    {
        // The values are captured by copy because the handler runs later, when the page opens its
        // dialog, and stays in place until it is replaced. The properties are set even when the
        // result is 0, so a test can check that a cancelled dialog's choice is ignored.
        answer = [selected, intaroMode, result](QObject& dialog) {
            dialog.setProperty("SelectedInfrastructureId", QString::fromStdString(selected));
            dialog.setProperty("IsIntaroMode", intaroMode);
            return result;
        };
    }
    // Connects the page to `id` as the administrator does: the list, the
    // dialog, then the inventory `answerList` (one entry for `id` unless
    // given).
    void ConnectTo(TestVCenter& page, const std::string& id,
                   const pyx::objptr_t<vzm::inventory::IInventory>& inv)
    {
        ChooseInDialog(id);
        // The first answer carries entries without an inventory. It opens the dialog, whose
        // handler picks `id`, and the page then asks for that infrastructure's inventory and waits
        // in Loading.
        Deliver(page, ConnectionStatusType::Connecting, 0,
                List({Entry("vc-1", u"vCenter 1", {}), Entry(id, u"Chosen", {})}));
        // A fatal assertion leaves this helper but not the test that called it. A caller that must
        // not go on with an unconnected page wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(page.GetConnectionState(), ConnectionStatusType::Loading);
        // Emitted directly rather than through Deliver, which would set the state itself. Here the
        // page must take the answer in the Loading state it reached on its own.
        emit page.OnIntaroInfoListLoadedSignal(0, List({Entry(id, u"Chosen", inv)}));
        DeliverQueued();
        ASSERT_EQ(page.GetConnectionState(), ConnectionStatusType::Connected);
    }
    // Intaro mode needs no inventory, so the page goes from the list answer straight to Connected
    // without passing through Loading.
    void ConnectIntaro(TestVCenter& page)
    {
        ChooseInDialog("", true);
        Deliver(page, ConnectionStatusType::Connecting, 0, List({Entry("vc-1", u"vCenter 1", {})}));
        ASSERT_EQ(page.GetConnectionState(), ConnectionStatusType::Connected);
    }

    static pyx::objptr_t<pyx::IServiceRegistry> Registry()
    {
        return pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
    }

    testsupport::MetaInfoRegistry registry;
    boost::shared_ptr<Defaults> defaults = boost::make_shared<Defaults>();
    // Does not own the inventory; it is usable as long as `inventory` below holds the object.
    TestInventory* raw = nullptr;
    pyx::objptr_t<vzm::inventory::IInventory> inventory;
    TestInventory* otherRaw = nullptr;
    pyx::objptr_t<vzm::inventory::IInventory> otherInventory;

private:
    static constexpr uint32_t kProviderKey = 0x7E5C0001u;
    // Keeps the pages alive for the whole test, including those made in an inner block or an
    // earlier pass of a loop.
    std::vector<boost::shared_ptr<QObject>> m_pages;
};

// Structure × edition × stored attachment: the page's mode, its choice and
// the state it starts in.
TEST_F(VCenterTest, StartsFromTheStoredAttachmentByStructureAndEdition)
{
    struct Row
    {
        bool policy;
        bool tenant;
        uint32_t attachment; // a task: 1 stands for no infrastructure
        bool supported;
        bool intaroMode;
        std::string selected;
    };
    // The tenant edition forces Intaro mode and drops the stored id for both structures. Otherwise
    // a policy with attachment 1 starts in Intaro mode but still remembers its id, while a task
    // has no Intaro mode and simply starts with an empty choice.
    const Row rows[] = {
        {true, false, 0, true, false, kWideId},   {true, false, 1, true, true, kWideId},
        {true, true, 0, true, true, ""},          {true, true, 1, true, true, ""},
        {false, false, 0, false, false, kWideId}, {false, false, 1, false, false, ""},
        {false, true, 0, true, true, ""},         {false, true, 1, true, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.policy << row.tenant << row.attachment);
        // The edition has to be set before MakePage, since the starting mode and choice depend on
        // it. It lasts until the end of this pass, so the next row starts from the normal edition.
        ScopedEdition edition(row.tenant);
        // A policy gets the id for both attachment types. A task has no attachment type, so an
        // empty id expresses the same thing: row {false, false, 1} gives "" and {false, false, 0}
        // gives kWideId.
        const std::string id = row.attachment == 0 || row.policy ? kWideId : std::string();
        TestVCenter& page = row.policy ? MakePage(Policy(row.attachment, id)) : MakePage(Task(id));
        EXPECT_EQ(page.GetIsPolicy(), row.policy);
        EXPECT_EQ(page.GetIsOds(), !row.policy);
        EXPECT_EQ(page.GetIsIntaroModeSupported(), row.supported);
        EXPECT_EQ(page.GetIsIntaroMode(), row.intaroMode);
        // Compared as UTF-8 bytes, so an id that lost its non-ASCII characters on the way through
        // QString would be noticed.
        EXPECT_EQ(page.GetSelectedInfrastructureId().toUtf8().toStdString(), row.selected);
        EXPECT_EQ(page.GetConnectionState(), ConnectionStatusType::NotConnected);
        EXPECT_EQ(page.GetInfrastructureName(), row.intaroMode || row.selected.empty()
                                                    ? QString()
                                                    : QStringLiteral("Stored name"));
    }
}

// The structure is checked separately at the start and at the commit, each time with its own text.
// The pages are built directly instead of through MakePage, because the call to Initialize has to
// sit inside the try block.
TEST_F(VCenterTest, AProfileOfAnotherStructureIsRefusedOnStartAndCommit)
{
    auto other = boost::make_shared<framework::CProfile<ps::ScanTarget>>(ps::ScanTarget(), nullptr);
    auto parameters = boost::make_shared<framework::ui::CreationParameters>(other);
    try {
        TestVCenter page(parameters, service, service->settings, nullptr);
        page.Initialize();
        ADD_FAILURE() << "no exception";
    } catch (const pyx::RuntimeError& error) {
        EXPECT_EQ(Description(error),
                  u"VCenterViewModel::OnInitDataImpl: Unsupported profile struct type");
    }
    // This page is deliberately not initialised, since Initialize would throw first. Constructing
    // it with the wrong structure is accepted, and the commit must refuse the profile by itself
    // although the page never connected.
    TestVCenter page(parameters, service, service->settings, nullptr);
    try {
        page.OnSyncDataImpl();
        ADD_FAILURE() << "no exception";
    } catch (const pyx::RuntimeError& error) {
        EXPECT_EQ(Description(error),
                  u"VCenterViewModel::OnSyncDataImpl: Unsupported profile struct type");
    }
}

// The tenant edition's answer to its own request, Ok and failed; and the
// request each edition and page kind starts.
TEST_F(VCenterTest, TheTenantAnswerAndTheRequestOfEachEditionAndPage)
{
    {
        ScopedEdition edition(true);
        service->tenant = true;
        TestVCenter& page = MakePage(Policy());
        page.OnValidateInputData();
        EXPECT_EQ(service->loads, std::vector<std::string>{"tenant"});
        // An answer given this way takes two hops: the forwarding from the worker thread to the
        // page, then the page's own queued signal. That is why two rounds of DeliverQueued follow,
        // where Deliver needs one.
        service->Answer(service->GetLastRequestNumber(), 0,
                        List({Entry("t-1", u"T 1", {}), Entry("t-2", u"T 2", {})}));
        DeliverQueued();
        DeliverQueued();
        // Two entries are enough to connect here and both are kept: the tenant edition takes the
        // list as it is, with no dialog and no inventory request.
        EXPECT_EQ(page.GetConnectionState(), ConnectionStatusType::Connected);
        EXPECT_EQ(page.GetInfrastructureDataList().size(), 2u);
        EXPECT_TRUE(page.GetIsDataValid());
        Deliver(page, ConnectionStatusType::Connecting, kProhibited, {});
        EXPECT_EQ(page.GetConnectionState(), ConnectionStatusType::Failed);
        EXPECT_EQ(page.GetConnectionError(), ResultCode::Prohibited);
        EXPECT_FALSE(page.GetIsDataValid());
        // Not under a tenant, the tenant edition asks for the plain list.
        service->tenant = false;
        // The log is emptied so that the comparison below sees the next request alone. The page
        // has just failed, so validating it again really does send one.
        service->loads.clear();
        page.OnValidateInputData();
        EXPECT_EQ(service->loads, std::vector<std::string>{"info"});
    }
    service->loads.clear();
    // The scoped edition has ended with the block above, so this is a task page in the normal
    // edition, and it asks for the plain list.
    MakePage(Task("vc-1")).OnValidateInputData();
    EXPECT_EQ(service->loads, std::vector<std::string>{"info"});
}

// Next on a page that connected holds the server's answer for its choice:
// it asks nothing and is valid at once. A page made connected by the
// service's state alone, one whose choice changed, or one that failed since
// asks again.
TEST_F(VCenterTest, ValidationAsksNothingWhileThePageHoldsTheAnswerForItsChoice)
{
    {
        TestVCenter& page = MakePage(Policy());
        ASSERT_NO_FATAL_FAILURE(ConnectTo(page, "vc-2", inventory));
        // Connecting has already logged an inventory request. Without this the check for an empty
        // log would fail for a reason that has nothing to do with the validation.
        service->loads.clear();
        page.OnValidateInputData();
        EXPECT_TRUE(service->loads.empty());
        EXPECT_EQ(page.GetConnectionState(), ConnectionStatusType::Connected);
        EXPECT_TRUE(page.GetIsDataValid());
        // Another choice than the one loaded.
        page.SetSelectedInfrastructureId(QStringLiteral("vc-1"));
        // The page is still Connected but holds the answer for "vc-2" while its choice is now
        // "vc-1", so the state alone must not be enough to skip the request.
        page.OnValidateInputData();
        EXPECT_EQ(service->loads, std::vector<std::string>{"info"});
    }
    {
        TestVCenter& page = MakePage(Policy());
        ASSERT_NO_FATAL_FAILURE(ConnectIntaro(page));
        service->loads.clear();
        page.OnValidateInputData();
        EXPECT_TRUE(service->loads.empty());
        // A failure since: the held answer no longer counts.
        page.SetConnectionStateEx(ConnectionStatusType::Failed, ResultCode::Prohibited);
        page.OnValidateInputData();
        EXPECT_EQ(service->loads, std::vector<std::string>{"info"});
    }
    {
        // Intaro mode comes from the stored attachment and Connected from the setter, so no answer
        // was ever received. The page must therefore ask, unlike the one above that connected
        // through the dialog.
        TestVCenter& page = MakePage(Policy(1));
        page.SetConnectionState(ConnectionStatusType::Connected);
        service->loads.clear();
        page.OnValidateInputData();
        EXPECT_EQ(service->loads, std::vector<std::string>{"info"});
    }
}

// The answer to the list request: failures, empty lists with and without
// Intaro mode, Intaro mode chosen, an infrastructure chosen, cancelled.
TEST_F(VCenterTest, TheListAnswerOpensTheDialogAndMovesOn)
{
    {
        TestVCenter& page = MakePage(Policy());
        // The answer carries an entry along with the failing code. The result must be looked at
        // first, otherwise the dialog would open over the list of a failed request.
        Deliver(page, ConnectionStatusType::Connecting, kProhibited,
                List({Entry("vc-1", u"", {})}));
        EXPECT_EQ(page.GetConnectionState(), ConnectionStatusType::Failed);
        EXPECT_EQ(page.GetConnectionError(), ResultCode::Prohibited);
        EXPECT_TRUE(opened.empty());
    }
    {
        TestVCenter& page = MakePage(Task("vc-1"));
        // A task has no Intaro mode to offer, so an empty list leaves nothing to choose and the
        // page fails without a dialog. The policy in the next block gets its dialog over the same
        // empty list.
        Deliver(page, ConnectionStatusType::Connecting, 0, {});
        EXPECT_EQ(page.GetConnectionState(), ConnectionStatusType::Failed);
        EXPECT_EQ(page.GetConnectionError(), ResultCode::IntaroInfarstructuresNotFound);
        EXPECT_TRUE(opened.empty());
        EXPECT_FALSE(page.GetIsDataValid());
    }
    {
        // A policy's dialog opens over an empty list; Intaro mode chosen.
        TestVCenter& page = MakePage(Policy(0, "vc-1"));
        ChooseInDialog("", true);
        Deliver(page, ConnectionStatusType::Connecting, 0, {});
        EXPECT_EQ(opened, std::vector<std::string>{"IntaroModeSupportedInfrastructureList"});
        EXPECT_EQ(page.GetConnectionState(), ConnectionStatusType::Connected);
        EXPECT_TRUE(page.GetIsIntaroMode());
        EXPECT_TRUE(page.GetIsDataValid());
    }
    {
        // The dialog starts from the page's choice; an infrastructure
        // chosen is loaded next.
        opened.clear();
        TestVCenter& page = MakePage(Task("vc-1"));
        ChooseInDialog(kWideId);
        service->loads.clear();
        Deliver(page, ConnectionStatusType::Connecting, 0,
                List({Entry("vc-1", u"", {}), Entry(kWideId, u"", {})}));
        EXPECT_EQ(opened, std::vector<std::string>{"IntaroInfrastructureList"});
        // The dialog receives the choice the page had before, here "vc-1", while its answer moves
        // the page on to kWideId.
        EXPECT_EQ(openedWith.back()->m_properties.value("OriginalInfrastructureId").toString(),
                  QStringLiteral("vc-1"));
        EXPECT_EQ(page.GetConnectionState(), ConnectionStatusType::Loading);
        EXPECT_EQ(service->loads, std::vector<std::string>{"inventory " + kWideId});
        EXPECT_EQ(page.GetSelectedInfrastructureId().toUtf8().toStdString(), kWideId);
    }
    {
        TestVCenter& page = MakePage(Task("vc-1"));
        // The handler fills in "vc-2" and then returns 0 for cancelled. The page must keep "vc-1",
        // so it may take over the dialog's choice only after looking at the result.
        ChooseInDialog("vc-2", false, 0);
        Deliver(page, ConnectionStatusType::Connecting, 0, List({Entry("vc-1", u"", {})}));
        EXPECT_EQ(page.GetConnectionState(), ConnectionStatusType::Failed);
        EXPECT_EQ(page.GetConnectionError(), ResultCode::OperationCanceled);
        EXPECT_EQ(page.GetSelectedInfrastructureId(), QStringLiteral("vc-1"));
    }
}

// The inventory answer: only one entry for the infrastructure asked for is
// taken; every other answer fails the page and a stray entry is not kept.
TEST_F(VCenterTest, TheInventoryAnswerIsTakenOnlyForTheInfrastructureAskedFor)
{
    struct Row
    {
        const char* name;
        int result;
        InfrastructureDataList answer;
        ConnectionStatusType::Type state;
        ResultCode::Type error;
        // Number of entries left in the page's list after the answer, which is not the same as
        // success: the row "two" fails and still leaves 2.
        size_t kept;
    };
    // Three different answers lead to InfrastructureNotFound: the service's own code, two entries
    // even though one of them is the right one, and a single entry with another id. Any other
    // failing code keeps its own meaning, as Prohibited does in the last row.
    const Row rows[] = {
        {"one, asked for", 0, List({Entry(kWideId, u"", inventory)}),
         ConnectionStatusType::Connected, ResultCode::Ok, 1},
        {"not found",
         kNotFound,
         {},
         ConnectionStatusType::Failed,
         ResultCode::InfrastructureNotFound,
         0},
        {"two", 0, List({Entry(kWideId, u"", inventory), Entry("vc-9", u"", inventory)}),
         ConnectionStatusType::Failed, ResultCode::InfrastructureNotFound, 2},
        {"another one", 0, List({Entry("vc-9", u"", otherInventory)}), ConnectionStatusType::Failed,
         ResultCode::InfrastructureNotFound, 0},
        {"failed", kProhibited, {}, ConnectionStatusType::Failed, ResultCode::Prohibited, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestVCenter& page = MakePage(Policy());
        ChooseInDialog(kWideId);
        Deliver(page, ConnectionStatusType::Connecting, 0, List({Entry(kWideId, u"", {})}));
        ASSERT_EQ(page.GetConnectionState(), ConnectionStatusType::Loading);
        // Through the service's worker thread, as the answer to the page's
        // own request.
        service->Answer(service->GetLastRequestNumber(), row.result, row.answer);
        DeliverQueued();
        DeliverQueued();
        EXPECT_EQ(page.GetConnectionState(), row.state);
        EXPECT_EQ(page.GetConnectionError(), row.error);
        EXPECT_EQ(page.GetInfrastructureDataList().size(), row.kept);
        EXPECT_EQ(page.GetIsDataValid(), row.state == ConnectionStatusType::Connected);
    }
    // Checked once after the loop, so the trace may come from any of the rows.
    EXPECT_TRUE(Traced("not that of the infrastructure asked for"));
}

// Connecting and Loading are the states in which a page waits for an answer. In the others a late
// answer must change neither the state nor the list, and must not open a dialog over a page the
// user has finished with.
TEST_F(VCenterTest, AnswersInOtherStatesAreOnlyTraced)
{
    for (ConnectionStatusType::Type state :
         {ConnectionStatusType::NotConnected, ConnectionStatusType::Failed,
          ConnectionStatusType::Connected, ConnectionStatusType::NeverConnected}) {
        SCOPED_TRACE(state);
        TestVCenter& page = MakePage(Policy());
        Deliver(page, state, 0, List({Entry("vc-1", u"", inventory)}));
        EXPECT_EQ(page.GetConnectionState(), state);
        EXPECT_TRUE(page.GetInfrastructureDataList().empty());
        EXPECT_TRUE(opened.empty());
    }
    {
        // The tenant edition skips an inventory-state answer too.
        ScopedEdition edition(true);
        TestVCenter& page = MakePage(Policy());
        // The tenant edition connects from the list answer and has no inventory step, so an answer
        // that arrives in Loading is not one it waits for, although the same state is served in
        // the normal edition.
        Deliver(page, ConnectionStatusType::Loading, 0, List({Entry("vc-1", u"", inventory)}));
        EXPECT_EQ(page.GetConnectionState(), ConnectionStatusType::Loading);
    }
    EXPECT_TRUE(Traced("VCenterViewModel: OnIntaroInfoListLoaded skipped. "));
}

// Policy commits: nothing before Connected, the tenant edition, Intaro
// mode, a new infrastructure, and switching back to one attached before.
TEST_F(VCenterTest, APolicyCommitWritesTheAttachment)
{
    {
        auto profile = Policy(0, "vc-1");
        TestVCenter& page = MakePage(profile);
        page.OnSyncDataImpl();
        EXPECT_EQ(defaults->defaultPolicyReads, 1); // read before the state is looked at
        EXPECT_FALSE(profile->IsChanged());
        defaults->defaultPolicyResult = kProhibited;
        // The page is still not connected, yet the commit throws, because the defaults are read
        // and their result is checked before the state is considered.
        EXPECT_THROW(page.OnSyncDataImpl(), pyx::CheckResultFailedException);
        defaults->defaultPolicyResult = 0;
    }
    for (bool underTenant : {true, false}) {
        for (uint32_t stored : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << underTenant << stored);
            ScopedEdition edition(true);
            service->tenant = underTenant;
            auto profile = Policy(stored, "vc-1");
            // A marker that no default provides. If it survives the commit, the page left the
            // assignment alone; if not, the new value shows which default replaced it.
            profile->Get()->protectionPolicy.profileAssignments.profileAssignedToIntaro = "Kept";
            profile->Get()
                ->protectionPolicy.profileAssignments.profilesAssignedToInfrastructures.resize(1);
            TestVCenter& page = MakePage(profile);
            // A single entry without an inventory is enough, since a tenant page connects from the
            // list and its commit writes Intaro mode rather than an infrastructure.
            Deliver(page, ConnectionStatusType::Connecting, 0, List({Entry("t", u"", {})}));
            page.OnSyncDataImpl();
            const vzm::VzmPolicy& policy = *profile->Get();
            EXPECT_EQ(policy.infrastructureAttachment.attachmentType, 1u);
            EXPECT_TRUE(policy.infrastructureAttachment.infrastructureId.empty());
            EXPECT_TRUE(policy.infrastructureAttachment.infrastructureName.empty());
            const auto& assignments = policy.protectionPolicy.profileAssignments;
            EXPECT_TRUE(assignments.profilesAssignedToInfrastructures.empty());
            // A policy already in Intaro mode keeps its profile. One that switches from an
            // infrastructure gets a default: with stored 0, "MainProfile" under a tenant and
            // "NotProtected" otherwise.
            EXPECT_EQ(Std(assignments.profileAssignedToIntaro), stored == 1   ? "Kept"
                                                                : underTenant ? "MainProfile"
                                                                              : "NotProtected");
        }
    }
    service->tenant = false;
    for (uint32_t stored : {0u, 1u}) {
        SCOPED_TRACE(stored);
        auto profile = Policy(stored, "vc-1");
        profile->Get()->protectionPolicy.profileAssignments.profileAssignedToIntaro = "Kept";
        TestVCenter& page = MakePage(profile);
        ConnectIntaro(page);
        page.OnSyncDataImpl();
        EXPECT_EQ(profile->Get()->infrastructureAttachment.attachmentType, 1u);
        // In the normal edition a switch to Intaro mode takes the profile from the default policy,
        // not from the main or unassigned profile as the tenant edition does. With stored 1
        // nothing is switched, so "Kept" stays.
        EXPECT_EQ(Std(profile->Get()->protectionPolicy.profileAssignments.profileAssignedToIntaro),
                  stored == 1 ? "Kept" : "IntaroDefault");
    }
}

TEST_F(VCenterTest, ANewInfrastructureGetsOneElementAndSwitchingBackReusesIt)
{
    auto profile = Policy(1, "");
    // A reference into the profile's live policy, so the checks below see what each commit writes
    // without fetching the vector again.
    auto& elements =
        profile->Get()->protectionPolicy.profileAssignments.profilesAssignedToInfrastructures;
    // Attached before: the root has a custom profile there, another object
    // too; a third infrastructure's element is never touched.
    ps::InfrastructureProfileAssignment before;
    before.infrastructureId = S8(kWideId);
    before.profileAssignments.resize(2);
    before.profileAssignments[0].objectId = "vc-root";
    before.profileAssignments[0].profileId = "Custom";
    before.profileAssignments[1].objectId = "vm-7";
    before.profileAssignments[1].profileId = "Custom";
    ps::InfrastructureProfileAssignment third;
    third.infrastructureId = "vc-3";
    elements.push_back(before);
    elements.push_back(third);
    profile->Get()->protectionPolicy.profileAssignments.profileAssignedToIntaro = "IntaroDefault";

    TestVCenter& page = MakePage(profile);
    ConnectTo(page, "vc-new", otherInventory);
    page.OnSyncDataImpl();
    {
        const vzm::VzmPolicy& policy = *profile->Get();
        EXPECT_EQ(policy.infrastructureAttachment.attachmentType, 0u);
        EXPECT_EQ(Std(policy.infrastructureAttachment.infrastructureId), "vc-new");
        // The stored name is expected to be the text of the id, not the u"Chosen" that ConnectTo
        // passes to Entry.
        EXPECT_EQ(policy.infrastructureAttachment.infrastructureName, u"vc-new");
        EXPECT_TRUE(policy.protectionPolicy.profileAssignments.profileAssignedToIntaro.empty());
        // The two elements from before stay in place and the new one is appended: kWideId at 0,
        // "vc-3" at 1 and "vc-new" at 2. The indexes used further down rely on this order.
        ASSERT_EQ(elements.size(), 3u);
        EXPECT_EQ(Std(elements[2].infrastructureId), "vc-new");
        EXPECT_EQ(elements[2].assignmentType, 0u);
        ASSERT_EQ(elements[2].profileAssignments.size(), 1u);
        EXPECT_EQ(Std(elements[2].profileAssignments[0].objectId), "other-root");
        EXPECT_EQ(Std(elements[2].profileAssignments[0].profileId), "MainProfile");
    }
    // The same infrastructure committed again changes nothing.
    page.OnSyncDataImpl();
    EXPECT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[2].profileAssignments.size(), 1u);

    // Back to the one attached before: its element is reused whole.
    ConnectTo(page, kWideId, inventory);
    page.OnSyncDataImpl();
    // Still three: the element is found by its id instead of a second one being added for kWideId.
    // "Custom" on the root also shows that the main profile is given to a root that has no
    // assignment, not written over an existing one.
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(Std(profile->Get()->infrastructureAttachment.infrastructureId), kWideId);
    ASSERT_EQ(elements[0].profileAssignments.size(), 2u);
    EXPECT_EQ(Std(elements[0].profileAssignments[0].profileId), "Custom");

    // An element without an assignment of the root gets the main profile.
    pyx::types::vector_t<ps::ManagedObjectProfileAssignment> withoutRoot;
    withoutRoot.push_back(elements[0].profileAssignments[1]);
    elements[0].profileAssignments = withoutRoot;
    // The detour through "vc-new" makes the return to kWideId a real switch. Committing the
    // infrastructure that is already attached is expected to change nothing, so it would not show
    // the root being added.
    ConnectTo(page, "vc-new", otherInventory);
    page.OnSyncDataImpl();
    ConnectTo(page, kWideId, inventory);
    page.OnSyncDataImpl();
    ASSERT_EQ(elements.size(), 3u);
    ASSERT_EQ(elements[0].profileAssignments.size(), 2u);
    // The root's assignment is appended after the remaining "vm-7" one, hence index 1, and the
    // assignments of other objects are left as they were.
    EXPECT_EQ(Std(elements[0].profileAssignments[1].objectId), "vc-root");
    EXPECT_EQ(Std(elements[0].profileAssignments[1].profileId), "MainProfile");
    EXPECT_EQ(elements[1].profileAssignments.size(), 0u);
}

TEST_F(VCenterTest, ACommitWithoutOneLoadedInfrastructureFails)
{
    for (bool policy : {true, false}) {
        SCOPED_TRACE(policy);
        // Neither page is in Intaro mode, so both commits need exactly the loaded infrastructure
        // that is absent here. The check must throw rather than write an empty id into the
        // settings.
        TestVCenter& page = policy ? MakePage(Policy()) : MakePage(Task());
        // Connected, yet with an empty list (the tenant's list in another
        // state would do likewise).
        page.SetConnectionState(ConnectionStatusType::Connected);
        try {
            page.OnSyncDataImpl();
            ADD_FAILURE() << "no exception";
        } catch (const pyx::CheckFailedException& error) {
            EXPECT_EQ(Description(error), u"No infrastructure has been found");
        }
    }
}

// Task commits: a new infrastructure empties the three lists once; the
// same one keeps what the scan scope page wrote, and lists that this page
// emptied come back from the saved settings; the tenant edition writes
// nothing.
TEST_F(VCenterTest, ATaskCommitKeepsOrEmptiesTheTargetLists)
{
    auto profile = Task(kWideId);
    // Refers to the live settings, so the test can edit them between commits as another page
    // would. The size of the scan list goes 2, 5, 0, 3, 2, 4 over the steps below.
    TaskSettings& task = *profile->Get();
    TestVCenter& page = MakePage(profile);
    page.OnSyncDataImpl(); // not connected: nothing
    EXPECT_EQ(task.infraObjectsToScan.size(), 2u);

    ConnectTo(page, kWideId, inventory);
    task.infraObjectsToScan.resize(5); // the scan scope page's edit
    page.OnSyncDataImpl();
    EXPECT_EQ(task.infraObjectsToScan.size(), 5u);
    EXPECT_EQ(Std(task.infrastructureId), kWideId);

    // Another infrastructure makes the old targets meaningless, so all three lists are emptied,
    // including the 5 objects edited a moment ago.
    ConnectTo(page, "vc-new", otherInventory);
    page.OnSyncDataImpl();
    EXPECT_TRUE(task.infraObjectsToScan.empty());
    EXPECT_TRUE(task.infraObjectsToExclude.empty());
    EXPECT_TRUE(task.infraNsxGroupsToScan.empty());
    EXPECT_EQ(Std(task.infrastructureId), "vc-new");
    EXPECT_EQ(task.infrastructureName, u"vc-new");
    task.infraObjectsToScan.resize(3); // chosen in the new infrastructure
    // The second commit for the same new infrastructure must not empty the lists again, or the 3
    // objects chosen in the meantime would be lost.
    page.OnSyncDataImpl();
    EXPECT_EQ(task.infraObjectsToScan.size(), 3u);

    ConnectTo(page, kWideId, inventory);
    page.OnSyncDataImpl();
    // The lists come back as they were saved, with sizes 2, 1 and 1. The unsaved edit to 5 objects
    // does not return.
    EXPECT_EQ(task.infraObjectsToScan.size(), 2u);
    EXPECT_EQ(task.infraObjectsToExclude.size(), 1u);
    EXPECT_EQ(task.infraNsxGroupsToScan.size(), 1u);
    task.infraObjectsToScan.resize(4);
    // Restoring happens once, on the switch back. A further commit keeps the 4 objects instead of
    // putting the saved 2 back.
    page.OnSyncDataImpl();
    EXPECT_EQ(task.infraObjectsToScan.size(), 4u);

    // Applies from here to the end of the test, so the tenant page is made under it while the
    // steps above ran in the normal edition.
    ScopedEdition edition(true);
    auto tenantProfile = Task("vc-1");
    TestVCenter& tenantPage = MakePage(tenantProfile);
    Deliver(tenantPage, ConnectionStatusType::Connecting, 0,
            List({Entry("t-1", u"", inventory), Entry("t-2", u"", inventory)}));
    ASSERT_EQ(tenantPage.GetConnectionState(), ConnectionStatusType::Connected);
    tenantPage.OnSyncDataImpl();
    EXPECT_FALSE(tenantProfile->IsChanged());
}

TEST_F(VCenterTest, ValidityFollowsTheStateAndTheLoginData)
{
    struct Row
    {
        ConnectionStatusType::Type state;
        bool withData;
        bool valid; // from a valid page; Connecting and Loading keep it
    };
    // Connected needs complete login data, while Failed is invalid even with it. NeverConnected
    // with data is valid, so a page that has not tried yet does not block the user. Connecting and
    // Loading leave the flag alone, which is why {Connecting, false} stays true.
    const Row rows[] = {
        {ConnectionStatusType::NeverConnected, true, true},
        {ConnectionStatusType::NotConnected, false, false},
        {ConnectionStatusType::Connected, true, true},
        {ConnectionStatusType::Connected, false, false},
        {ConnectionStatusType::Connecting, false, true},
        {ConnectionStatusType::Loading, true, true},
        {ConnectionStatusType::Failed, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.state << row.withData);
        // Emptied before MakePage because the page receives the settings when it is constructed.
        // One missing field is enough to make the data incomplete.
        service->settings.address = row.withData ? "intaro.lab" : "";
        TestVCenter& page = MakePage(Policy());
        // Starting from true makes a reset to false visible and shows that the two waiting states
        // keep the previous value.
        page.SetIsDataValid(true);
        page.SetConnectionState(row.state);
        // Called by name through Qt's meta-object system, so the string has to match the method's
        // name exactly. The direct connection runs it before the call returns, so the checks below
        // see its effect.
        QMetaObject::invokeMethod(&page, "UpdateValidityState", Qt::DirectConnection);
        EXPECT_EQ(page.GetIsDataComplete(), row.withData);
        EXPECT_EQ(page.GetIsDataValid(), row.valid);
    }
}

} // namespace
