// infra_manager.so under the real service manager with its own manifest:
// the reporters of the facades share one registered controller, which
// announces through the registered dispatcher to its subscribers.
#include "facade_test_support.h"

#include <testsupport/test_root.h>

#include <framework/services/base_services_settings.h>
#include <infra_manager/ifacade_events_controller.h>
#include <infra_manager/ivc_facade.h>
#include <infra_manager/ivm_protection_info.h>

#include <pyx/iservice_manager.h>
#include <pyx/module.h>
#include <pyx/objclient.h>
#include <win32/module.h>

#include <testsupport/temp_env.h>
#include <testsupport/text.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using framework::services::BaseServicesSettings;
using pyx::objptr_t;
using testsupport::ReadFile;
using testsupport::U16;
using testsupport::WriteFile;
using namespace vzm::vcenter::facade;

TEST(InfraManagerServices, OneControllerAnnouncesThroughTheDispatcher)
{
    testsupport::TempFolder temp;
    const std::string plugin = temp / "plugin";
    ASSERT_EQ(::mkdir(plugin.c_str(), 0700), 0);
    for (const char* file : {"infra_manager_schema.so", "infra_manager.so"})
        WriteFile(plugin + "/" + file, ReadFile(std::string(VZM_PLUGIN_DIR) + "/" + file));
    // The module's own lines, without the inventory's that the plug-in
    // folder's manifest adds.
    WriteFile(plugin + "/infra_manager.pyxsm", ReadFile(INFRA_MANAGER_MANIFEST));
    WriteFile(plugin + "/main.pyxsm", "module infra_manager_schema.so\n"
                                      "  class 0x3C765326\n"
                                      "  class 0xB61846D0\n"
                                      "  metainfo 0x3C765326\n");
    for (const char* name : {"probe.pyxsm", "vzm.pyxsm"})
        WriteFile(plugin + "/" + name, "# nothing\n");

    win32::ModuleHandle module = win32::LoadModule(BRIXEL_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    auto getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
        win32::GetProcAddress(module, "pyxGetObjectFactory"));
    ASSERT_NE(getFactory, nullptr);

    brixel_test::TestRoot root;
    BaseServicesSettings settings;
    settings.baseFolder = U16(plugin);
    for (const char* name : {"main.pyxsm", "probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"})
        settings.manifests.push_back(U16(plugin + "/" + name));
    settings.keyValueModulePath = U16(PAIR_VAULT_MODULE_PATH);
    settings.serviceManagerModulePath = U16(BRIXEL_MODULE_PATH);
    settings.persistentStorage.path = U16(temp / "pyxsm/persistent.kvdb");
    settings.persistentStorage.flag = false;

    facadetest::RecordingFacadeEvents sink;
    {
        objptr_t<pyx::IObjectFactory> objectFactory;
        ASSERT_EQ(getFactory(&root, pyx::kServiceManagerFactoryClassId, objectFactory.Ref()),
                  pyx::sOK);
        objptr_t<pyx::IServiceManagerFactory> factory;
        ASSERT_EQ(
            objectFactory->CreateInstance(&root, pyx::IServiceManagerFactory::IID, factory.Ref()),
            pyx::sOK);
        objptr_t<pyx::IObject> manager;
        ASSERT_EQ(factory->CreateServiceManager(&root, &settings, manager.Ref()), pyx::sOK)
            << root.tracer.LastText();

        objptr_t<IVcFacadeEventsSubscription> subscription;
        ASSERT_EQ(pyx::GetInterface(&root, subscription.Ref()), pyx::sOK);
        ASSERT_EQ(subscription->Subscribe(&sink), pyx::sOK);
        objptr_t<IFacadeEventsController> first, second;
        ASSERT_EQ(pyx::GetInterface(&root, first.Ref()), pyx::sOK);
        ASSERT_EQ(pyx::GetInterface(&root, second.Ref()), pyx::sOK);
        EXPECT_EQ(first.get(), second.get()) << "one controller for every reporter";

        first->SetContext(2, pyx::types::string8_t("intaro.example"), false);
        first->ReportError(static_cast<int32_t>(0x80000045u));
        second->ReportError(static_cast<int32_t>(0x80000045u));
        EXPECT_EQ(sink.Events(), std::vector<std::string>{"OnAccessDenied(intaro.example)"});

        objptr_t<vzm::IVmProtectionInfoEventsSubscription> vmEvents;
        EXPECT_EQ(pyx::GetInterface(&root, vmEvents.Ref()), pyx::sOK);
        EXPECT_EQ(subscription->Unsubscribe(&sink), pyx::sOK);
    }
    EXPECT_EQ(root.registry.Entries(), 0u);
    win32::FreeModule(module);
}

} // namespace
