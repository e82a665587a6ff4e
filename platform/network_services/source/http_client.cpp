// The host's HTTP client over libcurl's multi interface: one worker thread
// per client runs every transfer of that client; callers only queue
// requests and wait.
//
// A request ends exactly once, through Finish, either on the worker thread
// (the transfer completed or failed) or on a cancelling thread. The request
// lock makes that end visible to the stream callbacks: once a request has
// ended, they touch the caller's streams no more and abort the transfer.
#include <network_services/http_client.h>
#include <network_services/proxy_authentication_caller.h>
#include <network_services/proxy_settings_provider.h>

#include <vzm_external_schema/proxy_settings.h>

#include <pyx/exceptions.h>
#include <pyx/iservicelocator.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <pyx/textconv.h>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace network_services {
namespace {

// libcurl's global set-up belongs before the first handle of any kind, and not every build of it
// tolerates two threads at once. The flag makes concurrent CreateClient calls wait for the one
// that runs it.
std::once_flag g_curlInit;

void InitCurlOnce()
{
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Ill-formed UTF-16, such as a lone surrogate, throws instead of yielding altered text, so a user
// name that cannot be converted is not sent in another form. Callers need a handler further up:
// SendAsync and CreateClient turn the exception into a result code.
std::string ToUtf8(const pyx::string16_t& text)
{
    std::string out;
    const pyx::result_t converted =
        pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), out, 0);
    if (PYX_FAILED(converted))
        throw pyx::InvalidArgumentException(__FILE__, __LINE__, u"text is not valid UTF-16");
    return out;
}

