// What the certificate validator, its validity logics, the accepted- and
// temporary-certificate storages and the certificate views share: the
// faults of a server certificate, the holder of a verified chain, the
// records of the list of ignored certificates and the chain status word.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <set>

#include <openssl/x509.h>

namespace services {

struct CertificateValidateResult
{
    enum Type : int32_t
    {
        NotTimeValid = 1,
        NotTimeNested = 2,
        Revoked = 3,
        NotSignatureValid = 4,
        NotValidForUsage = 5,
        UntrustedRoot = 6,
        RevocationStatusUnknown = 7,
        Cyclic = 8,
        InvalidExtension = 9,
        InvalidPolicyConstraints = 10,
        InvalidBasicConstraints = 11,
        InvalidNameConstraints = 12,
        HasNotSupportedNameConstraint = 13,
        HasNotDefinedNameConstraint = 14,
        HasNotPermittedNameConstraint = 15,
        HasExcludedNameConstraint = 16,
        PartialChain = 17,
        CtlNotTimeValid = 18,
        CtlNotSignatureValid = 19,
        CtlNotValidForUsage = 20,
        OfflineRevocation = 21,
        NoIssuanceChainPolicy = 22,
        RemoteCertificateNotAvailable = 23,
        RemoteCertificateNameMismatch = 24,
        OtherError = 25,
    };
};

// The faults of one validation; empty when chain and name check found none.
using CertificateValidateResults = std::set<CertificateValidateResult::Type>;

namespace detail {

// The error status of a chain, in the bits of the platform's chain trust
// status (0x00000001 not time valid ... 0x02000000 no issuance chain
// policy).
namespace chain_status {
constexpr uint32_t NotTimeValid = 0x00000001u;
constexpr uint32_t NotSignatureValid = 0x00000008u;
constexpr uint32_t NotValidForUsage = 0x00000010u;
constexpr uint32_t UntrustedRoot = 0x00000020u;
constexpr uint32_t InvalidExtension = 0x00000100u;
constexpr uint32_t InvalidPolicyConstraints = 0x00000200u;
constexpr uint32_t InvalidBasicConstraints = 0x00000400u;
constexpr uint32_t HasNotSupportedNameConstraint = 0x00001000u;
constexpr uint32_t HasNotPermittedNameConstraint = 0x00004000u;
constexpr uint32_t HasExcludedNameConstraint = 0x00008000u;
constexpr uint32_t PartialChain = 0x00010000u;
// Ours, outside the platform's bits: a verification error that none of
// them names. It reads as OtherError.
constexpr uint32_t OtherVerifyError = 0x80000000u;
} // namespace chain_status

// The faults of a chain error status: the value of each of the 22 status
// bits that is set, and OtherError once when any other bit is set.
CertificateValidateResults FaultsFromChainStatus(uint32_t errorStatus);

// The status bit of one OpenSSL verification error (X509_V_ERR_...);
// chain_status::OtherVerifyError for an error that no bit names, 0 for
// X509_V_OK.
uint32_t ChainStatusFromVerifyError(int error);

// A verified chain: the certificates from the server's own (first) towards
// its root, each holding a reference, and the chain's error status.
struct CertificateChainContext
{
    STACK_OF(X509) * certificates = nullptr;
    uint32_t errorStatus = 0;
};

// Owns one chain (possibly none) and frees it when destroyed or given
// another.
class CertificateContextHolder
{
public:
    CertificateContextHolder() = default;
    explicit CertificateContextHolder(CertificateChainContext* chain) noexcept : m_chain(chain) {}
    CertificateContextHolder(const CertificateContextHolder&) = delete;
    CertificateContextHolder& operator=(const CertificateContextHolder&) = delete;
    ~CertificateContextHolder() { Reset(nullptr); }

    void Reset(CertificateChainContext* chain) noexcept;
    const CertificateChainContext* Get() const noexcept { return m_chain; }

    // Frees a chain that no holder owns.
    static void Free(CertificateChainContext* chain) noexcept;

private:
    CertificateChainContext* m_chain = nullptr;
};

} // namespace detail

// A value type over one shared chain: copies share it, and it is freed with
// the last copy. A default holder has no chain. May be read from several
// threads at once.
class CertificateHolder
{
public:
    CertificateHolder();
    // Takes ownership of `chain` (null: no chain).
    explicit CertificateHolder(detail::CertificateChainContext* chain);

    // The server's own certificate, borrowed for the holder's lifetime;
    // null when there is no chain or it is empty.
    X509* GetCertificate() const noexcept;
    // The SHA-1 hash of the certificate's DER form (20 bytes); empty when
    // there is no certificate or the hash fails.
    pyx::types::vector_t<uint8_t> GetThumbprint() const;
    // The subject's first common name; empty, with a level-300 trace, when
    // there is none or it cannot be converted.
    pyx::types::string16_t GetCommonName() const;
    // The chain, or null.
    const detail::CertificateChainContext* GetChain() const noexcept;

private:
    boost::shared_ptr<detail::CertificateContextHolder> m_holder;
};

namespace detail {

// One server of the list of ignored certificates: its storage key and the
// thumbprint of the certificate ignored for it.
struct CertificateValidationInfoEntry
{
    static constexpr pyx::types::serid_t eIID = 0x9B86B13Fu;

    pyx::types::basic_string_t<char16_t> address;
    pyx::types::vector_t<uint8_t> thumbprint;
};

struct CertificateValidationInfo
{
    static constexpr pyx::types::serid_t eIID = 0x6D9E49FDu;

    pyx::types::vector_t<CertificateValidationInfoEntry> entries;
};

// Their descriptors, constant data of this module. The module-wide
// descriptor pointers (pyx::SerObjDescriptorPointer) name them from load
// time on.
extern const pyx::SerObjDescriptorEntry kCertificateValidationInfoEntryDescriptor;
extern const pyx::SerObjDescriptorEntry kCertificateValidationInfoDescriptor;

} // namespace detail
} // namespace services
