// The pages' value tables: 10^6 result-code conversions (56 rows, int keys)
// and 10^6 language conversions (string keys), each against std::map::find
// and a copy over the same rows, timed in the same run. Counters
// "ratio_result_code" and "ratio_language": the tables over the maps. A
// third benchmark reports the cost of one miss (error text, exception,
// default) with no process tracer, in nanoseconds ("miss_ns").
#include <qt/common/mappers/mapper_tables.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace framework::mappers;

constexpr size_t kConversions = 1000000;

template <class Body> double Seconds(Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every row's key of the 0x8000004x to 0x8000007x block, and two others.
std::vector<int> ResultCodeKeys()
{
    const auto& table = ResultCodeMapper().ToUiTable();
    std::vector<int> keys;
    for (uint32_t code = 0x80000040u; code <= 0x80000075u; ++code)
        if (table.Find(static_cast<int>(code)))
            keys.push_back(static_cast<int>(code));
    keys.push_back(0);
    keys.push_back(static_cast<int>(0xA0010008u));
    return keys;
}

void BM_ResultCode(benchmark::State& state)
{
    const std::vector<int> keys = ResultCodeKeys();
    std::map<int, ResultCode::Type> baseline;
    for (int key : keys)
        baseline[key] = ResultCodeMapper().ToUiTable().Map(key);
    double table = 0;
    double map = 0;
    for (auto _ : state) {
        long sum = 0;
        table += Seconds([&] {
            for (size_t i = 0; i < kConversions; ++i)
                sum += ToUiResultCode(keys[i % keys.size()]);
        });
        map += Seconds([&] {
            for (size_t i = 0; i < kConversions; ++i) {
                const auto found = baseline.find(keys[i % keys.size()]);
                const ResultCode::Type copy = found->second;
                sum += copy;
            }
        });
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ratio_result_code"] = table / map;
}
BENCHMARK(BM_ResultCode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Language(benchmark::State& state)
{
    const std::vector<LanguageCode> keys = {LanguageCode("ru"),      LanguageCode("en"),
                                            LanguageCode("de"),      LanguageCode("fr"),
                                            LanguageCode("zh-Hans"), LanguageCode("ja")};
    std::map<LanguageCode, LanguageType::Type> baseline;
    for (const LanguageCode& key : keys)
        baseline[key] = LanguageTypeMapper().ToUiTable().Map(key);
    double table = 0;
    double map = 0;
    for (auto _ : state) {
        long sum = 0;
        table += Seconds([&] {
            for (size_t i = 0; i < kConversions; ++i)
                sum += ToUiLanguageType(keys[i % keys.size()]);
        });
        map += Seconds([&] {
            for (size_t i = 0; i < kConversions; ++i) {
                const auto found = baseline.find(keys[i % keys.size()]);
                const LanguageType::Type copy = found->second;
                sum += copy;
            }
        });
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ratio_language"] = table / map;
}
BENCHMARK(BM_Language)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Miss(benchmark::State& state)
{
    constexpr size_t kMisses = 10000;
    double seconds = 0;
    for (auto _ : state) {
        long sum = 0;
        seconds += Seconds([&] {
            for (size_t i = 0; i < kMisses; ++i)
                sum += ToUiResultCode(static_cast<int>(0x80000047u));
        });
        benchmark::DoNotOptimize(sum);
    }
    state.counters["miss_ns"] = seconds * 1e9 / (state.iterations() * double(kMisses));
}
BENCHMARK(BM_Miss)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
