// The exports of infra_manager.so, loaded as the service manager loads it.
#include <pyx/module.h>

#include "facade_test_support.h"

#include <infra_manager/ifacade_events_controller.h>
#include <infra_manager/ivm_protection_info.h>
#include <pyx/objptr.h>

#include <pyx/results.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <win32/module.h>

#include <gtest/gtest.h>

namespace {

// Loads the module before each test and frees it afterwards, so the tests reach its code through
// exported names and object factories alone. Objects obtained from the module have their code
// inside it, so they must be released before TearDown. Smart pointers local to a test body meet
// this rule, because the body ends first.
class InfraManagerModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module = win32::LoadModule(INFRA_MANAGER_MODULE_PATH);
        // A fatal failure here makes the framework skip the test body, so tests use the handle
        // unchecked. TearDown still runs, hence its null test.
        ASSERT_NE(module, nullptr) << INFRA_MANAGER_MODULE_PATH;
    }
    void TearDown() override
    {
        if (module)
            win32::FreeModule(module);
    }

    template <class F> F Export(const char* name)
    {
        // The cast is unchecked: F has to match the exported signature exactly. An absent name
        // gives null.
        return reinterpret_cast<F>(win32::GetProcAddress(module, name));
    }

    win32::ModuleHandle module = nullptr;
};

TEST_F(InfraManagerModule, ExportsTheEntryAndANullTracer)
{
    auto getFactory = Export<pyx::GetObjectFactoryFunction>("pyxGetObjectFactory");
    auto canUnload = Export<pyx::CanUnloadModuleFunction>("pyxCanUnloadModule");
    // `pyx::ITracer* GetTracer()`, under its decorated name.
    auto getTracer = Export<pyx::ITracer* (*)()>("_Z9GetTracerv");
    ASSERT_NE(getFactory, nullptr);
    ASSERT_NE(canUnload, nullptr);
    ASSERT_NE(getTracer, nullptr);

    EXPECT_EQ(getTracer(), nullptr);
    EXPECT_EQ(canUnload(), 0);

    testsupport::FakeLocator locator;
    // Starts from a non-null junk value, so that the null seen afterwards proves the refused call
    // cleared the output itself.
    pyx::IObjectFactory* out = reinterpret_cast<pyx::IObjectFactory*>(0x1);
    EXPECT_EQ(getFactory(&locator, 0x12345678u, &out), pyx::eNotImplemented);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(canUnload(), 0);
    // An unknown class id has to be refused before any service is looked up.
    EXPECT_EQ(locator.Lookups(), 0u);
}

// The controller announces through the module's own dispatcher, which
// passes each notification to its subscribers.
TEST_F(InfraManagerModule, ControllerAnnouncesThroughTheDispatcher)
{
    auto getFactory = Export<pyx::GetObjectFactoryFunction>("pyxGetObjectFactory");
    facadetest::FacadeServices services;
    // A failed lookup returns before the factory is dereferenced. The factory is released on
    // return, so the created object has to live without it.
    auto create = [&](uint32_t clsid, pyx::iid_t iid, void** out) {
        pyx::objptr_t<pyx::IObjectFactory> factory;
        const pyx::result_t found = getFactory(&services.locator, clsid, factory.Ref());
        return PYX_FAILED(found) ? found : factory->CreateInstance(&services.locator, iid, out);
    };

    using vzm::vcenter::facade::IVcFacadeEvents;
    using vzm::vcenter::facade::IVcFacadeEventsSubscription;
    pyx::objptr_t<IVcFacadeEvents> dispatcher;
    ASSERT_EQ(create(0x62343D3Au, IVcFacadeEvents::IID, dispatcher.Ref()), pyx::sOK);
    pyx::objptr_t<IVcFacadeEventsSubscription> subscription;
    ASSERT_EQ(dispatcher->QueryInterface(IVcFacadeEventsSubscription::IID, subscription.Ref()),
              pyx::sOK);
    facadetest::RecordingFacadeEvents sink;
    ASSERT_EQ(subscription->Subscribe(&sink), pyx::sOK);
    services.locator.Serve(IVcFacadeEvents::IID, dispatcher.get());

    pyx::objptr_t<vzm::vcenter::facade::IFacadeEventsController> controller;
    ASSERT_EQ(
        create(0x39D8A9CEu, vzm::vcenter::facade::IFacadeEventsController::IID, controller.Ref()),
        pyx::sOK);
    controller->SetContext(2, pyx::types::string8_t("srv"), false);
    // With the context set to "srv", code 0x8000004C must arrive as OnNotFound(srv). As a signed
    // 32-bit value it is negative, hence the cast.
    controller->ReportError(static_cast<int32_t>(0x8000004Cu));
    EXPECT_EQ(sink.Events(), std::vector<std::string>{"OnNotFound(srv)"});
    // The sink is declared after the dispatcher and so is destroyed before it. Unsubscribing here
    // leaves no subscription to a dead object.
    EXPECT_EQ(subscription->Unsubscribe(&sink), pyx::sOK);
    controller.reset();
    services.locator.Withdraw(IVcFacadeEvents::IID);

    pyx::objptr_t<vzm::IVmProtectionInfoEventsSubscription> vmEvents;
    ASSERT_EQ(create(0x23C930A4u, vzm::IVmProtectionInfoEventsSubscription::IID, vmEvents.Ref()),
              pyx::sOK);
    EXPECT_EQ(vmEvents->Unsubscribe(nullptr), static_cast<int32_t>(0x8000004Cu));
}

// Null is the passing result. The string is the mangled name of pyx::detail::ModuleLockCount(), so
// renaming that function means changing it here too.
TEST_F(InfraManagerModule, OnlyTheEntryPointsAreVisible)
{
    // The runtime linked into the module stays hidden.
    EXPECT_EQ(win32::GetProcAddress(module, "_ZN3pyx6detail15ModuleLockCountEv"), nullptr);
}

} // namespace
