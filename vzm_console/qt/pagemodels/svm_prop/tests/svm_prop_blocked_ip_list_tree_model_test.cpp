// The blocked-IP list's item model: the filter as an address mask or as the
// beginning of the address text, the 100 rows it shows and its counts, the
// sorts of the four columns, the rows' persistent indexes (the view's
// selection) following their entries across sorts and filters, the entries
// behind the selection, and the failures it traces.
#include <qt/pagemodels/svm_prop/svm_prop_blocked_ip_list_tree_model.h>

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/tests/widgets_test_support.h"
#include <qt/common/conformance/meta_object_conformance.h>
#include <qt/common/text/console_locale.h>
#include <testsupport/page_interfaces.h>

#include <QtCore/QDateTime>
#include <QtCore/QIdentityProxyModel>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QLocale>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using services::SvmPropBlockedIpListItem;
using ui::BlockedIpRows;
using ui::SvmPropBlockedIpListTreeModel;

// Drives the blocked-IP model through its public calls and reads the outcome back from the cells,
// the counts, the signals and the trace lines. Rows are told apart by their VLAN number, which
// column 1 shows; Mixed() numbers its entries from 1 in list order, so an expected {2, 5} names
// entries wherever they stand. The fixture keeps a model tester attached to its model, and `host`
// collects the traces. Tests that need more build their own model: one with a proxy that points
// outside the shown rows, one with a column that throws.
constexpr uint64_t kNoTime = ~uint64_t{0};

// Takes an address of any length, since the bytes are appended one by one: 4 for IPv4, 16 for
// IPv6, 5 for an entry that is neither. A time left at 0 shows as an empty cell.
SvmPropBlockedIpListItem Entry(std::vector<uint8_t> address, uint16_t vlan, uint64_t begin = 0,
                               uint64_t end = 0)
{
    SvmPropBlockedIpListItem entry;
    for (uint8_t byte : address)
        entry.addr.push_back(byte);
    entry.vlanTag = vlan;
    entry.blockBeg = begin;
    entry.blockEnd = end;
    return entry;
}

std::vector<uint8_t> V6(std::initializer_list<std::pair<int, uint8_t>> bytes)
{
    // Starts from sixteen zero bytes and sets just the given positions, so {0, 0xFE}, {1, 0x80},
    // {15, 1} becomes fe80::1. A position must be 0 to 15, as the write below has no range check.
    std::vector<uint8_t> address(16, 0);
    for (const auto& byte : bytes)
        address[static_cast<size_t>(byte.first)] = byte.second;
    return address;
}

// Four IPv4 networks, the unspecified address, three IPv6 addresses and one
// of five bytes; the VLAN numbers tell them apart.
BlockedIpRows Mixed()
{
    BlockedIpRows rows;
    // Within each of the four columns no two entries have the same value, so every sort has one
    // possible result. The begin times 300, 100, 200 of the first three already differ from the
    // list order, and kNoTime stands once as a begin and once as an end.
    rows.push_back(Entry({192, 168, 0, 1}, 1, 300, 3000));
    rows.push_back(Entry({10, 1, 2, 3}, 2, 100, kNoTime));
    rows.push_back(Entry(V6({{0, 0xFE}, {1, 0x80}, {15, 1}}), 3, 200, 2000)); // fe80::1
    rows.push_back(Entry({192, 168, 10, 20}, 4, kNoTime, 1000));
    rows.push_back(Entry({10, 1, 2, 30}, 5, 500, 5000));
    rows.push_back(Entry({0, 0, 0, 0}, 6, 400, 4000));
    rows.push_back(Entry(V6({{15, 1}}), 7, 600, 6000)); // ::1
    rows.push_back(Entry({172, 16, 0, 1}, 8, 700, 7000));
    rows.push_back(Entry(V6({{0, 0x20}, {1, 0x01}, {2, 0x0D}, {3, 0xB8}, {15, 5}}), 9, 800, 8000));
    rows.push_back(Entry({1, 2, 3, 4, 5}, 10, 900, 9000)); // neither IPv4 nor IPv6
    return rows;
}

