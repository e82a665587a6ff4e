// A page's modified-state question on a file-exclusion profile: IsDiffer of
// two equal FileFilterProfiles with 10,000 paths (the descriptor-driven
// comparison the profiles use), against a hand-written == of the same two
// structures, timed in the same run. The comparison runs over the base
// services with the plug-in folder's tracing module and the real schema
// modules. Counter "ratio": IsDiffer's time over the =='s.
#include <testsupport/host_fakes.h>

#include <base_services.h>
#include <framework/profile/profile.h>
#include <profile_store_schema/structures.h>

#include <pyx/iserviceregistry.h>
#include <pyx/objclient.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>
#include <testsupport/temp_env.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

namespace ps = vzm::profile_store;

constexpr size_t kPaths = 10000;
// IsDiffer and the == each run this often between two clock readings, which makes the cost of
// reading the clock small beside the work. The per-comparison counters divide by it again.
constexpr int kComparisons = 20;

// Widens byte by byte, so only ASCII comes out right. The string is built from c_str() and
// therefore ends at the first null character.
pyx::string16_t Wide(const std::string& text)
{
    return pyx::string16_t(std::u16string(text.begin(), text.end()).c_str());
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "profile_differ_bench: %s\n", what);
    std::exit(1);
}

// Has no memory barrier of its own, so the bodies must keep their results in use, as the
// differences counter does below.
template <class Body> double Seconds(Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Must stay above SameItems: the structure lives in another namespace, so argument-dependent
// lookup would not find this operator when the template is instantiated. The flag is compared
// first because it is cheaper than the string.
bool operator==(const ps::FileFilterPath& a, const ps::FileFilterPath& b)
{
    return a.isRecursive == b.isRecursive && a.path == b.path;
}

template <class T>
bool SameItems(const pyx::types::vector_t<T>& a, const pyx::types::vector_t<T>& b)
{
    // Unequal sizes end the comparison here, which also keeps b[i] in range in the loop.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

bool operator==(const ps::FileFilterProfile& a, const ps::FileFilterProfile& b)
{
    // The two flags are tested before the vectors, so a difference in them costs no string
    // comparison. For equal profiles all three vectors are walked to the end.
    return a.isExtensionsExcluded == b.isExtensionsExcluded &&
           a.isCaseSensitive == b.isCaseSensitive && SameItems(a.extensions, b.extensions) &&
           SameItems(a.paths, b.paths) && SameItems(a.excludeMasks, b.excludeMasks);
}

ps::FileFilterProfile Exclusions()
{
    ps::FileFilterProfile filter;
    filter.extensions.push_back(u"tmp");
    filter.extensions.push_back(u"log");
    filter.excludeMasks.push_back(u"*.bak");
    for (size_t i = 0; i < kPaths; ++i) {
        const std::string path = "/srv/data/share-" + std::to_string(i) + "/cache";
        // Every third path is recursive: 3 gives true and 4 gives false with
        // /srv/data/share-4/cache.
        filter.paths.push_back({i % 3 == 0, Wide(path)});
    }
    return filter;
}

void BM_IsDiffer(benchmark::State& state)
{
    testsupport::TempFolder folder;
    testsupport::MetaInfoRegistry registry;
    const hosttest::ScopedEnvironmentService environment;
    framework::services::BaseServicesSettings settings;
    settings.tracerModulePath = Wide(VZM_PLUGIN_DIR "/probe_services.so");
    settings.serviceManagerModulePath = Wide(VZM_PLUGIN_DIR "/brixel.so");
    // There is no file at this path, so the services run without a key-value module.
    settings.keyValueModulePath = Wide("/nonexistent/pair_vault.so");
    settings.traceLevel = 0;
    settings.traceFilePath = Wide(folder.Path() + "/trace.");
    framework::services::InitBaseServices(settings);
    // The call returns a text that names a failure; an empty one means that the schema modules
    // were registered.
    if (!testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, registry).empty())
        Fail("a schema module cannot be loaded");
    const pyx::iid_t iid = pyx::IMetaInfoProvider::IID;
    // The two pointers &iid and &iid + 1 delimit a range of one interface id. The number 0x7E57
    // identifies this registration and must be the same in UnregisterService below. The registry
    // is a local object, so it has to be unregistered before this function returns.
    pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator())
        ->RegisterService(0x7E57u, &iid, &iid + 1, static_cast<pyx::IMetaInfoProvider*>(&registry));
    {
        // The inner block destroys the profile and the described copy before the registry is
        // unregistered and the base services are freed, since both are built on type descriptions
        // from there.
        const ps::FileFilterProfile filter = Exclusions();
        framework::CProfile<ps::FileFilterProfile> profile(filter,
                                                           framework::FieldsDescriptionPtr());
        // A second structure with equal contents at its own address, so the comparison has to look
        // at the members.
        const pyx::anydescrptr_holder_t<void> other = framework::detail::MakeDescribedCopy(
            &filter, pyx::SerObjId_Unqualified<ps::FileFilterProfile>::eIID);
        // Both references point at the structures that IsDiffer is given, so the two timings read
        // the same memory.
        const auto& lv = *static_cast<const ps::FileFilterProfile*>(profile.GetStructure().get());
        const auto& rv = *static_cast<const ps::FileFilterProfile*>(other.get());
        // Checked once before timing: a difference would let either comparison stop early, and the
        // ratio would mean nothing.
        if (profile.IsDiffer(profile.GetStructure(), other) || !(lv == rv))
            Fail("the two profiles differ");

        double differ = 0;
        double native = 0;
        for (auto _ : state) {
            int differences = 0;
            differ += Seconds([&] {
                for (int i = 0; i < kComparisons; ++i)
                    differences += profile.IsDiffer(profile.GetStructure(), other) ? 1 : 0;
            });
            native += Seconds([&] {
                for (int i = 0; i < kComparisons; ++i) {
                    // Giving the address away makes the compiler assume that the structure may
                    // have changed, so it cannot compute the == once and reuse the answer for all
                    // 20 passes.
                    benchmark::DoNotOptimize(&lv);
                    differences += lv == rv ? 0 : 1;
                }
            });
            benchmark::DoNotOptimize(differences);
        }
        state.counters["ratio"] = differ / native;
        // Microseconds for a single comparison: 10 iterations of 20 comparisons divide the total
        // by 200.
        state.counters["is_differ_us"] = differ * 1e6 / (double(state.iterations()) * kComparisons);
        state.counters["native_us"] = native * 1e6 / (double(state.iterations()) * kComparisons);
    }
    pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator())->UnregisterService(0x7E57u);
    framework::services::FreeBaseServices();
}
// A fixed iteration count avoids trial runs that search for one, each of which would start and
// free the base services again.
BENCHMARK(BM_IsDiffer)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
