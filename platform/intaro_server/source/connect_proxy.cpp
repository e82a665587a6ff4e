// The CONNECT proxy over plain sockets: one thread per client connection,
// which pumps bytes both ways once the tunnel is open.
#include <intaro_server/connect_proxy.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <stdexcept>
#include <strings.h>
#include <thread>

namespace intaro_server {
namespace {

// Collects bytes in an accumulator and takes six bits out at a time; count is the number of bits
// still to be written, 0 to 5 between bytes. For "Ma" the 16 bits give "T" and "W", the four left
// over are shifted up by two to give "E", and padding makes it "TWE=".
std::string Base64(const std::string& data)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char c : data) {
        bits = (bits << 8) | c;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += digits[(bits >> count) & 63];
        }
    }
    if (count > 0)
        out += digits[(bits << (6 - count)) & 63];
    while (out.size() % 4)
        out += '=';
    return out;
}

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a write to a closed peer
// into an error return, where SIGPIPE would end the test process. Empty data counts as sent.
bool SendAll(int fd, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// The lock guards stopping, requests, tunnels, threads and sockets. The other fields are set
// before the accept thread starts and are read without it. The sockets list holds the descriptors
// that Stop has to shut down to wake blocked threads.
struct ConnectProxy::State
{
    std::string user, password;
    int listener = -1;
    uint16_t port = 0;
    std::thread acceptThread;
    mutable std::mutex lock;
    bool stopping = false;
    std::vector<std::string> requests;
    uint32_t tunnels = 0;
    std::list<std::thread> threads;
    std::vector<int> sockets;

    void Accept();
    void Serve(int client);
    void Track(int fd)
    {
        std::lock_guard<std::mutex> guard(lock);
        sockets.push_back(fd);
    }
    // Call this before closing fd: the system may give a closed number to another socket, which
    // Stop would then shut down.
    void Untrack(int fd)
    {
        std::lock_guard<std::mutex> guard(lock);
        sockets.erase(std::remove(sockets.begin(), sockets.end(), fd), sockets.end());
    }
};

ConnectProxy::ConnectProxy(std::string user, std::string password) : m_state(new State)
{
    State& s = *m_state;
    s.user = std::move(user);
    s.password = std::move(password);
    s.listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so bind picks a free one and getsockname writes it back into
    // address.
    socklen_t length = sizeof address;
    if (s.listener < 0 || ::bind(s.listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(s.listener, 16) != 0 ||
        ::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the proxy cannot listen");
    s.port = ntohs(address.sin_port);
    s.acceptThread = std::thread([&s] { s.Accept(); });
}

ConnectProxy::~ConnectProxy()
{
    Stop();
}

uint16_t ConnectProxy::Port() const
{
    return m_state->port;
}

std::vector<std::string> ConnectProxy::Requests() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->requests;
}

uint32_t ConnectProxy::Tunnels() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->tunnels;
}

// The order matters: the flag goes up first, then the shutdowns wake the blocked calls, then the
// accept thread is joined, and only then are the client threads collected, when no more can be
// added. A second call returns at once.
void ConnectProxy::Stop()
{
    State& s = *m_state;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.stopping)
            return;
        s.stopping = true;
        for (int fd : s.sockets)
            ::shutdown(fd, SHUT_RDWR);
    }
    ::shutdown(s.listener, SHUT_RDWR);
    if (s.acceptThread.joinable())
        s.acceptThread.join();
    ::close(s.listener);
    // Joined outside the lock, because Serve takes it on its way out and would otherwise deadlock
    // with this thread.
    std::list<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        threads.swap(s.threads);
    }
    for (auto& thread : threads)
        thread.join();
}

void ConnectProxy::State::Accept()
{
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        // Held from the test of stopping until the client is listed. Either Stop finds the socket
        // in the list, or this thread sees the flag and closes the client itself.
        std::lock_guard<std::mutex> guard(lock);
        if (stopping) {
            if (client >= 0)
                ::close(client);
            return;
        }
        if (client < 0)
            continue;
        sockets.push_back(client);
        threads.emplace_back([this, client] { Serve(client); });
    }
}

// Reads one request head, records it, then answers 400, 407 or 502 or opens the tunnel. The target
// is judged before the credentials, so a malformed request gets 400 even without them.
void ConnectProxy::State::Serve(int client)
{
    std::string head;
    char buffer[16384];
    // The size is tested before each read, so the head can pass 65536 by less than one buffer. A
    // client that stops before the blank line gets no answer.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t end = head.find("\r\n\r\n");
    if (end == std::string::npos) {
        Untrack(client);
        ::close(client);
        return;
    }
    const std::string request = head.substr(0, end);
    {
        std::lock_guard<std::mutex> guard(lock);
        requests.push_back(request);
    }
    std::string target;
    // For "CONNECT example.org:443 HTTP/1.1" the next space is at 23, so 15 characters are taken:
    // "example.org:443". Another method leaves target empty, which leads to 400.
    if (request.compare(0, 8, "CONNECT ") == 0)
        target = request.substr(8, request.find(' ', 8) - 8);
    bool allowed = user.empty();
    if (!allowed) {
        // Two searches: the lower-case one accepts any case in the header name and scheme, and the
        // second demands the exact Base64 text, whose case carries data.
        const std::string expected = "proxy-authorization: basic " + Base64(user + ":" + password);
        std::string lower = request;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        std::string wanted = expected;
        std::transform(wanted.begin(), wanted.end(), wanted.begin(), ::tolower);
        allowed = lower.find(wanted) != std::string::npos &&
                  request.find(Base64(user + ":" + password)) != std::string::npos;
    }
    const std::size_t colon = target.rfind(':');
    if (target.empty() || colon == std::string::npos) {
        SendAll(client,
                "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else if (!allowed) {
        SendAll(client, "HTTP/1.1 407 Proxy Authentication Required\r\n"
                        "Proxy-Authenticate: Basic realm=\"proxy\"\r\n"
                        "Content-Length: 0\r\nConnection: close\r\n\r\n");
    } else {
        const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(std::stoi(target.substr(colon + 1))));
        // Only the port of the target is used. Whatever host the client names, the tunnel ends at
        // a server on this machine.
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        if (upstream < 0 ||
            ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            SendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
            if (upstream >= 0)
                ::close(upstream);
        } else {
            Track(upstream);
            {
                // Counted before the 200 goes out, so a client that has read the answer finds its
                // tunnel in Tunnels().
                std::lock_guard<std::mutex> guard(lock);
                ++tunnels;
            }
            SendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n");
            // The reads above may have taken bytes that followed the head; they belong to the
            // tunnel and must go upstream first.
            const std::string early = head.substr(end + 4);
            bool open = early.empty() || SendAll(upstream, early);
            pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
            while (open) {
                // The timeout of one second brings an idle tunnel round to the test of stopping
                // below.
                if (::poll(fds, 2, 1000) < 0)
                    break;
                for (int i = 0; i < 2 && open; ++i) {
                    // Hang-ups and errors also go on to recv, whose result then ends the tunnel.
                    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                    // A result of zero or less must be caught before the cast to an unsigned size.
                    // The end of either side ends both directions.
                    if (n <= 0 ||
                        !SendAll(fds[1 - i].fd, std::string(buffer, static_cast<std::size_t>(n))))
                        open = false;
                }
                std::lock_guard<std::mutex> guard(lock);
                if (stopping)
                    open = false;
            }
            Untrack(upstream);
            ::close(upstream);
        }
    }
    Untrack(client);
    ::close(client);
}

} // namespace intaro_server
