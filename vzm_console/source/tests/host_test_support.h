// Helpers of the service host's tests: the stand-ins of host_fakes.h, text
// conversions and access to the fake tracing module. Temporary folders and
// environment variables come from testsupport/temp_env.h.
#pragma once

#include <testsupport/host_fakes.h>

#include <fake_probe_control.h>
#include <framework/services/base_services_settings.h>
#include <pyx/string.h>
#include <pyx/textconv.h>
#include <win32/module.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace hosttest {

inline pyx::string16_t S16(const std::string& utf8)
{
    pyx::string16_t result;
    pyx::text::Utf8ToUtf16(utf8.data(), utf8.data() + utf8.size(), result, 0);
    return result;
}

inline std::string U8(const pyx::string16_t& text)
{
    std::string result;
    pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), result, 0);
    return result;
}

// Keeps the fake tracing module loaded for the scope and gives its control
// block, reset.
class FakeProbe
{
public:
    FakeProbe() : m_module(win32::LoadModule(VZM_FAKE_PROBE_MODULE))
    {
        if (m_module) {
            auto function = reinterpret_cast<fixtures::FakeProbeControlFunction>(
                win32::GetProcAddress(m_module, "fakeProbeControl"));
            if (function)
                m_control = function();
        }
        if (m_control)
            m_control->Reset();
    }
    ~FakeProbe()
    {
        if (m_module)
            win32::FreeModule(m_module);
    }
    fixtures::FakeProbeControl& operator*() const { return *m_control; }
    fixtures::FakeProbeControl* operator->() const { return m_control; }
    bool ok() const { return m_control != nullptr; }

private:
    win32::ModuleHandle m_module;
    fixtures::FakeProbeControl* m_control = nullptr;
};

// Copies the module `from` to `to` (a test's plug-in folder), executable.
inline bool CopyModule(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in && out && ::chmod(to.c_str(), 0755) == 0;
}

// The record as product initialisation fills it for the plug-in folder
// `folder`: its four manifests, the two storages in pyxsm/ and the trace
// file of the stem "trace." at `traceLevel`.
inline framework::services::BaseServicesSettings PluginFolderSettings(const std::string& folder,
                                                                      uint32_t traceLevel)
{
    framework::services::BaseServicesSettings settings;
    settings.baseFolder = S16(folder);
    for (const char* manifest : {"main.pyxsm", "probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"})
        settings.manifests.push_back(S16(folder + "/" + manifest));
    settings.settingsStorage = {S16(folder + "/pyxsm/vzm_console_settings.kvdb"), false};
    settings.persistentStorage = {S16(folder + "/pyxsm/vzm_console_persistent_storage.kvdb"),
                                  false};
    settings.traceLevel = traceLevel;
    settings.traceFilePath = S16(folder + "/trace.");
    return settings;
}

// Settings that load the fake tracing and service-manager modules, with no
// base folder (so no older-framework core is started).
inline framework::services::BaseServicesSettings FakeModuleSettings()
{
    framework::services::BaseServicesSettings settings;
    settings.tracerModulePath = S16(VZM_FAKE_PROBE_MODULE);
    settings.serviceManagerModulePath = S16(VZM_FAKE_SERVICE_MANAGER_MODULE);
    settings.keyValueModulePath = S16("/nonexistent/pair_vault.so");
    return settings;
}

} // namespace hosttest
