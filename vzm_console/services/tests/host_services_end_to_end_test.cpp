// The host's services that the plug-in folder's manifests name, started the
// way the plug-in starts its base services (the four manifests of a copy of
// the build's plug-in folder) and reached only through the service locator,
// as the component modules reach them: the timer and the worker pools run
// runnables, the HTTP client factory's client gets an answer from a local
// HTTPS server, and infra_manager's vCenter facade, made by its class id,
// connects through the registered vCenter connector and fills the store.
#include "services/tests/services_fixture.h"

#include <base_services.h>
#include <framework/services/base_services_settings.h>
#include <infra_manager/ivc_facade.h>
#include <intaro_server/https_server.h>
#include <inventory/iinventory_manager.h>
#include <network_services/http_client.h>

#include <pyx/memio.h>
#include <pyx/objclient.h>
#include <pyx/object.h>
#include <pyx/threadpool.h>
#include <testsupport/temp_env.h>
#include <testsupport/test_certificates.h>
#include <win32/module.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using pyx::objptr_t;

// Widens each byte to one character, which is right only for ASCII text; a UTF-8 sequence would
// come out as several wrong characters.
pyx::string16_t P16(const std::string& ascii)
{
    return pyx::string16_t(ascii.begin(), ascii.end());
}

// Tests the condition every 10 ms for up to 20 seconds. The condition is tried before the deadline
// is looked at, so one that already holds returns at once. It runs on the calling thread, so
// whatever it reads from objects used by other threads must be atomic or guarded.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The modules the manifests of `folder` name, in order.
std::vector<std::string> NamedModules(const std::string& folder)
{
    std::vector<std::string> modules;
    // The same four names, in the same order, as the list SetUp hands to the service manager; a
    // manifest added there has to be added here, or its modules are not checked in TearDown. A
    // file that cannot be opened gives no lines and so no modules.
    for (const char* manifest : {"main.pyxsm", "probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"}) {
        std::ifstream in(folder + "/" + manifest);
        for (std::string line; std::getline(in, line);) {
            // Drops a trailing comment. Without a '#', find gives npos and substr keeps the whole
            // line. For example "module a.so # note" leaves the words "module" and "a.so", while a
            // blank or comment-only line fails the extraction below and is passed over.
            std::istringstream words(line.substr(0, line.find('#')));
            std::string keyword, path;
            if (words >> keyword >> path && keyword == "module")
                modules.push_back(path);
        }
    }
    return modules;
}

// Counts its runs and returns a value of its own, 0x1234, so that a test can tell that a job's
// result really came from Run.
class CountingRunnable : public pyx::ObjectRootEx<pyx::NoServiceStrategy>, public pyx::IRunnable
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IRunnable>;
    pyx::result_t Run() override
    {
        ++runs;
        return 0x1234;
    }
    // Atomic because Run is called on a service's thread while the test polls the count.
    std::atomic<int> runs{0};
};

// Records how a request ended. Both fields start at 0, so a status still at 0 after the wait means
// that OnResponse was not called.
class Callback : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                 public network_services::IAsyncHttpRequestCallback
{
public:
    using Interfaces = pyx::InterfaceList<network_services::IAsyncHttpRequestCallback>;
    pyx::result_t OnResponse(network_services::IAsyncHttpRequest*,
                             const network_services::HttpResponse& response) override
    {
        status = response.status;
        return 0;
    }
    pyx::result_t OnError(network_services::IAsyncHttpRequest*, pyx::result_t code) override
    {
        error = code;
        return 0;
    }
    std::atomic<int> status{0};
    std::atomic<pyx::result_t> error{0};
};

// Creates a counted object and returns it held. The check is an EXPECT because the fatal ASSERT
// macros work only in functions that return void; after a failure the test goes on with whatever
// pointer CreateObject left.
template <class T> objptr_t<T> Make()
{
    using Wrapped = pyx::Object<T, pyx::SimpleObjectFactory>;
    Wrapped* object = nullptr;
    EXPECT_EQ(Wrapped::CreateObject(&object), 0);
    objptr_t<T> held;
    held.Attach(object);
    return held;
}

