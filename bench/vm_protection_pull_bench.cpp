// A pull of the VM protection information: the server's list of the 1,024
// VMs of one SVM host, 10% of them changed since the last pull, merged into
// the cache with its change events, against the same merge on a plain
// std::unordered_map keyed by mob id, measured in the same run ("ratio" > 1:
// the pull is slower). Also reports the time of the 1,024 events that the
// outdated state raises when a pull fails 15 minutes after the last good one.
#include "facade_clock.h"
#include <testsupport/vm_protection_fixture.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using vzm::VmProtectionInfo;

constexpr int kVms = 1024;
constexpr int kChangedEvery = 10; // one VM in ten changes between pulls
constexpr uint64_t kMinute = 60ull * 10000000ull;

std::atomic<uint64_t> g_now{130000000000000000ull};
uint64_t ManualNow()
{
    return g_now.load();
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<VmProtectionInfo> ServerList()
{
    std::vector<VmProtectionInfo> list;
    for (int i = 0; i < kVms; ++i) {
        VmProtectionInfo info = vmprotection::Vm(("vm-" + std::to_string(i)).c_str(), 1000);
        info.vmState = 2;
        info.osInfo = "Guest OS";
        info.protectionStartedTimestamp = pyx::datetime_t(500);
        info.tenantId.set(u"tenant");
        list.push_back(info);
    }
    return list;
}

// Moves every tenth record's times forward, a different tenth each round.
void Change(std::vector<VmProtectionInfo>& list, int round)
{
    for (int i = round % kChangedEvery; i < kVms; i += kChangedEvery) {
        const uint64_t next = list[i].lastProtectionTimestamp.GetValue() + 1;
        list[i].lastProtectionTimestamp = pyx::datetime_t(next);
        list[i].lastFullScanCompletedTimestamp = pyx::datetime_t(next);
    }
}

// The anchor: the same list merged into a std::unordered_map, the changed
// ids collected.
double MapMerge(std::unordered_map<std::string, VmProtectionInfo>& cache,
                const std::vector<VmProtectionInfo>& received, size_t& changed)
{
    const auto start = Clock::now();
    std::vector<std::string> ids;
    for (const VmProtectionInfo& info : received) {
        std::string key(info.id.c_str(), info.id.size());
        auto found = cache.find(key);
        if (found == cache.end()) {
            cache.emplace(key, info);
            ids.push_back(std::move(key));
            continue;
        }
        VmProtectionInfo& target = found->second;
        int32_t mask = 0;
        vzm::MergeProtectionInfo(info, target, &mask, false);
        if (mask != 0)
            ids.push_back(std::move(key));
    }
    changed = ids.size();
    benchmark::DoNotOptimize(ids.data());
    return Seconds(start);
}

void BM_PullUpdates(benchmark::State& state)
{
    vzm::vcenter::facade::SetFacadeClock(&ManualNow);
    {
        vmprotection::Environment env(kVms);
        env.services.tracer.SetMaxLevel(300);
        if (!env.ok || !env.Create()) {
            state.SkipWithError("the environment did not start");
            return;
        }
        std::vector<VmProtectionInfo> list = ServerList();
        env.ServerList(list);
        env.control->ForcePullUpdates();
        std::unordered_map<std::string, VmProtectionInfo> map;
        size_t changed = 0;
        MapMerge(map, list, changed);
        env.events.Take();

        double ours = 0, baseline = 0;
        int round = 0;
        for (auto _ : state) {
            Change(list, round++);
            env.ServerList(list);
            const auto start = Clock::now();
            env.control->ForcePullUpdates();
            ours += Seconds(start);
            baseline += MapMerge(map, list, changed);
        }
        state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
        state.counters["events_per_pull"] =
            static_cast<double>(env.events.Take().size()) / static_cast<double>(round ? round : 1);
        state.counters["changed"] = static_cast<double>(changed);

        // A failed pull 15 minutes after the last good one: 1,024 events.
        g_now += 15 * kMinute;
        env.ServerList({}, pyx::eAccessDenied);
        const auto start = Clock::now();
        env.control->ForcePullUpdates();
        state.counters["outdated_events_us"] = Seconds(start) * 1e6;
        state.counters["outdated_events"] = static_cast<double>(env.events.Take().size());
        env.Close();
    }
    vzm::vcenter::facade::SetFacadeClock(nullptr);
}
BENCHMARK(BM_PullUpdates)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
