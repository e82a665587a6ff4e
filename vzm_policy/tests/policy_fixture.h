// The policy module's classes over a locator that serves a counting
// allocator, a recording tracer and, unless a test withdraws it, the real
// anti-malware defaults of profile_store.so; and a stand-in defaults
// provider whose answers a test sets.
#pragma once

#include <profile_store/idefault_av_settings_provider.h>
#include <testsupport/stub_av_settings.h>

#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/schema_module.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

namespace vzm_policy_test {

inline const testsupport::SchemaModule& PolicyModule()
{
    return testsupport::SchemaModule::Get(VZM_POLICY_MODULE_PATH);
}
inline const testsupport::SchemaModule& ProfileStoreModule()
{
    return testsupport::SchemaModule::Get(PROFILE_STORE_MODULE_PATH);
}

// Each test gets its own services, while the modules come from SchemaModule::Get. A derived
// fixture has to call this SetUp before using the services and this TearDown after releasing its
// own objects.
class PolicyModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PolicyModule().IsLoaded()) << PolicyModule().Path();
        // The allocator and the tracer are served first, because creating the real provider below
        // already uses this locator.
        serviceLocator.Serve(pyx::IAllocator::IID, &allocator);
        serviceLocator.Serve(pyx::ITracer::IID, &tracer);
        real = ProfileStoreModule().Create<vzm::profile_store::IDefaultAvSettingsProvider>(
            &serviceLocator, 0x135D2D50u);
        ASSERT_TRUE(real);
        // The stub gets a bare pointer to the real provider, so real has to stay alive while the
        // stub is in use.
        stub.reset(new testsupport::StubAvSettingsProvider(real.get()));
        serviceLocator.Serve(vzm::profile_store::IDefaultAvSettingsProvider::IID, stub.get());
        // Drops what was traced during setup, so tests see only lines of their own.
        tracer.Clear();
    }
    void TearDown() override
    {
        // The service is withdrawn before the provider behind it is released, so the locator no
        // longer offers a stub without its backing.
        serviceLocator.Withdraw(vzm::profile_store::IDefaultAvSettingsProvider::IID);
        real.reset();
        // Zero means the module reports that it can be unloaded. An object of the module that a
        // test still holds at this point would make this fail.
        EXPECT_EQ(PolicyModule().CanUnload(), 0);
    }

    template <class I> pyx::objptr_t<I> Create(pyx::clsid_t clsid)
    {
        return PolicyModule().Create<I>(&serviceLocator, clsid);
    }

    // Matches the level exactly, not as a threshold: Lines(300) does not include lines of level
    // 500.
    std::vector<testsupport::TracedLine> Lines(uint32_t level) const
    {
        std::vector<testsupport::TracedLine> out;
        for (const auto& line : tracer.Lines())
            if (line.level == level)
                out.push_back(line);
        return out;
    }
    bool HasLine(uint32_t level, const std::string& part) const
    {
        for (const auto& line : Lines(level))
            if (line.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so the stub and the provider go before the locator,
    // the tracer and the allocator they work with.
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator serviceLocator;
    pyx::objptr_t<vzm::profile_store::IDefaultAvSettingsProvider> real;
    std::unique_ptr<testsupport::StubAvSettingsProvider> stub;
};

} // namespace vzm_policy_test
