// Calls an application's proxy-authentication callbacks the way the HTTP
// client does: from a worker thread of its own, with the callbacks found in
// the service locator (service id 0) at each call.
#pragma once

#include <network_services/proxy_settings.h>

#include <pyx/iservicelocator.h>
#include <pyx/objptr.h>
#include <pyx/string.h>

#include <functional>
#include <future>
#include <thread>

namespace network_services {

struct ProxyAuthenticationOutcome
{
    // PromptAuthentication's answer, or the look-up's failure when no
    // callback is offered.
    pyx::result_t promptResult = 0;
    // The proxy as the prompt left it.
    ProxySettings proxy;
    // Whether a completion was reported, and its answer.
    bool completed = false;
    pyx::result_t completionResult = 0;
    // The worker thread that made the calls.
    std::thread::id thread;
};

class ProxyAuthenticationCaller
{
public:
    // `locator` must not be null; one reference is kept.
    explicit ProxyAuthenticationCaller(pyx::IServiceLocator* locator);

    // On a new worker thread: asks for credentials with PromptAuthentication
    // on a copy of `proxy`. When the answer is not negative, `verdict` stands
    // for the proxy's answer to the retried request: 0 reports
    // CompleteSuccess with the credentials the prompt gave, a negative code
    // CompleteError with that code; an empty verdict reports nothing. The
    // future's destructor waits for the worker.
    std::future<ProxyAuthenticationOutcome>
    Authenticate(const pyx::string16_t& url, const ProxySettings& proxy,
                 std::function<pyx::result_t(const ProxySettings&)> verdict);

    // On a new worker thread: CancelAuthentication, or the look-up's failure.
    std::future<pyx::result_t> Cancel();

private:
    pyx::objptr_t<pyx::IServiceLocator> m_locator;
};

} // namespace network_services
