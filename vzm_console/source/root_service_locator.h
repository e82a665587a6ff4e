// The root of the component framework inside the plug-in: loads the tracing
// module, owns the tracer and the framework's root objects, and answers every
// interface lookup of the plug-in and of the modules the service manager
// loads.
#pragma once

#include "environment/environment_subsystem.h"
#include "module_object.h"
#include "service_registries.h"

#include <framework/services/base_services_settings.h>
#include <pyx/itracer.h>
#include <pyx/itracer_config.h>
#include <pyx/object.h>
#include <pyx/objptr.h>

#include <pyx/refcount.h>

#include <atomic>
#include <cstdint>

namespace framework {
namespace services {

class RootServiceLocator : public pyx::detail::IFaceWrapper<pyx::IServiceLocator>,
                           public IBaseServices
{
public:
    // Loads the tracing module from settings.tracerModulePath and creates the
    // allocator, the registries and the environment subsystem. Throws
    // CheckResultFailedException when the module cannot be loaded and
    // CreateInstanceException when a member cannot be created; nothing is
    // left loaded then. The count starts at 0: the creator's first AddRef
    // owns the object.
    explicit RootServiceLocator(const BaseServicesSettings& settings);

    uint32_t AddRef() override;
    uint32_t Release() override;
    // 0 and 0x84B5BC07 answer the locator itself; anything else 0x80000001
    // with *out untouched.
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override;
    // The tracer and the allocator itself; then, in order, the service
    // registry, the environment subsystem and the locator registry: the
    // first answer other than 0x80000001 is returned. Nobody answered: null
    // and 0x80000001.
    pyx::result_t GetInterface(pyx::iid_t iid, uint32_t serviceId, void** out) override;

    ~RootServiceLocator() override;

    // Only after Start created the tracer; failures are traced and returned.
    virtual pyx::result_t SetTraceLevel(uint32_t level);
    // A path equal to the configured one changes nothing.
    virtual pyx::result_t SetTraceFile(const char16_t* path);

    // IBaseServices: borrowed pointers. The tracer is null before Start and
    // after ReleaseMembers.
    pyx::IServiceLocator* GetServiceLocator() override;
    pyx::ITracer* GetTracer() override;

    // Creates the tracer (throws CheckFailedException when the module gives
    // none). Level 0: returns 1. No trace file path: returns 0. Otherwise
    // sends the trace to the file, or to a fresh temporary file when the
    // configured one cannot be used, and applies the level; failures of this
    // part are traced and returned.
    pyx::result_t Start();

    // Releases, in this order, the locator registry, the service registry,
    // the environment subsystem, the tracer and the allocator.
    void ReleaseMembers() noexcept;
    // Releases every service registered in the registries (the registries
    // themselves stay, empty). Used before the service manager unloads the
    // modules those services live in.
    void ReleaseRegisteredServices() noexcept;

private:
    void CreateTracer();
    pyx::objptr_t<pyx::ITracerConfigurator> GetTraceConfigurator();
    pyx::result_t ApplyTraceFile(const pyx::string16_t& path);
    // An object of the tracing module; CheckFailedException when none is made.
    void CreateTracingObject(pyx::clsid_t classId, pyx::iid_t iid, void** out);

    pyx::detail::RefCount m_refCount{0};
    ModuleHandle m_tracingModule;
    BaseServicesSettings m_settings;
    pyx::objptr_t<pyx::ITracer> m_tracer;
    pyx::objptr_t<pyx::AllocStdObject> m_allocator;
    pyx::objptr_t<pyx::ServiceLocatorRegistryObject> m_locatorRegistry;
    pyx::objptr_t<pyx::ServiceRegistryObject> m_serviceRegistry;
    pyx::objptr_t<EnvironmentSubsystemObject> m_environment;
    // m_tracer as other threads read it through GetTracer.
    std::atomic<pyx::ITracer*> m_publishedTracer{nullptr};
};

// Makes a fresh empty file in the temporary folder (MakeUniqueTempPath) and
// gives its path. Results from the Win32 error: 0x80010105 when it exists.
pyx::result_t CreateTraceFile(pyx::string16_t& path);
// An empty path becomes the temporary folder. The folder must be a directory
// (not a symbolic link) of at most 260 characters; "vzm" and a new GUID text
// are appended after a separator. 0x80000044 over 260 characters, 0x80010103
// when the folder is missing or not a plain directory.
pyx::result_t MakeUniqueTempPath(pyx::string16_t& path);

namespace detail {
// The GUID's 16 bytes in memory order as upper-case hexadecimal digits in
// groups of 4, 2, 2, 2 and 6 bytes joined by "-".
pyx::string16_t GuidText(const uint8_t (&bytes)[16]);
// Splits a trace path at its last "\" or "/".
void SplitTracePath(const pyx::string16_t& path, pyx::string16_t& folder,
                    pyx::string16_t& fileName);
} // namespace detail

} // namespace services
} // namespace framework
