// The service manager's factory: the entry through which the service host
// brings up the service manager module.
//
// The module serves kServiceManagerFactoryClassId through pyxGetObjectFactory;
// the object factory's CreateInstance answers IServiceManagerFactory.
#pragma once

#include <pyx/iobject.h>
#include <pyx/iservicelocator.h>

namespace framework {
namespace services {
struct BaseServicesSettings; // framework/services/base_services_settings.h
} // namespace services
} // namespace framework

namespace pyx {

constexpr clsid_t kServiceManagerFactoryClassId = 0x97E38358u;

// The keys under which the service manager registers its own services in the
// root's service registry (each with the one interface id named).
namespace service_manager_keys {
// pyx::IMetaInfoProvider (0xFE7DA4E6): asks every loaded metadata module and
// takes run-time registrations.
constexpr uint32_t kMetaInfoProvider = 0x5E7A0001u;
// pyx::IStorage (0xFCBEDE64): the root nodes of the settings and persistent
// key/value storages named in the settings record (when their paths are not
// empty). (pyx::IStorage, 0) answers the settings storage.
constexpr uint32_t kSettingsStorage = 0x5E7A0002u;
constexpr uint32_t kPersistentStorage = 0x5E7A0003u;
} // namespace service_manager_keys

class IServiceManagerFactory : public IObject
{
public:
    static constexpr iid_t IID = 0xB923F4A7u;

    // Starts a service manager for the root locator `root` from `settings`
    // (manifests, storages, module paths) and stores it in *serviceManager
    // with one reference. The manager may keep `settings`' address: the
    // record must outlive it. Releasing the last reference unregisters what
    // the manager registered and unloads its modules; release it before the
    // root locator's members go. A negative result is a failed start-up and
    // leaves *serviceManager null.
    virtual result_t CreateServiceManager(IServiceLocator* root,
                                          const framework::services::BaseServicesSettings* settings,
                                          IObject** serviceManager) = 0;

protected:
    ~IServiceManagerFactory() = default;
};

} // namespace pyx
