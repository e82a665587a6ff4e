// The certificate handler that vzm_console offers the network services
// (network_services::IHttpsCertificateHandler, registered under its
// interface id): every server certificate the host's HTTP client did not
// accept by itself is judged by the certificate validator, with the same
// faults, installed certificates and prompt as the console's own views.
#pragma once

#include "certificatevalidator.h"

#include <network_services/https_certificate_handler.h>
#include <pyx/iallocator.h>
#include <pyx/iservicelocator.h>
#include <pyx/itracer.h>
#include <pyx/object.h>
#include <pyx/objptr.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace services {

namespace detail {
// Where the handler's exceptions and traces are located, and their lines.
extern const char* const kHttpsHandlerFile;
constexpr int32_t kSetValidatorLine = 78;
constexpr int32_t kCreateHandlerLine = 113;
constexpr int32_t kRegisterHandlerLine = 117;
} // namespace detail

class HttpsCertificateValidationHandler : public network_services::IHttpsCertificateHandler
{
public:
    using Interfaces = pyx::InterfaceList<network_services::IHttpsCertificateHandler>;

    // Takes the allocator and the tracer from `sl` (pyx::GetInterfaceException
    // when missing) and a counted reference to it.
    explicit HttpsCertificateValidationHandler(pyx::IServiceLocator* sl);

    // Stores a non-empty validator (0); an empty one is traced and answered
    // with 0x80000046.
    pyx::result_t SetValidator(const boost::shared_ptr<ICertificateValidator>& validator);

    // Thread-safe once the validator is set. An element that is not exactly
    // one DER certificate refuses the connection (accept false, result 0).
    pyx::result_t CheckServerCertificate(
        pyx::IObject* context, const pyx::types::basic_string_t<char16_t>& address,
        const pyx::types::vector_t<network_services::HttpCertificateInfo>& certificates,
        bool& accept) override;

protected:
    ~HttpsCertificateValidationHandler() = default;

private:
    pyx::objptr_t<pyx::IAllocator> m_allocator;
    pyx::objptr_t<pyx::ITracer> m_tracer;
    pyx::objptr_t<pyx::IServiceLocator> m_sl;
    boost::shared_ptr<ICertificateValidator> m_validator;
};

using HttpsCertificateValidationHandlerObject =
    pyx::Object<HttpsCertificateValidationHandler, pyx::SimpleObjectFactory>;

// A new handler with `validator` in *out (the only reference). A
// construction exception is traced through the locator's tracer and
// answered as its result code; nothing survives a failure.
pyx::result_t
CreateHttpsCertificateValidationHandler(pyx::IServiceLocator* sl,
                                        const boost::shared_ptr<ICertificateValidator>& validator,
                                        network_services::IHttpsCertificateHandler** out);

// Creates a handler and registers it under 0x72DFAF79 in the root locator's
// registry, replacing an earlier one; the caller's reference is returned.
// Throws pyx::CheckResultFailedException when creating (line 113) or
// registering (line 117) fails.
pyx::objptr_t<network_services::IHttpsCertificateHandler> RegisterHttpsCertificateValidationHandler(
    pyx::IServiceLocator* sl, const boost::shared_ptr<ICertificateValidator>& validator);

// Removes whatever is registered under 0x72DFAF79.
pyx::result_t UnregisterHttpsCertificateValidationHandler();

} // namespace services
