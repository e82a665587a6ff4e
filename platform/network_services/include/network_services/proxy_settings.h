// The network services' description of one proxy with the credentials used
// for it. Handed to the proxy-authentication callbacks, which fill in the
// credentials.
#pragma once

#include <pyx/string.h>

#include <cstdint>

namespace network_services {

// How the client authenticates at the proxy.
enum ProxyAuthenticationType : int32_t
{
    kProxyAuthenticationAuto = 0,
    kProxyAuthenticationBasic = 1,
    kProxyAuthenticationNtlm = 2,
};

struct ProxySettings
{
    // The proxy host as configured. First member: the callbacks' traces
    // name the proxy by it.
    pyx::string16_t address;
    // 0: none given.
    uint16_t port = 0;
    // One of ProxyAuthenticationType.
    int32_t authenticationType = kProxyAuthenticationAuto;
    pyx::string16_t userName;
    pyx::string16_t password;
};

} // namespace network_services
