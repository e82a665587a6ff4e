// The handler the network services ask whether a TLS connection may go on
// with the server's certificate chain. An application offers one object in
// the service registry under IID; the HTTP client finds it there and calls
// it for every TLS connection, on the connection's thread, with its own
// verdict. Without one the client keeps its own verdict.
#pragma once

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>

namespace network_services {

// One certificate of the chain the server presented, the server's own
// first: its DER bytes, then the client's status bytes for it (opaque to
// handlers).
struct HttpsCertificateElement
{
    pyx::types::vector_t<uint8_t> certificate;
    pyx::types::vector_t<uint8_t> status;
};

class IHttpsCertificateHandler : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x72DFAF79u;

    // `context` is the client's and is not read. `accept` comes in as the
    // client's own verdict and leaves as the handler's. A negative result
    // leaves the connection refused.
    virtual pyx::result_t CheckServerCertificate(
        pyx::IObject* context, const pyx::types::basic_string_t<char16_t>& address,
        const pyx::types::vector_t<HttpsCertificateElement>& certificates, bool& accept) = 0;

protected:
    ~IHttpsCertificateHandler() = default;
};

} // namespace network_services
