// Creating the group policy's general page against loading its form alone,
// in the same run and process, over the product's plug-in in the console
// host:
//   ratio_general_page  "MainProfileSummary" made by the plug-in's view
//                  manager over a new default policy (its form loaded
//                  through the form host and processed by the scripts, the
//                  protection policy view model with its main-profile child
//                  and their children loaded) and shown, to its first
//                  paint, over the same ".ui" file loaded by a bare
//                  QUiLoader and shown, to its first paint;
//   page_ms        the page; anchor_ms the bare load.
// Targets (Release, offscreen): bench/targets.txt.
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "support/paint_watch.h"

#include <testsupport/temp_env.h>
#include <win32/module.h>

#include <QApplication>
#include <QBuffer>
#include <QUiLoader>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using VDPlugin::IVDConfigurator;

constexpr const char* kWindowId = "MainProfileSummary";

double Ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The plug-in folder's copy with the anchor's module beside the plug-in.
struct Folders
{
    testsupport::TempFolder temp;
    std::string plugin = temp / "plugin";
    std::string host = temp / "host";

    Folders()
    {
        fs::copy(VZM_PLUGIN_DIR, plugin, fs::copy_options::recursive);
        fs::copy_file(CONSOLE_PATH_ANCHOR_MODULE, plugin + "/vzm_console_page.so");
        fs::create_directories(host);
    }
};

using ShowPolicyPage = void* (*)(const char*);
using Release = void (*)(void*);

void BM_GeneralPage(benchmark::State& state)
{
    static Folders folders;
    console_host::HostOptions options;
    options.pluginFolder = folders.plugin;
    options.moduleName = "vzm_console_page.so";
    options.hostFolder = folders.host;
    options.traceToFile = false;
    console_host::Host host(options);
    if (host.Start() != console_host::kExitOk) {
        state.SkipWithError("the plug-in did not start");
        return;
    }
    // The group policy's sheet starts the GUI half and the services the page
    // takes (the default settings, the reputation network's provider).
    console_host::ObjectFiles files;
    files.policy = folders.host + "/policy.params";
    host.LoadObjects(files);
    host.ApplyDefaults(0, "");
    host.LoadObjects(files);
    if (host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR, IVDConfigurator::PROPERTY_PAGES,
                       "") != console_host::kExitOk) {
        state.SkipWithError("the group policy's sheet did not open");
        return;
    }
    const std::string module = folders.plugin + "/vzm_console_page.so";
    win32::ModuleHandle anchorModule = win32::LoadModule(module.c_str());
    auto show = reinterpret_cast<ShowPolicyPage>(
        win32::GetProcAddress(anchorModule, "ConsolePathAnchorShowPolicyPage"));
    auto release =
        reinterpret_cast<Release>(win32::GetProcAddress(anchorModule, "ConsolePathAnchorRelease"));
    // Read as a plain file: the plug-in's resource provider, which serves
    // the names in its folder to Qt's file classes, goes with the plug-in.
    const std::string text = testsupport::ReadFile(
        folders.plugin + "/skin/resources/neutral/decl/forms/main_profile_summary.ui");
    const QByteArray form(text.data(), int(text.size()));
    QUiLoader loader;

    double pageMs = 0;
    double anchorMs = 0;
    for (auto _ : state) {
        {
            benchsupport::PaintWatch paint(kWindowId);
            const auto start = Clock::now();
            void* view = show ? show(kWindowId) : nullptr;
            if (!view || !paint.Wait()) {
                release ? release(view) : void();
                state.SkipWithError("the view manager gave no painted page");
                break;
            }
            pageMs += Ms(paint.At() - start);
            release(view);
        }
        {
            benchsupport::PaintWatch paint(kWindowId);
            const auto start = Clock::now();
            QBuffer buffer;
            buffer.setData(form);
            buffer.open(QIODevice::ReadOnly);
            std::unique_ptr<QWidget> widget(loader.load(&buffer));
            if (!widget) {
                state.SkipWithError("QUiLoader loaded no form");
                break;
            }
            widget->show();
            if (!paint.Wait()) {
                state.SkipWithError("the bare form was not painted");
                break;
            }
            anchorMs += Ms(paint.At() - start);
        }
        QCoreApplication::processEvents();
    }
    const double n = double(state.iterations());
    if (n > 0 && anchorMs > 0) {
        state.counters["page_ms"] = pageMs / n;
        state.counters["anchor_ms"] = anchorMs / n;
        state.counters["ratio_general_page"] = pageMs / anchorMs;
    }
    host.CloseSheet();
    win32::FreeModule(anchorModule);
    host.Stop(false);
}
BENCHMARK(BM_GeneralPage)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The GUI thread's application, which the plug-in reuses.
    static int qtArgc = 1;
    static char name[] = "general_page_bench";
    static char* qtArgv[] = {name, nullptr};
    new QApplication(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
