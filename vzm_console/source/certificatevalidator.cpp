/*
 * Turns the certificates a server sent into a yes or no for the connection. Validate builds and
 * verifies the chain against one shared trust store, collects its faults in a status word, adds
 * the result of the host name check, and then asks the storage helper or the current validity
 * logic for a verdict. Building a chain and checking the name need no lock of the validator, while
 * the steps that read or write stored decisions hold one. A process-wide instance is kept behind
 * its own lock; Init has to run before the getter can return it.
 */
#include "certificatevalidator.h"

#include "base_services.h"
#include "detail/serveraddress.h"
#include "storage/ui_trace.h"

#include <pyx/exceptions.h>
#include <pyx/textconv.h>

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <set>
#include <string>

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace services {

namespace detail {
// Exceptions carry this text and the line constants from the header instead of __FILE__ and
// __LINE__, so the location they report stays the same when the code here moves.
const char* const kCertificateValidatorFile = "source\\certificatevalidator";
} // namespace detail

namespace {

using framework::services::detail::TraceUi;
using R = CertificateValidateResult;

// Read once, when the trust store is first built; setting the variable later in the process has no
// effect.
constexpr const char* kExtraCaFileVariable = "VZM_EXTRA_CA_FILE";

// The usages a server certificate may serve for: server authentication and
// the server-gated-cryptography variants.
constexpr const char* kServerUsages[] = {
    "1.3.6.1.5.5.7.3.1",       "1.3.6.1.4.1.311.10.3.3",  "1.3.6.1.4.1.311.10.3.1",
    "1.3.6.1.4.1.311.10.3.2",  "1.3.6.1.4.1.311.10.3.13", "1.3.6.1.4.1.311.10.3.16",
    "1.3.6.1.4.1.311.10.3.19",
};

// The trust anchors, loaded once into memory and shared: verification
// through one store is thread-safe, and loading the bundle costs far more
// than a verification.
X509_STORE* TrustStore()
{
    // call_once lets concurrent first callers wait until the store is complete. If X509_STORE_new
    // fails, the lambda still returns normally, so it is not run again: the pointer stays null and
    // BuildChain throws on every call.
    static std::once_flag once;
    static X509_STORE* store = nullptr;
    std::call_once(once, [] {
        store = X509_STORE_new();
        if (!store)
            return;
        X509_STORE_load_file(store, X509_get_default_cert_file());
        if (const char* extra = std::getenv(kExtraCaFileVariable))
            if (*extra)
                X509_STORE_load_file(store, extra);
        // The anchors are shared by every verification: what libcrypto
        // caches in them on first use (their decoded extensions) is cached
        // here, once, so that verifications only read them.
        STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
        // Entries that are not certificates, such as revocation lists, give null and are skipped.
        // Purpose -1 asks for no particular purpose; the call is made only for the extension
        // caching it does.
        for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i)
            if (X509* anchor = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i)))
                X509_check_purpose(anchor, -1, 0);
        // Errors left by loading would otherwise stay in this thread's queue and be reported by a
        // later ERR_get_error as the cause of an unrelated failure.
        ERR_clear_error();
    });
    return store;
}

// Reports the oldest error in the queue and empties the rest. Callers release their own objects
// first, because nothing after this call runs.
[[noreturn]] void ThrowChainFailure()
{
    // Sixteen hex digits of a 64-bit unsigned long and the terminating zero.
    char hex[17];
    snprintf(hex, sizeof hex, "%lX", ERR_get_error());
    ERR_clear_error();
    throw pyx::CheckFailedException(detail::kCertificateValidatorFile, detail::kCreateChainLine)
        << "Failed to create certificate chain: 0x" << hex;
}

// Records every verification error in the status word (the context's app
// data) and lets the verification go on.
int RecordError(int ok, X509_STORE_CTX* context)
{
    // Bits are only ever added, so a chain with several faults keeps them all: 0x01 (not time
    // valid) and 0x10 (not valid for usage) give 0x11.
    if (!ok) {
        auto* status = static_cast<uint32_t*>(X509_STORE_CTX_get_app_data(context));
        *status |= detail::ChainStatusFromVerifyError(X509_STORE_CTX_get_error(context));
    }
    // Returning 0 would stop at the first error, and the faults behind it would never reach the
    // status word.
    return 1;
}

// Gives the dotted number form (last argument 1), the form kServerUsages is written in.
// OBJ_obj2txt returns the full length even when it had to cut the text, so an identifier that does
// not fit gives an empty string rather than a shortened one that could equal another usage.
std::string ObjectText(const ASN1_OBJECT* object)
{
    char text[128];
    const int length = OBJ_obj2txt(text, sizeof text, object, 1);
    return length > 0 && length < static_cast<int>(sizeof text) ? std::string(text, length)
                                                                : std::string();
}

