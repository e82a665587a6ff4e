// A gzip bomb from the local HTTPS stand-in: one XML element of 10^9 blanks
// (under 1 MB on the wire), refused by the REST transport at its default
// cap, against zlib's own inflate of the same bytes up to the same cap into
// a 64 KiB buffer, in the same run.
// Counters: "peak_mib", the process's resident peak above its size before
// the request (Linux VmHWM, reset before each request); "cap_mib", the cap;
// "peak_ratio", the peak over the cap (1 plus a small constant at most, the
// bound in bench/targets.txt);
// "ms" and "zlib_ms", the times of the refused request and of the
// baseline's inflate; "ratio", the first over the second.
#include "rest_client.h"

#include <intaro_server/https_server.h>
#include <network_services/http_client.h>
#include <pyx_host/xml_services.h>

#include <pyx/exceptions.h>
#include <pyx/xml_storage.h>
#include <testsupport/meta_info.h>
#include <testsupport/test_certificates.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr uint64_t kBlanks = 1000000000;

std::string BlankBomb()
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
    for (uint64_t left = kBlanks; left > 0;) {
        const std::size_t piece = static_cast<std::size_t>(std::min<uint64_t>(left, chunk.size()));
        pump(chunk.data(), piece, Z_NO_FLUSH);
        left -= piece;
    }
    pump("</r>", 4, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

uint64_t StatusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stoull(line.substr(field.size() + 1));
    return 0;
}

void ResetResidentPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// zlib's inflate of `gz` until `cap` bytes came out, kept in one buffer.
uint64_t InflateUpTo(const std::string& gz, uint64_t cap)
{
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    stream.avail_in = static_cast<uInt>(gz.size());
    uint64_t produced = 0;
    int code = Z_OK;
    while (code == Z_OK && produced <= cap) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        code = inflate(&stream, Z_NO_FLUSH);
        produced += sizeof buffer - stream.avail_out;
    }
    inflateEnd(&stream);
    return produced;
}

void BM_RefuseGzipBomb(benchmark::State& state)
{
    const testsupport::TestCertificates& certificates = testsupport::TestCertificates::Shared();
    setenv(network_services::kExtraCaFileVariable, certificates.CaFile().c_str(), 1);
    unsetenv(vzm::RestClientBase::kDecodedLimitVariable);
    const std::string bomb = BlankBomb();

    intaro_server::ServerOptions tls;
    tls.certificateChainFile = certificates.ChainFile(testsupport::TestCertificates::kLeaf);
    tls.keyFile = certificates.KeyFile(testsupport::TestCertificates::kLeaf);
    intaro_server::HttpsServer server(
        tls, [&bomb](const intaro_server::Request&, intaro_server::Reply& reply) {
            reply.AddHeader("Content-Type", "application/xml");
            reply.AddHeader("Content-Encoding", "gzip");
            reply.body = bomb;
        });

    testsupport::SerializationServices services;
    pyx::objptr_t<network_services::IHttpClientFactory> httpFactory;
    network_services::CreateHttpClientFactory(nullptr, httpFactory);
    services.locator.Serve(network_services::IHttpClientFactory::IID, httpFactory.get());
    pyx::objptr_t<pyx::IObject> xmlFactory;
    pyx_host::CreateXmlStorageFactory(&services.locator, xmlFactory.Ref());
    pyx::objptr_t<pyx::IXmlStreamStorageFactory> xmlStream;
    xmlFactory->QueryInterface(pyx::IXmlStreamStorageFactory::IID, xmlStream.Ref());
    services.locator.Serve(pyx::IXmlStreamStorageFactory::IID, xmlStream.get());

    vzm::RestClientSettings settings;
    settings.address = server.Address().c_str();
    pyx::objptr_t<vzm::RestClientBase> transport;
    transport.Attach(new vzm::RestClientBase(&services.locator, settings, u"api/1.0/"));
    const uint64_t cap = transport->DecodedLimit();

    double ours = 0, baseline = 0;
    uint64_t peakKb = 0;
    for (auto _ : state) {
        const uint64_t before = StatusKb("VmRSS");
        ResetResidentPeak();
        auto start = std::chrono::steady_clock::now();
        pyx::result_t code = 0;
        try {
            vzm::RestResponse response;
            transport->SendRequest(u"bomb", response);
        } catch (const pyx::ResultCodeException& refused) {
            code = refused.GetCode();
        }
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peakKb = std::max(peakKb, StatusKb("VmHWM") - before);
        if (code != pyx::eInvalidSize)
            state.SkipWithError("the bomb was not refused at the cap");

        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(InflateUpTo(bomb, cap));
        baseline += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["peak_mib"] = static_cast<double>(peakKb) / 1024;
    state.counters["cap_mib"] = static_cast<double>(cap >> 20);
    state.counters["peak_ratio"] = static_cast<double>(peakKb << 10) / static_cast<double>(cap);
    state.counters["ms"] = 1000 * ours / iterations;
    state.counters["zlib_ms"] = 1000 * baseline / iterations;
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
    state.counters["bomb_kb"] = static_cast<double>(bomb.size()) / 1024;
}
BENCHMARK(BM_RefuseGzipBomb)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