class HostServicesEndToEnd : public ::testing::Test
{
protected:
    // Everything on disk and in the environment has to be in place before InitBaseServices, which
    // loads the modules. The fatal checks only leave this method: the framework then skips the
    // test body but still calls TearDown.
    void SetUp() override
    {
        // The vCenter the connector serves; its folder is named before the
        // service manager makes the connector.
        testsupport::WriteFile(vcenter / "vcenter.txt",
                               "address=vc.example\nuser=admin\npassword=s3cret\nuuid=UUID-1\n");
        // A small tree in which each parent stands above its children. The facade test waits for
        // the last entry, vm-1, to show up in the inventory store.
        testsupport::WriteFile(vcenter / "objects.txt",
                               "vcenter vc uuid=UUID-1 name=vc\n"
                               "folder group-d1 parent=vc\n"
                               "datacenter dc-1 parent=group-d1 hostFolder=group-h1\n"
                               "folder group-h1 parent=dc-1\n"
                               "folder group-v1 parent=dc-1\n"
                               "cluster domain-c1 parent=group-h1\n"
                               "host host-1 parent=domain-c1\n"
                               "pool resgroup-1 parent=domain-c1 root=1\n"
                               "vm vm-1 parent=group-v1 pool=resgroup-1 name=one\n");
        // Copied, not linked: the service manager refuses modules reached
        // through links that lead out of its folder.
        folder = temp / "plugin";
        // With these options a symbolic link in the source is followed and its target copied, so
        // the new folder holds real files.
        fs::copy(VZM_PLUGIN_DIR, folder, fs::copy_options::recursive);
        // Both storage files named below live in this folder, so it is made before the services
        // start.
        fs::create_directories(folder + "/pyxsm");

        framework::services::BaseServicesSettings settings;
        settings.baseFolder = P16(folder);
        for (const char* manifest :
             {"main.pyxsm", "probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"})
            settings.manifests.push_back(P16(folder + "/" + manifest));
        settings.settingsStorage = {P16(folder + "/pyxsm/vzm_console_settings.kvdb"), false};
        settings.persistentStorage = {P16(folder + "/pyxsm/vzm_console_persistent_storage.kvdb"),
                                      false};
        settings.traceLevel = 300;
        settings.traceFilePath = P16(folder + "/trace.");
        m_settings = settings;
        framework::services::InitBaseServices(m_settings);
        ASSERT_NE(nullptr, GetServiceLocator());
        // Set only once the locator exists, so that TearDown does not free services that never
        // came up.
        m_started = true;
    }

    // Runs after the test body, when the interface pointers held in its locals are gone. The
    // modules are looked up by their path in the temporary copy, so a module of the same name
    // loaded from another folder does not count.
    void TearDown() override
    {
        if (!m_started)
            return;
        framework::services::FreeBaseServices();
        for (const std::string& module : NamedModules(folder))
            EXPECT_EQ(nullptr, win32::FindLoadedModule((folder + "/" + module).c_str(), false))
                << module << " is still loaded";
    }

    testsupport::TempUserEnvironment user;
    servicestest::ScopedEnvironment environment;
    testsupport::TempFolder temp;
    testsupport::TempFolder vcenter;
    // Members are built in declaration order, and this one reads the path of the vcenter folder,
    // so it has to stay below it.
    testsupport::ScopedEnv fixture{"VZM_VCENTER_CONNECTOR_FIXTURE", vcenter.Path()};
    // As the plug-in sets it before the modules are loaded.
    testsupport::ScopedEnv reconnect{"VCENTER_RECONNECT", "1"};
    std::string folder;

private:
    framework::services::BaseServicesSettings m_settings;
    bool m_started = false;
};

TEST_F(HostServicesEndToEnd, TheTimerAndTheWorkerPoolsRunRunnables)
{
    const auto timer = pyx::GetInterface<pyx::ITimerService>(GetServiceLocator());
    ASSERT_TRUE(timer);
    const objptr_t<CountingRunnable> once = Make<CountingRunnable>();
    ASSERT_EQ(pyx::sOK, timer->ScheduleOnce(once.get(), 1));
    // Asks for exactly one run, so a runnable that ran twice between two polls would make the wait
    // time out.
    EXPECT_TRUE(WaitFor([&] { return once->runs == 1; }));
    EXPECT_EQ(pyx::eNotFound, timer->Unschedule(once.get())) << "a single run is not kept";

    const auto factory = pyx::GetInterface<pyx::IThreadPoolFactory>(GetServiceLocator());
    ASSERT_TRUE(factory);
    pyx::ThreadPoolSettings settings;
    settings.maxThreads = 2;
    objptr_t<pyx::IWorkerPool> pool;
    ASSERT_EQ(pyx::sOK, factory->CreatePool(&settings, nullptr, pool.Ref()));
    const objptr_t<CountingRunnable> work = Make<CountingRunnable>();
    objptr_t<pyx::IJob> job;
    ASSERT_EQ(pyx::sOK, pool->Submit(work.get(), job.Ref()));
    ASSERT_EQ(pyx::sOK, job->Wait(20000));
    // Starts at a value that Run does not return, so 0x1234 below can only have been written by
    // GetResult. The job was waited for first, so its result is ready.
    pyx::result_t result = 0;
    EXPECT_EQ(pyx::sOK, job->GetResult(&result));
    EXPECT_EQ(0x1234, result);
    // The pool is declared before the runnable and the job and would be destroyed after them, so
    // it is stopped here while both still exist.
    EXPECT_EQ(pyx::sOK, pool->Stop());
}

