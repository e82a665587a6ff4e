// vzm::profile_store::DefaultAvSettingsProviderImpl: the product's built-in
// anti-malware defaults, filled once at construction and immutable after.
#pragma once

#include <profile_store/idefault_av_settings_provider.h>

#include <pyx/object.h>

namespace vzm {
namespace profile_store {

constexpr pyx::clsid_t kDefaultAvSettingsProviderClassId = 0x135d2d50u;

// The defaults as plain values, for the provider and for tests that compare
// against them.
struct DefaultAvSettings
{
    MonitorAvSettings monitor;
    ScannerAvSettings scanner;
    GlobalAvSettings global;
};
DefaultAvSettings MakeDefaultAvSettings();

// The defaults as the level-800 record writes them: pretty-printed JSON of
// the keys "monitor", "scanner" and "global", with a line end.
std::string DefaultAvSettingsJson(const DefaultAvSettings& settings);

class DefaultAvSettingsProviderImpl : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                                      public IDefaultAvSettingsProvider
{
public:
    using Interfaces = pyx::InterfaceList<IDefaultAvSettingsProvider>;

    // Throws GetInterfaceException without an allocator or tracer.
    explicit DefaultAvSettingsProviderImpl(pyx::IServiceLocator* locator);

    pyx::result_t GetMonitorDefaultSettings(MonitorAvSettings& settings) override;
    pyx::result_t GetScannerDefaultSettings(ScannerAvSettings& settings) override;
    pyx::result_t GetGlobalDefaultSettings(GlobalAvSettings& settings) override;

private:
    const DefaultAvSettings m_defaults;
};

} // namespace profile_store
} // namespace vzm
