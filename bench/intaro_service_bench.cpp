// The console's inventory load through the Intaro service against the GUI
// facade's own inventory build, measured in the same run over the same
// integration-server stand-in: one vCenter at its maxima (45,000 VMs) of
// which 20 resource pools belong to tenants.
//   ours:     LoadInventoryAsynk on a fresh service, up to its signal (the
//             facade's build, the removal of the tenants' pools, the NSX
//             data and the saved login);
//   baseline: GetInventory on a fresh facade.
// Counter ratio = ours / baseline (target: bench/targets.txt).
#include <testsupport/intaro_road.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Populate(testsupport::IntaroRoad& road)
{
    intaro_server::InfrastructureEntry entry;
    entry.id = "vc-1";
    entry.name = "vCenter one";
    entry.serverId = "srv-1";
    road.intaro->AddInfrastructure(entry);
    road.intaro->SetInventoryBatches(
        "vc-1", {intaro_server::GenerateFirstBatch(intaro_server::InventoryShape(), "1", false)},
        {"1"});
    // Child pools of the generated clusters; each holds its share of VMs.
    std::string mappings = "<mappings version=\"9\"><changes><addMapping>";
    for (int p = 0; p < 20; ++p)
        mappings += "<mapping vWdxId=\"w" + std::to_string(p) + "\" vWdxName=\"Tenant " +
                    std::to_string(p) + "\"><resourcePool>resgroup-" + std::to_string(101 + p * 7) +
                    "</resourcePool></mapping>";
    mappings += "</addMapping></changes></mappings>";
    road.intaro->SetMappings("vc-1", mappings);
}

double LoadThroughService(testsupport::IntaroRoad& road)
{
    std::mutex mutex;
    std::condition_variable done;
    int result = 1;
    const auto service = road.CreateService();
    service->GetInfrastructureListLoadedSignal().connect(
        [&](int answer, const services::intaro::InfrastructureDataList&) {
            std::lock_guard<std::mutex> lock(mutex);
            result = answer;
            done.notify_all();
        });
    const auto start = Clock::now();
    if (service->LoadInventoryAsynk(road.Login(), "vc-1") != 0)
        return -1;
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [&] { return result != 1; });
    const double seconds = Seconds(start);
    return result == 0 ? seconds : -1;
}

double BuildThroughFacade(testsupport::IntaroRoad& road)
{
    pyx::objptr_t<vzm::vcenter::facade::IVcGuiFacade> facade;
    if (PYX_FAILED(road.CreateFacade(facade.Ref())))
        return -1;
    const auto settings = services::intaro::MakeVcFacadeSettings(road.Login());
    pyx::objptr_t<vzm::vcenter::facade::IVcFacadeConstruct> construct;
    if (PYX_FAILED(facade->QueryInterface(vzm::vcenter::facade::IVcFacadeConstruct::IID,
                                          construct.Ref())) ||
        PYX_FAILED(construct->Construct(&settings)))
        return -1;
    const auto start = Clock::now();
    pyx::types::vector_t<vzm::InfrastructureListItem> list;
    vzm::InfrastructureInfo info;
    pyx::objptr_t<vzm::inventory::IInventory> inventory;
    if (PYX_FAILED(facade->GetInfrastructureList(list)) || list.empty() ||
        PYX_FAILED(facade->GetInfrastructureInfo(list[0], info)) ||
        PYX_FAILED(facade->GetInventory(list[0], info, inventory.Ref())))
        return -1;
    return Seconds(start);
}

void BM_LoadInventoryAsynk(benchmark::State& state)
{
    testsupport::IntaroRoad road;
    Populate(road);
    double ours = 0;
    double baseline = 0;
    for (auto _ : state) {
        const double b = BuildThroughFacade(road);
        const double o = LoadThroughService(road);
        if (b < 0 || o < 0) {
            state.SkipWithError("a load failed");
            return;
        }
        baseline += b;
        ours += o;
    }
    state.counters["baseline_ms"] = baseline * 1000 / state.iterations();
    state.counters["ours_ms"] = ours * 1000 / state.iterations();
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_LoadInventoryAsynk)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
