// The console objects the plug-in's QueryPluginInterface hands out besides
// the configurators: each call makes a new object with a count of 1, which
// the caller owns.
#pragma once

#include "framework/localizer/localizer.h"
#include <console/plugin_interfaces.h>

#include <boost/shared_ptr.hpp>

namespace od {

// Writes default or upgraded settings into the console's storages without
// showing a configurator.
VDPlugin::IDefaultsProvider2* CreateDefaultProvider();

// The objects of the first-time product set-up. `localizer` (scope
// "common") names them; null is a contract violation.
VDPlugin::IFirstTimeProductSetup*
CreateFirstTimeProductSetup(boost::shared_ptr<framework::localization::ILocalizer> localizer);

// The configurator of a kind, empty for the kinds that are not served.
// Throws on failure; the accessor turns that into a console error.
VDSTD::CAutoPtr<VDPlugin::IVDConfigurator>
CreateConfigurator(VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES type,
                   VDPlugin::IVDConfigurator::tagPAGE_TYPES pageType, const char16_t* taskTypeName);

// Page grouping by configurator kind.
VDPlugin::IPropGrouping2* CreatePropGrouping();

} // namespace od
