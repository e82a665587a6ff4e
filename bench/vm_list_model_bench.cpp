// The VM state list's item model over 45,000 machines of the VM view's
// generator (one list, as the service delivers it), against Qt's sort/filter
// proxy over a QStandardItemModel holding the rows the model shows, with the
// searched texts (name and path) in the same columns, filtered with the same
// case-insensitive pattern through setFilterRegExp on every column
// (filterKeyColumn -1) and sorted dynamically on the same column. Every
// figure with a QTreeView attached offscreen (view:1, the view shown and its
// pending layout and painting done) and without (view:0); a ratio above 1
// means the model is slower. The sort column is the name, ascending.
//   ratio_filter_keystroke  from the pause timer's timeout until the layout
//                           change is handled, for a text matching about
//                           10% of the machines, a narrower one, and the
//                           text cleared; against setFilterRegExp of the
//                           same texts. *_ms_max is the slowest step.
//   ratio_filter_box        a box toggled (Protected on, PowerOff on, both
//                           off again) against the proxy filtering and
//                           sorting all over again (invalidate()).
//   ratio_first_fill        UpdateTree of the 45,000 records (rows, stored
//                           texts, layout) into a new model against filling
//                           a new QStandardItemModel with the same rows and
//                           the texts of all 13 columns.
//   ratio_sort_name         a sort by name as a header click asks it, both
//                           orders in turn, against QSortFilterProxyModel::
//                           sort on that column; key_build_ms is the time of
//                           the natural sort keys of the 45,000 names alone.
//   peak_ratio              the peak heap of filling the model against that
//                           of filling the anchor (QStandardItemModel with
//                           every column's text, and the sorting proxy).
#include <qt/pagemodels/vmstatelist/vm_list_columns.h>
#include <qt/pagemodels/vmstatelist/vm_list_tree_model.h>
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_protection_state_filter.h>

#include "support/vm_state_list_data.h"

#include <console/vm_records.h>
#include <framework/localizer/qt_localizer.h>
#include <testsupport/table_localizer.h>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QSortFilterProxyModel>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeView>

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using StateFilter = ui::vmlist_detail::VmProtectionStateFilter;
using ui::VmListTreeModel;
using ui::vmlist_detail::kColumnName;
using ui::vmlist_detail::kColumnPath;
using ui::vmlist_detail::kVmListColumnCount;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

using vmbench::Data;
using vmbench::Q;

const Data& TheData()
{
    static const Data* data = new Data(); // lives until the process ends
    return *data;
}

