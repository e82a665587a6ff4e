// The dictionary engine against hand-written baselines on the same texts.
//
// Formatting: 5,000 entries; 10^5 GetStringWithNamedParams calls through the
// interface over plain, case-list or plural placeholders (argument 0: 0, 1,
// 2), on 1 or 8 threads sharing one dictionary (argument 1). The baseline is
// an unordered_map look-up with "%name%" substitution and a hand-coded plural
// function, without a lock. "ratio" > 1: the dictionary is slower.
//
// First call: the first formatting of a placeholder (parsed and cached)
// against a cached call of the same entry.
//
// Loading: a 20,000-line dictionary file through GetDictionaryFromFile
// against a reader that splits lines at "=", drops the key's blanks,
// converts to UTF-16 and fills an unordered_map.
#include "text_catalog.h"
#include "text_catalog_provider_impl.h"

#include <pyx/iallocator.h>
#include <pyx/textconv.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/temp_env.h>
#include <testsupport/text.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kEntries = 5000;
// The total for all threads of a run, not for each. It should divide evenly by the thread count,
// as 8 threads make 12,500 calls each: the time per call is computed from this total.
constexpr int kCalls = 100000;

// The process heap, shared by all threads without a lock of its own.
class HeapAllocator final : public pyx::IAllocator
{
public:
    // The counts are constants because the object is a member of Services and lives as long as
    // that does. Release never reports 0, so no caller can take the object for destroyed.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        // Accepts the id 0 as well as its own. Any other id returns an error and leaves out
        // unwritten.
        if (iid != 0 && iid != pyx::IAllocator::IID)
            return pyx::eInterfaceNotSupported;
        *out = this;
        return pyx::sOK;
    }
    // A size of 0 becomes 1, since malloc(0) may return null, which would look like a failed
    // allocation.
    void* Alloc(uint32_t size) override { return std::malloc(size ? size : 1); }
    void* Realloc(void* block, uint32_t size) override
    {
        // The same rule matters more here: realloc with size 0 may free the block and return null.
        return std::realloc(block, size ? size : 1);
    }
    void Free(void* block) override { std::free(block); }
};

struct Services
{
    Services()
    {
        tracer.SetMaxLevel(300);
        tracer.AddRef();
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
    }
    // Members are destroyed in reverse order, so the locator goes before the tracer and the
    // allocator whose addresses it was given.
    HeapAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
};

using Dictionary = pyx::Object<vzm::TextCatalog, pyx::LocatorObjectFactory>;
using Provider = pyx::Object<vzm::TextCatalogProvider, pyx::LocatorObjectFactory>;

std::string Key(int i)
{
    return "key" + std::to_string(i);
}

// Entry i: plain (i % 3 == 0), case list (1) or plural (2).
std::string DictionaryText()
{
    // The rule sends the number 1 to form 0 and other numbers to form 1, the same split that
    // Anchor::Plural makes by hand.
    std::string text = "Plural-Forms{[n==1]=0;=1}\n";
    for (int i = 0; i < kEntries; ++i) {
        text += Key(i) + "=";
        // The remainder fixes the kind of an entry, and both Fixture and Calls rely on it. Key2,
        // for example, reads "%n{$0=one file;$1=$# files}% in folder 2" and with n = 17 gives "17
        // files in folder 2".
        switch (i % 3) {
        case 0:
            text += "Item %name% number " + std::to_string(i) + "\n";
            break;
        case 1:
            text += "Mode " + std::to_string(i) + ": %mode{scan=Scan;block=Block;=Other}%\n";
            break;
        default:
            text += "%n{$0=one file;$1=$# files}% in folder " + std::to_string(i) + "\n";
        }
    }
    return text;
}

// The baseline: a map of raw texts whose placeholders are bare names, with the choices compiled
// in. The map is only read once Fixture has filled it, so several threads may call Format at once
// without a lock.
struct Anchor
{
    std::unordered_map<std::u16string, std::u16string> entries;

