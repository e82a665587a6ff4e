// UTF-8 -> UTF-16 of 1 MiB of mixed text: the runtime's converter into a
// framework string against ICU's u_strFromUTF8 into a buffer sized for the
// worst case, both timed in the same run (allocation included in both).
// Counter "ratio" is the runtime's time over ICU's (below 1: faster).
#include <pyx/results.h>
#include <pyx/textconv.h>

#include <unicode/ustring.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

// ASCII with two-, three- and four-byte characters mixed in.
std::string MixedText()
{
    const std::string sample = "Plain ASCII words, caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC 12.50, "
                               "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E, \xF0\x9F\x98\x80 done.\n";
    std::string text;
    text.reserve(1 << 20);
    while (text.size() + sample.size() <= (1u << 20))
        text += sample;
    text.append((1u << 20) - text.size(), 'x');
    return text;
}

void BM_Utf8ToUtf16(benchmark::State& state)
{
    const std::string text = MixedText();
    const char* first = text.data();
    const char* last = first + text.size();
    double runtime = 0;
    double icu = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            pyx::types::string16_t target;
            if (pyx::text::Utf8ToUtf16(first, last, target, 0) != pyx::sOK)
                state.SkipWithError("runtime conversion failed");
            benchmark::DoNotOptimize(target.data());
        }
        runtime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
        {
            std::u16string target(text.size(), u'\0'); // at most one unit per byte
            int32_t length = 0;
            UErrorCode status = U_ZERO_ERROR;
            u_strFromUTF8(reinterpret_cast<UChar*>(&target[0]), static_cast<int32_t>(target.size()),
                          &length, first, static_cast<int32_t>(text.size()), &status);
            if (U_FAILURE(status))
                state.SkipWithError("ICU conversion failed");
            target.resize(static_cast<size_t>(length));
            benchmark::DoNotOptimize(target.data());
        }
        icu += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["runtime_ms"] = runtime / n * 1e3;
    state.counters["icu_ms"] = icu / n * 1e3;
    state.counters["ratio"] = runtime / icu;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()) * 2);
}
BENCHMARK(BM_Utf8ToUtf16)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
