// The REST transport against the local HTTPS server.
#include "rest_fixture.h"

#include <intaro_server/intaro_server.h>
#include <intaro_server/ntlm.h>

#include <pyx/exceptions.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <pyx/storage_nodes.h>
#include <testsupport/wait_until.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

using intaro_server::Reply;
using intaro_server::Request;
using vzm_test::S;
using vzm_test::U;
using Clock = std::chrono::steady_clock;

std::string Compress(const std::string& data, bool gzip, int level = 6)
{
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

pyx::result_t CodeOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        return pyx::detail::ResultFromCurrentException();
    }
    return 0;
}

// The gzip of one XML element holding `blanks` blanks, made in pieces: a
// bomb of a few hundred KB that decodes to any size.
std::string BlankBomb(uint64_t blanks)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    std::string out;
    auto pump = [&](const char* data, std::size_t size, int flush) {
        char buffer[65536];
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = static_cast<uInt>(size);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    const std::string chunk(1 << 20, ' ');
    pump("<r>", 3, Z_NO_FLUSH);
    for (uint64_t left = blanks; left > 0;) {
        const std::size_t piece = static_cast<std::size_t>(std::min<uint64_t>(left, chunk.size()));
        pump(chunk.data(), piece, Z_NO_FLUSH);
        left -= piece;
    }
    pump("</r>", 4, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when missing.
uint64_t StatusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stoull(line.substr(field.size() + 1));
    return 0;
}

// Starts a new resident peak (VmHWM) at the current size.
bool ResetResidentPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return clear.good() && StatusKb("VmHWM") <= StatusKb("VmRSS") + 1024;
}

TEST(RestClientAddress, NormalisesWhatUsersTypeAndRefusesTheRest)
{
    struct Case
    {
        const char* address;
        const char* server; // null: refused
    } cases[] = {
        {" /srv:8443 ", "srv:8443/"},
        {"srv", "srv/"},
        {"srv/ostra", "srv/ostra/"},
        {"https://srv", "srv/"},
        {"HTTPS://srv:7271/", "srv:7271/"},
        {"[::1]:8443", "[::1]:8443/"},
        {"[::1]", "[::1]/"},
        {"srv:65535", "srv:65535/"},
        {"", nullptr},
        {" / ", nullptr},
        {"http://srv", nullptr},
        {"ftp://srv", nullptr},
        {"https://https://srv", nullptr},
        {"user@srv", nullptr},
        {"user:pw@srv:1", nullptr},
        {"srv?x=1", nullptr},
        {"srv#a", nullptr},
        {"s rv", nullptr},
        {"srv\x01", nullptr},
        {"srv:0", nullptr},
        {"srv:65536", nullptr},
        {"srv:", nullptr},
        {"srv:8a", nullptr},
        {":8443", nullptr},
        {"[::1", nullptr},
        {"[::1]x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        if (c.server) {
            EXPECT_EQ(vzm::detail::NormaliseServerAddress(U(c.address)), U(c.server));
        } else {
            try {
                vzm::detail::NormaliseServerAddress(U(c.address));
                ADD_FAILURE() << "accepted";
            } catch (const pyx::InvalidArgumentException& e) {
                EXPECT_EQ(e.GetDescriptionText(),
                          U("[vzm] HTTPS ostra address is empty or invalid"));
            }
        }
    }
}

TEST(RestClientAddress, BuildsTheUrlOfAPath)
{
    const pyx::string16_t server = U("srv:8443/");
    const pyx::string16_t base = U("api/1.0/");
    EXPECT_EQ(vzm::detail::BuildRequestUrl(server, base, U("/im/vsphere")),
              U("https://srv:8443/api/1.0/im/vsphere"));
    EXPECT_EQ(vzm::detail::BuildRequestUrl(server, base, U(" #login ")),
              U("https://srv:8443/login"));
    EXPECT_EQ(vzm::detail::BuildRequestUrl(server, base, U("im/a%2Fb%3Fc/")),
              U("https://srv:8443/api/1.0/im/a%2Fb%3Fc"));
    for (const char* path : {"", "/ /", "https://elsewhere/x", "#http://elsewhere/"})
        EXPECT_THROW(vzm::detail::BuildRequestUrl(server, base, U(path)),
                     pyx::InvalidArgumentException)
            << path;
}

