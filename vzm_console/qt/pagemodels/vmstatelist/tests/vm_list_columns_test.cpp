// The VM list's column table: what each column shows and paints, how it
// sorts, the column sets, and a generated check that every column's
// comparison is a strict weak order that the sorts keep.
#include <qt/pagemodels/vmstatelist/vm_list_columns.h>

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/tests/widgets_test_support.h"
#include <framework/ui/base/natural_compare.h>
#include <qt/common/text/utf16_text.h>
#include <qt/viewmodels/vmstatelist/tests/vm_list_test_support.h>
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_list_loc_helper.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ui::vmlist_detail;
using vmlisttest::ListLocalizer;

// Checks the VM list's column table by its texts and icons, by the order its sorts give and by its
// active flags. Rows() stores items in the fixture's container and returns pointers into it; each
// row also points back to the container, through which the columns reach the localizer. Sorted()
// orders a copy of those pointers and Column() reads the texts in that order. The next Rows() call
// refills the same container, so pointers from an earlier call must not be used after it. Texts
// beginning with "en:" come from the test localizer. The last tests hold the comparisons against
// generated names and against NaturalCompare.
class VmListColumnsTest : public ::testing::Test
{
protected:
    VmListColumnsTest() { m_container.SetLocalizer(m_en.localizer); }

    // The rows, in the container, and the pointers a sort takes.
    VmListRows Rows(QVector<VmListItem> rows)
    {
        // A column function gets nothing but the row, so the row itself must carry its position
        // and its container before it is stored.
        for (int i = 0; i < rows.size(); ++i) {
            rows[i].index = i;
            rows[i].container = &m_container;
        }
        m_container.SetItems(rows);
        VmListRows pointers;
        // The pointers must lead into the container, as the local `rows` ends with this call.
        // qAsConst keeps the loop from detaching a shared Qt container.
        for (const VmListItem& row : qAsConst(m_container.items))
            pointers.append(&row);
        return pointers;
    }

    static VmListItem Named(const char* name)
    {
        VmListItem item;
        item.name = QString::fromUtf8(name);
        return item;
    }

    static std::vector<QString> Column(const VmListRows& rows, int column)
    {
        const VmListColumns columns = GetVmListColumns();
        std::vector<QString> texts;
        for (const VmListItem* row : rows)
            texts.push_back(columns[uint32_t(column)].text(*row));
        return texts;
    }

    // Takes the pointers by value, so the caller's order stays as it was and one set of rows can
    // be sorted several times.
    static VmListRows Sorted(VmListRows rows, int column, bool descending = false)
    {
        const VmListColumns columns = GetVmListColumns();
        if (descending)
            columns[uint32_t(column)].sortDescending(rows);
        else
            columns[uint32_t(column)].sortAscending(rows);
        return rows;
    }

    uitest::ApplicationGuard m_application;
    hosttest::ScopedEnvironmentService m_environment;
    vzm_test::ScopedBaseServices m_base;
    ListLocalizer m_en;
    VmListItemContainer m_container;
};

