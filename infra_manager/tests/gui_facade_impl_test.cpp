// The GUI facade against the integration server's stand-in, with the server
// handler played by a fake that records its transactions.
#include "gui_facade_impl.h"

#include "facade_settings.h"
#include "fake_batch_handler.h"
#include "rest_fixture.h"

#include <intaro_server/intaro_server.h>

#include <pyx/results.h>

#include <chrono>
#include <thread>

namespace {

using facadetest::ScopedFakeBatchHandler;
using vzm::vcenter::facade::IVcFacadeConstruct;
using vzm::vcenter::facade::IVcFacadeSettings;
using vzm::vcenter::facade::IVcGuiFacade;
using vzm::vcenter::facade::VcFacadeSettings;
using vzm::vcenter::facade::VcGuiFacadeImpl;
using vzm_test::S;

using Facade = pyx::Object<VcGuiFacadeImpl, pyx::LocatorObjectFactory>;

// Runs the facade against a local server that serves the single infrastructure "vc-1" with
// scripted inventory batches. The fixture creates the facade without a client; Construct or
// SetSettings has to supply one before server calls can work. BuildInventory then goes through
// list, info and inventory, and the batches end in the fake handler, whose record shows how many
// transactions were run. Shutdown takes the client away again, also under a running call.
constexpr const char* kPassword = "s3cret";

class GuiFacadeTest : public vzm_test::RestEnvironment
{
protected:
    void SetUp() override
    {
        RestEnvironment::SetUp();
        Facade* created = nullptr;
        ASSERT_EQ(Facade::CreateObject(&services.locator, &created), pyx::sOK);
        // The object implements several interfaces. The fixture holds this one, and the helpers
        // below reach the others through QueryInterface.
        facade.Attach(static_cast<IVcGuiFacade*>(created));
    }
    void TearDown() override
    {
        // Released before the trace is searched, so that anything traced during destruction is
        // covered by the password check as well.
        facade.reset();
        EXPECT_FALSE(services.tracer.Contains(kPassword)) << "a password reached the trace";
        RestEnvironment::TearDown();
    }

    // The two lists run in parallel: every test passes one version for each batch. Empty lists do
    // for tests that never ask for the inventory.
    void StartIntaro(std::vector<std::string> batches, std::vector<std::string> versions)
    {
        intaro_server::ServerOptions tls;
        tls.certificateChainFile = certificates.ChainFile(testsupport::TestCertificates::kLeaf);
        tls.keyFile = certificates.KeyFile(testsupport::TestCertificates::kLeaf);
        intaro_server::IntaroOptions options;
        options.user = "admin";
        options.password = kPassword;
        // When a test calls this again, the new server is constructed before the assignment
        // destroys the previous one, so a facade must be given the new address afterwards.
        intaro = std::make_unique<intaro_server::IntaroServer>(tls, options);
        intaro_server::InfrastructureEntry entry;
        entry.id = "vc-1";
        entry.name = "vCenter one";
        entry.serverId = "srv-1";
        intaro->AddInfrastructure(entry);
        intaro->SetInventoryBatches("vc-1", std::move(batches), std::move(versions));
    }

    // User and password must match the options in StartIntaro, and uuid its entry id. The locale
    // and infoProvider values are there to be read back by the settings test.
    VcFacadeSettings FacadeSettings(const std::string& address) const
    {
        VcFacadeSettings settings;
        settings.address = address.c_str();
        settings.userName = "admin";
        settings.password = kPassword;
        settings.uuid = "vc-1";
        settings.locale = "de";
        settings.infoProvider = 2;
        return settings;
    }

