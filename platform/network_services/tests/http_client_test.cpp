// The host HTTP client against the local HTTPS server, over real TLS, and
// through the local CONNECT proxy.
#include <network_services/http_client.h>

#include <intaro_server/connect_proxy.h>
#include <intaro_server/https_server.h>
#include <network_services/proxy_authentication.h>
#include <network_services/proxy_settings_provider.h>
#include <vzm_external_schema/proxy_settings.h>

#include <pyx/memio.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <testsupport/fake_locator.h>
#include <testsupport/temp_env.h>
#include <testsupport/test_certificates.h>
#include <testsupport/wait_until.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace network_services;
using intaro_server::Reply;
using intaro_server::Request;
using testsupport::TestCertificates;
using Clock = std::chrono::steady_clock;

class Callback : public pyx::ObjectRootEx<pyx::NoServiceStrategy>, public IAsyncHttpRequestCallback
{
public:
    using Interfaces = pyx::InterfaceList<IAsyncHttpRequestCallback>;

    pyx::result_t OnResponse(IAsyncHttpRequest*, const HttpResponse& response) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++calls;
        this->response = response;
        return 0;
    }
    pyx::result_t OnError(IAsyncHttpRequest*, pyx::result_t code) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++calls;
        error = code;
        return 0;
    }

    std::mutex m_lock;
    int calls = 0;
    pyx::result_t error = 0;
    HttpResponse response;
};
using CallbackObject = pyx::Object<Callback, pyx::SimpleObjectFactory>;

struct Seen
{
    pyx::string16_t address;
    std::vector<std::string> der;
    std::vector<std::vector<uint8_t>> statuses;
    bool verdict = false;
};

class Handler : public pyx::ObjectRootEx<pyx::NoServiceStrategy>, public IHttpsCertificateHandler
{
public:
    using Interfaces = pyx::InterfaceList<IHttpsCertificateHandler>;

    pyx::result_t CheckServerCertificate(pyx::IObject*, const pyx::string16_t& address,
                                         const pyx::types::vector_t<HttpCertificateInfo>& chain,
                                         bool& accept) override
    {
        Seen seen;
        seen.address = address;
        for (const HttpCertificateInfo& info : chain) {
            seen.der.emplace_back(info.der.begin(), info.der.end());
            seen.statuses.emplace_back(info.statuses.begin(), info.statuses.end());
        }
        seen.verdict = accept;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            calls.push_back(seen);
        }
        entered.Open();
        if (gate)
            gate->Wait();
        if (decision >= 0)
            accept = decision != 0;
        return result;
    }

    std::vector<Seen> Calls()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return calls;
    }

    std::mutex m_lock;
    std::vector<Seen> calls;
    int decision = -1; // -1 keep the verdict, 0 refuse, 1 accept
    pyx::result_t result = 0;
    intaro_server::Gate* gate = nullptr;
    intaro_server::Gate entered;
};
using HandlerObject = pyx::Object<Handler, pyx::SimpleObjectFactory>;

template <class T> pyx::objptr_t<T> Make()
{
    using Wrapped = pyx::Object<T, pyx::SimpleObjectFactory>;
    Wrapped* object = nullptr;
    EXPECT_EQ(Wrapped::CreateObject(&object), 0);
    pyx::objptr_t<T> held;
    held.Attach(object);
    return held;
}

