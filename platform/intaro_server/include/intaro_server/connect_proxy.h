// An HTTP proxy for tests, on 127.0.0.1 and an ephemeral port, that opens
// CONNECT tunnels and can demand Basic proxy credentials (answered 407
// with "Proxy-Authenticate: Basic", and the connection closed).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace intaro_server {

class ConnectProxy
{
public:
    // Empty user: no credentials asked. Throws std::runtime_error when it
    // cannot listen.
    ConnectProxy(std::string user = std::string(), std::string password = std::string());
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    uint16_t Port() const;
    // Every CONNECT request's head, as received.
    std::vector<std::string> Requests() const;
    // How many tunnels were opened.
    uint32_t Tunnels() const;
    void Stop();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace intaro_server