// A view over `model`, shown offscreen, with its pending work done.
std::unique_ptr<QTreeView> Attach(QAbstractItemModel* model)
{
    auto view = std::make_unique<QTreeView>();
    view->setUniformRowHeights(true);
    view->setModel(model);
    view->resize(1000, 700);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

// The view's delayed layout and painting, when there is a view; then the
// rows counted, which makes a proxy map what it left for later.
void Settle(const std::unique_ptr<QTreeView>& view, const QAbstractItemModel& model)
{
    if (view)
        QCoreApplication::processEvents();
    benchmark::DoNotOptimize(model.rowCount());
}

struct Ours
{
    explicit Ours(bool withView) : filter(new StateFilter), model(filter)
    {
        QObject::connect(filter, SIGNAL(ProtectionStateFilterChanged()), &model,
                         SLOT(OnVmProtectionStateFilterChanged()));
        model.SetLocalizer(TheData().localizer);
        model.UpdateTree(TheData().list);
        model.sort(kColumnName, Qt::AscendingOrder);
        if (withView)
            view = Attach(&model);
    }

    // From the pause's end until the layout change is handled.
    double ApplyText(const QString& text)
    {
        model.SetFilterString(text);
        const auto start = Clock::now();
        model.OnDoFilterStringApplyed();
        Settle(view, model);
        return Seconds(start);
    }

    StateFilter* filter; // the model's child
    VmListTreeModel model;
    std::unique_ptr<QTreeView> view;
};

// The anchor's item model: the shown rows, with the texts of `columns` (the
// others empty cells).
void Fill(QStandardItemModel& items, const std::vector<int>& columns)
{
    items.setColumnCount(kVmListColumnCount);
    for (const services::VmStateListItem& item : TheData().list) {
        if (!Data::Shown(item))
            continue;
        QList<QStandardItem*> row;
        for (int column = 0; column < kVmListColumnCount; ++column) {
            QString text;
            if (column == kColumnName)
                text = Q(item.vmName);
            else if (column == kColumnPath)
                text = Q(item.vmPath);
            row.append(std::find(columns.begin(), columns.end(), column) != columns.end()
                           ? new QStandardItem(text)
                           : nullptr);
        }
        items.appendRow(row);
    }
}

struct Anchor
{
    explicit Anchor(bool withView)
    {
        Fill(items, {kColumnName, kColumnPath});
        proxy.setSourceModel(&items);
        proxy.setDynamicSortFilter(true);
        proxy.setFilterKeyColumn(-1);
        proxy.sort(kColumnName, Qt::AscendingOrder);
        if (withView)
            view = Attach(&proxy);
    }

    double ApplyText(const QString& text)
    {
        const auto start = Clock::now();
        proxy.setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::RegExp));
        Settle(view, proxy);
        return Seconds(start);
    }

    QStandardItemModel items;
    QSortFilterProxyModel proxy;
    std::unique_ptr<QTreeView> view;
};

void BM_FilterKeystroke(benchmark::State& state)
{
    const bool withView = state.range(0) != 0;
    Ours ours(withView);
    Anchor anchor(withView);
    const QString texts[] = {QStringLiteral("vm 4"), QStringLiteral("vm 42"), QString()};
    double oursTotal = 0, anchorTotal = 0, slowest = 0;
    int oursRows[3] = {}, anchorRows[3] = {};
    for (auto _ : state) {
        for (int step = 0; step < 3; ++step) {
            const double mine = ours.ApplyText(texts[step]);
            oursTotal += mine;
            slowest = std::max(slowest, mine);
            oursRows[step] = ours.model.rowCount();
            anchorTotal += anchor.ApplyText(texts[step]);
            anchorRows[step] = anchor.proxy.rowCount();
        }
    }
    for (int step = 0; step < 3; ++step)
        if (oursRows[step] != anchorRows[step])
            state.SkipWithError("the model and the anchor show different rows");
    state.counters["ratio_filter_keystroke"] = oursTotal / anchorTotal;
    state.counters["filter_keystroke_ms_max"] = slowest * 1000;
    state.counters["share_text"] = double(oursRows[0]) / oursRows[2];
    state.counters["share_narrower"] = double(oursRows[1]) / oursRows[2];
}
BENCHMARK(BM_FilterKeystroke)
    ->ArgName("view")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_FilterBox(benchmark::State& state)
{
    const bool withView = state.range(0) != 0;
    Ours ours(withView);
    Anchor anchor(withView);
    double oursTotal = 0, anchorTotal = 0, slowest = 0;
    const auto toggle = [&](const std::function<void()>& change) {
        auto start = Clock::now();
        change();
        Settle(ours.view, ours.model);
        const double mine = Seconds(start);
        oursTotal += mine;
        slowest = std::max(slowest, mine);
        start = Clock::now();
        anchor.proxy.invalidate();
        Settle(anchor.view, anchor.proxy);
        anchorTotal += Seconds(start);
    };
    for (auto _ : state) {
        toggle([&] { ours.filter->SetFilterProtected(true); });
        toggle([&] { ours.filter->SetFilterPowerOff(true); });
        toggle([&] { ours.filter->SetFilterProtected(false); });
        toggle([&] { ours.filter->SetFilterPowerOff(false); });
    }
    state.counters["ratio_filter_box"] = oursTotal / anchorTotal;
    state.counters["filter_box_ms_max"] = slowest * 1000;
}
BENCHMARK(BM_FilterBox)
    ->ArgName("view")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The texts of one row as the model shows them, made by plain code.
