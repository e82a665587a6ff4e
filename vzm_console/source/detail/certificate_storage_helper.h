// The one place that keeps and checks the administrator's decisions about
// server certificates: the list of ignored certificates (for the logon
// session, TemporaryCertificateStorage) and the installed certificates (for
// good, in the current user's encrypted settings storage below
// "CAStorage\<host>:<port>": "Thumbprint", "ChainStatus" and
// "SslPolicyErrorsStatus").
//
// The operations after the constructor never throw: a failure is traced and
// answers false, so a certificate then counts as not installed or a
// decision as not recorded. Not thread-safe: its owner serialises the
// calls.
#pragma once

#include "certificatevalidationtypes.h"
#include "detail/certificatetemporarystorage.h"
#include "detail/serveraddress.h"

#include <pyx/iservicelocator.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace framework {
namespace services {
class IStorage;
} // namespace services
} // namespace framework

namespace services {
namespace detail {

// Where the helper's exceptions and failed-step traces are located.
extern const char* const kCertificateStorageHelperFile;
constexpr int32_t kSaveThumbprintLine = 289;
constexpr int32_t kSaveErrorsLine = 290;
constexpr int32_t kEmptyAddressLine = 304;
constexpr int32_t kInstallFailedLine = 396;

// The stored names of the faults: 1 to 22 in "ChainStatus", 23 and 24 in
// "SslPolicyErrorsStatus".
struct CertificateResultName
{
    CertificateValidateResult::Type value;
    const char16_t* name;
};
extern const CertificateResultName ChainStatusNames[22];
extern const CertificateResultName SslPolicyErrorNames[2];

class CertificateStorageHelper
{
public:
    // Builds the temporary storage (its exceptions leave), then takes the
    // encrypted user settings storage of the environment service; none is a
    // broken precondition ("unexpected null pointer").
    explicit CertificateStorageHelper(pyx::IServiceLocator* sl);
    CertificateStorageHelper(const CertificateStorageHelper&) = delete;
    CertificateStorageHelper& operator=(const CertificateStorageHelper&) = delete;
    // Releases the storage, then publishes the ignored list.
    ~CertificateStorageHelper();

    // True when the certificate is ignored for the server, or installed for
    // it with at least `errors` accepted.
    bool IsCertificateInstalled(const ServerAddress& address, const CertificateHolder& certificate,
                                const CertificateValidateResults& errors) noexcept;
    // The installed record of the server; false, outputs untouched, when
    // none (or one without a thumbprint) is stored.
    bool GetInstalledCertificate(const ServerAddress& address,
                                 pyx::types::vector_t<uint8_t>& thumbprint,
                                 CertificateValidateResults& errors) noexcept;
    // Stores {thumbprint, errors} as the server's installed record. Values
    // written before a failing step stay written.
    bool InstallCertificate(const ServerAddress& address, const CertificateHolder& certificate,
                            const CertificateValidateResults& errors) noexcept;
    // Puts the certificate's thumbprint on the ignored list for the server.
    bool AddIgnoredCertificate(const ServerAddress& address,
                               const CertificateHolder& certificate) noexcept;

private:
    TemporaryCertificateStorage m_temporaryStorage;
    boost::shared_ptr<framework::services::IStorage> m_storage;
};

} // namespace detail
} // namespace services
