// The scan scope's node tree over 20,000 machines (the integration server
// at the top, one data centre, 10 hosts of 2,000 machines each), read and
// written through the column accessors that the form's script builds (the
// node's "selection" for the check-state role), against a QTreeWidget of
// the same shape whose items are user-checkable and Qt::ItemIsAutoTristate.
// The model alone, with nothing connected to it; a ratio above 1 means the
// model is slower.
//   ratio_check_root   checking the top node, which hands all 20,011 nodes
//                      below it back to it, against setCheckState(Checked)
//                      on the widget's top item.
//   ratio_exclude_one  unchecking one machine under the checked tree (a
//                      different machine each time), against
//                      setCheckState(Unchecked) on the widget's item.
//   ratio_read_states  the check-state role of every node read through the
//                      model's indexes, with one machine excluded, against
//                      the same reads of the widget's model;
//                      ratio_read_states_first is the first read, which
//                      makes the model's copy of the stored states.
#include <qt/pagemodels/ods/ods_nodes_tree_model.h>

#include <treemodel/accessors/accessors.h>
#include <treemodel/column_info.h>

#include "support/scope_tree.h"

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// The tree's shape, its baseline and the clock.
using namespace benchsupport::scope_tree;

QObject* Node(const QString& name, const QList<QObject*>& children = {})
{
    auto* object = new QObject();
    object->setProperty("name", name);
    object->setProperty(ui::kOdsNodeSelectionProperty, int(ui::ods_node_selection::FollowsParent));
    if (!children.isEmpty()) {
        QVariantList list;
        list.reserve(children.size());
        for (QObject* child : children)
            list.append(QVariant::fromValue(child));
        object->setProperty("children", list);
    }
    return object;
}

struct Ours
{
    Ours()
    {
        auto builder = framework::ui::ColumnInfoConstruct::Create();
        builder->SetDataAccessor(QSharedPointer<framework::ui::IReadAccessor>(
                                     new framework::ui::FormatPropertyReadAccessor("$(name)")),
                                 Qt::DisplayRole);
        builder->SetDataAccessor(QSharedPointer<framework::ui::IReadAccessor>(
                                     new framework::ui::FormatPropertyReadAccessor("$(selection)")),
                                 kRole);
        builder->SetWriteAccessor(
            QSharedPointer<framework::ui::IWriteAccessor>(
                new framework::scriptengine::treemodel::PropertyWriteAccessor("$(selection)")),
            kRole);
        model.AddColumnInfo(builder->GetColumnInfo());
        QList<QObject*> hosts;
        for (int h = 0; h < kHosts; ++h) {
            QList<QObject*> machines;
            for (int m = 0; m < kMachinesPerHost; ++m)
                machines.append(Node(QStringLiteral("vm-%1-%2").arg(h).arg(m)));
            hosts.append(Node(QStringLiteral("host-%1").arg(h), machines));
        }
        QObject* server = Node("Integration server", {Node("Data centre", hosts)});
        model.SetRootData(Node("root", {server}));
        top = model.index(0, 0);
    }

    QModelIndex Machine(int n) const { return benchsupport::scope_tree::Machine(model, top, n); }

    ui::OdsNodesTreeModel model;
    QModelIndex top;
};

struct Anchor : TreeAnchor
{
    Anchor() : TreeAnchor("Integration server", "Data centre") {}
};

void BM_CheckRoot(benchmark::State& state)
{
    Ours ours;
    Anchor anchor;
    double oursTotal = 0, anchorTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        ours.model.setData(ours.top, Qt::Checked, kRole);
        oursTotal += Seconds(start);
        start = Clock::now();
        anchor.top->setCheckState(0, Qt::Checked);
        anchorTotal += Seconds(start);
        // Back to the unchecked tree, untimed.
        ours.model.setData(ours.top, Qt::Unchecked, kRole);
        anchor.top->setCheckState(0, Qt::Unchecked);
    }
    ours.model.setData(ours.top, Qt::Checked, kRole);
    anchor.top->setCheckState(0, Qt::Checked);
    if (ReadStates(ours.model, {}) != ReadStates(*anchor.widget.model(), {}))
        state.SkipWithError("the model and the anchor show different states");
    state.counters["ratio_check_root"] = oursTotal / anchorTotal;
    state.counters["check_root_ms"] = oursTotal * 1000 / state.iterations();
}
BENCHMARK(BM_CheckRoot)->Unit(benchmark::kMillisecond);

void BM_ExcludeOne(benchmark::State& state)
{
    Ours ours;
    Anchor anchor;
    ours.model.setData(ours.top, Qt::Checked, kRole);
    anchor.top->setCheckState(0, Qt::Checked);
    // As a view has read the tree before the first click.
    benchmark::DoNotOptimize(ReadStates(ours.model, {}));
    benchmark::DoNotOptimize(ReadStates(*anchor.widget.model(), {}));
    double oursTotal = 0, anchorTotal = 0;
    int machine = 0;
    for (auto _ : state) {
        const QModelIndex index = ours.Machine(machine);
        QTreeWidgetItem* item = anchor.Machine(machine);
        ++machine;
        auto start = Clock::now();
        ours.model.setData(index, Qt::Unchecked, kRole);
        oursTotal += Seconds(start);
        start = Clock::now();
        item->setCheckState(0, Qt::Unchecked);
        anchorTotal += Seconds(start);
        if (ours.model.data(index, kRole).toInt() != Qt::Unchecked ||
            ours.model.data(ours.top, kRole).toInt() != Qt::PartiallyChecked)
            state.SkipWithError("the machine was not excluded");
        // Included again, untimed.
        ours.model.setData(index, Qt::Checked, kRole);
        item->setCheckState(0, Qt::Checked);
    }
    state.counters["ratio_exclude_one"] = oursTotal / anchorTotal;
    state.counters["exclude_one_us"] = oursTotal * 1e6 / state.iterations();
}
BENCHMARK(BM_ExcludeOne)->Unit(benchmark::kMicrosecond);

void BM_ReadStates(benchmark::State& state)
{
    Ours ours;
    Anchor anchor;
    ours.model.setData(ours.top, Qt::Checked, kRole);
    anchor.top->setCheckState(0, Qt::Checked);
    ours.model.setData(ours.Machine(4321), Qt::Unchecked, kRole);
    anchor.Machine(4321)->setCheckState(0, Qt::Unchecked);
    // The first read makes the model's copy of the stored states.
    auto start = Clock::now();
    long oursSum = ReadStates(ours.model, {});
    const double oursFirst = Seconds(start);
    start = Clock::now();
    long anchorSum = ReadStates(*anchor.widget.model(), {});
    const double anchorFirst = Seconds(start);
    double oursTotal = 0, anchorTotal = 0;
    for (auto _ : state) {
        start = Clock::now();
        oursSum = ReadStates(ours.model, {});
        oursTotal += Seconds(start);
        start = Clock::now();
        anchorSum = ReadStates(*anchor.widget.model(), {});
        anchorTotal += Seconds(start);
    }
    if (oursSum != anchorSum)
        state.SkipWithError("the model and the anchor show different states");
    state.counters["ratio_read_states"] = oursTotal / anchorTotal;
    state.counters["read_states_ms"] = oursTotal * 1000 / state.iterations();
    state.counters["ratio_read_states_first"] = oursFirst / anchorFirst;
}
BENCHMARK(BM_ReadStates)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
