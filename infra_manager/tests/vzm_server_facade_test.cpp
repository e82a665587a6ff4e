// The integration-server facade: its runs on the timer service against the
// integration server's stand-in, with the real events controller and the
// server handler played by a fake.
#include "vzm_server_facade.h"

#include "facade_events_controller.h"
#include "facade_test_support.h"
#include "fake_batch_handler.h"
#include "recording_timer.h"
#include "rest_fixture.h"

#include <intaro_server/intaro_server.h>

#include <pyx/results.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using facadetest::ScopedFakeBatchHandler;
using vzm::vcenter::facade::FacadeEventsController;
using vzm::vcenter::facade::IFacadeEventsController;
using vzm::vcenter::facade::IVcFacade;
using vzm::vcenter::facade::IVcFacadeConstruct;
using vzm::vcenter::facade::IVcFacadeSettings;
using vzm::vcenter::facade::VcFacadeSettings;
using vzm::vcenter::facade::VzmServerFacade;
using Strings = std::vector<std::string>;

using Facade = pyx::Object<VzmServerFacade, pyx::LocatorObjectFactory>;
using Controller = pyx::Object<FacadeEventsController, pyx::LocatorObjectFactory>;

// The server and the facade's settings share this value so that the login succeeds, and TearDown
// searches the trace for it. It has to be text that an ordinary trace line would not contain.
constexpr const char* kPassword = "s3cret";

// Fixture that drives the facade's runs without real waiting. Construct schedules a run with delay
// 0, which starts by itself, and the run schedules its successor. Tests wait for two schedules to
// know that the first run has got that far, then start later runs by hand with RunNext.
class ServerFacadeTest : public vzm_test::RestEnvironment
{
protected:
    void SetUp() override
    {
        RestEnvironment::SetUp();
        services.locator.Serve(pyx::ITimerService::IID, &timer);
        services.locator.Serve(vzm::vcenter::facade::IVcFacadeEvents::IID, &events);
        Controller* controller = nullptr;
        ASSERT_EQ(Controller::CreateObject(&services.locator, &controller), pyx::sOK);
        services.locator.Serve(IFacadeEventsController::IID,
                               static_cast<IFacadeEventsController*>(controller));
        // Drops the reference CreateObject gave; from here on the controller lives by its
        // registration, until TearDown withdraws it.
        controller->Release();
        Facade* created = nullptr;
        ASSERT_EQ(Facade::CreateObject(&services.locator, &created), pyx::sOK);
        facade.Attach(static_cast<IVcFacade*>(created));
    }
    void TearDown() override
    {
        // A request handler may still sit in release.Wait(), as in the held-run test, so it is let
        // go first. The facade goes next, while the timer and the services it uses are still
        // there.
        release.Open();
        facade.reset();
        timer.Stop();
        // The locator outlives these fixture members: let go of them first.
        services.locator.Withdraw(IFacadeEventsController::IID);
        services.locator.Withdraw(vzm::vcenter::facade::IVcFacadeEvents::IID);
        services.locator.Withdraw(pyx::ITimerService::IID);
        EXPECT_FALSE(services.tracer.Contains(kPassword)) << "a password reached the trace";
        RestEnvironment::TearDown();
    }

    void StartIntaro(const std::string& state = "CONNECTED",
                     const char* leaf = testsupport::TestCertificates::kLeaf)
    {
        intaro_server::ServerOptions tls;
        tls.certificateChainFile = certificates.ChainFile(leaf);
        tls.keyFile = certificates.KeyFile(leaf);
        intaro_server::IntaroOptions options;
        options.user = "admin";
        options.password = kPassword;
        intaro = std::make_unique<intaro_server::IntaroServer>(tls, options);
        intaro_server::InfrastructureEntry entry;
        entry.id = "vc-1";
        entry.name = "vCenter one";
        entry.serverId = "srv-1";
        entry.state = state;
        intaro->AddInfrastructure(entry);
        intaro_server::InventoryShape shape;
        shape.datacenters = 1;
        shape.clusters = 1;
        shape.hosts = 2;
        shape.resourcePools = 1;
        shape.folders = 2;
        shape.vms = 10;
        // Three versions for two runs: the first batch is flagged true and the second false, and
        // the first run is expected to take exactly these two as one transaction. Batch 3 is left
        // for the run after it.
        intaro->SetInventoryBatches("vc-1",
                                    {intaro_server::GenerateFirstBatch(shape, "1", true),
                                     intaro_server::GenerateDelta(shape, 2, 2, "2", false),
                                     intaro_server::GenerateDelta(shape, 2, 3, "3", false)},
                                    {"1", "2", "3"});
    }

