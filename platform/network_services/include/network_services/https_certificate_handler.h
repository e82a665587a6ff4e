// The decision on a server certificate that the host's HTTP client asks of
// an application: one certificate chain, the client's own verdict in, the
// application's verdict out.
#pragma once

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>

namespace network_services {

// Status bytes of one certificate, one byte per problem found. A
// certificate without problems carries the single byte
// kCertificateStatusOk.
enum HttpCertificateStatus : uint8_t
{
    kCertificateStatusOk = 0,
    // Expired, or not yet valid.
    kCertificateStatusTimeInvalid = 1,
    // The leaf names neither the host nor the address the URL gives.
    kCertificateStatusHostMismatch = 2,
    // Not used.
    kCertificateStatusReserved = 3,
    // The chain ends at no trusted anchor: self-signed, unknown CA, missing
    // intermediate.
    kCertificateStatusUntrusted = 4,
    // The certificate may not be used for server authentication or to sign
    // certificates.
    kCertificateStatusWrongUsage = 5,
    // A signature does not verify, or a field cannot be decoded.
    kCertificateStatusBadSignature = 6,
    kCertificateStatusOther = 7,
};

// One certificate of a chain.
struct HttpCertificateInfo
{
    // The certificate in ASN.1 DER encoding.
    pyx::types::vector_t<uint8_t> der;
    // HttpCertificateStatus values, at least one.
    pyx::types::vector_t<uint8_t> statuses;
};

class IHttpsCertificateHandler : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x72DFAF79u;

    // Called for every TLS connection, on the client's worker thread, before
    // anything is sent. `context` is the client that asks; handlers need not
    // read it. `serverAddress` is the URL's host, with ":" and the port when
    // the URL gives one. `chain` is the chain as the client built it, leaf
    // first. On entry `accept` is the client's own verdict (trust store, host
    // name, serverAuth usage); on return it is the handler's. A negative
    // result refuses the connection whatever `accept` says.
    virtual pyx::result_t
    CheckServerCertificate(pyx::IObject* context, const pyx::string16_t& serverAddress,
                           const pyx::types::vector_t<HttpCertificateInfo>& chain,
                           bool& accept) = 0;

protected:
    ~IHttpsCertificateHandler() = default;
};

} // namespace network_services