class BlockedIpListModelTest : public ::testing::Test
{
protected:
    // The tester watches the model from before its first list on. In Warning mode it logs a breach
    // of the item model rules through Qt's logging, without QTest and without aborting.
    BlockedIpListModelTest()
        : tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning)
    {
    }

    // The VLAN numbers of the shown rows, in row order.
    std::vector<int> Rows()
    {
        std::vector<int> vlans;
        // Reads through index() and data() as a view does, so it sees at most the shown rows and
        // not the full list behind them.
        for (int row = 0; row < model.rowCount(); ++row)
            vlans.push_back(model.index(row, 1).data().toInt());
        return vlans;
    }
    static std::vector<int> Vlans(const BlockedIpRows& rows)
    {
        std::vector<int> vlans;
        for (const auto& row : rows)
            vlans.push_back(row.vlanTag);
        return vlans;
    }
    QItemSelectionModel& Selection()
    {
        return *qobject_cast<QItemSelectionModel*>(
            model.property("SelectionModel").value<QObject*>());
    }
    void SelectRowOf(int vlan)
    {
        // Select without Clear adds to what is selected already, so two calls select two rows.
        // Rows extends the selection to all columns of the row. A VLAN that is not shown selects
        // nothing.
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, 1).data().toInt() == vlan)
                Selection().select(model.index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The order of the members matters: the application and the services exist before the model is
    // made and outlive it, and the tester, declared last, goes before the model it watches.
    uitest::ApplicationGuard application;
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices host;
    SvmPropBlockedIpListTreeModel model;
    QAbstractItemModelTester tester;
};

TEST_F(BlockedIpListModelTest, TheClassKeepsItsInterface)
{
    const auto* spec =
        framework::ui::conformance::FindPageInterface("ui::SvmPropBlockedIpListTreeModel");
    ASSERT_NE(nullptr, spec);
    // The differences are joined into one text, so a single failure prints all of them.
    std::string differences;
    for (const std::string& line : framework::ui::conformance::CheckConformance(
             SvmPropBlockedIpListTreeModel::staticMetaObject, *spec))
        differences += line + "\n";
    EXPECT_EQ("", differences);
}