    // The uuid is what a run looks for among the server's infrastructure ids: vc-1 is found,
    // vc-missing is not.
    VcFacadeSettings FacadeSettings(const std::string& address, const char* uuid = "vc-1") const
    {
        VcFacadeSettings settings;
        settings.address = address.c_str();
        settings.userName = "admin";
        settings.password = kPassword;
        settings.uuid = uuid;
        settings.infoProvider = 2;
        return settings;
    }
    template <class I> pyx::objptr_t<I> As()
    {
        pyx::objptr_t<I> out;
        EXPECT_EQ(facade->QueryInterface(I::IID, out.Ref()), pyx::sOK);
        return out;
    }
    // The result tells whether the first run could be scheduled, not whether it connected: an
    // unknown infrastructure still gives sOK, a refused schedule gives eInvalidState.
    pyx::result_t Construct(const VcFacadeSettings& settings)
    {
        return As<IVcFacadeConstruct>()->Construct(&settings);
    }

    facadetest::ManualClock clock;
    facadetest::RecordingTimer timer;
    facadetest::RecordingFacadeEvents events;
    ScopedFakeBatchHandler handler;
    std::unique_ptr<intaro_server::IntaroServer> intaro;
    pyx::objptr_t<IVcFacade> facade;
};

// Delays are 0 from Construct, 60000 from the first run and 60000 from the one started by RunNext.
// Both runs miss the infrastructure, yet the events hold a single OnNotFound.
TEST_F(ServerFacadeTest, InfrastructureNotFoundRetriesEveryMinuteAndReportsOnce)
{
    StartIntaro();
    ASSERT_EQ(Construct(FacadeSettings(intaro->Address(), "vc-missing")), pyx::sOK);
    ASSERT_TRUE(timer.WaitForSchedules(2));
    ASSERT_TRUE(timer.RunNext());
    EXPECT_EQ(timer.Delays(), (std::vector<uint32_t>{0, 60000, 60000}));
    EXPECT_EQ(events.Events(), Strings{"OnNotFound(" + intaro->Address() + ")"});
    EXPECT_EQ(facade->GetStatus(), 0);
    EXPECT_TRUE(services.tracer.Contains(": Find vc-missing not found"));
}

// A console handler that refuses every server certificate.
class RefusingHandler : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                        public network_services::IHttpsCertificateHandler
{
public:
    using Interfaces = pyx::InterfaceList<network_services::IHttpsCertificateHandler>;
    // The refusal travels in accept; the return value 0 says that the check itself worked.
    pyx::result_t
    CheckServerCertificate(pyx::IObject*, const pyx::string16_t&,
                           const pyx::types::vector_t<network_services::HttpCertificateInfo>&,
                           bool& accept) override
    {
        accept = false;
        return 0;
    }
};