// Empty text passes, so an NTLM record without a domain is not refused in Prepare.
bool IsAscii(const pyx::string16_t& text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// Inner blanks stay: "  a b \r\n" has its first other character at 2 and its last at 4, so three
// characters, "a b", are returned. Text of blanks alone gives an empty string.
std::string Trim(std::string text)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The status byte of one verification error of OpenSSL.
uint8_t StatusOfError(int error)
{
    // Several OpenSSL errors share one status byte: an expired certificate and an expired
    // revocation list both give kCertificateStatusTimeInvalid. An error not listed yields
    // kCertificateStatusOther and not Ok, so an unforeseen problem still makes the client's own
    // verdict negative.
    switch (error) {
    case X509_V_OK:
        return kCertificateStatusOk;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CRL_NOT_YET_VALID:
    case X509_V_ERR_CRL_HAS_EXPIRED:
        return kCertificateStatusTimeInvalid;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return kCertificateStatusHostMismatch;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
        return kCertificateStatusUntrusted;
    case X509_V_ERR_INVALID_PURPOSE:
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
    case X509_V_ERR_KEYUSAGE_NO_DIGITAL_SIGNATURE:
    case X509_V_ERR_INVALID_CA:
        return kCertificateStatusWrongUsage;
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
    case X509_V_ERR_CERT_CHAIN_TOO_LONG:
        return kCertificateStatusBadSignature;
    default:
        return kCertificateStatusOther;
    }
}

// Where the verification callback records the problems of each depth.
int VerifyRecordIndex()
{
    // Every call of the OpenSSL function reserves a further slot, so the index is fetched once per
    // process. The static's initialisation is thread-safe, which matters because each client has a
    // worker of its own.
    static const int index = X509_STORE_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

using DepthStatuses = std::map<int, std::vector<uint8_t>>;

// The failure reasons of a refused certificate.
constexpr const char kRefusedByHandler[] = "The server certificate was refused";
constexpr const char kRefusedTimeInvalid[] =
    "The server certificate has expired or is not yet valid";
constexpr const char kRefusedHostMismatch[] = "The server certificate names another server";
constexpr const char kRefusedUntrusted[] = "The server certificate's issuer is not trusted";
constexpr const char kRefusedWrongUsage[] = "The server certificate is not meant for a server";
constexpr const char kRefusedBadSignature[] = "The server certificate's signature is invalid";

// Why a chain was refused, for the administrator who reads the failure: the
// first problem of the leaf, else of the nearest issuer that has one, the
// problems taken in the order below. A chain without a problem was refused
// by the handler for reasons of its own.
const char* RefusalOf(const pyx::types::vector_t<HttpCertificateInfo>& chain)
{
    static const std::pair<uint8_t, const char*> kOrder[] = {
        {kCertificateStatusTimeInvalid, kRefusedTimeInvalid},
        {kCertificateStatusHostMismatch, kRefusedHostMismatch},
        {kCertificateStatusUntrusted, kRefusedUntrusted},
        {kCertificateStatusWrongUsage, kRefusedWrongUsage},
        {kCertificateStatusBadSignature, kRefusedBadSignature},
    };
    // The certificate's place in the chain outranks the order of problems: a leaf with status 4
    // and an issuer with status 1 give the text about an untrusted issuer, not the one about
    // expiry.
    for (const HttpCertificateInfo& certificate : chain)
        for (const auto& [status, reason] : kOrder)
            if (std::find(certificate.statuses.begin(), certificate.statuses.end(), status) !=
                certificate.statuses.end())
                return reason;
    // A chain whose only status is kCertificateStatusOther also ends here, since kOrder has no
    // text for it.
    return kRefusedByHandler;
}

// OpenSSL calls this during X509_verify_cert for each certificate, with `ok` 0 when it found a
// problem. Problems are only noted in the record that VerifyServer attached to the context;
// returning 0 would stop at the first one and leave the handler with an incomplete picture.
int RecordingVerify(int ok, X509_STORE_CTX* ctx)
{
    if (!ok) {
        auto* record =
            static_cast<DepthStatuses*>(X509_STORE_CTX_get_ex_data(ctx, VerifyRecordIndex()));
        if (record) {
            // The depth counts from the leaf at 0, the same numbering as the positions in
            // VerifyServer's list, which is how statuses and certificates are matched again later.
            std::vector<uint8_t>& statuses = (*record)[X509_STORE_CTX_get_error_depth(ctx)];
            const uint8_t status = StatusOfError(X509_STORE_CTX_get_error(ctx));
            // Two errors at one depth may map to the same byte; the handler gets it once.
            if (std::find(statuses.begin(), statuses.end(), status) == statuses.end())
                statuses.push_back(status);
        }
    }
    // Go on: the whole chain is judged, and the verdict is ours.
    return 1;
}

// Shared by the client and its requests through a shared pointer, so a request that outlives the
// client still finds its settings.
struct ClientSettings
{
    // These four can be changed through the client while another thread sends, hence the atomics.
    // Prepare loads them once per request, so a change reaches requests prepared afterwards and
    // not those already queued.
    std::atomic<uint64_t> bodyLimit{kDefaultBodyLimit};
    std::atomic<uint32_t> connectTimeoutMs{kDefaultConnectTimeoutMs};
    std::atomic<uint32_t> lowSpeedTimeoutMs{kDefaultLowSpeedTimeoutMs};
    std::atomic<uint32_t> requestTimeoutMs{kDefaultRequestTimeoutMs};
    // From the proxy-settings provider, read when the client is created.
    uint32_t providerConnectTimeoutMs = 0;
    // This and the other plain members down to extraCaFile are written by CreateClient before the
    // client exists and only read from then on, so they need no lock.
    uint32_t providerLowSpeedTimeoutMs = 0;
    uint32_t providerRequestTimeoutMs = 0;
    uint32_t proxyMode = kProxyModeDirect;
    std::string proxyUrl;
    std::string noProxy;
    // A manual proxy as the authentication callbacks see it.
    pyx::string16_t proxyHost;
    uint16_t proxyPort = 0;
    bool promptForCredentials = false;
    bool reportAuthenticationResult = false;
    // Where the authentication callbacks are found; may be null.
    pyx::objptr_t<pyx::IServiceLocator> locator;
    std::string extraCaFile;

    std::mutex handlerLock;
    // Unlike the limits above, the handler is looked up at the moment of each handshake, so a
    // replacement also applies to requests that are queued but not yet connected.
    pyx::objptr_t<IHttpsCertificateHandler> handler;
};

class Engine;
class HttpRequest;

using HttpRequestObject = pyx::Object<HttpRequest, pyx::SimpleObjectFactory>;

// One transfer with its handle, its streams and its end. Prepare fills it on the caller's thread,
// the engine's worker then drives it, and after a 407 from the proxy an authentication thread uses
// it until Add queues it again. These phases follow one another, so the transfer's own fields need
// no lock; m_lock covers the end, the failure text and m_retryWaiter, which a cancelling thread
// may touch at any time.
class HttpRequest : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                    public IAsyncHttpRequest,
                    public IAsyncHttpRequestFailure
{
public:
    using Interfaces = pyx::InterfaceList<IAsyncHttpRequest, IAsyncHttpRequestFailure>;
    // One count for both faces (the object wrapper's), so that the client's
    // own pointers to the request can name it.
    uint32_t AddRef() override = 0;
    uint32_t Release() override = 0;

    HttpRequest(std::shared_ptr<Engine> engine, std::shared_ptr<ClientSettings> settings,
                pyx::IObject* client)
        : m_engine(std::move(engine)), m_settings(std::move(settings)), m_client(client)
    {
    }

    // Sets the transfer up; throws on failure, before the request is queued.
    void Prepare(const std::string& url, const HttpRequestSettings& request, int32_t method,
                 pyx::IIO* body, pyx::IIO* answer, IAsyncHttpRequestCallback* callback);

    // Returns after the request's callback has returned, not merely after the transfer stopped. A
    // callback that waits on its own request would therefore block for good. A request already
    // done returns at once, because the predicate is tested before sleeping.
    pyx::result_t Wait() override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_doneChanged.wait(lock, [this] { return m_done; });
        return pyx::sOK;
    }
    pyx::result_t IsDone(bool* done) override
    {
        if (!done)
            return pyx::eInvalidArgument;
        std::lock_guard<std::mutex> lock(m_lock);
        *done = m_done;
        return pyx::sOK;
    }
    pyx::result_t Cancel() override;
    pyx::result_t GetFailureReason(pyx::types::string8_t* reason) override
    {
        if (!reason)
            return pyx::eInvalidArgument;
        // While the end's callback is still running m_done is false and the text comes back empty;
        // it can be read once Wait has returned.
        std::lock_guard<std::mutex> lock(m_lock);
        *reason = m_done ? m_failureReason.c_str() : "";
        return pyx::sOK;
    }

    CURL* Easy() const noexcept { return m_easy; }
    bool IsEnded() { return Ended(); }

    // Ends the request with the transfer's outcome (worker thread).
    void Complete(CURLcode code);
    // Ends the request with `error`, unless it has ended.
    void Finish(pyx::result_t error) { FinishWith(error, nullptr); }
    // The same, with the words IAsyncHttpRequestFailure gives.
    void FinishWithReason(pyx::result_t error, std::string reason)
    {
        FinishWith(error, nullptr, std::move(reason));
    }

protected:
    // The easy handle goes first because it still refers to the header list and to m_curlError.
    // The engine keeps a counted pointer for as long as the handle sits in its multi handle, so
    // this does not run during a transfer.
    ~HttpRequest()
    {
        if (m_easy)
            curl_easy_cleanup(m_easy);
        if (m_headerList)
            curl_slist_free_all(m_headerList);
    }

private:
    // libcurl and OpenSSL take plain function pointers, so the callbacks are static and get the
    // request back through `self`, which Prepare and SetupSsl register.
    static size_t WriteBody(char* data, size_t size, size_t count, void* self);
    static size_t ReadBody(char* data, size_t size, size_t count, void* self);
    static size_t ReceiveHeader(char* data, size_t size, size_t count, void* self);
    static int CheckSpeed(void* self, curl_off_t, curl_off_t, curl_off_t uploadTotal,
                          curl_off_t uploadNow);
    static CURLcode SetupSsl(CURL* easy, void* sslCtx, void* self);
    static int VerifyServer(X509_STORE_CTX* ctx, void* self);

    void FinishWith(pyx::result_t error, const HttpResponse* response,
                    std::string reason = std::string());
    // The code and reason of a transfer that libcurl ended with `code`
    // (worker thread).
    std::pair<pyx::result_t, std::string> FailureOf(CURLcode code, long connectCode);
    // A proxy asked for credentials: the application's callbacks are asked
    // on a thread of their own, and the request is sent again with what
    // they give.
    void StartProxyAuthentication();
    void AuthenticateAtProxy();
    pyx::result_t RetryWithProxyCredentials(const ProxySettings& proxy, bool wait);
    // Hands the retried request's verdict to the waiting callback thread.
    void SignalRetry(pyx::result_t verdict);
    bool Ended()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_finished;
    }

    std::shared_ptr<Engine> m_engine;
    std::shared_ptr<ClientSettings> m_settings;
    // The client that asks, for the certificate handler; not counted (the
    // engine outlives every transfer of it, and the client its engine).
    pyx::IObject* m_client;

    CURL* m_easy = nullptr;
    curl_slist* m_headerList = nullptr;
    std::string m_url;
    std::string m_serverAddress; // host[:port], for the certificate handler
    std::string m_hostName;      // without brackets, for the name check
    std::string m_userName, m_password;
    std::string m_proxyUserName, m_proxyPassword;
    // Set at the first 407, so credentials are asked for once per request; a second 407 is a final
    // failure.
    bool m_proxyRetried = false;
    std::promise<pyx::result_t>* m_retryWaiter = nullptr; // under m_lock
    // The outcome of a retry whose verdict goes to the completion callback:
    // the request ends after that report.
    bool m_deferred = false;
    bool m_deferredAnswered = false;
    pyx::result_t m_deferredError = 0;
    std::string m_deferredReason;
    pyx::objptr_t<pyx::IIO> m_body;
    pyx::objptr_t<pyx::IIO> m_answer;
    pyx::objptr_t<IAsyncHttpRequestCallback> m_callback;
    // Taken from the settings in Prepare, so the cap cannot drop below m_received in the middle of
    // a body.
    uint64_t m_bodyLimit = 0;

    // Worker thread only.
    uint64_t m_received = 0;
    // The low-speed rule (kLowSpeedMinimumBytes per window): every byte of
    // headers and bodies moved, the state of the current window, and whether
    // an answer is coming in (from its status line on; a 1xx answer's end
    // goes back to waiting).
    std::chrono::milliseconds m_lowSpeedWindow{0};
    // Only the distance from m_movedAtWindowStart matters, which is why a retry does not set this
    // counter back to zero.
    uint64_t m_moved = 0;
    uint64_t m_movedAtWindowStart = 0;
    std::chrono::steady_clock::time_point m_windowStart;
    bool m_answering = false;
    bool m_interimAnswer = false;
    bool m_tooSlow = false;
    bool m_capExceeded = false;
    bool m_streamFailed = false;
    // Why the certificate was refused (null while none was).
    const char* m_certificateRefusal = nullptr;
    // The trust file named by the environment could not be read.
    bool m_trustFileUnreadable = false;
    // libcurl's words on the transfer's failure.
    char m_curlError[CURL_ERROR_SIZE] = {};
    // The worker fills this while the transfer runs. The authentication thread resets it before a
    // retry and reads it after one, both times while the handle is out of the multi handle.
    HttpResponse m_response;

    std::mutex m_lock;
    std::condition_variable m_doneChanged;
    bool m_finished = false;     // the end has been claimed
    bool m_done = false;         // and its callback has returned
    std::string m_failureReason; // set with the end
};

// The multi handle and the worker thread of one client.
class Engine : public std::enable_shared_from_this<Engine>
{
public:
    // Takes over a multi handle that only the worker drives; the one call other threads make on it
    // is curl_multi_wakeup, which libcurl allows from anywhere.
    Engine() : m_multi(curl_multi_init())
    {
        if (!m_multi)
            throw std::bad_alloc();
        // Started in the body and not in the initialiser list: Run uses the lock and the queues,
        // which are declared after m_worker and would not exist yet.
        m_worker = std::thread([this] { Run(); });
    }
    // The worker must be stopped before the multi handle it polls is destroyed.
    ~Engine()
    {
        Stop();
        curl_multi_cleanup(m_multi);
    }

