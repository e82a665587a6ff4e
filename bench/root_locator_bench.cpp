// Interface lookups through the root service locator against a baseline
// lookup table guarded by std::shared_mutex: 50 registered services with 3
// interface ids each, half of the lookups by service id 0 (the smallest key)
// and half by exact key, from 1 and from 8 threads. Every iteration runs the
// load once on each and reports the ratio of their times ("ratio" > 1: the
// root locator is slower).
#include "root_service_locator.h"
#include <testsupport/host_fakes.h>

#include <pyx/iserviceregistry.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kServices = 50;
constexpr uint32_t kIidsPerService = 3;
constexpr int kLookupsPerThread = 20000;

pyx::iid_t IidOf(uint32_t service, uint32_t index)
{
    return 0x1000u + service * kIidsPerService + index;
}

// The baseline: the same entries in an ordered map under a reader-writer
// mutex, the service counted under the lock as the registry does.
class SharedMutexTable
{
public:
    void Add(pyx::iid_t iid, uint32_t key, pyx::IObject* object) { m_entries[{iid, key}] = object; }
    pyx::result_t GetInterface(pyx::iid_t iid, uint32_t serviceId, void** out)
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        auto found =
            serviceId == 0 ? m_entries.lower_bound({iid, 0}) : m_entries.find({iid, serviceId});
        if (found == m_entries.end() || found->first.first != iid)
            return pyx::eInterfaceNotSupported;
        return found->second->QueryInterface(iid, out);
    }

private:
    std::shared_mutex m_mutex;
    std::map<std::pair<pyx::iid_t, uint32_t>, pyx::IObject*> m_entries;
};

// Runs the load on `threads` threads; the time from the common start to the
// last thread's end, in seconds.
template <class Lookup> double RunLoad(int threads, Lookup lookup)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            uint32_t found = 0;
            for (int i = 0; i < kLookupsPerThread; ++i) {
                const uint32_t n = static_cast<uint32_t>(i * 7 + t);
                const uint32_t service = n % kServices;
                const pyx::iid_t iid = IidOf(service, (n / kServices) % kIidsPerService);
                void* out = nullptr;
                if (PYX_SUCCEEDED(lookup(iid, (n & 1) ? service + 1 : 0, &out))) {
                    static_cast<pyx::IObject*>(out)->Release();
                    ++found;
                }
            }
            if (found != static_cast<uint32_t>(kLookupsPerThread))
                std::abort();
        });
    while (ready.load() != threads)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread& worker : workers)
        worker.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RootLocatorVsSharedMutexMap(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const hosttest::ScopedEnvironmentService environment;
    framework::services::BaseServicesSettings settings;
    // Any loadable module stands for the tracing module: no tracer is needed.
    settings.tracerModulePath = u"libm.so.6";
    pyx::objptr_t<framework::services::RootServiceLocator> root(
        new framework::services::RootServiceLocator(settings));
    pyx::IServiceLocator* locator = root->GetServiceLocator();

    std::vector<hosttest::AnyInterfaceService> services(kServices);
    SharedMutexTable table;
    {
        void* out = nullptr;
        if (PYX_FAILED(locator->GetInterface(pyx::IServiceRegistry::IID, 0, &out)))
            throw std::runtime_error("no service registry");
        pyx::objptr_t<pyx::IServiceRegistry> registry;
        registry.Attach(static_cast<pyx::IServiceRegistry*>(out));
        for (uint32_t s = 0; s < kServices; ++s) {
            const pyx::iid_t iids[kIidsPerService] = {IidOf(s, 0), IidOf(s, 1), IidOf(s, 2)};
            registry->RegisterService(s + 1, iids, iids + kIidsPerService, &services[s]);
            for (pyx::iid_t iid : iids)
                table.Add(iid, s + 1, &services[s]);
        }
    }

    double rootSeconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state) {
        const double measured =
            RunLoad(threads, [locator](pyx::iid_t iid, uint32_t id, void** out) {
                return locator->GetInterface(iid, id, out);
            });
        const double baseline = RunLoad(threads, [&table](pyx::iid_t iid, uint32_t id, void** out) {
            return table.GetInterface(iid, id, out);
        });
        rootSeconds += measured;
        baselineSeconds += baseline;
        state.SetIterationTime(measured);
    }
    const double lookups = static_cast<double>(threads) * kLookupsPerThread;
    const double runs = static_cast<double>(state.iterations());
    state.counters["root_ns_per_lookup"] = rootSeconds / runs / lookups * 1e9;
    state.counters["shared_mutex_ns_per_lookup"] = baselineSeconds / runs / lookups * 1e9;
    state.counters["ratio"] = baselineSeconds > 0 ? rootSeconds / baselineSeconds : 0;

    root->ReleaseMembers();
    root.reset();
}

BENCHMARK(BM_RootLocatorVsSharedMutexMap)
    ->Arg(1)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
