/*
 * Turns one call into a complete HTTPS exchange that blocks until it is done, over a host client
 * that works asynchronously. SendRequest gathers headers, credentials and URL into an Exchange,
 * Execute sends it and waits for the callback, StoreCookies keeps what the server set, and Decode
 * unpacks the body and opens it as XML. A 401 sends the same Exchange through Execute once more.
 * Calls share the cookies under one mutex and the outstanding requests with the closed flag under
 * another, and the two are never held together. After CancelRequests the object refuses further
 * requests.
 */
#include "rest_client.h"

#include "https_certificate_handler.h"

#include <pyx/exceptions.h>
#include <pyx/memio.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>
#include <pyx/xml_storage.h>
#include <vzm_common/server_address.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <strings.h>
#include <vector>

namespace vzm {
namespace {

constexpr const char* kSource = "source\\rest_client";

// The largest body a framework string holds.
constexpr uint64_t kLargestBody = pyx::types::string8_t::max_size() - 1;

// The cap kDecodedLimitVariable sets, or the default when it is not set.
// Anything but a whole number of MiB from 1 to 4095 is refused: a cap the
// administrator mistyped must not fall back silently.
uint64_t ConfiguredDecodedLimit()
{
    const char* text = std::getenv(RestClientBase::kDecodedLimitVariable);
    if (!text)
        return RestClientBase::kDefaultDecodedLimit;
    // Stopping the loop once the value passes 4095 keeps a long run of digits from overflowing.
    // "40960" stops at 4096 with a digit left and is refused; "64" gives 64 << 20 = 67108864
    // bytes. A variable that is set but empty is refused as well, because no digit was read.
    uint64_t mib = 0;
    const char* at = text;
    for (; *at >= '0' && *at <= '9' && mib <= 4095; ++at)
        mib = mib * 10 + static_cast<uint64_t>(*at - '0');
    if (at == text || *at != 0 || mib < 1 || mib > 4095)
        throw pyx::InvalidArgumentException(
            kSource, __LINE__,
            u"[vzm] HTTPS VZM_INTARO_BODY_LIMIT_MB must be a number of MiB from 1 to 4095");
    return std::min(mib << 20, kLargestBody);
}
constexpr const char16_t kInvalidAddress[] = u"[vzm] HTTPS ostra address is empty or invalid";

// The same four blanks as in Trim, for UTF-16 text. Keep the two sets alike, so that paths and
// header values are trimmed by one rule.
bool IsTrimmed16(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Built from pointer and size, so a zero byte inside the text does not cut it short.
std::string Narrow(const pyx::types::string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

pyx::types::string8_t Pyx8(const std::string& text)
{
    return pyx::types::string8_t(text.data(), static_cast<uint32_t>(text.size()));
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Cut at every `separator`; at most `limit` parts (0: no limit), the rest
// of the text dropped.
std::vector<std::string> Split(const std::string& text, char separator, std::size_t limit,
                               bool trim)
{
    // Empty text gives no parts at all, so callers test the result before they read parts[0].
    // Otherwise a separator at the end yields an empty last part: "a;" gives "a" and "". With
    // limit 2, "a;b;c" gives "a" and "b".
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        std::string part =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        parts.push_back(trim ? Trim(part) : part);
        if (end == std::string::npos || (limit != 0 && parts.size() == limit))
            break;
        start = end + 1;
    }
    return parts;
}

// `line` is the caller's number, so that the exception points at the conversion that failed and
// not at this helper.
pyx::string16_t ToUtf16(const pyx::types::string8_t& text, int32_t line)
{
    pyx::string16_t out;
    const pyx::result_t converted =
        pyx::text::Utf8ToUtf16(text.c_str(), text.c_str() + text.size(), out, 0);
    if (PYX_FAILED(converted))
        throw pyx::CheckResultFailedException(kSource, line, converted);
    return out;
}

[[noreturn]] void ThrowFailure(int32_t line, pyx::result_t code)
{
    throw pyx::CheckResultFailedException(kSource, line, code);
}

void Check(pyx::result_t code, int32_t line)
{
    if (PYX_FAILED(code))
        ThrowFailure(line, code);
}

// A request the host ended with `code`: the host's words on why (a refused
// certificate's problem, a broken connection) go into the failure's text, so
// that the trace of the failed request shows them. A host without them
// gives the code alone.
[[noreturn]] void ThrowRequestFailure(network_services::IAsyncHttpRequest* request,
                                      pyx::result_t code)
{
    // The words are optional: a request object without the failure interface leaves `reason`
    // empty. If reading them fails, anything already written is dropped, and the exception carries
    // the code only.
    pyx::types::string8_t reason;
    pyx::objptr_t<network_services::IAsyncHttpRequestFailure> failure;
    if (PYX_SUCCEEDED(request->QueryInterface(network_services::IAsyncHttpRequestFailure::IID,
                                              failure.Ref())) &&
        failure && PYX_FAILED(failure->GetFailureReason(&reason)))
        reason.clear();
    pyx::CheckResultFailedException failed(kSource, 697, code);
    if (!reason.empty())
        failed << "[vzm] HTTPS " << reason;
    throw failed;
}

// The callback of one execution: keeps the answer or the error until the
// waiting request reads it after Wait.
class AsyncHttpRequestCallback : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                                 public network_services::IAsyncHttpRequestCallback
{
public:
    using Interfaces = pyx::InterfaceList<network_services::IAsyncHttpRequestCallback>;

    pyx::result_t OnResponse(network_services::IAsyncHttpRequest*,
                             const network_services::HttpResponse& response) override
    {
        // Copying the answer allocates and may throw, and the exception must not pass through the
        // interface call into the host. It is kept as an error code instead, which Execute finds
        // through Error(). The host is told sOK either way.
        try {
            m_answer = response;
        } catch (...) {
            m_error = pyx::eOutOfMemory;
            m_answered = false;
            return pyx::sOK;
        }
        m_error = 0;
        m_answered = true;
        return pyx::sOK;
    }
    pyx::result_t OnError(network_services::IAsyncHttpRequest*, pyx::result_t error) override
    {
        m_error = error;
        return pyx::sOK;
    }

    // These are read without a lock. That holds only because Execute reads them after Wait has
    // returned.
    const network_services::HttpResponse& Answer() const { return m_answer; }
    pyx::result_t Error() const { return m_error; }
    bool Answered() const { return m_answered; }

private:
    network_services::HttpResponse m_answer;
    pyx::result_t m_error = 0;
    bool m_answered = false;
};
using AsyncHttpRequestCallbackObject =
    pyx::Object<AsyncHttpRequestCallback, pyx::SimpleObjectFactory>;

} // namespace

namespace detail {

// The check and the normalising are both done by CheckServerAddress. Whatever fault it finds, the
// caller gets the same exception text.
pyx::string16_t NormaliseServerAddress(const pyx::string16_t& address)
{
    std::u16string server;
    if (vzm_common::CheckServerAddress(std::u16string_view(address.data(), address.size()),
                                       &server) != vzm_common::ServerAddressFault::kNone)
        throw pyx::InvalidArgumentException(kSource, 431, kInvalidAddress);
    return pyx::string16_t(server.data(), static_cast<uint32_t>(server.size()));
}

pyx::string16_t BuildRequestUrl(const pyx::string16_t& server, const pyx::string16_t& basePath,
                                const pyx::string16_t& path)
{
    std::u16string text(path.data(), path.size());
    auto trimmedChar = [](char16_t c) { return c == u'/' || IsTrimmed16(c); };
    std::size_t first = 0;
    while (first < text.size() && trimmedChar(text[first]))
        ++first;
    std::size_t last = text.size();
    while (last > first && trimmedChar(text[last - 1]))
        --last;
    text = text.substr(first, last - first);
    if (text.empty())
        throw pyx::InvalidArgumentException(kSource, 706, u"url is empty");
    // An absolute URL would take the credentials and cookies of this
    // server elsewhere, possibly in the clear.
    if (text.find(u"://") != std::u16string::npos)
        throw pyx::InvalidArgumentException(
            kSource, 706, u"[vzm] HTTPS a request path must not be an absolute URL");

    std::u16string url = u"https://";
    url.append(server.data(), server.size());
    if (text[0] == u'#') {
        url += text.substr(1);
    } else {
        url.append(basePath.data(), basePath.size());
        url += text;
    }
    return pyx::string16_t(url.data(), static_cast<uint32_t>(url.size()));
}

void DecodeContent(const std::string& encoding, const pyx::types::string8_t& body, uint64_t limit,
                   pyx::types::string8_t& out)
{
    // The coding name is compared in lower case, so "GZIP" works too. A name other than the two
    // known ones goes to the branch that copies the body unchanged, with the cap still applied.
    const std::string coding = [&] {
        std::string lower = encoding;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }();
    const bool gzip = coding == "gzip";
    if (!gzip && coding != "deflate") {
        if (body.size() > limit)
            throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eInvalidSize)
                << "[vzm] HTTPS body of " << static_cast<unsigned long long>(body.size())
                << " bytes is over the cap";
        pyx::types::string8_t copy(pyx::types::reserve_tag, body.size());
        copy.append(body.c_str(), body.size());
        out.swap(copy);
        return;
    }

    z_stream stream{};
    // 15 is the largest window zlib has, and adding 16 makes it expect a gzip header and trailer.
    // Without the 16 it expects the zlib wrapper, which is what HTTP means by "deflate".
    if (inflateInit2(&stream, gzip ? 15 + 16 : 15) != Z_OK)
        throw std::bad_alloc();
    // Declared only after inflateInit2 has succeeded, so that the decoder's state is released on
    // every way out, including the exceptions thrown in the loop.
    struct End
    {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&stream};

    // Builds the exception but does not throw it; each use needs its own `throw`.
    auto corrupt = [&](const char* what) {
        return pyx::CheckResultFailedException(kSource, __LINE__, pyx::eMediaError)
               << "[vzm] HTTPS " << (gzip ? "gzip" : "deflate") << " body " << what;
    };

    // Decoded straight into the result, with room taken at once so that a
    // large answer is not copied while it grows: a gzip stream ends with its
    // decoded size (modulo 2^32, of its last member); a zlib stream's is
    // guessed at a typical XML ratio. Never more than deflate can give for
    // this input (1032 to 1), so that a forged size reserves nothing a real
    // stream could not fill.
    uint64_t estimate = uint64_t{body.size()} * 12 + 65536;
    // 18 bytes are the 10 of the smallest gzip header and the 8 of the trailer, so a shorter body
    // cannot hold a size to read. The size is the last four bytes, lowest first. It only guides
    // the reservation: a wrong value costs memory or one move, never a wrong result.
    if (gzip && body.size() >= 18) {
        const unsigned char* tail =
            reinterpret_cast<const unsigned char*>(body.c_str()) + body.size() - 4;
        estimate = uint64_t{tail[0]} | uint64_t{tail[1]} << 8 | uint64_t{tail[2]} << 16 |
                   uint64_t{tail[3]} << 24;
    }
    // For a body of 1000 bytes the bound is 1000 * 1032 + 65536 = 1097536 bytes, even if its
    // trailer claims 4 GiB. The zlib guess for the same body is 1000 * 12 + 65536 = 77536.
    estimate = std::min<uint64_t>(estimate, uint64_t{body.size()} * 1032 + 65536);
    // The result never holds more than the cap, and growing never holds two
    // blocks that together pass it: room of half the cap or more is taken as
    // the whole cap (pages are only used as they are written), and room that
    // runs out moves once into a block of the whole cap.
    const uint32_t cap = static_cast<uint32_t>(std::min<uint64_t>(limit, kLargestBody));
    // With a cap of 512 MiB, a wish for 100 MiB is reserved as it is, while 256 MiB or more
    // becomes the full 512 MiB.
    auto room = [cap](uint64_t wanted) {
        return static_cast<uint32_t>(wanted >= cap / 2 ? cap : wanted);
    };
    pyx::types::string8_t result(pyx::types::reserve_tag, room(estimate));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.c_str()));
    stream.avail_in = static_cast<uInt>(body.size());
    char buffer[65536];
    bool ended = false;
    for (;;) {
        // Each round decodes into the small buffer first, so the size can be checked before
        // anything is added to the result. `produced` is whatever part of the buffer inflate
        // filled, and may be zero.
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        const int code = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = sizeof buffer - stream.avail_out;
        // This must come before the append. It also makes the move below sufficient: once past
        // this check, the old text and the new piece fit into a block of `cap` bytes.
        if (result.size() + produced > cap)
            throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eInvalidSize)
                << "[vzm] HTTPS decoded body is over the cap of "
                << static_cast<unsigned long long>(cap) << " bytes";
        if (result.size() + produced > result.capacity()) {
            pyx::types::string8_t whole(pyx::types::reserve_tag, cap);
            whole.append(result.c_str(), result.size());
            result.swap(whole);
        }
        result.append(buffer, static_cast<uint32_t>(produced));
        // The end of a stream is the end of the body only when no input is left. A gzip body made
        // of two members holding "ab" and "cd" comes round here twice and yields "abcd".
        if (code == Z_STREAM_END) {
            if (stream.avail_in == 0) {
                ended = true;
                break;
            }
            // Concatenated gzip members are one body; anything after a
            // zlib stream is an error.
            if (!gzip)
                throw corrupt("has bytes after its end");
            // inflateReset keeps the position in the input and the gzip mode, so the next round
            // starts at the first byte of the next member.
            if (inflateReset(&stream) != Z_OK)
                throw corrupt("cannot be read on");
            continue;
        }
        // When all input has been consumed before the end marker, inflate can make no progress and
        // reports Z_BUF_ERROR. An empty body labelled gzip or deflate leaves here in the first
        // round and is reported as truncated.
        if (code == Z_BUF_ERROR && stream.avail_in == 0)
            break; // input used up without an end of stream
        if (code != Z_OK)
            throw corrupt(stream.msg ? stream.msg : "is corrupt");
    }
    if (!ended)
        throw corrupt("is truncated");
    // The only write to `out` on the decoding path. Everything that can throw lies before it, and
    // that is what leaves the caller's text untouched on failure.
    out.swap(result);
}

} // namespace detail

