// The test HTTPS server over Boost.Asio's SSL stream, with Beast's parser
// for the requests. Kept in this one file: Beast is slow to compile.
#include <intaro_server/https_server.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <list>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <thread>

namespace intaro_server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

std::string Request::Header(const std::string& name) const
{
    for (const auto& header : headers)
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
            return header.second;
    return std::string();
}

bool Request::HasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(), [&name](const auto& header) {
        return strcasecmp(header.first.c_str(), name.c_str()) == 0;
    });
}

std::string Request::Path() const
{
    // Without a "?" find returns npos, and substr then takes the whole target.
    return target.substr(0, target.find('?'));
}

std::string Request::Query() const
{
    const std::size_t mark = target.find('?');
    // "/a?x=1" gives "x=1"; "/a?" and "/a" both give an empty string.
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

namespace {

// Used when a reply names no reason of its own; the default keeps the phrase non-empty for codes
// not listed.
std::string ReasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 203:
        return "Non-Authoritative Information";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 410:
        return "Gone";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool HasHeader(const HeaderList& headers, const char* name)
{
    return std::any_of(headers.begin(), headers.end(), [name](const auto& header) {
        return strcasecmp(header.first.c_str(), name) == 0;
    });
}

} // namespace

// The lock guards the fields declared after it; options, tls and the acceptor are set up before
// the accept thread starts. The io_context is never run, since only blocking calls are used, but
// the acceptor and sockets need it and must not outlive it.
struct HttpsServer::State
{
    ServerOptions options;
    asio::io_context io;
    asio::ssl::context tls{asio::ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::thread acceptThread;

    mutable std::mutex lock;
    Handler handler;
    std::vector<Request> requests;
    uint32_t connections = 0;
    bool stopping = false;
    std::list<std::thread> connectionThreads;
    std::vector<int> openSockets;

    void Accept();
    void Serve(tcp::socket socket, uint32_t number);
    template <class Stream> void Converse(Stream& stream, uint32_t number);
    // Must run before the socket is closed, or Stop could shut down a reused descriptor number.
    void Forget(int fd)
    {
        std::lock_guard<std::mutex> guard(lock);
        openSockets.erase(std::remove(openSockets.begin(), openSockets.end(), fd),
                          openSockets.end());
    }
};

HttpsServer::HttpsServer(ServerOptions options, Handler handler) : m_state(new State)
{
    State& s = *m_state;
    s.options = std::move(options);
    s.handler = std::move(handler);
    s.tls.set_options(asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 |
                      asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    if (!s.options.certificateChainFile.empty()) {
        s.tls.use_certificate_chain_file(s.options.certificateChainFile);
        s.tls.use_private_key_file(s.options.keyFile, asio::ssl::context::pem);
    }
    // Every connection performs a full handshake, as the client expects.
    SSL_CTX_set_session_cache_mode(s.tls.native_handle(), SSL_SESS_CACHE_OFF);
    // Tickets let a client resume without the server's cache, so switching off the cache alone
    // would not be enough.
    SSL_CTX_set_options(s.tls.native_handle(), SSL_OP_NO_TICKET);

    // Port 0 asks for a free port. The calls below take no error_code, so a failure is thrown as a
    // system_error, which is a std::runtime_error.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    s.acceptor.open(endpoint.protocol());
    s.acceptor.set_option(tcp::acceptor::reuse_address(true));
    s.acceptor.bind(endpoint);
    s.acceptor.listen();
    // Started last: the thread uses the acceptor and options without the lock.
    s.acceptThread = std::thread([&s] { s.Accept(); });
}

HttpsServer::~HttpsServer()
{
    Stop();
}

uint16_t HttpsServer::Port() const
{
    // Asks the acceptor each time, so it must be called before Stop closes it; afterwards
    // local_endpoint throws.
    return m_state->acceptor.local_endpoint().port();
}

std::string HttpsServer::Address() const
{
    return "127.0.0.1:" + std::to_string(Port());
}

std::vector<Request> HttpsServer::Requests() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->requests;
}

uint32_t HttpsServer::ConnectionCount() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->connections;
}

void HttpsServer::SetHandler(Handler handler)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->handler = std::move(handler);
}

void HttpsServer::Stop()
{
    State& s = *m_state;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.stopping)
            return;
        s.stopping = true;
        // Wakes every connection thread out of its blocking read or write.
        for (int fd : s.openSockets)
            ::shutdown(fd, SHUT_RDWR);
    }
    // The shutdown wakes the accept thread; the acceptor is closed only once
    // that thread has left it, since closing changes the acceptor's state
    // under a thread that is still inside accept.
    ::shutdown(s.acceptor.native_handle(), SHUT_RDWR);
    if (s.acceptThread.joinable())
        s.acceptThread.join();
    boost::system::error_code ignored;
    s.acceptor.close(ignored);
    // Moved out so that the joins run without the lock, which the connection threads need in
    // Forget and Converse. The accept thread has ended by now, so the list can no longer grow.
    std::list<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        threads.swap(s.connectionThreads);
    }
    for (std::thread& thread : threads)
        thread.join();
}

