// Appending 10^6 UTF-16 units to the framework string against
// std::u16string, both timed in the same run. Counter "ratio" is the
// framework's time over the standard string's (below 1: faster).
#include <pyx/string.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kUnits = 1000000;

template <class String> double TimeAppends(const char16_t* chunk, uint32_t chunkSize)
{
    const auto start = std::chrono::steady_clock::now();
    String s;
    if (chunkSize == 1) {
        for (uint32_t i = 0; i < kUnits; ++i)
            s.push_back(static_cast<char16_t>(u'a' + (i & 15)));
    } else {
        for (uint32_t i = 0; i < kUnits; i += chunkSize)
            s.append(chunk, chunkSize);
    }
    benchmark::DoNotOptimize(s.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Arg: units per append (1 = push_back of single units).
void BM_AppendUtf16(benchmark::State& state)
{
    const auto chunkSize = static_cast<uint32_t>(state.range(0));
    const std::vector<char16_t> chunk(chunkSize, u'x');
    double framework = 0;
    double standard = 0;
    for (auto _ : state) {
        framework += TimeAppends<pyx::types::string16_t>(chunk.data(), chunkSize);
        standard += TimeAppends<std::u16string>(chunk.data(), chunkSize);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["framework_ms"] = framework / n * 1e3;
    state.counters["std_ms"] = standard / n * 1e3;
    state.counters["ratio"] = framework / standard;
}
BENCHMARK(BM_AppendUtf16)->Arg(1)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