// Holds what one request needs from the first send to the end of the retry. The streams work on
// `body` and `answer` in place, so an Exchange must stay where it is while a request runs. The
// streams are declared after the strings and are therefore released before them.
struct RestClientBase::Exchange
{
    pyx::string16_t url;
    network_services::HttpRequestSettings request;
    int32_t method = 0;
    pyx::types::string8_t body;
    pyx::types::string8_t answer;
    pyx::objptr_t<pyx::IIO> bodyIo;
    pyx::objptr_t<pyx::IIO> answerIo;
};

RestClientBase::RestClientBase(pyx::IServiceLocator* locator, const RestClientSettings& settings,
                               const pyx::string16_t& basePath)
    : m_locator(locator), m_settings(settings)
{
    // The result is not checked, since a missing tracer is no reason to refuse the connection. A
    // null locator is let through here and refused further down, after the address and the
    // authorization type have been checked.
    if (locator)
        locator->GetInterface(pyx::ITracer::IID, 0, m_tracer.Ref());

    m_server = detail::NormaliseServerAddress(ToUtf16(settings.address, 431));
    {
        // Brings the base into the form BuildRequestUrl relies on: no slash in front and one at
        // the end, or nothing at all. "/ws/v1 " becomes "ws/v1/", and "/" becomes empty.
        std::u16string base(basePath.data(), basePath.size());
        std::size_t first = 0;
        while (first < base.size() && (base[first] == u'/' || IsTrimmed16(base[first])))
            ++first;
        std::size_t last = base.size();
        while (last > first && IsTrimmed16(base[last - 1]))
            --last;
        base = base.substr(first, last - first);
        if (!base.empty() && base.back() != u'/')
            base.push_back(u'/');
        m_basePath = pyx::string16_t(base.data(), static_cast<uint32_t>(base.size()));
    }

    // Only the record of the chosen scheme is filled. Basic takes the 8-bit text as it is, the
    // other two take UTF-16. An unknown type stops construction here, before a client is made.
    switch (settings.authType) {
    case 0:
        m_basicCredentials.UserName = settings.userName;
        m_basicCredentials.Password = settings.password;
        break;
    case 1:
        m_ntlmCredentials.UserName = ToUtf16(settings.userName, 497);
        m_ntlmCredentials.Password = ToUtf16(settings.password, 497);
        break;
    case 2:
        m_domainCredentials.UserName = ToUtf16(settings.userName, 497);
        m_domainCredentials.Password = ToUtf16(settings.password, 497);
        break;
    default:
        throw pyx::InvalidArgumentException(kSource, 497, u"Unknown authorization scheme");
    }

    if (!locator)
        throw pyx::InvalidArgumentException(kSource, 436, u"no service locator");
    pyx::objptr_t<network_services::IHttpClientFactory> factory;
    Check(locator->GetInterface(network_services::IHttpClientFactory::IID, 0, factory.Ref()), 436);
    Check(factory->CreateClient(m_client.Ref()), 437);
    // Needs m_client, because the cap is passed on to the host client as well. A mistyped variable
    // therefore makes the constructor throw.
    SetDecodedLimit(ConfiguredDecodedLimit());

    // A handler supplied by the host wins over the transport's own, even when a certificate file
    // is set. The own handler is made only if the host has none and a certificate is configured.
    // With neither, no handler is installed on the client.
    pyx::objptr_t<network_services::IHttpsCertificateHandler> handler;
    if (PYX_FAILED(locator->GetInterface(network_services::IHttpsCertificateHandler::IID, 0,
                                         handler.Ref())) ||
        !handler) {
        // Drops anything a failed lookup may have left, so that the test further down sees only a
        // handler obtained on purpose.
        handler.reset();
        if (!settings.certificate.empty()) {
            pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Detail,
                                   "[vzm] HTTPS failed to get an external IHttpsCertificateHandler "
                                   "implementation, it will use its own");
            Check(CreateHttpsCertificateHandler(locator, settings.certificate, settings.checkMode,
                                                handler),
                  450);
        } else {
            pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Detail,
                                   "[vzm] HTTPS certificate is empty");
        }
    }
    if (handler) {
        pyx::objptr_t<network_services::IAsyncHttpClientCertificates> certificates;
        Check(m_client->QueryInterface(network_services::IAsyncHttpClientCertificates::IID,
                                       certificates.Ref()),
              456);
        Check(certificates->SetCertificateHandler(handler.get()), 457);
    }
}

