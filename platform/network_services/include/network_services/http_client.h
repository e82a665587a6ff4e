// The host's asynchronous HTTP(S) client.
//
// A factory creates clients; a client sends requests, each of which runs on
// the client's worker thread and ends in exactly one call of its callback,
// OnResponse or OnError, made before the request's Wait returns.
//
// What the client does and does not do:
// - only the headers it is given are sent: no Accept-Encoding of its own,
//   and bodies are handed over as received (content encodings are not
//   decoded); redirects are not followed;
// - every header of the final answer is handed over in order, repeated
//   lines such as Set-Cookie kept;
// - every TLS connection is judged anew: the certificate handler, when one
//   is set, is called for each (network_services/https_certificate_handler.h);
// - credentials come with the request (HttpRequestSettings::authorization);
//   proxies come from the proxy-settings provider of the service locator.
#pragma once

#include <network_services/https_certificate_handler.h>

#include <pyx/anydescrptr.h>
#include <pyx/iio.h>
#include <pyx/iobject.h>
#include <pyx/objptr.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>

namespace pyx {
class IServiceLocator;
} // namespace pyx

namespace network_services {

// Method codes of SendAsync.
enum HttpMethod : int32_t
{
    kHttpGet = 0,
    kHttpPost = 1,
    kHttpPut = 2,
    kHttpDelete = 3,
    kHttpHead = 4,
};

// Result codes of a failed request, as OnError reports them. Failures to
// reach a server carry the host client's own codes (facility 0x2001), which
// the applications map to what they show; a request that failed can say more
// through IAsyncHttpRequestFailure.
constexpr pyx::result_t kHttpErrorTimeout = static_cast<pyx::result_t>(0x80000221u);
constexpr pyx::result_t kHttpErrorCancelled = static_cast<pyx::result_t>(0x80000051u);
// The received body passed the client's cap.
constexpr pyx::result_t kHttpErrorBodyTooLarge = static_cast<pyx::result_t>(0x8000005Cu);
// The file of further trust anchors (kExtraCaFileVariable) cannot be read:
// no server is judged against a trust store that misses what the
// administrator named.
constexpr pyx::result_t kHttpErrorInvalidCertificatesPath = static_cast<pyx::result_t>(0xA0010001u);
// The certificate handler, or without one the client's own verdict, refused
// the server certificate. The failure reason names the first problem of the
// leaf, else of the nearest issuer that has one (expired, another server's,
// untrusted issuer, wrong usage, bad signature), or says that the handler
// refused a chain without problems.
constexpr pyx::result_t kHttpErrorInvalidPeerCertificate = static_cast<pyx::result_t>(0xA0010002u);
// The URL cannot be parsed, or names a scheme other than http and https
// (from SendAsync).
constexpr pyx::result_t kHttpErrorWrongAddress = static_cast<pyx::result_t>(0xA0010003u);
// The manual proxy's host name does not resolve.
constexpr pyx::result_t kHttpErrorCouldntResolveProxy = static_cast<pyx::result_t>(0xA0010004u);
// The server's host name does not resolve.
constexpr pyx::result_t kHttpErrorCouldntResolveHost = static_cast<pyx::result_t>(0xA0010005u);
// The server refused the connection, or the connection broke, or the peer
// answered with something that is not HTTP; the failure reason says which.
constexpr pyx::result_t kHttpErrorCouldntConnect = static_cast<pyx::result_t>(0xA0010006u);
// The TLS handshake failed for another reason than the certificate; the
// failure reason holds the TLS library's own words.
constexpr pyx::result_t kHttpErrorSslConnectError = static_cast<pyx::result_t>(0xA0010008u);
// The proxy answered the tunnel request with 403.
constexpr pyx::result_t kHttpErrorProxyConnectForbidden = static_cast<pyx::result_t>(0xA0010009u);
// The proxy asked for credentials (407) and none were given or they were
// refused.
constexpr pyx::result_t kHttpErrorProxyConnectNoAuth = static_cast<pyx::result_t>(0xA001000Au);
// The proxy failed the tunnel otherwise (another answer, a broken
// connection to the proxy).
constexpr pyx::result_t kHttpErrorProxyConnectOther = static_cast<pyx::result_t>(0xA001000Bu);
// The server or the local authentication refused the request's credentials.
constexpr pyx::result_t kHttpErrorAccessDenied = static_cast<pyx::result_t>(0x80000045u);
// (From SendAsync) a bad method or argument, or credentials that cannot be
// sent as given (see HttpRequestSettings): the invalid-argument code.
constexpr pyx::result_t kHttpErrorCredentials = static_cast<pyx::result_t>(0x80000046u);

// The caps and time-outs a client starts with.
constexpr uint64_t kDefaultBodyLimit = uint64_t{256} << 20;
constexpr uint32_t kDefaultConnectTimeoutMs = 30000;
constexpr uint32_t kDefaultLowSpeedTimeoutMs = 60000;
constexpr uint32_t kDefaultRequestTimeoutMs = 600000;
// The low-speed rule: while a request's body is being sent, and from the
// first line of an answer to its end, every low-speed window must move at
// least this many bytes. Waiting for an answer (a server that holds a poll
// until it has news) is bounded by the request's deadline only.
constexpr uint64_t kLowSpeedMinimumBytes = 1024;

// The environment variable naming a PEM file of further trust anchors, read
// when a client is created. The system store is always trusted.
constexpr const char* kExtraCaFileVariable = "VZM_NETWORK_SERVICES_CA_FILE";

// One header line.
struct HttpHeader
{
    pyx::types::string8_t name;
    pyx::types::string8_t value;
};

// Credentials for domain authentication (Negotiate over GSS-API). The
// names select the account; the ticket comes from the user's credential
// cache, so the password is not sent.
struct HttpDomainAuthorization
{
    pyx::types::string16_t UserName;
    pyx::types::string16_t DomainName;
    pyx::types::string16_t Password;
};

// Type ids of the credentials records a request may carry. The first two
// are described by vzm_external_schema; the host module network_services.so
// describes HttpDomainAuthorization (its password marked secret).
constexpr uint32_t kBasicAuthorizationTypeId = 0x0849E04Eu;  // HttpProxyBasicAuthorization
constexpr uint32_t kNtlmAuthorizationTypeId = 0x35965149u;   // HttpProxyNtlmAuthorization
constexpr uint32_t kDomainAuthorizationTypeId = 0x6821BAE3u; // HttpDomainAuthorization

struct HttpRequestSettings
{
    // Sent in this order, after nothing of the client's own.
    pyx::types::vector_t<HttpHeader> headers;
    // Milliseconds to connect (TLS handshake included), and the low-speed
    // window (kLowSpeedMinimumBytes). 0: the proxy-settings provider's
    // value, and when that is 0 too, kDefaultConnectTimeoutMs /
    // kDefaultLowSpeedTimeoutMs.
    uint32_t connectTimeoutMs = 0;
    uint32_t lowSpeedTimeoutMs = 0;
    // Not read by this client.
    uint16_t option = 0;
    // The deadline of the whole request in milliseconds, from its start to
    // its end, whatever moves. 0: the provider's requestTimeoutMs, and when
    // that is 0 too, kDefaultRequestTimeoutMs.
    uint32_t requestTimeoutMs = 0;
    // Empty, or a credentials record with its descriptor, by type id:
    // - kBasicAuthorizationTypeId: Basic, the UTF-8 user name and password;
    // - kNtlmAuthorizationTypeId: NTLM; user, domain and password must be
    //   ASCII (the NTLM hash is computed over each byte widened), else the
    //   request fails with kHttpErrorCredentials;
    // - kDomainAuthorizationTypeId: Negotiate/SPNEGO.
    // Any other type fails the request with kHttpErrorCredentials. The
    // record is copied when the request is sent.
    pyx::anydescrptr_t<> authorization;
    // Not read by this client (trust comes from the system store and
    // kExtraCaFileVariable).
    pyx::string16_t certificate;
};

struct HttpResponse
{
    // Every header line of the final answer, in order.
    pyx::types::vector_t<HttpHeader> headers;
    // The status line's reason text.
    pyx::types::string8_t reason;
    uint16_t status = 0;
    // The protocol of the status line ("HTTP/1.1").
    pyx::types::string8_t protocol;
};

class IAsyncHttpRequest;

// What a request reports its end to. Called once, on the client's worker
// thread, or on the thread that cancels.
class IAsyncHttpRequestCallback : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x880C454Bu;

