// The process-wide reputation-network information provider
// (services::INmrInfoProviderService, GetNmrInfoProviderService): created by
// the first console object that receives the console interfaces (the
// policy page controllers, the default provider, the first-time set-up),
// freed by them when they are done and at the plug-in's teardown. It keeps
// the console interfaces of its first creator, with a reference of its own,
// and the policy module's INmrSettingsConverter. GUI thread only.
#pragma once

#include <od/detail/product_services.h>

#include <console/console_objects.h>

#include <boost/shared_ptr.hpp>

namespace services {

// The installed service when there is one (then `interfaces` is not used);
// otherwise a new service over `interfaces`, installed and answered. Throws
// code_contracts::NullPointerException (a requirement) for null interfaces
// and pyx::CheckResultFailedException when the root locator has no
// INmrSettingsConverter; nothing is installed then.
boost::shared_ptr<INmrInfoProviderService>
CreateNmrInfoProviderService(VDPlugin::IEnumInterfaces* interfaces);
// Empties the process-wide pointer; the service, and with it its
// references, goes with its last copy.
void FreeNmrInfoProviderService();

// The agreement ids this product version offers, in the order they are
// recorded.
extern const char* const kSupportedNmrAgreements[4];

} // namespace services
