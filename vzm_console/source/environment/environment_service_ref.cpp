// The process-wide environment service pointer and its accessors; the service
// itself is created by CreateEnvironmentService beside its implementation.
#include "environment/ienvironmentservice.h"

namespace framework {
namespace services {

boost::shared_ptr<IEnvironmentService> g_EnvironmentRef;

boost::shared_ptr<IEnvironmentService> GetEnvironmentService()
{
    return g_EnvironmentRef;
}

void ReleaseEnvironmentService()
{
    g_EnvironmentRef.reset();
}

} // namespace services
} // namespace framework
