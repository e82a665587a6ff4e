// The settings metadata service's IsReadOnly over 2,000 stored paths of 3 to
// 7 segments, for a mix of stored suffixes and misses, against a linear scan
// that splits each stored path and compares trailing segments, timed in the
// same run. Counter "ratio_b1": the service over the scan.
#include <settingsaccessor/settings_meta_service.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

// The number of stored paths, and of service lookups per iteration. The scan gets only a hundredth
// of the lookups, so the two sides are compared per lookup and not by total time.
constexpr size_t kStored = 2000;
constexpr size_t kLookups = 1000000;

// The reversed order puts segments at the same distance from the end at the same index in any two
// paths, so a suffix test becomes a prefix test: "a.b.c" gives {"c", "b", "a"}.
std::vector<std::u16string> Split(const std::u16string& path)
{
    std::vector<std::u16string> parts;
    services::detail::ForEachSegmentFromLast(path, [&](std::u16string_view segment) {
        parts.emplace_back(segment);
        return true;
    });
    return parts; // last segment first
}

struct Data
{
    std::vector<std::u16string> stored;
    std::vector<pyx::string16_t> queries;

    Data()
    {
        // The fixed seed makes every run use the same paths and queries, so ratios can be compared
        // between runs.
        std::mt19937 random(7);
        const auto word = [&](size_t length) {
            std::u16string text;
            for (size_t i = 0; i < length; ++i)
                text.push_back(static_cast<char16_t>(u'a' + random() % 26));
            return text;
        };
        for (size_t i = 0; i < kStored; ++i) {
            // 3 plus a remainder of 0 to 4 gives 3 to 7 segments; below, 4 plus 0 to 7 gives words
            // of 4 to 11 letters.
            const size_t segments = 3 + random() % 5;
            std::u16string path;
            for (size_t s = 0; s < segments; ++s) {
                if (s)
                    path += u".";
                path += word(4 + random() % 8);
            }
            stored.push_back(path);
        }
        // A pool of 4096 queries, prepared in advance so that building them is not timed. Both
        // sides walk it in the same order and start again at its end.
        for (size_t i = 0; i < 4096; ++i) {
            const std::u16string& base = stored[random() % stored.size()];
            std::u16string query;
            if (random() % 2) {
                // A stored suffix of 1 to all segments.
                const std::vector<std::u16string> parts = Split(base);
                const size_t take = 1 + random() % parts.size();
                // Counts down because parts is reversed. With {"c", "b", "a"} and take 2 it
                // appends "b", a dot, then "c", giving "b.c". The test comes before the decrement,
                // so the unsigned index stops correctly after 0.
                for (size_t p = take; p-- > 0;) {
                    query += parts[p];
                    if (p)
                        query += u".";
                }
            } else {
                query = base + u"." + word(5); // a miss below a stored path
            }
            queries.emplace_back(query.c_str(), query.size());
        }
    }
};

// Built on the first call and then shared, so the service and the scan see the same data.
const Data& TheData()
{
    static const Data data;
    return data;
}

// The anchor: every stored path split and compared from its end.
bool LinearIsReadOnly(const std::vector<std::vector<std::u16string>>& stored,
                      const std::u16string& query)
{
    const std::vector<std::u16string> parts = Split(query);
    for (const auto& path : stored) {
        // A query with more segments than the stored path cannot be a suffix of it. The check also
        // keeps path[i] below in range.
        if (path.size() < parts.size())
            continue;
        bool match = true;
        for (size_t i = 0; i < parts.size() && match; ++i)
            match = path[i] == parts[i];
        if (match)
            return true;
    }
    return false;
}

double SecondsOfScan(size_t lookups)
{
    const Data& data = TheData();
    std::vector<std::vector<std::u16string>> stored;
    // The stored paths are split before the clock starts; within the timed loop only the query is
    // split.
    for (const auto& path : data.stored)
        stored.push_back(Split(path));
    size_t found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < lookups; ++i) {
        const pyx::string16_t& q = data.queries[i % data.queries.size()];
        found += LinearIsReadOnly(stored, std::u16string(q.data(), q.size()));
    }
    // Keeps the compiler from dropping the lookups as unused work.
    benchmark::DoNotOptimize(found);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_IsReadOnly(benchmark::State& state)
{
    const Data& data = TheData();
    framework::FieldPathList locked;
    for (const auto& path : data.stored)
        locked.push_back(pyx::string16_t(path.c_str(), path.size()));
    const auto service =
        services::CreateSettingsMetaService(locked, framework::FieldPathList(), false);
    // The scan is slow: it is timed on a sample and scaled.
    const size_t scanSample = kLookups / 100;
    // Seconds per lookup, from 1000000 / 100 = 10000 lookups.
    const double scanPerLookup = SecondsOfScan(scanSample) / scanSample;
    double serviceSeconds = 0;
    for (auto _ : state) {
        size_t found = 0;
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < kLookups; ++i)
            found += service->IsReadOnly(data.queries[i % data.queries.size()]);
        serviceSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(found);
    }
    // The three iterations set below make 3000000 lookups, so 0.3 s in total would be 0.0000001 s
    // each. A ratio_b1 below 1 means the service is faster than the scan.
    const double servicePerLookup = serviceSeconds / (state.iterations() * double(kLookups));
    state.counters["ratio_b1"] = servicePerLookup / scanPerLookup;
    // Releases the service created above, after its last lookup.
    services::FreeSettingsMetaService();
}
BENCHMARK(BM_IsReadOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