TEST_F(VmListColumnsTest, EachColumnShowsAndPaintsItsField)
{
    // Fields that exist once for files and once for the network get different values, for example
    // Protected and On, so a column that reads the wrong one of the two is noticed.
    VmListItem row;
    row.commonProtectionStatus = ProtectionCommonStatus::Protected;
    row.networkCommonProtectionStatus = ProtectionCommonStatus::On;
    row.tenantName = "Tenant 2";
    row.nsxProtectableStatus = NsxProtectableStatusType::Protectable;
    row.networkNsxProtectableStatus = NsxProtectableStatusType::NotApplicable;
    row.name = "web 01";
    row.path = "/dc1/web 01";
    row.svmConnectionStatus = AvailabilityStatus::Online;
    row.platformType = VmPlatformType::Server;
    row.protectionProfileType = ProtectionProfileType::Root;
    // An age in seconds; three full days show as "en:days 3".
    row.baseDateAge = 3 * 86400;
    row.lastOdsScanText = "3/5/24 2:06 PM";
    row.networkConnectionStatus = NetworkConnectionStatus::ProtectedMirrored;
    // The temporary list of pointers ends with this statement, but the row lives on in
    // m_container, so the reference stays valid.
    const VmListItem& item = *Rows({row}).front();

    struct Expected
    {
        const char* key;
        const char* text;
    };
    // In the order of the column ids, because the loop below uses the id as index here and in the
    // table. The two status columns have no text; their icons are checked after the loop.
    const Expected expected[kVmListColumnCount] = {
        {"columnCommonProtectionStatus", ""},
        {"columnNetworkProtectionStatus", ""},
        {"columnTenantName", "Tenant 2"},
        {"columnNsxProtectableStatus", "en:nsx protectable"},
        {"columnNetworkNsxProtectableStatus", "en:nsx not applicable"},
        {"columnName", "web 01"},
        {"columnPath", "/dc1/web 01"},
        {"columnSvmConnectionStatus", "en:svm online"},
        {"columnVmPlatformType", "en:server"},
        {"columnProtectionProfileName", "en:root"},
        {"columnBaseDate", "en:days 3"},
        {"columnLastOdsScan", "3/5/24 2:06 PM"},
        {"columnNetworkSvmConnectionStatus", "en:net mirrored"},
    };
    const VmListColumns columns = GetVmListColumns();
    // An ASSERT, since the loop indexes the table up to this count.
    ASSERT_EQ(uint32_t(kVmListColumnCount), columns.size());
    for (int id = 0; id < kVmListColumnCount; ++id) {
        const VmListColumn& column = columns[uint32_t(id)];
        // The id of a column is its position in the table. The other tests rely on this when they
        // index the table with a kColumn constant.
        EXPECT_EQ(id, column.id);
        EXPECT_STREQ(expected[id].key, column.key);
        EXPECT_EQ(QString::fromUtf8(expected[id].text), column.text(item)) << column.key;
        EXPECT_FALSE(column.isActive) << column.key;
        const QVariant decoration = column.decoration(item);
        if (id > kColumnNetworkProtectionStatus) {
            EXPECT_FALSE(decoration.isValid()) << column.key;
        }
    }
    // The status columns paint the icon of their own status.
    const QIcon file = qvariant_cast<QIcon>(columns[0].decoration(item));
    const QIcon network = qvariant_cast<QIcon>(columns[1].decoration(item));
    // QIcon has no comparison of its own; copies of one icon share a cache key. Equal keys thus
    // show that the column hands out the very icon the lookup returns for the row's status.
    EXPECT_EQ(GetProtectionStatusIcon(ProtectionCommonStatus::Protected).cacheKey(),
              file.cacheKey());
    EXPECT_EQ(GetProtectionStatusIcon(ProtectionCommonStatus::On).cacheKey(), network.cacheKey());
    EXPECT_NE(file.cacheKey(), network.cacheKey());
}

TEST_F(VmListColumnsTest, WithoutAHelperTheLocalizedColumnsAreEmptyAndTheNumbersStillSort)
{
    // This container never gets a localizer.
    VmListItemContainer bare;
    QVector<VmListItem> rows(3);
    // Both number columns put row 1 first, then row 2, then row 0: the ages run -1, 0, 86400 and
    // the scan times 0, 200, 300.
    const int64_t ages[] = {86400, -1, 0};
    const int64_t scans[] = {300, 0, 200};
    for (int i = 0; i < 3; ++i) {
        rows[i].index = i;
        rows[i].container = &bare;
        rows[i].baseDateAge = ages[i];
        rows[i].lastOdsScanTime = scans[i];
        rows[i].name = QString("vm %1").arg(i);
    }
    bare.SetItems(rows);
    VmListRows pointers;
    for (const VmListItem& row : qAsConst(bare.items))
        pointers.append(&row);
    const VmListColumns columns = GetVmListColumns();
    // The name and path columns, 5 and 6, are left out: they show the row's own text and need no
    // localizer.
    for (int id : {2, 3, 4, 7, 8, 9, 10, 11, 12})
        EXPECT_TRUE(columns[uint32_t(id)].text(*pointers[0]).isEmpty()) << id;
    EXPECT_EQ(QString("vm 0"), columns[kColumnName].text(*pointers[0]));
    const auto order = [](const VmListRows& sorted) {
        std::vector<int> indexes;
        for (const VmListItem* row : sorted)
            indexes.push_back(row->index);
        return indexes;
    };
    EXPECT_EQ((std::vector<int>{1, 2, 0}), order(Sorted(pointers, kColumnBaseDate)));
    EXPECT_EQ((std::vector<int>{1, 2, 0}), order(Sorted(pointers, kColumnLastOdsScan)));
    // A missing localizer is a normal state here: neither the texts nor the sorts trace anything.
    EXPECT_TRUE(m_base.Traces().empty());
}

