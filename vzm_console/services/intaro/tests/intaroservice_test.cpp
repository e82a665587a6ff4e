// The Intaro service over a scripted GUI facade: the console context, the
// loads and their one signal, refusals and stops, the tenant's credential,
// the removal of tenants' nodes and the stored login data.
#include "framework/sync_context.h"
#include "framework/tests/queue_sync_context.h"
#include "services/intaro/tests/intaro_fixture.h"
#include "storage/istorage.h"

#include <pyx/exceptions.h>
#include <testsupport/wait_until.h>

#include <thread>

namespace {

using namespace intarotest;
using State = services::intaro::InfrastructureConnectionState;

class IntaroServiceTest : public IntaroFixture
{
};

TEST_F(IntaroServiceTest, ConsoleContext)
{
    struct Case
    {
        const char16_t* serverAddr;
        const char16_t* consoleAddr;
        const char16_t* tenant;
        const char* wdx; // the key LoadConnectionSettings() falls back to
        bool isTenant;
    };
    const Case cases[] = {
        {u"wdx-1", u"wdx-console", nullptr, "wdx-1", false},
        {nullptr, u"wdx-console", u"tenant-9", "wdx-console", true},
        {nullptr, nullptr, nullptr, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wdx);
        context.Attach(VDPAR_CreateParams());
        if (c.serverAddr)
            SetContext(u"SERVER_ADDR", c.serverAddr);
        if (c.consoleAddr)
            SetContext(u"SERVER_ADDR_CONSOLE", c.consoleAddr);
        if (c.tenant)
            SetContext(u"VSERVER_UID", c.tenant);
        Create();
        EXPECT_EQ(service->IsTenant(), c.isTenant);
        EXPECT_EQ(service->GetTenantId(), c.tenant ? "tenant-9" : "");
        EXPECT_EQ(service->GetLastResult(), pyx::eNotInitialized);
        EXPECT_TRUE(service->GetLastConnectionTime().is_not_a_date_time());
        // Nothing stored: the defaults carry the management server's address.
        EXPECT_EQ(service->LoadConnectionSettings().address, c.wdx);
        service.reset();
    }
    // Without "NH_CONTEXT" the service still starts, outside a tenant.
    table->Set(u"NH_CONTEXT", nullptr);
    tracer.Clear();
    services::intaro::IntaroServiceHost host;
    host.locator = &locator;
    host.tracer = &tracer;
    service = services::intaro::CreateIntaroService(table.get(), host);
    EXPECT_FALSE(service->IsTenant());
    // A console that offers no context is a usual one: traced with the life
    // cycle, as is login data not stored yet, and no failure.
    for (const char* part : {"QueryWdxAddress: the console offers no NH_CONTEXT",
                             "QueryTenantId: the console offers no NH_CONTEXT",
                             "IntaroService: LoadConnectionSettingsImpl: nothing stored under "}) {
        bool traced = false;
        for (const testsupport::TracedLine& line : tracer.Lines())
            traced = traced || (line.level == 700 && line.text.find(part) != std::string::npos);
        EXPECT_TRUE(traced) << part;
    }
    for (const testsupport::TracedLine& line : tracer.Lines())
        EXPECT_GT(line.level, 300u) << line.text;
}

TEST_F(IntaroServiceTest, AListLoadKeepsNsxInfrastructuresAndRemembersTheLogin)
{
    SetContext(u"SERVER_ADDR", u"wdx-1");
    AddInfrastructure("inf-1", 1, /*state*/ 2, /*cause NETWORK_ERROR*/ 3);
    AddInfrastructure("inf-2", 2);
    AddInfrastructure("inf-3", 1, /*state*/ 1, 4);
    Create();
    ASSERT_EQ(0, service->LoadInfrastructureInfoListAsynk(Settings()));
    ASSERT_TRUE(answers.WaitFor(1));
    EXPECT_EQ(answers.received[0], (std::pair<int, size_t>(0, 2)));
    EXPECT_EQ(S(answers.last[0].id), "inf-1");
    EXPECT_EQ(answers.last[0].connectionState, State::NetworkError);
    EXPECT_EQ(answers.last[1].connectionState, State::Connected);
    EXPECT_TRUE(tracer.Contains(
        "Skip processing infrastructure: inf-2.example, due to protectionPlatformType: 2"));
    EXPECT_EQ(service->GetLastResult(), 0);
    EXPECT_FALSE(service->GetLastConnectionTime().is_not_a_date_time());
    EXPECT_EQ(service->GetInfrastructureDataList().size(), 2u);
    EXPECT_EQ(S(script.lastSettings.address), "intaro.example:7271");

    // Saved under each id, "Last" and the management server; never the
    // skipped infrastructure.
    for (const char* key : {"inf-1", "inf-3", "Last", "wdx-1"}) {
        SCOPED_TRACE(key);
        const ConnectionSettings stored = service->LoadConnectionSettings(key);
        EXPECT_EQ(stored.login, "admin");
        EXPECT_EQ(stored.password, "secret-pw");
        EXPECT_TRUE(stored.savePassword);
    }
    EXPECT_EQ(service->LoadConnectionSettings("inf-2").login, "");
}

// A later service (the next console session) starts from what the last
// successful connection stored for the management server, so that the
// login dialog shows it; a password only when it was to be saved.
TEST_F(IntaroServiceTest, ANewServiceStartsFromTheStoredLogin)
{
    SetContext(u"SERVER_ADDR", u"wdx-1");
    AddInfrastructure("inf-1");
    Create();
    EXPECT_EQ(service->GetConnectionSettings().login, "");
    ASSERT_EQ(0, service->LoadInfrastructureInfoListAsynk(Settings()));
    ASSERT_TRUE(answers.WaitFor(1));
    service.reset();

    Create();
    ConnectionSettings current = service->GetConnectionSettings();
    EXPECT_EQ(current.address, "intaro.example");
    EXPECT_EQ(current.login, "admin");
    EXPECT_EQ(current.password, "secret-pw");
    EXPECT_TRUE(current.savePassword);

    ConnectionSettings unsaved = Settings();
    unsaved.savePassword = false;
    ASSERT_EQ(0, service->LoadInfrastructureInfoListAsynk(unsaved));
    ASSERT_TRUE(answers.WaitFor(2));
    service.reset();
    Create();
    current = service->GetConnectionSettings();
    EXPECT_EQ(current.login, "admin");
    EXPECT_EQ(current.password, "");
}

TEST_F(IntaroServiceTest, TheFacadeGetsNewSettingsOnlyWhenTheyChange)
{
    Create();
    ASSERT_EQ(0, service->LoadInfrastructureInfoListAsynk(Settings()));
    ASSERT_TRUE(answers.WaitFor(1));
    ASSERT_EQ(0, service->LoadInfrastructureInfoListAsynk(Settings()));
    ASSERT_TRUE(answers.WaitFor(2));
    EXPECT_EQ(script.constructs, 1);
    EXPECT_EQ(script.setSettings, 0);
    ConnectionSettings changed = Settings();
    changed.password = "other";
    ASSERT_EQ(0, service->LoadInfrastructureInfoListAsynk(changed));
    ASSERT_TRUE(answers.WaitFor(3));
    EXPECT_EQ(facadesCreated, 1);
    EXPECT_EQ(script.setSettings, 1);
    EXPECT_EQ(S(script.lastSettings.password), "other");

    // An address that is no URL fails before the facade is touched.
    EXPECT_NE(0, service->LoadInfrastructureInfoListAsynk(Settings("")));
    EXPECT_EQ(script.setSettings, 1);
    EXPECT_EQ(0, service->LoadInfrastructureInfoListAsynk(changed)); // back to idle
}

TEST_F(IntaroServiceTest, SavedPasswordsAndTheDomainRule)
{
    SetContext(u"SERVER_ADDR", u"wdx-1");
    AddInfrastructure("inf-1");
    Create();
    ConnectionSettings settings = Settings();
    settings.savePassword = false;
    settings.useDomainAuth = true;
    ASSERT_EQ(0, service->LoadInfrastructureInfoListAsynk(settings));
    ASSERT_TRUE(answers.WaitFor(1));
    const ConnectionSettings byKey = service->LoadConnectionSettings("inf-1");
    EXPECT_EQ(byKey.password, "");
    EXPECT_FALSE(byKey.savePassword);
    EXPECT_TRUE(byKey.useDomainAuth);
    // This machine is in no domain: the stored flag does not survive.
    EXPECT_FALSE(service->LoadConnectionSettings().useDomainAuth);
    EXPECT_EQ(service->LoadConnectionSettings().login, "admin");
    EXPECT_EQ(service->GetConnectionSettings().login, "admin");
}

TEST_F(IntaroServiceTest, ARequestWhileALoadRunsIsRefusedAndChangesNothing)
{
    script.holdList = true;
    Create();
    EXPECT_EQ(service->GetLastRequestNumber(), 0u);
    ASSERT_EQ(0, service->LoadInfrastructureListAsynk(Settings()));
    EXPECT_EQ(service->GetLastRequestNumber(), 1u);
    ASSERT_TRUE(script.WaitUntilListEntered());
    const pyx::result_t refused = service->LoadInfrastructureListAsynk(Settings());
    EXPECT_LT(refused, 0);
    EXPECT_EQ(service->GetLastResult(), 0);         // the running request's
    EXPECT_EQ(service->GetLastRequestNumber(), 1u); // a refusal takes no number
    script.Release();
    ASSERT_TRUE(answers.WaitFor(1));
    // The running load answers for itself; the refusal dropped nothing.
    EXPECT_EQ(answers.received[0].first, static_cast<int>(0x80000051u));
    EXPECT_EQ(answers.received[0].second, 0u);
    EXPECT_EQ(answers.numbers, std::vector<uint64_t>{1});
    EXPECT_FALSE(tracer.Contains("Wrong state: "));
}

TEST_F(IntaroServiceTest, AStopAnswersTheInterruptedLoadAndLeavesTheServiceReady)
{
    script.holdList = true;
    AddInfrastructure("inf-1");
    Create();
    ASSERT_EQ(0, service->LoadInfrastructureInfoListAsynk(Settings()));
    ASSERT_TRUE(script.WaitUntilListEntered());
    EXPECT_EQ(0, service->StopConnection());
    ASSERT_TRUE(answers.WaitFor(1));
    EXPECT_EQ(answers.received[0], (std::pair<int, size_t>(static_cast<int>(0x80000051u), 0u)));
    EXPECT_EQ(script.shutdowns, 1);
    EXPECT_TRUE(service->GetInfrastructureDataList().empty());
    EXPECT_EQ(service->LoadConnectionSettings("Last").login, ""); // nothing saved

    // The next request starts at once, with the next number.
    script.holdList = false;
    ASSERT_EQ(0, service->LoadInfrastructureInfoListAsynk(Settings()));
    EXPECT_EQ(service->GetLastRequestNumber(), 2u);
    ASSERT_TRUE(answers.WaitFor(2));
    EXPECT_EQ(answers.received[1], (std::pair<int, size_t>(0, 1u)));
    EXPECT_EQ(answers.numbers, (std::vector<uint64_t>{1, 2}));
    // An idle stop starts no cancellation.
    EXPECT_EQ(0, service->StopConnection());
    EXPECT_EQ(script.shutdowns, 1);
}

TEST_F(IntaroServiceTest, CallsArrivingWhileAStopWaitsAreRefused)
{
    auto gui = boost::make_shared<vzm_test::QueueSyncContext>();
    framework::SetGuiSyncContext(gui);
    script.holdList = true;
    script.shutdownReleases = false;
    Create();
    ASSERT_EQ(0, service->LoadInfrastructureInfoListAsynk(Settings()));
    ASSERT_TRUE(script.WaitUntilListEntered());
    pyx::result_t nestedRequest = 0;
    pyx::result_t nestedStop = 0;
    std::thread other;
    const auto nested = gui->Post([&] {
        nestedRequest = service->LoadInfrastructureInfoListAsynk(Settings());
        nestedStop = service->StopConnection();
    });
    // The stop processes the posted task while it waits for the worker;
    // releasing the held call from another thread once the task has run
    // lets the worker end (after 20 s regardless, so that a stop that runs
    // no task fails below rather than hangs).
    other = std::thread([&] {
        testsupport::WaitUntil([&] { return nested->IsCompleted(); }, std::chrono::seconds(20));
        script.Release();
    });
    EXPECT_EQ(0, service->StopConnection());
    other.join();
    framework::SetGuiSyncContext(nullptr);
    EXPECT_LT(nestedRequest, 0);
    EXPECT_LT(nestedStop, 0);
    EXPECT_TRUE(tracer.Contains("Invalid state: Canceling"));
}

TEST_F(IntaroServiceTest, TenantLoadsConnectAsTheTenantButKeepTheUsersLogin)
{
    Create();
    EXPECT_EQ(service->LoadTenantInventoryAsync(Settings()), pyx::eNotSupported);
    EXPECT_EQ(service->GetLastResult(), pyx::eNotSupported);
    service.reset();

    SetContext(u"SERVER_ADDR", u"wdx-1");
    SetContext(u"VSERVER_UID", u"abc");
    vzm::TenantInventoryEntry entry;
    entry.id = string8_t("entry-1");
    script.tenantInventory.entries.push_back(entry);
    entry.id = string8_t("entry-2");
    script.tenantInventory.entries.push_back(entry);
    Create();
    ASSERT_EQ(0, service->LoadTenantInventoryAsync(Settings()));
    ASSERT_TRUE(answers.WaitFor(1));
    EXPECT_EQ(answers.received[0], (std::pair<int, size_t>(0, 2u)));
    EXPECT_EQ(answers.last[1].connectionState, State::Connected);
    ASSERT_TRUE(answers.last[0].inventory);
    EXPECT_EQ(script.tenantQueries, std::vector<std::string>{"abc"});
    const std::string tenantPassword =
        "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    EXPECT_EQ(S(script.lastSettings.userName), "wvfvmabrtmb");
    EXPECT_EQ(S(script.lastSettings.password), tenantPassword);

    EXPECT_EQ(service->GetConnectionSettings().login, "admin");
    for (const char* key : {"entry-1", "Last", "wdx-1"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(service->LoadConnectionSettings(key).login, "admin");
        EXPECT_EQ(service->LoadConnectionSettings(key).password, "secret-pw");
    }
    for (const auto& line : tracer.Lines())
        EXPECT_EQ(line.text.find(tenantPassword), std::string::npos) << line.text;
}

TEST_F(IntaroServiceTest, AnInventoryLoadRemovesTenantsNodes)
{
    AddInfrastructure("inf-1");
    AddInfrastructure("inf-2");
    MakeStoreView();
    vzm::ResourcePoolMapping mapping;
    mapping.resourcePools.push_back(string8_t("pool-a"));
    mapping.resourcePools.push_back(string8_t("no-such-pool"));
    script.tenantPools.push_back(mapping);
    facade::nsx::NsxSecurityGroupInfo group;
    group.id = string8_t("sg-1");
    facade::nsx::MobIdNameTuple vm;
    vm.id = string8_t("vm-3");
    group.virtualMachines.push_back(vm);
    script.groups.push_back(group);
    Create();
    ASSERT_EQ(0, service->LoadInventoryAsynk(Settings(), "inf-1"));
    ASSERT_TRUE(answers.WaitFor(1));
    ASSERT_EQ(answers.received[0], (std::pair<int, size_t>(0, 1u)));
    EXPECT_TRUE(answers.last[0].inventory);
    ASSERT_EQ(answers.last[0].nsxSecurityGroups.size(), 1u);
    EXPECT_EQ(S(answers.last[0].nsxSecurityGroups[0].virtualMachines[0].id), "vm-3");
    // Children before their parent; a node whose children cannot be read
    // is left alone.
    EXPECT_EQ(store.deleted, (std::vector<std::string>{"vm-1", "vm-2", "pool-a"}));
    EXPECT_EQ(store.commits, 1);
    EXPECT_TRUE(tracer.Contains("inventory->GetChildrenList(mobId, childMobIds)"));

    // An unknown id.
    ASSERT_EQ(0, service->LoadInventoryAsynk(Settings(), "inf-9"));
    ASSERT_TRUE(answers.WaitFor(2));
    EXPECT_EQ(answers.received[1].first, pyx::eNotFound);
    EXPECT_TRUE(tracer.Contains("Failed to find infrastructure for id = inf-9"));
}

TEST_F(IntaroServiceTest, AnInventoryThatIsNotTheBuiltOneIsRefused)
{
    struct Case
    {
        const char* name;
        uint32_t validity;
        const char* rootId; // the info's root; empty keeps the view's
        pyx::result_t facadeResult;
    };
    const Case cases[] = {
        {"validity 1", 1, "", 0},
        {"another infrastructure's tree", 0, "VirtualInfrastructure:group-d1", 0},
        {"facade failed", 0, "", static_cast<pyx::result_t>(0x80000045u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.items.clear();
        AddInfrastructure("inf-1");
        if (*c.rootId)
            script.infos["inf-1"].rootId = string8_t(c.rootId);
        script.inventoryResult = c.facadeResult;
        MakeStoreView(c.validity);
        Create();
        ASSERT_EQ(0, service->LoadInventoryAsynk(Settings(), "inf-1"));
        ASSERT_TRUE(answers.WaitFor(1));
        EXPECT_LT(answers.received[0].first, 0);
        EXPECT_EQ(answers.received[0].second, 0u);
        EXPECT_TRUE(
            tracer.Contains("Failed to get inventory (possibly this is first connect to INTARO)."));
        service.reset();
        answers.received.clear();
        answers.numbers.clear();
    }
    // In a list load the refused inventory only leaves the record without it.
    script.inventoryResult = 0;
    MakeStoreView(1);
    Create();
    ASSERT_EQ(0, service->LoadInfrastructureListAsynk(Settings()));
    ASSERT_TRUE(answers.WaitFor(1));
    ASSERT_EQ(answers.received[0], (std::pair<int, size_t>(0, 1u)));
    EXPECT_FALSE(answers.last[0].inventory);
}

TEST_F(IntaroServiceTest, ProcessWideInstance)
{
    EXPECT_THROW(services::intaro::GetIntaroService(), pyx::CheckFailedException);
    services::intaro::ReleaseIntaroService(); // nothing to release
    table->Set(u"NH_CONTEXT", context.get());
    const auto first = services::intaro::CreateIntaroService(table.get());
    VDSTD::CAutoPtr<VDPlugin::InterfaceTable> other(VDPlugin_CreateInterfaceTable());
    EXPECT_EQ(services::intaro::CreateIntaroService(other.get()).get(), first.get());
    EXPECT_EQ(services::intaro::GetIntaroService().get(), first.get());
    EXPECT_THROW(first->DecorateConnection(), pyx::CheckResultFailedException);
    // Another service can take the place of the process-wide one.
    const auto held = services::intaro::ReplaceIntaroService(nullptr);
    EXPECT_EQ(held.get(), first.get());
    EXPECT_THROW(services::intaro::GetIntaroService(), pyx::CheckFailedException);
    EXPECT_FALSE(services::intaro::ReplaceIntaroService(held));
    EXPECT_EQ(services::intaro::GetIntaroService().get(), first.get());
    services::intaro::ReleaseIntaroService();
    EXPECT_THROW(services::intaro::GetIntaroService(), pyx::CheckFailedException);
}

} // namespace

namespace {

// Requests, stops and getters from several threads at once: every load is
// answered exactly once or refused, and nothing deadlocks (run under the
// sanitizers in CI).
TEST_F(IntaroServiceTest, ConcurrentRequestsStopsAndGetters)
{
    AddInfrastructure("inf-1");
    Create();
    std::atomic<int> accepted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 150; ++i) {
                switch ((i + t) % 4) {
                case 0:
                    if (service->LoadInfrastructureInfoListAsynk(Settings()) == 0)
                        ++accepted;
                    break;
                case 1:
                    service->StopConnection();
                    break;
                case 2:
                    service->GetInfrastructureDataList();
                    service->GetLastResult();
                    break;
                default:
                    service->GetConnectionSettings();
                    service->GetLastConnectionTime();
                    break;
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(0, service->StopConnection());
    EXPECT_GT(accepted.load(), 0);
    EXPECT_EQ(answers.Count(), static_cast<size_t>(accepted.load()));
}

} // namespace

namespace {

TEST_F(IntaroServiceTest, DestroyingTheServiceDuringALoadCancelsAndJoinsIt)
{
    script.holdList = true;
    Create();
    ASSERT_EQ(0, service->LoadInfrastructureInfoListAsynk(Settings()));
    ASSERT_TRUE(script.WaitUntilListEntered());
    service.reset();
    EXPECT_EQ(script.shutdowns, 1);
    ASSERT_EQ(answers.Count(), 1u);
    EXPECT_EQ(answers.received[0].first, static_cast<int>(0x80000051u));
}

TEST_F(IntaroServiceTest, FailedDeletesAndNsxDataDoNotFailTheInventoryLoad)
{
    AddInfrastructure("inf-1");
    MakeStoreView();
    vzm::ResourcePoolMapping mapping;
    mapping.resourcePools.push_back(string8_t("pool-a"));
    script.tenantPools.push_back(mapping);
    store.failDeletes = {"vm-1"};
    script.groupsResult = static_cast<pyx::result_t>(0x80000045u);
    Create();
    ASSERT_EQ(0, service->LoadInventoryAsynk(Settings(), "inf-1"));
    ASSERT_TRUE(answers.WaitFor(1));
    ASSERT_EQ(answers.received[0], (std::pair<int, size_t>(0, 1u)));
    EXPECT_TRUE(answers.last[0].nsxSecurityGroups.empty());
    EXPECT_EQ(store.deleted, (std::vector<std::string>{"vm-1", "vm-2", "pool-a"}));
    EXPECT_TRUE(tracer.Contains("Failed to remove tenant node from inventory: mobId: vm-1"));
    EXPECT_TRUE(tracer.Contains(
        "Failed to get nsx security groups (possibly this is first connect to INTARO)."));
}

TEST_F(IntaroServiceTest, LoginDataWithoutATimeCountAsNotStored)
{
    Create();
    const auto storage =
        framework::services::GetEnvironmentService()->GetEncryptedUserSettingsStorage(u"");
    for (const char16_t* name : {u"login", u"address", u"password"})
        ASSERT_EQ(0, storage->SetString("someone", name, u"INTARO\\key-1\\"));
    ASSERT_EQ(0, storage->SetBool(true, u"domainAuthUsed", u"INTARO\\key-1\\"));
    EXPECT_EQ(service->LoadConnectionSettings("key-1").login, "");
    const uint8_t time[8] = {0, 0x80, 0x3E, 0xD5, 0xDE, 0xB1, 0x9D, 0x01};
    pyx::types::vector_t<uint8_t> bytes;
    for (uint8_t byte : time)
        bytes.push_back(byte);
    ASSERT_EQ(0,
              framework::services::GetEnvironmentService()->GetUserSettingsStorage(u"")->SetBinary(
                  bytes, u"dt", u"INTARO\\key-1\\"));
    const ConnectionSettings stored = service->LoadConnectionSettings("key-1");
    EXPECT_EQ(stored.login, "someone");
    EXPECT_TRUE(stored.savePassword);
    EXPECT_TRUE(stored.useDomainAuth);
}

} // namespace