TEST_F(HostServicesEndToEnd, TheHttpClientGetsAnAnswer)
{
    const testsupport::TestCertificates& certificates = testsupport::TestCertificates::Shared();
    ASSERT_TRUE(certificates.Ok());
    // Read when a client is made.
    testsupport::ScopedEnv trust("VZM_NETWORK_SERVICES_CA_FILE", certificates.CaFile());
    intaro_server::ServerOptions options;
    options.certificateChainFile = certificates.ChainFile(testsupport::TestCertificates::kLeaf);
    options.keyFile = certificates.KeyFile(testsupport::TestCertificates::kLeaf);
    // Answers each request with 204, a success status without a body. It differs from the usual
    // 200, so finding it in the callback shows that the reply came from this handler.
    intaro_server::HttpsServer server(
        options,
        [](const intaro_server::Request&, intaro_server::Reply& reply) { reply.status = 204; });

    const auto factory =
        pyx::GetInterface<network_services::IHttpClientFactory>(GetServiceLocator());
    ASSERT_TRUE(factory);
    objptr_t<network_services::IAsyncHttpClient> client;
    ASSERT_EQ(pyx::sOK, factory->CreateClient(client.Ref()));
    // The memory IO objects are given the addresses of these strings. Being declared first, the
    // strings are destroyed last and outlive them.
    pyx::types::string8_t body, answer;
    objptr_t<pyx::IIO> bodyIo, answerIo;
    ASSERT_EQ(pyx::sOK, pyx::memory_io::CreateMemoryIO(&body, bodyIo.Ref()));
    ASSERT_EQ(pyx::sOK, pyx::memory_io::CreateMemoryIO(&answer, answerIo.Ref()));
    const objptr_t<Callback> callback = Make<Callback>();
    const pyx::string16_t url = P16("https://" + server.Address() + "/x");
    const int32_t method = network_services::kHttpGet;
    objptr_t<network_services::IAsyncHttpRequest> request;
    ASSERT_EQ(pyx::sOK,
              client->SendAsync(url.c_str(), network_services::HttpRequestSettings(), &method,
                                bodyIo.get(), answerIo.get(), callback.get(), request.Ref()));
    // The callback is read right after this without polling, so the test relies on Wait returning
    // only when the callback has been called.
    ASSERT_EQ(pyx::sOK, request->Wait());
    EXPECT_EQ(0, callback->error.load());
    EXPECT_EQ(204, callback->status.load());
    // The request and then the client are let go while the server still runs; left to the end of
    // the scope, they would outlive Stop.
    request.reset();
    client.reset();
    server.Stop();
}

TEST_F(HostServicesEndToEnd, TheVCenterFacadeConnectsThroughTheConnector)
{
    using vzm::vcenter::facade::IVcFacade;
    using vzm::vcenter::facade::IVcFacadeConstruct;
    constexpr pyx::clsid_t kVCenterFacade = 0x8A210A0Du;
    objptr_t<IVcFacade> facade;
    // The class id passed with the interface id selects the implementation, unlike the lookups by
    // interface alone used for the other services.
    ASSERT_EQ(pyx::sOK,
              GetServiceLocator()->GetInterface(IVcFacade::IID, kVCenterFacade, facade.Ref()));
    objptr_t<IVcFacadeConstruct> construct;
    // The facade comes without connection settings. This second interface of the same object takes
    // them, and Construct has to succeed before the status is worth waiting for.
    ASSERT_EQ(pyx::sOK, facade->QueryInterface(IVcFacadeConstruct::IID, construct.Ref()));
    vzm::vcenter::facade::VcFacadeSettings settings;
    // Address, user and password repeat what SetUp wrote to vcenter.txt and have to change
    // together with it.
    settings.address = "vc.example";
    settings.userName = "admin";
    settings.password = "s3cret";
    ASSERT_EQ(pyx::sOK, construct->Construct(&settings));
    EXPECT_TRUE(WaitFor([&] { return facade->GetStatus() == 0; })) << facade->GetStatus();

    const auto manager = pyx::GetInterface<vzm::inventory::IInventoryManager>(GetServiceLocator());
    ASSERT_TRUE(manager);
    // The store is filled in the background, so a failing call or a list without vm-1 counts as
    // "not yet" and is tried again. The inventory and the ids are fetched anew at each poll, so a
    // later attempt does not look at an old result.
    EXPECT_TRUE(WaitFor([&] {
        objptr_t<vzm::inventory::IInventory> inventory;
        pyx::types::vector_t<pyx::types::string8_t> ids;
        if (PYX_FAILED(manager->GetFullInventory(inventory.Ref())) ||
            PYX_FAILED(inventory->GetAllMobIds(ids)))
            return false;
        for (const auto& id : ids)
            if (std::string(id.c_str(), id.size()) == "vm-1")
                return true;
        return false;
    })) << "the synchronizer's objects reach the store";
    // Without these resets the inventory manager, declared later, would be released before the
    // facade.
    construct.reset();
    facade.reset();
}

} // namespace