TEST_F(VmListColumnsTest, NamesPathsAndTenantsSortInNaturalOrderWithoutCase)
{
    const VmListRows rows =
        Rows({Named("vm10"), Named("vm2"), Named("VM1"), Named("vm1"), Named("vm 3")});
    const std::vector<QString> ascending = Column(Sorted(rows, kColumnName), kColumnName);
    // "VM1" and "vm1" are equal: either may come first. The text "vm" is a
    // shorter run than "vm ", so it sorts first.
    EXPECT_EQ(QString("vm1"), ascending[0].toLower());
    EXPECT_EQ(QString("vm1"), ascending[1].toLower());
    // Digit runs compare as numbers, so 2 comes before 10, although "vm10" is the smaller text by
    // its characters.
    EXPECT_EQ(QString("vm2"), ascending[2]);
    EXPECT_EQ(QString("vm10"), ascending[3]);
    EXPECT_EQ(QString("vm 3"), ascending[4]);
    // `rows` still has the order it was made in, so 2 and 3 are "VM1" and "vm1". They differ in
    // case alone and compare as equal.
    EXPECT_EQ(0, CompareSortValues(kColumnName, *rows[2], *rows[3]));
    const std::vector<QString> descending = Column(Sorted(rows, kColumnName, true), kColumnName);
    EXPECT_EQ(QString("vm 3"), descending[0]);
    EXPECT_EQ(QString("vm10"), descending[1]);
    EXPECT_EQ(QString("vm1"), descending[4].toLower());

    // A row without a tenant sorts by the unknown-tenant text, not as empty.
    VmListItem a = Named("a"), b = Named("b"), c = Named("c");
    a.tenantName = "fabrikam";
    c.tenantName = "Contoso 10";
    b.path = "/dc/folder 2/x";
    c.path = "/dc/folder 10/x";
    const VmListRows tenants = Rows({a, b, c});
    // The text for a missing tenant falls between C and f. Sorted by its empty name, row b would
    // come first, as the row without a path does below.
    EXPECT_EQ((std::vector<QString>{"Contoso 10", "en:no tenant", "fabrikam"}),
              Column(Sorted(tenants, kColumnTenantName), kColumnTenantName));
    EXPECT_EQ((std::vector<QString>{"", "/dc/folder 2/x", "/dc/folder 10/x"}),
              Column(Sorted(tenants, kColumnPath), kColumnPath));
}

TEST_F(VmListColumnsTest, StatusTextsSortByCodeUnits)
{
    // Texts of this localizer: an upper-case text, a lower-case one and a
    // missing one (empty).
    m_en.table->texts[u"VmList_SvmConnectionStatus_Unknown"] = u"zulu";
    m_en.table->texts[u"VmList_SvmConnectionStatus_Available"] = u"Yankee";
    m_en.table->texts.erase(u"VmList_SvmConnectionStatus_Online");
    // Set after the texts have changed and before Rows() fills the container, so both work with
    // the changed texts.
    m_container.SetLocalizer(m_en.localizer);
    QVector<VmListItem> items(3);
    items[0].svmConnectionStatus = AvailabilityStatus::Unknown;
    items[1].svmConnectionStatus = AvailabilityStatus::Available;
    items[2].svmConnectionStatus = AvailabilityStatus::Online;
    const VmListRows rows = Rows(items);
    // The empty text comes first, then Y (0x59), then z (0x7A).
    EXPECT_EQ((std::vector<QString>{"", "Yankee", "zulu"}),
              Column(Sorted(rows, kColumnSvmConnectionStatus), kColumnSvmConnectionStatus));
    EXPECT_EQ((std::vector<QString>{"zulu", "Yankee", ""}),
              Column(Sorted(rows, kColumnSvmConnectionStatus, true), kColumnSvmConnectionStatus));

    // A custom profile sorts by its own name among the profile types' texts.
    QVector<VmListItem> profiles(3);
    profiles[0].protectionProfileType = ProtectionProfileType::Custom;
    profiles[0].protectionProfileName = "Web servers";
    profiles[1].protectionProfileType = ProtectionProfileType::Root;
    profiles[2].protectionProfileType = ProtectionProfileType::Custom;
    profiles[2].protectionProfileName = "Databases";
    // D is 0x44, W is 0x57 and the e of "en:root" is 0x65, so the root profile comes last. An
    // order that ignores case would put it between the two custom names.
    EXPECT_EQ(
        (std::vector<QString>{"Databases", "Web servers", "en:root"}),
        Column(Sorted(Rows(profiles), kColumnProtectionProfileName), kColumnProtectionProfileName));
}