    virtual pyx::result_t OnResponse(IAsyncHttpRequest* request, const HttpResponse& response) = 0;
    virtual pyx::result_t OnError(IAsyncHttpRequest* request, pyx::result_t error) = 0;

protected:
    ~IAsyncHttpRequestCallback() = default;
};

class IAsyncHttpRequest : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x5D3E1A90u;

    // Blocks until the request has ended and its callback has returned.
    // Always 0.
    virtual pyx::result_t Wait() = 0;
    // 0 when the request has ended (*done true) or not (false). Never
    // blocks.
    virtual pyx::result_t IsDone(bool* done) = 0;
    // From any thread: ends a request that has not ended with OnError
    // (kHttpErrorCancelled); after the call returns nothing more is read
    // from or written to the request's streams. Harmless after the end.
    virtual pyx::result_t Cancel() = 0;

protected:
    ~IAsyncHttpRequest() = default;
};

// Why a request failed, in words an administrator can act on; reached from
// a request with QueryInterface. The words never hold a header value, a
// cookie or a credential.
class IAsyncHttpRequestFailure : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x5D3E1A91u;

    // Slot 3: 0 and the reason (UTF-8) of a request that ended with OnError;
    // empty while the request has not ended, after an answer, and where the
    // code says all there is to say (a cancellation, the deadline).
    // 0x80000046 for a null `reason`.
    virtual pyx::result_t GetFailureReason(pyx::types::string8_t* reason) = 0;

