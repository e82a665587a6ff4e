/*
 * Translates certificate check outcomes and wraps the certificate chain they belong to. An OpenSSL
 * verify code becomes a chain status value in one function, and another splits a chain status into
 * a set of separate faults. CertificateHolder keeps the chain through a CertificateContextHolder,
 * which frees it, and reads the thumbprint and common name from the chain's first certificate. The
 * field tables and descriptors let the pyx serializer handle the validation info and its entries;
 * their pointers are set during static initialization.
 */
#include "certificatevalidationtypes.h"

#include "storage/ui_trace.h"

#include <pyx/serializable_vector.h>
#include <pyx/textconv.h>

#include <boost/make_shared.hpp>

#include <cstddef>

#include <openssl/evp.h>
#include <openssl/x509_vfy.h>

namespace services {
namespace detail {

namespace {

using Result = CertificateValidateResult;

// One table row. FaultsFromChainStatus builds its mask of known bits from these rows, so adding a
// row also stops that bit from being reported as OtherError.
struct StatusRow
{
    uint32_t bit;
    Result::Type fault;
};

// The 22 chain status bits and the fault each stands for.
constexpr StatusRow kStatusRows[] = {
    {0x00000001u, Result::NotTimeValid},
    {0x00000002u, Result::NotTimeNested},
    {0x00000004u, Result::Revoked},
    {0x00000008u, Result::NotSignatureValid},
    {0x00000010u, Result::NotValidForUsage},
    {0x00000020u, Result::UntrustedRoot},
    {0x00000040u, Result::RevocationStatusUnknown},
    {0x00000080u, Result::Cyclic},
    {0x00000100u, Result::InvalidExtension},
    {0x00000200u, Result::InvalidPolicyConstraints},
    {0x00000400u, Result::InvalidBasicConstraints},
    {0x00000800u, Result::InvalidNameConstraints},
    {0x00001000u, Result::HasNotSupportedNameConstraint},
    {0x00002000u, Result::HasNotDefinedNameConstraint},
    {0x00004000u, Result::HasNotPermittedNameConstraint},
    {0x00008000u, Result::HasExcludedNameConstraint},
    {0x00010000u, Result::PartialChain},
    {0x00020000u, Result::CtlNotTimeValid},
    {0x00040000u, Result::CtlNotSignatureValid},
    {0x00080000u, Result::CtlNotValidForUsage},
    {0x01000000u, Result::OfflineRevocation},
    {0x02000000u, Result::NoIssuanceChainPolicy},
};

// Offsets and sizes come from the struct itself, so a member that moves or changes size stays in
// step, but a changed member type needs its type code and vector helper changed here too. The end
// record must stay last.
const pyx::SerObjFieldRecord kEntryFields[] = {
    {pyx::sertype::String16, "address", 0, offsetof(CertificateValidationInfoEntry, address),
     sizeof(CertificateValidationInfoEntry::address), nullptr, 0, nullptr, 0},
    {pyx::sertype::Byte, "thumbprint", pyx::serflags::Vector,
     offsetof(CertificateValidationInfoEntry, thumbprint),
     sizeof(CertificateValidationInfoEntry::thumbprint), nullptr, 0,
     pyx::SerVectorHelperImpl<pyx::types::vector_t<uint8_t>>::Instance(), 0},
    pyx::SerFieldTableEnd(),
};

// The type slot holds the element's eIID instead of a sertype code, because the elements are
// structs; it is the same id that the entry descriptor below carries.
const pyx::SerObjFieldRecord kInfoFields[] = {
    {CertificateValidationInfoEntry::eIID, "entries", pyx::serflags::StructVector,
     offsetof(CertificateValidationInfo, entries), sizeof(CertificateValidationInfo::entries),
     nullptr, 0,
     pyx::SerVectorHelperImpl<pyx::types::vector_t<CertificateValidationInfoEntry>>::Instance(), 0},
    pyx::SerFieldTableEnd(),
};

} // namespace

const pyx::SerObjDescriptorEntry kCertificateValidationInfoEntryDescriptor{
    CertificateValidationInfoEntry::eIID, "CertificateValidationInfoEntry",
    sizeof(CertificateValidationInfoEntry), kEntryFields,
    pyx::SerObjDescriptorImpl<CertificateValidationInfoEntry>::Instance()};

const pyx::SerObjDescriptorEntry kCertificateValidationInfoDescriptor{
    CertificateValidationInfo::eIID, "CertificateValidationInfo", sizeof(CertificateValidationInfo),
    kInfoFields, pyx::SerObjDescriptorImpl<CertificateValidationInfo>::Instance()};

namespace {

// Sets the module-wide descriptor pointers when the module loads; assigning
// two pointers cannot fail.
const bool g_described = [] {
    // Initialization order across translation units is unspecified, so a static initializer
    // elsewhere cannot count on these pointers being set yet.
    pyx::SerObjDescriptorPointer<CertificateValidationInfoEntry>::value =
        &kCertificateValidationInfoEntryDescriptor;
    pyx::SerObjDescriptorPointer<CertificateValidationInfo>::value =
        &kCertificateValidationInfoDescriptor;
    return true;
}();

} // namespace

// A status of 0 gives an empty set. Example: 0x00100021 gives NotTimeValid (0x01), UntrustedRoot
// (0x20) and, for 0x00100000, which has no row, OtherError.
CertificateValidateResults FaultsFromChainStatus(uint32_t errorStatus)
{
    CertificateValidateResults faults;
    uint32_t known = 0;
    for (const StatusRow& row : kStatusRows) {
        // Collected for each row, whether or not the status has the bit; after the loop the mask
        // is 0x030FFFFF.
        known |= row.bit;
        if (errorStatus & row.bit)
            faults.insert(row.fault);
    }
    // Keeps a status with only unlisted bits from coming back as an empty set, which would look
    // like no fault. Several unlisted bits still add just one OtherError.
    if (errorStatus & ~known)
        faults.insert(Result::OtherError);
    return faults;
}

// Maps one verify code to one status, so a caller that meets several errors in a chain has to
// combine the results itself. Codes without a case end in OtherVerifyError.
uint32_t ChainStatusFromVerifyError(int error)
{
    switch (error) {
    case X509_V_OK:
        return 0;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        return chain_status::NotTimeValid;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
        return chain_status::NotSignatureValid;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
        return chain_status::UntrustedRoot;
    case X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION:
        return chain_status::InvalidExtension;
    case X509_V_ERR_INVALID_POLICY_EXTENSION:
    case X509_V_ERR_NO_EXPLICIT_POLICY:
        return chain_status::InvalidPolicyConstraints;
    // The CA flag and the path length limit both come from the basic constraints extension, hence
    // the shared status.
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_INVALID_NON_CA:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
        return chain_status::InvalidBasicConstraints;
    case X509_V_ERR_UNSUPPORTED_CONSTRAINT_TYPE:
    case X509_V_ERR_UNSUPPORTED_CONSTRAINT_SYNTAX:
    case X509_V_ERR_UNSUPPORTED_NAME_SYNTAX:
    case X509_V_ERR_SUBTREE_MINMAX:
        return chain_status::HasNotSupportedNameConstraint;
    case X509_V_ERR_PERMITTED_VIOLATION:
        return chain_status::HasNotPermittedNameConstraint;
    case X509_V_ERR_EXCLUDED_VIOLATION:
        return chain_status::HasExcludedNameConstraint;
    // Here an issuer could not be found, so the chain is incomplete; a chain that does end in a
    // self-signed but untrusted certificate is reported as UntrustedRoot above.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return chain_status::PartialChain;
    default:
        return chain_status::OtherVerifyError;
    }
}

// Drops one reference on each certificate, then frees the stack and the context. The chain must
// therefore own a reference to each certificate and have been allocated with new. Null is
// accepted.
void CertificateContextHolder::Free(CertificateChainContext* chain) noexcept
{
    if (!chain)
        return;
    sk_X509_pop_free(chain->certificates, X509_free);
    delete chain;
}

void CertificateContextHolder::Reset(CertificateChainContext* chain) noexcept
{
    // Without this check, resetting to the chain already held would free it and keep a dangling
    // pointer.
    if (chain == m_chain)
        return;
    Free(m_chain);
    m_chain = chain;
}

} // namespace detail

// Even an empty holder allocates its context holder, since the getters dereference m_holder
// without a check.
CertificateHolder::CertificateHolder()
    : m_holder(boost::make_shared<detail::CertificateContextHolder>())
{
}

// Takes ownership of the chain even when it throws: if the allocation fails, the chain is freed
// here before the exception goes on, so the caller must not free it in either case.
CertificateHolder::CertificateHolder(detail::CertificateChainContext* chain)
{
    try {
        m_holder = boost::make_shared<detail::CertificateContextHolder>(chain);
    } catch (...) {
        detail::CertificateContextHolder::Free(chain);
        throw;
    }
}

const detail::CertificateChainContext* CertificateHolder::GetChain() const noexcept
{
    return m_holder->Get();
}

// Returns a borrowed pointer to the certificate at index 0, without adding a reference: it must
// not be freed and is valid only while the chain is held. Null when there is no chain, no stack or
// an empty stack.
X509* CertificateHolder::GetCertificate() const noexcept
{
    const detail::CertificateChainContext* chain = m_holder->Get();
    if (!chain || !chain->certificates || sk_X509_num(chain->certificates) < 1)
        return nullptr;
    return sk_X509_value(chain->certificates, 0);
}

// The SHA-1 digest of the certificate's DER encoding, 20 bytes; empty when there is no certificate
// or the digest fails.
pyx::types::vector_t<uint8_t> CertificateHolder::GetThumbprint() const
{
    pyx::types::vector_t<uint8_t> thumbprint;
    X509* certificate = GetCertificate();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!certificate || X509_digest(certificate, EVP_sha1(), digest, &length) != 1)
        return thumbprint;
    for (unsigned int i = 0; i < length; ++i)
        thumbprint.push_back(digest[i]);
    return thumbprint;
}

