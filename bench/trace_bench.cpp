// A trace statement whose level the tracer filters out, against a baseline
// timed in the same run: an empty (not inlined) function call, or a relaxed
// atomic load. Such a statement only asks the tracer for a record and formats
// nothing. Counter "ratio" is the statement's time over the baseline's.
#include <pyx/trace.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>

namespace {

constexpr int kBatch = 100000;

// Refuses every level above its limit, as a process tracer set to errors
// only does.
class FilteringTracer final : public pyx::ITracer
{
public:
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    pyx::result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = nullptr;
        return static_cast<pyx::result_t>(0x80000001u);
    }
    // Not inlined, even where the compiler guesses the tracer's type: a
    // process tracer lives in another module.
    __attribute__((noinline)) pyx::result_t BeginRecord(uint32_t level, pyx::detail::TraceRecord*,
                                                        uint32_t) override
    {
        if (level > m_maxLevel.load(std::memory_order_relaxed))
            return 1; // filtered: no record
        // The benchmark traces only above the limit; records are not kept.
        return static_cast<pyx::result_t>(0x80000042u);
    }
    pyx::result_t CommitRecord(char*, uint32_t) override { return 0; }

private:
    std::atomic<uint32_t> m_maxLevel{pyx::trace_level::Error};
};

FilteringTracer g_tracer;
pyx::ITracer* g_tracerPointer = &g_tracer;
std::atomic<uint32_t> g_word{0};

__attribute__((noinline)) void EmptyCall(int value)
{
    benchmark::DoNotOptimize(value);
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double TimeFilteredTraces(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) {
        pyx::ITracer* tracer = g_tracerPointer;
        benchmark::DoNotOptimize(tracer);
        const bool written = pyx::detail::TraceLine(tracer, pyx::trace_level::Debug, "Opening ",
                                                    path, " with mode ", i, std::hex, 42u);
        benchmark::DoNotOptimize(written);
    }
    return Seconds(start);
}

double TimeEmptyCalls()
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i)
        EmptyCall(i);
    return Seconds(start);
}

double TimeRelaxedLoads()
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i)
        benchmark::DoNotOptimize(g_word.load(std::memory_order_relaxed));
    return Seconds(start);
}

// Arg 0: baseline an empty function call; 1: a relaxed atomic load.
void BM_FilteredTraceStatement(benchmark::State& state)
{
    const std::string path = "/var/lib/vezmir/settings.dat";
    double trace = 0;
    double baseline = 0;
    for (auto _ : state) {
        trace += TimeFilteredTraces(path);
        baseline += state.range(0) == 0 ? TimeEmptyCalls() : TimeRelaxedLoads();
    }
    const double statements = static_cast<double>(state.iterations()) * kBatch;
    state.counters["trace_ns"] = trace / statements * 1e9;
    state.counters["baseline_ns"] = baseline / statements * 1e9;
    state.counters["ratio"] = trace / baseline;
}
BENCHMARK(BM_FilteredTraceStatement)->ArgName("baseline")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
