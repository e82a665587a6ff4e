/*
 * Creates a new cluster wrapper on each call, usable even before Init.
 */
#include "cluster_controller.h"

#include <boost/make_shared.hpp>

namespace wd {
namespace settings {

SettingsWrapperPtr CreateClusterSettingsWrapper()
{
    return boost::make_shared<ClusterController>();
}

} // namespace settings
} // namespace wd
