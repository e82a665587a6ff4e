// The process-wide default settings service (services::IDefaultSettingsService):
// created by the plug-in's start-up after the base services, the component
// service manager and the localization, released at teardown. It takes the
// five interfaces of profile_store, vzm_policy and vzm_external_services
// from the root locator once and keeps them, with copies of the
// anti-malware defaults and the localized names of the built-in profiles.
#pragma once

#include <od/detail/product_services.h>

#include <win32/guid.h>

#include <boost/shared_ptr.hpp>

namespace services {

// Creates the service and installs it process-wide, replacing any earlier
// one, and answers it. Throws when an interface is missing from the root
// locator (pyx::CheckResultFailedException with the locator's result; also
// before the base services exist), a provider fails, the localizer of scope
// "policy" cannot be made (the localization's exception: no factory
// installed, or the manager failed) or it has no text for "MainProfileName"
// or "UnassignedProfileName" (std::runtime_error naming the key); the
// installed service stays as it was then.
boost::shared_ptr<IDefaultSettingsService> CreateDefaultSettingsService();
// Empties the process-wide pointer (GetDefaultSettingsService); the
// service goes with its last copy.
void FreeDefaultSettingsService();

namespace detail {

using GuidGenerator = int32_t (*)(win32::Guid* guid);
// The generator of CreateProfileId (win32::CoCreateGuid unless replaced);
// answers the earlier one.
GuidGenerator SetGuidGenerator(GuidGenerator generator);

} // namespace detail
} // namespace services
