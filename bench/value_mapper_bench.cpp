// The pages' value tables: 10^6 result-code conversions (56 rows, int keys)
// and 10^6 language conversions (string keys), each against std::map::find
// and a copy over the same rows, timed in the same run. Counters
// "ratio_result_code" and "ratio_language": the tables over the maps. A
// VM-list-shaped pass (10,000 records, the ten state conversions of a row)
// against the same over std::map: counter "ratio_vm_list". The cost of one
// miss (error text, exception, default, trace line) in nanoseconds
// ("miss_ns"): with no process tracer, and over the base services with the
// plug-in folder's tracing module at trace level 0 (the level-300 line is
// filtered) and 300 (it is written).
#include <qt/common/mappers/mapper_tables.h>

#include <base_services.h>
#include <testsupport/host_fakes.h>
#include <testsupport/temp_env.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace framework::mappers;

constexpr size_t kConversions = 1000000;

// Takes the body by value, but the callers pass lambdas that capture by reference, so a sum added
// to inside the body is the caller's own. The clock is monotonic, so an adjustment of the system
// time during a run cannot distort the figure.
template <class Body> double Seconds(Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every row's key of the 0x8000004x to 0x8000007x block, and two others.
std::vector<int> ResultCodeKeys()
{
    // Find is used as the filter because it returns null for a code without a row. A gap in the
    // block is therefore left out of the keys instead of costing a miss in the timed loop.
    const auto& table = ResultCodeMapper().ToUiTable();
    std::vector<int> keys;
    // The loop counts unsigned and casts at each use, as the table's keys are ints and these codes
    // come out negative: 0x80000040 becomes -2147483584. The upper bound is included.
    for (uint32_t code = 0x80000040u; code <= 0x80000075u; ++code)
        if (table.Find(static_cast<int>(code)))
            keys.push_back(static_cast<int>(code));
    // These two keys are added without the Find filter, so both need a row in the table; otherwise
    // BM_ResultCode would time misses along with hits.
    keys.push_back(0);
    keys.push_back(static_cast<int>(0xA0010008u));
    return keys;
}

void BM_ResultCode(benchmark::State& state)
{
    const std::vector<int> keys = ResultCodeKeys();
    std::map<int, ResultCode::Type> baseline;
    // The baseline takes its values from the table itself, so both sides add up the same results
    // and differ only in how they look them up.
    for (int key : keys)
        baseline[key] = ResultCodeMapper().ToUiTable().Map(key);
    double table = 0;
    double map = 0;
    for (auto _ : state) {
        long sum = 0;
        // Both sides walk the keys in the same cyclic order and pay for the same modulo, so that
        // overhead is in both times. It pulls the ratio towards 1 but favours neither side.
        table += Seconds([&] {
            for (size_t i = 0; i < kConversions; ++i)
                sum += ToUiResultCode(keys[i % keys.size()]);
        });
        map += Seconds([&] {
            for (size_t i = 0; i < kConversions; ++i) {
                const auto found = baseline.find(keys[i % keys.size()]);
                // There is no check against end(): each key looked up here was put into the
                // baseline above. A key added to one and not to the other would make this
                // undefined behaviour.
                const ResultCode::Type copy = found->second;
                sum += copy;
            }
        });
        // The sum has no meaning of its own. Handing it to the library keeps the compiler from
        // dropping both loops as dead code.
        benchmark::DoNotOptimize(sum);
    }
    // Both totals cover the same iterations, so no division by their number is needed: 30 ms
    // against 60 ms gives 0.5, the table taking half the map's time. The time the library itself
    // reports covers both sides together.
    state.counters["ratio_result_code"] = table / map;
}
BENCHMARK(BM_ResultCode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Language(benchmark::State& state)
{
    // The keys are built before the timing starts, so constructing the strings is not part of a
    // conversion's cost. With six keys, each is looked up 166,666 or 166,667 times in a pass.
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
                // As in BM_ResultCode, the lookup cannot fail, because the baseline was filled
                // from these same keys.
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
            // The code lies inside the block that ResultCodeKeys scans, and the benchmark depends
            // on the table having no row for it. If a row were added, this loop would measure hits
            // and another code would have to be chosen, here and in BM_MissWithTracer.
            for (size_t i = 0; i < kMisses; ++i)
                sum += ToUiResultCode(static_cast<int>(0x80000047u));
        });
        benchmark::DoNotOptimize(sum);
    }
    // Total seconds become nanoseconds for one miss: three iterations of 10,000 misses make
    // 30,000, so 0.3 s in total gives 10,000 ns. The cast makes the product a floating-point one.
    state.counters["miss_ns"] = seconds * 1e9 / (state.iterations() * double(kMisses));
}
BENCHMARK(BM_Miss)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MissWithTracer(benchmark::State& state)
{
    constexpr size_t kMisses = 10000;
    // Declared first, so it is destroyed last: the folder outlives the environment service and the
    // base services that are given a trace path inside it.
    testsupport::TempFolder folder;
    const hosttest::ScopedEnvironmentService environment;
    framework::services::BaseServicesSettings settings;
    // Widens byte by byte, each char becoming one UTF-16 unit. That is right for ASCII paths only,
    // as a multi-byte UTF-8 character would turn into several units.
    const auto wide = [](const std::string& text) {
        return pyx::string16_t(std::u16string(text.begin(), text.end()).c_str());
    };
    settings.tracerModulePath = wide(VZM_PLUGIN_DIR "/probe_services.so");
    settings.serviceManagerModulePath = wide(VZM_PLUGIN_DIR "/brixel.so");
    settings.keyValueModulePath = wide("/nonexistent/pair_vault.so");
    // The level comes from the Arg values of the registration, so the function runs once with 0
    // and once with 300.
    settings.traceLevel = static_cast<uint32_t>(state.range(0));
    settings.traceFilePath = wide(folder.Path() + "/trace.");
    // Starting the services stays outside the timed body, so the counter holds only the misses.
    framework::services::InitBaseServices(settings);
    double seconds = 0;
    for (auto _ : state) {
        long sum = 0;
        seconds += Seconds([&] {
            for (size_t i = 0; i < kMisses; ++i)
                sum += ToUiResultCode(static_cast<int>(0x80000047u));
        });
        benchmark::DoNotOptimize(sum);
    }
    // Frees the services while the folder and the environment service still exist, and before the
    // next run of this function initialises them again with another level.
    framework::services::FreeBaseServices();
    state.counters["miss_ns"] = seconds * 1e9 / (state.iterations() * double(kMisses));
}
BENCHMARK(BM_MissWithTracer)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3);

