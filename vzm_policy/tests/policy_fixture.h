// The policy module's classes over a locator that serves a counting
// allocator, a recording tracer and, unless a test withdraws it, the real
// anti-malware defaults of profile_store.so; and a stand-in defaults
// provider whose answers a test sets.
#pragma once

#include <profile_store/idefault_av_settings_provider.h>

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

// Answers the real defaults, or a set failure per operation, or a monitor
// recommended level of a test's choice.
class StubAvSettingsProvider final : public vzm::profile_store::IDefaultAvSettingsProvider
{
public:
    explicit StubAvSettingsProvider(vzm::profile_store::IDefaultAvSettingsProvider* real)
        : m_real(real)
    {
    }
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID) {
            *out = nullptr;
            return pyx::eInterfaceNotSupported;
        }
        AddRef();
        *out = this;
        return pyx::sOK;
    }
    pyx::result_t GetMonitorDefaultSettings(vzm::profile_store::MonitorAvSettings& s) override
    {
        if (throwBadAlloc)
            throw std::bad_alloc();
        if (monitorResult)
            return monitorResult;
        const pyx::result_t res = m_real->GetMonitorDefaultSettings(s);
        if (monitorLevel)
            s.recommendedScanLevel = *monitorLevel;
        return res;
    }
    pyx::result_t GetScannerDefaultSettings(vzm::profile_store::ScannerAvSettings& s) override
    {
        if (scannerResult)
            return scannerResult;
        const pyx::result_t res = m_real->GetScannerDefaultSettings(s);
        if (scannerLevel)
            s.recommendedScanLevel = *scannerLevel;
        return res;
    }
    pyx::result_t GetGlobalDefaultSettings(vzm::profile_store::GlobalAvSettings& s) override
    {
        return globalResult ? globalResult : m_real->GetGlobalDefaultSettings(s);
    }

    bool throwBadAlloc = false;
    pyx::result_t monitorResult = 0;
    pyx::result_t scannerResult = 0;
    pyx::result_t globalResult = 0;
    const uint32_t* monitorLevel = nullptr;
    const uint32_t* scannerLevel = nullptr;

private:
    pyx::detail::RefCount m_refs;
    vzm::profile_store::IDefaultAvSettingsProvider* m_real;
};

class PolicyModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PolicyModule().IsLoaded()) << PolicyModule().Path();
        serviceLocator.Serve(pyx::IAllocator::IID, &allocator);
        serviceLocator.Serve(pyx::ITracer::IID, &tracer);
        real = ProfileStoreModule().Create<vzm::profile_store::IDefaultAvSettingsProvider>(
            &serviceLocator, 0x135D2D50u);
        ASSERT_TRUE(real);
        stub.reset(new StubAvSettingsProvider(real.get()));
        serviceLocator.Serve(vzm::profile_store::IDefaultAvSettingsProvider::IID, stub.get());
        tracer.Clear();
    }
    void TearDown() override
    {
        serviceLocator.Withdraw(vzm::profile_store::IDefaultAvSettingsProvider::IID);
        real.reset();
        EXPECT_EQ(PolicyModule().CanUnload(), 0);
    }

    template <class I> pyx::objptr_t<I> Create(pyx::clsid_t clsid)
    {
        return PolicyModule().Create<I>(&serviceLocator, clsid);
    }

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

    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator serviceLocator;
    pyx::objptr_t<vzm::profile_store::IDefaultAvSettingsProvider> real;
    std::unique_ptr<StubAvSettingsProvider> stub;
};

} // namespace vzm_policy_test