// The chain's usages are the intersection of the extended key usages of
// the certificates that carry the extension; a chain where none does allows
// every usage. Valid when one of the server usages is left.
bool ValidForServerUsage(STACK_OF(X509) * chain)
{
    // Tells "no certificate carries the extension" from "nothing is left in the intersection";
    // both leave `allowed` empty, but the first passes and the second fails.
    bool restricted = false;
    std::set<std::string> allowed;
    for (int i = 0; i < sk_X509_num(chain); ++i) {
        X509* certificate = sk_X509_value(chain, i);
        if (X509_get_ext_by_NID(certificate, NID_ext_key_usage, -1) < 0)
            continue;
        // Stays empty when the extension is present but cannot be decoded, which empties the
        // intersection and makes the chain fail the usage check.
        std::set<std::string> usages;
        auto* extension = static_cast<EXTENDED_KEY_USAGE*>(
            X509_get_ext_d2i(certificate, NID_ext_key_usage, nullptr, nullptr));
        for (int u = 0; extension && u < sk_ASN1_OBJECT_num(extension); ++u)
            usages.insert(ObjectText(sk_ASN1_OBJECT_value(extension, u)));
        if (extension)
            EXTENDED_KEY_USAGE_free(extension);
        if (!restricted) {
            allowed = usages;
            restricted = true;
        } else {
            // For example, a server certificate with 1.3.6.1.5.5.7.3.1 and 1.3.6.1.5.5.7.3.2 below
            // an intermediate with only 1.3.6.1.5.5.7.3.1 leaves 1.3.6.1.5.5.7.3.1, and the chain
            // passes. An intermediate with only 1.3.6.1.5.5.7.3.2 would leave nothing a server may
            // use.
            std::set<std::string> both;
            for (const std::string& usage : usages)
                if (allowed.count(usage))
                    both.insert(usage);
            allowed.swap(both);
        }
    }
    if (!restricted)
        return true;
    for (const char* usage : kServerUsages)
        if (allowed.count(usage))
            return true;
    return false;
}

// Compares contents, not pointers, so a second copy of a certificate counts as the same one.
bool SameCertificate(X509* a, X509* b)
{
    return X509_cmp(a, b) == 0;
}

// Verifies the chain of certificates[0] with the others as untrusted
// intermediates; every fault ends up in the status word, and the chain
// built so far is kept.
detail::CertificateChainContext* BuildChain(const pyx::types::vector_t<X509*>& certificates)
{
    X509_STORE* store = TrustStore();
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    // Frees the context and the stack itself, but not the certificates in the stack: they were
    // pushed without taking a reference and belong to the caller. Both calls accept null, so this
    // also serves when an allocation failed.
    auto release = [&] {
        X509_STORE_CTX_free(context);
        sk_X509_free(untrusted);
    };
    if (!store || !untrusted || !context) {
        release();
        ThrowChainFailure();
    }
    // A repeated certificate is harmless; it is taken once.
    for (uint32_t i = 1; i < certificates.size(); ++i) {
        bool repeated = false;
        // Starts at 0, so a second copy of the server's own certificate is dropped too: from A, B,
        // A, B only B is pushed.
        for (uint32_t j = 0; j < i && !repeated; ++j)
            repeated = SameCertificate(certificates[i], certificates[j]);
        if (!repeated && !sk_X509_push(untrusted, certificates[i])) {
            release();
            ThrowChainFailure();
        }
    }
    // The callback writes here through the context's app data, so this variable has to outlive the
    // context; release() runs before the function returns.
    uint32_t status = 0;
    if (X509_STORE_CTX_init(context, store, certificates[0], untrusted) != 1) {
        release();
        ThrowChainFailure();
    }
    X509_STORE_CTX_set_app_data(context, &status);
    X509_STORE_CTX_set_verify_cb(context, RecordError);
    const int verified = X509_verify_cert(context);
    // A negative result means the verification could not be carried out, which is an exception; 0
    // means a refused chain, which is recorded as a fault.
    if (verified < 0) {
        release();
        ThrowChainFailure();
    }
    // Covers a refusal that did not pass through the callback. Setting a bit that is already there
    // changes nothing.
    if (verified == 0)
        status |= detail::ChainStatusFromVerifyError(X509_STORE_CTX_get_error(context));
    // get1 takes a reference on each certificate, so the chain stays valid after the context is
    // freed.
    STACK_OF(X509)* chain = X509_STORE_CTX_get1_chain(context);
    release();
    if (!chain) {
        // Falls back to a chain of the server's certificate alone, so that the name check and the
        // logic still have a certificate to work on.
        chain = sk_X509_new_null();
        if (!chain || !sk_X509_push(chain, certificates[0])) {
            sk_X509_free(chain);
            ThrowChainFailure();
        }
        // Taken only after the push succeeded; the failure path above frees just the stack and
        // would leak a reference taken earlier.
        X509_up_ref(certificates[0]);
    }
    if (!ValidForServerUsage(chain))
        status |= detail::chain_status::NotValidForUsage;
    // The nothrow form gives the chain's references back before bad_alloc is thrown. On success
    // the caller owns the record and, through it, the chain.
    auto* record = new (std::nothrow) detail::CertificateChainContext();
    if (!record) {
        sk_X509_pop_free(chain, X509_free);
        throw std::bad_alloc();
    }
    record->certificates = chain;
    record->errorStatus = status;
    return record;
}

