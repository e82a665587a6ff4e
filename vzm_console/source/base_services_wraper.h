// The process-wide base services object: owns the root service locator and,
// through it, the process tracer.
#pragma once

#include "root_service_locator.h"

#include <framework/services/base_services_settings.h>
#include <pyx/objptr.h>

#include <atomic>

namespace framework {
namespace services {

class BaseServicesWraper : public IBaseServices
{
public:
    explicit BaseServicesWraper(const BaseServicesSettings& settings);
    // Shuts down (once) and releases the locator.
    ~BaseServicesWraper() override;

    // Null when no locator is held (before creation, after shutdown).
    pyx::IServiceLocator* GetServiceLocator() override;
    // Null without a locator and until its Start created the tracer.
    pyx::ITracer* GetTracer() override;

    // Completes each empty module path from the base folder: base folder,
    // "/", the module name, ".so". Throws CheckFailedException when a path
    // has to be completed and the base folder is empty (the module would be
    // looked for at the file-system root).
    void CompleteModulePaths();
    // Throws CheckFailedException "RootServiceLocator already initialized"
    // when a locator is held; construction failures propagate.
    void CreateRootServiceLocator();
    // Starts the locator; every failure is traced and dropped.
    void StartRootServiceLocator() noexcept;
    // Releases the registered services, destroys the Pyxsm (the service
    // manager and its modules), then the locator's members. Runs once.
    void Shutdown() noexcept;

    const BaseServicesSettings& GetSettings() const noexcept { return m_settings; }

private:
    pyx::objptr_t<RootServiceLocator> m_locator;
    BaseServicesSettings m_settings;
    bool m_shutDown = false;
    // m_locator as other threads read it. After shutdown the locator object
    // is kept (empty of members) until the wrapper goes, so a reader that
    // took the pointer just before never reaches freed memory.
    std::atomic<RootServiceLocator*> m_publishedLocator{nullptr};
    pyx::objptr_t<RootServiceLocator> m_retiredLocator;
};

} // namespace services
} // namespace framework
