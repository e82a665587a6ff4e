// Copying and comparing one large group policy through its descriptor
// (SerializerBase::CopyStruct, CompareStruct, with vzm_policy_schema,
// profile_store_schema and vzm_external_schema loaded) against the
// structure's own copy and a hand-written member-by-member comparison, timed
// in the same run. The policy holds 200 profiles with 10 exclusion paths
// each (2,000 paths) and 50 infrastructures of 1,000 profile assignments.
// Counter "ratio" is the descriptor walk's time over the native one's.
#include <testsupport/policy_samples.h>

#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/storage_serializer.h>

#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using vzm::VzmPolicy;

const policy_samples::Sizes kSizes{200, 10, 50, 1000};

struct Fixture
{
    Fixture() : serializer(new pyx::StorageSerializer(&services.locator))
    {
        const std::string failed =
            testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, services.registry);
        if (!failed.empty()) {
            std::fprintf(stderr, "cannot load %s\n", failed.c_str());
            std::exit(1);
        }
        services.registry.GetMetaInfo(pyx::SerObjId_Unqualified<VzmPolicy>::eIID, &entry);
        policy_samples::FillPolicy(source, kSizes);
    }

    testsupport::SerializationServices services;
    pyx::objptr_t<pyx::StorageSerializer> serializer;
    const pyx::SerObjDescriptorEntry* entry = nullptr;
    VzmPolicy source;
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

template <class F> double Seconds(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(benchmark::State& state, double descriptor, double native)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["descriptor_ms"] = descriptor / n * 1e3;
    state.counters["native_ms"] = native / n * 1e3;
    state.counters["ratio"] = descriptor / native;
}

// Into a new policy: the copy constructor against default construction
// followed by the descriptor walk.
void BM_CopyIntoNewPolicy(benchmark::State& state)
{
    Fixture& f = TheFixture();
    double descriptor = 0;
    double native = 0;
    for (auto _ : state) {
        native += Seconds([&] {
            VzmPolicy copy(f.source);
            benchmark::DoNotOptimize(&copy);
        });
        descriptor += Seconds([&] {
            VzmPolicy copy;
            if (f.serializer->CopyStruct(f.entry, &f.source, &copy) != pyx::sOK)
                state.SkipWithError("CopyStruct failed");
            benchmark::DoNotOptimize(&copy);
        });
    }
    Report(state, descriptor, native);
}
BENCHMARK(BM_CopyIntoNewPolicy)->Unit(benchmark::kMillisecond);

// Over a policy of the same shape: assignment against the walk.
void BM_CopyOverPolicy(benchmark::State& state)
{
    Fixture& f = TheFixture();
    VzmPolicy target(f.source);
    double descriptor = 0;
    double native = 0;
    for (auto _ : state) {
        native += Seconds([&] { target = f.source; });
        descriptor += Seconds([&] {
            if (f.serializer->CopyStruct(f.entry, &f.source, &target) != pyx::sOK)
                state.SkipWithError("CopyStruct failed");
        });
    }
    Report(state, descriptor, native);
}
BENCHMARK(BM_CopyOverPolicy)->Unit(benchmark::kMillisecond);

// Equal policies, so that every member is looked at.
void BM_CompareEqualPolicies(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const VzmPolicy copy(f.source);
    double descriptor = 0;
    double native = 0;
    for (auto _ : state) {
        bool same = true;
        native += Seconds([&] { same = same && policy_samples::Same(f.source, copy); });
        descriptor += Seconds([&] {
            same = same && f.serializer->CompareStruct(f.entry, &f.source, &copy) == pyx::sOK;
        });
        if (!same)
            state.SkipWithError("policies differ");
        benchmark::DoNotOptimize(same);
    }
    Report(state, descriptor, native);
}
BENCHMARK(BM_CompareEqualPolicies)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