// The rows of `table` among the keys 0-15, as a std::map; their keys are
// added to `keys`.
template <class Product, class Ui>
std::map<Product, Ui> MapOf(const framework::ValueMapper<Product, Ui>& table,
                            std::vector<Product>& keys)
{
    // Find is asked instead of Map, so a number without a row is skipped. Rows with keys of 16 and
    // above are not seen. The keys are appended in ascending order to whatever the vector already
    // holds: rows for 0, 1 and 3 add exactly those three.
    std::map<Product, Ui> map;
    for (int raw = 0; raw < 16; ++raw) {
        const auto key = static_cast<Product>(raw);
        if (const Ui* value = table.Find(key)) {
            map.emplace(key, *value);
            keys.push_back(key);
        }
    }
    return map;
}

// The product states of one VM-list row.
struct VmRow
{
    // BM_VmListPass fills this struct with a positional braced list, so the order of the members
    // has to match the order of the values there.
    services::PowerState::Type power;
    services::ProtectionState::Type protection;
    services::PlatformType::Type platform;
    services::VmType::Type vmType;
    services::ProtectionProfileType::Type profile;
    services::AvailabilityStatus::Type availability;
    services::NetworkAvailabilityStatus::Type networkAvailability;
    services::NetworkProtectionStatus::Type networkStatus;
    services::NetworkProtectionMode::Type networkMode;
    services::NsxProtectableStatus::Type nsx;
};

