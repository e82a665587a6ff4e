// Reading a parameter-tree file whose root holds one container of 200,000
// bool entries (about 5 MB), against a file of the same entries spread over
// 200 containers of 1,000, in the same run. Counter "ratio" is the time of
// the one large container over the time of the small ones: the same bytes
// and the same values, so a reader whose cost per entry does not grow with
// the container reads both alike (ratio near 1), while a reader that
// searches the container on every add is slower by the container's size.
#include <console/params_file.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kEntries = 200000;
constexpr int kSmallContainer = 1000;

std::string EntryLine(int i)
{
    char line[64];
    std::snprintf(line, sizeof line, "    \"flag%06d\": bool %s\n", i, i % 3 ? "true" : "false");
    return line;
}

// One container of kEntries entries below the root.
std::string OneLargeContainer()
{
    std::string text = "VDPARAMS 1\n{\n  \"all\": params {\n";
    for (int i = 0; i < kEntries; ++i)
        text += EntryLine(i);
    text += "  }\n}\n";
    return text;
}

// The same entries in containers of kSmallContainer below the root.
std::string ManySmallContainers()
{
    std::string text = "VDPARAMS 1\n{\n";
    for (int i = 0; i < kEntries; ++i) {
        if (i % kSmallContainer == 0) {
            char head[64];
            std::snprintf(head, sizeof head, "  \"part%03d\": params {\n", i / kSmallContainer);
            text += head;
        }
        text += EntryLine(i);
        if (i % kSmallContainer == kSmallContainer - 1)
            text += "  }\n";
    }
    text += "}\n";
    return text;
}

double ReadSeconds(const std::string& text)
{
    const auto start = std::chrono::steady_clock::now();
    VDSTD::CAutoPtr<VDPAR::Params> read(VDPAR::ReadParamsText(text));
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(read.get());
    return std::chrono::duration<double>(end - start).count();
}

void BM_ReadOneLargeContainer(benchmark::State& state)
{
    const std::string large = OneLargeContainer();
    const std::string small = ManySmallContainers();
    double largeSeconds = 0;
    double smallSeconds = 0;
    for (auto _ : state) {
        largeSeconds += ReadSeconds(large);
        smallSeconds += ReadSeconds(small);
    }
    state.counters["ratio"] = largeSeconds / smallSeconds;
    state.counters["large_ms"] = 1000 * largeSeconds / double(state.iterations());
    state.counters["small_ms"] = 1000 * smallSeconds / double(state.iterations());
    state.counters["MB"] = double(large.size()) / 1e6;
}
BENCHMARK(BM_ReadOneLargeContainer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
