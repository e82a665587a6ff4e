// What the scan scope's tests share beyond the node trees' world: the real
// descriptors of the settings schemas, registered with the root locator of
// the connection tests' base services, so that the task's profile can copy
// its settings.
#pragma once

#include <settingsaccessor/tests/settings_fixture.h>

namespace scopetest {

class ScopedDescriptors
{
public:
    ScopedDescriptors()
    {
        EXPECT_EQ("", testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR_PATH, m_registry));
        pyx::objptr_t<pyx::IServiceRegistry> services =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        const pyx::iid_t iid = pyx::IMetaInfoProvider::IID;
        EXPECT_EQ(services->RegisterService(settingstest::kProviderKey, &iid, &iid + 1,
                                            static_cast<pyx::IMetaInfoProvider*>(&m_registry)),
                  pyx::sOK);
    }
    ~ScopedDescriptors()
    {
        pyx::objptr_t<pyx::IServiceRegistry> services =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        services->UnregisterService(settingstest::kProviderKey);
    }
    ScopedDescriptors(const ScopedDescriptors&) = delete;
    ScopedDescriptors& operator=(const ScopedDescriptors&) = delete;

private:
    testsupport::MetaInfoRegistry m_registry;
};

} // namespace scopetest
