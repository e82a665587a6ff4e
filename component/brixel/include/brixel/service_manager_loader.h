// Brings up the outside pyx service manager for the service host: starts the
// older Brenn framework's core and bridges it to the pyx world (when a Brenn
// folder is given), loads the service-manager module, and asks its
// ServiceManagerFactory for the ServiceManager.
//
//     brixel::ServiceManagerLoader loader;
//     const pyx::result_t result = loader.Init(locator, options, settings);
//     ...
//     loader.Unload();
//
// The loader is created, loaded, unloaded and destroyed on one thread (the
// thread that starts and shuts down the service host).
#pragma once

#include <pyx/base.h>
#include <pyx/iobject.h>
#include <pyx/objptr.h>
#include <pyx/string.h>

#include <win32/module.h>

#include <cstdint>
#include <memory>

namespace framework {
namespace services {
struct BaseServicesSettings;
} // namespace services
} // namespace framework

namespace pyx {
class IServiceLocator;
} // namespace pyx

namespace brixel {

namespace brenn {
class IBrennObject;
} // namespace brenn

class EnvironmentProxy;

// What the service host hands to the loader besides the settings record.
struct ServiceManagerLoaderOptions
{
    // Folder of the Brenn core ("brcore.so"); empty: the Brenn core is not
    // started.
    pyx::string16_t brennFolder;
    // Names handed to the Brenn root's name operation once the bridge is set
    // up; empty names are skipped.
    pyx::string16_t firstBrennModuleName;
    pyx::string16_t secondBrennModuleName;
    // Remote operation is not supported: a request is traced and ignored.
    bool remoting = false;
};

class ServiceManagerLoader
{
public:
    ServiceManagerLoader() noexcept;
    ServiceManagerLoader(const ServiceManagerLoader&) = delete;
    ServiceManagerLoader& operator=(const ServiceManagerLoader&) = delete;
    // Undoes whatever is still loaded (environment proxy, service manager,
    // its module, the Brenn core).
    ~ServiceManagerLoader();

    // Runs Load. On failure everything is undone (Unload), the exception is
    // traced at level 300 through the locator's tracer with the prefix
    // "aildr\t" (untraced when the locator has no tracer) and its result is
    // returned. 0 on success. A loader that is already loaded is left as it
    // is and answers 0x80000067. Never throws.
    //
    // `settings` is handed by address to the service manager, which may keep
    // it: it must outlive the loaded state (until Unload or destruction).
    // `locator` is the root service locator; it must outlive the loaded state
    // too (the Brenn root keeps it without a reference). A locator that has
    // no tracer (its tracer could not be created) is used all the same: the
    // load runs untraced and the Brenn core's output stays off.
    pyx::result_t Init(pyx::IServiceLocator* locator, const ServiceManagerLoaderOptions& options,
                       const framework::services::BaseServicesSettings& settings) noexcept;

    // The steps of Init without the clean-up: throws brixel::helpers::Exception,
    // brixel::helpers::NamedObjectError or pyx::CheckResultFailedException
    // and leaves what it reached loaded.
    void Load(pyx::IServiceLocator* locator, const ServiceManagerLoaderOptions& options,
              const framework::services::BaseServicesSettings& settings);

    // Releases the environment proxy and the service manager, which takes
    // its services down on its way out; its module and the Brenn core stay,
    // so that whatever the module left registered can still be released
    // before Unload frees it. A second call does nothing. Never throws.
    void ReleaseServiceManager() noexcept;

    // ReleaseServiceManager, then frees the service-manager module,
    // disconnects and unloads the Brenn core. Every field is null
    // afterwards; a second call does nothing. Never throws.
    void Unload() noexcept;

    // True while anything of the loaded state is held.
    bool IsLoaded() const noexcept;

    // The result of the last Brenn core call (load or unload), or the
    // loader's own failure code for it.
    int32_t GetLastBrennResult() const noexcept { return m_lastBrennResult; }

private:
    win32::ModuleHandle m_coreModule;
    brenn::IBrennObject* m_root;
    int32_t m_lastBrennResult;
    win32::ModuleHandle m_serviceManagerModule;
    pyx::objptr_t<pyx::IObject> m_serviceManager;
    std::unique_ptr<EnvironmentProxy> m_environmentProxy;
};

} // namespace brixel