pyx::string16_t U16(const std::string& text)
{
    pyx::string16_t out;
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

std::string Str(const pyx::types::string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

// One exchange's outcome.
struct Outcome
{
    pyx::result_t sent = 0;
    pyx::result_t error = 0;
    // What IAsyncHttpRequestFailure says about the failure.
    std::string reason;
    int calls = 0;
    HttpResponse response;
    std::string body;
};

std::string ReasonOf(IAsyncHttpRequest* request)
{
    pyx::objptr_t<IAsyncHttpRequestFailure> failure;
    EXPECT_EQ(request->QueryInterface(IAsyncHttpRequestFailure::IID, failure.Ref()), 0);
    pyx::types::string8_t reason;
    EXPECT_EQ(failure->GetFailureReason(&reason), 0);
    return std::string(reason.c_str(), reason.size());
}

// Answers the first connection on 127.0.0.1 with a plain-text HTTP error
// and closes it: a server that does not speak TLS on the port asked.
class PlainTextPeer
{
public:
    PlainTextPeer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        EXPECT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(listen(m_listener, 1), 0);
        EXPECT_EQ(getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            const int peer = accept(m_listener, nullptr, nullptr);
            if (peer < 0)
                return;
            const char answer[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
            EXPECT_GT(send(peer, answer, sizeof(answer) - 1, 0), 0);
            close(peer);
        });
    }
    ~PlainTextPeer()
    {
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
    }
    uint16_t Port() const { return m_port; }

private:
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certificates.Ok());
        pyx::objptr_t<IHttpClientFactory> factory;
        ASSERT_EQ(CreateHttpClientFactory(nullptr, factory), 0);
        ASSERT_EQ(factory->CreateClient(client.Ref()), 0);
    }
    // Whatever a test left blocked is released before the server and the
    // client go: their threads must not outlive the gates they wait on.
    void TearDown() override
    {
        release.Open();
        arrived.Open();
        handlerGate.Open();
        client.reset();
        server.reset();
    }

    void Serve(const std::string& leaf, intaro_server::Handler handler)
    {
        intaro_server::ServerOptions options;
        options.certificateChainFile = certificates.ChainFile(leaf);
        options.keyFile = certificates.KeyFile(leaf);
        server = std::make_unique<intaro_server::HttpsServer>(options, std::move(handler));
    }
    std::string Url(const std::string& path = "/x") const
    {
        return "https://" + server->Address() + path;
    }

    pyx::objptr_t<Handler> SetHandler()
    {
        pyx::objptr_t<Handler> handler = Make<Handler>();
        pyx::objptr_t<IAsyncHttpClientCertificates> certs;
        EXPECT_EQ(client->QueryInterface(IAsyncHttpClientCertificates::IID, certs.Ref()), 0);
        EXPECT_EQ(certs->SetCertificateHandler(handler.get()), 0);
        return handler;
    }

    // Sends and waits.
    Outcome Exchange(const std::string& url, HttpRequestSettings settings = HttpRequestSettings(),
                     int32_t method = kHttpGet, const std::string& body = std::string())
    {
        pyx::objptr_t<IAsyncHttpRequest> request = Send(url, settings, method, body);
        if (!request) {
            Outcome refused;
            refused.sent = lastSent;
            return refused;
        }
        EXPECT_EQ(request->Wait(), 0);
        Outcome outcome = Collect();
        outcome.reason = ReasonOf(request.get());
        return outcome;
    }

    pyx::objptr_t<IAsyncHttpRequest> Send(const std::string& url,
                                          const HttpRequestSettings& settings,
                                          int32_t method = kHttpGet,
                                          const std::string& body = std::string())
    {
        requestBody = body.c_str();
        answerBody.clear();
        pyx::memory_io::CreateMemoryIO(&requestBody, bodyIo.Ref());
        pyx::memory_io::CreateMemoryIO(&answerBody, answerIo.Ref());
        callback = Make<Callback>();
        pyx::objptr_t<IAsyncHttpRequest> request;
        const pyx::string16_t url16 = U16(url);
        lastSent = client->SendAsync(url16.c_str(), settings, &method, bodyIo.get(), answerIo.get(),
                                     callback.get(), request.Ref());
        return request;
    }

    Outcome Collect()
    {
        Outcome outcome;
        outcome.sent = lastSent;
        std::lock_guard<std::mutex> lock(callback->m_lock);
        outcome.calls = callback->calls;
        outcome.error = callback->error;
        outcome.response = callback->response;
        outcome.body = Str(answerBody);
        return outcome;
    }

    const TestCertificates& certificates = TestCertificates::Shared();
    testsupport::ScopedEnv trust{kExtraCaFileVariable, TestCertificates::Shared().CaFile()};
    pyx::objptr_t<IAsyncHttpClient> client;
    std::unique_ptr<intaro_server::HttpsServer> server;
    pyx::types::string8_t requestBody, answerBody;
    pyx::objptr_t<pyx::IIO> bodyIo, answerIo;
    pyx::objptr_t<Callback> callback;
    pyx::result_t lastSent = 0;
    intaro_server::Gate release, arrived, handlerGate;
};

HttpHeader H(const char* name, const char* value)
{
    HttpHeader header;
    header.name = name;
    header.value = value;
    return header;
}

