// The VM state list page, each figure against an anchor measured in the
// same run (offscreen):
//   ratio_vm_page       creating the window "VmStateList" through the view
//                       manager (its form loaded by the form host, the page
//                       scripts run, the bindings made, the view model over
//                       a service whose first pass is still running, so an
//                       empty list) against loading the same form's bytes
//                       with a reused bare QUiLoader; page_ms is one page.
//   ratio_page_refresh  from the service's completed pass of 45,000
//                       machines (its state signal delivered on the GUI
//                       thread) until the page's model has laid out its
//                       rows and the buttons follow, against the model's
//                       UpdateTree of the same list alone; refresh_ms is one
//                       refresh.
// Targets: bench/targets.txt.
#include <framework/localizer/localizer.h>
#include <framework/localizer/qt_localizer.h>
#include <framework/ui/base/view_model_registry.h>
#include <framework/ui/qt_ui_loader.h>
#include <framework/ui/view_creation.h>
#include <framework/ui/view_manager.h>
#include <framework/ui/views/form_view_creation.h>
#include <qt/pagemodels/vmstatelist/vm_list_tree_model.h>
#include <qt/scriptableenums/register_scriptable_enums.h>
#include <qt/viewmodels/vmstatelist/vm_state_list_view_model.h>
#include <scriptengineservice/script_engine_service.h>
#include <services/vmlist/vmstatelistservice.h>
#include <testsupport/host_fakes.h>
#include <testsupport/null_view.h>
#include <testsupport/temp_env.h>
#include <testsupport/tree_models.h>
#include <testsupport/vm_state_list_stand_in.h>

#include "support/one_page_views.h"
#include "support/vm_state_list_data.h"

#include <base_services.h>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtUiTools/QUiLoader>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

namespace fs = framework::services;
using Clock = std::chrono::steady_clock;
using services::IVmStateListService;

void Fail(const char* what)
{
    std::fprintf(stderr, "vm_state_list_page_bench: %s\n", what);
    std::exit(1);
}