TEST_F(BlockedIpListModelTest, AFilterIsAnAddressMaskOrTheBeginningOfTheAddressText)
{
    // One list serves all cases. Each filter starts again from the full list: after "192.168." has
    // left 1 and 4, "10.1.2." still finds 2 and 5.
    model.UpdateTree(Mixed());
    const struct
    {
        const char* filter;
        const char* mode;
        std::vector<int> shown;
    } cases[] = {
        {"", "substring", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"192.168.", "substring", {1, 4}},
        {"192.168.0.0/16", "ipmask", {1, 4}},
        {"10.1.2.", "substring", {2, 5}},
        {"10.1.2.3/32", "ipmask", {2}},
        {"10.1.2.3", "ipmask", {2}},       // no prefix: the whole address
        {"10.1.2.0/28", "ipmask", {2}},    // 10.1.2.30 lies outside the 16 addresses
        {"10.1.2.0/26", "ipmask", {2, 5}}, // a prefix that ends inside a byte
        {"0.0.0.0/0", "ipmask", {1, 2, 4, 5, 6, 8}},
        {"0.0.0.0", "ipmask", {6}},
        {"::/0", "ipmask", {3, 7, 9}},
        {"fe80::/10", "ipmask", {3}},
        {"::1", "ipmask", {7}},
        {"2001:", "substring", {9}},
        {"10.1.2.3/33", "substring", {}}, // not an address: no text begins so
        {"x", "substring", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        // Drops the traces of the case before, so that a line found below comes from this filter.
        host.Clear();
        model.SetIpWildCardFilter(QString::fromLatin1(c.filter));
        EXPECT_EQ(c.shown, Rows());
        EXPECT_EQ(int(c.shown.size()), model.GetTotalFilteredCount());
        EXPECT_EQ(10, model.GetTotalRecordsCount());
        EXPECT_EQ(QString::fromLatin1(c.filter), model.GetIpWildCardFilter());
        // The model starts with the empty filter, so the first case sets no new text and no trace
        // is asked of it.
        if (*c.filter) {
            EXPECT_TRUE(
                host.Traced(std::string("SvmPropBlockedIpListTreeModel: FilterDataByIp: will "
                                        "filter blocked ip list by ") +
                            c.mode + ". filter = \"" + c.filter + "\""));
        }
    }
    // The address of five bytes has no text and is shown empty.
    model.SetIpWildCardFilter(QString());
    EXPECT_EQ(QString(), model.index(9, 0).data().toString());
    EXPECT_EQ(QStringLiteral("fe80::1"), model.index(2, 0).data().toString());
    EXPECT_EQ(QStringLiteral("2001:db8::5"), model.index(8, 0).data().toString());
}

TEST_F(BlockedIpListModelTest, AtMostAHundredRowsAreShownAndTheCountsSayHowManyMatch)
{
    BlockedIpRows rows;
    for (int i = 0; i < 250; ++i)
        rows.push_back(Entry({10, 0, uint8_t(i / 256), uint8_t(i % 256)}, uint16_t(i)));
    for (int i = 0; i < 10; ++i)
        rows.push_back(Entry({192, 168, 0, uint8_t(i)}, uint16_t(1000 + i)));
    QSignalSpy records(&model, SIGNAL(TotalRecordsCountChanged()));
    model.UpdateTree(rows);
    model.SetIpWildCardFilter(QStringLiteral("10.0.0.0/8"));
    EXPECT_EQ(100, model.rowCount());
    EXPECT_EQ(250, model.GetTotalFilteredCount());
    EXPECT_EQ(260, model.GetTotalRecordsCount());
    // The shown rows are the first hundred matches in list order, so row 99 holds VLAN 99.
    EXPECT_EQ(99, model.index(99, 1).data().toInt());
    // Still one signal after the list and the filter: a filter changes the filtered count, not the
    // number of records.
    EXPECT_EQ(1, records.count());
    model.UpdateTree(rows);
    EXPECT_EQ(2, records.count()) << "a new list is announced even with the same count";
}

TEST_F(BlockedIpListModelTest, SortsOrderTheWholeListByOneColumn)
{
    const struct
    {
        int column;
        Qt::SortOrder order;
        std::vector<int> shown;
    } cases[] = {
        // IPv6 first, then by the bytes; the five bytes between both.
        {0, Qt::AscendingOrder, {7, 9, 3, 10, 6, 2, 5, 8, 1, 4}},
        {0, Qt::DescendingOrder, {4, 1, 8, 5, 2, 6, 10, 3, 9, 7}},
        {1, Qt::DescendingOrder, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {1, Qt::AscendingOrder, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        // No time is the largest time.
        {2, Qt::AscendingOrder, {2, 3, 1, 6, 5, 7, 8, 9, 10, 4}},
        {3, Qt::AscendingOrder, {4, 3, 1, 6, 5, 7, 8, 9, 10, 2}},
        {3, Qt::DescendingOrder, {2, 10, 9, 8, 7, 5, 6, 1, 3, 4}},
    };
    // The list is set once, so each case sorts the order the case before it left behind.
    model.UpdateTree(Mixed());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + (c.order == Qt::AscendingOrder ? " up" : " down"));
        model.sort(c.column, c.order);
        EXPECT_EQ(c.shown, Rows());
        EXPECT_EQ(c.column, model.GetSortColumn());
        EXPECT_EQ(c.order, model.GetSortOrder());
    }

    // The same column and order again: nothing happens.
    int layouts = 0;
    // Connected after the cases, so it counts just the calls below. The last case left column 3,
    // descending, as the stored sort.
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    model.sort(3, Qt::DescendingOrder);
    EXPECT_EQ(0, layouts);
    // A column outside the table only filters again.
    model.SetIpWildCardFilter(QStringLiteral("10."));
    // Setting the filter above was a layout change itself, so the count starts again at 0.
    layouts = 0;
    model.sort(7, Qt::AscendingOrder);
    EXPECT_EQ(1, layouts);
    EXPECT_EQ(3, model.GetSortColumn());
    // Still by end time, descending: entry 2 has no end time, which counts as the largest, and
    // entry 5 ends at 5000.
    EXPECT_EQ((std::vector<int>{2, 5}), Rows());
    // A new list keeps the sort and the filter.
    model.UpdateTree(Mixed());
    EXPECT_EQ((std::vector<int>{2, 5}), Rows());
}

TEST_F(BlockedIpListModelTest, TheSelectionFollowsItsEntriesAcrossSortsAndFilters)
{
    model.UpdateTree(Mixed());
    SelectRowOf(2); // 10.1.2.3
    SelectRowOf(7); // ::1
    ASSERT_EQ((std::vector<int>{2, 7}), Vlans(model.GetSelectedItems()));

    model.sort(1, Qt::DescendingOrder);
    // The selected entries come in row order, not in the order they were selected: VLAN 7 now
    // stands above 2.
    EXPECT_EQ((std::vector<int>{7, 2}), Vlans(model.GetSelectedItems()));
    model.SetIpWildCardFilter(QStringLiteral("10."));
    EXPECT_EQ((std::vector<int>{2}), Vlans(model.GetSelectedItems()))
        << "an entry that is no longer shown leaves the selection";
    // Entry 7 is shown again but stays unselected, because its index was dropped when the filter
    // hid it.
    model.SetIpWildCardFilter(QString());
    EXPECT_EQ((std::vector<int>{2}), Vlans(model.GetSelectedItems()));
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ((std::vector<int>{2}), Vlans(model.GetSelectedItems()));
    // selectedRows() returns a row only if all its columns are selected, so this fails if some
    // cells of the row lost their index in the move.
    ASSERT_EQ(1, Selection().selectedRows(1).size()) << "the whole row moved";
    EXPECT_EQ(2, Selection().selectedRows(1)[0].data().toInt());

    // An entry sorted beyond the hundred shown rows leaves it too.
    BlockedIpRows many;
    for (int i = 0; i < 150; ++i)
        many.push_back(Entry({10, 0, 0, uint8_t(i)}, uint16_t(i)));
    model.SetIpWildCardFilter(QString());
    model.UpdateTree(many);
    SelectRowOf(3);
    ASSERT_EQ((std::vector<int>{3}), Vlans(model.GetSelectedItems()));
    // The hundred rows shown are now VLAN 149 down to 50, so entry 3 has no row left.
    model.sort(1, Qt::DescendingOrder);
    EXPECT_TRUE(model.GetSelectedItems().empty());
}

// The model with its index maker open to the test.
class OpenModel : public SvmPropBlockedIpListTreeModel
{
public:
    // index() gives an invalid index for a row past the shown ones; createIndex() has no such
    // check but is protected, hence this subclass.
    QModelIndex At(int row) const { return createIndex(row, 0); }
};

// A proxy whose rows after the first lie beyond the model's shown rows.
class ShiftedProxy : public QIdentityProxyModel
{
public:
    explicit ShiftedProxy(OpenModel& source) : m_source(source) { setSourceModel(&source); }
    QModelIndex mapToSource(const QModelIndex& proxy) const override
    {
        if (!proxy.isValid() || proxy.row() == 0)
            return QIdentityProxyModel::mapToSource(proxy);
        // Proxy row 1 becomes source row 101, while the model below shows two rows.
        return m_source.At(proxy.row() + 100);
    }

private:
    OpenModel& m_source;
};

TEST_F(BlockedIpListModelTest, SelectedRowsOutsideTheShownOnesAreTracedWithTheirBounds)
{
    OpenModel open;
    open.UpdateTree(Mixed());
    // Leaves entries 1 and 4. The proxy needs these two rows too, since the selection below takes
    // its rows 0 and 1.
    open.SetIpWildCardFilter(QStringLiteral("192.168.0.0/16"));
    ShiftedProxy proxy(open);
    QItemSelectionModel selection(&proxy);
    open.SetSelectionModel(&selection);
    selection.select(proxy.index(0, 0), QItemSelectionModel::Select);
    selection.select(proxy.index(1, 0), QItemSelectionModel::Select);
    host.Clear();
    EXPECT_EQ((std::vector<int>{1}), Vlans(open.GetSelectedItems())) << "the entries before it";
    EXPECT_TRUE(host.Traced("SvmPropBlockedIpListTreeModel::GetSelectedItems: "));
    EXPECT_TRUE(host.Traced("Invalid selected index = 101while, visible items count = 2"));
}

const ui::BlockedIpColumn* ThrowingColumns(int32_t index)
{
    // Static, because the model gets a pointer to the column. Only column 0 is replaced; the other
    // indexes go to the real table.
    static const ui::BlockedIpColumn throwing = {
        0, "ip",
        [](const ui::BlockedIpItem&) -> QVariant { throw std::runtime_error("no text for it"); },
        nullptr, nullptr};
    return index == 0 ? &throwing : ui::GetBlockedIpColumn(index);
}

TEST_F(BlockedIpListModelTest, CellsShowTheirColumnsTextsAndAFailingColumnIsTraced)
{
    SvmPropBlockedIpListTreeModel failing(nullptr, &ThrowingColumns);
    failing.UpdateTree(Mixed());
    // The exception does not leave data(): the cell is an invalid QVariant, the message is traced,
    // and the next column of the same row still answers.
    EXPECT_FALSE(failing.index(0, 0).data().isValid());
    EXPECT_TRUE(host.Traced(
        "Error processing SvmPropBlockedIpListTreeModel::data conversion: no text for it"));
    EXPECT_EQ(1, failing.index(0, 1).data().toInt());

    model.UpdateTree(Mixed());
    EXPECT_EQ(QStringLiteral("192.168.0.1"), model.index(0, 0).data(39).toString());
    EXPECT_FALSE(model.index(0, 0).data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.index(0, 4).isValid());
    EXPECT_FALSE(model.index(10, 0).isValid());
    EXPECT_FALSE(model.index(0, 0, model.index(0, 0)).isValid()) << "a flat list";
    EXPECT_EQ(Qt::ItemIsSelectable | Qt::ItemIsEnabled, model.flags(model.index(0, 2)));
    EXPECT_EQ(Qt::NoItemFlags, model.flags(QModelIndex()));
    // No time (all bits) and 0 show nothing; a time shows in the short form
    // of the console's language.
    EXPECT_EQ(QString(), model.index(1, 3).data().toString());
    EXPECT_EQ(QString(), model.index(3, 2).data().toString());
    // Block times count 100 ns ticks from 1601, as a Windows FILETIME does: 11644473600 seconds
    // lie between 1601 and 1970, so this is 13361716800 seconds times ten million.
    const uint64_t noon = (uint64_t(1717243200) + 11644473600u) * 10000000u; // 2024-06-01 12:00 UTC
    BlockedIpRows one;
    one.push_back(Entry({10, 0, 0, 1}, 1, noon, 0));
    model.UpdateTree(one);
    // Converted to local time as the cell is, so the test holds in any time zone.
    const QDateTime expected = QDateTime::fromSecsSinceEpoch(1717243200, Qt::UTC).toLocalTime();
    EXPECT_EQ(framework::utils::ConsoleLocale().toString(expected, QLocale::ShortFormat),
              model.index(0, 2).data().toString());
    EXPECT_EQ(QString(), model.index(0, 3).data().toString());
    // The rows cannot be edited, inserted or removed from outside.
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("x")));
    EXPECT_FALSE(model.removeRows(0, 1));
    EXPECT_FALSE(model.insertRows(0, 1));
    EXPECT_EQ(1, model.rowCount());
}

TEST_F(BlockedIpListModelTest, TheSameFilterTextAgainDoesNothing)
{
    model.UpdateTree(Mixed());
    model.SetIpWildCardFilter(QStringLiteral("10."));
    QSignalSpy filters(&model, SIGNAL(IpWildCardFilterChanged()));
    int layouts = 0;
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    model.SetIpWildCardFilter(QStringLiteral("10."));
    EXPECT_EQ(0, filters.count());
    EXPECT_EQ(0, layouts);
    // Goes through the meta-object to the WRITE accessor; a new text gives one signal and one
    // layout change.
    model.setProperty("IpWildCardFilter", QStringLiteral("192."));
    EXPECT_EQ(1, filters.count());
    EXPECT_EQ(1, layouts);
}

} // namespace