void HttpsServer::State::Accept()
{
    for (;;) {
        boost::system::error_code error;
        tcp::socket socket(io);
        acceptor.accept(socket, error);
        // Covers the test of stopping and the listing of the socket in one step, so Stop cannot
        // miss a connection accepted meanwhile. When stopping, the socket's destructor closes it.
        std::lock_guard<std::mutex> guard(lock);
        if (stopping)
            return;
        if (error)
            continue;
        const uint32_t number = ++connections;
        openSockets.push_back(socket.native_handle());
        connectionThreads.emplace_back(
            [this, number](tcp::socket s) { Serve(std::move(s), number); }, std::move(socket));
    }
}

void HttpsServer::State::Serve(tcp::socket socket, uint32_t number)
{
    // Kept because Forget needs the number after the conversation has ended.
    const int fd = socket.native_handle();
    try {
        if (!options.handshake) {
            // Accept, then say nothing until the server stops.
            char byte;
            boost::system::error_code error;
            // Bytes from the client are read and dropped; the loop ends when the peer closes or
            // Stop shuts the socket down.
            while (!error)
                socket.read_some(asio::buffer(&byte, 1), error);
        } else {
            // The stream only refers to the socket, which therefore stays valid for the close
            // below, even after an exception.
            asio::ssl::stream<tcp::socket&> stream(socket, tls);
            stream.handshake(asio::ssl::stream_base::server);
            Converse(stream, number);
        }
    } catch (const std::exception&) {
        // The peer went away, refused the certificate, or the server stops.
    }
    Forget(fd);
    boost::system::error_code ignored;
    socket.close(ignored);
}

// Serves one request per turn until a reply or the client ends the connection. A client that
// closes between requests makes http::read throw, which Serve catches.
template <class Stream> void HttpsServer::State::Converse(Stream& stream, uint32_t number)
{
    // Outside the loop, since a read may take in the start of the next request, which the next
    // turn must find here.
    beast::flat_buffer buffer;
    for (;;) {
        // A parser handles a single message, so each turn needs a new one. message refers into it
        // and is used until the end of the turn.
        http::request_parser<http::string_body> parser;
        // Allows bodies up to 1 GiB and, below, headers up to 1 MiB, well above Beast's defaults;
        // beyond that the read throws and the connection ends.
        parser.body_limit(uint64_t{1} << 30);
        parser.header_limit(1 << 20);
        http::read(stream, buffer, parser);
        const auto& message = parser.get();

        Request request;
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        for (const auto& field : message)
            request.headers.emplace_back(std::string(field.name_string()),
                                         std::string(field.value()));
        request.body = message.body();
        request.connection = number;

        Handler current;
        {
            // The request is recorded before the handler runs, so Requests() shows it while its
            // answer is held. The handler is copied and called outside the lock: it may block, and
            // SetHandler, Requests and Stop need the lock meanwhile.
            std::lock_guard<std::mutex> guard(lock);
            requests.push_back(request);
            current = handler;
        }
        Reply reply;
        if (current)
            current(request, reply);
        else
            reply.status = 404;
        // Comes before the test for Close, so a silent close can be delayed too. Stop does not
        // interrupt this sleep and waits it out.
        if (reply.delay.count() > 0)
            std::this_thread::sleep_for(reply.delay);
        if (reply.mode == Reply::Mode::Close)
            return;

        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                           (reply.reason.empty() ? ReasonOf(reply.status) : reply.reason) + "\r\n";
        for (const auto& header : reply.headers)
            head += header.first + ": " + header.second + "\r\n";
        // A length set by the handler stands even when it differs from the body's size.
        if (!HasHeader(reply.headers, "Content-Length"))
            head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        if (reply.close)
            head += "Connection: close\r\n";
        head += "\r\n";
        asio::write(stream, asio::buffer(head));

        switch (reply.mode) {
        case Reply::Mode::Complete:
            asio::write(stream, asio::buffer(reply.body));
            break;
        case Reply::Mode::CutMidBody:
            // For a body of 7 bytes the head announces 7 and 3 are sent; returning then closes the
            // connection.
            asio::write(stream, asio::buffer(reply.body.data(), reply.body.size() / 2));
            return;
        case Reply::Mode::Trickle:
            // The lock is taken only to look at stopping, not during the write or the sleep. At
            // the default interval 10 bytes take about 2 seconds.
            for (char byte : reply.body) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    if (stopping)
                        return;
                }
                asio::write(stream, asio::buffer(&byte, 1));
                std::this_thread::sleep_for(reply.trickleInterval);
            }
            break;
        // Already handled before the head was built; listed so that the switch names every mode.
        case Reply::Mode::Close:
            return;
        }
        // keep_alive is false when the client sent "Connection: close", or speaks HTTP/1.0 without
        // asking to keep the connection.
        if (reply.close || !message.keep_alive())
            return;
    }
}

} // namespace intaro_server