std::u16string W(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

boost::shared_ptr<framework::ui::CreationParameters>
Parameters(const boost::shared_ptr<IVmStateListService>& service)
{
    auto parameters = boost::make_shared<services::VmStateListCreationParameters>();
    parameters->vmStateListService = service;
    return parameters;
}

// The base services over the plug-in folder's modules, for the scope.
class BaseServices
{
public:
    BaseServices()
    {
        fs::BaseServicesSettings settings;
        settings.tracerModulePath = pyx::string16_t(W(VZM_PLUGIN_DIR "/probe_services.so").c_str());
        settings.serviceManagerModulePath = pyx::string16_t(W(VZM_PLUGIN_DIR "/brixel.so").c_str());
        settings.keyValueModulePath = pyx::string16_t(u"/nonexistent/pair_vault.so");
        settings.traceLevel = 0;
        settings.traceFilePath = pyx::string16_t(W(m_folder.Path() + "/trace.").c_str());
        fs::InitBaseServices(settings);
    }
    ~BaseServices() { fs::FreeBaseServices(); }

private:
    testsupport::TempFolder m_folder;
    hosttest::ScopedEnvironmentService m_environment;
};

// The window stack of the plug-in's start in English, over the plug-in
// folder's skin, with the VM state list's view model registered.
class WindowStack
{
public:
    WindowStack()
    {
        const std::string skin = VZM_PLUGIN_DIR "/skin";
        if (!fs::InitLocalization(GetServiceLocator(), W(VZM_PLUGIN_DIR), W(skin), "en"))
            Fail("the localization does not start");
        fs::InitQtLocaliserWrapper(fs::GetLocalizerFactory(), W(skin));
        framework::InitQtUiLoader(W(VZM_PLUGIN_DIR));
        m_views = std::make_unique<benchsupport::OnePageViews>(
            "VmStateList", ui::MakeVmStateListViewModelFactory(),
            W(skin + "/resources/neutral/decl/main.ini"));
    }
    ~WindowStack()
    {
        m_views.reset();
        framework::FreeQtUiLoader();
        fs::FreeQtLocaliserWrapper();
        fs::FreeLocalization();
    }

private:
    testsupport::ScopedPageModels m_models;
    std::unique_ptr<benchsupport::OnePageViews> m_views;
};

void BM_VmPage(benchmark::State& state)
{
    BaseServices base;
    WindowStack stack;
    auto service = boost::make_shared<testsupport::StandInService>();
    service->Set(IVmStateListService::Requesting);

    QFile file(VZM_PLUGIN_DIR "/skin/resources/neutral/decl/forms/vm_state_list.ui");
    if (!file.open(QIODevice::ReadOnly))
        Fail("the form cannot be read");
    const QByteArray form = file.readAll();
    // The Designer widgets of the form, as the console finds them.
    QCoreApplication::addLibraryPath(QStringLiteral(VZM_PLUGIN_DIR "/plugins"));
    QUiLoader loader;

    double pageSeconds = 0;
    double anchorSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        boost::shared_ptr<framework::ui::IView> window =
            fs::GetViewManager()->Create("VmStateList", Parameters(service));
        pageSeconds += Seconds(start);
        if (!window)
            Fail("the window is not created");

        QBuffer buffer;
        buffer.setData(form);
        buffer.open(QIODevice::ReadOnly);
        start = Clock::now();
        std::unique_ptr<QWidget> bare(loader.load(&buffer));
        anchorSeconds += Seconds(start);
        if (!bare)
            Fail("the bare loader cannot load the form");

        state.PauseTiming();
        window.reset();
        bare.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["ratio_vm_page"] = pageSeconds / anchorSeconds;
    state.counters["page_ms"] = pageSeconds * 1000 / state.iterations();
    state.counters["anchor_ms"] = anchorSeconds * 1000 / state.iterations();
}
BENCHMARK(BM_VmPage)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PageRefresh(benchmark::State& state)
{
    BaseServices base;
    const testsupport::ScopedPageModels models;
    const vmbench::Data& data = *new vmbench::Data(); // lives until the process ends
    auto service = boost::make_shared<testsupport::StandInService>();
    service->Set(IVmStateListService::Requesting);
    boost::shared_ptr<QObject> made;
    ui::MakeVmStateListViewModelFactory()->Create(made, Parameters(service));
    auto* page = static_cast<ui::VmStateListViewModel*>(made.get());
    page->GetVmList()->SetLocalizer(data.localizer);
    page->SetDialog(boost::make_shared<testsupport::NullView>());
    page->Initialize();

    // The filter becomes the model's child.
    ui::VmListTreeModel model(new ui::vmlist_detail::VmProtectionStateFilter);
    model.SetLocalizer(data.localizer);

    double refreshSeconds = 0;
    double anchorSeconds = 0;
    for (auto _ : state) {
        // A pass ends: the service holds the list (untimed), its worker
        // signals.
        service->Set(IVmStateListService::RequestIsCompleted, data.list);
        Clock::time_point start = Clock::now();
        service->signal(IVmStateListService::RequestIsCompleted);
        QCoreApplication::sendPostedEvents();
        refreshSeconds += Seconds(start);
        if (page->GetVmList()->rowCount() == 0 || !page->GetVmListExportEnabled())
            Fail("the page shows no rows");

        start = Clock::now();
        model.UpdateTree(data.list);
        anchorSeconds += Seconds(start);
        if (model.rowCount() != page->GetVmList()->rowCount())
            Fail("the page and the model show different rows");

        state.PauseTiming();
        service->Set(IVmStateListService::Requesting);
        state.ResumeTiming();
    }
    state.counters["ratio_page_refresh"] = refreshSeconds / anchorSeconds;
    state.counters["refresh_ms"] = refreshSeconds * 1000 / state.iterations();
    state.counters["anchor_ms"] = anchorSeconds * 1000 / state.iterations();
    made.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_PageRefresh)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg) // the processing writes each script at debug level
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
