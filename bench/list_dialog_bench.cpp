// Opening the infrastructure list dialog "IntaroModeSupportedInfrastructureList"
// over 200 infrastructures, against loading its form alone, in the same run:
//   ratio_list_dialog  the window made by the view manager (the product's
//                      main.ini, form, page scripts and texts, the form
//                      processed, its view model made and its 200 rows
//                      filled and set up in the tree view) over the same
//                      ".ui" bytes loaded by a reused bare QUiLoader;
//   open_ms            one window;
//   empty_ms           the skin's empty window "FakeEmptyWindow" made by the
//                      same view manager: what any window costs;
//   anchor_ms          the bare load.
// Targets: at most 200 ms per window (Release, offscreen), at most 2x.
#include <framework/localizer/localizer.h>
#include <framework/localizer/qt_localizer.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/iview.h>
#include <framework/ui/base/view_model_registry.h>
#include <framework/ui/qt_ui_loader.h>
#include <framework/ui/treemodel/tree_model_base.h>
#include <framework/ui/view_creation.h>
#include <framework/ui/view_manager.h>
#include <framework/ui/views/form_view_creation.h>
#include <qt/scriptableenums/register_scriptable_enums.h>
#include <qt/viewmodels/intaro/intaro_view_model.h>
#include <scriptengineservice/script_engine_service.h>
#include <services/intaro/intaroservice.h>

#include <base_services.h>
#include <testsupport/fake_intaro_service.h>
#include <testsupport/host_fakes.h>
#include <testsupport/temp_env.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTreeView>
#include <QUiLoader>

#include <boost/make_shared.hpp>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kInfrastructures = 200;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::u16string U(const char* text)
{
    return QString::fromUtf8(text).toStdU16String();
}

pyx::string16_t P(const char* text)
{
    const std::u16string wide = U(text);
    return pyx::string16_t(wide.data(), static_cast<uint32_t>(wide.size()));
}

