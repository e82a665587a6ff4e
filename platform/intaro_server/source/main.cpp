// The integration server's stand-in as a program, for manual runs with the
// console host: serves a generated vCenter until it is interrupted.
//
//   intaro_server <certificate chain PEM> <key PEM> [user password] [vms]
//
// Prints the address it listens on.
#include <intaro_server/intaro_server.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <certificate chain PEM> <key PEM> [user password] [vms]\n",
                     argv[0]);
        return 2;
    }
    intaro_server::ServerOptions tls;
    tls.certificateChainFile = argv[1];
    tls.keyFile = argv[2];
    intaro_server::IntaroOptions options;
    if (argc >= 5) {
        options.user = argv[3];
        options.password = argv[4];
    }
    intaro_server::InventoryShape shape;
    if (argc >= 6)
        shape.vms = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10));
    try {
        intaro_server::IntaroServer server(tls, options);
        intaro_server::InfrastructureEntry entry;
        entry.id = "vc-1";
        entry.name = "vcenter.example.local";
        entry.serverId = "srv-1";
        server.AddInfrastructure(entry);
        server.SetInventoryBatches("vc-1", {intaro_server::GenerateFirstBatch(shape, "1", false)},
                                   {"1"});
        std::printf("%s\n", server.Address().c_str());
        std::fflush(stdout);
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        while (!g_stop)
            pause();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "intaro_server: %s\n", e.what());
        return 1;
    }
    return 0;
}
