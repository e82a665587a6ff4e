// B1: one full first batch of the inventory synchronizer (45,000 VMs,
// gzip level 6) fetched from the local integration-server stand-in over
// TLS, decoded and parsed through the host XML storage by the REST
// transport, against zlib's inflate plus a pugixml parse of the same
// compressed bytes, in the same run.
// Counters: "ratio_b1", the transport's time over the baseline's;
// "peak_ratio", the transport's peak heap over the baseline's; "xml_mb" and
// "gzip_mb", the sizes. Targets: bench/targets.txt.
#include "rest_client.h"

#include <intaro_server/https_server.h>
#include <intaro_server/intaro_server.h>
#include <network_services/http_client.h>
#include <pyx_host/xml_services.h>

#include <pyx/xml_storage.h>
#include <testsupport/meta_info.h>
#include <testsupport/test_certificates.h>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace {

// Heap in use and its peak: operator new and pugixml's allocations (the
// host XML storage is pugixml too).
std::atomic<int64_t> g_inUse{0};
// Only goes up while code runs, through the compare-exchange in Counted. ResetPeak is the one
// place that lowers it, which starts a new measurement.
std::atomic<int64_t> g_peak{0};

// Keeps the requested size in a 16-byte header before the block, since neither delete nor
// pugixml's free callback has to hand the size back. A request for 100 bytes mallocs 116, adds 100
// to the count and returns the address 16 past the start. The header is 16 bytes rather than 8 so
// that malloc's alignment carries over to the returned pointer.
void* Counted(std::size_t size)
{
    void* block = std::malloc(size + 16);
    if (!block)
        return nullptr;
    *static_cast<std::size_t*>(block) = size;
    const int64_t now = g_inUse += static_cast<int64_t>(size);
    int64_t peak = g_peak.load();
    // A failed exchange reloads the peak, so the loop ends as soon as this thread has stored its
    // total or another has stored one at least as high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + 16;
}

// Takes only pointers that Counted returned, or null: it steps back 16 bytes to find the size and
// the address that malloc gave.
void Uncounted(void* block)
{
    if (!block)
        return;
    char* start = static_cast<char*>(block) - 16;
    g_inUse -= static_cast<int64_t>(*reinterpret_cast<std::size_t*>(start));
    std::free(start);
}

// Starts from the heap in use, not from zero, because what is already held stays held during the
// next measurement.
void ResetPeak()
{
    g_peak = g_inUse.load();
}
int64_t PeakAbove(int64_t base)
{
    return g_peak.load() - base;
}

// The decoding half of the baseline. The string grows by appending, so its reallocations count
// towards the baseline's peak, while zlib's own state comes from malloc and is not counted.
std::string Inflate(const std::string& gz)
{
    z_stream stream{};
    // 15 is the largest window, 32 KB; adding 16 makes zlib expect a gzip header and trailer
    // instead of its own.
    inflateInit2(&stream, 15 + 16);
    std::string out;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    stream.avail_in = static_cast<uInt>(gz.size());
    int code = Z_OK;
    // All input is offered at once, so each pass only empties the output buffer. The end of the
    // stream or an error leaves the loop.
    while (code == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        code = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return out;
}

void BM_FetchFirstBatch(benchmark::State& state)
{
    const testsupport::TestCertificates& certificates = testsupport::TestCertificates::Shared();
    setenv(network_services::kExtraCaFileVariable, certificates.CaFile().c_str(), 1);
    const std::string xml =
        intaro_server::GenerateFirstBatch(intaro_server::InventoryShape(), "1", false);
    const std::string gz = intaro_server::Gzip(xml, 6);

    intaro_server::ServerOptions tls;
    tls.certificateChainFile = certificates.ChainFile(testsupport::TestCertificates::kLeaf);
    tls.keyFile = certificates.KeyFile(testsupport::TestCertificates::kLeaf);
    // The handler holds the compressed batch by reference, so the string is declared before the
    // server and outlives it. Compression happened once, outside the timing.
    intaro_server::HttpsServer server(
        tls, [&gz](const intaro_server::Request&, intaro_server::Reply& reply) {
            reply.AddHeader("Content-Type", intaro_server::kXmlMediaType);
            reply.AddHeader("Content-Encoding", "gzip");
            reply.body = gz;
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

    double ours = 0, baseline = 0;
    int64_t oursPeak = 0, baselinePeak = 0;
    for (auto _ : state) {
        // The counters cover the whole process, so allocations by other threads during the fetch
        // count as well.
        int64_t base = g_inUse.load();
        ResetPeak();
        auto start = std::chrono::steady_clock::now();
        {
            vzm::RestResponse response;
            transport->SendRequest(u"im/vsphere/vc-1/inventorySync/sync-1", response);
            if (!response.root || response.root.GetChildCount() != 3)
                state.SkipWithError("the batch was not parsed");
            benchmark::DoNotOptimize(response.root.GetStorage());
            // Time and peak are both taken while the response is alive, so freeing the tree is not
            // timed.
            ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            oursPeak = std::max(oursPeak, PeakAbove(base));
        }

        // A fresh base keeps memory that the transport still holds out of the baseline's figure.
        base = g_inUse.load();
        ResetPeak();
        start = std::chrono::steady_clock::now();
        {
            // The text outlives the parse, and load_buffer works on a copy of it, so this peak
            // includes the text, the copy and the tree.
            const std::string text = Inflate(gz);
            pugi::xml_document document;
            if (!document.load_buffer(text.data(), text.size()))
                state.SkipWithError("pugixml refused the batch");
            benchmark::DoNotOptimize(document.first_child());
            baseline +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            baselinePeak = std::max(baselinePeak, PeakAbove(base));
        }
    }
    // Times are sums over all iterations, while the peaks are the highest of any one.
    state.counters["ratio_b1"] = baseline > 0 ? ours / baseline : 0;
    state.counters["peak_ratio"] =
        baselinePeak > 0 ? static_cast<double>(oursPeak) / static_cast<double>(baselinePeak) : 0;
    state.counters["xml_mb"] = static_cast<double>(xml.size()) / (1 << 20);
    state.counters["gzip_mb"] = static_cast<double>(gz.size()) / (1 << 20);
    state.counters["peak_mb"] = static_cast<double>(oursPeak) / (1 << 20);
}
BENCHMARK(BM_FetchFirstBatch)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The replacements stand outside the unnamed namespace to take effect for the whole program. Each
// form of new here needs its delete to go through Uncounted, as the pointer is not the one malloc
// returned.
void* operator new(std::size_t size)
{
    if (void* block = Counted(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* block = Counted(size))
        return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Counted(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Counted(size);
}
void operator delete(void* block) noexcept
{
    Uncounted(block);
}
void operator delete[](void* block) noexcept
{
    Uncounted(block);
}
// The size argument is not needed, because the header already holds it.
void operator delete(void* block, std::size_t) noexcept
{
    Uncounted(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    Uncounted(block);
}

int main(int argc, char** argv)
{
    // Has to run before pugixml allocates anything: a block from its default allocator has no
    // header for Uncounted to read.
    pugi::set_memory_management_functions(&Counted, &Uncounted);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
