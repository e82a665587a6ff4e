// The process services that the settings exchange takes from the root
// service locator, for its tests: the base services over the fake tracing
// and service-manager modules, and a descriptor provider that knows the
// real descriptors of vzm_policy_schema, profile_store_schema and
// vzm_external_schema, registered with the root locator.
#pragma once

#include <framework/tests/service_host_fixture.h>

#include <base_services.h>
#include <pyx/iserviceregistry.h>
#include <pyx/objclient.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>

#include <gtest/gtest.h>

#include <string>

namespace settingstest {

constexpr uint32_t kProviderKey = 0x7E57u;

class SettingsServices
{
public:
    SettingsServices()
    {
        EXPECT_EQ("", testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR_PATH, registry));
        pyx::objptr_t<pyx::IServiceRegistry> services =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        const pyx::iid_t iid = pyx::IMetaInfoProvider::IID;
        EXPECT_EQ(services->RegisterService(kProviderKey, &iid, &iid + 1,
                                            static_cast<pyx::IMetaInfoProvider*>(&registry)),
                  pyx::sOK);
        host.Clear();
    }
    ~SettingsServices()
    {
        pyx::objptr_t<pyx::IServiceRegistry> services =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        services->UnregisterService(kProviderKey);
    }

    template <class T> const pyx::SerObjDescriptorEntry* DescriptorOf()
    {
        const pyx::SerObjDescriptorEntry* entry = nullptr;
        registry.GetMetaInfo(pyx::SerObjId_Unqualified<T>::eIID, &entry);
        return entry;
    }

    testsupport::MetaInfoRegistry registry; // outlives the base services
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices host;
};

} // namespace settingstest
