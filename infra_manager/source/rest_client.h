// The HTTPS transport of the integration-server client: one complete
// exchange per call over the host's asynchronous HTTP client, with the
// fixed headers, the server's cookies, credentials, one retry after a 401,
// content decoding and the XML body parsed into a storage tree.
#pragma once

#include <network_services/http_client.h>
#include <vzm_external_schema/proxy_settings.h>

#include <pyx/iobject.h>
#include <pyx/iservicelocator.h>
#include <pyx/itracer.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/storage_nodes.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace vzm {

// The settings of one integration-server connection.
struct RestClientSettings
{
    // 0 Basic, 1 NTLM, 2 domain authentication (Negotiate).
    int32_t authType = 0;
    // Host name, optionally ":" and a port, optionally a path; optionally
    // after "https://".
    pyx::types::string8_t address;
    pyx::types::string8_t userName;
    pyx::types::string8_t password;
    // PEM file of the server certificates to accept; may be empty.
    pyx::types::string8_t certificate;
    // Low 8 bits non-zero: the transport's own certificate handler relaxes
    // the chain statuses of a pinned leaf.
    int32_t checkMode = 0;
};

// One request or answer header.
using RestRequestHeader = network_services::HttpHeader;

struct RestResponse
{
    uint16_t status = 0;
    // The Content-Type value up to its first ";", trimmed.
    pyx::types::string8_t contentType;
    // The Content-Type parameter named exactly "charset"; the body is never
    // converted.
    pyx::types::string8_t charset;
    pyx::types::vector_t<RestRequestHeader> headers;
    // After content decoding.
    pyx::types::string8_t body;
    // The parsed XML body; empty when the media type does not contain
    // "/xml" or the body is empty.
    pyx::storage::Node root;
};

// The transport as the client uses it. Every operation throws on failure.
class IRestClient : public pyx::IObject
{
public:
    virtual ~IRestClient() = default;
    // GET, no body.
    virtual void SendRequest(const pyx::string16_t& path, RestResponse& response) = 0;
    virtual void SendRequest(int32_t method, const pyx::string16_t& path,
                             const pyx::types::string8_t& contentType,
                             const pyx::types::string8_t& body, RestResponse& response) = 0;
    virtual void SendRequest(int32_t method, const pyx::string16_t& path,
                             const pyx::types::vector_t<RestRequestHeader>& extraHeaders,
                             const pyx::types::string8_t& contentType,
                             const pyx::types::string8_t& body, RestResponse& response) = 0;
    // Cancels every outstanding request, and every later one: the transport
    // is closed afterwards. Throws the first failure of a Cancel, after all
    // were tried.
    virtual void CancelRequests() = 0;
};

namespace detail {

// The server part of an address: trimmed, a leading "https://" (any case)
// dropped, with "/" at its end. Throws pyx::InvalidArgumentException "[vzm]
// HTTPS ostra address is empty or invalid" for an empty address, another
// scheme, user information, a query or fragment, blanks or control
// characters inside, a missing host or a port outside 1 to 65535.
pyx::string16_t NormaliseServerAddress(const pyx::string16_t& address);

// The URL of a request path: "https://" + server + base + path, or, for a
// path beginning with "#", "https://" + server + the rest. Throws
// pyx::InvalidArgumentException "url is empty" for a path of slashes and
// blanks only, and for a path that holds "://".
pyx::string16_t BuildRequestUrl(const pyx::string16_t& server, const pyx::string16_t& basePath,
                                const pyx::string16_t& path);

// Decodes `body` by `encoding` (gzip, deflate; anything else, identity or
// empty leaves it), into `out`. A corrupt or truncated stream, trailing
// bytes (0x80000059) and a result over `limit` bytes (0x8000005C) throw;
// decoding stops at the cap, and the memory it takes stays within the cap
// and one 64 KiB buffer. `out` is left as it was on failure.
void DecodeContent(const std::string& encoding, const pyx::types::string8_t& body, uint64_t limit,
                   pyx::types::string8_t& out);

} // namespace detail

class RestClientBase : public IRestClient
{
public:
    // The cap on a body, as received and as decoded: the answer of the
    // largest infrastructure (about 210 MB of XML for 150,000 virtual
    // machines) with room to spare. kDecodedLimitVariable, read when a
    // transport is made, sets another in MiB (1 to 4095).
    static constexpr uint64_t kDefaultDecodedLimit = uint64_t{512} << 20;
    static constexpr const char* kDecodedLimitVariable = "VZM_INTARO_BODY_LIMIT_MB";

    RestClientBase(pyx::IServiceLocator* locator, const RestClientSettings& settings,
                   const pyx::string16_t& basePath);
    ~RestClientBase() override;

    uint32_t AddRef() override;
    uint32_t Release() override;
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override;

    void SendRequest(const pyx::string16_t& path, RestResponse& response) override;
    void SendRequest(int32_t method, const pyx::string16_t& path,
                     const pyx::types::string8_t& contentType, const pyx::types::string8_t& body,
                     RestResponse& response) override;
    void SendRequest(int32_t method, const pyx::string16_t& path,
                     const pyx::types::vector_t<RestRequestHeader>& extraHeaders,
                     const pyx::types::string8_t& contentType, const pyx::types::string8_t& body,
                     RestResponse& response) override;
    void CancelRequests() override;

    // For tests: the cap on a body, as received and as decoded.
    void SetDecodedLimit(uint64_t bytes);
    uint64_t DecodedLimit() const { return m_decodedLimit; }
    // The host client, for tests that tune its caps.
    network_services::IAsyncHttpClient* HttpClient() const { return m_client.get(); }

private:
    struct Exchange;
    void Execute(Exchange& exchange, network_services::HttpResponse& answer);
    void StoreCookies(const network_services::HttpResponse& answer);
    void AttachCredentials(network_services::HttpRequestSettings& request);
    void Decode(const network_services::HttpResponse& answer, pyx::types::string8_t& body,
                RestResponse& response);

    pyx::detail::RefCount m_refs;
    // Keeps the module loaded while the object lives.
    pyx::ObjectModuleAutoLockTyped<RestClientBase> m_moduleLock;
    pyx::objptr_t<pyx::IServiceLocator> m_locator;
    pyx::objptr_t<pyx::ITracer> m_tracer;
    RestClientSettings m_settings;
    pyx::string16_t m_server;
    pyx::string16_t m_basePath;
    pyx::objptr_t<network_services::IAsyncHttpClient> m_client;
    network_services::HttpDomainAuthorization m_domainCredentials;
    network_services::HttpProxyNtlmAuthorization m_ntlmCredentials;
    network_services::HttpProxyBasicAuthorization m_basicCredentials;
    uint64_t m_decodedLimit = kDefaultDecodedLimit;

    std::mutex m_lock; // the outstanding set and the closed flag
    std::map<network_services::IAsyncHttpRequest*,
             pyx::objptr_t<network_services::IAsyncHttpRequest>>
        m_outstanding;
    bool m_closed = false;

    std::mutex m_cookieLock;
    std::map<std::string, std::string> m_cookies;
};

} // namespace vzm
