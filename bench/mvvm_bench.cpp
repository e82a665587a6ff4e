// The MVVM core against Qt's own means, each in the same run:
//   ratio_b1  sorting 100,000 names with NaturalCompare over QCollator in
//             numeric, case-insensitive mode (std::stable_sort both);
//   ratio_b2  100,000 tasks posted from 4 workers through the GUI context
//             and run on the GUI thread, over queued functor calls on one
//             receiver; roundtrip_us is one post-and-wait from a worker;
//   ratio_b3  a 45,000-row tree model filled with SetRootData, every row
//             selected through a proxy and the six enable states read, over
//             a QStandardItemModel with the same rows and selectedRows().
#include "framework/ui/base/natural_compare.h"
#include "framework/ui/base/sync_context_helper.h"
#include "framework/ui/treemodel/tree_model_base.h"

#include <QCollator>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Builds names such as "VM-0042-host7": a stem, 1 to 12 random digits, then "-host" and one digit.
// Leading zeros, mixed case and numbers too long for 32 bits all occur, which are the hard cases
// for a natural comparison.
QStringList Names(int count)
{
    // The fixed seed gives the same names in each run, so results can be compared between runs.
    std::mt19937 random(7);
    const QStringList stems = {"vm-", "VM-", "host", "Host-", "srv"};
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QString name = stems[random() % stems.size()];
        const int digits = 1 + random() % 12;
        for (int d = 0; d < digits; ++d)
            name += QChar(static_cast<ushort>('0' + random() % 10));
        name += QStringLiteral("-host") + QString::number(random() % 10);
        names.append(name);
    }
    return names;
}

void BM_B1_NaturalSort(benchmark::State& state)
{
    const QStringList names = Names(100000);
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    double ours = 0;
    double anchor = 0;
    for (auto _ : state) {
        // The copy shares its data with names until begin() detaches it. That happens after the
        // clock starts, in both halves, so both sorts pay for one copy of the list.
        QStringList list = names;
        auto start = Clock::now();
        std::stable_sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
            return NaturalCompare(a, b, Qt::CaseInsensitive) < 0;
        });
        ours += Seconds(start);
        // Starts again from the unsorted names; sorting the already sorted list would favour the
        // collator.
        list = names;
        start = Clock::now();
        std::stable_sort(list.begin(), list.end(), [&](const QString& a, const QString& b) {
            return collator.compare(a, b) < 0;
        });
        anchor += Seconds(start);
    }
    state.counters["ratio_b1"] = ours / anchor;
}
BENCHMARK(BM_B1_NaturalSort)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kTasks = 100000;
// Must divide kTasks evenly. Each worker posts kTasks / kWorkers = 25,000 tasks, and with a
// remainder the wait for kTasks would never end.
constexpr int kWorkers = 4;

// Times from before the workers start until the last task has run. The workers share one postOne
// and call it at the same time, so it has to allow concurrent calls. The tasks must run on the
// calling thread's event loop and add one to done each.
template <class PostOne> double RunPosts(PostOne postOne, std::atomic<int>& done)
{
    // Reset before any worker exists, since the counter still holds the total of the previous run.
    done = 0;
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < kTasks / kWorkers; ++i)
                postOne();
        });
    // The posted tasks run inside processEvents, so this thread has to keep pumping rather than
    // block on the workers.
    while (done.load() < kTasks)
        QCoreApplication::processEvents();
    // Taken before the joins, so that ending the threads is not counted.
    const double seconds = Seconds(start);
    for (auto& worker : workers)
        worker.join();
    return seconds;
}