TEST(RestClientDecoding, DecodesGzipAndDeflateAndRefusesBrokenStreams)
{
    const std::string text(100000, 'a');
    const std::string gz = Compress(text, true);
    const std::string zl = Compress(text, false);
    struct Case
    {
        const char* name;
        std::string encoding;
        std::string body;
        std::string expected; // empty with `fails`
        bool fails;
    } cases[] = {
        {"gzip", "gzip", gz, text, false},
        {"GZIP", "GZIP", gz, text, false},
        {"deflate", "deflate", zl, text, false},
        {"identity", "identity", "plain", "plain", false},
        {"none", "", "plain", "plain", false},
        {"unknown coding", "br", "\x01\x02", "\x01\x02", false},
        {"two gzip members", "gzip", Compress("ab", true) + Compress("cd", true), "abcd", false},
        {"corrupt gzip", "gzip", gz.substr(0, 10) + std::string(50, 'x'), "", true},
        {"truncated gzip", "gzip", gz.substr(0, gz.size() / 2), "", true},
        {"gzip without trailer", "gzip", gz.substr(0, gz.size() - 4), "", true},
        {"bytes after gzip", "gzip", gz + "junk", "", true},
        {"bytes after deflate", "deflate", zl + "x", "", true},
        {"truncated deflate", "deflate", zl.substr(0, zl.size() - 3), "", true},
        {"empty gzip", "gzip", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pyx::types::string8_t body(c.body.data(), static_cast<uint32_t>(c.body.size()));
        pyx::types::string8_t out;
        if (c.fails) {
            EXPECT_EQ(CodeOf([&] { vzm::detail::DecodeContent(c.encoding, body, 1u << 30, out); }),
                      pyx::eMediaError);
        } else {
            vzm::detail::DecodeContent(c.encoding, body, 1u << 30, out);
            EXPECT_EQ(S(out), c.expected);
        }
    }
    // A small body that inflates past the cap fails, and so does a plain
    // body over it.
    const std::string bomb = Compress(std::string(10 << 20, '\0'), true, 9);
    EXPECT_LT(bomb.size(), 20000u);
    pyx::types::string8_t out;
    EXPECT_EQ(CodeOf([&] {
                  vzm::detail::DecodeContent(
                      "gzip", pyx::types::string8_t(bomb.data(), bomb.size()), 1 << 20, out);
              }),
              pyx::eInvalidSize);
    EXPECT_EQ(CodeOf([&] { vzm::detail::DecodeContent("", pyx::types::string8_t("abc"), 2, out); }),
              pyx::eInvalidSize);
}

// Room taken while decoding never passes the cap, even when the stream's
// size cannot be foreseen (a zlib stream carries none), and a result over
// the cap leaves the target as it was.
TEST(RestClientDecoding, NeverHoldsMoreThanTheCap)
{
    const std::string text(10 << 20, '\0');
    const std::string zl = Compress(text, false, 9);
    ASSERT_LT(zl.size(), 20000u);
    const pyx::types::string8_t body(zl.data(), static_cast<uint32_t>(zl.size()));
    pyx::types::string8_t out;
    vzm::detail::DecodeContent("deflate", body, 12u << 20, out);
    EXPECT_EQ(out.size(), text.size());
    EXPECT_LE(out.capacity(), 12u << 20);

    pyx::types::string8_t kept("kept");
    EXPECT_EQ(CodeOf([&] { vzm::detail::DecodeContent("deflate", body, 8u << 20, kept); }),
              pyx::eInvalidSize);
    EXPECT_EQ(S(kept), "kept");
}

class RestClientTest : public vzm_test::RestEnvironment
{
};

// The cap holds the largest infrastructure unless the administrator sets
// another; a value that is not a whole number of MiB from 1 to 4095 stops
// the transport instead of being taken for something else. The host caps
// bodies as received at the same size.
TEST_F(RestClientTest, TheBodyCapIsTheDefaultOrTheAdministrators)
{
    Serve(nullptr);
    {
        testsupport::ScopedEnv unset{vzm::RestClientBase::kDecodedLimitVariable, nullptr};
        auto transport = MakeTransport(Settings());
        EXPECT_EQ(transport->DecodedLimit(), uint64_t{512} << 20);
        uint64_t host = 0;
        ASSERT_EQ(transport->HttpClient()->GetBodyLimit(&host), 0);
        EXPECT_EQ(host, uint64_t{512} << 20);
    }
    testsupport::ScopedEnv cap{vzm::RestClientBase::kDecodedLimitVariable, "4095"};
    EXPECT_EQ(MakeTransport(Settings())->DecodedLimit(), uint64_t{4095} << 20);
    for (const char* bad : {"", "0", "4096", "12x", "-5", " 16", "99999999999999999999"}) {
        cap.Set(bad);
        EXPECT_EQ(CodeOf([&] { MakeTransport(Settings()); }), pyx::eInvalidArgument) << bad;
    }
}

// A gzip bomb from the server (256 MiB of blanks in one element, a few
// hundred KB on the wire) under a cap of 16 MiB: decoding stops at the cap,
// the request fails with 0x8000005C, and the process's resident peak stays
// within the cap and a few MiB of that of a corrupt body of the same size,
// which the transport receives alike and refuses at once. An answer under
// the cap is read, and a plain body over it is refused while it arrives.
TEST_F(RestClientTest, AGzipBombStopsAtTheCapWithinItsMemory)
{
    const std::string bomb = BlankBomb(uint64_t{256} << 20);
    ASSERT_LT(bomb.size(), 1u << 20);
    std::string corrupt = bomb;
    corrupt[10] = static_cast<char>(corrupt[10] ^ 0x06); // a reserved block type
    const std::string fits = Compress("<r>" + std::string(8 << 20, ' ') + "</r>", true);
    Serve([&](const Request& request, Reply& reply) {
        reply.AddHeader("Content-Type", "application/xml");
        if (request.target == "/api/1.0/plain") {
            reply.body = "<r>" + std::string(20 << 20, ' ') + "</r>";
            return;
        }
        reply.AddHeader("Content-Encoding", "gzip");
        if (request.target == "/api/1.0/bomb")
            reply.body = bomb;
        else if (request.target == "/api/1.0/corrupt")
            reply.body = corrupt;
        else
            reply.body = fits;
    });
    testsupport::ScopedEnv cap{vzm::RestClientBase::kDecodedLimitVariable, "16"};
    auto transport = MakeTransport(Settings());
    {
        vzm::RestResponse response;
        transport->SendRequest(U("fits"), response);
        EXPECT_EQ(response.body.size(), (8u << 20) + 7);
        EXPECT_TRUE(response.root);
    }
    vzm::RestResponse response;
    EXPECT_EQ(CodeOf([&] { transport->SendRequest(U("plain"), response); }),
              network_services::kHttpErrorBodyTooLarge);

    // The resident peak of one request above the size before it, in KiB.
    // The base is the mark right after the reset: memory freed before the
    // reset (the previous request's) must not make the difference negative.
    auto peakOf = [&](const char* path, pyx::result_t expected) -> uint64_t {
        if (!ResetResidentPeak())
            return 0;
        const uint64_t before = StatusKb("VmHWM");
        EXPECT_EQ(CodeOf([&] { transport->SendRequest(U(path), response); }), expected) << path;
        const uint64_t after = StatusKb("VmHWM");
        return after > before ? after - before : 1;
    };
    const uint64_t refusedAtOnce = peakOf("corrupt", pyx::eMediaError);
    const uint64_t refusedAtTheCap = peakOf("bomb", pyx::eInvalidSize);
    if (refusedAtTheCap == 0)
        GTEST_SKIP() << "the resident peak cannot be reset here";
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer backs every byte the request touches with four bytes
    // of shadow memory of its own, so the resident peak is five times the
    // decoded bytes and says nothing of the cap; the refusals above hold.
    GTEST_SKIP() << "the resident peak includes ThreadSanitizer's shadow memory";
#endif
    EXPECT_LT(refusedAtTheCap, refusedAtOnce + (uint64_t{16 + 4} << 10))
        << "KiB; a corrupt body took " << refusedAtOnce << " KiB";
}

// An answer of 10^6 bytes trickled at one byte every 0.9 s ends with the
// time-out code once a low-speed window passes with less than 1 KiB. Should
// the rule miss it, the transport is cancelled after 20 s, so that the test
// ends either way.
TEST_F(RestClientTest, ATrickledAnswerTimesOut)
{
    Serve([](const Request&, Reply& reply) {
        reply.AddHeader("Content-Type", "application/xml");
        reply.body = "<r>" + std::string(1000000 - 7, ' ') + "</r>";
        reply.mode = Reply::Mode::Trickle;
        reply.trickleInterval = std::chrono::milliseconds(900);
    });
    auto transport = MakeTransport(Settings());
    ASSERT_EQ(transport->HttpClient()->SetDefaultTimeouts(30000, 2000), 0);
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        const auto start = Clock::now();
        while (!done && Clock::now() - start < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!done)
            transport->CancelRequests();
    });
    vzm::RestResponse response;
    const pyx::result_t code = CodeOf([&] { transport->SendRequest(U("poll"), response); });
    done = true;
    watchdog.join();
    EXPECT_EQ(code, pyx::eOperationTimeout);
}