    static std::u16string Plural(const std::u16string& n)
    {
        // Compares the text and not a number, which is enough for the values 1, 2 and 17 that
        // Calls passes.
        return n == u"1" ? std::u16string(u"one file") : n + u" files";
    }
    static std::u16string Mode(const std::u16string& value)
    {
        if (value == u"scan")
            return u"Scan";
        if (value == u"block")
            return u"Block";
        return u"Other";
    }

    // "%name%" replaced by the parameter of that name; "mode" and "n" go
    // through the hand-coded case and plural functions.
    bool Format(const std::u16string& key, const std::vector<std::u16string>& names,
                const std::vector<std::u16string>& values, std::u16string& out) const
    {
        // An unknown key returns false before out is touched, so out then still holds the result
        // of the call before.
        auto found = entries.find(key);
        if (found == entries.end())
            return false;
        const std::u16string& raw = found->second;
        out.clear();
        size_t from = 0;
        for (;;) {
            const size_t open = raw.find(u'%', from);
            if (open == std::u16string::npos)
                break;
            const size_t close = raw.find(u'%', open + 1);
            // A percent sign without a partner ends the loop, and the append after it copies the
            // sign and the rest unchanged.
            if (close == std::u16string::npos)
                break;
            out.append(raw, from, open - from);
            const std::u16string name = raw.substr(open + 1, close - open - 1);
            // Names and values are parallel lists, so values must be at least as long as names. A
            // placeholder whose name is not among them vanishes from the result.
            for (size_t i = 0; i < names.size(); ++i) {
                if (names[i] == name) {
                    out += name == u"n" ? Plural(values[i])
                                        : (name == u"mode" ? Mode(values[i]) : values[i]);
                    break;
                }
            }
            // Continues behind the closing sign. For "%n% in folder 2" with n = 17, open is 0 and
            // close is 2, "17 files" is added, and the search goes on at 3, finds nothing, and the
            // tail " in folder 2" is copied.
            from = close + 1;
        }
        out.append(raw, from, std::u16string::npos);
        return true;
    }
};

// Holds the same 5,000 entries twice, once loaded by the dictionary from a file and once in the
// baseline's map. A failure to create or load aborts the process, as no later figure would mean
// anything.
struct Fixture
{
    Fixture()
    {
        testsupport::WriteFile(folder / "bench.conf", DictionaryText());
        if (Dictionary::CreateObject(&services.locator, &dictionary) != 0 ||
            dictionary->LoadFromFile(testsupport::U16(folder / "bench.conf")) != 0)
            std::abort();
        for (int i = 0; i < kEntries; ++i) {
            const std::string key = Key(i);
            std::u16string raw;
            // Must follow the same remainders and wording as DictionaryText, with the case list
            // and the plural forms cut down to a bare %mode% and %n%. Skipping 3 characters of the
            // key leaves its number, so "key17" gives "17".
            switch (i % 3) {
            case 0:
                raw = u"Item %name% number " + std::u16string(key.begin() + 3, key.end());
                break;
            case 1:
                raw = u"Mode " + std::u16string(key.begin() + 3, key.end()) + u": %mode%";
                break;
            default:
                raw = u"%n% in folder " + std::u16string(key.begin() + 3, key.end());
            }
            anchor.entries.emplace(std::u16string(key.begin(), key.end()), raw);
        }
    }
    // The destructor body runs before the members go, so the dictionary is released while the
    // services it was created with still exist.
    ~Fixture() { dictionary->Release(); }

    Services services;
    testsupport::TempFolder folder;
    Dictionary* dictionary = nullptr;
    Anchor anchor;
};

// Built on the first call and kept until the process ends, so the large file is written and loaded
// once for all benchmarks.
Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// One prepared call in the argument types of both sides. Converting beforehand keeps the string
// conversions out of the timed loops.
struct Call
{
    pyx::string16_t key;
    std::u16string stdKey;
    pyx::types::vector_t<pyx::string16_t> names, values;
    std::vector<std::u16string> stdNames, stdValues;
};

