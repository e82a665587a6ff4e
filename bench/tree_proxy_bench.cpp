// The tree proxy model against Qt's sort/filter proxy over the same tree
// model of 10,000 rows (100 parents of 100 children, 4 text columns), each
// in the same run:
//   ratio_b1      one filter pass per keystroke ("v" … "vm-123", then clear)
//                 with every visible row reached, over Qt's proxy filtering
//                 recursively on all columns;
//   ratio_b1_loc  the same with the fourth column localizable, so that every
//                 searched cell of it is localized;
//   ratio_b2      sorting by the first column (natural order of the display
//                 texts) with every row reached, over Qt's default sort.
#include <testsupport/table_localizer.h>

#include <framework/ui/treemodel/tree_model_base.h>
#include <treemodel/column_info.h>
#include <treemodel/tree_proxy_model.h>

#include <QApplication>
#include <QSortFilterProxyModel>

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads one named property of a row object. A null object, like a property that was never set,
// gives an invalid QVariant.
class PropertyReader : public framework::ui::IReadAccessor
{
public:
    explicit PropertyReader(QByteArray name) : m_name(std::move(name)) {}
    QVariant GetValue(QObject* object) override
    {
        return object != nullptr ? object->property(m_name.constData()) : QVariant();
    }

private:
    QByteArray m_name;
};

// Gives the same answer for every row and ignores the object, which suits a flag that holds for a
// whole column.
class Fixed : public framework::ui::IReadAccessor
{
public:
    explicit Fixed(QVariant value) : m_value(std::move(value)) {}
    QVariant GetValue(QObject*) override { return m_value; }

private:
    QVariant m_value;
};

// Stores the texts as the properties "c0", "c1" and so on, which the PropertyReader of each column
// reads back. Child rows are linked only through the "children" list, and a row without children
// does not get that property at all.
QObject* Row(const QStringList& texts, const QList<QObject*>& children = {})
{
    auto* row = new QObject();
    for (int c = 0; c < texts.size(); ++c)
        row->setProperty(QByteArray("c") + QByteArray::number(c), texts[c]);
    QVariantList list;
    for (QObject* child : children)
        list.append(QVariant::fromValue(child));
    if (!children.isEmpty())
        row->setProperty("children", list);
    return row;
}

// The model's columns read "c0" … "c3"; the first also sorts by its text
// (role 39), the fourth is localizable (role 34) when asked.
std::unique_ptr<framework::ui::TreeModelBase> MakeModel(bool localizable)
{
    // A fixed seed, so both proxies and all benchmarks see the same shuffled order. The numbers
    // are a permutation of 0 to 9999, which makes every "vm-" name unique.
    std::mt19937 random(11);
    std::vector<int> numbers(10000);
    for (int i = 0; i < 10000; ++i)
        numbers[i] = i;
    std::shuffle(numbers.begin(), numbers.end(), random);
    QList<QObject*> parents;
    for (int p = 0; p < 100; ++p) {
        QList<QObject*> children;
        for (int c = 0; c < 100; ++c) {
            // Each parent takes its own run of 100 numbers: parent 3, child 7 reads numbers[307].
            const int n = numbers[p * 100 + c];
            children << Row({QStringLiteral("vm-%1").arg(n), QStringLiteral("Host-%1").arg(p),
                             QStringLiteral("10.0.%1.%2").arg(p).arg(c),
                             QStringLiteral("state.%1").arg(n % 5)});
        }
        parents << Row({QStringLiteral("cluster-%1").arg(numbers[p]),
                        QStringLiteral("Datacenter %1").arg(p % 7), QStringLiteral("-"),
                        QStringLiteral("state.%1").arg(p % 5)},
                       children);
    }
    auto model = std::make_unique<framework::ui::TreeModelBase>(Row({"root"}, parents));
    // The column index doubles as the property name, so the count here must agree with the four
    // texts given to each Row.
    for (int c = 0; c < 4; ++c) {
        auto column = framework::ui::ColumnInfoConstruct::Create();
        const QByteArray name = QByteArray("c") + QByteArray::number(c);
        column->SetDataAccessor(QSharedPointer<PropertyReader>::create(name), Qt::DisplayRole);
        if (c == 0)
            column->SetDataAccessor(QSharedPointer<PropertyReader>::create(name), 39);
        if (c == 3 && localizable)
            column->SetDataAccessor(QSharedPointer<Fixed>::create(true), 34);
        model->AddColumnInfo(column->GetColumnInfo());
    }
    return model;
}

QSharedPointer<framework::QtLocalizer> Localizer()
{
    // The keys cover all that n % 5 and p % 5 can produce. None of the localized texts contains a
    // "v", so the filters typed later find the same rows whether or not this column is localized.
    auto table = boost::make_shared<testsupport::TableLocalizer>(
        std::map<std::u16string, std::u16string>{{u"state.0", u"Running"},
                                                 {u"state.1", u"Stopped"},
                                                 {u"state.2", u"Paused"},
                                                 {u"state.3", u"Unknown"},
                                                 {u"state.4", u"Not protected"}});
    return testsupport::MakeQtLocalizer(table);
}

