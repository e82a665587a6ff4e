// The GUI facade's GetInventory of one vCenter at its maxima (45,000 VMs)
// served by the stand-in server in five batches over loopback TLS with gzip,
// up to the one commit into the store, against the client's polls and
// parses of the same five batches alone, measured in the same run ("ratio"
// > 1: the whole build is slower than its polls; at 2 the store's and the
// facade's part are half of the whole; "ours_ms" and "baseline_ms" the
// two times).
#include "gui_facade_impl.h"
#include "support/inventory_road.h"

#include <testsupport/http_credentials.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;
using pyx::objptr_t;
constexpr size_t kBatches = 5;

// The objects of one whole first batch, dealt into `count` batches of about
// the same number of objects, versions "1" to "count".
std::vector<std::string> Split(const std::string& whole, size_t count)
{
    const std::string open = "<addObjects>", close = "</addObjects>";
    const size_t begin = whole.find(open) + open.size();
    const size_t end = whole.find(close);
    std::vector<size_t> starts;
    for (size_t at = whole.find("<object ", begin); at != std::string::npos && at < end;
         at = whole.find("<object ", at + 1))
        starts.push_back(at);
    starts.push_back(end);
    std::vector<std::string> batches;
    const size_t objects = starts.size() - 1;
    for (size_t i = 0; i < count; ++i) {
        const size_t from = starts[objects * i / count];
        const size_t to = starts[objects * (i + 1) / count];
        batches.push_back("<updates version=\"" + std::to_string(i + 1) +
                          "\" moreDataAvailable=\"" + (i + 1 < count ? "true" : "false") +
                          "\"><addObjects>" + whole.substr(from, to - from) +
                          "</addObjects><modifyObjects/><removeObjects/></updates>");
    }
    return batches;
}

std::vector<std::string> Versions(size_t count)
{
    std::vector<std::string> versions;
    for (size_t i = 0; i < count; ++i)
        versions.push_back(std::to_string(i + 1));
    return versions;
}

struct Road : bench::InventoryRoad
{
    using Facade = pyx::Object<vzm::vcenter::facade::VcGuiFacadeImpl, pyx::LocatorObjectFactory>;

    Road()
        : InventoryRoad(
              Split(intaro_server::GenerateFirstBatch(intaro_server::InventoryShape(), "0", false),
                    kBatches),
              Versions(kBatches))
    {
        store.tracer.SetMaxLevel(300);
        for (uint32_t id : {network_services::kBasicAuthorizationTypeId,
                            network_services::kNtlmAuthorizationTypeId,
                            network_services::kDomainAuthorizationTypeId})
            store.registry.Register(testsupport::CredentialsDescriptor(id));
    }

    // The anchor: a client of the same settings polls the five batches and
    // parses them, nothing more.
    double PollsAlone(size_t& objects)
    {
        const Synchronizer synchronizer = OpenSynchronizer();
        const auto start = Clock::now();
        pyx::types::string8_t version;
        objects = 0;
        for (bool more = true; more;) {
            vzm::ObjectUpdates batch;
            synchronizer.client->PollInventorySync(synchronizer.id, version, batch);
            objects += batch.addObjects.size();
            version = batch.version;
            more = batch.moreDataAvailable;
        }
        return Seconds(start);
    }
};

void BM_GetInventory(benchmark::State& state)
{
    Road road;
    Road::Facade* created = nullptr;
    Road::Facade::CreateObject(&road.store.locator, &created);
    objptr_t<vzm::vcenter::facade::IVcGuiFacade> facade;
    facade.Attach(static_cast<vzm::vcenter::facade::IVcGuiFacade*>(created));
    vzm::vcenter::facade::VcFacadeSettings settings;
    settings.address = road.intaro->Address().c_str();
    settings.uuid = "vc-1";
    settings.infoProvider = 2;
    objptr_t<vzm::vcenter::facade::IVcFacadeConstruct> construct;
    facade->QueryInterface(vzm::vcenter::facade::IVcFacadeConstruct::IID, construct.Ref());
    construct->Construct(&settings);
    pyx::types::vector_t<vzm::InfrastructureListItem> list;
    if (PYX_FAILED(facade->GetInfrastructureList(list)) || list.empty()) {
        state.SkipWithError("no infrastructure");
        return;
    }
    vzm::InfrastructureInfo info;
    facade->GetInfrastructureInfo(list[0], info);

    double ours = 0, baseline = 0;
    size_t objects = 0, polled = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        objptr_t<vzm::inventory::IInventory> inventory;
        if (PYX_FAILED(facade->GetInventory(list[0], info, inventory.Ref()))) {
            state.SkipWithError(road.store.tracer.LastText().c_str());
            return;
        }
        ours += Seconds(start);
        pyx::types::vector_t<pyx::types::string8_t> ids;
        inventory->GetAllMobIds(ids);
        objects = ids.size();
        baseline += road.PollsAlone(polled);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["baseline_ms"] = baseline / n * 1e3;
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["polled_objects"] = static_cast<double>(polled);
    state.counters["batches"] = static_cast<double>(kBatches);
}
BENCHMARK(BM_GetInventory)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
