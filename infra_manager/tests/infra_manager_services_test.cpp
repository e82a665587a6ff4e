// infra_manager.so under the real service manager with its own manifest:
// the reporters of the facades share one registered controller, which
// announces through the registered dispatcher to its subscribers; and with
// the inventory module beside it, both facades build an inventory through
// the module's own server handler.
#include "facade_test_support.h"
#include "rest_fixture.h"

#include <testsupport/test_root.h>

#include <framework/services/base_services_settings.h>
#include <infra_manager/ifacade_events_controller.h>
#include <infra_manager/ishutdown.h>
#include <infra_manager/ivc_facade.h>
#include <infra_manager/ivc_gui_facade.h>
#include <infra_manager/ivm_protection_info.h>
#include <intaro_server/intaro_server.h>
#include <inventory/iinventory_manager.h>
#include <pyx_host/thread_services.h>

#include <framework/services/iservice_manager.h>
#include <pyx/module.h>
#include <pyx/objclient.h>
#include <win32/module.h>

#include <testsupport/temp_env.h>
#include <testsupport/text.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>

namespace {

using framework::services::BaseServicesSettings;
using pyx::objptr_t;
using testsupport::ReadFile;
using testsupport::U16;
using testsupport::WriteFile;
using namespace vzm::vcenter::facade;

// Starts the service manager from four manifests, then looks services up through the root. Two
// lookups of the controller must give one pointer, and the same error reported through both must
// reach the subscriber as one event.
TEST(InfraManagerServices, OneControllerAnnouncesThroughTheDispatcher)
{
    // Declared first, so the folder with the copied modules and the persistent store is removed
    // after the other locals are gone.
    testsupport::TempFolder temp;
    const std::string plugin = temp / "plugin";
    ASSERT_EQ(::mkdir(plugin.c_str(), 0700), 0);
    // The manifest written below names its module by bare file name, and baseFolder points at this
    // folder, so the binaries are copied next to the manifests.
    for (const char* file : {"infra_manager_schema.so", "infra_manager.so"})
        WriteFile(plugin + "/" + file, ReadFile(std::string(VZM_PLUGIN_DIR) + "/" + file));
    // The module's own lines, without the inventory's that the plug-in
    // folder's manifest adds.
    WriteFile(plugin + "/infra_manager.pyxsm", ReadFile(INFRA_MANAGER_MANIFEST));
    WriteFile(plugin + "/main.pyxsm", "module infra_manager_schema.so\n"
                                      "  class 0x3C765326\n"
                                      "  class 0xB61846D0\n"
                                      "  metainfo 0x3C765326\n");
    // These two are listed in settings.manifests as well, so they have to exist, but they declare
    // no module and no class.
    for (const char* name : {"probe.pyxsm", "vzm.pyxsm"})
        WriteFile(plugin + "/" + name, "# nothing\n");

    win32::ModuleHandle module = win32::LoadModule(BRIXEL_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    // The cast checks nothing: GetObjectFactoryFunction has to match the exported function's real
    // signature.
    auto getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
        win32::GetProcAddress(module, "pyxGetObjectFactory"));
    ASSERT_NE(getFactory, nullptr);

    // The manager and the interfaces below are created against this root, so it has to outlive the
    // inner block.
    brixel_test::TestRoot root;
    BaseServicesSettings settings;
    settings.baseFolder = U16(plugin);
    for (const char* name : {"main.pyxsm", "probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"})
        settings.manifests.push_back(U16(plugin + "/" + name));
    settings.keyValueModulePath = U16(PAIR_VAULT_MODULE_PATH);
    settings.serviceManagerModulePath = U16(BRIXEL_MODULE_PATH);
    settings.persistentStorage.path = U16(temp / "pyxsm/persistent.kvdb");
    settings.persistentStorage.flag = false;

    // Subscribe is given the address of this local, so it stands outside the block that holds the
    // subscription and is unsubscribed before that block ends.
    facadetest::RecordingFacadeEvents sink;
    {
        // The block makes the smart pointers let go before the registry is counted and the module
        // is freed. They go in reverse order of declaration, so the interfaces are released before
        // the manager; a release after FreeModule would run code that is no longer loaded.
        objptr_t<pyx::IObjectFactory> objectFactory;
        ASSERT_EQ(getFactory(&root, pyx::kServiceManagerFactoryClassId, objectFactory.Ref()),
                  pyx::sOK);
        objptr_t<pyx::IServiceManagerFactory> factory;
        ASSERT_EQ(
            objectFactory->CreateInstance(&root, pyx::IServiceManagerFactory::IID, factory.Ref()),
            pyx::sOK);
        // No method of the manager is called. The pointer keeps it alive while its services are
        // looked up through the root.
        objptr_t<pyx::IObject> manager;
        ASSERT_EQ(factory->CreateServiceManager(&root, &settings, manager.Ref()), pyx::sOK)
            << root.tracer.LastText();

        objptr_t<IVcFacadeEventsSubscription> subscription;
        // The test registers no service itself, so a successful lookup here means that the
        // manifests supplied the dispatcher.
        ASSERT_EQ(pyx::GetInterface(&root, subscription.Ref()), pyx::sOK);
        ASSERT_EQ(subscription->Subscribe(&sink), pyx::sOK);
        // Two separate lookups stand for two reporters.
        objptr_t<IFacadeEventsController> first, second;
        ASSERT_EQ(pyx::GetInterface(&root, first.Ref()), pyx::sOK);
        ASSERT_EQ(pyx::GetInterface(&root, second.Ref()), pyx::sOK);
        EXPECT_EQ(first.get(), second.get()) << "one controller for every reporter";

        // The context is set through the first pointer only. The name given here is the one the
        // event must carry.
        first->SetContext(2, pyx::types::string8_t("intaro.example"), false);
        // 0x80000045 does not fit a positive int32_t, hence the cast; as a signed value it is
        // -2147483579.
        first->ReportError(static_cast<int32_t>(0x80000045u));
        second->ReportError(static_cast<int32_t>(0x80000045u));
        // Two reports, one event: the repeat of an error already announced for this context adds
        // nothing.
        EXPECT_EQ(sink.Events(), std::vector<std::string>{"OnAccessDenied(intaro.example)"});

        // Checks just that the interface can be obtained; no subscriber is added to it.
        objptr_t<vzm::IVmProtectionInfoEventsSubscription> vmEvents;
        EXPECT_EQ(pyx::GetInterface(&root, vmEvents.Ref()), pyx::sOK);
        EXPECT_EQ(subscription->Unsubscribe(&sink), pyx::sOK);
    }
    // Counted after the block has released the manager: whatever it registered in the root must
    // have been taken out again.
    EXPECT_EQ(root.registry.Entries(), 0u);
    win32::FreeModule(module);
}

// The host's services that the service manager does not offer itself, in the
// root's registry under keys of the test's own.
constexpr uint32_t kHttpKey = 0x7E570001u;
// Has to differ from kHttpKey, because TearDown withdraws each service by its key alone.
constexpr uint32_t kTimerKey = 0x7E570002u;

// Runs both modules in one service manager against a local TLS server that offers one
// infrastructure in two batches. A test calls Start, constructs a facade with FacadeSettings and
// reads the result with CurrentObjects, which asks the store and not the facade.
class ModuleBuild : public vzm_test::RestEnvironment
{
protected:
    void SetUp() override
    {
        // Comes first, because httpFactory and certificates, used further down, belong to the base
        // fixture.
        RestEnvironment::SetUp();
        plugin = temp / "plugin";
        ASSERT_EQ(::mkdir(plugin.c_str(), 0700), 0);
        for (const char* file : {"inventory_schema.so", "infra_manager_schema.so", "inventory.so",
                                 "infra_manager.so", "infra_manager.pyxsm"})
            WriteFile(plugin + "/" + file, ReadFile(std::string(VZM_PLUGIN_DIR) + "/" + file));
        // Both schema modules are declared here, and this manifest is also the first in
        // settings.manifests.
        WriteFile(plugin + "/main.pyxsm", std::string("module inventory_schema.so\n"
                                                      "  class 0xFED7BB5E\n"
                                                      "  class 0x74B9AEA8\n"
                                                      "  metainfo 0xFED7BB5E\n"
                                                      "module infra_manager_schema.so\n"
                                                      "  class 0x3C765326\n"
                                                      "  class 0xB61846D0\n"
                                                      "  metainfo 0x3C765326\n"));
        // The plug-in folder's infra_manager.pyxsm carries the inventory's
        // lines after the module's own.
        for (const char* name : {"probe.pyxsm", "vzm.pyxsm"})
            WriteFile(plugin + "/" + name, "# nothing\n");

        module = win32::LoadModule(BRIXEL_MODULE_PATH);
        ASSERT_NE(module, nullptr);
        getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
            win32::GetProcAddress(module, "pyxGetObjectFactory"));
        ASSERT_NE(getFactory, nullptr);
        settings.baseFolder = U16(plugin);
        for (const char* name : {"main.pyxsm", "probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"})
            settings.manifests.push_back(U16(plugin + "/" + name));
        settings.keyValueModulePath = U16(PAIR_VAULT_MODULE_PATH);
        settings.serviceManagerModulePath = U16(BRIXEL_MODULE_PATH);
        // Lies in this fixture's own temporary folder, so a test finds no store left by an earlier
        // one.
        settings.persistentStorage.path = U16(temp / "pyxsm/persistent.kvdb");
        settings.persistentStorage.flag = false;