// The stand-in server holds a poll back until it has news: the wait, four
// low-speed windows long here, is no slow transfer, and the poll is answered.
TEST_F(RestClientTest, HeldPollsOfTheStandInAreAnswered)
{
    intaro_server::ServerOptions tls;
    tls.certificateChainFile = certificates.ChainFile(testsupport::TestCertificates::kLeaf);
    tls.keyFile = certificates.KeyFile(testsupport::TestCertificates::kLeaf);
    intaro_server::IntaroServer intaro(tls, intaro_server::IntaroOptions());
    intaro_server::InfrastructureEntry entry;
    entry.id = "vc-1";
    intaro.AddInfrastructure(entry);
    intaro_server::InventoryShape shape;
    shape.datacenters = 1;
    shape.clusters = 1;
    shape.hosts = 1;
    shape.resourcePools = 1;
    shape.folders = 2;
    shape.vms = 3;
    intaro.SetInventoryBatches("vc-1", {intaro_server::GenerateFirstBatch(shape, "1", false)},
                               {"1"});
    vzm::RestClientSettings settings = Settings();
    settings.address = intaro.Address().c_str();
    auto transport = MakeTransport(settings);
    ASSERT_EQ(transport->HttpClient()->SetDefaultTimeouts(30000, 500), 0);
    vzm::RestResponse created;
    transport->SendRequest(1, U("im/vsphere/vc-1/inventorySync"), "text/xml; charset=utf-8",
                           "<filter></filter>", created);
    ASSERT_EQ(created.status, 201);

    intaro.HoldPolls(true);
    pyx::result_t code = -1;
    vzm::RestResponse batch;
    std::thread poll([&] {
        code = CodeOf(
            [&] { transport->SendRequest(U("im/vsphere/vc-1/inventorySync/sync-1"), batch); });
    });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return intaro.HeldPolls() > 0; }));
    EXPECT_EQ(intaro.HeldPolls(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    intaro.HoldPolls(false);
    poll.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(batch.status, 200);
    EXPECT_TRUE(batch.root);
}

TEST_F(RestClientTest, SendsTheFixedHeadersAndReadsTheAnswer)
{
    Serve([](const Request& request, Reply& reply) {
        reply.AddHeader("Content-Type", "application/xml; Charset=UTF-8; charset= latin1 ");
        if (request.target.find("/gz") != std::string::npos) {
            reply.AddHeader("Content-Encoding", "gzip");
            reply.body = Compress("<r a=\"1\"><c/></r>", true);
        } else {
            reply.body = "<r a=\"2\"/>";
        }
    });
    auto transport = MakeTransport(Settings());
    vzm::RestResponse response;
    transport->SendRequest(U("/im/vsphere"), response);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(S(response.contentType), "application/xml");
    EXPECT_EQ(S(response.charset), "latin1");
    ASSERT_TRUE(response.root);
    EXPECT_EQ(S(response.root.GetValue("a")), "2");

    transport->SendRequest(1, U("gz"), "text/xml; charset=utf-8", "<filter/>", response);
    EXPECT_EQ(S(response.body), "<r a=\"1\"><c/></r>");
    EXPECT_EQ(response.root.GetChildCount(), 1u);
    transport->SendRequest(1, U("empty"), "text/xml; charset=utf-8", "", response);

    const auto seen = server->Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, "/api/1.0/im/vsphere");
    std::vector<std::string> names;
    for (const auto& header : seen[0].headers)
        names.push_back(header.first + ": " + header.second);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Host: " + server->Address(), "Accept-Encoding: gzip",
                                        "User-Agent: TQ_plugin_6.1"}));
    EXPECT_EQ(seen[1].Header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(seen[1].body, "<filter/>");
    EXPECT_FALSE(seen[0].HasHeader("Authorization"));
    EXPECT_FALSE(seen[2].HasHeader("Content-Type"));
}