// Reaches every visible row, so that the proxy maps (filters, sorts) it.
int Walk(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    int rows = model.rowCount(parent);
    // The count is fixed before the loop because rows grows with the results of the children. Over
    // an unfiltered proxy the sum is 10,100: 100 parents and 10,000 children.
    for (int row = 0, count = rows; row < count; ++row)
        rows += Walk(model, model.index(row, 0, parent));
    return rows;
}

void ConfigureOurs(framework::ui::TreeProxyModel& proxy, QAbstractItemModel* model)
{
    proxy.setSourceModel(model);
    proxy.setDynamicSortFilter(true);
    // Sorting reads the role that MakeModel fills only for the first column. The Qt proxy has no
    // such call and sorts by its default, the display text.
    proxy.setSortRole(39);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterKeyColumn(-1);
}

void ConfigureQt(QSortFilterProxyModel& proxy, QAbstractItemModel* model)
{
    proxy.setSourceModel(model);
    proxy.setDynamicSortFilter(true);
    // Keeps a parent visible when only a child matches. Without it the filters would hide every
    // cluster row, and all the machines with it.
    proxy.setRecursiveFilteringEnabled(true);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterKeyColumn(-1);
}

double Typing(QSortFilterProxyModel& proxy, int& visible)
{
    const auto start = Clock::now();
    // The key column -1 searches all columns. For "vm-123" the matches are 123 and 1230 to 1239,
    // so 11 machines stay, along with their parents. The empty text at the end brings all rows
    // back.
    for (const char* text : {"v", "vm", "vm-", "vm-1", "vm-12", "vm-123", ""}) {
        proxy.setFilterFixedString(QString::fromLatin1(text));
        visible += Walk(proxy);
    }
    return Seconds(start);
}

void Filtering(benchmark::State& state, bool localizable, const char* counter)
{
    const auto model = MakeModel(localizable);
    const auto localizer = Localizer();
    double ours = 0;
    double anchor = 0;
    int visible = 0;
    int anchorVisible = 0;
    for (auto _ : state) {
        // Both proxies are new in each iteration, so nothing cached by an earlier round helps
        // either side.
        framework::ui::TreeProxyModel proxy(localizer, nullptr);
        ConfigureOurs(proxy, model.get());
        // Maps the whole tree before the clock starts, so the first keystroke is not charged for
        // building the proxy.
        Walk(proxy);
        ours += Typing(proxy, visible);
        QSortFilterProxyModel qt;
        ConfigureQt(qt, model.get());
        Walk(qt);
        anchor += Typing(qt, anchorVisible);
    }
    // Compares the sums of visible rows over all passes, not which rows they are. A difference
    // means the two sides did unequal work, and the run is marked as an error.
    if (visible != anchorVisible)
        state.SkipWithError("the proxies leave different rows");
    state.counters[counter] = ours / anchor;
    state.counters["visible_rows"] = visible / static_cast<double>(state.iterations());
}

void BM_B1_Filtering(benchmark::State& state)
{
    Filtering(state, false, "ratio_b1");
}
BENCHMARK(BM_B1_Filtering)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_B1_FilteringLocalized(benchmark::State& state)
{
    Filtering(state, true, "ratio_b1_loc");
}
BENCHMARK(BM_B1_FilteringLocalized)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_B2_Sorting(benchmark::State& state)
{
    const auto model = MakeModel(false);
    const auto localizer = Localizer();
    double ours = 0;
    double anchor = 0;
    for (auto _ : state) {
        framework::ui::TreeProxyModel proxy(localizer, nullptr);
        ConfigureOurs(proxy, model.get());
        auto start = Clock::now();
        proxy.sort(0, Qt::AscendingOrder);
        // The walk belongs to the timed span: a proxy may put off mapping and sorting the children
        // until they are asked for, so timing sort alone could miss most of the work.
        benchmark::DoNotOptimize(Walk(proxy));
        ours += Seconds(start);
        QSortFilterProxyModel qt;
        ConfigureQt(qt, model.get());
        start = Clock::now();
        // The resulting orders are not compared, as they differ by design: natural order puts vm-2
        // before vm-10, while plain text order puts vm-10 first.
        qt.sort(0, Qt::AscendingOrder);
        benchmark::DoNotOptimize(Walk(qt));
        anchor += Seconds(start);
    }
    state.counters["ratio_b2"] = ours / anchor;
}
BENCHMARK(BM_B2_Sorting)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Written out instead of using the library's macro, because the application object must exist
// before any benchmark runs and outlive them all. Qt takes its own options out of argc and argv
// first, and the benchmark library then reads the rest.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
