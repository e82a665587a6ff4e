/*
 * Decides whether a server certificate has been accepted before and records new decisions, keyed
 * by server address. A check first asks the ignored list held in memory, then the server's record
 * in the encrypted user settings, whose thumbprint must match and whose stored fault names must
 * cover the current errors. The same key text serves both stores. Each operation after
 * construction runs its body inside Guarded, so the steps inside can report trouble by throwing
 * while the caller sees true or false.
 */
#include "detail/certificate_storage_helper.h"

#include "base_services.h"
#include "environment/ienvironmentservice.h"
#include "storage/istorage.h"
#include "storage/ui_trace.h"

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/trace.h>

#include <string>

namespace services {
namespace detail {

const char* const kCertificateStorageHelperFile = "source\\detail\\certificate_storage_helper";

using R = CertificateValidateResult;

// These texts are what gets stored, so a renamed entry is no longer recognised in records written
// earlier, and the fault it stood for stops being accepted there. The array size must equal the
// number of rows: a missing row would be filled with a null name, which ReadNames would then
// compare against.
const CertificateResultName ChainStatusNames[22] = {
    {R::NotTimeValid, u"NotTimeValid"},
    {R::NotTimeNested, u"NotTimeNested"},
    {R::Revoked, u"Revoked"},
    {R::NotSignatureValid, u"NotSignatureValid"},
    {R::NotValidForUsage, u"NotValidForUsage"},
    {R::UntrustedRoot, u"UntrustedRoot"},
    {R::RevocationStatusUnknown, u"RevocationStatusUnknown"},
    {R::Cyclic, u"Cyclic"},
    {R::InvalidExtension, u"InvalidExtension"},
    {R::InvalidPolicyConstraints, u"InvalidPolicyConstraints"},
    {R::InvalidBasicConstraints, u"InvalidBasicConstraints"},
    {R::InvalidNameConstraints, u"InvalidNameConstraints"},
    {R::HasNotSupportedNameConstraint, u"HasNotSupportedNameConstraint"},
    {R::HasNotDefinedNameConstraint, u"HasNotDefinedNameConstraint"},
    {R::HasNotPermittedNameConstraint, u"HasNotPermittedNameConstraint"},
    {R::HasExcludedNameConstraint, u"HasExcludedNameConstraint"},
    {R::PartialChain, u"PartialChain"},
    {R::CtlNotTimeValid, u"CtlNotTimeValid"},
    {R::CtlNotSignatureValid, u"CtlNotSignatureValid"},
    {R::CtlNotValidForUsage, u"CtlNotValidForUsage"},
    {R::OfflineRevocation, u"OfflineRevocation"},
    {R::NoIssuanceChainPolicy, u"NoIssuanceChainPolicy"},
};

const CertificateResultName SslPolicyErrorNames[2] = {
    {R::RemoteCertificateNotAvailable, u"RemoteCertificateNotAvailable"},
    {R::RemoteCertificateNameMismatch, u"RemoteCertificateNameMismatch"},
};

namespace {

using framework::services::detail::TraceUi;
using Thumbprint = pyx::types::vector_t<uint8_t>;

constexpr const char16_t* kThumbprintValue = u"Thumbprint";
constexpr const char16_t* kChainStatusValue = u"ChainStatus";
constexpr const char16_t* kSslPolicyValue = u"SslPolicyErrorsStatus";

// Joins the names of those errors that `table` knows and skips the rest, so calling it once with
// each table splits one set into two lists. For UntrustedRoot plus RemoteCertificateNameMismatch,
// the chain table gives "UntrustedRoot" and the SSL table gives "RemoteCertificateNameMismatch".
// No match gives an empty text.
template <size_t N>
std::u16string NamesOf(const CertificateValidateResults& errors,
                       const CertificateResultName (&table)[N])
{
    std::u16string text;
    for (R::Type value : errors)
        for (const CertificateResultName& row : table)
            if (row.value == value) {
                if (!text.empty())
                    text += u", ";
                text += row.name;
            }
    return text;
}

// The faults named in a stored list; commas and spaces separate names, and
// anything that is not a name of `table` is passed over.
template <size_t N>
void ReadNames(framework::services::IStorage& storage, const char16_t* value,
               const CertificateResultName (&table)[N], CertificateValidateResults& errors)
{
    std::u16string text;
    // An unreadable value adds nothing to `errors`, so the record then accepts none of the faults
    // in this table.
    if (PYX_FAILED(storage.GetWString(text, value, nullptr)))
        return;
    size_t start = 0;
    while (start <= text.size()) {
        // When no separator is left, find_first_of gives npos, which min cuts down to the text's
        // length. "Revoked, Cyclic" yields "Revoked" (0 to 7), an empty piece between the comma
        // and the space (8 to 8), then "Cyclic" (9 to 15); start becomes 16 and the loop ends.
        // Empty pieces match no name.
        const size_t end = std::min(text.find_first_of(u", ", start), text.size());
        const std::u16string piece = text.substr(start, end - start);
        for (const CertificateResultName& row : table)
            if (piece == row.name)
                errors.insert(row.value);
        start = end + 1;
    }
}

bool SameThumbprint(const Thumbprint& a, const Thumbprint& b)
{
    // Two empty thumbprints do not count as equal. FindThumbprint answers an unknown key with an
    // empty one, so a certificate without a thumbprint must not match that.
    if (a.empty() || a.size() != b.size())
        return false;
    for (uint32_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

pyx::types::string16_t ToPyx(const std::u16string& text)
{
    return pyx::types::string16_t(text.data(), static_cast<uint32_t>(text.size()));
}

std::u16string MakeStorageKey(const ServerAddress& address)
{
    // Without a host there is no server to tie a decision to. The exception ends in Guarded, so
    // the operation answers false before either store is touched.
    if (address.host.empty())
        throw pyx::CheckFailedException(kCertificateStorageHelperFile, kEmptyAddressLine)
            << "Failed to check certificate installation due to empty address ";
    return u"CAStorage\\" + address.ToString();
}

constexpr const char* kSaveErrorsCall =
    "CertificateValidateDataIgnoreErrorHelper::Save(storage, data.ErrorsList)";

void TraceFailedStep(int32_t line, const char* call, pyx::result_t result)
{
    // The caller supplies the line and the call text, so the trace points at the failed step and
    // not at this function.
    pyx::detail::TraceFailedResult(::GetTracer(), kCertificateStorageHelperFile, line, call, result,
                                   "", false);
}

// The result-code border of the helper's operations: an exception is
// traced with its description and answers false.
template <class Body> bool Guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        pyx::detail::TraceError(::GetTracer(), "UI\t");
        return false;
    }
}

boost::shared_ptr<framework::services::IStorage> EncryptedUserSettingsStorage()
{
    // A missing environment service gives a null storage pointer, so that case and a service
    // without a storage both fail in the one check below.
    boost::shared_ptr<framework::services::IEnvironmentService> environment =
        framework::services::GetEnvironmentService();
    boost::shared_ptr<framework::services::IStorage> storage =
        environment ? environment->GetEncryptedUserSettingsStorage(std::u16string())
                    : boost::shared_ptr<framework::services::IStorage>();
    return code_contracts::RequireNotNull(code_contracts::detail::MakePointerCheck(
        storage,
        code_contracts::SourceInfo{
            "framework::services::GetEnvironmentService()->GetEncryptedUserSettingsStorage()",
            __PRETTY_FUNCTION__, kCertificateStorageHelperFile, __LINE__}));
}

} // namespace

// The temporary storage is complete before the settings storage is requested. If that request
// throws, the temporary storage is still destroyed, and its destructor writes the shared list.
CertificateStorageHelper::CertificateStorageHelper(pyx::IServiceLocator* sl)
    : m_temporaryStorage(sl), m_storage(EncryptedUserSettingsStorage())
{
}

CertificateStorageHelper::~CertificateStorageHelper() = default;

bool CertificateStorageHelper::IsCertificateInstalled(
    const ServerAddress& address, const CertificateHolder& certificate,
    const CertificateValidateResults& errors) noexcept
{
    return Guarded([&] {
        const std::u16string key = MakeStorageKey(address);
        const Thumbprint thumbprint = certificate.GetThumbprint();
        // An ignored certificate is accepted whatever `errors` contains; the faults are compared
        // just for installed records.
        if (SameThumbprint(thumbprint, m_temporaryStorage.FindThumbprint(ToPyx(key))))
            return true;
        boost::shared_ptr<framework::services::IStorage> record = m_storage->GetSubStorage(key);
        Thumbprint stored;
        if (!record || PYX_FAILED(record->GetBinary(stored, kThumbprintValue, nullptr)) ||
            !SameThumbprint(thumbprint, stored))
            return false;
        CertificateValidateResults accepted;
        ReadNames(*record, kChainStatusValue, ChainStatusNames, accepted);
        ReadNames(*record, kSslPolicyValue, SslPolicyErrorNames, accepted);
        // Every current error must have been accepted at installation. With "NotTimeValid,
        // UntrustedRoot" stored, UntrustedRoot alone passes, but UntrustedRoot with Revoked does
        // not. Without current errors the matching thumbprint is enough.
        for (R::Type error : errors)
            if (!accepted.count(error))
                return false;
        return true;
    });
}

bool CertificateStorageHelper::GetInstalledCertificate(const ServerAddress& address,
                                                       Thumbprint& thumbprint,
                                                       CertificateValidateResults& errors) noexcept
{
    return Guarded([&] {
        // Reads the settings record alone; a certificate that is merely on the ignored list is not
        // reported here.
        boost::shared_ptr<framework::services::IStorage> record =
            m_storage->GetSubStorage(MakeStorageKey(address));
        Thumbprint stored;
        if (!record || PYX_FAILED(record->GetBinary(stored, kThumbprintValue, nullptr)) ||
            stored.empty())
            return false;
        CertificateValidateResults accepted;
        ReadNames(*record, kChainStatusValue, ChainStatusNames, accepted);
        ReadNames(*record, kSslPolicyValue, SslPolicyErrorNames, accepted);
        // The outputs are assigned after all reading is done, so a failure or exception on the way
        // leaves the caller's values as they were.
        thumbprint = stored;
        errors.swap(accepted);
        return true;
    });
}

bool CertificateStorageHelper::InstallCertificate(const ServerAddress& address,
                                                  const CertificateHolder& certificate,
                                                  const CertificateValidateResults& errors) noexcept
{
    return Guarded([&] {
        boost::shared_ptr<framework::services::IStorage> record =
            m_storage->GetSubStorage(MakeStorageKey(address));
        if (!record)
            throw pyx::CheckResultFailedException(kCertificateStorageHelperFile, kInstallFailedLine,
                                                  pyx::eUnexpected);
        const Thumbprint thumbprint = certificate.GetThumbprint();
        // Each write in this chain runs only if the one before it succeeded, so `result` keeps the
        // first failure for the check at the end. Both fault lists are written even when empty, so
        // that installing again replaces the lists of an earlier record.
        pyx::result_t result = record->SetBinary(thumbprint, kThumbprintValue, nullptr);
        if (PYX_FAILED(result)) {
            TraceUi(500, "Failed to store Thumbprint for certificate...");
            TraceFailedStep(kSaveThumbprintLine,
                            "CertificateThumbprintHelper::Save(storage, data.Thumbprint)", result);
        } else if (PYX_FAILED(result = record->SetWString(NamesOf(errors, ChainStatusNames),
                                                          kChainStatusValue, nullptr))) {
            TraceUi(500, "Failed to store Chain statuses");
            TraceFailedStep(kSaveErrorsLine, kSaveErrorsCall, result);
        } else if (PYX_FAILED(result = record->SetWString(NamesOf(errors, SslPolicyErrorNames),
                                                          kSslPolicyValue, nullptr))) {
            TraceUi(500, "Failed to store SslPolicyErrorInfoList statuses");
            TraceFailedStep(kSaveErrorsLine, kSaveErrorsCall, result);
        }
        // The failed step has already been traced; throwing here adds the failure of the whole
        // installation to the trace and makes Guarded answer false.
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kCertificateStorageHelperFile, kInstallFailedLine,
                                                  result);
        return true;
    });
}

bool CertificateStorageHelper::AddIgnoredCertificate(const ServerAddress& address,
                                                     const CertificateHolder& certificate) noexcept
{
    return Guarded([&] {
        // This changes the list in memory, so this helper honours the decision at once. The shared
        // list receives it when the temporary storage is destroyed.
        m_temporaryStorage.SetThumbprint(ToPyx(MakeStorageKey(address)),
                                         certificate.GetThumbprint());
        return true;
    });
}

} // namespace detail
} // namespace services
