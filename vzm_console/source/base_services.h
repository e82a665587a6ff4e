// The base services of the component framework inside the plug-in: start-up,
// shutdown, and the process-wide accessors of the tracer and the root
// service locator.
#pragma once

#include <framework/services/base_services_settings.h>
#include <pyx/base.h>

namespace pyx {
class ITracer;
class IServiceLocator;
} // namespace pyx

namespace framework {
namespace services {

class RootServiceLocator;

// Starts the base services from `settings`: completes the module paths,
// creates and starts the root service locator (tracer and trace file), then
// loads the service manager. Failures are exceptions; a failed trace set-up
// is traced and does not stop the start-up. A second call replaces the
// services of the first.
void InitBaseServices(const BaseServicesSettings& settings);
// Shuts the base services down: every registered service is released, the
// service manager and its modules are unloaded, the root locator's members
// are released. Never fails; a second call does nothing.
void FreeBaseServices() noexcept;

} // namespace services
} // namespace framework

// The process tracer and the root service locator: borrowed pointers, null
// before the base services start and after they are shut down. Safe to call
// from any thread; the shared pointer behind them is read atomically.
extern "C" PYX_EXPORT pyx::ITracer* GetTracer();
pyx::IServiceLocator* GetServiceLocator();
