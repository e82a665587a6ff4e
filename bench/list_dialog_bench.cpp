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
// Targets (Release, offscreen): bench/targets.txt.
#include "support/console_window_bench.h"
#include "support/one_page_views.h"

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/iview.h>
#include <framework/ui/base/view_model_registry.h>
#include <framework/ui/treemodel/tree_model_base.h>
#include <framework/ui/view_creation.h>
#include <framework/ui/view_manager.h>
#include <framework/ui/views/form_view_creation.h>
#include <qt/scriptableenums/register_scriptable_enums.h>
#include <qt/viewmodels/intaro/intaro_view_model.h>
#include <scriptengineservice/script_engine_service.h>
#include <services/intaro/intaroservice.h>

#include <testsupport/fake_intaro_service.h>

#include <QFile>
#include <QTreeView>

#include <boost/make_shared.hpp>

#include <benchmark/benchmark.h>

namespace {

using benchsupport::Clock;
using benchsupport::Ms;
using benchsupport::U;

// Sets both the length of the fake service's list and the row count the window must show. The
// error text in the loop spells out 200, so it has to change along with this value.
constexpr int kInfrastructures = 200;

void BM_ListDialog(benchmark::State& state)
{
    // Declared first and so destroyed last, after the views and the bare loader that are used
    // while it is in force.
    benchsupport::ScopedConsoleGui gui(VZM_PLUGIN_DIR);
    QFile formFile(QString::fromStdString(gui.Decl("forms/intaro_mode_infrastructure_list.ui")));
    // Leaves before the tree model factory and the service are replaced, so this path has nothing
    // to put back.
    if (!formFile.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the plug-in folder has no skin");
        return;
    }
    // Read once up front, so that each bare load takes the form from memory and the anchor holds
    // no reading of the file.
    const QByteArray form = formFile.readAll();
    namespace fs = framework::services;
    // The factory in place before is kept and goes back in at the end, once the views are gone.
    const auto previousTreeModels =
        framework::ui::SetTreeModelFactory(&framework::ui::MakeTreeModel);

    auto service = boost::make_shared<testsupport::FakeIntaroService>();
    // Ids run from "vc-0" to "vc-199", and the server id, server name and address carry the same
    // number, so no two rows are equal.
    for (int i = 0; i < kInfrastructures; ++i) {
        services::intaro::InfrastructureData data;
        const std::string id = "vc-" + std::to_string(i);
        data.id = id.c_str();
        data.name = id.c_str();
        data.serverId = ("uuid-" + id).c_str();
        const std::u16string server = u"vCenter " + QString::number(i).toStdU16String();
        data.serverName = pyx::string16_t(server.data(), static_cast<uint32_t>(server.size()));
        data.address = (id + ".lab.example").c_str();
        // Mixes two connection states: i = 3, 10, 17 and so on up to 199 give NetworkError, which
        // makes 29 rows, and the other 171 are Connected.
        data.connectionState = i % 7 == 3
                                   ? services::intaro::InfrastructureConnectionState::NetworkError
                                   : services::intaro::InfrastructureConnectionState::Connected;
        service->list.push_back(data);
    }
    // Installed only when its list is complete, and before the first window is created.
    const auto previousService = services::intaro::ReplaceIntaroService(service);

    double open = 0;
    double emptyWindow = 0;
    double anchor = 0;
    {
        // The inner block ends the views before the service and the factory they were made with
        // are swapped back.
        const benchsupport::OnePageViews views("IntaroInfrastructureList",
                                               ui::IntaroViewModelFactory::Make(),
                                               U(gui.Decl("main.ini").c_str()));
        QUiLoader bare;

        for (auto _ : state) {
            const double bareMs = benchsupport::BareLoadMs(bare, form);
            // A negative time marks a failed load, so it must be caught before it is added to the
            // sum.
            if (bareMs < 0) {
                state.SkipWithError("bare load failed");
                break;
            }
            anchor += bareMs;
            // Made anew in each round and before the clock starts, so the parameters are not part
            // of open_ms. "vc-100" is one of the ids filled in above.
            auto parameters = boost::make_shared<framework::ui::CreationParameters>();
            parameters->SetProperty(QStringLiteral("OriginalInfrastructureId"),
                                    QStringLiteral("vc-100"));
            parameters->SetProperty(QStringLiteral("IsIntaroModeSupported"), true);
            parameters->SetProperty(QStringLiteral("IsPolicy"), true);
            const auto start = Clock::now();
            boost::shared_ptr<framework::ui::IView> window =
                fs::GetViewManager()->Create("IntaroModeSupportedInfrastructureList", parameters);
            const auto made = Clock::now();
            // A cross-cast from the view interface to the widget; it gives null for a null window
            // too, so the check below covers both failures.
            auto* widget = dynamic_cast<QWidget*>(window.get());
            QTreeView* tree =
                widget ? widget->findChild<QTreeView*>("infrastructureList") : nullptr;
            // Counting the rows right after Create also proves that the list was filled within the
            // timed call. A window that came up empty would otherwise pass as a fast one.
            if (!tree || !tree->model() || tree->model()->rowCount() != kInfrastructures) {
                state.SkipWithError("the window shows no list of 200 (see the trace in the "
                                    "temporary folder)");
                break;
            }
            open += Ms(start, made);
            // Destroyed between the two timings, so tearing down the dialog counts neither for it
            // nor for the empty window.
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
    }
    // Undone in the reverse order of the set-up: first the service, then the factory.
    services::intaro::ReplaceIntaroService(previousService);
    framework::ui::SetTreeModelFactory(previousTreeModels);
    const double windows = double(state.iterations());
    state.counters["open_ms"] = open / windows;
    state.counters["empty_ms"] = emptyWindow / windows;
    state.counters["anchor_ms"] = anchor / windows;
    // Both sums cover the same rounds, so the ratio needs no division by their number: 1500 ms
    // over 500 ms gives 3.
    state.counters["ratio_list_dialog"] = open / anchor;
}
// The time the library itself reports covers whole rounds, with the bare load, both windows and
// the checks, so the counters are the figures to compare.
BENCHMARK(BM_ListDialog)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
