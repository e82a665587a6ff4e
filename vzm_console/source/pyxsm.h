// The single owner of the outside service manager: loads it at construction
// through the service-manager loader and unloads it at destruction.
#pragma once

#include <framework/services/base_services_settings.h>

#include <memory>

namespace brixel {
class ServiceManagerLoader;
} // namespace brixel

namespace framework {
namespace services {

class Pyxsm
{
public:
    // Loads the service manager from settings.serviceManagerModulePath with
    // the root service locator (GetServiceLocator) and this object's own copy
    // of the settings, which the service manager may keep. Throws
    // CheckFailedException when that path is empty and
    // CheckResultFailedException "Failed to init ApplicationInfrastructure"
    // carrying the loader's result when the load fails.
    explicit Pyxsm(const BaseServicesSettings& settings);
    Pyxsm(const Pyxsm&) = delete;
    Pyxsm& operator=(const Pyxsm&) = delete;
    // Unloads the service manager before the settings it was given go.
    ~Pyxsm();

    // Releases the service manager, which takes its services down while
    // the root's registries still hold every service they may need on their
    // way out; its module stays loaded until the destruction.
    void StopServices() noexcept;

private:
    std::unique_ptr<brixel::ServiceManagerLoader> m_loader;
    BaseServicesSettings m_settings;
};

// Creates the single Pyxsm; CheckFailedException "Multiple instances is not
// allowed" when one exists (it stays untouched). A failed construction leaves
// no Pyxsm.
void CreatePyxsm(const BaseServicesSettings& settings);
// StopServices of the Pyxsm when there is one.
void StopPyxsmServices() noexcept;
// Destroys the Pyxsm when there is one.
void DestroyPyxsm() noexcept;
bool PyxsmExists() noexcept;

} // namespace services
} // namespace framework