TEST_F(VmListColumnsTest, NumbersSortMissingValuesFirst)
{
    QVector<VmListItem> items(4);
    const int64_t ages[] = {30 * 86400, 0, -1, 3600};
    const int64_t scans[] = {0, 1709647560, 1600000000, 0};
    const ProtectionCommonStatus::Type statuses[] = {
        ProtectionCommonStatus::Protected, ProtectionCommonStatus::Off, ProtectionCommonStatus::On,
        ProtectionCommonStatus::Off};
    for (int i = 0; i < 4; ++i) {
        items[i].baseDateAge = ages[i];
        items[i].lastOdsScanTime = scans[i];
        items[i].commonProtectionStatus = statuses[i];
        // The network column gets the statuses in reverse row order. A sort that read the file
        // status instead would leave the network values out of order.
        items[i].networkCommonProtectionStatus = statuses[3 - i];
    }
    const VmListRows rows = Rows(items);
    // Compares the values of the sorted field and not the rows: two rows share scan time 0 and two
    // share status Off, and which of them comes first is left open.
    const auto values = [](const VmListRows& sorted, std::function<int64_t(const VmListItem&)> of) {
        std::vector<int64_t> out;
        for (const VmListItem* row : sorted)
            out.push_back(of(*row));
        return out;
    };
    const auto age = [](const VmListItem& r) { return r.baseDateAge; };
    const auto scan = [](const VmListItem& r) { return r.lastOdsScanTime; };
    const auto file = [](const VmListItem& r) { return int64_t(r.commonProtectionStatus); };
    const auto network = [](const VmListItem& r) {
        return int64_t(r.networkCommonProtectionStatus);
    };
    // An age of -1 sorts below 0, so the row without a value leads in ascending order and ends the
    // descending one.
    EXPECT_EQ((std::vector<int64_t>{-1, 0, 3600, 30 * 86400}),
              values(Sorted(rows, kColumnBaseDate), age));
    EXPECT_EQ((std::vector<int64_t>{30 * 86400, 3600, 0, -1}),
              values(Sorted(rows, kColumnBaseDate, true), age));
    EXPECT_EQ((std::vector<int64_t>{0, 0, 1600000000, 1709647560}),
              values(Sorted(rows, kColumnLastOdsScan), scan));
    EXPECT_EQ((std::vector<int64_t>{0, 0, 1, 2}),
              values(Sorted(rows, kColumnCommonProtectionStatus), file));
    EXPECT_EQ((std::vector<int64_t>{2, 1, 0, 0}),
              values(Sorted(rows, kColumnNetworkProtectionStatus, true), network));
    // A machine never scanned shows the no-scan text.
    EXPECT_EQ(QString("en:no scan"), GetVmListColumns()[kColumnLastOdsScan].text(*rows[0]));
}

