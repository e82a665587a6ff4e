// The exports of infra_manager.so, loaded as the service manager loads it.
#include <pyx/module.h>

#include <pyx/results.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <win32/module.h>

#include <gtest/gtest.h>

namespace {

class InfraManagerModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module = win32::LoadModule(INFRA_MANAGER_MODULE_PATH);
        ASSERT_NE(module, nullptr) << INFRA_MANAGER_MODULE_PATH;
    }
    void TearDown() override
    {
        if (module)
            win32::FreeModule(module);
    }

    template <class F> F Export(const char* name)
    {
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
    pyx::IObjectFactory* out = reinterpret_cast<pyx::IObjectFactory*>(0x1);
    EXPECT_EQ(getFactory(&locator, 0x1F1581F9u, &out), pyx::eNotImplemented);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(canUnload(), 0);
    EXPECT_EQ(locator.Lookups(), 0u);
}

TEST_F(InfraManagerModule, OnlyTheEntryPointsAreVisible)
{
    // The runtime linked into the module stays hidden.
    EXPECT_EQ(win32::GetProcAddress(module, "_ZN3pyx6detail15ModuleLockCountEv"), nullptr);
}

} // namespace
