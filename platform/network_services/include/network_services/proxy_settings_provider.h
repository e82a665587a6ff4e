// The network services' proxy-settings provider: where the HTTP client takes
// its proxy configuration from. The application may read and replace the
// configuration through the provider's settings face.
#pragma once

#include <pyx/iobject.h>
#include <pyx/objptr.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>

namespace network_services {

// Where the client's proxy comes from.
enum ProxyMode : uint32_t
{
    kProxyModeDirect = 0, // no proxy
    kProxyModeManual = 1, // the server of ProxyProviderSettings::server
    kProxyModeSystem = 2, // the computer's own proxy configuration
};

// A proxy server given by hand.
struct ManualProxySettings
{
    uint32_t port = 0;
    pyx::string16_t host;
    // "http" or "https"; empty: "http".
    pyx::string16_t scheme;
    // Hosts reached without the proxy: exact names, and domain suffixes.
    pyx::types::vector_t<pyx::string16_t> bypassHosts;
    pyx::types::vector_t<pyx::string16_t> bypassSuffixes;
};

// The provider's whole configuration. Read with GetSettings, changed, and
// written back with SetSettings: members the writer does not know keep the
// values read.
struct ProxyProviderSettings
{
    // One of ProxyMode.
    uint32_t mode = kProxyModeDirect;
    // Address of an automatic-configuration script; empty: none.
    pyx::string16_t autoConfigUrl;
    ManualProxySettings server;
    // The client calls the application's proxy-authentication callback
    // when a proxy demands credentials.
    bool promptForCredentials = false;
    // The client reports the outcome of the credentials to the completion
    // callback.
    bool reportAuthenticationResult = false;
    // Time-outs in milliseconds; 0: none.
    uint32_t requestTimeoutMs = 0;
    uint32_t connectTimeoutMs = 0;
    uint32_t lowSpeedTimeoutMs = 0;
};

// The provider as the service locator hands it out (service id 0).
class IProxySettingsProvider : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x7EEC5F72u;

protected:
    ~IProxySettingsProvider() = default;
};

// The provider's settings face, reached with QueryInterface.
class IProxySettingsProviderSettings : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x00BF4877u;

    // Replaces the whole configuration. 0, or 0x80000041 when memory runs
    // out (nothing changes then).
    virtual pyx::result_t SetSettings(const ProxyProviderSettings& settings) = 0;
    // Copies the whole configuration into `settings`. 0, or 0x80000041 when
    // memory runs out (`settings` is left as it was).
    virtual pyx::result_t GetSettings(ProxyProviderSettings& settings) = 0;

protected:
    ~IProxySettingsProviderSettings() = default;
};

// A new provider (count 1, owned by `out`) holding a default configuration:
// direct connections, no callbacks, no time-outs. Safe to use from any
// thread.
pyx::result_t CreateProxySettingsProvider(pyx::objptr_t<IProxySettingsProvider>& out) noexcept;

} // namespace network_services
