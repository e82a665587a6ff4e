// QUiLoader creating a form with 50 of each of the six designer widgets
// against the same form with their Qt base classes, both timed in the same
// run. Counter "ratio" is the custom form's time over the base form's. The
// first load of the custom form, which loads the six plug-ins, is reported on
// its own (BM_FirstCustomFormLoad, one iteration, run first).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QUiLoader>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kEach = 50;

struct Pair
{
    const char* custom;
    const char* base;
};

const Pair kWidgets[] = {
    {"QLockingGroupBox", "QGroupBox"},
    {"QPushLineEdit", "QLineEdit"},
    {"QLabelEx", "QLabel"},
    {"QAnimatedImage", "QWidget"},
    {"QPlainTextEditEx", "QPlainTextEdit"},
    {"QSpinBoxEx", "QSpinBox"},
};

QByteArray Form(bool custom)
{
    QByteArray ui = "<ui version=\"4.0\"><class>Bench</class>"
                    "<widget class=\"QWidget\" name=\"Bench\">"
                    "<layout class=\"QVBoxLayout\" name=\"layout\">";
    int serial = 0;
    for (const Pair& pair : kWidgets) {
        for (int i = 0; i < kEach; ++i) {
            ui += "<item><widget class=\"";
            ui += custom ? pair.custom : pair.base;
            ui += "\" name=\"w" + QByteArray::number(serial++) + "\"/></item>";
        }
    }
    ui += "</layout></widget></ui>";
    return ui;
}

QUiLoader& Loader()
{
    static QUiLoader* loader = [] {
        QCoreApplication::addLibraryPath(QStringLiteral(VZM_PLUGIN_DIR "/plugins"));
        return new QUiLoader;
    }();
    return *loader;
}

// Seconds to create the form; false when QUiLoader failed.
bool LoadOnce(const QByteArray& form, double* seconds)
{
    QBuffer buffer;
    buffer.setData(form);
    buffer.open(QIODevice::ReadOnly);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<QWidget> widget(Loader().load(&buffer));
    *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return widget != nullptr;
}

void BM_FirstCustomFormLoad(benchmark::State& state)
{
    const QByteArray form = Form(true);
    double seconds = 0;
    for (auto _ : state) {
        if (!LoadOnce(form, &seconds)) {
            state.SkipWithError("the custom form did not load");
            return;
        }
    }
    state.counters["first_load_ms"] = seconds * 1e3;
}
BENCHMARK(BM_FirstCustomFormLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CustomFormAgainstBaseForm(benchmark::State& state)
{
    const QByteArray custom = Form(true);
    const QByteArray base = Form(false);
    double customSeconds = 0;
    double baseSeconds = 0;
    for (auto _ : state) {
        if (!LoadOnce(custom, &customSeconds) || !LoadOnce(base, &baseSeconds)) {
            state.SkipWithError("a form did not load");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["custom_ms"] = customSeconds / n * 1e3;
    state.counters["base_ms"] = baseSeconds / n * 1e3;
    state.counters["ratio"] = customSeconds / baseSeconds;
}
BENCHMARK(BM_CustomFormAgainstBaseForm)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