// The console's handler refuses the server's certificate: the host's code
// for it reaches the events as a certificate error, and the run's trace
// says what is wrong with the certificate.
TEST_F(ServerFacadeTest, ARefusedCertificateIsACertificateErrorThatSaysWhy)
{
    using Handler = pyx::Object<RefusingHandler, pyx::SimpleObjectFactory>;
    Handler* created = nullptr;
    ASSERT_EQ(Handler::CreateObject(&created), 0);
    pyx::objptr_t<RefusingHandler> handler;
    handler.Attach(created);
    // Served before Construct, because the first run starts at once and has to find the handler
    // when it connects.
    services.locator.Serve(network_services::IHttpsCertificateHandler::IID, handler.get());

    StartIntaro("CONNECTED", testsupport::TestCertificates::kExpired);
    ASSERT_EQ(Construct(FacadeSettings(intaro->Address())), pyx::sOK);
    ASSERT_TRUE(timer.WaitForSchedules(2));
    EXPECT_EQ(events.Events(), Strings{"OnCertificateError(" + intaro->Address() + ")"});
    EXPECT_TRUE(services.tracer.Contains(
        "The server certificate has expired or is not yet valid: 0xa0010002"))
        << services.tracer.LastText();
    // The facade goes before the handler is withdrawn, so no run can need a certificate check in
    // between.
    facade.reset();
    services.locator.Withdraw(network_services::IHttpsCertificateHandler::IID);
}

// The infrastructure is listed, so this is not the not-found case, but it gets the same one-minute
// retry and the status stays 0.
TEST_F(ServerFacadeTest, ConnectingCountsAsNotConnected)
{
    StartIntaro("CONNECTING");
    ASSERT_EQ(Construct(FacadeSettings(intaro->Address())), pyx::sOK);
    ASSERT_TRUE(timer.WaitForSchedules(2));
    EXPECT_EQ(timer.Delays().back(), 60000u);
    EXPECT_EQ(facade->GetStatus(), 0);
    EXPECT_TRUE(services.tracer.Contains(": Find vc-1 found, but not connected, because "));
}

// Four runs: the first builds from batches 1 and 2, the second applies batch 3, the third meets
// the 410 and the fourth builds in full again. The delay shows the outcome: 10000 after a good
// run, 1000 after a lost version.
TEST_F(ServerFacadeTest, ConnectsBuildsThenUpdatesAndSurvivesALostVersion)
{
    StartIntaro();
    ASSERT_EQ(Construct(FacadeSettings(intaro->Address())), pyx::sOK);
    ASSERT_TRUE(timer.WaitForSchedules(2));
    EXPECT_EQ(facade->GetStatus(), 1);
    EXPECT_EQ(timer.Delays().back(), 10000u);
    EXPECT_EQ(handler.record.batchesPerTransaction, std::vector<size_t>{2});
    EXPECT_EQ(handler.record.fullFlags, std::vector<bool>{true});

    // The next run goes on from version 2 as a delta.
    ASSERT_TRUE(timer.RunNext());
    EXPECT_EQ(handler.record.fullFlags, (std::vector<bool>{true, false}));

    // 410: retry after a second with a full build, still connected.
    intaro->InterruptPolls("vc-1", 410, 1);
    ASSERT_TRUE(timer.RunNext());
    EXPECT_EQ(timer.Delays().back(), 1000u);
    EXPECT_EQ(facade->GetStatus(), 1);
    ASSERT_TRUE(timer.RunNext());
    EXPECT_EQ(handler.record.fullFlags.back(), true);
    // A single OnConnected over all four runs: a lost version is not reported as a disconnection.
    EXPECT_EQ(events.Events(), Strings{"OnConnected(" + intaro->Address() + ")"});
    EXPECT_EQ(intaro->Synchronizers(), 1u);
}

