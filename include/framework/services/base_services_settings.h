// The record that describes the base services of the component framework:
// which modules to load, which manifests and storages the service manager
// opens, and how to trace.
//
// The service-manager loader hands the whole record by pointer to the outside
// service manager's factory, so its layers, field order and field types are
// part of the binary interface with that module. Do not reorder or insert.
#pragma once

#include <framework/idisposable.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>

namespace pyx {
class IServiceLocator;
class ITracer;
} // namespace pyx

namespace framework {
namespace services {

// A key/value storage file for the service manager's storage module. The flag
// belongs to that module; this system only carries it.
struct StorageFile
{
    pyx::string16_t path;
    bool flag = true;
};

// First layer: module paths, spare strings, storages and manifests.
struct BaseServicesSettingsBase
{
    // Path of the tracing module; completed from baseFolder when empty.
    pyx::string16_t tracerModulePath;
    // Path of the key/value storage module; completed when empty.
    pyx::string16_t keyValueModulePath;
    // Handed on to the service manager unchanged; never read here.
    pyx::string16_t spareString1;
    pyx::string16_t spareString2;
    StorageFile settingsStorage;
    StorageFile persistentStorage;
    // Manifest paths, in load order.
    pyx::types::vector_t<pyx::string16_t> manifests;
};

// Second layer: the service manager's module.
struct BaseServicesSettingsEx : BaseServicesSettingsBase
{
    // Path of the module holding the service manager; completed when empty.
    pyx::string16_t serviceManagerModulePath;
};

// Third layer, the record itself: base folder and tracing.
struct BaseServicesSettings : BaseServicesSettingsEx
{
    // Folder from which empty module paths are completed; also the folder of
    // the older framework's core.
    pyx::string16_t baseFolder;
    // 0: no trace file is configured.
    uint32_t traceLevel = 0;
    // May be empty.
    pyx::string16_t traceFilePath;
};

// Hands out the root service locator and the process tracer. Both results
// are borrowed: no reference is added and the caller must not release them.
class IBaseServices : public framework::IDisposable
{
public:
    virtual pyx::IServiceLocator* GetServiceLocator() = 0;
    virtual pyx::ITracer* GetTracer() = 0;
};

} // namespace services
} // namespace framework