    // Takes new requests as well as those sent again with proxy credentials. m_stopping is tested
    // under the same lock that Run holds when it empties the queue, so a request is either seen by
    // the worker's last round or ended here, and its caller does not wait in vain.
    void Add(pyx::objptr_t<HttpRequest> request)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_stopping) {
                m_toAdd.push_back(std::move(request));
                curl_multi_wakeup(m_multi);
                return;
            }
        }
        // Ended outside the lock: its callback may call back into the client.
        request->Finish(kHttpErrorCancelled);
    }
    // Only queues the request: an easy handle may not be taken out of the multi handle while
    // another thread drives it, so the worker does it in its next round.
    void Remove(pyx::objptr_t<HttpRequest> request)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_toRemove.push_back(std::move(request));
        curl_multi_wakeup(m_multi);
    }
    void CancelAll()
    {
        // The requests are copied first and cancelled after the lock is released, because Cancel
        // runs the application's callback and then calls Remove, which takes this same lock.
        std::vector<pyx::objptr_t<HttpRequest>> all;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (auto& entry : m_active)
                all.push_back(entry.second);
            for (auto& queued : m_toAdd)
                all.push_back(queued);
        }
        for (auto& request : all)
            request->Cancel();
    }
    // Ends every transfer with a cancellation and joins the worker.
    void Stop()
    {
        {
            // A second call does nothing, which matters because both the client's and the engine's
            // destructor call Stop.
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopping)
                return;
            m_stopping = true;
            curl_multi_wakeup(m_multi);
        }
        // A client released from one of its own callbacks cannot wait for
        // the thread it runs on; that thread returns right after.
        if (m_worker.joinable()) {
            if (m_worker.get_id() == std::this_thread::get_id())
                m_worker.detach();
            else
                m_worker.join();
        }
    }

private:
    void Run();

    CURLM* m_multi;
    std::thread m_worker;
    std::mutex m_lock;
    bool m_stopping = false;
    std::deque<pyx::objptr_t<HttpRequest>> m_toAdd;
    std::vector<pyx::objptr_t<HttpRequest>> m_toRemove;
    // Worker thread writes; CancelAll reads under m_lock.
    std::map<CURL*, pyx::objptr_t<HttpRequest>> m_active;
};

// The worker's loop. Each round takes over the queued additions and removals, lets libcurl move
// data, completes the finished transfers and then sleeps until there is traffic, a time-out or a
// wake-up. Callbacks of the application run from here without m_lock held, so they may call Add,
// Remove or CancelAll.
void Engine::Run()
{
    for (;;) {
        std::deque<pyx::objptr_t<HttpRequest>> toAdd;
        std::vector<pyx::objptr_t<HttpRequest>> toRemove;
        bool stopping;
        {
            // The queues and the stop flag are read in one step. Once stopping is seen, Add
            // accepts nothing more, so the lists taken here are the last ones.
            std::lock_guard<std::mutex> lock(m_lock);
            toAdd.swap(m_toAdd);
            toRemove.swap(m_toRemove);
            stopping = m_stopping;
        }
        for (auto& request : toAdd) {
            if (request->IsEnded())
                continue; // cancelled while it waited to be sent again
            // The stop flag is tested first, so that a request queued just before the end is
            // cancelled without being attached.
            if (stopping || curl_multi_add_handle(m_multi, request->Easy()) != CURLM_OK) {
                request->Finish(stopping ? kHttpErrorCancelled : pyx::eUnexpected);
                continue;
            }
            std::lock_guard<std::mutex> lock(m_lock);
            m_active.emplace(request->Easy(), request);
        }
        // Handled after the additions. A request cancelled while queued was skipped above and is
        // not found here, which is no error; the same holds for one that completed before its
        // removal was looked at.
        for (const pyx::objptr_t<HttpRequest>& request : toRemove) {
            pyx::objptr_t<HttpRequest> held;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                auto found = m_active.find(request->Easy());
                if (found == m_active.end())
                    continue;
                held = found->second;
                m_active.erase(found);
            }
            curl_multi_remove_handle(m_multi, held->Easy());
        }
        // Each handle is detached before its request is finished: Finish may drop the last outside
        // reference, and the map taken here keeps the request alive until both steps are done.
        if (stopping) {
            std::map<CURL*, pyx::objptr_t<HttpRequest>> active;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                active.swap(m_active);
            }
            for (auto& entry : active) {
                curl_multi_remove_handle(m_multi, entry.first);
                entry.second->Finish(kHttpErrorCancelled);
            }
            return;
        }

        // Does whatever is possible without blocking, including the first step of the handles just
        // added. The count is not needed, since ends are learned from the messages below.
        int running = 0;
        curl_multi_perform(m_multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            // The map's reference moves to a local one, so the request survives its removal from
            // the map, and m_lock is free again when Complete calls the application.
            pyx::objptr_t<HttpRequest> done;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                auto found = m_active.find(message->easy_handle);
                if (found != m_active.end()) {
                    done = found->second;
                    m_active.erase(found);
                }
            }
            // Copied before the handle is removed, because the message is no longer valid after
            // that. Removal in turn comes before Complete, which may pass the handle to the
            // authentication thread to be changed and added again.
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(m_multi, message->easy_handle);
            if (done)
                done->Complete(code);
        }
        // Sleeps at most 1000 ms. A wake-up sent while the loop was busy is remembered by libcurl
        // and ends the next poll at once, so a request queued just before this line does not wait
        // out the second.
        curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }
}

pyx::result_t HttpRequest::Cancel()
{
    // Finishing comes first: from then on the stream callbacks see m_finished and abort, even if
    // the worker gets round to the removal later. The callback's OnError runs on the cancelling
    // thread. If the request had already ended, both steps have no effect on it.
    Finish(kHttpErrorCancelled);
    m_engine->Remove(pyx::objptr_t<HttpRequest>(this));
    return pyx::sOK;
}

// The single end of a request. Whoever sets m_finished first owns it, and later calls return
// without a callback, so a cancellation racing with a completed transfer gives one report. A
// non-null `response` means success, and `error` is then not passed on.
void HttpRequest::FinishWith(pyx::result_t error, const HttpResponse* response, std::string reason)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_finished)
            return;
        m_finished = true;
        m_failureReason = response ? std::string() : std::move(reason);
    }
    // A request cancelled while its retry is running has an authentication thread blocked in
    // RetryWithProxyCredentials; without this signal it would wait for good.
    SignalRetry(kHttpErrorCancelled);
    // The callback is called without the lock: it may ask the request
    // whether it is done.
    if (m_callback) {
        if (response)
            m_callback->OnResponse(this, *response);
        else
            m_callback->OnError(this, error);
    }
    {
        // Set only after the callback has returned, and under the lock, so that a thread in Wait
        // cannot miss the change between its test and its sleep.
        std::lock_guard<std::mutex> lock(m_lock);
        m_done = true;
    }
    m_doneChanged.notify_all();
}

// The pointer is taken and cleared under the lock, so of several threads that try, one fulfils the
// promise; a second set_value would throw.
void HttpRequest::SignalRetry(pyx::result_t verdict)
{
    std::promise<pyx::result_t>* waiter;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        waiter = m_retryWaiter;
        m_retryWaiter = nullptr;
    }
    if (waiter)
        waiter->set_value(verdict);
}

void HttpRequest::StartProxyAuthentication()
{
    // The callbacks may block on a dialog, which would halt the client's other transfers if it
    // happened on the worker. The counted pointer captured by the thread keeps the request alive,
    // as the engine has already let go of it.
    pyx::objptr_t<HttpRequest> self(this);
    std::thread([self] { self->AuthenticateAtProxy(); }).detach();
}