TEST_F(RestClientTest, ReadsMediaTypesAndEncodingsOverTheWire)
{
    const std::string xml = "<r a=\"1\"/>";
    struct Case
    {
        const char* name;
        const char* contentType; // null: none
        const char* encoding;    // null: none
        std::string body;
        const char* media;
        const char* charset;
        bool parsed;
        pyx::result_t code;
    } cases[] = {
        {"xml", "application/xml; Charset=UTF-8", nullptr, xml, "application/xml", "", true, 0},
        {"charset", "text/xml;charset=\"utf-8\"", nullptr, xml, "text/xml", "\"utf-8\"", true, 0},
        {"two charsets", "text/xml; charset=a; charset=b", nullptr, xml, "text/xml", "b", true, 0},
        {"not xml", "text/plain", nullptr, xml, "text/plain", "", false, 0},
        {"no type", nullptr, nullptr, xml, "", "", false, 0},
        {"vendor xml", "application/atom+xml", nullptr, xml, "application/atom+xml", "", false, 0},
        {"gzip", "text/xml", "gzip", Compress(xml, true), "text/xml", "", true, 0},
        {"GZIP", "text/xml", "GZIP", Compress(xml, true), "text/xml", "", true, 0},
        {"deflate", "text/xml", "deflate", Compress(xml, false), "text/xml", "", true, 0},
        {"identity", "text/xml", "identity", xml, "text/xml", "", true, 0},
        {"br kept", "text/plain", "br", "\x1b\x02", "text/plain", "", false, 0},
        {"corrupt", "text/xml", "gzip", "not gzip at all", "", "", false, pyx::eMediaError},
        {"truncated", "text/xml", "gzip", Compress(xml, true).substr(0, 12), "", "", false,
         pyx::eMediaError},
        {"two members", "text/plain", "gzip", Compress("ab", true) + Compress("cd", true),
         "text/plain", "", false, 0},
        {"over the cap", "text/plain", "gzip", Compress(std::string(5000, 'z'), true), "", "",
         false, pyx::eInvalidSize},
    };
    std::mutex lock;
    const Case* current = nullptr;
    Serve([&](const Request&, Reply& reply) {
        std::lock_guard<std::mutex> guard(lock);
        if (current->contentType)
            reply.AddHeader("Content-Type", current->contentType);
        if (current->encoding)
            reply.AddHeader("Content-Encoding", current->encoding);
        reply.body = current->body;
    });
    auto transport = MakeTransport(Settings());
    transport->SetDecodedLimit(4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> guard(lock);
            current = &c;
        }
        vzm::RestResponse response;
        EXPECT_EQ(CodeOf([&] { transport->SendRequest(U("x"), response); }), c.code);
        if (c.code != 0)
            continue;
        EXPECT_EQ(S(response.contentType), c.media);
        EXPECT_EQ(S(response.charset), c.charset);
        EXPECT_EQ(static_cast<bool>(response.root), c.parsed);
    }
}