// The full flag depends on whether an inventory was committed, not on whether a version was
// received. Otherwise objects sent later would be applied as changes to an inventory that was
// never built.
TEST_F(ServerFacadeTest, BuildThatCommittedNothingIsBuiltAgain)
{
    StartIntaro();
    intaro_server::InventoryShape shape;
    // The server's first answer carries a version but no objects.
    intaro->SetInventoryBatches("vc-1", {intaro_server::GenerateDelta(shape, 0, 1, "1", false)},
                                {"1"});
    ASSERT_EQ(Construct(FacadeSettings(intaro->Address())), pyx::sOK);
    ASSERT_TRUE(timer.WaitForSchedules(2));
    EXPECT_EQ(handler.record.commits, 0u);

    shape.vms = 3;
    intaro->SetInventoryBatches("vc-1", {intaro_server::GenerateFirstBatch(shape, "2", false)},
                                {"2"});
    ASSERT_TRUE(timer.RunNext());
    EXPECT_EQ(handler.record.fullFlags, (std::vector<bool>{true, true}))
        << "a never-built inventory was treated as a delta";
    EXPECT_EQ(handler.record.commits, 1u);

    ASSERT_TRUE(timer.RunNext());
    EXPECT_EQ(handler.record.fullFlags.back(), false) << "once built, runs go on as deltas";
}

// The second run loses the connection made by the first: OnDisconnected, then OnConnectionError.
// The third connects anew before the handler fails again, hence another OnConnected followed by
// the same pair.
TEST_F(ServerFacadeTest, FailedRunReportsOneDisconnection)
{
    StartIntaro();
    ASSERT_EQ(Construct(FacadeSettings(intaro->Address())), pyx::sOK);
    ASSERT_TRUE(timer.WaitForSchedules(2));
    handler.record.failWith = pyx::eUnspecifiedError;
    ASSERT_TRUE(timer.RunNext());
    ASSERT_TRUE(timer.RunNext());
    EXPECT_EQ(facade->GetStatus(), 0);
    const std::string name = intaro->Address();
    EXPECT_EQ(events.Events(),
              (Strings{"OnConnected(" + name + ")", "OnDisconnected(" + name + ")",
                       "OnConnectionError(" + name + ")", "OnConnected(" + name + ")",
                       "OnDisconnected(" + name + ")", "OnConnectionError(" + name + ")"}));
    EXPECT_EQ(timer.Delays().back(), 10000u);
}