        // The interface ids are passed as a half-open range: from &http to &http + 1 is exactly
        // one id. The timer below is registered the same way.
        const pyx::iid_t http = network_services::IHttpClientFactory::IID;
        ASSERT_EQ(root.registry.RegisterService(kHttpKey, &http, &http + 1, httpFactory.get()),
                  pyx::sOK);
        ASSERT_EQ(pyx_host::CreateTimerService(timer.Ref()), pyx::sOK);
        const pyx::iid_t timerId = pyx::ITimerService::IID;
        ASSERT_EQ(root.registry.RegisterService(kTimerKey, &timerId, &timerId + 1, timer.get()),
                  pyx::sOK);

        intaro_server::ServerOptions tls;
        tls.certificateChainFile = certificates.ChainFile(testsupport::TestCertificates::kLeaf);
        tls.keyFile = certificates.KeyFile(testsupport::TestCertificates::kLeaf);
        intaro = std::make_unique<intaro_server::IntaroServer>(tls, intaro_server::IntaroOptions());
        // The id is the key of everything that follows: the batches are filed under "vc-1", and
        // FacadeSettings passes the same text as uuid.
        intaro_server::InfrastructureEntry entry;
        entry.id = "vc-1";
        entry.name = "vCenter one";
        entry.serverId = "srv-1";
        intaro->AddInfrastructure(entry);
        // 1 + 1 + 2 + 1 + 2 + 10 makes 17 objects, comfortably above the 10 that the tests ask to
        // exceed.
        intaro_server::InventoryShape shape;
        shape.datacenters = 1;
        shape.clusters = 1;
        shape.hosts = 2;
        shape.resourcePools = 1;
        shape.folders = 2;
        shape.vms = 10;
        // Batches and versions are parallel lists. The first batch announces more data and the
        // second does not, so a build that polls to the end takes two batches.
        intaro->SetInventoryBatches("vc-1",
                                    {intaro_server::GenerateFirstBatch(shape, "1", true),
                                     intaro_server::GenerateDelta(shape, 2, 2, "2", false)},
                                    {"1", "2"});
    }
    void TearDown() override
    {
        intaro.reset();
        // Both entries are withdrawn before the timer pointer is dropped, so the registry does not
        // name a service that the fixture has given up.
        root.registry.UnregisterService(kTimerKey);
        root.registry.UnregisterService(kHttpKey);
        timer.reset();
        // The manager was a local of the test body and is gone by now. With the fixture's two
        // entries withdrawn, nothing may remain.
        EXPECT_EQ(root.registry.Entries(), 0u);
        // TearDown also runs when an assertion ended SetUp early, and then the module may not have
        // been loaded.
        if (module)
            win32::FreeModule(module);
        RestEnvironment::TearDown();
    }