// Prompts for credentials and sends the request again. With reporting on, the retry runs inside
// the verdict function, so the completion callback hears the result before the request ends; with
// reporting off, the retry is queued after the prompt and ends by itself. Each failure ends the
// request here, since it is in none of the engine's lists and nobody else would.
void HttpRequest::AuthenticateAtProxy()
{
    try {
        ProxySettings proxy;
        proxy.address = m_settings->proxyHost;
        proxy.port = m_settings->proxyPort;
        pyx::string16_t url;
        pyx::text::Utf8ToUtf16(m_url.data(), m_url.data() + m_url.size(), url, 0);
        ProxyAuthenticationCaller caller(m_settings->locator.get());
        std::function<pyx::result_t(const ProxySettings&)> verdict;
        // Left empty when no report is wanted; the caller then makes no completion call and the
        // retry is started further down.
        if (m_settings->reportAuthenticationResult)
            verdict = [this](const ProxySettings& given) {
                return RetryWithProxyCredentials(given, true);
            };
        // Blocks until the prompt and, with a verdict function, the whole retried transfer and its
        // report are over. The function's plain `this` stays valid because this thread holds a
        // reference throughout.
        const ProxyAuthenticationOutcome outcome = caller.Authenticate(url, proxy, verdict).get();
        if (PYX_FAILED(outcome.promptResult)) {
            FinishWithReason(kHttpErrorProxyConnectNoAuth,
                             "The proxy asks for credentials, and none were given");
            return;
        }
        // m_deferred stays false when the request was cancelled during the prompt or the retry. It
        // has then been ended elsewhere and nothing is left to do.
        if (!verdict)
            RetryWithProxyCredentials(outcome.proxy, false);
        else if (m_deferred)
            FinishWith(m_deferredError, m_deferredAnswered ? &m_response : nullptr,
                       m_deferredReason);
    } catch (...) {
        FinishWithReason(kHttpErrorProxyConnectNoAuth,
                         "The proxy asks for credentials, and they could not be asked for");
    }
}

// Puts the credentials into the existing handle and queues it again. With `wait` the call blocks
// until the retry has a verdict: 0 when the proxy let it through, a negative code when it did not
// or when the request was cancelled. The handle must be outside the multi handle, which Run sees
// to before calling Complete.
pyx::result_t HttpRequest::RetryWithProxyCredentials(const ProxySettings& proxy, bool wait)
{
    m_proxyUserName = ToUtf8(proxy.userName);
    m_proxyPassword = ToUtf8(proxy.password);
    // With the automatic type, or a value not known here, libcurl picks a scheme from those the
    // proxy offers.
    long scheme = CURLAUTH_ANY;
    if (proxy.authenticationType == kProxyAuthenticationBasic)
        scheme = CURLAUTH_BASIC;
    else if (proxy.authenticationType == kProxyAuthenticationNtlm)
        scheme = CURLAUTH_NTLM;
    curl_easy_setopt(m_easy, CURLOPT_PROXYAUTH, scheme);
    curl_easy_setopt(m_easy, CURLOPT_PROXYUSERNAME, m_proxyUserName.c_str());
    curl_easy_setopt(m_easy, CURLOPT_PROXYPASSWORD, m_proxyPassword.c_str());
    // Clears what the first attempt left behind: its headers, the bytes counted against the cap
    // and the low-speed state would otherwise be charged to the second.
    m_response = HttpResponse();
    m_received = 0;
    m_answering = false;
    m_tooSlow = false;

    std::promise<pyx::result_t> retried;
    std::future<pyx::result_t> verdict = retried.get_future();
    {
        // The end is tested and the waiter entered under one lock. A cancellation before this
        // makes the call return; one after it finds the waiter and signals it. Either way the wait
        // below comes to an end.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_finished)
            return kHttpErrorCancelled;
        if (wait)
            m_retryWaiter = &retried;
    }
    m_engine->Add(pyx::objptr_t<HttpRequest>(this));
    return wait ? verdict.get() : pyx::sOK;
}

// Decides what a finished transfer means: ask for proxy credentials, hand over the response, or
// work out a failure. It runs on the worker after the handle has left the multi handle.
void HttpRequest::Complete(CURLcode code)
{
    long connectCode = 0;
    curl_easy_getinfo(m_easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    // The connect code is the proxy's answer to the CONNECT request, and 0 when there was no
    // tunnel. A 407 from the target server itself is thus an ordinary response and starts no
    // prompt.
    if (connectCode == 407 && !m_proxyRetried && m_settings->promptForCredentials &&
        m_settings->locator) {
        m_proxyRetried = true;
        StartProxyAuthentication();
        return;
    }
    // A retry with proxy credentials hands its verdict to the waiting
    // completion report, which ends the request afterwards.
    auto end = [this, connectCode](pyx::result_t error, const HttpResponse* response,
                                   std::string reason) {
        // The waiter is taken before anything ends the request, because FinishWith would signal it
        // with a cancellation instead of the true verdict.
        std::promise<pyx::result_t>* waiter;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            waiter = m_retryWaiter;
            m_retryWaiter = nullptr;
        }
        if (!waiter) {
            FinishWith(error, response, std::move(reason));
            return;
        }
        // The outcome is stored before the promise is fulfilled. That hand-over makes these
        // unlocked writes visible to the authentication thread, which passes them to FinishWith.
        m_deferred = true;
        m_deferredAnswered = response != nullptr;
        m_deferredError = error;
        m_deferredReason = std::move(reason);
        // Only a renewed 407 counts against the credentials. A retry that passes the proxy and
        // then times out reports success to the completion callback, while the request itself
        // still ends with the time-out.
        waiter->set_value(connectCode == 407 ? kHttpErrorProxyConnectNoAuth : pyx::sOK);
    };
    // HTTP error statuses count as success here: a 404 from the server reaches OnResponse with its
    // status. A proxy's refusal of the tunnel, for example a connect code of 502, goes to
    // FailureOf instead.
    if (code == CURLE_OK && !m_streamFailed && connectCode < 300) {
        long status = 0;
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
        m_response.status = static_cast<uint16_t>(status);
        end(pyx::sOK, &m_response, std::string());
        return;
    }
    auto [error, reason] = FailureOf(code, connectCode);
    end(error, nullptr, std::move(reason));
}

// The order of the tests matters. A passed cap and a failed stream both reach libcurl as a
// callback that gave up, and the switch below reads those codes as a cancellation, so the flags
// set by the callbacks have to be looked at first.
std::pair<pyx::result_t, std::string> HttpRequest::FailureOf(CURLcode code, long connectCode)
{
    using Failure = std::pair<pyx::result_t, std::string>;
    // What the client itself found comes before libcurl's summary of it.
    if (m_capExceeded)
        return Failure(kHttpErrorBodyTooLarge, "The answer's body passed the client's cap");
    if (m_tooSlow)
        return Failure(kHttpErrorTimeout, "Too few bytes moved within the low-speed window");
    if (m_trustFileUnreadable)
        return Failure(kHttpErrorInvalidCertificatesPath,
                       std::string("The file of further trusted certificates named by ") +
                           kExtraCaFileVariable +
                           " cannot be read or holds none: " + m_settings->extraCaFile);
    if (m_certificateRefusal)
        return Failure(kHttpErrorInvalidPeerCertificate, m_certificateRefusal);
    if (m_streamFailed)
        return Failure(pyx::eMediaError, "The request's or the answer's stream failed");
    // The more exact codes stand before the general range, which would otherwise swallow 403 and
    // 407.
    if (connectCode == 407)
        return Failure(kHttpErrorProxyConnectNoAuth,
                       "The proxy asks for credentials, and it refused the ones given");
    if (connectCode == 403)
        return Failure(kHttpErrorProxyConnectForbidden, "The proxy forbids the tunnel (403)");
    if (connectCode >= 300)
        return Failure(kHttpErrorProxyConnectOther,
                       "The proxy answered the tunnel request with " + std::to_string(connectCode));
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return Failure(kHttpErrorTimeout, std::string());
    case CURLE_COULDNT_CONNECT:
        return Failure(kHttpErrorCouldntConnect, "The server refused the connection");
    case CURLE_COULDNT_RESOLVE_HOST:
        return Failure(kHttpErrorCouldntResolveHost,
                       "The server's host name could not be resolved");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Failure(kHttpErrorCouldntResolveProxy,
                       "The proxy's host name could not be resolved");
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return Failure(kHttpErrorWrongAddress, "The URL cannot be used");
    case CURLE_PEER_FAILED_VERIFICATION:
        return Failure(kHttpErrorInvalidPeerCertificate, kRefusedByHandler);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_USE_SSL_FAILED:
        // The TLS library's words ("wrong version number" for a server that
        // does not speak TLS) tell the administrator what to look at.
        return Failure(kHttpErrorSslConnectError,
                       "The secure connection could not be established" +
                           (m_curlError[0] ? std::string(": ") + m_curlError : std::string()));
    case CURLE_PROXY:
        return Failure(kHttpErrorProxyConnectOther, "The proxy failed the tunnel");
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_READ_ERROR:
    case CURLE_WRITE_ERROR:
        // The streams refused to go on: the request had ended.
        return Failure(kHttpErrorCancelled, std::string());
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return Failure(kHttpErrorAccessDenied, "The credentials were refused");
    case CURLE_OUT_OF_MEMORY:
        return Failure(pyx::eOutOfMemory, std::string());
    default:
        return Failure(kHttpErrorCouldntConnect, "The connection broke, or the answer is not HTTP");
    }
}