TEST_F(ServerFacadeTest, SchedulingFailureIsReported)
{
    StartIntaro();
    // Schedule 1 is made in Construct and succeeds. Schedule 2 is made by the run itself, after it
    // has connected, when there is no caller left to return an error to, so events have to carry
    // it.
    timer.FailAt(2);
    ASSERT_EQ(Construct(FacadeSettings(intaro->Address())), pyx::sOK);
    ASSERT_TRUE(timer.WaitForSchedules(2));
    // The refused schedule may be counted before its events arrive. The loop gives up after 2000
    // steps of 10 ms, 20 seconds, and the comparison below then fails instead of hanging.
    for (int i = 0; i < 2000 && events.Events().size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string name = intaro->Address();
    EXPECT_EQ(events.Events(), (Strings{"OnConnected(" + name + ")", "OnDisconnected(" + name + ")",
                                        "OnConnectionError(" + name + ")"}));
    EXPECT_EQ(facade->GetStatus(), 0);
}

TEST_F(ServerFacadeTest, ConstructAndShutdownEndAHeldRun)
{
    std::atomic<int> requests{0};
    // The reply is held until TearDown opens release, so an answer from the server cannot be what
    // ends a run in this test.
    Serve([&](const intaro_server::Request&, intaro_server::Reply&) {
        ++requests;
        arrived.Open();
        release.Wait();
    });
    ASSERT_EQ(Construct(FacadeSettings(server->Address())), pyx::sOK);
    // Makes sure the first run is inside its request before Construct is called again.
    ASSERT_TRUE(arrived.Wait());
    ASSERT_EQ(Construct(FacadeSettings(server->Address())), pyx::sOK);
    ASSERT_EQ(Construct(FacadeSettings(server->Address())), pyx::sOK);
    // Gives the replacing runs up to a second to reach the server. The count is not asserted.
    for (int i = 0; i < 100 && requests < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(As<pyx::IShutdown>()->Shutdown(), pyx::sOK);
    // The held run is ended, not waited for: its request would last until
    // the low-speed window (a minute) ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(As<pyx::IShutdown>()->Shutdown(), pyx::sOK);
    facade.reset(); // no run may be left to touch it
    EXPECT_EQ(timer.MostAtOnce(), 1) << "two runs overlapped";
    EXPECT_EQ(events.Events(), Strings{}) << "cancelled runs report nothing";
}

// Initialize is a connection test: even a success leaves the status at 0 and schedules nothing.
TEST_F(ServerFacadeTest, InitializeTestsTheTrimmedAddressAndChangesNothing)
{
    StartIntaro();
    struct Case
    {
        std::string address;
        pyx::result_t result;
    };
    // Blanks, tabs and line ends around the address are dropped. An address made of nothing else
    // becomes empty and is refused like the empty one.
    const Case cases[] = {
        {"  " + intaro->Address() + "\r\n", pyx::sOK},
        {"\t" + intaro->Address(), pyx::sOK},
        {" \t\r\n", pyx::eInvalidArgument},
        {"", pyx::eInvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        VcFacadeSettings settings = FacadeSettings(c.address);
        // The server knows the user as admin, so success in the first two cases shows that the
        // name is trimmed as well.
        settings.userName = " admin\n";
        settings.authType = 0;
        EXPECT_EQ(facade->Initialize(settings), c.result);
        EXPECT_EQ(facade->GetStatus(), 0);
    }
    EXPECT_TRUE(services.tracer.Contains(
        "(!connectionSettings.address.empty()),(bool) failed: result = false"));
    EXPECT_EQ(timer.Delays().size(), 0u);
}

TEST_F(ServerFacadeTest, SettingsComeOnlyFromConstruct)
{
    StartIntaro();
    const VcFacadeSettings given = FacadeSettings(intaro->Address());
    ASSERT_EQ(Construct(given), pyx::sOK);
    VcFacadeSettings other = FacadeSettings("elsewhere");
    EXPECT_EQ(As<IVcFacadeSettings>()->SetSettings(&other), pyx::eNotSupported);
    VcFacadeSettings read;
    ASSERT_EQ(As<IVcFacadeSettings>()->GetSettings(&read), pyx::sOK);
    EXPECT_EQ(vzm_test::S(read.address), intaro->Address());
    vzm::vcenter::facade::ICustomFieldsManager* manager = nullptr;
    EXPECT_EQ(facade->GetCustomFieldsManager(&manager), pyx::eNotImplemented);
}

TEST_F(ServerFacadeTest, ProtectionInfoNeedsAConnectedInfrastructure)
{
    StartIntaro();
    pyx::objptr_t<vzm::IVmProtectionInfo> info = As<vzm::IVmProtectionInfo>();
    vzm::VmProtectionInfoList list;
    EXPECT_EQ(info->SetVmProtectionInfoList("svm-1", list), pyx::eUnknownException)
        << "no client yet";
    // Found by asking the server when no run has found it yet.
    timer.FailAt(1);
    // Refusing the very first schedule keeps a run from starting, but the client is there once
    // Construct has returned. The push below then has to look up vc-1 itself.
    ASSERT_EQ(Construct(FacadeSettings(intaro->Address())), pyx::eInvalidState);
    list.push_back(vzm::VmProtectionInfo());
    list[0].id = "vm-7";
    EXPECT_EQ(info->SetVmProtectionInfoList("svm-1", list), pyx::sOK);
    EXPECT_NE(intaro->PushedProtectionInfo("vc-1").find("vm-7"), std::string::npos);
}

// An id is data, not path syntax. In a/b?c a raw slash would add a segment and a raw question mark
// would start the query, so they become %2F and %3F.
TEST(InfrastructurePath, EachValueIsOneSegment)
{
    vzm::InfrastructureListItem item;
    item.type = "vsphere";
    item.id = "a/b?c";
    EXPECT_EQ(vzm::VzmServerClient::InfrastructurePath(item),
              pyx::string16_t(u"im/vsphere/a%2Fb%3Fc/"));
}

} // namespace