TEST_F(HttpClientTest, SendsOnlyTheGivenHeadersAndHandsOverEveryAnswerHeaderInOrder)
{
    Serve(TestCertificates::kLeaf, [](const Request& request, Reply& reply) {
        reply.status = request.method == "POST" ? 201 : 200;
        reply.AddHeader("Set-Cookie", "a=1; Path=/");
        reply.AddHeader("Content-Type", "text/xml; charset=utf-8");
        reply.AddHeader("Set-Cookie", "b=2");
        reply.AddHeader("Content-Encoding", "gzip"); // handed over, not decoded
        reply.body = "not really gzip";
    });
    HttpRequestSettings settings;
    settings.headers.push_back(H("Accept-Encoding", "gzip"));
    settings.headers.push_back(H("User-Agent", "probe/1"));
    settings.headers.push_back(H("Cookie", "SID=abc"));

    Outcome get = Exchange(Url("/api/1.0/im/vsphere?x=%2F"), settings);
    ASSERT_EQ(get.sent, 0);
    EXPECT_EQ(get.calls, 1);
    EXPECT_EQ(get.error, 0);
    EXPECT_EQ(get.response.status, 200);
    EXPECT_EQ(Str(get.response.reason), "OK");
    EXPECT_EQ(Str(get.response.protocol), "HTTP/1.1");
    EXPECT_EQ(get.body, "not really gzip");
    std::vector<std::string> names;
    for (const HttpHeader& header : get.response.headers)
        names.push_back(Str(header.name) + "=" + Str(header.value));
    const std::vector<std::string> expected = {
        "Set-Cookie=a=1; Path=/", "Content-Type=text/xml; charset=utf-8", "Set-Cookie=b=2",
        "Content-Encoding=gzip", "Content-Length=15"};
    EXPECT_EQ(names, expected);

    settings.headers.push_back(H("Content-Type", "text/xml; charset=utf-8"));
    Outcome post = Exchange(Url("/api/1.0/im/x/inventorySync"), settings, kHttpPost, "<filter/>");
    EXPECT_EQ(post.response.status, 201);

    settings.headers = HttpRequestSettings().headers;
    Outcome emptyPost = Exchange(Url("/empty"), settings, kHttpPost, "");
    EXPECT_EQ(emptyPost.error, 0);

    const std::vector<Request> seen = server->Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/api/1.0/im/vsphere?x=%2F");
    std::vector<std::string> sent;
    for (const auto& header : seen[0].headers)
        sent.push_back(header.first);
    EXPECT_EQ(sent, (std::vector<std::string>{"Host", "Accept-Encoding", "User-Agent", "Cookie"}));
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].body, "<filter/>");
    EXPECT_EQ(seen[1].Header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(seen[2].method, "POST");
    EXPECT_EQ(seen[2].body, "");
    EXPECT_FALSE(seen[2].HasHeader("Content-Type"));
    EXPECT_EQ(seen[2].Header("Content-Length"), "0");
}

TEST_F(HttpClientTest, RefusesWhatItCannotSend)
{
    HttpRequestSettings settings;
    int32_t badMethod = 9;
    pyx::objptr_t<IAsyncHttpRequest> request;
    const pyx::string16_t url = U16("https://127.0.0.1:1/");
    pyx::objptr_t<Callback> cb = Make<Callback>();
    EXPECT_EQ(client->SendAsync(url.c_str(), settings, &badMethod, nullptr, nullptr, cb.get(),
                                request.Ref()),
              pyx::eInvalidArgument);
    int32_t get = kHttpGet;
    for (const char* wrong : {"ftp://127.0.0.1/", "https://exa mple/"}) {
        SCOPED_TRACE(wrong);
        const pyx::string16_t address = U16(wrong);
        EXPECT_EQ(client->SendAsync(address.c_str(), settings, &get, nullptr, nullptr, cb.get(),
                                    request.Ref()),
                  kHttpErrorWrongAddress);
    }

    // NTLM texts that libcurl would widen byte by byte are refused.
    HttpProxyNtlmAuthorization ntlm;
    ntlm.UserName = u"user";
    ntlm.Password = u"p\u00e4ss";
    static const pyx::SerObjDescriptorEntry ntlmEntry{kNtlmAuthorizationTypeId, "Ntlm",
                                                      sizeof(ntlm), nullptr, nullptr};
    settings.authorization = pyx::anydescrptr_t<>(&ntlm, &ntlmEntry);
    EXPECT_EQ(
        client->SendAsync(url.c_str(), settings, &get, nullptr, nullptr, cb.get(), request.Ref()),
        kHttpErrorCredentials);
    static const pyx::SerObjDescriptorEntry otherEntry{0x12345678u, "Other", 4, nullptr, nullptr};
    settings.authorization = pyx::anydescrptr_t<>(&ntlm, &otherEntry);
    EXPECT_EQ(
        client->SendAsync(url.c_str(), settings, &get, nullptr, nullptr, cb.get(), request.Ref()),
        kHttpErrorCredentials);
    EXPECT_EQ(cb->calls, 0);
}

TEST_F(HttpClientTest, SendsBasicCredentials)
{
    Serve(TestCertificates::kLeaf, [](const Request&, Reply& reply) { reply.status = 204; });
    HttpProxyBasicAuthorization basic;
    basic.UserName = "admin";
    basic.Password = "s3cret";
    static const pyx::SerObjDescriptorEntry entry{kBasicAuthorizationTypeId, "Basic", sizeof(basic),
                                                  nullptr, nullptr};
    HttpRequestSettings settings;
    settings.authorization = pyx::anydescrptr_t<>(&basic, &entry);
    Outcome outcome = Exchange(Url(), settings);
    EXPECT_EQ(outcome.response.status, 204);
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_EQ(server->Requests()[0].Header("Authorization"), "Basic YWRtaW46czNjcmV0");
}