// Passes body bytes to the caller's stream; returning a different number than was offered makes
// libcurl end the transfer. The lock is held during the stream's Write, so once a cancellation has
// claimed the end, no write is in progress and none follows. A slow stream therefore also delays
// Cancel.
size_t HttpRequest::WriteBody(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<HttpRequest*>(self);
    const size_t bytes = size * count;
    std::lock_guard<std::mutex> lock(request->m_lock);
    if (request->m_finished)
        return 0;
    // Written as a subtraction so that it cannot overflow; m_received does not exceed the limit.
    // With a limit of 100 and 90 received, 10 more bytes pass and 11 are refused, before any of
    // the 11 is written.
    if (bytes > request->m_bodyLimit - request->m_received) {
        request->m_capExceeded = true;
        return 0;
    }
    request->m_received += bytes;
    request->m_moved += bytes;
    // Without an answer stream the body is dropped, but it has already counted against the cap and
    // for the low-speed rule.
    if (!request->m_answer)
        return bytes;
    size_t done = 0;
    while (done < bytes) {
        // The stream takes 32-bit sizes and may accept less than offered, hence the loop in
        // pieces. A successful write of 0 bytes counts as a failure, since it would repeat
        // endlessly.
        const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(bytes - done, 1u << 30));
        uint32_t written = 0;
        if (PYX_FAILED(request->m_answer->Write(data + done, chunk, &written)) || written == 0) {
            request->m_streamFailed = true;
            return 0;
        }
        done += written;
    }
    return bytes;
}

// Supplies the request body, under the same lock and for the same reason as WriteBody. Returning 0
// tells libcurl that the body is complete, which is also the answer when there is no stream; an
// abort needs its own code.
size_t HttpRequest::ReadBody(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<HttpRequest*>(self);
    std::lock_guard<std::mutex> lock(request->m_lock);
    if (request->m_finished)
        return CURL_READFUNC_ABORT;
    if (!request->m_body)
        return 0;
    uint32_t read = 0;
    const uint32_t wanted = static_cast<uint32_t>(std::min<size_t>(size * count, 1u << 30));
    if (PYX_FAILED(request->m_body->Read(data, wanted, &read))) {
        request->m_streamFailed = true;
        return CURL_READFUNC_ABORT;
    }
    request->m_moved += read;
    return read;
}

// libcurl calls this once per header line, the status line and the closing empty line included.
// The lines are collected in m_response, and the start and end of each answer's head switch the
// low-speed rule on and off. The full length is returned in every case, so no header line ends a
// transfer.
size_t HttpRequest::ReceiveHeader(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<HttpRequest*>(self);
    const size_t bytes = size * count;
    request->m_moved += bytes;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.empty()) {
        // The end of an answer's head: after a 1xx answer the request waits
        // for the real one.
        if (request->m_interimAnswer)
            request->m_answering = false;
        return bytes;
    }
    HttpResponse& response = request->m_response;
    if (line.compare(0, 5, "HTTP/") == 0) {
        if (!request->m_answering) {
            // The window starts with the answer: the wait before it counted
            // for nothing, however long ago the transfer was last looked at.
            request->m_windowStart = std::chrono::steady_clock::now();
            // This line's own bytes were already added to m_moved, so they are subtracted to make
            // them count within the new window.
            request->m_movedAtWindowStart = request->m_moved - bytes;
        }
        request->m_answering = true;
        const std::size_t code = line.find(' ');
        // True for "HTTP/1.1 100 Continue", where the character after the first blank is 1; false
        // for "HTTP/1.1 200 OK".
        request->m_interimAnswer =
            code != std::string::npos && line.size() > code + 1 && line[code + 1] == '1';
        // A new answer begins (after a 100, a 401 of a handshake, ...): only
        // the last one is handed over.
        response.headers.clear();
        const std::size_t firstBlank = line.find(' ');
        response.protocol = line.substr(0, firstBlank).c_str();
        std::string reason;
        // "HTTP/1.1 404 Not Found" has blanks at 8 and 12, so the reason is "Not Found". A line
        // without a second blank, such as "HTTP/2 200", leaves it empty.
        if (firstBlank != std::string::npos) {
            const std::size_t secondBlank = line.find(' ', firstBlank + 1);
            if (secondBlank != std::string::npos)
                reason = line.substr(secondBlank + 1);
        }
        response.reason = reason.c_str();
        return bytes;
    }
    if ((line[0] == ' ' || line[0] == '\t') && !response.headers.empty()) {
        // A folded continuation of the previous header.
        HttpHeader& last = response.headers.back();
        std::string value(last.value.c_str(), last.value.size());
        value += ' ';
        value += Trim(line);
        last.value = value.c_str();
        return bytes;
    }
    const std::size_t colon = line.find(':');
    HttpHeader header;
    if (colon == std::string::npos) {
        header.name = Trim(line).c_str();
    } else {
        header.name = Trim(line.substr(0, colon)).c_str();
        const std::string value = Trim(line.substr(colon + 1));
        header.value = pyx::types::string8_t(value.data(), static_cast<uint32_t>(value.size()));
    }
    response.headers.push_back(std::move(header));
    return bytes;
}

// libcurl calls this regularly during a transfer, and any result but 0 aborts it. Time is judged
// in whole windows: nothing happens until one has passed, and then the bytes moved since its start
// either reach the minimum and open a new window or end the transfer.
int HttpRequest::CheckSpeed(void* self, curl_off_t, curl_off_t, curl_off_t uploadTotal,
                            curl_off_t uploadNow)
{
    auto* request = static_cast<HttpRequest*>(self);
    const auto now = std::chrono::steady_clock::now();
    // With 400 of 1000 bytes sent the upload is judged; at 1000 of 1000 the request is waiting for
    // its answer. A GET has a total of 0 and is not sending.
    const bool sending = uploadTotal > 0 && uploadNow < uploadTotal;
    if (!sending && !request->m_answering) {
        // Waiting for an answer: only the deadline counts.
        request->m_windowStart = now;
        request->m_movedAtWindowStart = request->m_moved;
        return 0;
    }
    if (now - request->m_windowStart < request->m_lowSpeedWindow)
        return 0;
    if (request->m_moved - request->m_movedAtWindowStart < kLowSpeedMinimumBytes) {
        // The abort reaches Complete as a callback's refusal; this flag lets FailureOf report a
        // time-out instead of a cancellation.
        request->m_tooSlow = true;
        return 1; // ends the transfer
    }
    request->m_windowStart = now;
    request->m_movedAtWindowStart = request->m_moved;
    return 0;
}

// libcurl calls this after preparing the TLS context and before the handshake, so the further
// anchors join those already in the store instead of replacing them.
CURLcode HttpRequest::SetupSsl(CURL*, void* sslCtx, void* self)
{
    auto* request = static_cast<HttpRequest*>(self);
    SSL_CTX* ctx = static_cast<SSL_CTX*>(sslCtx);
    // A trust file that cannot be read fails the request rather than judge
    // the server without the anchors the administrator named.
    if (!request->m_settings->extraCaFile.empty() &&
        X509_STORE_load_file(SSL_CTX_get_cert_store(ctx),
                             request->m_settings->extraCaFile.c_str()) != 1) {
        // Failed loads leave entries in the thread's OpenSSL error queue, where a later TLS call
        // of another transfer on this worker could take them for its own.
        ERR_clear_error();
        request->m_trustFileUnreadable = true;
        return CURLE_SSL_CACERT_BADFILE;
    }
    SSL_CTX_set_cert_verify_callback(ctx, &HttpRequest::VerifyServer, request);
    return CURLE_OK;
}