void BM_ListDialog(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "list_dialog_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg) // the processing writes each script at debug level
            fprintf(stderr, "%s\n", qPrintable(text));
    });

    const char* const plugin = VZM_PLUGIN_DIR;
    const std::string skin = std::string(plugin) + "/skin";
    QFile formFile(QString::fromStdString(
        skin + "/resources/neutral/decl/forms/intaro_mode_infrastructure_list.ui"));
    if (!formFile.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the plug-in folder has no skin");
        return;
    }
    const QByteArray form = formFile.readAll();

    // The base services over the plug-in folder's tracer and service
    // manager, as the console starts them; failures are traced to the file.
    testsupport::TempFolder folder;
    const hosttest::ScopedEnvironmentService environment;
    namespace fs = framework::services;
    fs::BaseServicesSettings settings;
    settings.tracerModulePath = P(VZM_PLUGIN_DIR "/probe_services.so");
    settings.serviceManagerModulePath = P(VZM_PLUGIN_DIR "/brixel.so");
    settings.keyValueModulePath = P("/nonexistent/pair_vault.so");
    settings.traceLevel = 300;
    settings.traceFilePath = P((folder.Path() + "/trace.").c_str());
    fs::InitBaseServices(settings);
    fs::InitLocalization(GetServiceLocator(), U(plugin), U(skin.c_str()), "en");
    fs::InitQtLocaliserWrapper(fs::GetLocalizerFactory(), U(skin.c_str()));
    framework::InitQtUiLoader(U(plugin));
    const auto previousTreeModels =
        framework::ui::SetTreeModelFactory(&framework::ui::MakeTreeModel);

    auto service = boost::make_shared<testsupport::FakeIntaroService>();
    for (int i = 0; i < kInfrastructures; ++i) {
        services::intaro::InfrastructureData data;
        const std::string id = "vc-" + std::to_string(i);
        data.id = id.c_str();
        data.name = id.c_str();
        data.serverId = ("uuid-" + id).c_str();
        const std::u16string server = u"vCenter " + QString::number(i).toStdU16String();
        data.serverName = pyx::string16_t(server.data(), static_cast<uint32_t>(server.size()));
        data.address = (id + ".lab.example").c_str();
        data.connectionState = i % 7 == 3
                                   ? services::intaro::InfrastructureConnectionState::NetworkError
                                   : services::intaro::InfrastructureConnectionState::Connected;
        service->list.push_back(data);
    }
    const auto previousService = services::intaro::ReplaceIntaroService(service);

    double open = 0;
    double emptyWindow = 0;
    double anchor = 0;
    {
        auto engine = fs::InitScriptEngineService();
        engine->AddScript("/decl/common/scripts/common_script.js");
        engine->AddScript("/decl/scripts/");
        framework::ui::RegisterScriptableEnums();
        const auto previousCreation =
            framework::ui::SetViewCreation(boost::make_shared<framework::ui::FormViewCreation>());
        auto registry = boost::make_shared<framework::ui::ViewModelRegistry>();
        registry->RegisterFactory("IntaroInfrastructureList", ui::IntaroViewModelFactory::Make());
        fs::InitViewManager(registry, U((skin + "/resources/neutral/decl/main.ini").c_str()));
        QUiLoader bare;

        for (auto _ : state) {
            {
                QWidget parent;
                QBuffer buffer;
                buffer.setData(form);
                buffer.open(QIODevice::ReadOnly);
                const auto start = Clock::now();
                QWidget* built = bare.load(&buffer, &parent);
                anchor += Ms(start, Clock::now());
                if (!built) {
                    state.SkipWithError("bare load failed");
                    break;
                }
            }
            auto parameters = boost::make_shared<framework::ui::CreationParameters>();
            parameters->SetProperty(QStringLiteral("OriginalInfrastructureId"),
                                    QStringLiteral("vc-100"));
            parameters->SetProperty(QStringLiteral("IsIntaroModeSupported"), true);
            parameters->SetProperty(QStringLiteral("IsPolicy"), true);
            const auto start = Clock::now();
            boost::shared_ptr<framework::ui::IView> window =
                fs::GetViewManager()->Create("IntaroModeSupportedInfrastructureList", parameters);
            const auto made = Clock::now();
            auto* widget = dynamic_cast<QWidget*>(window.get());
            QTreeView* tree =
                widget ? widget->findChild<QTreeView*>("infrastructureList") : nullptr;
            if (!tree || !tree->model() || tree->model()->rowCount() != kInfrastructures) {
                state.SkipWithError("the window shows no list of 200 (see the trace in the "
                                    "temporary folder)");
                break;
            }
            open += Ms(start, made);
            window.reset();
            const auto emptyStart = Clock::now();
            const boost::shared_ptr<framework::ui::IView> empty = fs::GetViewManager()->Create(
                "FakeEmptyWindow", boost::make_shared<framework::ui::CreationParameters>());
            emptyWindow += Ms(emptyStart, Clock::now());
            if (!empty) {
                state.SkipWithError("the empty window cannot be made");
                break;
            }
        }
        fs::FreeViewManager();
        framework::ui::SetViewCreation(previousCreation);
        engine.reset();
        fs::FreeScriptEngineService();
    }
    services::intaro::ReplaceIntaroService(previousService);
    framework::ui::SetTreeModelFactory(previousTreeModels);
    framework::FreeQtUiLoader();
    fs::FreeQtLocaliserWrapper();
    fs::FreeLocalization();
    fs::FreeBaseServices();
    const double windows = double(state.iterations());
    state.counters["open_ms"] = open / windows;
    state.counters["empty_ms"] = emptyWindow / windows;
    state.counters["anchor_ms"] = anchor / windows;
    state.counters["ratio_list_dialog"] = open / anchor;
}
BENCHMARK(BM_ListDialog)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