TEST_F(HttpClientTest, AsksTheHandlerOncePerConnectionWithTheChainLeafFirst)
{
    Serve(TestCertificates::kLeaf, [](const Request&, Reply& reply) { reply.close = true; });
    pyx::objptr_t<Handler> handler = SetHandler();
    EXPECT_EQ(Exchange(Url()).response.status, 200);
    EXPECT_EQ(Exchange(Url()).response.status, 200);

    const std::vector<Seen> calls = handler->Calls();
    ASSERT_EQ(calls.size(), 2u); // two connections, two decisions
    const Seen& seen = calls[0];
    EXPECT_TRUE(seen.verdict);
    EXPECT_EQ(seen.address, U16(server->Address()));
    ASSERT_EQ(seen.der.size(), 3u); // leaf, intermediate, root
    EXPECT_EQ(seen.der[0], certificates.Der("leaf.pem"));
    EXPECT_EQ(seen.der[1], certificates.Der("inter.pem"));
    EXPECT_EQ(seen.der[2], certificates.Der("ca.pem"));
    for (const auto& statuses : seen.statuses)
        EXPECT_EQ(statuses, std::vector<uint8_t>{kCertificateStatusOk});
}

TEST_F(HttpClientTest, ReportsEachProblemAsAStatusAndTheHandlerDecides)
{
    struct Case
    {
        const char* leaf;
        uint8_t leafStatus;
        bool acceptedWithoutHandler;
        // Every refusal has the one code; its reason names the problem,
        // and a refusal of a sound chain is the handler's own.
        const char* reason;
    } cases[] = {
        {TestCertificates::kLeaf, kCertificateStatusOk, true, "The server certificate was refused"},
        {TestCertificates::kSelfSigned, kCertificateStatusUntrusted, false,
         "The server certificate's issuer is not trusted"},
        {TestCertificates::kUnknownCa, kCertificateStatusUntrusted, false,
         "The server certificate's issuer is not trusted"},
        {TestCertificates::kExpired, kCertificateStatusTimeInvalid, false,
         "The server certificate has expired or is not yet valid"},
        {TestCertificates::kNotYetValid, kCertificateStatusTimeInvalid, false,
         "The server certificate has expired or is not yet valid"},
        {TestCertificates::kWrongHost, kCertificateStatusHostMismatch, false,
         "The server certificate names another server"},
        {TestCertificates::kClientOnly, kCertificateStatusWrongUsage, false,
         "The server certificate is not meant for a server"},
    };
    auto refused = [](const Outcome& outcome, const char* reason) {
        EXPECT_EQ(outcome.error, kHttpErrorInvalidPeerCertificate);
        EXPECT_EQ(outcome.reason, reason);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        // A new connection, and so a new decision, for every request.
        Serve(c.leaf, [](const Request&, Reply& reply) { reply.close = true; });

        // Without a handler the client's own verdict decides.
        {
            pyx::objptr_t<IAsyncHttpClientCertificates> certs;
            ASSERT_EQ(client->QueryInterface(IAsyncHttpClientCertificates::IID, certs.Ref()), 0);
            certs->SetCertificateHandler(nullptr);
        }
        Outcome own = Exchange(Url());
        if (c.acceptedWithoutHandler) {
            EXPECT_EQ(own.response.status, 200);
            EXPECT_EQ(own.reason, ""); // an answer has no failure reason
        } else {
            refused(own, c.reason);
        }

        // A handler that accepts overrules every problem, a host mismatch
        // included; one that refuses refuses.
        pyx::objptr_t<Handler> handler = SetHandler();
        handler->decision = 1;
        Outcome accepted = Exchange(Url());
        EXPECT_EQ(accepted.error, 0);
        EXPECT_EQ(accepted.response.status, 200);
        const std::vector<Seen> calls = handler->Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].verdict, c.acceptedWithoutHandler);
        ASSERT_FALSE(calls[0].statuses.empty());
        const auto& leafStatuses = calls[0].statuses[0];
        EXPECT_NE(std::find(leafStatuses.begin(), leafStatuses.end(), c.leafStatus),
                  leafStatuses.end());
        EXPECT_EQ(calls[0].der[0], certificates.Der(std::string(c.leaf) + ".pem"));

        handler->decision = 0;
        refused(Exchange(Url()), c.reason);
        handler->decision = -1;
        handler->result = pyx::eUnexpected; // a failing handler refuses too
        refused(Exchange(Url()), c.reason);
        server.reset();
    }
}

