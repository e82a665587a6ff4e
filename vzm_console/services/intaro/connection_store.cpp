#include "services/intaro/connection_store.h"

#include "environment/ienvironmentservice.h"
#include "services/intaro/intaroservice.h"
#include "storage/istorage.h"
#include "utils/params_utils.h"

#include <console/console_objects.h>
#include <console/vdpar.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/textconv.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <openssl/evp.h>

#include <cctype>
#include <locale>
#include <utility>

namespace services {
namespace intaro {

namespace {

constexpr const char* kSource = "services/intaro/connection_store.cpp";
constexpr const char* kTenantLogin = "wvfvmabrtmb";

std::u16string Utf8ToUtf16(const std::string& text)
{
    pyx::string16_t converted;
    pyx::text::Utf8ToUtf16(text.data(), text.data() + text.size(), converted, 0);
    return std::u16string(converted.data(), converted.size());
}

std::string Utf16ToUtf8(const char16_t* text)
{
    std::string converted;
    if (text) {
        const char16_t* end = text;
        while (*end)
            ++end;
        pyx::text::Utf16ToUtf8(text, end, converted, 0);
    }
    return converted;
}

} // namespace

ConnectionStore::ConnectionStore(VDPlugin::IEnumInterfaces* pIfaces, IntaroTrace trace)
    : m_pIfaces(CONTRACT_REQUIRE_NOT_NULL(pIfaces)), m_trace(trace)
{
    m_environment = framework::services::GetEnvironmentService();
    CONTRACT_REQUIRE_NOT_NULL(m_environment.get());
    m_encryptedUserSettingsStorage = m_environment->GetEncryptedUserSettingsStorage(u"");
    CONTRACT_REQUIRE_NOT_NULL(m_encryptedUserSettingsStorage.get());
    m_userSettingsStorage = m_environment->GetUserSettingsStorage(u"");
    CONTRACT_REQUIRE_NOT_NULL(m_userSettingsStorage.get());
}

bool ConnectionStore::IsInDomain() const
{
    return m_environment->IsInDomain();
}

// --- console context ------------------------------------------------------------------------

namespace {

// The console's context; null, traced as the life-cycle state it is, when
// the console offers none (it does not for every object it opens): there is
// then no management server's address and no tenant.
VDSTD::CAutoPtr<VDPAR::Params> QueryTenantInstanceInfo(VDPlugin::IEnumInterfaces* pIfaces,
                                                       const IntaroTrace& trace, const char* caller)
{
    pyx::ITracer* const tracer = trace.Tracer();
    VDSTD::CAutoPtr<VDPAR::Params> context =
        VDPlugin::GetTypedInterface<VDPAR::Params>(pIfaces, u"NH_CONTEXT");
    if (!context) {
        pyx::detail::TraceLine(tracer, kTraceInfo, "UI\t", caller,
                               "the console offers no NH_CONTEXT");
        return context;
    }
    pyx::detail::TraceRecord record;
    if (record.Begin(tracer, kTraceDetail)) {
        const std::u16string dump = utils::DumpVDParams(u"", u"", context.get(), true);
        pyx::detail::WriteTraceRecord(
            record, "UI\t", "QueryTenantInstanceInfo: NH_CONTEXT: ", pyx::string16_t(dump.c_str()));
    }
    return context;
}

} // namespace

std::string ConnectionStore::QueryWdxAddress()
{
    m_trace.Entry("QueryWdxAddress");
    try {
        const auto context = QueryTenantInstanceInfo(m_pIfaces, m_trace, "QueryWdxAddress: ");
        if (!context)
            return std::string();
        VDPAR::Value* value = nullptr;
        if (!context->TryGetValue(u"SERVER_ADDR", &value) || !value) {
            if (!context->TryGetValue(u"SERVER_ADDR_CONSOLE", &value) || !value)
                throw pyx::CheckFailedException(kSource, __LINE__)
                    << "No SERVER_ADDR_CONSOLE in NH_CONTEXT";
        }
        VDSTD::CAutoPtr<VDPAR::Value> held(value);
        return Utf16ToUtf8(held->GetString());
    } catch (...) {
        m_trace.CurrentException("QueryWdxAddress: ");
        return std::string();
    }
}

std::string ConnectionStore::QueryTenantId()
{
    m_trace.Entry("QueryTenantId");
    try {
        const auto context = QueryTenantInstanceInfo(m_pIfaces, m_trace, "QueryTenantId: ");
        if (!context)
            return std::string();
        VDPAR::Value* value = nullptr;
        if (!context->TryGetValue(u"VSERVER_UID", &value) || !value)
            return std::string();
        VDSTD::CAutoPtr<VDPAR::Value> held(value);
        return Utf16ToUtf8(held->GetString());
    } catch (...) {
        m_trace.CurrentException("QueryTenantId: ");
        return std::string();
    }
}

// --- stored login data ------------------------------------------------------------------------

pyx::result_t ConnectionStore::LoadSettings(const std::u16string& path,
                                            ConnectionSettings& settings)
{
    m_trace.Entry("LoadConnectionSettingsImpl");
    return m_trace.Guarded("IntaroService: LoadConnectionSettingsImpl failed: ", [&] {
        ConnectionSettings loaded;
        for (auto [name, target] :
             {std::pair<const char16_t*, std::string*>{u"login", &loaded.login},
              {u"address", &loaded.address},
              {u"password", &loaded.password}}) {
            const pyx::result_t read =
                m_encryptedUserSettingsStorage->GetString(*target, name, path.c_str());
            // Nothing stored there yet (no connection under that key has
            // succeeded): the usual state before the first one.
            if (read == pyx::eNotFound) {
                m_trace(kTraceInfo, "LoadConnectionSettingsImpl: nothing stored under ", path);
                return read;
            }
            if (PYX_FAILED(read))
                throw pyx::CheckResultFailedException(kSource, __LINE__, read);
        }
        bool domain = false;
        if (PYX_FAILED(
                m_encryptedUserSettingsStorage->GetBool(domain, u"domainAuthUsed", path.c_str())))
            domain = false;
        loaded.useDomainAuth = domain;
        loaded.savePassword = !loaded.password.empty();
        settings = loaded;
        return pyx::sOK;
    });
}

pyx::result_t ConnectionStore::LoadTime(const std::u16string& path, boost::posix_time::ptime& time)
{
    m_trace.Entry("LoadConnectionTimeImpl");
    return m_trace.Guarded("IntaroService: LoadConnectionInfoImpl failed: ", [&] {
        pyx::types::vector_t<uint8_t> bytes;
        const pyx::result_t read = m_userSettingsStorage->GetBinary(bytes, u"dt", path.c_str());
        if (PYX_FAILED(read) || bytes.size() != 8)
            return pyx::eInvalidResult;
        time = FromStoredTime(bytes.data(), bytes.size());
        return pyx::sOK;
    });
}

pyx::result_t ConnectionStore::Load(const std::string& key, ConnectionSettings& settings,
                                    boost::posix_time::ptime& time)
{
    std::u16string path;
    try {
        path = MakeSettingsKeyPath(key);
    } catch (...) {
        return m_trace.CurrentException("IntaroService: LoadConnectionInfo: ");
    }
    ConnectionSettings loaded;
    boost::posix_time::ptime loadedTime;
    pyx::result_t result = LoadSettings(path, loaded);
    if (result == pyx::eNotFound)
        return result;
    if (PYX_FAILED(result)) {
        pyx::detail::TraceFailedResult(m_trace.Tracer(), kSource, __LINE__,
                                       "LoadConnectionSettingsImpl(key, _connectionSettings)",
                                       result, "");
        return result;
    }
    result = LoadTime(path, loadedTime);
    if (PYX_FAILED(result)) {
        pyx::detail::TraceFailedResult(m_trace.Tracer(), kSource, __LINE__,
                                       "LoadConnectionTimeImpl(key, _connectionTime)", result, "");
        return result;
    }
    settings = loaded;
    time = loadedTime;
    return pyx::sOK;
}

void ConnectionStore::Save(const std::string& key, const ConnectionSettings& settings,
                           const boost::posix_time::ptime& time)
{
    if (key.empty())
        return;
    const std::u16string path = MakeSettingsKeyPath(key);
    SaveSettings(path, settings);
    SaveTime(path, time);
}

void ConnectionStore::SaveSettings(const std::u16string& path, const ConnectionSettings& settings)
{
    m_trace.Entry("SaveConnectionSettingsImpl");
    m_trace.Guarded("IntaroService: SaveConnectionSettingsImpl failed: ", [&] {
        m_encryptedUserSettingsStorage->SetString(settings.login, u"login", path.c_str());
        m_encryptedUserSettingsStorage->SetString(settings.address, u"address", path.c_str());
        m_encryptedUserSettingsStorage->SetWString(
            settings.savePassword ? Utf8ToUtf16(settings.password) : std::u16string(), u"password",
            path.c_str());
        m_encryptedUserSettingsStorage->SetBool(settings.useDomainAuth, u"domainAuthUsed",
                                                path.c_str());
        return pyx::sOK;
    });
}

void ConnectionStore::SaveTime(const std::u16string& path, const boost::posix_time::ptime& time)
{
    m_trace.Entry("SaveVCenterConnectionTimeImpl");
    m_trace.Guarded("IntaroService: SavevVCenterConnectionInfoImpl failed: ", [&] {
        const std::array<uint8_t, 8> stored = ToStoredTime(time);
        pyx::types::vector_t<uint8_t> bytes;
        for (uint8_t byte : stored)
            bytes.push_back(byte);
        const pyx::result_t written = m_userSettingsStorage->SetBinary(bytes, u"dt", path.c_str());
        if (PYX_FAILED(written))
            throw pyx::CheckResultFailedException(kSource, __LINE__, written);
        return pyx::sOK;
    });
}

// --- the records of the store -----------------------------------------------------------------

std::string MakeCredentialDigest(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
        length != 32)
        throw pyx::CheckFailedException(kSource, __LINE__) << "SHA-256 digest failed";
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(kDigits[digest[i] >> 4]);
        text.push_back(kDigits[digest[i] & 0x0F]);
    }
    return text;
}