void BM_B2_PostedTasks(benchmark::State& state)
{
    // Fetched on the main thread, where main has already made the application, so it is this
    // thread's context that the workers post to.
    const auto context =
        framework::synccontext::SyncContextHelper::Instance().GetCurrentSyncContext();
    // Lives on this thread, so the queued calls made from the workers are delivered here by
    // processEvents.
    QObject receiver;
    std::atomic<int> done{0};
    double ours = 0;
    double anchor = 0;
    for (auto _ : state) {
        ours += RunPosts([&] { context->Post([&] { ++done; }); }, done);
        anchor += RunPosts(
            [&] {
                QMetaObject::invokeMethod(
                    &receiver, [&] { ++done; }, Qt::QueuedConnection);
            },
            done);
    }
    state.counters["ratio_b2"] = ours / anchor;

    // One post-and-wait from a worker while the GUI thread runs its events.
    constexpr int kRoundTrips = 1000;
    std::atomic<bool> finished{false};
    const auto start = Clock::now();
    std::thread worker([&] {
        // Wait holds the worker until its task has run, so only one task is under way at a time
        // and the figure is latency, not throughput.
        for (int i = 0; i < kRoundTrips; ++i)
            context->Post([] {})->Wait();
        finished = true;
    });
    // Joining without pumping first would deadlock: the worker waits for a task that only this
    // thread's events can run.
    while (!finished)
        QCoreApplication::processEvents();
    worker.join();
    // Total seconds over 1000 trips, in microseconds: 0.02 s gives 20.
    state.counters["roundtrip_us"] = Seconds(start) / kRoundTrips * 1e6;
}
BENCHMARK(BM_B2_PostedTasks)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kRows = 45000;

// Makes a parent object whose "children" property lists 45,000 objects, each with a "name". The
// row objects get no QObject parent, so deleting the root does not by itself delete them.
QObject* Root()
{
    auto* root = new QObject();
    QVariantList children;
    for (int i = 0; i < kRows; ++i) {
        auto* row = new QObject();
        row->setProperty("name", QStringLiteral("vm-%1").arg(i));
        children.append(QVariant::fromValue(row));
    }
    root->setProperty("children", children);
    return root;
}

void BM_B3_SelectAllRows(benchmark::State& state)
{
    double ours = 0;
    double anchor = 0;
    for (auto _ : state) {
        {
            // Starts before the source data is built, as it does for the standard model below, so
            // both sides pay for making their rows.
            auto start = Clock::now();
            framework::ui::TreeModelBase model(Root());
            // Declared after the model and before the selection: destruction runs backwards, so
            // each object goes before the one it points to.
            QSortFilterProxyModel proxy;
            proxy.setSourceModel(&model);
            QItemSelectionModel selection(&proxy);
            model.SetSelectionModel(&selection);
            // The range spans column 0 from the first row to the last in proxy indexes, and the
            // Rows flag widens it to whole rows.
            selection.select(QItemSelection(proxy.index(0, 0), proxy.index(kRows - 1, 0)),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // Adding up the six answers makes the result depend on each of them, so none of the
            // reads can be optimized away.
            int enabled = model.GetIsAddEnabled() + model.GetIsEditEnabled() +
                          model.GetIsViewEnabled() + model.GetIsRemoveEnabled() +
                          model.GetIsMoveItemUpEnabled() + model.GetIsMoveItemDownEnabled();
            benchmark::DoNotOptimize(enabled);
            ours += Seconds(start);
        }
        // No event loop is running here, so objects given to deleteLater are deleted by this call,
        // between the two timings, and do not slow the anchor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        {
            auto start = Clock::now();
            QStandardItemModel model;
            for (int i = 0; i < kRows; ++i)
                model.appendRow(new QStandardItem(QStringLiteral("vm-%1").arg(i)));
            QSortFilterProxyModel proxy;
            proxy.setSourceModel(&model);
            QItemSelectionModel selection(&proxy);
            selection.select(QItemSelection(proxy.index(0, 0), proxy.index(kRows - 1, 0)),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
            benchmark::DoNotOptimize(selection.selectedRows().size());
            anchor += Seconds(start);
        }
    }
    state.counters["ratio_b3"] = ours / anchor;
}
BENCHMARK(BM_B3_SelectAllRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Written out instead of BENCHMARK_MAIN because the application must exist on this thread before
// the benchmarks post tasks and pump events.
int main(int argc, char** argv)
{
    // Qt gets its own arguments, so the benchmark flags go only to the library. They are declared
    // before the application because it refers to them until it is destroyed.
    int qtArgc = 1;
    char name[] = "mvvm_bench";
    char* qtArgv[] = {name, nullptr};
    QCoreApplication application(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