std::vector<Call> Calls(int kind)
{
    static const char* const kValues[] = {"1", "2", "17", "scan", "block", "x"};
    std::vector<Call> calls;
    // Starting at kind and stepping by 3 picks just the entries of that kind: 1,667 calls for
    // kinds 0 and 1, and 1,666 for kind 2.
    for (int i = kind; i < kEntries; i += 3) {
        Call call;
        const std::string key = Key(i);
        call.key = testsupport::U16(key);
        call.stdKey.assign(key.begin(), key.end());
        const char* name = kind == 0 ? "name" : (kind == 1 ? "mode" : "n");
        // Plural entries take the values at 0 to 2 and case entries those at 3 to 5. Entry 7 is of
        // kind 1 and 7 / 3 is 2, so index 5 gives "x", which tests the fallback "Other".
        const std::string value = kind == 0 ? "value" : kValues[(i / 3) % 3 + (kind == 1 ? 3 : 0)];
        call.names.push_back(testsupport::U16(name));
        call.values.push_back(testsupport::U16(value));
        call.stdNames.emplace_back(name, name + std::char_traits<char>::length(name));
        call.stdValues.emplace_back(value.begin(), value.end());
        calls.push_back(std::move(call));
    }
    return calls;
}

// The span includes starting and joining the threads, equally for both sides. All threads run the
// same body object, so it must bear concurrent calls.
template <class Body> double Timed(int threads, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] { body(t, kCalls / threads); });
    for (std::thread& worker : workers)
        worker.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FormatVsAnchor(benchmark::State& state)
{
    Fixture& fixture = Shared();
    const int kind = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const std::vector<Call> calls = Calls(kind);
    vzm::ITextCatalog* dictionary = fixture.dictionary;
    // Warm the placeholder cache: the figures are those of cached calls.
    for (const Call& call : calls) {
        pyx::string16_t out;
        dictionary->GetStringWithNamedParams(call.key, out, call.names, call.values, nullptr);
    }
    double engineSeconds = 0;
    double anchorSeconds = 0;
    for (auto _ : state) {
        const double engine = Timed(threads, [&](int t, int count) {
            pyx::string16_t out;
            for (int i = 0; i < count; ++i) {
                // Each thread starts 131 calls after the one before, thread 7 at 917, so that the
                // threads do not ask for the same keys in step. The remainder wraps the index
                // within the prepared calls.
                const Call& call = calls[(i + t * 131) % calls.size()];
                dictionary->GetStringWithNamedParams(call.key, out, call.names, call.values,
                                                     nullptr);
            }
            benchmark::DoNotOptimize(out.size());
        });
        const double anchor = Timed(threads, [&](int t, int count) {
            std::u16string out;
            for (int i = 0; i < count; ++i) {
                const Call& call = calls[(i + t * 131) % calls.size()];
                fixture.anchor.Format(call.stdKey, call.stdNames, call.stdValues, out);
            }
            benchmark::DoNotOptimize(out.size());
        });
        engineSeconds += engine;
        anchorSeconds += anchor;
        // Only the dictionary's time is reported as the iteration time, so the library picks the
        // number of iterations from it and not from the baseline.
        state.SetIterationTime(engine);
    }
    const double runs = static_cast<double>(state.iterations());
    // Elapsed time over the calls of all threads. With 8 threads this is a measure of throughput,
    // not of how long one call takes: a run of 0.05 s gives 500 ns.
    state.counters["engine_ns_per_call"] = engineSeconds / runs / kCalls * 1e9;
    state.counters["anchor_ns_per_call"] = anchorSeconds / runs / kCalls * 1e9;
    state.counters["ratio"] = anchorSeconds > 0 ? engineSeconds / anchorSeconds : 0;
}