ConnectionSettings BuildTenantCredential(const std::string& tenantId, ConnectionSettings settings)
{
    settings.useDomainAuth = false;
    settings.login = kTenantLogin;
    std::string password = MakeCredentialDigest(tenantId);
    const std::locale locale;
    for (char& c : password)
        c = std::toupper(c, locale);
    settings.password = password;
    return settings;
}

std::u16string MakeSettingsKeyPath(const std::string& key)
{
    if (key.empty())
        throw pyx::CheckFailedException(kSource, __LINE__) << "Empty settings key";
    std::string escaped;
    for (char c : key) {
        if (c == '\\')
            escaped += "%5C";
        else if (c == '%')
            escaped += "%25";
        else
            escaped += c;
    }
    return u"INTARO\\" + Utf8ToUtf16(escaped) + u"\\";
}

std::array<uint8_t, 8> ToStoredTime(const boost::posix_time::ptime& time)
{
    static const boost::posix_time::ptime kEpoch(boost::gregorian::date(1601, 1, 1));
    const int64_t seconds = (time - kEpoch).total_seconds();
    const uint64_t ticks = static_cast<uint64_t>(seconds) * 10000000u;
    std::array<uint8_t, 8> bytes{};
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(ticks >> (8 * i));
    return bytes;
}

boost::posix_time::ptime FromStoredTime(const uint8_t* bytes, size_t size)
{
    if (size != 8)
        throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eInvalidResult);
    uint64_t ticks = 0;
    for (int i = 7; i >= 0; --i)
        ticks = (ticks << 8) | bytes[i];
    if (ticks == 0)
        return boost::posix_time::ptime();
    static const boost::posix_time::ptime kEpoch(boost::gregorian::date(1601, 1, 1));
    // Millisecond resolution, as the platform's conversion gives.
    return kEpoch + boost::posix_time::seconds(static_cast<long>(ticks / 10000000u)) +
           boost::posix_time::milliseconds(static_cast<long>((ticks % 10000000u) / 10000u));
}

} // namespace intaro
} // namespace services