    // Returns a result code because the ASSERT macros work only in functions returning void. The
    // first failure is returned at once. The caller has to keep manager for as long as it uses
    // services found through the root.
    pyx::result_t Start(objptr_t<pyx::IObject>& manager)
    {
        objptr_t<pyx::IObjectFactory> objectFactory;
        pyx::result_t result =
            getFactory(&root, pyx::kServiceManagerFactoryClassId, objectFactory.Ref());
        if (PYX_FAILED(result))
            return result;
        objptr_t<pyx::IServiceManagerFactory> factory;
        result =
            objectFactory->CreateInstance(&root, pyx::IServiceManagerFactory::IID, factory.Ref());
        if (PYX_FAILED(result))
            return result;
        result = factory->CreateServiceManager(&root, &settings, manager.Ref());
        if (PYX_FAILED(result))
            return result;
        // The client's credentials records are the host's, not a schema
        // module's.
        objptr_t<pyx::IMetaInfoProvider> meta;
        result = pyx::GetInterface(&root, meta.Ref());
        // The result is tested before each call, so a failed lookup leaves meta unused and the
        // first failed registration is the one returned.
        for (uint32_t id : {network_services::kBasicAuthorizationTypeId,
                            network_services::kNtlmAuthorizationTypeId,
                            network_services::kDomainAuthorizationTypeId})
            if (PYX_SUCCEEDED(result))
                result = meta->RegisterMetaInfo(id, vzm_test::CredentialsDescriptor(id));
        return result;
    }

    // Reads the address of the running server, so it is usable only after SetUp has created it.
    VcFacadeSettings FacadeSettings() const
    {
        VcFacadeSettings out;
        out.address = intaro->Address().c_str();
        out.uuid = "vc-1";
        out.infoProvider = 2;
        return out;
    }

