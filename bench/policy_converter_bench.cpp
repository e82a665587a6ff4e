// The policy converter's load of a version-8 policy (the folder-path step,
// on the copy that the conversion works on) against one plain copy of the
// same policy, timed in the same run. The policy holds 100 profiles, each
// with 1,000 folder paths and 1,000 masks; half of the paths are wildcard
// paths as an older console wrote them, and a tenth of those are already
// among the masks. Counter "ratio" is the conversion's time over the copy's.
#include "default_av_settings_provider_impl.h"
#include "default_vzm_policy_provider_impl.h"
#include "vzm_policy_converter_impl.h"

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/memory_text_catalog.h>
#include <testsupport/recording_tracer.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using vzm::VzmPolicy;

// The main profile counts as one of these: serial 0 fills mainProfile and serials 1 to 99 become
// named profiles.
constexpr int kProfiles = 100;
constexpr int kPaths = 1000;
constexpr int kMasks = 1000;

// Widens byte by byte without decoding, so the result is right for ASCII input only, which is all
// the callers here pass.
pyx::types::string16_t Text(const std::string& text)
{
    return pyx::types::string16_t(text.begin(), text.end());
}

// The serial becomes part of each path and mask, so no two profiles share a text. The masks go in
// first, and some of the paths then repeat them.
void FillProfile(vzm::profile_store::ProfileSettings& profile, int serial)
{
    auto& filter = profile.fileFilter;
    const std::string base = "c:\\data\\profile" + std::to_string(serial) + "\\";
    for (int i = 0; i < kMasks; ++i)
        filter.excludeMasks.push_back(Text(base + "*.ext" + std::to_string(i)));
    for (int i = 0; i < kPaths; ++i) {
        vzm::profile_store::FileFilterPath path;
        path.isRecursive = true;
        if (i % 2 == 0) {
            // A plain folder without a wildcard. These 500 even-numbered paths are the ones that
            // must still be in paths after the conversion.
            path.path = Text(base + "folder" + std::to_string(i));
        } else if (i % 20 == 1) {
            // For i = 21 in profile 0 this gives c:\data\profile0\*.ext21, exactly the mask that
            // the first loop added at 21. It needs kMasks to stay above the highest such index,
            // 981; otherwise the path would be a new mask and not a duplicate.
            path.path = Text(base + "*.ext" + std::to_string(i)); // already a mask
        } else {
            path.path = Text(base + "logs" + std::to_string(i) + "\\*.log");
        }
        filter.paths.push_back(std::move(path));
    }
}

struct Fixture
{
    using Converter = pyx::Object<vzm::VzmPolicyConverterImpl, pyx::LocatorObjectFactory>;
    using Provider = pyx::Object<vzm::DefaultVzmPolicyProviderImpl, pyx::LocatorObjectFactory>;
    using AvSettings =
        pyx::Object<vzm::profile_store::DefaultAvSettingsProviderImpl, pyx::LocatorObjectFactory>;

    Fixture()
    {
        tracer.SetMaxLevel(700); // no per-path detail records
        // The allocator and the tracer are served before the first CreateObject, because each
        // creation is handed this locator. The default providers and the text catalog follow
        // before the converter is created.
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
        AvSettings* av = nullptr;
        Provider* provider = nullptr;
        if (AvSettings::CreateObject(&locator, &av) != pyx::sOK ||
            Provider::CreateObject(&locator, &provider) != pyx::sOK)
            Fail("cannot create the default providers");
        locator.Serve(vzm::profile_store::IDefaultAvSettingsProvider::IID,
                      static_cast<vzm::profile_store::IDefaultAvSettingsProvider*>(av));
        locator.Serve(vzm::IDefaultVzmPolicyProvider::IID,
                      static_cast<vzm::IDefaultVzmPolicyProvider*>(provider));
        // The references from CreateObject are given back here, so from now on the providers live
        // by what the locator holds.
        av->Release();
        provider->Release();
        dictionary.texts[u"ROOT_PROFILE_NAME"] = u"Main profile";
        dictionary.texts[u"CORRECT_FOLDER_PATHS_FILE_EXCLUSION_SETTINGS"] =
            u"Profile %PROFILE_NAME%: folders moved to the masks.";
        catalogs.dictionaries[u"vzm_policy_converter"] = &dictionary;
        locator.Serve(vzm::ITextCatalogProvider::IID, &catalogs);
        Converter* created = nullptr;
        if (Converter::CreateObject(&locator, &created) != pyx::sOK)
            Fail("cannot create the converter");
        converter = created;
        created->Release();

        source.version = 8;
        FillProfile(source.protectionPolicy.profiles.mainProfile, 0);
        // Starts at 1 because serial 0 is the main profile. The ids p1 to p99 are therefore
        // distinct.
        for (int i = 1; i < kProfiles; ++i) {
            vzm::profile_store::Profile profile;
            profile.id = pyx::types::string8_t(("p" + std::to_string(i)).c_str());
            profile.name = Text("Profile " + std::to_string(i));
            FillProfile(profile, i);
            source.protectionPolicy.profiles.profiles.push_back(std::move(profile));
        }
    }
    [[noreturn]] static void Fail(const char* what)
    {
        std::fprintf(stderr, "%s\n", what);
        std::exit(1);
    }

    // Members are destroyed in reverse order, so source and converter go first, while the locator,
    // the catalogs, the tracer and the allocator still exist. Keep the services declared above the
    // objects that use them.
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::MemoryTextCatalog dictionary;
    testsupport::MemoryTextCatalogProvider catalogs;
    testsupport::FakeLocator locator;
    pyx::objptr_t<vzm::IVzmPolicyConverter> converter;
    VzmPolicy source;
};

// Built on the first call, outside the timed sections, and kept until the program ends. The
// benchmark function may be entered several times and finds the same unmodified source each time.
Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// The clock covers everything inside work, including the destructors of its locals. ClobberMemory
// makes the compiler finish pending writes to memory before the clock is read again.
template <class F> double Seconds(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_NormalizeOnLoadAgainstACopy(benchmark::State& state)
{
    Fixture& f = TheFixture();
    double conversion = 0;
    double copy = 0;
    for (auto _ : state) {
        copy += Seconds([&] {
            // The copy is destroyed inside the lambda, so the baseline is one copy plus its
            // destruction.
            VzmPolicy copied(f.source);
            benchmark::DoNotOptimize(&copied);
        });
        // The upgrade changes the policy in place, so every iteration needs a fresh version-8
        // copy; a second call on the same object would start from an already converted one.
        VzmPolicy policy(f.source); // the caller's policy, not timed
        pyx::types::vector_t<pyx::types::string16_t> messages;
        conversion += Seconds([&] {
            if (f.converter->UpgradePolicyWithMessages(policy, messages) != pyx::sOK)
                state.SkipWithError("conversion failed");
        });
        // Every profile holds wildcard paths, so one message per profile is expected, 100 in all.
        // In the main profile the 500 plain folders must remain out of 1,000 paths.
        if (messages.size() != static_cast<uint32_t>(kProfiles) ||
            policy.protectionPolicy.profiles.mainProfile.fileFilter.paths.size() != kPaths / 2)
            state.SkipWithError("unexpected conversion result");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["conversion_ms"] = conversion / n * 1e3;
    state.counters["copy_ms"] = copy / n * 1e3;
    state.counters["ratio"] = conversion / copy;
}
BENCHMARK(BM_NormalizeOnLoadAgainstACopy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
