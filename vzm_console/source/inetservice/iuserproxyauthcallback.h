// The console side's answer to a proxy's demand for credentials: whoever
// can ask the administrator (a server-connection page while it connects) or
// nobody (the do-nothing callback, installed at all other times).
#pragma once

#include <framework/idisposable.h>
#include <network_services/proxy_settings.h>
#include <pyx/base.h>

namespace framework {
namespace services {

// Shared by boost::shared_ptr. Called on the network services' threads;
// each operation may block its caller for as long as it takes.
class IUserProxyAuthCallback : public framework::IDisposable
{
public:
    // Obtains credentials for `proxy` and writes them into it; a negative
    // code means none were obtained.
    virtual pyx::result_t QueryUserProxyAuth(network_services::ProxySettings& proxy) = 0;
    // Fills `proxy` with credentials saved earlier.
    virtual pyx::result_t RestoreUserProxyAuth(network_services::ProxySettings& proxy) = 0;
    // Keeps the credentials of `proxy` for later.
    virtual pyx::result_t StoreUserProxyAuth(const network_services::ProxySettings& proxy) = 0;
};

// Asks nobody and keeps nothing: the query answers 0x8000004C (not found),
// restore and store answer 0; the proxy settings are never touched. No
// state; safe on any thread.
class NullUserProxyAuthCallbackAction final : public IUserProxyAuthCallback
{
public:
    pyx::result_t QueryUserProxyAuth(network_services::ProxySettings& proxy) override;
    pyx::result_t RestoreUserProxyAuth(network_services::ProxySettings& proxy) override;
    pyx::result_t StoreUserProxyAuth(const network_services::ProxySettings& proxy) override;
};

} // namespace services
} // namespace framework
