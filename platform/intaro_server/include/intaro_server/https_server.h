// A small HTTPS server for tests, on 127.0.0.1 and an ephemeral port. It
// records every request and answers each with what a handler writes into a
// Reply; the reply is written byte for byte as described, so that tests can
// send whatever an outside server might (repeated headers, any encoding, a
// body cut short, ...).
//
// Each connection runs on a thread of its own; the handler is called on it
// and may block (see Gate). Stop, or the destructor, closes the listener
// and every connection and waits for their threads, so a handler that
// blocks must be released first.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace intaro_server {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request
{
    std::string method;
    // Path and query as sent.
    std::string target;
    // In the order received.
    HeaderList headers;
    std::string body;
    // The connection's number, counted from 1 in the order of acceptance.
    uint32_t connection = 0;

    // The first header of that name (case ignored), or empty.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
    // The target up to "?".
    std::string Path() const;
    // The target after "?", or empty.
    std::string Query() const;
};

struct Reply
{
    enum class Mode
    {
        // Headers and the whole body.
        Complete,
        // Headers announcing the whole body, then half of it, then the
        // connection is closed.
        CutMidBody,
        // Headers, then the body one byte per trickleInterval.
        Trickle,
        // The connection is closed without an answer.
        Close,
    };

    int status = 200;
    std::string reason;
    // Sent as given, in order. Content-Length is added unless present.
    HeaderList headers;
    std::string body;
    Mode mode = Mode::Complete;
    std::chrono::milliseconds delay{0};
    std::chrono::milliseconds trickleInterval{200};
    // Close the connection after this answer.
    bool close = false;

    void AddHeader(std::string name, std::string value)
    {
        headers.emplace_back(std::move(name), std::move(value));
    }
};

using Handler = std::function<void(const Request&, Reply&)>;

// A one-shot barrier for handlers that hold an answer: Wait blocks until
// Open. Opens itself when destroyed.
class Gate
{
public:
    ~Gate() { Open(); }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // False when `timeout` passed first.
    bool Wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(30000))
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

struct ServerOptions
{
    // PEM files: the certificate chain the server presents (leaf first) and
    // its key.
    std::string certificateChainFile;
    std::string keyFile;
    // False: connections are accepted and then left alone, no TLS
    // handshake, until the server stops.
    bool handshake = true;
};

class HttpsServer
{
public:
    // Listens at once; throws std::runtime_error when it cannot.
    HttpsServer(ServerOptions options, Handler handler);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    uint16_t Port() const;
    // "127.0.0.1:<port>".
    std::string Address() const;
    // Every request answered or being answered, in order of arrival.
    std::vector<Request> Requests() const;
    uint32_t ConnectionCount() const;
    // Replaces the handler for later requests.
    void SetHandler(Handler handler);
    void Stop();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace intaro_server