    pyx::result_t Construct(const VcFacadeSettings& settings)
    {
        pyx::objptr_t<IVcFacadeConstruct> construct;
        // EXPECT and not ASSERT here and in the helpers below: ASSERT returns without a value,
        // which does not compile in a function with a result.
        EXPECT_EQ(facade->QueryInterface(IVcFacadeConstruct::IID, construct.Ref()), pyx::sOK);
        return construct->Construct(&settings);
    }
    pyx::objptr_t<IVcFacadeSettings> SettingsOf()
    {
        pyx::objptr_t<IVcFacadeSettings> settings;
        EXPECT_EQ(facade->QueryInterface(IVcFacadeSettings::IID, settings.Ref()), pyx::sOK);
        return settings;
    }
    pyx::result_t ShutdownFacade()
    {
        pyx::objptr_t<pyx::IShutdown> shutdown;
        EXPECT_EQ(facade->QueryInterface(pyx::IShutdown::IID, shutdown.Ref()), pyx::sOK);
        return shutdown->Shutdown();
    }

    // Lists, describes and builds the inventory of "vc-1".
    pyx::result_t BuildInventory(pyx::objptr_t<vzm::inventory::IInventory>& inventory)
    {
        pyx::types::vector_t<vzm::InfrastructureListItem> list;
        EXPECT_EQ(facade->GetInfrastructureList(list), pyx::sOK);
        // Keeps list[0] below from being read on an empty list, for instance when the listing
        // itself failed.
        if (list.size() != 1)
            return pyx::eUnexpected;
        vzm::InfrastructureInfo info;
        // GetInventory takes the info filled here, so the three calls have to stay in this order.
        EXPECT_EQ(facade->GetInfrastructureInfo(list[0], info), pyx::sOK);
        return facade->GetInventory(list[0], info, inventory.Ref());
    }

    intaro_server::InventoryShape SmallShape() const
    {
        intaro_server::InventoryShape shape;
        shape.datacenters = 1;
        shape.clusters = 2;
        shape.hosts = 3;
        shape.resourcePools = 2;
        shape.folders = 4;
        shape.vms = 20;
        return shape;
    }