TEST_F(HttpClientTest, CancelEndsAHeldRequestAtOnceFromAnotherThread)
{
    Serve(TestCertificates::kLeaf, [&](const Request&, Reply&) {
        arrived.Open();
        release.Wait();
    });
    pyx::objptr_t<IAsyncHttpRequest> request = Send(Url(), HttpRequestSettings());
    ASSERT_TRUE(request);
    ASSERT_TRUE(arrived.Wait());
    const auto start = Clock::now();
    std::thread canceller([&] { request->Cancel(); });
    request->Wait();
    canceller.join();
    // Ended by the cancel, long before the low-speed window (a minute) would
    // have ended it.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    Outcome outcome = Collect();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.error, kHttpErrorCancelled);
    EXPECT_EQ(request->Cancel(), 0); // harmless afterwards
    release.Open();
}

TEST_F(HttpClientTest, CancelEndsARequestWhoseHandlerBlocks)
{
    Serve(TestCertificates::kLeaf, [](const Request&, Reply&) {});
    pyx::objptr_t<Handler> handler = SetHandler();
    handler->gate = &handlerGate;
    handler->decision = 1;
    pyx::objptr_t<IAsyncHttpRequest> request = Send(Url(), HttpRequestSettings());
    ASSERT_TRUE(handler->entered.Wait());
    EXPECT_EQ(request->Cancel(), 0);
    request->Wait();
    EXPECT_EQ(Collect().error, kHttpErrorCancelled);
    handlerGate.Open();
    // The handler's late acceptance sends nothing; releasing the client
    // waits for its worker.
    client.reset();
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_EQ(Collect().calls, 1);
}

TEST_F(HttpClientTest, CancelAllAndReleasingTheClientEndEveryRequest)
{
    Serve(TestCertificates::kLeaf, [&](const Request&, Reply&) { release.Wait(); });
    pyx::objptr_t<IAsyncHttpRequest> request = Send(Url(), HttpRequestSettings());
    EXPECT_EQ(client->CancelAll(), 0);
    request->Wait();
    EXPECT_EQ(Collect().error, kHttpErrorCancelled);

    request = Send(Url(), HttpRequestSettings());
    pyx::objptr_t<Callback> cb = callback;
    client.reset();
    request->Wait();
    EXPECT_EQ(cb->error, kHttpErrorCancelled);
    release.Open();
}

TEST_F(HttpClientTest, FailuresHaveCodesOfTheirOwn)
{
    // A port where nobody listens: take one and close it again.
    std::string refusedUrl;
    {
        Serve(TestCertificates::kLeaf, nullptr);
        refusedUrl = Url();
        server.reset();
    }
    const Outcome refused = Exchange(refusedUrl);
    EXPECT_EQ(refused.error, kHttpErrorCouldntConnect);
    EXPECT_EQ(refused.reason, "The server refused the connection");
    EXPECT_EQ(Exchange("https://no-such-host.invalid/").error, kHttpErrorCouldntResolveHost);
    // A peer that does not speak TLS: the TLS library's words come along.
    {
        PlainTextPeer plain;
        const Outcome notTls = Exchange("https://127.0.0.1:" + std::to_string(plain.Port()) + "/");
        EXPECT_EQ(notTls.error, kHttpErrorSslConnectError);
        EXPECT_EQ(notTls.reason.rfind("The secure connection could not be established: ", 0), 0u)
            << notTls.reason;
    }

    // Accepted, but the handshake never completes: connect time-out.
    {
        intaro_server::ServerOptions options;
        options.handshake = false;
        server = std::make_unique<intaro_server::HttpsServer>(options, nullptr);
        HttpRequestSettings settings;
        settings.connectTimeoutMs = 300;
        const auto start = Clock::now();
        EXPECT_EQ(Exchange(Url(), settings).error, kHttpErrorTimeout);
        // Its own time-out, not the default of 30 s.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
        server.reset();
    }

    Serve(TestCertificates::kLeaf, [](const Request& request, Reply& reply) {
        reply.body = std::string(1000, 'x');
        if (request.target == "/cut")
            reply.mode = Reply::Mode::CutMidBody;
        else if (request.target == "/trickle") {
            reply.mode = Reply::Mode::Trickle;
            reply.trickleInterval = std::chrono::milliseconds(2500);
        } else if (request.target == "/close")
            reply.mode = Reply::Mode::Close;
    });
    for (const char* broken : {"/cut", "/close"}) {
        const Outcome outcome = Exchange(Url(broken));
        EXPECT_EQ(outcome.error, kHttpErrorCouldntConnect) << broken;
        EXPECT_EQ(outcome.reason, "The connection broke, or the answer is not HTTP") << broken;
    }
    HttpRequestSettings slow;
    slow.lowSpeedTimeoutMs = 1000;
    EXPECT_EQ(Exchange(Url("/trickle"), slow).error, kHttpErrorTimeout);

    EXPECT_EQ(client->SetBodyLimit(999), 0);
    Outcome capped = Exchange(Url("/full"));
    EXPECT_EQ(capped.error, kHttpErrorBodyTooLarge);
    EXPECT_EQ(client->SetBodyLimit(1000), 0);
    EXPECT_EQ(Exchange(Url("/full")).body.size(), 1000u);
}