TEST_F(RestClientTest, KeepsTheServersCookiesInNameOrder)
{
    Serve([](const Request& request, Reply& reply) {
        if (request.target == "/api/1.0/login") {
            reply.AddHeader("Set-Cookie", "SID=abc; Path=/; HttpOnly");
            reply.AddHeader("Set-Cookie", "a=b=c");
            reply.AddHeader("set-cookie", "=x");
            reply.AddHeader("Set-Cookie", "flag");
            reply.AddHeader("Set-Cookie", " B = 2 ");
        }
    });
    auto transport = MakeTransport(Settings());
    vzm::RestResponse response;
    transport->SendRequest(U("login"), response);
    transport->SendRequest(U("next"), response);
    const auto seen = server->Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].HasHeader("Cookie"));
    std::vector<std::string> cookies;
    for (const auto& header : seen[1].headers)
        if (header.first == "Cookie")
            cookies.push_back(header.second);
    EXPECT_EQ(cookies, (std::vector<std::string>{"B=2", "SID=abc", "a=b"}));
}

TEST_F(RestClientTest, RetriesOnceWithBasicCredentialsAfterA401)
{
    Serve([](const Request& request, Reply& reply) {
        if (request.Header("Authorization") != "Basic YWRtaW46czNjcmV0" ||
            request.target == "/api/1.0/always") {
            reply.status = 401;
            reply.AddHeader("WWW-Authenticate", "Basic realm=\"ostra\"");
            reply.AddHeader("Set-Cookie", "late=1");
            reply.body = "denied";
        }
    });
    auto transport = MakeTransport(Settings());
    vzm::RestResponse response;
    transport->SendRequest(1, U("ok"), "text/xml", "<a/>", response);
    EXPECT_EQ(response.status, 200);
    auto seen = server->Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].HasHeader("Authorization"));
    EXPECT_EQ(seen[1].body, "<a/>");           // the body is sent again from its start
    EXPECT_FALSE(seen[1].HasHeader("Cookie")); // not on the retry itself

    transport->SendRequest(U("always"), response);
    EXPECT_EQ(response.status, 401);
    EXPECT_EQ(S(response.body), "denied");
    seen = server->Requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].Header("Cookie"), "late=1");
}