RestClientBase::~RestClientBase() = default;

void RestClientBase::SetDecodedLimit(uint64_t bytes)
{
    // A body as received is capped by the host: one that passes the cap
    // undecoded is refused while it arrives.
    m_decodedLimit = std::min(bytes, kLargestBody);
    Check(m_client->SetBodyLimit(m_decodedLimit), 438);
}

uint32_t RestClientBase::AddRef()
{
    return m_refs.Increment();
}

uint32_t RestClientBase::Release()
{
    // The count is kept in a local because the object, and m_refs with it, is gone after the
    // delete.
    const uint32_t left = m_refs.Decrement();
    if (left == 0)
        delete this;
    return left;
}

pyx::result_t RestClientBase::QueryInterface(pyx::iid_t iid, void** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    // Id 0 is the only one answered. For any other id the caller's pointer is cleared, so it does
    // not keep an old value.
    if (iid != 0) {
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
    *out = static_cast<pyx::IObject*>(this);
    AddRef();
    return pyx::sOK;
}

void RestClientBase::SendRequest(const pyx::string16_t& path, RestResponse& response)
{
    SendRequest(network_services::kHttpGet, path, pyx::types::string8_t(), pyx::types::string8_t(),
                response);
}

void RestClientBase::SendRequest(int32_t method, const pyx::string16_t& path,
                                 const pyx::types::string8_t& contentType,
                                 const pyx::types::string8_t& body, RestResponse& response)
{
    SendRequest(method, path, pyx::types::vector_t<RestRequestHeader>(), contentType, body,
                response);
}

void RestClientBase::AttachCredentials(network_services::HttpRequestSettings& request)
{
    // Type id and record are chosen together, because the id selects the description by which the
    // record is read; a pair that does not match would misread the memory. The record is a member
    // passed by address, so it has to live as long as the requests that use it. This object
    // provides for that.
    pyx::types::serid_t typeId;
    void* record;
    switch (m_settings.authType) {
    case 0:
        typeId = network_services::kBasicAuthorizationTypeId;
        record = &m_basicCredentials;
        break;
    case 1:
        typeId = network_services::kNtlmAuthorizationTypeId;
        record = &m_ntlmCredentials;
        break;
    case 2:
        typeId = network_services::kDomainAuthorizationTypeId;
        record = &m_domainCredentials;
        break;
    default:
        throw pyx::InvalidArgumentException(kSource, 520, u"Unknown authentication scheme");
    }
    request.authorization =
        pyx::anydescrptr_t<>(record, pyx::GetStructMetaInfo(m_locator.get(), typeId));
}

void RestClientBase::SendRequest(int32_t method, const pyx::string16_t& path,
                                 const pyx::types::vector_t<RestRequestHeader>& extraHeaders,
                                 const pyx::types::string8_t& contentType,
                                 const pyx::types::string8_t& body, RestResponse& response)
{
    // The shorter overloads end here. The Exchange is a local, which is enough because Execute
    // does not return normally before the request has finished.
    Exchange exchange;
    auto add = [&exchange](const char* name, const pyx::types::string8_t& value) {
        RestRequestHeader header;
        header.name = name;
        header.value = value;
        exchange.request.headers.push_back(std::move(header));
    };
    // Content-Type is sent only along with a body; a type given with an empty body is dropped.
    if (!contentType.empty() && !body.empty())
        add("Content-Type", contentType);
    add("Accept-Encoding", "gzip");
    add("User-Agent", "TQ_plugin_6.1");

    if (method < 0 || method > 4)
        throw pyx::InvalidArgumentException(kSource, 531, u"");
    exchange.method = method;

    exchange.request.certificate = ToUtf16(m_settings.certificate, 540);
    exchange.request.option = 30;
    exchange.request.connectTimeoutMs = 0;
    exchange.request.lowSpeedTimeoutMs = 0;

    // A private copy: the stream below needs text that stays put and can be read a second time
    // after a 401.
    exchange.body = body;
    Check(pyx::memory_io::CreateMemoryIO(&exchange.body, exchange.bodyIo.Ref()), 582);
    Check(pyx::memory_io::CreateMemoryIO(&exchange.answer, exchange.answerIo.Ref()), 583);

    for (const RestRequestHeader& header : extraHeaders)
        exchange.request.headers.push_back(header);
    {
        // The cookies are copied into the request under the lock, one header for each, and the
        // lock is released before anything is sent. A slow server thus does not hold up other
        // threads at this point.
        std::lock_guard<std::mutex> lock(m_cookieLock);
        for (const auto& cookie : m_cookies)
            add("Cookie", Pyx8(cookie.first + "=" + cookie.second));
    }

    // NTLM and domain authentication start with their handshake; Basic is
    // sent only when the server asks for it.
    if (m_settings.authType != 0)
        AttachCredentials(exchange.request);
    exchange.url = detail::BuildRequestUrl(m_server, m_basePath, path);

    network_services::HttpResponse answer;
    Execute(exchange, answer);
    StoreCookies(answer);
    if (answer.status == 401) {
        // The first attempt has moved both streams on. Without the rewind the retry would send the
        // body from where the first one stopped; without the truncation the text of the 401 page
        // could remain in the final answer.
        Check(exchange.bodyIo->Seek(pyx::io_origin::Begin, 0, nullptr), 620);
        Check(exchange.answerIo->Seek(pyx::io_origin::Begin, 0, nullptr), 621);
        Check(exchange.answerIo->SetSize(0), 622);
        // Basic credentials are attached here for the first time. NTLM and domain requests already
        // carry theirs and are simply sent again.
        if (!exchange.request.authorization.get())
            AttachCredentials(exchange.request);
        answer = network_services::HttpResponse();
        Execute(exchange, answer);
        StoreCookies(answer);
    }
    // A second 401 is not tried again. It reaches the caller as a status like any other, since
    // HTTP error codes do not throw here.
    Decode(answer, exchange.answer, response);
}

void RestClientBase::Execute(Exchange& exchange, network_services::HttpResponse& answer)
{
    AsyncHttpRequestCallbackObject* created = nullptr;
    Check(AsyncHttpRequestCallbackObject::CreateObject(&created), 660);
    pyx::objptr_t<AsyncHttpRequestCallback> callback;
    callback.Attach(created);

    {
        // Spares a closed transport the sending. It is not sufficient alone, because the lock is
        // released before SendAsync and CancelRequests may run in between.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_closed)
            ThrowFailure(664, pyx::eOperationCancelled);
    }
    pyx::objptr_t<network_services::IAsyncHttpRequest> request;
    Check(m_client->SendAsync(exchange.url.c_str(), exchange.request, &exchange.method,
                              exchange.bodyIo.get(), exchange.answerIo.get(), callback.get(),
                              request.Ref()),
          664);
    if (!request)
        ThrowFailure(664, pyx::eUnexpected);

    bool cancelled = false;
    {
        // Closes that gap. If CancelRequests has already run, the request was not in the map it
        // emptied, so it is cancelled below. If it runs later, it finds the request in
        // m_outstanding. Both tests and the insertion need the same lock.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_closed)
            cancelled = true; // CancelRequests ran after the check above
        else
            m_outstanding.emplace(request.get(), request);
    }
    // Takes the request out of the map on each way out, also when a Check below throws. Erasing a
    // key that is not there does nothing, which covers a request never entered and a map already
    // emptied by CancelRequests. `request` is declared earlier, so the pointer is still valid
    // here.
    struct Unregister
    {
        RestClientBase* self;
        network_services::IAsyncHttpRequest* request;
        ~Unregister()
        {
            std::lock_guard<std::mutex> lock(self->m_lock);
            self->m_outstanding.erase(request);
        }
    } unregister{this, request.get()};
    if (cancelled)
        request->Cancel();

    Check(request->Wait(), 693);
    Check(request->Cancel(), 696);
    // The error is looked at before the answer, so an error reported after a response wins over
    // it.
    if (PYX_FAILED(callback->Error()))
        ThrowRequestFailure(request.get(), callback->Error());
    if (!callback->Answered()) {
        // Neither an answer nor an error: status 0 must not pass as success.
        bool closed;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            closed = m_closed;
        }
        ThrowFailure(698, closed ? pyx::eOperationCancelled : pyx::eUnspecifiedError);
    }
    answer = callback->Answer();
}

