// B2a and B4: the committed inventory of one vCenter at its maxima (45,000
// VMs, about 51,750 objects), each against zlib inflate plus a pugixml parse
// of the same batch, measured in the same run.
//   B2a: ProcessUpdates of the already-read first batch up to the commit.
//   B4:  BuildNew plus Commit of the same records through the
//        object-information updater.
//   B2b: the whole road, the client's poll of the first batch from the
//        stand-in up to the committed inventory; with it the peak of the
//        process heap above its level before the poll, against the size of
//        the decoded answer (peak_ratio); poll_ms is the poll's share.
//   B3:  a 1% delta on that inventory (450 VMs modified, 25 added, 25
//        removed, 5 moved), poll plus ProcessUpdates, against B2b.
#include "object_info_updater.h"
#include "support/inventory_road.h"
#include "vzm_server_handler.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <malloc.h>

namespace {

using bench::Clock;
using bench::Seconds;
using pyx::objptr_t;

std::string Inflate(const std::string& gz)
{
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    std::string out;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    stream.avail_in = static_cast<uInt>(gz.size());
    int code = Z_OK;
    while (code == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        code = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return out;
}

// The anchor: inflate and parse the batch's bytes.
double Baseline(const std::string& gz, benchmark::State& state)
{
    const auto start = Clock::now();
    const std::string text = Inflate(gz);
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size()))
        state.SkipWithError("pugixml refused the batch");
    benchmark::DoNotOptimize(document.first_child());
    return Seconds(start);
}

// The first batch of the stand-in's vCenter, as text and as its gzip answer.
struct FirstBatch
{
    const std::string xml =
        intaro_server::GenerateFirstBatch(intaro_server::InventoryShape(), "1", false);
    const std::string gz = intaro_server::Gzip(xml, 6);
};

// The store, the handler's services and the first batch read by the client
// from the stand-in.
struct Road : FirstBatch, bench::InventoryRoad
{
    Road() : InventoryRoad({xml}, {"1"}), sync(OpenSynchronizer())
    {
        sync.client->PollInventorySync(sync.id, pyx::types::string8_t(), batch);
    }

    Synchronizer sync; // released before the road
    vzm::ObjectUpdates batch;
};

void BM_ProcessFirstBatch(benchmark::State& state)
{
    Road road;
    road.store.tracer.SetMaxLevel(300);
    using Handler = pyx::Object<vzm::VzmServerHandler, pyx::LocatorObjectFactory>;
    double ours = 0, baseline = 0;
    size_t objects = 0;
    for (auto _ : state) {
        Handler* handler = nullptr;
        Handler::CreateObject(&road.store.locator, &handler);
        const auto start = Clock::now();
        objptr_t<vzm::inventory::IInventory> inventory;
        handler->ProcessUpdates(road.batch, road.sync.info, true, inventory.Ref());
        ours += Seconds(start);
        pyx::types::vector_t<pyx::types::string8_t> ids;
        inventory->GetAllMobIds(ids);
        objects = ids.size();
        handler->Release();
        baseline += Baseline(road.gz, state);
    }
    state.counters["ratio_b2a"] = baseline > 0 ? ours / baseline : 0;
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["xml_mb"] = static_cast<double>(road.xml.size()) / (1 << 20);
}
BENCHMARK(BM_ProcessFirstBatch)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_UpdaterBuildNew(benchmark::State& state)
{
    Road road;
    road.store.tracer.SetMaxLevel(300);
    using Handler = pyx::Object<vzm::VzmServerHandler, pyx::LocatorObjectFactory>;
    Handler* handler = nullptr;
    Handler::CreateObject(&road.store.locator, &handler);
    objptr_t<vzm::inventory::IInventory> inventory;
    handler->ProcessUpdates(road.batch, road.sync.info, true, inventory.Ref());
    handler->Release();

    // The same records, the root's first.
    using Records = vzm::vcenter::IVcObjectInfoUpdaterTransaction::Records;
    Records records;
    pyx::types::string8_t root;
    inventory->GetRootMobId(root);
    pyx::types::vector_t<pyx::types::string8_t> ids;
    inventory->GetAllMobIds(ids);
    auto read = [&](const pyx::types::string8_t& id) {
        vzm::vcenter_facade_detail::InfoHolder record;
        vzm::vcenter_facade_detail::GetObjectData(
            inventory.get(), id, vzm::vcenter_facade_detail::kObjectDataPropId, record);
        records.push_back({id, record});
    };
    read(root);
    for (const auto& id : ids)
        if (!(id == root))
            read(id);

    using Updater = pyx::Object<vzm::vcenter::ObjectInfoUpdater, pyx::LocatorObjectFactory>;
    Updater* updater = nullptr;
    Updater::CreateObject(&road.store.locator, &updater);
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        Records copy = records;
        objptr_t<vzm::vcenter::IVcObjectInfoUpdaterTransaction> transaction;
        updater->CreateTransaction(transaction.Ref());
        const auto start = Clock::now();
        if (PYX_FAILED(transaction->BuildNew(root, copy)) || PYX_FAILED(transaction->Commit()))
            state.SkipWithError("the build failed");
        ours += Seconds(start);
        baseline += Baseline(road.gz, state);
    }
    updater->Release();
    state.counters["ratio_b4"] = baseline > 0 ? ours / baseline : 0;
    state.counters["records"] = static_cast<double>(records.size());
}
BENCHMARK(BM_UpdaterBuildNew)->Unit(benchmark::kMillisecond)->Iterations(2);

