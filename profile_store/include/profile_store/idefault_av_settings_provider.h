// The built-in anti-malware defaults of the product: the presets and
// settings of the real-time file monitor, of the on-demand scanner and the
// global advanced settings.
#pragma once

#include <profile_store_schema/structures.h>

#include <pyx/iobject.h>

namespace vzm {
namespace profile_store {

class IDefaultAvSettingsProvider : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x00a101f1u;

    // Each operation replaces the whole argument with a copy of the
    // defaults (lists included) and answers 0; none fails or changes the
    // provider.
    virtual pyx::result_t GetMonitorDefaultSettings(MonitorAvSettings& settings) = 0;
    virtual pyx::result_t GetScannerDefaultSettings(ScannerAvSettings& settings) = 0;
    virtual pyx::result_t GetGlobalDefaultSettings(GlobalAvSettings& settings) = 0;

protected:
    ~IDefaultAvSettingsProvider() = default;
};

} // namespace profile_store
} // namespace vzm