BENCHMARK(BM_FormatVsAnchor)
    ->ArgNames({"kind", "threads"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({0, 8})
    ->Args({1, 8})
    ->Args({2, 8})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The first call of a placeholder parses it; the next one finds it cached.
void BM_FirstCallVsCached(benchmark::State& state)
{
    Fixture& fixture = Shared();
    const std::string text = "Plural-Forms{[n==1]=0;=1}\nk=%n{$0=one file;$1=$# files}% here\n";
    testsupport::WriteFile(fixture.folder / "first.conf", text);
    pyx::types::vector_t<pyx::string16_t> names, values;
    names.push_back(testsupport::U16("n"));
    values.push_back(testsupport::U16("5"));
    const pyx::string16_t key = testsupport::U16("k");
    double firstSeconds = 0;
    double cachedSeconds = 0;
    for (auto _ : state) {
        // A new dictionary for each iteration, since a used one would already hold the parsed
        // placeholder. Creating and loading it stay outside both timed spans.
        Dictionary* dictionary = nullptr;
        if (Dictionary::CreateObject(&fixture.services.locator, &dictionary) != 0 ||
            dictionary->LoadFromFile(testsupport::U16(fixture.folder / "first.conf")) != 0)
            std::abort();
        pyx::string16_t out;
        auto start = std::chrono::steady_clock::now();
        dictionary->GetStringWithNamedParams(key, out, names, values, nullptr);
        const double first =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        // Same key and same parameters as the call before, so the two times differ by the work
        // that only a first call does. With n = 5 both should produce "5 files here".
        dictionary->GetStringWithNamedParams(key, out, names, values, nullptr);
        const double cached =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        dictionary->Release();
        firstSeconds += first;
        cachedSeconds += cached;
        state.SetIterationTime(first);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["first_ns"] = firstSeconds / runs * 1e9;
    state.counters["cached_ns"] = cachedSeconds / runs * 1e9;
    state.counters["ratio"] = cachedSeconds > 0 ? firstSeconds / cachedSeconds : 0;
}

BENCHMARK(BM_FirstCallVsCached)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Splits at the first "=", so later ones belong to the value. Lines without one are skipped, a
// repeated key keeps its last value, and a file that cannot be opened gives an empty map.
std::unordered_map<std::u16string, std::u16string> AnchorLoad(const std::string& path)
{
    std::unordered_map<std::u16string, std::u16string> entries;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key;
        // Drops blanks and tabs anywhere in the key, not only at its ends: "my key = x" is stored
        // as "mykey".
        for (size_t i = 0; i < equals; ++i)
            if (line[i] != ' ' && line[i] != '\t')
                key.push_back(line[i]);
        size_t valueStart = equals + 1;
        // Skips leading spaces only. Tabs and trailing blanks stay in the value.
        while (valueStart < line.size() && line[valueStart] == ' ')
            ++valueStart;
        std::u16string wideKey, wideValue;
        pyx::text::Utf8ToUtf16(key.data(), key.data() + key.size(), wideKey, 0);
        pyx::text::Utf8ToUtf16(line.data() + valueStart, line.data() + line.size(), wideValue, 0);
        entries[std::move(wideKey)] = std::move(wideValue);
    }
    return entries;
}

void BM_LoadVsAnchor(benchmark::State& state)
{
    Fixture& fixture = Shared();
    std::string text;
    // Each line ends in two-byte UTF-8 sequences, so both readers must do a real conversion and
    // not just widen ASCII.
    for (int i = 0; i < 20000; ++i)
        text += "entry_" + std::to_string(i) + " = The value of entry " + std::to_string(i) +
                ", with some words %n% \xC3\xA4\xC3\xB6\n";
    const std::string path = fixture.folder / "load.conf";
    testsupport::WriteFile(path, text);
    Provider* provider = nullptr;
    if (Provider::CreateObject(&fixture.services.locator, &provider) != 0)
        std::abort();
    const pyx::string16_t widePath = testsupport::U16(path);
    double engineSeconds = 0;
    double anchorSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        vzm::ITextCatalog* dictionary = nullptr;
        if (provider->GetDictionaryFromFile(widePath, &dictionary) != 0)
            std::abort();
        // Released inside the timed span, to match the baseline: the temporary map from AnchorLoad
        // is also destroyed before its clock is read.
        dictionary->Release();
        const double engine =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(AnchorLoad(path).size());
        const double anchor =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        engineSeconds += engine;
        anchorSeconds += anchor;
        state.SetIterationTime(engine);
    }
    provider->Release();
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["ratio"] = anchorSeconds > 0 ? engineSeconds / anchorSeconds : 0;
}

BENCHMARK(BM_LoadVsAnchor)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