TEST_F(RestClientTest, SignsInWithNtlmFromTheFirstAttempt)
{
    intaro_server::NtlmAuthenticator ntlm("admin", "", "s3cret");
    Serve([&ntlm](const Request& request, Reply& reply) {
        if (ntlm.Check(request, reply))
            reply.body = "welcome";
    });
    auto transport = MakeTransport(Settings(1));
    vzm::RestResponse response;
    transport->SendRequest(U("x"), response);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(S(response.body), "welcome");
    EXPECT_EQ(ntlm.LastUser(), "admin");
    EXPECT_EQ(ntlm.Messages(), (std::vector<int>{1, 2, 3}));
    const auto seen = server->Requests();
    ASSERT_EQ(seen.size(), 2u); // negotiate, then authenticate on the same connection
    EXPECT_EQ(seen[0].Header("Authorization").rfind("NTLM ", 0), 0u);
    EXPECT_EQ(seen[0].connection, seen[1].connection);

    // A wrong password ends in the server's final 401.
    vzm::RestClientSettings wrong = Settings(1);
    wrong.password = "other";
    auto refused = MakeTransport(wrong);
    refused->SendRequest(U("x"), response);
    EXPECT_EQ(response.status, 401);

    // A password libcurl would widen byte by byte is refused before sending.
    vzm::RestClientSettings accented = Settings(1);
    accented.password = "p\xC3\xA4ss";
    auto local = MakeTransport(accented);
    const std::size_t before = server->Requests().size();
    EXPECT_EQ(CodeOf([&] { local->SendRequest(U("x"), response); }),
              network_services::kHttpErrorCredentials);
    EXPECT_EQ(server->Requests().size(), before);
}

