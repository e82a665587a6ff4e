// What the product services' tests share: the base services over the fake
// tracing and service-manager modules, an environment service whose skin
// folder and language a test sets, and the registration of a test's own
// service object with the root locator for the scope.
#pragma once

#include <framework/tests/service_host_fixture.h>

#include <base_services.h>
#include <pyx/iserviceregistry.h>
#include <pyx/objclient.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace servicestest {

class SkinEnvironmentService : public hosttest::FakeEnvironmentService
{
public:
    std::u16string skin;
    std::u16string GetSkinPath() override { return skin; }
};

class ScopedEnvironment
{
public:
    ScopedEnvironment() : service(boost::make_shared<SkinEnvironmentService>())
    {
        framework::services::g_EnvironmentRef = service;
    }
    ~ScopedEnvironment() { framework::services::ReleaseEnvironmentService(); }
    boost::shared_ptr<SkinEnvironmentService> service;
};

class ProductServicesHost
{
public:
    // Registers `object` (kept by the caller, who outlives the scope) under
    // `iids` with the next free service key.
    void Register(pyx::IObject* object, std::initializer_list<pyx::iid_t> iids)
    {
        const std::vector<pyx::iid_t> ids(iids);
        const uint32_t key = kFirstKey + static_cast<uint32_t>(m_keys.size());
        pyx::objptr_t<pyx::IServiceRegistry> registry =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        ASSERT_EQ(pyx::sOK,
                  registry->RegisterService(key, ids.data(), ids.data() + ids.size(), object));
        m_keys.push_back(key);
    }
    ~ProductServicesHost()
    {
        pyx::objptr_t<pyx::IServiceRegistry> registry =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        for (uint32_t key : m_keys)
            registry->UnregisterService(key);
    }

    ScopedEnvironment environment;
    vzm_test::ScopedBaseServices host;

private:
    static constexpr uint32_t kFirstKey = 0x7E570000u;
    std::vector<uint32_t> m_keys;
};

} // namespace servicestest
