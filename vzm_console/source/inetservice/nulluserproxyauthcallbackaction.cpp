/*
 * Stands in whenever nobody can be asked: the query's failure code makes the service skip the
 * prompt, so no completion is expected and nothing is stored.
 */
#include "inetservice/iuserproxyauthcallback.h"

#include <pyx/results.h>

namespace framework {
namespace services {

pyx::result_t NullUserProxyAuthCallbackAction::QueryUserProxyAuth(network_services::ProxySettings&)
{
    return pyx::eNotFound;
}

pyx::result_t
NullUserProxyAuthCallbackAction::RestoreUserProxyAuth(network_services::ProxySettings&)
{
    return pyx::sOK;
}

pyx::result_t
NullUserProxyAuthCallbackAction::StoreUserProxyAuth(const network_services::ProxySettings&)
{
    return pyx::sOK;
}

} // namespace services
} // namespace framework