TEST_F(RestClientTest, SelectsNegotiateForDomainAuthentication)
{
    Serve([](const Request& request, Reply& reply) {
        if (request.Header("Authorization").rfind("Negotiate", 0) != 0) {
            reply.status = 401;
            reply.AddHeader("WWW-Authenticate", "Negotiate");
        }
    });
    // No ticket here: the server's demand ends in a final 401.
    auto transport = MakeTransport(Settings(2));
    vzm::RestResponse response;
    transport->SendRequest(U("y"), response);
    EXPECT_EQ(response.status, 401);
    EXPECT_THROW(MakeTransport(Settings(3)), pyx::InvalidArgumentException);
}

TEST_F(RestClientTest, CancelRequestsEndsAHeldRequestAndClosesTheTransport)
{
    Serve([&](const Request&, Reply&) {
        arrived.Open();
        release.Wait();
    });
    auto transport = MakeTransport(Settings());
    pyx::result_t code = 0;
    std::thread caller([&] {
        vzm::RestResponse response;
        code = CodeOf([&] { transport->SendRequest(U("held"), response); });
    });
    ASSERT_TRUE(arrived.Wait());
    const auto start = Clock::now();
    transport->CancelRequests();
    caller.join();
    // Ended by the cancel, long before the low-speed window (a minute) would
    // have ended it.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(code, pyx::eOperationCancelled);
    // Closed from now on.
    vzm::RestResponse response;
    EXPECT_EQ(CodeOf([&] { transport->SendRequest(U("later"), response); }),
              pyx::eOperationCancelled);
    transport->CancelRequests(); // nothing outstanding
    release.Open();
}

TEST_F(RestClientTest, TransportFailuresBecomeExceptionsWithTheHostsCode)
{
    Serve([](const Request& request, Reply& reply) {
        reply.body = std::string(1000, 'x');
        if (request.target == "/api/1.0/cut")
            reply.mode = Reply::Mode::CutMidBody;
        else if (request.target == "/api/1.0/bad-xml") {
            reply.AddHeader("Content-Type", "text/xml");
            reply.body = "<a><b></a>";
        } else if (request.target == "/api/1.0/doctype") {
            reply.AddHeader("Content-Type", "text/xml");
            reply.body = "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>";
        }
    });
    auto transport = MakeTransport(Settings());
    vzm::RestResponse response;
    EXPECT_EQ(CodeOf([&] { transport->SendRequest(U("cut"), response); }),
              network_services::kHttpErrorCouldntConnect);
    EXPECT_NE(CodeOf([&] { transport->SendRequest(U("bad-xml"), response); }), 0);
    EXPECT_NE(CodeOf([&] { transport->SendRequest(U("doctype"), response); }), 0);
    EXPECT_THROW(transport->SendRequest(9, U("x"), "", "", response),
                 pyx::InvalidArgumentException);
    EXPECT_THROW(transport->SendRequest(U("https://elsewhere/"), response),
                 pyx::InvalidArgumentException);
    // Still usable.
    transport->SendRequest(U("fine"), response);
    EXPECT_EQ(response.status, 200);
    EXPECT_FALSE(response.root); // not XML

    vzm::RestClientSettings wrongPort = Settings();
    server.reset();
    auto refused = MakeTransport(wrongPort);
    EXPECT_EQ(CodeOf([&] { refused->SendRequest(U("x"), response); }),
              network_services::kHttpErrorCouldntConnect);
}