// A trust file that cannot be read fails every TLS request, and says which
// file it is, rather than judge servers without the anchors it names.
TEST_F(HttpClientTest, AnUnreadableTrustFileFailsTheRequest)
{
    Serve(TestCertificates::kLeaf, nullptr);
    const std::string missing = certificates.CaFile() + ".missing";
    testsupport::ScopedEnv unreadable{kExtraCaFileVariable, missing};
    pyx::objptr_t<IHttpClientFactory> factory;
    ASSERT_EQ(CreateHttpClientFactory(nullptr, factory), 0);
    ASSERT_EQ(factory->CreateClient(client.Ref()), 0);
    const Outcome outcome = Exchange(Url());
    EXPECT_EQ(outcome.error, kHttpErrorInvalidCertificatesPath);
    EXPECT_NE(outcome.reason.find(missing), std::string::npos) << outcome.reason;
    EXPECT_TRUE(server->Requests().empty());
}

// An answer trickled at one byte every 0.9 s, faster than one byte a second
// forever, is ended by the low-speed rule; an answer the server holds back
// (a held poll) is not, however long the window; the deadline ends any
// request. A request the rules miss is cancelled after 20 s, so that the
// test ends either way.
TEST_F(HttpClientTest, TricklesTimeOutHeldAnswersDoNotAndEveryRequestHasADeadline)
{
    Serve(TestCertificates::kLeaf, [](const Request& request, Reply& reply) {
        reply.body = std::string(1000000, 'x');
        if (request.target == "/trickle") {
            reply.mode = Reply::Mode::Trickle;
            reply.trickleInterval = std::chrono::milliseconds(900);
        } else {
            reply.body = "held";
            reply.delay = std::chrono::milliseconds(2500);
        }
    });
    auto run = [&](const std::string& path, const HttpRequestSettings& settings) {
        pyx::objptr_t<IAsyncHttpRequest> request = Send(Url(path), settings);
        EXPECT_TRUE(request);
        const auto start = Clock::now();
        bool done = false;
        while (request && !done && Clock::now() - start < std::chrono::seconds(20)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            request->IsDone(&done);
        }
        if (request) {
            request->Cancel();
            request->Wait();
        }
        return Collect();
    };
    HttpRequestSettings window;
    window.lowSpeedTimeoutMs = 2000;
    Outcome trickled = run("/trickle", window);
    EXPECT_EQ(trickled.error, kHttpErrorTimeout);
    EXPECT_LT(trickled.body.size(), 100u);

    // Shorter than the hold, and long enough that a loaded machine (or a
    // sanitizer's pace) writing the answer in pieces after the hold does not
    // look like a trickle.
    window.lowSpeedTimeoutMs = 1500;
    Outcome held = run("/held", window);
    EXPECT_EQ(held.error, 0);
    EXPECT_EQ(held.response.status, 200);
    EXPECT_EQ(held.body, "held");

    HttpRequestSettings deadline;
    deadline.requestTimeoutMs = 1000;
    EXPECT_EQ(run("/held", deadline).error, kHttpErrorTimeout);
    // Without a deadline of its own the request takes the client's.
    ASSERT_EQ(client->SetDefaultRequestTimeout(1000), 0);
    EXPECT_EQ(run("/held", HttpRequestSettings()).error, kHttpErrorTimeout);
}

// The low-speed window starts again when the answer begins: an answer
// held back past the window and sent whole is not cut as too slow on its
// first read, however long ago the client last looked at the transfer
// while it waited. The holds end at different points of the client's
// rounds; the window is shorter than a round.
TEST_F(HttpClientTest, AHeldAnswerIsNotCutOnItsFirstRead)
{
    Serve(TestCertificates::kLeaf, [](const Request& request, Reply& reply) {
        reply.body = "held";
        reply.delay = std::chrono::milliseconds(std::stoi(request.target.substr(1)));
    });
    HttpRequestSettings window;
    window.lowSpeedTimeoutMs = 300;
    window.requestTimeoutMs = 20000;
    for (const char* hold : {"/1400", "/1650", "/1900"}) {
        const Outcome held = Exchange(Url(hold), window);
        EXPECT_EQ(held.error, 0) << hold << ": " << held.reason;
        EXPECT_EQ(held.response.status, 200) << hold;
        EXPECT_EQ(held.body, "held") << hold;
    }
}