void BM_VmListPass(benchmark::State& state)
{
    constexpr size_t kRows = 10000;
    std::vector<services::PowerState::Type> power;
    std::vector<services::ProtectionState::Type> protection;
    std::vector<services::PlatformType::Type> platform;
    std::vector<services::VmType::Type> vmType;
    std::vector<services::ProtectionProfileType::Type> profile;
    std::vector<services::AvailabilityStatus::Type> availability;
    std::vector<services::NetworkAvailabilityStatus::Type> networkAvailability;
    std::vector<services::NetworkProtectionStatus::Type> networkStatus;
    std::vector<services::NetworkProtectionMode::Type> networkMode;
    std::vector<services::NsxProtectableStatus::Type> nsx;
    // Each call also fills the vector passed as its second argument. All ten calls must come
    // before the rows are built, since the vectors' sizes are the divisors there; a table without
    // a row among the scanned keys would mean a modulo by zero.
    const auto powerMap = MapOf(PowerStateMapper().ToUiTable(), power);
    const auto protectionMap = MapOf(ProtectionStateMapper().ToUiTable(), protection);
    const auto platformMap = MapOf(PlatformTypeMapper().ToUiTable(), platform);
    const auto vmTypeMap = MapOf(VmTypeMapper().ToUiTable(), vmType);
    const auto profileMap = MapOf(ProtectionProfileTypeMapper().ToUiTable(), profile);
    const auto availabilityMap = MapOf(AvailabilityStatusMapper().ToUiTable(), availability);
    const auto networkAvailabilityMap =
        MapOf(NetworkAvailabilityStatusMapper().ToUiTable(), networkAvailability);
    const auto networkStatusMap = MapOf(NetworkProtectionStatusMapper().ToUiTable(), networkStatus);
    const auto networkModeMap = MapOf(NetworkProtectionModeMapper().ToUiTable(), networkMode);
    const auto nsxMap = MapOf(NsxProtectableStatusMapper().ToUiTable(), nsx);
    std::vector<VmRow> rows;
    // Dividing the index by a different number for each column makes the states change at
    // different rates, so the rows mix them. Row 46, for example, takes entries 46, 23, 15, 9, 6,
    // 4, 3, 2, 2 and 2, each modulo the size of its vector.
    for (size_t i = 0; i < kRows; ++i)
        rows.push_back({power[i % power.size()], protection[(i / 2) % protection.size()],
                        platform[(i / 3) % platform.size()], vmType[(i / 5) % vmType.size()],
                        profile[(i / 7) % profile.size()],
                        availability[(i / 11) % availability.size()],
                        networkAvailability[(i / 13) % networkAvailability.size()],
                        networkStatus[(i / 17) % networkStatus.size()],
                        networkMode[(i / 19) % networkMode.size()], nsx[(i / 23) % nsx.size()]});

    double table = 0;
    double map = 0;
    for (auto _ : state) {
        long sum = 0;
        // One pass makes 100,000 conversions, ten for each of the 10,000 rows. The rows are read
        // in place, so no copying is timed.
        table += Seconds([&] {
            for (const VmRow& row : rows)
                sum += ToUiPowerState(row.power) + ToUiProtectionState(row.protection) +
                       ToUiPlatformType(row.platform) + ToUiVmType(row.vmType) +
                       ToUiProtectionProfileType(row.profile) +
                       ToUiAvailabilityStatus(row.availability) +
                       ToUiNetworkAvailabilityStatus(row.networkAvailability) +
                       ToUiNetworkProtectionStatus(row.networkStatus) +
                       ToUiNetworkProtectionMode(row.networkMode) +
                       ToUiNsxProtectableStatus(row.nsx);
        });
        // The iterators are dereferenced unchecked, which holds because the rows contain only keys
        // that MapOf put into these maps.
        map += Seconds([&] {
            for (const VmRow& row : rows)
                sum += powerMap.find(row.power)->second +
                       protectionMap.find(row.protection)->second +
                       platformMap.find(row.platform)->second + vmTypeMap.find(row.vmType)->second +
                       profileMap.find(row.profile)->second +
                       availabilityMap.find(row.availability)->second +
                       networkAvailabilityMap.find(row.networkAvailability)->second +
                       networkStatusMap.find(row.networkStatus)->second +
                       networkModeMap.find(row.networkMode)->second + nsxMap.find(row.nsx)->second;
        });
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ratio_vm_list"] = table / map;
}
// A pass here is a tenth of the conversions of the single-table benchmarks, and more iterations
// are run to add up.
BENCHMARK(BM_VmListPass)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
