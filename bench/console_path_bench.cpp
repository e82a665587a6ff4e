// The console's path to a page against the view manager alone, and the
// plug-in's cold start, over the product's plug-in in the console host:
//   ratio_b1       GetConfigurator, SetInterfaces, CreatePage and OnSelected
//                  of the update task's read-only wizard page, to the first
//                  paint of its view, over the plug-in's view manager making
//                  and showing the same window to its first paint, in the
//                  same run and process. The page's window is described in
//                  a test skin with a form of 200 widgets.
//   page_ms        the console path of one page; anchor_ms the anchor.
//   B2 (init_ms, first_page_ms): InitPlugin of a fresh console_host
//                  process, and the time from before InitPlugin to the first
//                  painted page, as its timing option prints them.
//   B3 (stored_init_ms, ratio_b3_init, ratio_b3_first_page): the same over
//                  a host folder whose persistent storage holds the
//                  inventory of a vCenter (5,000 VMs; 45,000 with
//                  VZM_BENCH_LARGE, about 157 MB), against the same runs
//                  over an empty storage in the same benchmark: the start
//                  does not read the stored inventory.
// Targets (Release, offscreen): bench/targets.txt; B2 has none.
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "support/paint_watch.h"
#include "support/stored_inventory.h"

#include <testsupport/temp_env.h>
#include <win32/module.h>

#include <QApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using VDPlugin::IVDConfigurator;

constexpr const char* kWindowId = "TaskSettingsIsReadOnlyWizard";

double Ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// 50 labels, 50 line edits, 50 check boxes, 49 combo boxes and a tree view
// in one grid.
std::string Form200()
{
    std::ostringstream ui;
    ui << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n"
          " <class>B1Page</class>\n <widget class=\"QWidget\" name=\"B1Page\">\n"
          "  <layout class=\"QGridLayout\" name=\"grid\">\n";
    auto item = [&](int row, int column, const char* type, const std::string& name,
                    const char* property) {
        ui << "   <item row=\"" << row << "\" column=\"" << column << "\">\n    <widget class=\""
           << type << "\" name=\"" << name << "\">";
        if (property)
            ui << "<property name=\"" << property << "\"><string>" << name
               << "</string></property>";
        ui << "</widget>\n   </item>\n";
    };
    for (int i = 0; i < 50; ++i) {
        const std::string n = std::to_string(i);
        item(i, 0, "QLabel", "label" + n, "text");
        item(i, 1, "QLineEdit", "edit" + n, "text");
        item(i, 2, "QCheckBox", "check" + n, "text");
        if (i < 49)
            item(i, 3, "QComboBox", "combo" + n, nullptr);
        else
            item(i, 3, "QTreeView", "tree", nullptr);
    }
    ui << "  </layout>\n </widget>\n <resources/>\n <connections/>\n</ui>\n";
    return ui.str();
}

// The plug-in folder's copy with the anchor's module beside the plug-in and
// the page's window described with the 200-widget form.
struct Folders
{
    testsupport::TempFolder temp;
    std::string plugin = temp / "plugin";
    std::string host = temp / "host";

    Folders()
    {
        fs::copy(VZM_PLUGIN_DIR, plugin, fs::copy_options::recursive);
        fs::copy_file(CONSOLE_PATH_ANCHOR_MODULE, plugin + "/vzm_console_b1.so");
        const std::string decl = plugin + "/skin/resources/neutral/decl";
        testsupport::WriteFile(decl + "/forms/b1_form.ui", Form200());
        std::string ini = testsupport::ReadFile(decl + "/main.ini");
        const std::string notice = "/decl/forms/task_settings_read_only_notice.ui";
        const size_t at = ini.find(notice);
        if (at == std::string::npos)
            std::abort();
        ini.replace(at, notice.size(), "/decl/forms/b1_form.ui");
        testsupport::WriteFile(decl + "/main.ini", ini);
        fs::create_directories(host);
        testsupport::WriteFile(host + "/rbac.params",
                               "VDPARAMS 1\n{\n  \"ReadOnly\": bool true\n}\n");
    }
};

using AnchorShow = void* (*)(const char*);
using AnchorRelease = void (*)(void*);