QList<QStandardItem*> AnchorRow(const services::VmStateListItem& item, uint32_t now,
                                framework::QtLocalizer& localizer, const QString* states)
{
    const auto& f = item.fileProtection;
    const auto& n = item.networkProtection;
    QString age;
    if (f.basesDate == 0) {
        age = localizer.Localize(QStringLiteral("VmList_BaseDate_None"));
    } else {
        const int64_t days = std::max<int64_t>(0, int64_t(now) - f.basesDate) / 86400;
        QVariantMap delta;
        delta.insert(QStringLiteral("DateTimeDelta"), QVariant(qulonglong(days)));
        age = localizer.Localize(QStringLiteral("TimeDelta_Loc_Days"), delta);
    }
    const QString scan =
        f.lastScanTime == 0
            ? states[0]
            : QLocale::system().toString(
                  QDateTime::fromSecsSinceEpoch(f.lastScanTime, Qt::UTC).toLocalTime(),
                  QLocale::ShortFormat);
    const QString texts[kVmListColumnCount] = {
        QString(),
        QString(),
        item.tenantName.empty() ? states[1] : Q(item.tenantName),
        states[2 + f.nsxProtectableStatus % 4],
        states[2 + n.nsxProtectableStatus % 4],
        Q(item.vmName),
        Q(item.vmPath),
        states[2 + f.availabilityStatus % 4],
        states[2 + f.platformType % 4],
        f.protectionProfileType == services::ProtectionProfileType::Custom
            ? Q(f.protectionProfileName)
            : states[2 + f.protectionProfileType % 4],
        age,
        scan,
        states[2 + n.protectionStatus % 4],
    };
    QList<QStandardItem*> row;
    for (const QString& text : texts)
        row.append(new QStandardItem(text));
    return row;
}

void FillAnchor(QStandardItemModel& items)
{
    framework::QtLocalizer& localizer = *TheData().localizer;
    QString states[6];
    states[0] = localizer.Localize(QStringLiteral("VmList_LastOdsScan_None"));
    states[1] = localizer.Localize(QStringLiteral("VmList_VmTenantName_Unknown"));
    const char* keys[] = {
        "VmList_SvmConnectionStatus_Unknown", "VmList_SvmConnectionStatus_Unavailable",
        "VmList_SvmConnectionStatus_Available", "VmList_SvmConnectionStatus_Online"};
    for (int i = 0; i < 4; ++i)
        states[2 + i] = localizer.Localize(QLatin1String(keys[i]));
    const uint32_t now = QDateTime::currentDateTimeUtc().toTime_t();
    items.setColumnCount(kVmListColumnCount);
    for (const services::VmStateListItem& item : TheData().list)
        if (Data::Shown(item))
            items.appendRow(AnchorRow(item, now, localizer, states));
}