// Replaces OpenSSL's chain verification for one connection. It verifies the chain while collecting
// problems, checks the host name, builds the list for the handler and lets the handler turn the
// verdict round. A return of 1 continues the handshake, 0 ends it. It runs on the worker, so a
// slow handler holds up the client's other transfers.
int HttpRequest::VerifyServer(X509_STORE_CTX* ctx, void* self)
{
    auto* request = static_cast<HttpRequest*>(self);
    DepthStatuses record;
    // The record lives on this stack frame; the slot is cleared again after verification so that
    // the context keeps no pointer to it.
    X509_STORE_CTX_set_ex_data(ctx, VerifyRecordIndex(), &record);
    X509_STORE_CTX_set_verify_cb(ctx, &RecordingVerify);
    // The result is not used: RecordingVerify lets verification go on past problems, so what
    // counts is the content of the record.
    X509_verify_cert(ctx);
    X509_STORE_CTX_set_ex_data(ctx, VerifyRecordIndex(), nullptr);

    // The chain as built, or, when building failed before it began, what
    // the server sent.
    std::vector<X509*> certificates;
    // The pointers collected here are borrowed from the context, which outlives this call, so none
    // of them is freed.
    if (STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx)) {
        for (int i = 0; i < sk_X509_num(chain); ++i)
            certificates.push_back(sk_X509_value(chain, i));
    }
    if (certificates.empty()) {
        if (X509* leaf = X509_STORE_CTX_get0_cert(ctx))
            certificates.push_back(leaf);
        if (STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(ctx)) {
            for (int i = 0; i < sk_X509_num(sent); ++i) {
                X509* cert = sk_X509_value(sent, i);
                if (std::find(certificates.begin(), certificates.end(), cert) == certificates.end())
                    certificates.push_back(cert);
            }
        }
    }
    if (!certificates.empty()) {
        X509* leaf = certificates.front();
        const std::string& host = request->m_hostName;
        const bool isAddress = host.find(':') != std::string::npos ||
                               host.find_first_not_of("0123456789.") == std::string::npos;
        const int matched = isAddress
                                ? X509_check_ip_asc(leaf, host.c_str(), 0)
                                : X509_check_host(leaf, host.c_str(), host.size(), 0, nullptr);
        // The functions return 1 for a match, 0 for none and negative values for errors; an error
        // counts as a mismatch. The status goes to depth 0, because only the leaf has to name the
        // server.
        if (matched != 1) {
            std::vector<uint8_t>& statuses = record[0];
            if (std::find(statuses.begin(), statuses.end(), kCertificateStatusHostMismatch) ==
                statuses.end())
                statuses.push_back(kCertificateStatusHostMismatch);
        }
    } else {
        record[0].push_back(kCertificateStatusOther);
    }

    bool accept = true;
    pyx::types::vector_t<HttpCertificateInfo> chain;
    for (std::size_t depth = 0; depth < certificates.size(); ++depth) {
        HttpCertificateInfo info;
        unsigned char* der = nullptr;
        // With a null pointer passed in, OpenSSL allocates the buffer and the caller has to free
        // it. If encoding fails, the certificate stays in the list with empty data, so positions
        // and depths still agree.
        const int length = i2d_X509(certificates[depth], &der);
        if (length > 0) {
            for (int i = 0; i < length; ++i)
                info.der.push_back(der[i]);
            OPENSSL_free(der);
        }
        // A certificate without an entry gets the single Ok byte, so handlers find at least one
        // status each. One problem anywhere in the chain is enough to make the client's own
        // verdict negative.
        auto found = record.find(static_cast<int>(depth));
        if (found == record.end() || found->second.empty()) {
            info.statuses.push_back(kCertificateStatusOk);
        } else {
            accept = false;
            for (uint8_t status : found->second)
                info.statuses.push_back(status);
        }
        chain.push_back(std::move(info));
    }
    // Without certificates the loop above does not run, and the initial true would stand.
    if (certificates.empty())
        accept = false;

    pyx::objptr_t<IHttpsCertificateHandler> handler;
    {
        // The counted copy keeps the handler alive if it is replaced meanwhile, and calling it
        // without the lock lets it call SetCertificateHandler itself.
        std::lock_guard<std::mutex> lock(request->m_settings->handlerLock);
        handler = request->m_settings->handler;
    }
    if (handler) {
        pyx::string16_t address;
        pyx::text::Utf8ToUtf16(request->m_serverAddress.data(),
                               request->m_serverAddress.data() + request->m_serverAddress.size(),
                               address, 0);
        bool verdict = accept;
        pyx::result_t decided;
        // The frames below belong to OpenSSL and libcurl, which are C code an exception must not
        // pass through. A throwing handler counts as a refusal.
        try {
            decided = handler->CheckServerCertificate(request->m_client, address, chain, verdict);
        } catch (...) {
            decided = pyx::eUnexpected;
        }
        accept = PYX_SUCCEEDED(decided) && verdict;
    }
    // The handler may have taken long enough for the request to be cancelled. An accepted
    // certificate then still stops the handshake, but no refusal is recorded.
    if (accept && !request->Ended()) {
        // Verification leaves the last problem found in the context, and libcurl looks at that
        // value after the handshake. Without the reset, a certificate the handler accepted despite
        // a problem would still be refused.
        X509_STORE_CTX_set_error(ctx, X509_V_OK);
        return 1;
    }
    if (!accept)
        request->m_certificateRefusal = RefusalOf(chain);
    X509_STORE_CTX_set_error(ctx, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
}