TEST_F(VmListColumnsTest, TheColumnSetsMarkTheirMembers)
{
    using Apply = void (*)(VmListColumns&);
    struct Case
    {
        const char* set;
        Apply apply;
        std::set<std::string> active;
    };
    const Case cases[] = {
        {"basic", &ApplyBasicColumns, {"columnName", "columnPath"}},
        {"file protection",
         &ApplyFileProtectionColumns,
         {"columnName", "columnPath", "columnCommonProtectionStatus", "columnNsxProtectableStatus",
          "columnSvmConnectionStatus", "columnVmPlatformType", "columnProtectionProfileName",
          "columnTenantName"}},
        {"network protection",
         &ApplyNetworkProtectionColumns,
         {"columnName", "columnPath", "columnNetworkProtectionStatus",
          "columnNetworkNsxProtectableStatus", "columnNetworkSvmConnectionStatus"}},
    };
    // All sets are applied to this one table, so a flag left over from the set before would show
    // up as an extra name.
    VmListColumns columns = GetVmListColumns();
    for (const Case& c : cases) {
        // Twice, after each of the others: the flags are the set's alone.
        for (int time = 0; time < 2; ++time) {
            c.apply(columns);
            std::set<std::string> active;
            for (const VmListColumn& column : columns)
                if (column.isActive)
                    active.insert(column.key);
            EXPECT_EQ(c.active, active) << c.set;
        }
    }
    // Keys must match exactly: the first differs in case, the second ends in a space. Neither
    // finds a column, and the flags of the network set applied last are cleared all the same.
    ApplyColumnSet({"columnname", "columnBaseDate "}, columns);
    for (const VmListColumn& column : columns)
        EXPECT_FALSE(column.isActive) << column.key;
    // The table the model copies is unchanged.
    for (const VmListColumn& column : GetVmListColumns())
        EXPECT_FALSE(column.isActive);
}

TEST_F(VmListColumnsTest, AStatusWithoutAnIconIsTracedAtEveryLookup)
{
    // Both values lie outside the statuses 0 to 2 that the table's rows use.
    for (int status : {3, -1}) {
        m_base.Clear();
        EXPECT_TRUE(GetProtectionStatusIcon(ProtectionCommonStatus::Type(status)).isNull());
        EXPECT_TRUE(GetProtectionStatusIcon(ProtectionCommonStatus::Type(status)).isNull());
        const auto traced = m_base.Find("UI\tProtectionStatusIconMapper: Mapping for value " +
                                        std::to_string(status) + " is not defined in ");
        // Two lookups leave two lines, so a missing icon is not remembered after the first one.
        EXPECT_EQ(2u, traced.size()) << status;
        for (const auto& line : traced)
            EXPECT_EQ(300u, line.level);
    }
}

// Names of text runs (ASCII in both cases, punctuation, Cyrillic, letters
// whose case folding leaves ASCII or the basic plane) and digit runs of 1 to
// 40 digits, some with leading zeros.
class NameGenerator
{
public:
    // The same seed gives the same names on each run of a build. Another standard library may give
    // others, since it is free in how uniform_int_distribution draws.
    explicit NameGenerator(uint32_t seed) : m_random(seed) {}

    QString Next()
    {
        static const char16_t* const pieces[] = {
            u"vm",         u"VM",     u"Vm",  u" ",  u"-",  u"_",      u".",
            u"/",          u"web",    u"Web", u"db", u"DB", u"сервер", u"СЕРВЕР",
            u"\u212A",                // KELVIN SIGN, folds to "k"
            u"k",          u"\u017F", // LATIN SMALL LETTER LONG S, folds to "s"
            u"s",          u"\u00DF", // sharp s
            u"\U00010400",            // DESERET CAPITAL LETTER LONG I
            u"\U00010428",            // its small letter
            u"~",          u"[",      u"!",
        };
        QString name;
        // One to five runs, about a third of them digits. Two digit runs in a row join into one
        // longer number, so a number in a name can have more than 40 digits.
        const int runs = Below(5) + 1;
        for (int run = 0; run < runs; ++run) {
            if (Below(3) == 0) {
                // Three quarters of the digit runs get no extra zeros, the others 0 to 2. A run
                // may also begin with a zero that was drawn as a digit.
                const int zeros = Below(4) == 0 ? Below(3) : 0;
                name += QString(zeros, QLatin1Char('0'));
                // A 64-bit integer holds at most 20 digits, so a comparison that converted these
                // runs to integers would overflow.
                const int digits = Below(40) + 1;
                for (int i = 0; i < digits; ++i)
                    name += QChar(u'0' + Below(10));
            } else {
                const int count = Below(3) + 1;
                for (int i = 0; i < count; ++i) {
                    const char16_t* piece = pieces[Below(int(sizeof(pieces) / sizeof(*pieces)))];
                    name += QString::fromUtf16(piece);
                }
            }
        }
        return name;
    }
    // From 0 to n - 1, as both bounds of the distribution are inclusive; n must be at least 1.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

private:
    std::mt19937 m_random;
};

