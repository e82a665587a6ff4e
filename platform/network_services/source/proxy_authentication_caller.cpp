#include <network_services/proxy_authentication_caller.h>

#include <network_services/proxy_authentication.h>

#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/results.h>

#include <stdexcept>

namespace network_services {

ProxyAuthenticationCaller::ProxyAuthenticationCaller(pyx::IServiceLocator* locator)
    : m_locator(locator)
{
    if (!locator)
        throw std::invalid_argument("ProxyAuthenticationCaller: null service locator");
}

std::future<ProxyAuthenticationOutcome>
ProxyAuthenticationCaller::Authenticate(const pyx::string16_t& url, const ProxySettings& proxy,
                                        std::function<pyx::result_t(const ProxySettings&)> verdict)
{
    pyx::objptr_t<pyx::IServiceLocator> locator = m_locator;
    return std::async(std::launch::async, [locator, url, proxy, verdict]() {
        ProxyAuthenticationOutcome outcome;
        outcome.thread = std::this_thread::get_id();
        outcome.proxy = proxy;

        pyx::objptr_t<IProxyAuthenticationCallback> prompt;
        outcome.promptResult = pyx::GetInterface(locator.get(), prompt.Ref());
        if (PYX_FAILED(outcome.promptResult))
            return outcome;
        outcome.promptResult = prompt->PromptAuthentication(url, outcome.proxy);
        if (PYX_FAILED(outcome.promptResult) || !verdict)
            return outcome;

        const pyx::result_t accepted = verdict(outcome.proxy);
        pyx::objptr_t<IProxyAuthenticationCompletionCallback> completion;
        outcome.completionResult = pyx::GetInterface(locator.get(), completion.Ref());
        if (PYX_FAILED(outcome.completionResult))
            return outcome;
        outcome.completed = true;
        outcome.completionResult = PYX_SUCCEEDED(accepted)
                                       ? completion->CompleteSuccess(outcome.proxy)
                                       : completion->CompleteError(accepted);
        return outcome;
    });
}

std::future<pyx::result_t> ProxyAuthenticationCaller::Cancel()
{
    pyx::objptr_t<pyx::IServiceLocator> locator = m_locator;
    return std::async(std::launch::async, [locator]() {
        pyx::objptr_t<IProxyAuthenticationCancelCallback> cancel;
        const pyx::result_t found = pyx::GetInterface(locator.get(), cancel.Ref());
        if (PYX_FAILED(found))
            return found;
        return cancel->CancelAuthentication();
    });
}

} // namespace network_services