protected:
    ~IAsyncHttpRequestFailure() = default;
};

class IAsyncHttpClient : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x1B8F0E52u;

    // Slot 3: the cap on a received body, in bytes (kDefaultBodyLimit at
    // creation). A request whose body passes it fails with
    // kHttpErrorBodyTooLarge. 0x80000046 for 0.
    virtual pyx::result_t SetBodyLimit(uint64_t bytes) = 0;
    // Slot 4.
    virtual pyx::result_t GetBodyLimit(uint64_t* bytes) = 0;
    // Slot 5: the time-outs that apply where neither the request nor the
    // proxy-settings provider gives one. 0x80000046 for a 0.
    virtual pyx::result_t SetDefaultTimeouts(uint32_t connectMs, uint32_t lowSpeedMs) = 0;
    // Slot 6.
    virtual pyx::result_t GetDefaultTimeouts(uint32_t* connectMs, uint32_t* lowSpeedMs) = 0;
    // Slot 7: cancels every request of the client that has not ended.
    virtual pyx::result_t CancelAll() = 0;
    // Slot 8: starts a request. `url` is an absolute http or https URL
    // (zero-terminated UTF-16); `*method` one of HttpMethod. The request
    // body is read from `body` (from its position to its end; null: none),
    // the answer's body is written into `answer` at its position. The
    // client keeps a reference to the streams and the callback until the
    // request ends. A negative result means the request was not started and
    // the callback will not be called: kHttpErrorWrongAddress for a URL
    // that cannot be used, kHttpErrorCredentials for credentials that cannot
    // be sent, 0x80000046 for other bad arguments.
    virtual pyx::result_t SendAsync(const char16_t* url, const HttpRequestSettings& settings,
                                    const int32_t* method, pyx::IIO* body, pyx::IIO* answer,
                                    IAsyncHttpRequestCallback* callback,
                                    IAsyncHttpRequest** request) = 0;
    // Slot 9: the request deadline that applies where neither the request
    // nor the proxy-settings provider gives one. 0x80000046 for 0.
    virtual pyx::result_t SetDefaultRequestTimeout(uint32_t requestMs) = 0;
    // Slot 10.
    virtual pyx::result_t GetDefaultRequestTimeout(uint32_t* requestMs) = 0;

protected:
    ~IAsyncHttpClient() = default;
};

// Reached from the client with QueryInterface.
class IAsyncHttpClientCertificates : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x96242397u;

    // The handler asked for every later TLS connection; null: the client's
    // own verdict decides. The client keeps a reference.
    virtual pyx::result_t SetCertificateHandler(IHttpsCertificateHandler* handler) = 0;

protected:
    ~IAsyncHttpClientCertificates() = default;
};

class IHttpClientFactory : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xF623E84Au;

    virtual pyx::result_t CreateClient(IAsyncHttpClient** client) = 0;

protected:
    ~IHttpClientFactory() = default;
};

// A factory whose clients take their proxy configuration and the proxy
// authentication callbacks from `locator` (which may be null: direct
// connections, no callbacks). The factory keeps a reference.
pyx::result_t CreateHttpClientFactory(pyx::IServiceLocator* locator,
                                      pyx::objptr_t<IHttpClientFactory>& out) noexcept;

} // namespace network_services

namespace pyx {
template <class T> struct SerObjId_Unqualified;
template <> struct SerObjId_Unqualified<network_services::HttpDomainAuthorization>
{
    static constexpr uint32_t eIID = network_services::kDomainAuthorizationTypeId;
};
} // namespace pyx
