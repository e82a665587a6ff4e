// The HTTPS stand-in under ThreadSanitizer: stopping while the accept thread
// waits in accept, and while clients are still connecting.
#include <intaro_server/https_server.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace {

intaro_server::ServerOptions Plain()
{
    // No handshake: the test needs the listener, not TLS.
    intaro_server::ServerOptions options;
    options.handshake = false;
    return options;
}

void ConnectOnce(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::close(fd);
}

TEST(HttpsServerTsan, StopsWhileTheAcceptThreadWaits)
{
    for (int round = 0; round < 20; ++round) {
        intaro_server::HttpsServer server(
            Plain(), [](const intaro_server::Request&, intaro_server::Reply&) {});
        EXPECT_NE(server.Port(), 0);
        server.Stop();
        server.Stop(); // a second stop does nothing
    }
}

TEST(HttpsServerTsan, StopsWhileClientsConnect)
{
    intaro_server::HttpsServer server(Plain(),
                                      [](const intaro_server::Request&, intaro_server::Reply&) {});
    const uint16_t port = server.Port();
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([port] {
            for (int j = 0; j < 20; ++j)
                ConnectOnce(port);
        });
    ConnectOnce(port);
    server.Stop();
    for (std::thread& client : clients)
        client.join();
    EXPECT_GE(server.ConnectionCount(), 1u);
}

} // namespace