void RestClientBase::StoreCookies(const network_services::HttpResponse& answer)
{
    // Called after each attempt, the 401 included. From "sid=42; Path=/" the first split gives
    // "sid=42" and "Path=/", and the second gives "sid" and "42". A later cookie of the same name
    // replaces the earlier one.
    std::lock_guard<std::mutex> lock(m_cookieLock);
    for (const RestRequestHeader& header : answer.headers) {
        if (strcasecmp(header.name.c_str(), "Set-Cookie") != 0)
            continue;
        const std::vector<std::string> parts = Split(Narrow(header.value), ';', 2, true);
        if (parts.empty())
            continue;
        const std::vector<std::string> pieces = Split(parts[0], '=', 2, true);
        // Text without "=" gives one piece and is ignored, as is an empty name. "sid=" gives two
        // pieces and stores an empty value.
        if (pieces.size() == 2 && !pieces[0].empty())
            m_cookies[pieces[0]] = pieces[1];
    }
}

void RestClientBase::Decode(const network_services::HttpResponse& answer,
                            pyx::types::string8_t& body, RestResponse& response)
{
    // The caller may reuse a response, so whatever might not be set below is cleared first. Status
    // and headers are already the new ones if decoding throws later.
    response.status = answer.status;
    response.headers = answer.headers;
    response.contentType.clear();
    response.charset.clear();
    response.root = pyx::storage::Node();

    auto find = [&answer](const char* name) -> const RestRequestHeader* {
        for (const RestRequestHeader& header : answer.headers)
            if (strcasecmp(header.name.c_str(), name) == 0)
                return &header;
        return nullptr;
    };
    if (const RestRequestHeader* type = find("Content-Type")) {
        const std::vector<std::string> parts = Split(Narrow(type->value), ';', 0, false);
        if (!parts.empty())
            response.contentType = Pyx8(Trim(parts[0]));
        // "text/xml; charset=utf-8" gives the type "text/xml" and the charset "utf-8". If charset
        // is named more than once, the last one counts.
        for (const std::string& part : parts) {
            const std::vector<std::string> pieces = Split(part, '=', 0, false);
            if (pieces.size() >= 2 && Trim(pieces[0]) == "charset")
                response.charset = Pyx8(Trim(pieces[1]));
        }
    }

    std::string encoding;
    if (const RestRequestHeader* coding = find("Content-Encoding"))
        encoding = Trim(Narrow(coding->value));
    // The same two names DecodeContent decodes, so its copying branch is not reached from here.
    // Keep both lists in step: a coding added only there would be handed over undecoded.
    if (strcasecmp(encoding.c_str(), "gzip") == 0 || strcasecmp(encoding.c_str(), "deflate") == 0) {
        detail::DecodeContent(encoding, body, m_decodedLimit, response.body);
        // The encoded bytes go before the body is parsed.
        pyx::types::string8_t().swap(body);
    } else {
        // Kept as received: handed over without a copy.
        if (body.size() > m_decodedLimit)
            throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eInvalidSize)
                << "[vzm] HTTPS body is over the cap";
        response.body.swap(body);
    }

    // The XML reader reads the body where it lies, through a stream that
    // borrows it.
    const std::string media = Narrow(response.contentType);
    // The test looks for "/xml" anywhere in the type, so "text/xml" and "application/xml" match
    // and "application/json" does not. An empty body is left out, and `root` then stays the empty
    // node set above.
    if (media.find("/xml") != std::string::npos && !response.body.empty()) {
        pyx::objptr_t<pyx::IIO> io;
        Check(pyx::memory_io::CreateMemoryIO(
                  static_cast<const pyx::types::string8_t*>(&response.body), io.Ref()),
              403);
        // The stream reads response.body in place, so the text must have its final content before
        // this line.
        response.root = pyx::storage::Node(pyx::MakeXmlStorage(m_locator.get(), io.get(), "root"));
    }
}

void RestClientBase::CancelRequests()
{
    pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Detail,
                           "vzm::RestClientBase::CancelRequests()");
    std::map<network_services::IAsyncHttpRequest*,
             pyx::objptr_t<network_services::IAsyncHttpRequest>>
        requests;
    {
        // The map is emptied under the lock, but Cancel is called outside it, because waiting
        // threads need m_lock in Execute to take their requests out. The swapped map holds
        // references that keep the requests alive meanwhile. A second call finds nothing to
        // cancel.
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
        requests.swap(m_outstanding);
    }
    // A failing Cancel does not stop the loop, so one bad request cannot leave the others running.
    // Only the first failure code is kept.
    pyx::result_t first = pyx::sOK;
    for (auto& entry : requests) {
        const pyx::result_t cancelled = entry.second->Cancel();
        if (PYX_FAILED(cancelled) && PYX_SUCCEEDED(first))
            first = cancelled;
    }
    if (PYX_FAILED(first))
        ThrowFailure(651, first);
}

} // namespace vzm