    // Members are destroyed in reverse order, so the fake factory stays installed until the facade
    // and the server are gone.
    ScopedFakeBatchHandler handler;
    std::unique_ptr<intaro_server::IntaroServer> intaro;
    pyx::objptr_t<IVcGuiFacade> facade;
};

TEST_F(GuiFacadeTest, WithoutClientEveryCallIsRefused)
{
    vzm::InfrastructureListItem item;
    vzm::InfrastructureInfo info;
    pyx::types::vector_t<vzm::InfrastructureListItem> list;
    pyx::types::vector_t<vzm::vcenter::facade::nsx::NsxSecurityGroupInfo> groups;
    pyx::types::vector_t<vzm::vcenter::facade::nsx::NsxServiceProfile> profiles;
    vzm::vcenter::facade::nsx::NsxSecurityGroupInfo group;
    vzm::TenantsInfoUpdates updates;
    vzm::TenantInventory tenants;
    pyx::objptr_t<vzm::inventory::IInventory> inventory;
    // No Construct has run, so there is no client. The default-made items are good enough because
    // the calls are refused before their content could matter.
    const pyx::result_t results[] = {
        facade->GetInfrastructureList(list),
        facade->GetInfrastructureInfo(item, info),
        facade->GetInventory(item, info, inventory.Ref()),
        facade->GetSecurityGroups(item, true, groups),
        facade->GetNsxServiceProfiles(item, true, profiles),
        facade->GetSecurityGroupInfo(item, "g", group),
        facade->GetTenantsInfoUpdates(item, u"svm", u"1", updates),
        facade->GetTenantInventory(u"w1", tenants),
    };
    for (pyx::result_t r : results)
        EXPECT_EQ(r, pyx::eNotInitialized);
    EXPECT_TRUE(services.tracer.Contains("[intaro gui_facade] "));
    EXPECT_TRUE(services.tracer.Contains("Can't get VzmServerClient"));

    // Cleared so that the next search can only match text traced by the argument check.
    services.tracer.Clear();
    // There is still no client, yet the answer is eInvalidArgument and not eNotInitialized: the
    // null out pointer is checked first.
    EXPECT_EQ(facade->GetInventory(item, info, nullptr), pyx::eInvalidArgument);
    EXPECT_TRUE(services.tracer.Contains("(inventory != 0),(bool) failed: result = false"));
    pyx::objptr_t<IVcFacadeConstruct> construct;
    ASSERT_EQ(facade->QueryInterface(IVcFacadeConstruct::IID, construct.Ref()), pyx::sOK);
    EXPECT_EQ(construct->Construct(nullptr), pyx::eInvalidArgument);
    EXPECT_EQ(SettingsOf()->SetSettings(nullptr), pyx::eInvalidArgument);
    EXPECT_EQ(SettingsOf()->GetSettings(nullptr), pyx::eInvalidArgument);
    EXPECT_TRUE(services.tracer.Contains("(settings != 0),(bool) failed: result = false"));

    void* other = nullptr;
    EXPECT_EQ(facade->QueryInterface(0x3519B31Bu, &other), pyx::eInterfaceNotSupported);
}

TEST(FacadeSettingsMapping, CheckModeDecidesCertificateAndIgnoreMark)
{
    struct Case
    {
        int32_t checkMode;
        const char* certificate;
        int32_t restCheckMode;
        bool ignore;
    };
    // The settings carry "PEM" in each case, and the mode decides what becomes of it. Mode 0 drops
    // the certificate. Mode 1 passes it on and marks errors as ignored. Mode 2 passes it on too,
    // but the REST client gets mode 0 and nothing is ignored.
    const Case cases[] = {
        {0, "", 0, false},
        {1, "PEM", 1, true},
        {2, "PEM", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checkMode);
        VcFacadeSettings settings;
        settings.address = "host";
        settings.userName = "u";
        settings.password = "p";
        settings.certificate = "PEM";
        settings.checkMode = c.checkMode;
        settings.authType = 1;
        const vzm::RestClientSettings rest = vzm::vcenter::facade::MakeRestClientSettings(settings);
        EXPECT_EQ(S(rest.certificate), c.certificate);
        EXPECT_EQ(rest.checkMode, c.restCheckMode);
        EXPECT_EQ(rest.authType, 1);
        EXPECT_EQ(S(rest.address), "host");
        EXPECT_EQ(S(rest.password), "p");
        EXPECT_EQ(vzm::vcenter::facade::IgnoresCertificateErrors(c.checkMode), c.ignore);
    }
}

TEST_F(GuiFacadeTest, SettingsAreKeptAsGivenAndReplaceTheClient)
{
    StartIntaro({intaro_server::GenerateFirstBatch(SmallShape(), "1", false)}, {"1"});
    // Nothing answers at this address, yet Construct succeeds: an unreachable server shows only at
    // the first request, which the failing list call below proves.
    VcFacadeSettings first = FacadeSettings("127.0.0.1:1");
    ASSERT_EQ(Construct(first), pyx::sOK);
    VcFacadeSettings read;
    ASSERT_EQ(SettingsOf()->GetSettings(&read), pyx::sOK);
    EXPECT_EQ(S(read.uuid), "vc-1");
    EXPECT_EQ(S(read.locale), "de");
    EXPECT_EQ(read.infoProvider, 2);
    pyx::types::vector_t<vzm::InfrastructureListItem> list;
    EXPECT_TRUE(PYX_FAILED(facade->GetInfrastructureList(list))) << "nothing listens there";

    // The second client talks to the server.
    VcFacadeSettings second = FacadeSettings(intaro->Address());
    // With mode 0 the certificate is left out of the REST client's settings, as the mapping test
    // shows. It must still come back unchanged from GetSettings.
    second.certificate = "kept";
    second.checkMode = 0;
    ASSERT_EQ(SettingsOf()->SetSettings(&second), pyx::sOK);
    EXPECT_EQ(facade->GetInfrastructureList(list), pyx::sOK);
    EXPECT_EQ(list.size(), 1u);

    // A client that cannot be made keeps settings and client as they were.
    services.locator.Withdraw(network_services::IHttpClientFactory::IID);
    VcFacadeSettings third = FacadeSettings("127.0.0.1:2");
    // Making the client needs the HTTP client factory, which the locator no longer has. The new
    // settings may be stored only once the client exists, or address and client would disagree.
    EXPECT_TRUE(PYX_FAILED(SettingsOf()->SetSettings(&third)));
    ASSERT_EQ(SettingsOf()->GetSettings(&read), pyx::sOK);
    EXPECT_EQ(S(read.address), intaro->Address());
    EXPECT_EQ(S(read.certificate), "kept");
    // Emptied first, so that the size of 1 below comes from this call and not from the earlier
    // one.
    list.clear();
    EXPECT_EQ(facade->GetInfrastructureList(list), pyx::sOK);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(GuiFacadeTest, ShutdownTwiceThenRefused)
{
    StartIntaro({}, {});
    ASSERT_EQ(Construct(FacadeSettings(intaro->Address())), pyx::sOK);
    EXPECT_EQ(ShutdownFacade(), pyx::sOK);
    // A second shutdown finds no client left and still has to succeed.
    EXPECT_EQ(ShutdownFacade(), pyx::sOK);
    pyx::types::vector_t<vzm::InfrastructureListItem> list;
    // The same answer as before Construct: a facade that was shut down counts as one without a
    // client.
    EXPECT_EQ(facade->GetInfrastructureList(list), pyx::eNotInitialized);
}

TEST_F(GuiFacadeTest, TenantUpdatesWithoutNewsAnswerOne)
{
    StartIntaro({}, {});
    ASSERT_EQ(Construct(FacadeSettings(intaro->Address())), pyx::sOK);
    pyx::types::vector_t<vzm::InfrastructureListItem> list;
    ASSERT_EQ(facade->GetInfrastructureList(list), pyx::sOK);
    ASSERT_EQ(list.size(), 1u);
    vzm::TenantsInfoUpdates updates;
    // No mappings are set for "vc-1" yet. That is answered with the success code sFalse, so a
    // PYX_FAILED check alone would not tell it from news.
    EXPECT_EQ(facade->GetTenantsInfoUpdates(list[0], u"svm-1", u"", updates), pyx::sFalse);
    // The change list is empty, but a mappings document with a version is enough to turn the
    // answer into sOK.
    intaro->SetMappings("vc-1", "<mappings version=\"9\"><changes/></mappings>");
    EXPECT_EQ(facade->GetTenantsInfoUpdates(list[0], u"svm-1", u"", updates), pyx::sOK);
}

TEST_F(GuiFacadeTest, InventoryIsOneTransactionOverAllBatches)
{
    const auto shape = SmallShape();
    // A delta with no changes. It serves both as a harmless last batch and as the only batch of a
    // build.
    const std::string empty = intaro_server::GenerateDelta(shape, 0, 1, "5", false);
    struct Case
    {
        const char* name;
        std::vector<std::string> batches;
        std::vector<std::string> versions;
        // eUnknownException is a marker here: the loop below then accepts any failure code, as for
        // the broken XML.
        pyx::result_t result;
        size_t batchesHandled; // 0: no transaction
        bool inventory;
    };
    // The facade gathers the batches first and calls the handler once. Four polls thus record {4},
    // not {1, 1, 1, 1}. A broken third batch, or a second one that repeats version "1", ends the
    // build before the handler is reached, so the good batches ahead of it are dropped too. A lone
    // empty batch does reach the handler, which returns no inventory, and the facade answers
    // eInvalidResult.
    const Case cases[] = {
        {"four polls",
         {intaro_server::GenerateFirstBatch(shape, "1", true),
          intaro_server::GenerateDelta(shape, 3, 2, "2", true),
          intaro_server::GenerateDelta(shape, 3, 3, "3", true),
          intaro_server::GenerateDelta(shape, 2, 4, "4", false)},
         {"1", "2", "3", "4"},
         pyx::sOK,
         4,
         true},
        {"empty last batch",
         {intaro_server::GenerateFirstBatch(shape, "1", true), empty},
         {"1", "5"},
         pyx::sOK,
         2,
         true},
        {"only an empty batch", {empty}, {"5"}, pyx::eInvalidResult, 1, false},
        {"broken third batch",
         {intaro_server::GenerateFirstBatch(shape, "1", true),
          intaro_server::GenerateDelta(shape, 3, 2, "2", true), "<updates"},
         {"1", "2", "3"},
         pyx::eUnknownException,
         0,
         false},
        {"version stands still",
         {intaro_server::GenerateFirstBatch(shape, "1", true),
          intaro_server::GenerateDelta(shape, 3, 2, "1", true)},
         {"1", "2"},
         pyx::eInvalidResult,
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One record serves all cases, so it has to start from zero each time.
        handler.record.Reset();
        StartIntaro(c.batches, c.versions);
        // The facade is the same in every case; constructing it again replaces the client with one
        // for the new server.
        ASSERT_EQ(Construct(FacadeSettings(intaro->Address())), pyx::sOK);
        pyx::objptr_t<vzm::inventory::IInventory> inventory;
        const pyx::result_t result = BuildInventory(inventory);
        if (c.result == pyx::eUnknownException)
            EXPECT_TRUE(PYX_FAILED(result)) << std::hex << result;
        else
            EXPECT_EQ(result, c.result);
        EXPECT_EQ(bool(inventory), c.inventory);
        if (c.batchesHandled == 0) {
            EXPECT_TRUE(handler.record.batchesPerTransaction.empty());
        } else {
            // A vector with one element: one transaction that held batchesHandled batches.
            EXPECT_EQ(handler.record.batchesPerTransaction, std::vector<size_t>{c.batchesHandled});
            EXPECT_EQ(handler.record.fullFlags, std::vector<bool>{true});
        }
        EXPECT_EQ(handler.record.commits, c.inventory ? 1u : 0u);
    }
}

TEST_F(GuiFacadeTest, HandlerFailureCommitsNothing)
{
    StartIntaro({intaro_server::GenerateFirstBatch(SmallShape(), "1", false)}, {"1"});
    ASSERT_EQ(Construct(FacadeSettings(intaro->Address())), pyx::sOK);
    // Set after the fixture has reset the record and before the build. The handler then throws a
    // SystemException, and the facade must return its code and not let the exception out.
    handler.record.failWith = pyx::eUnspecifiedError;
    pyx::objptr_t<vzm::inventory::IInventory> inventory;
    EXPECT_EQ(BuildInventory(inventory), pyx::eUnspecifiedError);
    EXPECT_FALSE(inventory);
    EXPECT_EQ(handler.record.commits, 0u);
}

TEST_F(GuiFacadeTest, ShutdownCancelsAHeldInventoryBuild)
{
    // Reports that a request has come in, then holds the reply back, so the client's call stays
    // open until release is opened.
    Serve([&](const intaro_server::Request&, intaro_server::Reply&) {
        arrived.Open();
        release.Wait();
    });
    ASSERT_EQ(Construct(FacadeSettings(server->Address())), pyx::sOK);
    pyx::result_t code = 0;
    std::thread caller([&] {
        // Item and info are filled in by hand because this server would hold the list and info
        // requests as well.
        vzm::InfrastructureListItem item;
        item.id = "vc-1";
        item.type = "vsphere";
        vzm::InfrastructureInfo info;
        info.rootId = "group-d1";
        pyx::objptr_t<vzm::inventory::IInventory> inventory;
        code = facade->GetInventory(item, info, inventory.Ref());
    });
    // Only now is the request known to be in flight. A shutdown before that would test the refusal
    // of a new call, not the cancelling of a running one.
    ASSERT_TRUE(arrived.Wait());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ShutdownFacade(), pyx::sOK);
    // The join also makes the caller's write to code visible here, so a plain variable is enough.
    caller.join();
    // Ended by the shutdown, long before the transport's low-speed window
    // (a minute) would have ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(code, pyx::eOperationCancelled);
    // Opened only after the caller has ended, so a server reply cannot have been what ended the
    // call. It also lets the held request finish before the fixture is taken down.
    release.Open();
}

} // namespace