// Runs on the caller's thread. An exception leaves the request unqueued and its callback uncalled;
// SendAsync drops the reference, and the destructor releases whatever had been set up. libcurl
// copies the strings given as options, but not the header list or the error buffer, which is why
// those two are members.
void HttpRequest::Prepare(const std::string& url, const HttpRequestSettings& request,
                          int32_t method, pyx::IIO* body, pyx::IIO* answer,
                          IAsyncHttpRequestCallback* callback)
{
    m_url = url;
    m_body = body;
    m_answer = answer;
    m_callback = callback;
    m_bodyLimit = m_settings->bodyLimit.load();

    // Host and port for the certificate handler.
    {
        CURLU* parsed = curl_url();
        if (!parsed)
            throw std::bad_alloc();
        std::unique_ptr<CURLU, void (*)(CURLU*)> guard(parsed, curl_url_cleanup);
        if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
            throw pyx::ResultCodeException(__FILE__, __LINE__, kHttpErrorWrongAddress,
                                           u"the URL cannot be parsed");
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(parsed, CURLUPART_HOST, &host, 0);
        curl_url_get(parsed, CURLUPART_PORT, &port, 0);
        const std::string schemeText = scheme ? scheme : "";
        m_hostName = host ? host : "";
        m_serverAddress = m_hostName;
        if (port)
            m_serverAddress += std::string(":") + port;
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
        // Tested after the three strings are freed, so that the exception leaks none of them.
        if (schemeText != "https" && schemeText != "http")
            throw pyx::ResultCodeException(__FILE__, __LINE__, kHttpErrorWrongAddress,
                                           u"only http and https URLs are served");
        // "[::1]" becomes "::1", the form the certificate check expects, while m_serverAddress
        // keeps the brackets that set the address apart from the port.
        if (m_hostName.size() > 2 && m_hostName.front() == '[' && m_hostName.back() == ']')
            m_hostName = m_hostName.substr(1, m_hostName.size() - 2);
    }

    m_easy = curl_easy_init();
    if (!m_easy)
        throw std::bad_alloc();
    CURL* e = m_easy;
    curl_easy_setopt(e, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which does not work in a process with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A redirect is handed to the caller as it came, with its 3xx status and Location header.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 0L);
    // Keeps the proxy's answer to CONNECT away from ReceiveHeader, where it would pass for an
    // answer of the server and start the low-speed window.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpRequest::WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpRequest::ReceiveHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_curlError);

    // Every TLS connection is judged by VerifyServer: peer verification
    // stays on (off would skip the callback), sessions are not resumed
    // (a resumed session skips it), and the host name is checked inside it
    // so that a handler can overrule a mismatch.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &HttpRequest::SetupSsl);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);

    // Time-outs: the request's, else the provider's, else the client's.
    auto choose = [](uint32_t requested, uint32_t provided, uint32_t fallback) {
        // Zero means "not given" at the first two levels: a request with 0, a provider with 5000
        // and a client with 3000 give 5000.
        return requested ? requested : provided ? provided : fallback;
    };
    const uint32_t connectMs =
        choose(request.connectTimeoutMs, m_settings->providerConnectTimeoutMs,
               m_settings->connectTimeoutMs.load());
    const uint32_t lowSpeedMs =
        choose(request.lowSpeedTimeoutMs, m_settings->providerLowSpeedTimeoutMs,
               m_settings->lowSpeedTimeoutMs.load());
    const uint32_t requestMs =
        choose(request.requestTimeoutMs, m_settings->providerRequestTimeoutMs,
               m_settings->requestTimeoutMs.load());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(requestMs));
    // The low-speed rule is the client's own (CheckSpeed): libcurl's counts
    // the wait for an answer too, and a held poll is no slow transfer.
    m_lowSpeedWindow = std::chrono::milliseconds(lowSpeedMs);
    m_windowStart = std::chrono::steady_clock::now();
    // Despite its name this option switches CheckSpeed on; with libcurl's default of 1 the
    // function is not called.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &HttpRequest::CheckSpeed);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);

    // Proxies.
    switch (m_settings->proxyMode) {
    case kProxyModeManual:
        curl_easy_setopt(e, CURLOPT_PROXY, m_settings->proxyUrl.c_str());
        curl_easy_setopt(e, CURLOPT_NOPROXY, m_settings->noProxy.c_str());
        // Sends plain http requests through CONNECT as well, so that a proxy's demand for
        // credentials shows up in the connect code that Complete examines.
        curl_easy_setopt(e, CURLOPT_HTTPPROXYTUNNEL, 1L);
        break;
    case kProxyModeSystem:
        // libcurl reads the environment's proxy variables itself.
        break;
    default:
        // An empty proxy is more than a missing one: it also makes libcurl ignore the proxy
        // variables of the environment.
        curl_easy_setopt(e, CURLOPT_PROXY, "");
        break;
    }

    // Headers: exactly those given. libcurl's own additions that the caller
    // did not ask for are switched off.
    bool hasContentType = false;
    for (const HttpHeader& header : request.headers) {
        std::string line(header.name.c_str(), header.name.size());
        if (strcasecmp(line.c_str(), "Content-Type") == 0)
            hasContentType = true;
        // libcurl reads "Name:" as an order to leave the header out; the semicolon form sends it
        // with an empty value.
        if (header.value.empty())
            line += ";";
        else
            line += ": " + std::string(header.value.c_str(), header.value.size());
        m_headerList = curl_slist_append(m_headerList, line.c_str());
    }
    // A name with a bare colon removes a header libcurl would add by itself. For a POST that would
    // be a form content type, which says something about the body that the caller did not.
    if (!hasContentType)
        m_headerList = curl_slist_append(m_headerList, "Content-Type:");
    m_headerList = curl_slist_append(m_headerList, "Expect:");
    m_headerList = curl_slist_append(m_headerList, "Accept:");
    if (!m_headerList)
        throw std::bad_alloc();
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headerList);

    // The body: from the stream's position to its end.
    curl_off_t bodySize = 0;
    if (body) {
        uint64_t size = 0, position = 0;
        if (PYX_FAILED(body->GetSize(&size)) || PYX_FAILED(body->GetPosition(&position)))
            throw pyx::InvalidArgumentException(__FILE__, __LINE__,
                                                u"the request body stream cannot be measured");
        // A stream of 100 bytes standing at 40 gives 60. A position beyond the end gives 0 instead
        // of a wrapped difference.
        bodySize = static_cast<curl_off_t>(size > position ? size - position : 0);
    }
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &HttpRequest::ReadBody);
    curl_easy_setopt(e, CURLOPT_READDATA, this);
    switch (method) {
    case kHttpGet:
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        break;
    case kHttpPost:
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // No body data is set as an option, so libcurl fetches it through ReadBody. The size has
        // to be given, 0 included, for the request to carry a Content-Length.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
        break;
    case kHttpPut:
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, bodySize);
        break;
    case kHttpDelete:
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELETE");
        // The POST option makes libcurl send a body, while the custom request word keeps the
        // method as DELETE. Without a body the plain form is enough.
        if (bodySize > 0) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
        }
        break;
    case kHttpHead:
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        break;
    default:
        throw pyx::InvalidArgumentException(__FILE__, __LINE__, u"unknown method code");
    }

    // Credentials.
    if (const void* record = request.authorization.get()) {
        switch (request.authorization.type_id()) {
        case kBasicAuthorizationTypeId: {
            const auto& basic = *static_cast<const HttpProxyBasicAuthorization*>(record);
            m_userName.assign(basic.UserName.c_str(), basic.UserName.size());
            m_password.assign(basic.Password.c_str(), basic.Password.size());
            curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            break;
        }
        case kNtlmAuthorizationTypeId: {
            const auto& ntlm = *static_cast<const HttpProxyNtlmAuthorization*>(record);
            // libcurl widens every byte of these texts into the NTLM
            // messages and hashes: only ASCII arrives as given.
            if (!IsAscii(ntlm.UserName) || !IsAscii(ntlm.DomainName) || !IsAscii(ntlm.Password))
                throw pyx::ResultCodeException(
                    __FILE__, __LINE__, kHttpErrorCredentials,
                    u"NTLM credentials must be ASCII to be sent as given");
            m_userName = ToUtf8(ntlm.UserName);
            // Domain "CORP" and user "ann" become "CORP\ann", the form from which libcurl takes
            // the NTLM domain.
            if (!ntlm.DomainName.empty())
                m_userName = ToUtf8(ntlm.DomainName) + "\\" + m_userName;
            m_password = ToUtf8(ntlm.Password);
            curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_NTLM));
            break;
        }
        case kDomainAuthorizationTypeId: {
            const auto& domain = *static_cast<const HttpDomainAuthorization*>(record);
            m_userName = ToUtf8(domain.UserName);
            if (!domain.DomainName.empty())
                m_userName += "@" + ToUtf8(domain.DomainName);
            // The ticket comes from the credential cache; the password is
            // not sent.
            curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_NEGOTIATE));
            break;
        }
        default:
            throw pyx::ResultCodeException(__FILE__, __LINE__, kHttpErrorCredentials,
                                           u"unknown credentials record");
        }
        curl_easy_setopt(e, CURLOPT_USERNAME, m_userName.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, m_password.c_str());
    }
}

