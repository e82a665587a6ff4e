// The service manager and the objects it offers through the root locator.
#pragma once

#include "catalog.h"
#include "manifest.h"

#include <framework/services/base_services_settings.h>
#include <framework/services/iservice_manager.h>
#include <pyx/descriptor.h>
#include <pyx/iserviceregistry.h>
#include <pyx/itracer.h>
#include <pyx/object.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brixel_host {

// The one pyx::IMetaInfoProvider of the process, which is also its
// pyx::IStructMetaInfoRegistry: the loaded metadata modules in load order,
// then the descriptors registered at run time.
class MetaInfoProvider : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                         public pyx::IMetaInfoProvider,
                         public pyx::IStructMetaInfoRegistry
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IMetaInfoProvider, pyx::IStructMetaInfoRegistry>;

    explicit MetaInfoProvider(std::shared_ptr<Catalog> catalog) : m_catalog(std::move(catalog)) {}

    pyx::result_t GetMetaInfo(pyx::types::serid_t typeId,
                              const pyx::SerObjDescriptorEntry** descriptor) override;
    pyx::result_t Reserved4() override { return pyx::eNotImplemented; }
    // 0x80000046 for a null descriptor or one of another type id;
    // 0x80000067 when a loaded module or an earlier registration already
    // describes the id (registering the same entry again answers 0).
    pyx::result_t RegisterMetaInfo(pyx::types::serid_t typeId,
                                   const pyx::SerObjDescriptorEntry* descriptor) override;

    // The same descriptors as a structure registry, for code that looks
    // descriptors up through that interface: the loaded registries' ids in
    // load order, then the run-time registrations.
    pyx::result_t GetStructIds(pyx::types::vector_t<pyx::types::serid_t>& ids) override;
    pyx::result_t LookupStructMetaInfo(pyx::types::serid_t typeId,
                                       const pyx::SerObjDescriptorEntry** descriptor) override
    {
        return GetMetaInfo(typeId, descriptor);
    }
    pyx::result_t Reserved5() override { return pyx::eNotImplemented; }
    pyx::result_t Reserved6() override { return pyx::eNotImplemented; }

private:
    std::shared_ptr<Catalog> m_catalog;
    std::mutex m_mutex;
    std::map<pyx::types::serid_t, const pyx::SerObjDescriptorEntry*> m_registered;
};

// The locator the manager adds to the root's locator registry.
class ManagerLocator : public pyx::ObjectRootEx<pyx::NoServiceStrategy>, public pyx::IServiceLocator
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IServiceLocator>;

    explicit ManagerLocator(std::shared_ptr<Catalog> catalog) : m_catalog(std::move(catalog)) {}

    pyx::result_t GetInterface(pyx::iid_t iid, uint32_t serviceId, void** out) override
    {
        return m_catalog->GetInterface(iid, serviceId, out);
    }

private:
    std::shared_ptr<Catalog> m_catalog;
};

// Brought up by Start, taken down by its last Release.
class ServiceManager : public pyx::ObjectRootEx<pyx::NoServiceStrategy>, public pyx::IObject
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IObject>;

    ServiceManager() = default;
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    // Reads the manifests, loads their modules, creates the built-in
    // services, the metadata provider, the storages and the start objects,
    // and registers them. Each failure is traced with its reason; whatever
    // was done is undone by the release.
    pyx::result_t Start(pyx::IServiceLocator* root,
                        const framework::services::BaseServicesSettings* settings) noexcept;
    void FinalRelease() noexcept { Stop(); }

private:
    pyx::result_t StartSteps(const framework::services::BaseServicesSettings& settings);
    pyx::result_t LoadModule(const std::string& path, const std::vector<pyx::clsid_t>& classes,
                             const std::string& origin);
    pyx::result_t Register(uint32_t key, const std::vector<pyx::iid_t>& iids,
                           const pyx::objptr_t<pyx::IObject>& object, const std::string& origin);
    pyx::result_t CreateStartObject(const StartObject& object, const std::string& origin);
    pyx::result_t OpenStorage(const framework::services::BaseServicesSettings& settings,
                              const framework::services::StorageFile& file, uint32_t key);
    pyx::result_t Fail(pyx::result_t result, const std::string& reason) noexcept;
    void Stop() noexcept;

    pyx::objptr_t<pyx::IServiceLocator> m_root;
    pyx::objptr_t<pyx::ITracer> m_tracer;
    pyx::objptr_t<pyx::IServiceRegistry> m_registry;
    pyx::objptr_t<pyx::IServiceLocatorRegistry> m_locators;
    std::shared_ptr<Catalog> m_catalog;
    pyx::objptr_t<pyx::IServiceLocator> m_locator; // added to m_locators when m_locatorAdded
    bool m_locatorAdded = false;
    std::vector<uint32_t> m_registeredKeys;
    std::vector<uint32_t> m_lazyKeys;       // lazy services: answered by m_locator only
    std::vector<std::string> m_loadedPaths; // resolved paths, to refuse a module named twice
    bool m_keyValueModuleLoaded = false;
};

class ServiceManagerFactory
    : public pyx::ObjectRootEx<pyx::ServiceStrategyAdapter<pyx::AllocatorProvider>>,
      public pyx::IServiceManagerFactory
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IServiceManagerFactory>;

    explicit ServiceManagerFactory(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    pyx::result_t CreateServiceManager(pyx::IServiceLocator* root,
                                       const framework::services::BaseServicesSettings* settings,
                                       pyx::IObject** serviceManager) override;
};

} // namespace brixel_host