// libcrypto's name checks take byte strings, while the server address holds UTF-16.
std::string Utf8(const std::u16string& text)
{
    std::string utf8;
    pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), utf8, 0);
    return utf8;
}

// The name check of the server's certificate against the host: DNS names
// (the common name only where there is none), or the IP address of an IP
// literal. May add RemoteCertificateNameMismatch or OtherError.
void CheckHostName(X509* certificate, const std::u16string& host,
                   CertificateValidateResults& faults)
{
    std::string name = Utf8(host);
    // Follows libcrypto's results: 1 match, 0 no match, negative for an error. The start value
    // makes a missing certificate or an empty name end as OtherError, not as a match.
    int matched = -1;
    if (certificate && !name.empty()) {
        unsigned char address[16];
        if (name.front() == '[' && name.back() == ']') {
            // Removes the brackets of an IPv6 literal: "[::1]" has five characters, so substr(1,
            // 3) gives "::1".
            name = name.substr(1, name.size() - 2);
            matched = X509_check_ip_asc(certificate, name.c_str(), 0);
        } else if (inet_pton(AF_INET, name.c_str(), address) == 1) {
            matched = X509_check_ip_asc(certificate, name.c_str(), 0);
        } else {
            // Gets the length explicitly, so the name is not cut at an embedded zero.
            matched = X509_check_host(certificate, name.data(), name.size(), 0, nullptr);
        }
    }
    if (matched < 0) {
        char hex[17];
        snprintf(hex, sizeof hex, "%lx", ERR_get_error());
        ERR_clear_error();
        TraceUi(300, "Error 0x", hex, " returned by CertVerifyCertificateChainPolicy.");
        faults.insert(R::OtherError);
    } else if (matched == 0) {
        TraceUi(700, "PolicyStatus 0x800b010f returned.");
        faults.insert(R::RemoteCertificateNameMismatch);
    } else {
        TraceUi(700, "PolicyStatus 0x0 returned.");
    }
}

pyx::types::string16_t ToPyx(const std::u16string& text)
{
    return pyx::types::string16_t(text.data(), static_cast<uint32_t>(text.size()));
}

// Called from the constructor's initialiser list. Members are initialised in the order the class
// declares them, so m_storageHelper has to stay declared after m_sl and m_defaultLogic for these
// checks to come first.
pyx::IServiceLocator* CheckedLocator(pyx::IServiceLocator* sl)
{
    if (!sl)
        throw pyx::CheckFailedException(detail::kCertificateValidatorFile, detail::kNullLocatorLine)
            << "CertificateValidator: sl is null";
    return sl;
}

const boost::shared_ptr<ICertificateValidityLogic>&
CheckedLogic(const boost::shared_ptr<ICertificateValidityLogic>& logic)
{
    if (!logic)
        throw pyx::CheckFailedException(detail::kCertificateValidatorFile,
                                        detail::kEmptyDefaultLogicLine)
            << "CertificateValidator: defaultValidityLogic is empty";
    return logic;
}

// Guards g_controller itself, not the validator it points to.
std::mutex g_controllerLock;
boost::shared_ptr<ICertificateValidator> g_controller;

} // namespace

// The arguments are checked before the storage helper is built, so that a
// null locator is reported as the validator's own fault.
CertificateValidator::CertificateValidator(
    pyx::IServiceLocator* sl,
    const boost::shared_ptr<ICertificateValidityLogic>& defaultValidityLogic)
    : m_sl(CheckedLocator(sl)), m_defaultLogic(CheckedLogic(defaultValidityLogic)),
      m_storageHelper(m_sl)
{
}

void CertificateValidator::SetValidityLogic(
    const boost::shared_ptr<ICertificateValidityLogic>& logic)
{
    // Has to be declared before the lock: locals are destroyed in reverse order, so the mutex is
    // released first.
    boost::shared_ptr<ICertificateValidityLogic> previous;
    std::lock_guard<std::mutex> lock(m_logicLock);
    previous.swap(m_currentLogic);
    m_currentLogic = logic;
    // `previous` goes after the lock: its destructor may take long.
}

