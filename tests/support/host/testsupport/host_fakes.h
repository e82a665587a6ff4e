// Stand-ins of the service host's tests and benchmarks (no test framework
// needed): an environment service that answers only what the environment
// subsystem reads, its installation for a scope, and a service object that
// answers every interface.
#pragma once

#include <environment/ienvironmentservice.h>

#include <pyx/iobject.h>
#include <pyx/refcount.h>
#include <pyx/results.h>

#include <boost/make_shared.hpp>

#include <string>

namespace hosttest {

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

// A service that answers every interface id at its own address; its owner
// holds the first reference, and it is never deleted through Release.
class AnyInterfaceService final : public pyx::IObject
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t, void** out) override
    {
        AddRef();
        *out = this;
        return pyx::sOK;
    }
    uint32_t Refs() const { return m_refs.Value(); }

private:
    pyx::detail::RefCount m_refs{1};
};

} // namespace hosttest