// The console's handler, when one is registered, decides; else the
// transport pins the certificates of its settings' file.
class DecidingHandler : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                        public network_services::IHttpsCertificateHandler
{
public:
    using Interfaces = pyx::InterfaceList<network_services::IHttpsCertificateHandler>;
    pyx::result_t
    CheckServerCertificate(pyx::IObject*, const pyx::string16_t&,
                           const pyx::types::vector_t<network_services::HttpCertificateInfo>&,
                           bool& accept) override
    {
        ++calls;
        accept = decision;
        return 0;
    }
    std::atomic<int> calls{0};
    bool decision = true;
};

TEST_F(RestClientTest, UsesTheRegisteredHandlerOrPinsItsOwnFile)
{
    Serve([](const Request&, Reply& reply) { reply.close = true; },
          testsupport::TestCertificates::kSelfSigned);
    vzm::RestResponse response;
    {
        // Neither: the host's own verdict refuses a self-signed server, and
        // the failure says why.
        auto transport = MakeTransport(Settings());
        EXPECT_EQ(CodeOf([&] { transport->SendRequest(U("x"), response); }),
                  network_services::kHttpErrorInvalidPeerCertificate);
        try {
            transport->SendRequest(U("x"), response);
            ADD_FAILURE() << "a self-signed server was accepted";
        } catch (const pyx::Exception& refused) {
            const pyx::string16_t text = refused.GetDescription();
            EXPECT_EQ(std::u16string(text.data(), text.size()),
                      u"[vzm] HTTPS The server certificate's issuer is not trusted: 0xa0010002 "
                      u"(The server certificate was refused)");
        }
    }
    {
        vzm::RestClientSettings pinned = Settings();
        pinned.certificate = certificates.CertificateFile("selfsigned").c_str();
        auto transport = MakeTransport(pinned);
        transport->SendRequest(U("x"), response);
        EXPECT_EQ(response.status, 200);
        pinned.certificate = certificates.CertificateFile("leaf").c_str();
        auto other = MakeTransport(pinned);
        EXPECT_EQ(CodeOf([&] { other->SendRequest(U("x"), response); }),
                  network_services::kHttpErrorInvalidPeerCertificate);
    }
    {
        pyx::Object<DecidingHandler, pyx::SimpleObjectFactory>* object = nullptr;
        ASSERT_EQ((pyx::Object<DecidingHandler, pyx::SimpleObjectFactory>::CreateObject(&object)),
                  0);
        pyx::objptr_t<DecidingHandler> handler;
        handler.Attach(object);
        services.locator.Serve(network_services::IHttpsCertificateHandler::IID, handler.get());
        vzm::RestClientSettings pinned = Settings();
        pinned.certificate = certificates.CertificateFile("leaf").c_str(); // not used
        auto transport = MakeTransport(pinned);
        transport->SendRequest(U("x"), response);
        EXPECT_EQ(response.status, 200);
        handler->decision = false;
        EXPECT_EQ(CodeOf([&] { transport->SendRequest(U("x"), response); }),
                  network_services::kHttpErrorInvalidPeerCertificate);
        EXPECT_EQ(handler->calls, 2);
        services.locator.Withdraw(network_services::IHttpsCertificateHandler::IID);
    }
}

TEST_F(RestClientTest, NeverTracesCredentialsOrCookies)
{
    Serve([](const Request& request, Reply& reply) {
        reply.AddHeader("Set-Cookie", "SID=topsecretcookie");
        if (!request.HasHeader("Authorization"))
            reply.status = 401;
    });
    services.tracer.SetMaxLevel(1000);
    auto transport = MakeTransport(Settings());
    vzm::RestResponse response;
    transport->SendRequest(U("a"), response);
    transport->SendRequest(U("b"), response);
    EXPECT_FALSE(services.tracer.Contains("topsecretcookie"));
    EXPECT_FALSE(services.tracer.Contains("s3cret"));
    EXPECT_FALSE(services.tracer.Contains("YWRtaW46czNjcmV0"));
}

} // namespace
