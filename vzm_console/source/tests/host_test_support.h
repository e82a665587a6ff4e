// Helpers of the service host's tests: an environment service stand-in, a
// temporary folder, text conversions and access to the fake tracing module.
#pragma once

#include "environment/ienvironmentservice.h"

#include <fake_probe_control.h>
#include <framework/services/base_services_settings.h>
#include <pyx/string.h>
#include <pyx/textconv.h>
#include <win32/module.h>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <ftw.h>
#include <unistd.h>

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

// Answers the two facts the environment subsystem takes; everything else is
// empty.
class FakeEnvironmentService : public framework::services::IEnvironmentService
{
public:
    std::u16string dataFolder = u"/var/lib/vzm";
    std::string language = "ru";

    std::u16string GetCurrentDir() override { return {}; }
    std::u16string GetDataFolder() override { return dataFolder; }
    std::u16string GetPyxsmFolder() override { return {}; }
    std::u16string GetCacheFolder() override { return {}; }
    std::u16string GetCertificatesFolder() override { return {}; }
    std::u16string GetSkinPath() override { return {}; }
    std::string GetLanguage() override { return language; }
    uint32_t GetTraceLevel() override { return 0; }
    std::u16string GetTraceFilePath() override { return {}; }
    boost::shared_ptr<framework::services::IStorage>
    GetUserSettingsStorage(const std::u16string&) override
    {
        return {};
    }
    boost::shared_ptr<framework::services::IStorage>
    GetEncryptedUserSettingsStorage(const std::u16string&) override
    {
        return {};
    }
    std::u16string GetOrganizationKey() override { return {}; }
    std::u16string GetProductKey() override { return {}; }
    boost::shared_ptr<framework::services::EncryptionEngine> GetEncryptionEngine() override
    {
        return {};
    }
    bool IsBeta() override { return false; }
    bool IsInDomain() override { return false; }
    std::u16string GetCurrentUserDomain() override { return {}; }
    std::u16string GetCurrentUserName() override { return {}; }
    bool IsEncryptionEnabled() override { return false; }
    bool IsFstec() override { return false; }
};

// Installs a fake environment service for the scope.
class ScopedEnvironmentService
{
public:
    ScopedEnvironmentService() : service(boost::make_shared<FakeEnvironmentService>())
    {
        framework::services::g_EnvironmentRef = service;
    }
    ~ScopedEnvironmentService() { framework::services::ReleaseEnvironmentService(); }
    boost::shared_ptr<FakeEnvironmentService> service;
};

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the scope.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/vzm_host_test_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made)
            m_path = made;
    }
    ~TempFolder()
    {
        if (!m_path.empty())
            ::nftw(
                m_path.c_str(),
                [](const char* path, const struct stat*, int, struct FTW*) {
                    return ::remove(path);
                },
                16, FTW_DEPTH | FTW_PHYS);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Sets an environment variable for the scope and restores the old value.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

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