void BM_FirstFill(benchmark::State& state)
{
    const bool withView = state.range(0) != 0;
    TheData();
    double oursTotal = 0, anchorTotal = 0;
    for (auto _ : state) {
        {
            StateFilter* filter = new StateFilter;
            VmListTreeModel model(filter);
            model.SetLocalizer(TheData().localizer);
            std::unique_ptr<QTreeView> view = withView ? Attach(&model) : nullptr;
            const auto start = Clock::now();
            model.UpdateTree(TheData().list);
            Settle(view, model);
            oursTotal += Seconds(start);
        }
        {
            QStandardItemModel items;
            std::unique_ptr<QTreeView> view = withView ? Attach(&items) : nullptr;
            const auto start = Clock::now();
            FillAnchor(items);
            Settle(view, items);
            anchorTotal += Seconds(start);
        }
    }
    state.counters["ratio_first_fill"] = oursTotal / anchorTotal;
    state.counters["first_fill_ms"] = oursTotal * 1000 / state.iterations();
}
BENCHMARK(BM_FirstFill)
    ->ArgName("view")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_SortName(benchmark::State& state)
{
    const bool withView = state.range(0) != 0;
    Ours ours(withView);
    Anchor anchor(withView);
    double oursTotal = 0, anchorTotal = 0, keys = 0;
    int sorts = 0;
    for (auto _ : state) {
        for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            auto start = Clock::now();
            ours.model.sort(kColumnName, order);
            Settle(ours.view, ours.model);
            oursTotal += Seconds(start);
            start = Clock::now();
            anchor.proxy.sort(kColumnName, order);
            Settle(anchor.view, anchor.proxy);
            anchorTotal += Seconds(start);
            ++sorts;
        }
        const auto start = Clock::now();
        ui::vmlist_detail::NaturalSortKeys names;
        names.Reserve(TheData().list.size(), TheData().list.size() * 16);
        for (const services::VmStateListItem& item : TheData().list)
            names.Add(Q(item.vmName));
        benchmark::DoNotOptimize(names.Count());
        keys += Seconds(start);
    }
    state.counters["ratio_sort_name"] = oursTotal / anchorTotal;
    state.counters["sort_ms"] = oursTotal * 1000 / sorts;
    state.counters["key_build_ms"] = keys * 1000 / state.iterations();
}
BENCHMARK(BM_SortName)
    ->ArgName("view")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// --- peak memory ------------------------------------------------------------------------
//
// The heap bytes in use, counted by this program's own malloc family (which
// forwards to the C library's) while a measurement runs: the peak of each
// side above what was in use when it began. Counting is off otherwise, so
// that the timings above are the plain allocator's.

std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_inUse{0};
std::atomic<int64_t> g_peak{0};

void Counted(void* block)
{
    if (!block || !g_counting.load(std::memory_order_relaxed))
        return;
    const int64_t now = g_inUse += static_cast<int64_t>(malloc_usable_size(block));
    int64_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

void Uncounted(void* block)
{
    if (block && g_counting.load(std::memory_order_relaxed))
        g_inUse -= static_cast<int64_t>(malloc_usable_size(block));
}

// The peak heap of `work` above the heap in use when it began.
template <class Work> double PeakBytes(Work work)
{
    g_inUse = 0;
    g_peak = 0;
    g_counting = true;
    work();
    g_counting = false;
    return static_cast<double>(g_peak.load());
}

void BM_PeakMemory(benchmark::State& state)
{
    TheData();
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        ours = PeakBytes([] {
            StateFilter* filter = new StateFilter;
            VmListTreeModel model(filter);
            model.SetLocalizer(TheData().localizer);
            model.UpdateTree(TheData().list);
            model.sort(kColumnName, Qt::AscendingOrder);
        });
        anchor = PeakBytes([] {
            QStandardItemModel items;
            FillAnchor(items);
            QSortFilterProxyModel proxy;
            proxy.setSourceModel(&items);
            proxy.setDynamicSortFilter(true);
            proxy.sort(kColumnName, Qt::AscendingOrder);
        });
    }
    state.counters["peak_ratio"] = anchor > 0 ? ours / anchor : 0;
    state.counters["ours_mb"] = ours / 1048576;
    state.counters["anchor_mb"] = anchor / 1048576;
}
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

void* malloc(size_t size)
{
    void* block = __libc_malloc(size);
    Counted(block);
    return block;
}

void* calloc(size_t count, size_t size)
{
    void* block = __libc_calloc(count, size);
    Counted(block);
    return block;
}

void* realloc(void* block, size_t size)
{
    const int64_t before = block && g_counting ? int64_t(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved || size == 0) {
        g_inUse -= before;
        Counted(moved);
    }
    return moved;
}

void* memalign(size_t alignment, size_t size)
{
    void* block = __libc_memalign(alignment, size);
    Counted(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* block = memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}

void free(void* block)
{
    Uncounted(block);
    __libc_free(block);
}
}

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
