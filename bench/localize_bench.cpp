// Localizing through the real localization manager against a plain lookup,
// in the same run:
//   ratio_b3  100,000 QtLocalizer::Localize of a text with two parameters
//             (one from the map, one from a view-model property) over
//             100,000 QHash lookups of the same text filled by QString::arg.
//             Tree views localize every painted cell, so this sets their
//             speed.
#include "framework/localizer/localizer.h"
#include "framework/localizer/qt_localizer.h"

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// Calls per round for both loops; the two must stay equal for the ratio to compare like with like.
constexpr int kCalls = 100000;

void BM_B3_Localizing(benchmark::State& state)
{
    // Static because QCoreApplication keeps a reference to argc and uses argv as long as it
    // exists, which is longer than this call.
    static int argc = 1;
    static char name[] = "localize_bench";
    static char* argv[] = {name, nullptr};
    // The library may enter this function more than once, and a process can have only one
    // application object.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);

    QTemporaryDir skin;
    // The "en" folder matches the language given to InitLocalization, and the file name "bench"
    // matches the name the localizer is made with.
    QDir(skin.path()).mkpath("resources/en/lexicon");
    QFile texts(skin.path() + "/resources/en/lexicon/bench.json");
    if (!texts.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the texts");
        return;
    }
    texts.write(R"({"cell": "%host% in %count% groups", "other": "Other"})");
    // Closing flushes the text to disk before the localization is started over this folder.
    texts.close();

    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    // The allocator and the tracer have to be served before InitLocalization, which is handed this
    // locator.
    locator.Serve(pyx::IAllocator::IID, &allocator);
    locator.Serve(pyx::ITracer::IID, &tracer);
    framework::services::InitLocalization(&locator, QString(VZM_PLUGIN_DIR).toStdU16String(),
                                          skin.path().toStdU16String(), "en");
    double ours = 0;
    double anchor = 0;
    {
        // The inner block destroys the localizer before FreeLocalization runs.
        framework::QtLocalizer localizer(QStringLiteral("bench"));
        QObject viewModel;
        viewModel.setProperty("count", 12);
        // "host" is answered by the map itself. "count" is not a key here, so it has to come from
        // the property of the object stored under "vm".
        const QVariantMap params{{"host", "srv-1"}, {"vm", QVariant::fromValue(&viewModel)}};
        const QHash<QString, QString> table{{"cell", "%1 in %2 groups"}, {"other", "Other"}};
        // Checks that both parameters are really filled in, and keeps the work of a first call out
        // of the timings.
        if (localizer.Localize("cell", params) != "srv-1 in 12 groups") {
            state.SkipWithError("unexpected text");
            return;
        }
        for (auto _ : state) {
            auto start = Clock::now();
            int length = 0;
            // Reads both values and converts them to text on each call, as the localizer must, so
            // the anchor pays for its parameters as well.
            for (int i = 0; i < kCalls; ++i)
                length += table.value(QStringLiteral("cell"))
                              .arg(params.value("host").toString(),
                                   viewModel.property("count").toString())
                              .size();
            // The summed length depends on each result, which keeps the compiler from dropping the
            // loop.
            benchmark::DoNotOptimize(length);
            anchor += std::chrono::duration<double>(Clock::now() - start).count();

            start = Clock::now();
            for (int i = 0; i < kCalls; ++i)
                length += localizer.Localize(QStringLiteral("cell"), params).size();
            benchmark::DoNotOptimize(length);
            ours += std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    framework::services::FreeLocalization();
    // The services are withdrawn only after the localization that was started with them has been
    // freed.
    locator.Withdraw(pyx::IAllocator::IID);
    locator.Withdraw(pyx::ITracer::IID);
    state.counters["ratio_b3"] = ours / anchor;
    // Seconds to microseconds per call: 0.3 s over 3 rounds of 100,000 calls gives 1.
    state.counters["us_per_localize"] = ours * 1e6 / (double(kCalls) * state.iterations());
}
BENCHMARK(BM_B3_Localizing)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