// Negative, 0 or positive only.
int Sign(int value)
{
    // A comparison promises only the sign of its result. Reduced to -1, 0 and 1, two results can
    // be tested for equality.
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Sorts `order` by `compare` with a merge sort, which stays in bounds for any
// comparison, so that a faulty one is found rather than crashing.
void MergeSort(std::vector<int>& order, const std::function<int(int, int)>& compare)
{
    std::vector<int> buffer(order.size());
    for (size_t width = 1; width < order.size(); width *= 2) {
        for (size_t low = 0; low < order.size(); low += 2 * width) {
            // Both ends are cut to the size. With 5 elements and width 2, the last pair starts at
            // 4 and has middle and high at 5: its right run is empty and the element is just
            // copied.
            const size_t middle = std::min(low + width, order.size());
            const size_t high = std::min(low + 2 * width, order.size());
            size_t i = low, j = middle, out = low;
            // Takes from the right run only if its element is strictly smaller, so equal elements
            // keep their order.
            while (i < middle && j < high)
                buffer[out++] = compare(order[j], order[i]) < 0 ? order[j++] : order[i++];
            while (i < middle)
                buffer[out++] = order[i++];
            while (j < high)
                buffer[out++] = order[j++];
        }
        // The merged pass is in `buffer`. Swapped here, `order` holds the input of the next pass
        // and, in the end, the result.
        order.swap(buffer);
    }
}

TEST_F(VmListColumnsTest, EveryColumnsComparisonIsAStrictWeakOrderThatItsSortsKeep)
{
    constexpr int kRows = 10000;
    NameGenerator names(46);
    QVector<VmListItem> items(kRows);
    for (VmListItem& item : items) {
        // The fields are drawn in a fixed order from one generator, so an added or moved draw
        // changes all values after it.
        item.name = names.Next();
        item.path = names.Next();
        item.tenantName = names.Below(10) == 0 ? QString() : names.Next();
        item.protectionProfileType = ProtectionProfileType::Type(names.Below(5));
        item.protectionProfileName = names.Next();
        item.commonProtectionStatus = ProtectionCommonStatus::Type(names.Below(3));
        item.networkCommonProtectionStatus = ProtectionCommonStatus::Type(names.Below(3));
        item.nsxProtectableStatus = NsxProtectableStatusType::Type(names.Below(4));
        item.networkNsxProtectableStatus = NsxProtectableStatusType::Type(names.Below(4));
        item.svmConnectionStatus = AvailabilityStatus::Type(names.Below(4));
        item.platformType = VmPlatformType::Type(names.Below(3));
        item.networkConnectionStatus = NetworkConnectionStatus::Type(names.Below(4));
        // Whole hours below 1000 spread over 10000 rows give many equal ages; equal rows are
        // needed to test that equality is consistent too.
        item.baseDateAge = names.Below(8) == 0 ? -1 : int64_t(names.Below(1000)) * 3600;
        item.lastOdsScanTime = names.Below(8) == 0 ? 0 : 1600000000 + names.Below(100000);
        if (names.Below(2) == 0)
            item.lastOdsScanText = names.Next();
    }
    const VmListRows rows = Rows(items);
    const VmListColumns columns = GetVmListColumns();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, kRows - 1);

    for (int id = 0; id < kVmListColumnCount; ++id) {
        SCOPED_TRACE(columns[uint32_t(id)].key);
        const auto compare = [&](int a, int b) {
            return Sign(CompareSortValues(id, *rows[a], *rows[b]));
        };
        std::vector<int> order(kRows);
        for (int i = 0; i < kRows; ++i)
            order[size_t(i)] = i;
        // Sorted by the test's own merge sort, so this order does not depend on the table's sorts,
        // which are checked separately below.
        MergeSort(order, compare);
        // The position of each row's class of equal rows in the sorted order.
        std::vector<int> rank(kRows);
        // Failures are counted and reported once per column; a broken comparison would otherwise
        // print thousands of lines.
        int failures = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            // A row must be equal to itself.
            if (compare(order[i], order[i]) != 0)
                ++failures;
            if (i == 0)
                continue;
            // Neighbours must not stand in the wrong order, and swapping the two arguments must
            // turn the sign around.
            const int step = compare(order[i - 1], order[i]);
            if (step > 0 || compare(order[i], order[i - 1]) != -step)
                ++failures;
            // The rank grows by one at each strict step and stays the same among equals. If rows
            // 8, 3, 5 are sorted with 8 equal to 3 and 3 below 5, their ranks are 0, 0 and 1. The
            // first row keeps the 0 it was created with.
            rank[size_t(order[i])] = rank[size_t(order[i - 1])] + (step < 0 ? 1 : 0);
        }
        // Any two rows compare as their classes do: the comparison is a
        // total preorder, that is, a strict weak order.
        for (int sample = 0; sample < 100000 && failures < 10; ++sample) {
            // All pairs of 10000 rows would be 100 million comparisons, so 100000 random pairs
            // stand for them. Distant pairs matter, because a comparison that is not transitive
            // can still look right between neighbours.
            const int a = pick(random), b = pick(random);
            if (compare(a, b) != Sign(rank[size_t(a)] - rank[size_t(b)]))
                ++failures;
        }
        EXPECT_EQ(0, failures);

        // The sorts order by that comparison, both ways.
        for (bool descending : {false, true}) {
            const VmListRows sorted = Sorted(rows, id, descending);
            // No row may be lost or doubled in number, and the pairs below are read up to this
            // size.
            ASSERT_EQ(rows.size(), sorted.size());
            int wrong = 0;
            for (int i = 1; i < sorted.size(); ++i) {
                const int step = Sign(CompareSortValues(id, *sorted[i - 1], *sorted[i]));
                // Equal neighbours are right in both directions; only a step against the direction
                // counts.
                if (descending ? step < 0 : step > 0)
                    ++wrong;
            }
            EXPECT_EQ(0, wrong) << (descending ? "descending" : "ascending");
        }
    }

    // The natural keys compare the names as NaturalCompare does.
    NaturalSortKeys keys;
    // Keys are added in row order, so the number of a key is the index of its row, which the
    // comparison below depends on.
    for (const VmListItem* row : rows)
        keys.Add(row->name);
    int disagreements = 0;
    for (int sample = 0; sample < 200000; ++sample) {
        const int a = pick(random), b = pick(random);
        // Only the signs have to agree, since the two functions may return different magnitudes.
        if (Sign(keys.Compare(size_t(a), size_t(b))) !=
            Sign(NaturalCompare(rows[a]->name, rows[b]->name, Qt::CaseInsensitive)))
            ++disagreements;
    }
    EXPECT_EQ(0, disagreements);
}

