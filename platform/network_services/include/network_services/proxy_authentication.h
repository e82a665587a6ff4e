// The callbacks the network services call when a proxy demands credentials.
// An application offers one object with the three faces in the service
// registry; the HTTP client finds it by interface id. Calls come on the
// client's worker threads and block them until they return.
#pragma once

#include <network_services/proxy_settings.h>

#include <pyx/iobject.h>
#include <pyx/string.h>

namespace network_services {

class IProxyAuthenticationCallback : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x4081CB4Fu;

    // The proxy refused the request for `url`: obtain credentials for
    // `proxy` and write them into it. A negative result means none were
    // obtained; the client then gives up on the request.
    virtual pyx::result_t PromptAuthentication(const pyx::string16_t& url,
                                               ProxySettings& proxy) = 0;

protected:
    ~IProxyAuthenticationCallback() = default;
};

class IProxyAuthenticationCompletionCallback : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xF9C64829u;

    // The proxy accepted the credentials of `proxy` that the last prompt
    // gave.
    virtual pyx::result_t CompleteSuccess(const ProxySettings& proxy) = 0;
    // The proxy did not accept them; `error` is the client's error code.
    virtual pyx::result_t CompleteError(int32_t error) = 0;

protected:
    ~IProxyAuthenticationCompletionCallback() = default;
};

class IProxyAuthenticationCancelCallback : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xAA5E7C67u;

    // The client abandoned the authentication.
    virtual pyx::result_t CancelAuthentication() = 0;

protected:
    ~IProxyAuthenticationCancelCallback() = default;
};

} // namespace network_services