class HttpClient : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                   public IAsyncHttpClient,
                   public IAsyncHttpClientCertificates
{
public:
    using Interfaces = pyx::InterfaceList<IAsyncHttpClient, IAsyncHttpClientCertificates>;

    explicit HttpClient(std::shared_ptr<ClientSettings> settings)
        : m_settings(std::move(settings)), m_engine(std::make_shared<Engine>())
    {
    }

    pyx::result_t SetBodyLimit(uint64_t bytes) override
    {
        // Zero is refused because it would reject the first body byte; there is no value that
        // means "no limit".
        if (bytes == 0)
            return pyx::eInvalidArgument;
        m_settings->bodyLimit = bytes;
        return pyx::sOK;
    }
    pyx::result_t GetBodyLimit(uint64_t* bytes) override
    {
        if (!bytes)
            return pyx::eInvalidArgument;
        *bytes = m_settings->bodyLimit;
        return pyx::sOK;
    }
    pyx::result_t SetDefaultTimeouts(uint32_t connectMs, uint32_t lowSpeedMs) override
    {
        // Zero is refused since it means "not given" in Prepare, and this is the last level, with
        // nothing to fall back on.
        if (connectMs == 0 || lowSpeedMs == 0)
            return pyx::eInvalidArgument;
        m_settings->connectTimeoutMs = connectMs;
        m_settings->lowSpeedTimeoutMs = lowSpeedMs;
        return pyx::sOK;
    }
    pyx::result_t GetDefaultTimeouts(uint32_t* connectMs, uint32_t* lowSpeedMs) override
    {
        if (!connectMs || !lowSpeedMs)
            return pyx::eInvalidArgument;
        *connectMs = m_settings->connectTimeoutMs;
        *lowSpeedMs = m_settings->lowSpeedTimeoutMs;
        return pyx::sOK;
    }
    pyx::result_t CancelAll() override
    {
        m_engine->CancelAll();
        return pyx::sOK;
    }
    pyx::result_t SetDefaultRequestTimeout(uint32_t requestMs) override
    {
        if (requestMs == 0)
            return pyx::eInvalidArgument;
        m_settings->requestTimeoutMs = requestMs;
        return pyx::sOK;
    }
    pyx::result_t GetDefaultRequestTimeout(uint32_t* requestMs) override
    {
        if (!requestMs)
            return pyx::eInvalidArgument;
        *requestMs = m_settings->requestTimeoutMs;
        return pyx::sOK;
    }
    pyx::result_t SendAsync(const char16_t* url, const HttpRequestSettings& settings,
                            const int32_t* method, pyx::IIO* body, pyx::IIO* answer,
                            IAsyncHttpRequestCallback* callback,
                            IAsyncHttpRequest** request) override
    {
        if (!url || !method || !request)
            return pyx::eInvalidArgument;
        *request = nullptr;
        try {
            std::string urlText;
            const pyx::result_t converted = pyx::text::Utf16ToUtf8(
                url, url + std::char_traits<char16_t>::length(url), urlText, 0);
            if (PYX_FAILED(converted))
                return converted;
            HttpRequestObject* object = nullptr;
            const pyx::result_t created = HttpRequestObject::CreateObject(
                &object, m_engine, m_settings, static_cast<IAsyncHttpClient*>(this));
            if (PYX_FAILED(created))
                return created;
            // Attach takes over the count the new object comes with, so each exit before Detach
            // releases the request, and Detach passes that count to the caller.
            pyx::objptr_t<HttpRequest> held;
            held.Attach(object);
            held->Prepare(urlText, settings, *method, body, answer, callback);
            // From here on the worker may finish the request, so the callback can run before
            // SendAsync has returned and before *request is set. The callback receives the request
            // as an argument and need not rely on the caller's variable.
            m_engine->Add(held);
            *request = held.Detach();
            return pyx::sOK;
        } catch (...) {
            return pyx::detail::ResultFromCurrentException();
        }
    }
    pyx::result_t SetCertificateHandler(IHttpsCertificateHandler* handler) override
    {
        std::lock_guard<std::mutex> lock(m_settings->handlerLock);
        // A null handler removes the current one, and the client's own verdict then stands.
        m_settings->handler = handler;
        return pyx::sOK;
    }

protected:
    // The engine holds its running requests and each of them holds the engine, so dropping
    // m_engine alone would not end it. The explicit Stop breaks that circle.
    ~HttpClient()
    {
        // Requests that have not ended end now, cancelled; the worker is
        // joined before the client goes.
        m_engine->Stop();
    }

private:
    std::shared_ptr<ClientSettings> m_settings;
    std::shared_ptr<Engine> m_engine;
};

using HttpClientObject = pyx::Object<HttpClient, pyx::SimpleObjectFactory>;

class HttpClientFactory : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                          public IHttpClientFactory
{
public:
    using Interfaces = pyx::InterfaceList<IHttpClientFactory>;

    explicit HttpClientFactory(pyx::IServiceLocator* locator) : m_locator(locator) {}

    pyx::result_t CreateClient(IAsyncHttpClient** client) override
    {
        if (!client)
            return pyx::eInvalidArgument;
        *client = nullptr;
        try {
            // Must come before the client is made, because its engine creates a multi handle at
            // once.
            InitCurlOnce();
            auto settings = std::make_shared<ClientSettings>();
            if (const char* caFile = std::getenv(kExtraCaFileVariable))
                settings->extraCaFile = caFile;
            ReadProxySettings(*settings);
            HttpClientObject* object = nullptr;
            const pyx::result_t created = HttpClientObject::CreateObject(&object, settings);
            if (PYX_FAILED(created))
                return created;
            *client = object;
            return pyx::sOK;
        } catch (...) {
            return pyx::detail::ResultFromCurrentException();
        }
    }

protected:
    ~HttpClientFactory() = default;

private:
    // Takes a snapshot: later changes in the provider reach clients created afterwards. If there
    // is no locator, no provider or no readable configuration, the defaults stay, which means
    // direct connections.
    void ReadProxySettings(ClientSettings& settings)
    {
        if (!m_locator)
            return;
        pyx::objptr_t<IProxySettingsProvider> provider;
        if (PYX_FAILED(m_locator->GetInterface(IProxySettingsProvider::IID, 0, provider.Ref())) ||
            !provider)
            return;
        pyx::objptr_t<IProxySettingsProviderSettings> face;
        if (PYX_FAILED(provider->QueryInterface(IProxySettingsProviderSettings::IID, face.Ref())))
            return;
        ProxyProviderSettings proxy;
        if (PYX_FAILED(face->GetSettings(proxy)))
            return;
        // Set only after the provider has been read. Complete tests this pointer, so without a
        // provider's settings no proxy prompt is started.
        settings.locator = m_locator;
        settings.promptForCredentials = proxy.promptForCredentials;
        settings.reportAuthenticationResult = proxy.reportAuthenticationResult;
        settings.providerConnectTimeoutMs = proxy.connectTimeoutMs;
        settings.providerLowSpeedTimeoutMs = proxy.lowSpeedTimeoutMs;
        settings.providerRequestTimeoutMs = proxy.requestTimeoutMs;
        settings.proxyMode = proxy.mode;
        if (proxy.mode == kProxyModeManual) {
            std::string scheme = ToUtf8(proxy.server.scheme);
            if (scheme.empty())
                scheme = "http";
            settings.proxyHost = proxy.server.host;
            settings.proxyPort = static_cast<uint16_t>(proxy.server.port);
            std::string host = ToUtf8(proxy.server.host);
            if (host.find(':') != std::string::npos && host.front() != '[')
                host = "[" + host + "]";
            settings.proxyUrl = scheme + "://" + host;
            if (proxy.server.port != 0)
                settings.proxyUrl += ":" + std::to_string(proxy.server.port);
            std::string noProxy;
            // libcurl takes one comma-separated list, so both kinds of entry are joined: "a.local"
            // and the suffix "corp.example" give "a.local,corp.example".
            auto add = [&noProxy](const pyx::string16_t& entry) {
                if (!noProxy.empty())
                    noProxy += ",";
                noProxy += ToUtf8(entry);
            };
            for (const auto& host16 : proxy.server.bypassHosts)
                add(host16);
            for (const auto& suffix : proxy.server.bypassSuffixes)
                add(suffix);
            settings.noProxy = noProxy;
        }
    }

    pyx::objptr_t<pyx::IServiceLocator> m_locator;
};

using HttpClientFactoryObject = pyx::Object<HttpClientFactory, pyx::SimpleObjectFactory>;

} // namespace

// `locator` may be null; the clients then connect directly. On failure `out` is left untouched, on
// success it owns the new factory's count.
pyx::result_t CreateHttpClientFactory(pyx::IServiceLocator* locator,
                                      pyx::objptr_t<IHttpClientFactory>& out) noexcept
{
    HttpClientFactoryObject* object = nullptr;
    const pyx::result_t created = HttpClientFactoryObject::CreateObject(&object, locator);
    if (PYX_FAILED(created))
        return created;
    out.Attach(object);
    return pyx::sOK;
}

} // namespace network_services
