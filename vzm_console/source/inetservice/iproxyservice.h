// The proxy service: answers the network services' proxy-credential prompts
// through whichever user callback the console side has installed, and stores
// the credentials a proxy accepted.
//
// One pyx object is offered in the service registry under kProxyServiceKey
// with the three proxy-authentication callback faces. While it lives, the
// network services' proxy-settings provider is configured to prompt through
// it; the provider's previous values come back when the service is released.
#pragma once

#include "inetservice/iuserproxyauthcallback.h"

#include <framework/idisposable.h>

#include <boost/shared_ptr.hpp>

#include <chrono>
#include <cstdint>

namespace framework {
namespace services {

constexpr uint32_t kProxyServiceKey = 0xC4FDB651u;

class IProxyService : public framework::IDisposable
{
public:
    // Installs the callback that answers prompts from now on; an empty
    // callback breaks the invariant "callback" and the previous one stays.
    // A prompt already running keeps the callback it started with.
    virtual void
    SetUserProxyAuthCallback(const boost::shared_ptr<IUserProxyAuthCallback>& callback) = 0;
    // Installs a fresh do-nothing callback.
    virtual void ResetUserProxyAuthCallback() = 0;
};

// Creates the process-wide service with a do-nothing callback unless it
// exists. Throws pyx::CheckResultFailedException when the object cannot be
// created or registered (nothing stays registered then). GUI thread only,
// while the base services run.
void InitProxyService();
// The process-wide service, created first when there is none (and so may
// throw like InitProxyService).
boost::shared_ptr<IProxyService> GetProxyService();
// Empties the process-wide pointer; the service is released with its last
// copy: it is unregistered, every prompt still waiting is cancelled and the
// provider's settings are restored.
void ReleaseProxyService();

namespace detail {

// How long a network thread waits for the user callback's answer to one
// prompt or store.
constexpr std::chrono::milliseconds kDefaultProxyCallbackTimeout{300000};
// How long after a successful prompt its completion is accepted.
constexpr std::chrono::milliseconds kDefaultProxyCompletionWindow{300000};
// Replace the time-out and the window for the prompts and stores that start
// from now on; each answers the previous value.
std::chrono::milliseconds SetProxyCallbackTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds SetProxyCompletionWindow(std::chrono::milliseconds window);

} // namespace detail

} // namespace services
} // namespace framework
