// The first-time product set-up: the objects the console creates when the
// product is set up (a start policy and, in the standard edition, an update
// task and a scan of all machines) and the settings it writes for each.
//
// The list is fixed at creation by the edition; display names come from the
// "common" localizer. Failures reach the console as "VDSTD" 1182; what a
// failing step already wrote stays in the console's storage. GUI thread
// only.
#pragma once

#include <od/console_support.h>
#include <od/plugin_state.h>

#include "framework/localizer/localizer.h"
#include <console/plugin_interfaces.h>

#include <boost/shared_ptr.hpp>

namespace od {

// A new set-up object (count 1, owned by the caller) for `configuration`
// over `wrappers`. A null `localizer` is a contract violation.
VDPlugin::IFirstTimeProductSetup*
CreateFirstTimeProductSetup(boost::shared_ptr<framework::localization::ILocalizer> localizer,
                            const product_detail::CurrentProductConfiguration& configuration,
                            const SettingsWrapperFactory& wrappers);

} // namespace od
