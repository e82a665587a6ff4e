// A stand-in of profile_store's anti-malware defaults over the real ones: a
// test makes an operation fail, makes the monitor and scanner operations
// throw std::bad_alloc (memory running out inside a caller's call), or
// changes a recommended level.
#pragma once

#include <profile_store/idefault_av_settings_provider.h>

#include <pyx/refcount.h>
#include <pyx/results.h>

#include <new>

namespace testsupport {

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
        if (throwBadAlloc)
            throw std::bad_alloc();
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

} // namespace testsupport
