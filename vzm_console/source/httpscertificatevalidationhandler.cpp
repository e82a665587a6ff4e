/*
 * Answers the network services' question whether to accept a server certificate by decoding the
 * chain from DER and passing it to a certificate validator. A handler is built in two steps,
 * construction and then SetValidator, and the creating function hands it out only when both
 * succeeded. Registration creates the handler first and only then replaces whatever holds the
 * interface id. The check reports its verdict through `accept`, while the result code only tells
 * whether the check itself ran.
 */
#include "httpscertificatevalidationhandler.h"

#include "tools/service_registry.h"

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/results.h>
#include <pyx/trace.h>

#include <string>

#include <openssl/x509.h>

namespace services {

namespace detail {
const char* const kHttpsHandlerFile = "source\\httpscertificatevalidationhandler";
} // namespace detail

namespace {

constexpr pyx::iid_t kHandlerIds[] = {network_services::IHttpsCertificateHandler::IID};

// Decoded certificates, released with the list.
class DecodedCertificates
{
public:
    DecodedCertificates() = default;
    DecodedCertificates(const DecodedCertificates&) = delete;
    DecodedCertificates& operator=(const DecodedCertificates&) = delete;
    ~DecodedCertificates()
    {
        for (X509* certificate : m_items)
            X509_free(certificate);
    }

    // False when `der` is not exactly one certificate (trailing bytes
    // included).
    bool Add(const pyx::types::vector_t<uint8_t>& der)
    {
        // An empty vector may have a null data pointer, so it is turned away before the decoder
        // sees it.
        if (der.empty())
            return false;
        // d2i_X509 moves this pointer past the bytes it consumed, so a copy is passed and compared
        // with the end afterwards. With a 900-byte certificate in a 904-byte buffer it stops 4
        // bytes short, and the element is rejected.
        const unsigned char* p = der.data();
        X509* certificate = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
        if (!certificate)
            return false;
        if (p != der.data() + der.size()) {
            X509_free(certificate);
            return false;
        }
        // Until push_back succeeds the list does not own the certificate, so it has to be freed
        // here if growing the vector throws.
        try {
            m_items.push_back(certificate);
        } catch (...) {
            X509_free(certificate);
            throw;
        }
        return true;
    }
    // The pointers are borrowed: they are valid only while this object lives, and the caller must
    // not free them.
    const pyx::types::vector_t<X509*>& Get() const { return m_items; }

private:
    pyx::types::vector_t<X509*> m_items;
};

} // namespace

HttpsCertificateValidationHandler::HttpsCertificateValidationHandler(pyx::IServiceLocator* sl)
    : m_allocator(pyx::GetInterface<pyx::IAllocator>(sl)),
      m_tracer(pyx::GetInterface<pyx::ITracer>(sl)), m_sl(sl)
{
}

pyx::result_t HttpsCertificateValidationHandler::SetValidator(
    const boost::shared_ptr<ICertificateValidator>& validator)
{
    // An empty pointer is refused before the assignment, so a validator set earlier stays in
    // place.
    if (!validator) {
        pyx::detail::TraceLine(
            m_tracer.get(), 300,
            pyx::detail::TraceCheckLocation{detail::kHttpsHandlerFile, detail::kSetValidatorLine,
                                            "validator.get() != 0", "bool"},
            "result = false", "HttpsCertificateValidationHandler: validator is absent");
        return pyx::eInvalidArgument;
    }
    m_validator = validator;
    return pyx::sOK;
}

pyx::result_t HttpsCertificateValidationHandler::CheckServerCertificate(
    pyx::IObject*, const pyx::types::basic_string_t<char16_t>& address,
    const pyx::types::vector_t<network_services::HttpCertificateInfo>& certificates, bool& accept)
{
    // `accept` is both input and output. True on entry means the overall HTTPS status was already
    // good, and neither the chain nor the validator is looked at.
    if (accept) {
        pyx::detail::TraceLine(m_tracer.get(), 800, "UI\t",
                               "HttpsCertificateValidationHandler: HTTPS overall status OK, allow");
        return pyx::sOK;
    }
    return pyx::Guarded(m_tracer.get(), "HttpsCertificateValidationHandler: ", [&] {
        // From here on `accept` is false and changes only when Validate returns. Every early
        // return, and an exception on the way, therefore leaves the connection refused.
        if (!m_validator)
            return pyx::eInvalidArgument;
        // Lives until the lambda ends, so the decoded certificates outlast the Validate call and
        // are freed on every way out.
        DecodedCertificates decoded;
        for (uint32_t i = 0; i < certificates.size(); ++i) {
            // Leaving the element out could make the next one look like the
            // server's own certificate.
            if (!decoded.Add(certificates[i].der)) {
                pyx::detail::TraceLine(m_tracer.get(), 300, "UI\t",
                                       "HttpsCertificateValidationHandler: element ", i,
                                       " of the chain is not a certificate, the connection is "
                                       "refused");
                // Success, because the check did reach a verdict: `accept` is still false and that
                // is the refusal.
                return pyx::sOK;
            }
        }
        // The copy guarantees the terminating null that c_str() promises to the validator.
        const std::u16string text(address.data(), address.size());
        accept = m_validator->Validate(text.c_str(), decoded.Get());
        return pyx::sOK;
    });
}

pyx::result_t
CreateHttpsCertificateValidationHandler(pyx::IServiceLocator* sl,
                                        const boost::shared_ptr<ICertificateValidator>& validator,
                                        network_services::IHttpsCertificateHandler** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    *out = nullptr;
    // Holds its own reference while the steps below run. If SetValidator fails, this pointer
    // releases the handler on return and *out stays null.
    pyx::objptr_t<HttpsCertificateValidationHandlerObject> handler;
    try {
        handler.Attach(new HttpsCertificateValidationHandlerObject(sl));
    } catch (...) {
        return pyx::detail::TraceErrorThroughLocator(sl, "Exception during object construction: ");
    }
    // The validator is set before the interface is queried, so a caller never receives a handler
    // without one.
    pyx::result_t result = handler->SetValidator(validator);
    if (PYX_SUCCEEDED(result))
        result = handler->QueryInterface(network_services::IHttpsCertificateHandler::IID,
                                         reinterpret_cast<void**>(out));
    return result;
}

pyx::objptr_t<network_services::IHttpsCertificateHandler>
RegisterHttpsCertificateValidationHandler(pyx::IServiceLocator* sl,
                                          const boost::shared_ptr<ICertificateValidator>& validator)
{
    pyx::objptr_t<network_services::IHttpsCertificateHandler> handler;
    pyx::result_t result = CreateHttpsCertificateValidationHandler(sl, validator, handler.Ref());
    // Checked before the registry is touched: when creation fails, a handler registered earlier
    // remains in service.
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(detail::kHttpsHandlerFile, detail::kCreateHandlerLine,
                                              result);
    // The result is ignored because there may be nothing to remove. Between this call and a
    // successful registration no handler is available under the id, and that remains so if
    // registering throws.
    framework::services::UnregisterService(network_services::IHttpsCertificateHandler::IID);
    result = framework::services::RegisterService(network_services::IHttpsCertificateHandler::IID,
                                                  std::begin(kHandlerIds), std::end(kHandlerIds),
                                                  handler.get());
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(detail::kHttpsHandlerFile,
                                              detail::kRegisterHandlerLine, result);
    return handler;
}

pyx::result_t UnregisterHttpsCertificateValidationHandler()
{
    return framework::services::UnregisterService(network_services::IHttpsCertificateHandler::IID);
}

} // namespace services
