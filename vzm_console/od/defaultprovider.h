// The defaults provider: writes default or upgraded settings of a policy or
// a task into the console's storages without showing a configurator.
//
// Every apply makes its own settings wrapper and drops it; nothing is saved
// unless every step before the save succeeded. Failures of the plug-in's
// own reach the console as "VDSTD" 1196, a cancelled consent dialog as
// 1199, the console's own errors unchanged. GUI thread only.
#pragma once

#include <od/console_support.h>

#include <console/plugin_interfaces.h>

namespace od {

// A new provider (count 1, owned by the caller) over `wrappers`.
VDPlugin::IDefaultsProvider2* CreateDefaultProvider(const SettingsWrapperFactory& wrappers);

} // namespace od