TEST_F(HttpClientTest, KeepsItsCapsAndTimeouts)
{
    uint64_t limit = 0;
    EXPECT_EQ(client->GetBodyLimit(&limit), 0);
    EXPECT_EQ(limit, kDefaultBodyLimit);
    EXPECT_EQ(client->SetBodyLimit(0), pyx::eInvalidArgument);
    uint32_t connect = 0, lowSpeed = 0;
    EXPECT_EQ(client->GetDefaultTimeouts(&connect, &lowSpeed), 0);
    EXPECT_EQ(connect, kDefaultConnectTimeoutMs);
    EXPECT_EQ(lowSpeed, kDefaultLowSpeedTimeoutMs);
    EXPECT_EQ(client->SetDefaultTimeouts(0, 5), pyx::eInvalidArgument);
    EXPECT_EQ(client->SetDefaultTimeouts(1000, 2000), 0);
    EXPECT_EQ(client->GetDefaultTimeouts(&connect, &lowSpeed), 0);
    EXPECT_EQ(connect, 1000u);
    EXPECT_EQ(lowSpeed, 2000u);
    uint32_t deadline = 0;
    EXPECT_EQ(client->GetDefaultRequestTimeout(&deadline), 0);
    EXPECT_EQ(deadline, kDefaultRequestTimeoutMs);
    EXPECT_EQ(client->SetDefaultRequestTimeout(0), pyx::eInvalidArgument);
    EXPECT_EQ(client->SetDefaultRequestTimeout(3000), 0);
    EXPECT_EQ(client->GetDefaultRequestTimeout(&deadline), 0);
    EXPECT_EQ(deadline, 3000u);
}

} // namespace

// --- proxies -----------------------------------------------------------------

namespace {

class ProxyCallbacks : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                       public IProxyAuthenticationCallback,
                       public IProxyAuthenticationCompletionCallback,
                       public IProxyAuthenticationCancelCallback
{
public:
    using Interfaces =
        pyx::InterfaceList<IProxyAuthenticationCallback, IProxyAuthenticationCompletionCallback,
                           IProxyAuthenticationCancelCallback>;

    pyx::result_t PromptAuthentication(const pyx::string16_t&, ProxySettings& proxy) override
    {
        ++prompts;
        promptedHost = proxy.address;
        promptedPort = proxy.port;
        if (refuse)
            return pyx::eAccessDenied;
        proxy.authenticationType = kProxyAuthenticationBasic;
        proxy.userName = u"proxyuser";
        proxy.password = u"proxypass";
        return 0;
    }
    pyx::result_t CompleteSuccess(const ProxySettings&) override
    {
        ++successes;
        return 0;
    }
    pyx::result_t CompleteError(int32_t error) override
    {
        lastError = error;
        ++errors;
        return 0;
    }
    pyx::result_t CancelAuthentication() override { return 0; }

    std::atomic<int> prompts{0}, successes{0}, errors{0};
    std::atomic<int32_t> lastError{0};
    pyx::string16_t promptedHost;
    uint16_t promptedPort = 0;
    bool refuse = false;
};

class HttpClientProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certificates.Ok());
        intaro_server::ServerOptions options;
        options.certificateChainFile = certificates.ChainFile(TestCertificates::kLeaf);
        options.keyFile = certificates.KeyFile(TestCertificates::kLeaf);
        server = std::make_unique<intaro_server::HttpsServer>(
            options, [](const Request&, Reply& reply) { reply.body = "through"; });
        pyx::Object<ProxyCallbacks, pyx::SimpleObjectFactory>* object = nullptr;
        ASSERT_EQ((pyx::Object<ProxyCallbacks, pyx::SimpleObjectFactory>::CreateObject(&object)),
                  0);
        callbacks = object;
        callbacksHeld.Attach(static_cast<IProxyAuthenticationCallback*>(object));
        ASSERT_EQ(CreateProxySettingsProvider(provider), 0);
        locator.Serve(IProxySettingsProvider::IID, provider.get());
        locator.Serve(IProxyAuthenticationCallback::IID,
                      static_cast<IProxyAuthenticationCallback*>(callbacks));
        locator.Serve(IProxyAuthenticationCompletionCallback::IID,
                      static_cast<IProxyAuthenticationCompletionCallback*>(callbacks));
        locator.Serve(IProxyAuthenticationCancelCallback::IID,
                      static_cast<IProxyAuthenticationCancelCallback*>(callbacks));
        locatorRefsAtRest = locator.RefCount();
    }

    // A request that asked for proxy credentials is let go by its
    // authentication thread just after it has finished, and with it the
    // client's settings, which hold the locator: the locator, part of the
    // fixture, lives until they are gone.
    void TearDown() override
    {
        testsupport::WaitUntil([&] { return locator.RefCount() == locatorRefsAtRest; });
        EXPECT_EQ(locator.RefCount(), locatorRefsAtRest);
    }

    Outcome ThroughProxy(intaro_server::ConnectProxy& proxy, bool report)
    {
        pyx::objptr_t<IProxySettingsProviderSettings> face;
        EXPECT_EQ(provider->QueryInterface(IProxySettingsProviderSettings::IID, face.Ref()), 0);
        ProxyProviderSettings settings;
        settings.mode = kProxyModeManual;
        settings.server.host = u"127.0.0.1";
        settings.server.port = proxy.Port();
        settings.promptForCredentials = true;
        settings.reportAuthenticationResult = report;
        EXPECT_EQ(face->SetSettings(settings), 0);

        pyx::objptr_t<IHttpClientFactory> factory;
        EXPECT_EQ(CreateHttpClientFactory(&locator, factory), 0);
        pyx::objptr_t<IAsyncHttpClient> client;
        EXPECT_EQ(factory->CreateClient(client.Ref()), 0);

        pyx::types::string8_t answer;
        pyx::objptr_t<pyx::IIO> answerIo;
        pyx::memory_io::CreateMemoryIO(&answer, answerIo.Ref());
        pyx::objptr_t<Callback> callback = Make<Callback>();
        pyx::objptr_t<IAsyncHttpRequest> request;
        const pyx::string16_t url = U16("https://" + server->Address() + "/x");
        int32_t method = kHttpGet;
        Outcome outcome;
        outcome.sent = client->SendAsync(url.c_str(), HttpRequestSettings(), &method, nullptr,
                                         answerIo.get(), callback.get(), request.Ref());
        if (request)
            request->Wait();
        outcome.error = callback->error;
        outcome.calls = callback->calls;
        outcome.response = callback->response;
        outcome.body = Str(answer);
        return outcome;
    }

    const TestCertificates& certificates = TestCertificates::Shared();
    testsupport::ScopedEnv trust{kExtraCaFileVariable, TestCertificates::Shared().CaFile()};
    std::unique_ptr<intaro_server::HttpsServer> server;
    ProxyCallbacks* callbacks = nullptr; // owned by callbacksHeld
    pyx::objptr_t<IProxyAuthenticationCallback> callbacksHeld;
    pyx::objptr_t<IProxySettingsProvider> provider;
    testsupport::FakeLocator locator;
    uint32_t locatorRefsAtRest = 0;
};