// Returns the first common name of the subject as UTF-16. Each way of not getting one (no
// certificate, no such entry, an empty value, a failed conversion) ends in the trace below and an
// empty string.
pyx::types::string16_t CertificateHolder::GetCommonName() const
{
    pyx::types::string16_t name;
    X509* certificate = GetCertificate();
    X509_NAME* subject = certificate ? X509_get_subject_name(certificate) : nullptr;
    // Starting at -1 searches from the first entry; a negative result means none was found.
    const int index = subject ? X509_NAME_get_index_by_NID(subject, NID_commonName, -1) : -1;
    if (index >= 0) {
        ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
        unsigned char* utf8 = nullptr;
        // OpenSSL allocates the UTF-8 buffer, so it has to go back through OPENSSL_free on both
        // paths below.
        const int length = value ? ASN1_STRING_to_UTF8(&utf8, value) : -1;
        if (length > 0) {
            const char* text = reinterpret_cast<const char*>(utf8);
            const pyx::result_t converted = pyx::text::Utf8ToUtf16(text, text + length, name, 0);
            OPENSSL_free(utf8);
            if (PYX_SUCCEEDED(converted))
                return name;
            // Discards whatever a failed conversion may have written, so no partial name is
            // returned.
            name = pyx::types::string16_t();
        } else if (utf8) {
            // A zero-length value can still come with an allocated buffer.
            OPENSSL_free(utf8);
        }
    }
    framework::services::detail::TraceUi(
        300, "Failed to get INTERNET_CERTIFICATE_INFO from internet request...");
    return name;
}

} // namespace services