// Returns a copy, so a logic stays alive through its CheckValidity call even if SetValidityLogic
// replaces it meanwhile.
boost::shared_ptr<ICertificateValidityLogic> CertificateValidator::CurrentLogic()
{
    std::lock_guard<std::mutex> lock(m_logicLock);
    return m_currentLogic ? m_currentLogic : m_defaultLogic;
}

bool CertificateValidator::Validate(const char16_t* address,
                                    const pyx::types::vector_t<X509*>& certificates)
{
    // An empty list or a null entry is refused here because BuildChain uses certificates[0] and
    // compares the entries without testing them.
    if (certificates.empty())
        return false;
    for (X509* certificate : certificates)
        if (!certificate)
            return false;

    // Nothing can be matched to a server without a host: refused before
    // anything is checked, asked or stored.
    const detail::ServerAddress server = detail::ParseServerAddress(address);
    if (server.host.empty()) {
        TraceUi(300, "CertificateValidator: The server address has no host, the certificate is "
                     "refused");
        return false;
    }

    // The holder owns the chain from here on. BuildChain either throws or returns a record, so
    // GetChain() below is not null.
    const CertificateHolder holder(BuildChain(certificates));
    const pyx::types::string16_t commonName = holder.GetCommonName();
    CertificateValidateResults faults =
        detail::FaultsFromChainStatus(holder.GetChain()->errorStatus);
    CheckHostName(holder.GetCertificate(), server.host, faults);

    // Taken only after the chain and name checks, so those can run side by side for several
    // connections.
    std::lock_guard<std::mutex> lock(m_validationLock);
    // This start value is the verdict for an installed certificate: it skips the logic and is put
    // on the list of ignored certificates below.
    CertificateValidityLogicResult::Type verdict = CertificateValidityLogicResult::Ignore;
    if (m_storageHelper.IsCertificateInstalled(server, holder, faults)) {
        TraceUi(700, "CertificateValidator: Certificate is installed. Ignore all errors...");
    } else {
        pyx::types::vector_t<uint8_t> installedThumbprint;
        CertificateValidateResults installedErrors;
        m_storageHelper.GetInstalledCertificate(server, installedThumbprint, installedErrors);
        // Fetched under the validation lock, so a connection that waited uses the logic that is
        // current now, not the one from when it arrived.
        const boost::shared_ptr<ICertificateValidityLogic> logic = CurrentLogic();
        if (!logic)
            throw pyx::CheckFailedException(detail::kCertificateValidatorFile, detail::kNoLogicLine)
                << "[https certificate:] invalid initialization";
        verdict = logic->CheckValidity(faults, ToPyx(server.host), commonName, holder,
                                       installedThumbprint);
    }
    TraceUi(700, "CertificateValidator: Validation result = ", static_cast<int>(verdict));

    switch (verdict) {
    case CertificateValidityLogicResult::Ok:
        return true;
    case CertificateValidityLogicResult::Ignore:
        m_storageHelper.AddIgnoredCertificate(server, holder);
        return true;
    case CertificateValidityLogicResult::IgnoreAndInstall:
        // Done before installing, so a failed installation is only traced and the certificate is
        // still remembered as ignored and accepted.
        m_storageHelper.AddIgnoredCertificate(server, holder);
        if (m_storageHelper.InstallCertificate(server, holder, faults))
            TraceUi(700, "CertificateValidator: Certificate has been installed...");
        else
            TraceUi(300, "CertificateValidator: Failed to install certificate for \"",
                    server.ToString(), "\"");
        return true;
    // Cancel, Failed and any value outside the enum refuse the certificate.
    default:
        return false;
    }
}

// When a validator exists, both arguments are ignored. If the constructor throws, g_controller
// stays empty and a later call can try again.
void InitCertificateValidationController(
    pyx::IServiceLocator* sl, const boost::shared_ptr<ICertificateValidityLogic>& defaultLogic)
{
    std::lock_guard<std::mutex> lock(g_controllerLock);
    if (!g_controller)
        g_controller = boost::make_shared<CertificateValidator>(sl, defaultLogic);
}

// The caller gets its own reference, so FreeCertificateValidationController cannot destroy the
// validator while it is in use.
boost::shared_ptr<ICertificateValidator> CertificateValidationController()
{
    std::lock_guard<std::mutex> lock(g_controllerLock);
    if (!g_controller)
        throw pyx::CheckFailedException(detail::kCertificateValidatorFile,
                                        detail::kNotInitializedLine)
            << "CertificateValidationController: not initialized...";
    return g_controller;
}

void FreeCertificateValidationController()
{
    // Declared before the lock, so if this was the last reference, the validator is destroyed
    // after the mutex is released.
    boost::shared_ptr<ICertificateValidator> released;
    std::lock_guard<std::mutex> lock(g_controllerLock);
    released.swap(g_controller);
}

} // namespace services