TEST_F(HttpClientProxyTest, TunnelsThroughAManualProxy)
{
    intaro_server::ConnectProxy proxy;
    const Outcome outcome = ThroughProxy(proxy, true);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.body, "through");
    EXPECT_EQ(proxy.Tunnels(), 1u);
    EXPECT_EQ(callbacks->prompts, 0);
}

TEST_F(HttpClientProxyTest, AsksTheCallbacksForProxyCredentialsAfterA407)
{
    intaro_server::ConnectProxy proxy("proxyuser", "proxypass");
    const Outcome outcome = ThroughProxy(proxy, true);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.body, "through");
    EXPECT_EQ(callbacks->prompts, 1);
    EXPECT_EQ(callbacks->promptedHost, pyx::string16_t(u"127.0.0.1"));
    EXPECT_EQ(callbacks->promptedPort, proxy.Port());
    EXPECT_EQ(callbacks->successes, 1);
    const auto heads = proxy.Requests();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].find("Proxy-Authorization"), std::string::npos);
    EXPECT_NE(heads[1].find("Proxy-Authorization: Basic cHJveHl1c2VyOnByb3h5cGFzcw=="),
              std::string::npos);

    // Without completion reports the retry still happens.
    callbacks->successes = 0;
    const Outcome silent = ThroughProxy(proxy, false);
    EXPECT_EQ(silent.body, "through");
    EXPECT_EQ(callbacks->successes, 0);
}

TEST_F(HttpClientProxyTest, FailsWhenTheProxyRefusesOrNoCredentialsCome)
{
    intaro_server::ConnectProxy proxy("proxyuser", "other");
    Outcome outcome = ThroughProxy(proxy, true);
    EXPECT_EQ(outcome.error, kHttpErrorProxyConnectNoAuth);
    EXPECT_EQ(callbacks->errors, 1);
    EXPECT_EQ(callbacks->lastError, kHttpErrorProxyConnectNoAuth);

    callbacks->refuse = true;
    outcome = ThroughProxy(proxy, true);
    EXPECT_EQ(outcome.error, kHttpErrorProxyConnectNoAuth);
    EXPECT_EQ(outcome.calls, 1);
}

} // namespace