void BM_B1_ConsolePathToFirstPaint(benchmark::State& state)
{
    static Folders folders;
    console_host::HostOptions options;
    options.pluginFolder = folders.plugin;
    options.moduleName = "vzm_console_b1.so";
    options.hostFolder = folders.host;
    options.traceToFile = false;
    console_host::Host host(options);
    if (host.Start() != console_host::kExitOk) {
        state.SkipWithError("the plug-in did not start");
        return;
    }
    console_host::ObjectFiles files;
    files.task = folders.host + "/task.params";
    host.LoadObjects(files);
    host.ApplyDefaults(0, "UpdaterTaskType");
    files.rbac = folders.host + "/rbac.params";
    host.LoadObjects(files);
    const std::string module = folders.plugin + "/vzm_console_b1.so";
    win32::ModuleHandle anchorModule = win32::LoadModule(module.c_str());
    auto show =
        reinterpret_cast<AnchorShow>(win32::GetProcAddress(anchorModule, "ConsolePathAnchorShow"));
    auto release = reinterpret_cast<AnchorRelease>(
        win32::GetProcAddress(anchorModule, "ConsolePathAnchorRelease"));

    double consoleMs = 0;
    double anchorMs = 0;
    for (auto _ : state) {
        {
            benchsupport::PaintWatch paint(kWindowId);
            const auto start = Clock::now();
            if (host.OpenSheet(IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::WIZARD_PAGES,
                               "UpdaterTaskType") != console_host::kExitOk ||
                !paint.Wait()) {
                state.SkipWithError("the console path gave no painted page");
                break;
            }
            consoleMs += Ms(paint.At() - start);
            host.CloseSheet();
        }
        {
            benchsupport::PaintWatch paint(kWindowId);
            const auto start = Clock::now();
            void* view = show ? show(kWindowId) : nullptr;
            if (!view || !paint.Wait()) {
                release ? release(view) : void();
                state.SkipWithError("the view manager gave no painted window");
                break;
            }
            anchorMs += Ms(paint.At() - start);
            release(view);
        }
        QCoreApplication::processEvents();
    }
    const double n = double(state.iterations());
    if (n > 0 && anchorMs > 0) {
        state.counters["page_ms"] = consoleMs / n;
        state.counters["anchor_ms"] = anchorMs / n;
        state.counters["ratio_b1"] = consoleMs / anchorMs;
    }
    win32::FreeModule(anchorModule);
    host.Stop(false);
}
BENCHMARK(BM_B1_ConsolePathToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

// A figure printed by the host's timing option, in milliseconds; -1 when
// the line is missing.
double Timing(const std::string& out, const std::string& prefix)
{
    const size_t at = out.find(prefix);
    return at == std::string::npos ? -1 : std::atof(out.c_str() + at + prefix.size());
}

// A host folder with the plug-in's default files, and its cold starts.
class ColdStarts
{
public:
    explicit ColdStarts(const std::string& hostFolder)
        : m_host(hostFolder), m_command(std::string(CONSOLE_HOST_PROGRAM) + " --plugin-dir " +
                                        VZM_PLUGIN_DIR + " --host-dir " + hostFolder)
    {
        fs::create_directories(hostFolder);
        testsupport::WriteFile(hostFolder + "/rbac.params",
                               "VDPARAMS 1\n{\n  \"ReadOnly\": bool true\n}\n");
        // The page has painted once the event loop is idle.
        testsupport::WriteFile(hostFolder + "/steps.txt", "wait 1000\ncancel\n");
        // The default files first, in a process of their own.
        m_ready =
            std::system((m_command + " --init-defaults --no-sheet > /dev/null 2>&1").c_str()) == 0;
    }
    bool Ready() const { return m_ready; }

    // One run of the update task's wizard: InitPlugin and the first paint,
    // in milliseconds; false when the host printed no timing.
    bool Run(double& init, double& firstPage)
    {
        const std::string out = m_host + "/out.txt";
        std::system((m_command + " --wizard UpdaterTaskType --rbac " + m_host +
                     "/rbac.params --timing --steps " + m_host + "/steps.txt > " + out +
                     " 2>/dev/null")
                        .c_str());
        const std::string text = testsupport::ReadFile(out);
        init = Timing(text, "timing: InitPlugin ");
        firstPage = Timing(text, "timing: first page painted ");
        return init >= 0 && firstPage >= 0;
    }

private:
    std::string m_host;
    std::string m_command;
    bool m_ready = false;
};

void BM_B2_ColdStart(benchmark::State& state)
{
    testsupport::TempFolder temp;
    ColdStarts starts(temp / "host");
    if (!starts.Ready()) {
        state.SkipWithError("the defaults could not be made");
        return;
    }
    double init = 0;
    double firstPage = 0;
    for (auto _ : state) {
        double i = 0, f = 0;
        if (!starts.Run(i, f)) {
            state.SkipWithError("no timing printed");
            break;
        }
        init += i;
        firstPage += f;
    }
    const double n = double(state.iterations());
    if (n > 0) {
        state.counters["init_ms"] = init / n;
        state.counters["first_page_ms"] = firstPage / n;
    }
}
BENCHMARK(BM_B2_ColdStart)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_B3_ColdStartOverAStoredInventory(benchmark::State& state)
{
    const uint32_t vms = std::getenv("VZM_BENCH_LARGE") ? 45000 : 5000;
    testsupport::TempFolder temp;
    ColdStarts empty(temp / "empty");
    ColdStarts stored(temp / "stored");
    std::string error;
    if (!empty.Ready() || !stored.Ready()) {
        state.SkipWithError("the defaults could not be made");
        return;
    }
    if (!benchsupport::WriteStoredInventory(
            temp / "stored/data/pyxsm/vzm_console_persistent_storage.kvdb", vms, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double init[2] = {0, 0};
    double firstPage[2] = {0, 0};
    for (auto _ : state) {
        // Alternated, so that both see the same load of the machine.
        ColdStarts* runs[2] = {&empty, &stored};
        for (int k = 0; k < 2; ++k) {
            double i = 0, f = 0;
            if (!runs[k]->Run(i, f)) {
                state.SkipWithError("no timing printed");
                return;
            }
            init[k] += i;
            firstPage[k] += f;
        }
    }
    const double n = double(state.iterations());
    if (n > 0 && init[0] > 0 && firstPage[0] > 0) {
        state.counters["vms"] = vms;
        state.counters["empty_init_ms"] = init[0] / n;
        state.counters["stored_init_ms"] = init[1] / n;
        state.counters["ratio_b3_init"] = init[1] / init[0];
        state.counters["ratio_b3_first_page"] = firstPage[1] / firstPage[0];
    }
}
BENCHMARK(BM_B3_ColdStartOverAStoredInventory)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The GUI thread's application, which the plug-in reuses.
    static int qtArgc = 1;
    static char name[] = "console_path_bench";
    static char* qtArgv[] = {name, nullptr};
    new QApplication(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