// The peak of the process heap (glibc's arena and mmapped blocks) while a
// scope runs, sampled every 2 ms on a thread of its own.
class HeapPeak
{
public:
    HeapPeak() : m_base(Now()), m_peak(m_base), m_thread([this] { Sample(); }) {}
    ~HeapPeak() { Stop(); }
    // The peak above the level at construction, in bytes.
    int64_t Stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
        return std::max<int64_t>(m_peak.load() - m_base, 0);
    }

private:
    static int64_t Now()
    {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<int64_t>(info.uordblks + info.hblkhd);
    }
    void Sample()
    {
        while (!m_stop) {
            const int64_t now = Now();
            if (now > m_peak)
                m_peak = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    const int64_t m_base;
    std::atomic<int64_t> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_WholeRoadAndOnePercentDelta(benchmark::State& state)
{
    Road road;
    road.store.tracer.SetMaxLevel(300);
    using Handler = pyx::Object<vzm::VzmServerHandler, pyx::LocatorObjectFactory>;
    double full = 0, delta = 0, baseline = 0, poll = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        Handler* handler = nullptr;
        Handler::CreateObject(&road.store.locator, &handler);
        objptr_t<vzm::inventory::IInventory> inventory;
        {
            vzm::ObjectUpdates batch;
            const auto start = Clock::now();
            road.sync.client->PollInventorySync(road.sync.id, pyx::types::string8_t(), batch);
            poll += Seconds(start);
            handler->ProcessUpdates(std::move(batch), road.sync.info, true, inventory.Ref());
            full += Seconds(start);
        }
        if (!inventory) {
            state.SkipWithError("the first batch built nothing");
            handler->Release();
            return;
        }
        const std::string next =
            bench::OnePercentDelta(inventory.get(), intaro_server::InventoryShape().vms);
        if (next.empty()) {
            state.SkipWithError("no VM records to build the delta from");
            handler->Release();
            return;
        }
        road.intaro->SetInventoryBatches("vc-1", {road.xml, next}, {"1", "2"});
        inventory.reset();
        {
            vzm::ObjectUpdates batch;
            const auto start = Clock::now();
            road.sync.client->PollInventorySync(road.sync.id, pyx::types::string8_t("1"), batch);
            objptr_t<vzm::inventory::IInventory> updated;
            handler->ProcessUpdates(std::move(batch), road.sync.info, false, updated.Ref());
            delta += Seconds(start);
            if (!updated)
                state.SkipWithError("the delta committed nothing");
        }
        handler->Release();
        road.intaro->SetInventoryBatches("vc-1", {road.xml}, {"1"});
        baseline += Baseline(road.gz, state);
    }
    // The peak in a pass of its own: sampling the heap takes the allocator's
    // locks, which would slow the timed passes.
    {
        Handler* handler = nullptr;
        Handler::CreateObject(&road.store.locator, &handler);
        objptr_t<vzm::inventory::IInventory> inventory;
        vzm::ObjectUpdates batch;
        HeapPeak heap;
        road.sync.client->PollInventorySync(road.sync.id, pyx::types::string8_t(), batch);
        handler->ProcessUpdates(std::move(batch), road.sync.info, true, inventory.Ref());
        batch = vzm::ObjectUpdates();
        peak = heap.Stop();
        handler->Release();
    }
    state.counters["ratio_b2b"] = baseline > 0 ? full / baseline : 0;
    state.counters["ratio_b3"] = full > 0 ? delta / full : 0;
    state.counters["peak_ratio"] = static_cast<double>(peak) / static_cast<double>(road.xml.size());
    state.counters["b2b_ms"] = full * 1000 / state.iterations();
    state.counters["b3_ms"] = delta * 1000 / state.iterations();
    state.counters["poll_ms"] = poll * 1000 / state.iterations();
}
BENCHMARK(BM_WholeRoadAndOnePercentDelta)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