TEST_F(VmListColumnsTest, NaturalKeysOfSpecialTexts)
{
    using namespace std::string_literals;
    // No expected order is given: NaturalCompare decides each pair. The last two pairs hold a NUL
    // character and need the s suffix, because a plain literal would end there and "x\0" would
    // become "x". U+10400 against U+FFFF is a pair whose order depends on the unit compared: its
    // first surrogate, 0xD801, is the smaller code unit, while its code point is the larger one.
    const std::pair<std::u16string, std::u16string> texts[] = {
        {u"vm2", u"vm10"},
        {u"vm7", u"vm007"},
        {u"", u"a"},
        {u"ab", u"ab!"},
        {u"ab", u"ab1"},
        {u"a1", u"a1b"},
        {u"a!", u"a0"},
        {u"a0", u"a~"},
        {u"ST", u"\u017Ft"},
        {u"\u212A", u"k"},
        {u"\U00010400", u"\U00010428"},
        {u"\U00010400", u"\uFFFF"},
        {u"x\0"s, u"x"},
        {u"x\0\1"s, u"x5"},
    };
    for (const auto& pair : texts) {
        const QString a = framework::utils::Utf16ToQString(pair.first);
        const QString b = framework::utils::Utf16ToQString(pair.second);
        // New keys for each pair, so that 0 and 1 are always the two texts at hand.
        NaturalSortKeys keys;
        keys.Add(a);
        keys.Add(b);
        EXPECT_EQ(Sign(NaturalCompare(a, b, Qt::CaseInsensitive)), Sign(keys.Compare(0, 1)))
            << a.toStdString() << " / " << b.toStdString();
        // The other way round as well, so that a comparison right in one direction only is found.
        EXPECT_EQ(Sign(NaturalCompare(b, a, Qt::CaseInsensitive)), Sign(keys.Compare(1, 0)))
            << a.toStdString() << " / " << b.toStdString();
    }
}

} // namespace