    // Any failure counts as 0 objects, which lets a caller poll before an inventory exists. The ||
    // chain stops at the first failure, so neither manager nor inventory is used unless the call
    // that fills it succeeded.
    size_t CurrentObjects()
    {
        objptr_t<vzm::inventory::IInventoryManager> manager;
        objptr_t<vzm::inventory::IInventory> inventory;
        pyx::types::vector_t<pyx::types::string8_t> ids;
        if (PYX_FAILED(pyx::GetInterface(&root, manager.Ref())) ||
            PYX_FAILED(manager->GetFullInventory(inventory.Ref())) ||
            PYX_FAILED(inventory->GetAllMobIds(ids)))
            return 0;
        return ids.size();
    }

    // Members are destroyed in reverse order, so the folder goes last, after the root and the
    // settings.
    testsupport::TempFolder temp;
    std::string plugin;
    brixel_test::TestRoot root;
    BaseServicesSettings settings;
    win32::ModuleHandle module = nullptr;
    pyx::GetObjectFactoryFunction getFactory = nullptr;
    objptr_t<pyx_host::TestableTimerService> timer;
    std::unique_ptr<intaro_server::IntaroServer> intaro;
};

// The synchronous way: list, info and GetInventory are called in turn, each using what the one
// before gave.
TEST_F(ModuleBuild, GuiFacadeBuildsThroughTheModule)
{
    // Stands outside the block so that the facade's pointers are released while the service
    // manager still exists.
    objptr_t<pyx::IObject> manager;
    ASSERT_EQ(Start(manager), pyx::sOK) << root.tracer.LastText();
    {
        objptr_t<IVcFacadeConstruct> construct;
        // Both facades are reached through IVcFacadeConstruct, so the interface does not tell them
        // apart; the number does, 0x1F1581F9 here and 0x8DB3DA1F in the next test.
        ASSERT_EQ(root.GetInterface(IVcFacadeConstruct::IID, 0x1F1581F9u, construct.Ref()),
                  pyx::sOK);
        const VcFacadeSettings given = FacadeSettings();
        ASSERT_EQ(construct->Construct(&given), pyx::sOK);
        objptr_t<IVcGuiFacade> facade;
        ASSERT_EQ(construct->QueryInterface(IVcGuiFacade::IID, facade.Ref()), pyx::sOK);

        pyx::types::vector_t<vzm::InfrastructureListItem> list;
        ASSERT_EQ(facade->GetInfrastructureList(list), pyx::sOK);
        ASSERT_EQ(list.size(), 1u);
        vzm::InfrastructureInfo info;
        ASSERT_EQ(facade->GetInfrastructureInfo(list[0], info), pyx::sOK);
        objptr_t<vzm::inventory::IInventory> built;
        ASSERT_EQ(facade->GetInventory(list[0], info, built.Ref()), pyx::sOK)
            << root.tracer.LastText();
        ASSERT_TRUE(built);
        // There is no waiting here: when GetInventory returns, the objects must already be in the
        // store.
        EXPECT_GT(CurrentObjects(), 10u);

        objptr_t<pyx::IShutdown> shutdown;
        ASSERT_EQ(facade->QueryInterface(pyx::IShutdown::IID, shutdown.Ref()), pyx::sOK);
        EXPECT_EQ(shutdown->Shutdown(), pyx::sOK);
    }
}

// After Construct the test asks for no inventory. The build has to come about by itself, so the
// store is watched until it fills.
TEST_F(ModuleBuild, IntegrationServerFacadeBuildsThroughTheModule)
{
    objptr_t<pyx::IObject> manager;
    ASSERT_EQ(Start(manager), pyx::sOK) << root.tracer.LastText();
    {
        objptr_t<IVcFacadeConstruct> construct;
        ASSERT_EQ(root.GetInterface(IVcFacadeConstruct::IID, 0x8DB3DA1Fu, construct.Ref()),
                  pyx::sOK);
        const VcFacadeSettings given = FacadeSettings();
        ASSERT_EQ(construct->Construct(&given), pyx::sOK) << root.tracer.LastText();
        // At most 2000 waits of 10 ms, about 20 seconds, ending as soon as more than 10 objects
        // are seen. A timeout is reported by the check after the loop.
        for (int i = 0; i < 2000 && CurrentObjects() <= 10; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GT(CurrentObjects(), 10u) << root.tracer.LastText();

        objptr_t<pyx::IShutdown> shutdown;
        // Asked of construct, the one facade interface this test holds, and called before the
        // block releases it and the manager.
        ASSERT_EQ(construct->QueryInterface(pyx::IShutdown::IID, shutdown.Ref()), pyx::sOK);
        EXPECT_EQ(shutdown->Shutdown(), pyx::sOK);
    }
}

} // namespace
