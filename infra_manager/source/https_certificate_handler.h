// The transport's own certificate handler: pins the server certificate to
// the certificates of a PEM file.
#pragma once

#include <network_services/https_certificate_handler.h>

#include <pyx/iservicelocator.h>
#include <pyx/objptr.h>
#include <pyx/string.h>

#include <cstdint>

namespace vzm {

// A handler that accepts a connection only when the server's leaf equals
// one of the certificates in `certificatePath` and the chain statuses
// allow it: 0 and "issuer not trusted" always (a pinned self-signed
// certificate passes); with the low 8 bits of `checkMode` non-zero, any
// status of a pinned leaf. An unknown or missing certificate is refused in
// every mode. Every refusal, and every acceptance the mode relaxed, is
// reported to the facade events controller (0x748DA735) of `locator`, when
// it has one, with 0xA0010002 and the mode.
//
// The file's certificates are read once, on first use, into an immutable
// set; a leaf that matches none of them makes the file be read again, so
// that an edited file takes effect. Safe for concurrent validations.
pyx::result_t CreateHttpsCertificateHandler(
    pyx::IServiceLocator* locator, const pyx::types::string8_t& certificatePath, int32_t checkMode,
    pyx::objptr_t<network_services::IHttpsCertificateHandler>& out) noexcept;

} // namespace vzm
