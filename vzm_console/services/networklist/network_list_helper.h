// The builder of a policy's ".NETWORKLISTS" section, which switches on the
// four network lists the product keeps for the console: Q_LIST_FLAG,
// B_LIST_FLAG, TIF_LIST_FLAG and MACHINES_LIST_FLAG, each true and
// mandatory. Stateless; installed process-wide as the controllers'
// services::INetworkListHelper. GUI thread.
#pragma once

#include <od/detail/product_services.h>

#include <boost/shared_ptr.hpp>

namespace services {

// Creates the helper unless one is installed (GetNetworkListHelper) and
// answers the installed one.
boost::shared_ptr<INetworkListHelper> CreateNetworkListHelper();
// Empties the process-wide pointer (plug-in teardown).
void FreeNetworkListHelper();

} // namespace services
