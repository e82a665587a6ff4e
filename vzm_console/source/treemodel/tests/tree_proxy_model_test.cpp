// The tree proxy model over a tree model base whose columns are built with
// the column-description builder, shown in a tree view, with the texts of a
// table localizer.
#include "treemodel/column_info.h"
#include "treemodel/tree_proxy_model.h"

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/tests/widgets_test_support.h"
#include "framework/ui/treemodel/tests/tree_model_test_support.h"
#include <testsupport/table_localizer.h>

#include <framework/ui/base/filter_action_base.h>
#include <framework/ui/treemodel/tree_model_base.h>
#include <pyx/contracts.h>

#include <QAbstractItemModelTester>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <utility>

namespace {

using framework::ui::ColumnInfoConstruct;
using framework::ui::IColumnInfoConstruct;
using framework::ui::TreeModelBase;
using framework::ui::TreeProxyModel;

// The row object's property, raw; no value without an object. Counts its
// reads in `reads` when given.
class PropertyReader : public framework::ui::IReadAccessor
{
public:
    explicit PropertyReader(const char* name, int* reads = nullptr) : m_name(name), m_reads(reads)
    {
    }
    QVariant GetValue(QObject* object) override
    {
        if (m_reads != nullptr)
            ++*m_reads;
        return object != nullptr ? object->property(m_name) : QVariant();
    }

private:
    const char* m_name;
    int* m_reads;
};

class PropertyWriter : public framework::ui::IWriteAccessor
{
public:
    bool SetValue(QObject* object, const QVariant& value) override
    {
        if (object == nullptr)
            return false;
        object->setProperty("name", value);
        return true;
    }
};

class Fixed : public framework::ui::IReadAccessor
{
public:
    explicit Fixed(QVariant value) : m_value(std::move(value)) {}
    QVariant GetValue(QObject*) override { return m_value; }

private:
    QVariant m_value;
};

// Vetoes top rows named in `vetoed`, counting its calls.
class NameFilter : public framework::ui::FilterActionBase
{
public:
    QStringList vetoed;
    int calls = 0;
    bool FilterData(QAbstractItemModel* model, int row, QModelIndex parent) override
    {
        ++calls;
        return !vetoed.contains(model->index(row, 0, parent).data().toString());
    }
};

// A row named `name` with further properties and children.
QObject* Item(const QString& name, const QVariantMap& properties = {},
              const QList<QObject*>& children = {})
{
    QObject* row = uitest::Row(name, children);
    for (auto entry = properties.cbegin(); entry != properties.cend(); ++entry)
        row->setProperty(entry.key().toUtf8().constData(), entry.value());
    return row;
}

// Column 0: "name" with the roles of the row's properties "loc" (34),
// "hidden" (35), "error" (36), "sort" (39), "filter" (42), "tip" (3); column
// 1: "note". Headers "head0" and (column 1) none. `keyReads` counts the
// reads of "sort" and "loc", which only sorting and filtering make.
QSharedPointer<IColumnInfoConstruct> NameColumn(int* keyReads = nullptr)
{
    auto column = ColumnInfoConstruct::Create();
    column->SetHeaderAccessor(QSharedPointer<Fixed>::create("head0"), Qt::DisplayRole);
    column->SetDataAccessor(QSharedPointer<PropertyReader>::create("name"), Qt::DisplayRole);
    column->SetDataAccessor(QSharedPointer<PropertyReader>::create("tip"), Qt::ToolTipRole);
    const std::pair<int, const char*> roles[] = {
        {34, "loc"}, {35, "hidden"}, {36, "error"}, {39, "sort"}, {42, "filter"}};
    for (const auto& role : roles)
        column->SetDataAccessor(
            QSharedPointer<PropertyReader>::create(
                role.second, role.first == 34 || role.first == 39 ? keyReads : nullptr),
            role.first);
    return column;
}

QSharedPointer<IColumnInfoConstruct> NoteColumn()
{
    auto column = ColumnInfoConstruct::Create();
    column->SetDataAccessor(QSharedPointer<PropertyReader>::create("note"), Qt::DisplayRole);
    return column;
}

class TreeProxyModelTest : public ::testing::Test
{
protected:
    ~TreeProxyModelTest() override { uitest::DisposeNow(); }

    // Shows `root` through the proxy, configured as the tree-view set-up
    // does.
    void Show(QObject* root, NameFilter* filter = nullptr, int* keyReads = nullptr)
    {
        model = new TreeModelBase(root, filter, &view);
        model->AddColumnInfo(NameColumn(keyReads)->GetColumnInfo());
        model->AddColumnInfo(NoteColumn()->GetColumnInfo());
        proxy = new TreeProxyModel(localizer, &view);
        proxy->setSourceModel(model);
        proxy->setDynamicSortFilter(true);
        proxy->setSortRole(39);
        proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        proxy->setFilterKeyColumn(-1);
        view.setModel(proxy);
    }

    // The visible rows' names, depth-first, children indented by ".".
    QStringList Visible(const QModelIndex& parent = {}, const QString& indent = "") const
    {
        QStringList names;
        for (int row = 0; row < proxy->rowCount(parent); ++row) {
            const QModelIndex index = proxy->index(row, 0, parent);
            names << indent + model->GetData(proxy->mapToSource(index))->objectName();
            names << Visible(index, indent + ".");
        }
        return names;
    }

    uitest::ApplicationGuard application;
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    boost::shared_ptr<testsupport::TableLocalizer> table =
        boost::make_shared<testsupport::TableLocalizer>(
            std::map<std::u16string, std::u16string>{{u"key.alpha", u"Alpha {name}"},
                                                     {u"tip", u"Tip {name}"},
                                                     {u"error", u"Error {name}"},
                                                     {u"head0", u"Name"}});
    QSharedPointer<framework::QtLocalizer> localizer = testsupport::MakeQtLocalizer(table);
    QTreeView view;
    TreeModelBase* model = nullptr;
    TreeProxyModel* proxy = nullptr;
};

TEST_F(TreeProxyModelTest, ANullLocalizerIsRefused)
{
    EXPECT_THROW(TreeProxyModel(QSharedPointer<framework::QtLocalizer>(), nullptr),
                 code_contracts::RequireViolationException);
    TreeProxyModel proxy(localizer, nullptr);
    EXPECT_EQ(proxy.sortCaseSensitivity(), Qt::CaseInsensitive);
}

TEST_F(TreeProxyModelTest, KeysAreLocalizedWithTheRowsObject)
{
    Show(Item(
        "root", {},
        {Item("one", {{"name", "key.alpha"}, {"loc", true}, {"tip", "tip"}, {"error", "error"}}),
         Item("two", {{"hidden", true}, {"tip", "unknown"}}),
         Item("three", {{"name", "key.none"}, {"loc", true}}),
         Item("four", {{"name", ""}, {"loc", true}}), Item("five", {{"name", "key.alpha"}})}));
    const auto cell = [&](int row) { return proxy->index(row, 0); };
    // The texts' parameters resolve from the row object: its "name" is the key.
    EXPECT_EQ(cell(0).data(), "Alpha key.alpha");
    EXPECT_EQ(cell(0).data(Qt::ToolTipRole), "Tip key.alpha");
    EXPECT_EQ(cell(0).data(36), "Error key.alpha");
    EXPECT_FALSE(cell(1).data().isValid()) << "a hidden text";
    EXPECT_EQ(cell(1).data(Qt::ToolTipRole), "") << "tool tips are always keys";
    EXPECT_EQ(cell(2).data(), "") << "a key without text";
    EXPECT_EQ(cell(3).data(), "");
    EXPECT_EQ(cell(4).data(), "key.alpha") << "not localizable";
    EXPECT_EQ(table->asked.size(), 5u) << "an empty key asks nothing";

    EXPECT_EQ(proxy->headerData(0, Qt::Horizontal), "Name");
    const QVariant none = proxy->headerData(1, Qt::Horizontal);
    EXPECT_TRUE(none.isValid());
    EXPECT_EQ(none, "");
}

// Which rows a pattern leaves, with the view showing its header or not.
TEST_F(TreeProxyModelTest, RowsStayWhenTheyOrADescendantMatch)
{
    struct Case
    {
        QString pattern;
        QRegExp::PatternSyntax syntax;
        QStringList visible;
    };
    const Case cases[] = {
        {"",
         QRegExp::RegExp,
         {"alpha", ".child", "..grand", "beta", "gamma", ".kid", "delta", "data[", "secret"}},
        {"GRAND", QRegExp::FixedString, {"alpha", ".child", "..grand"}},
        {"^b", QRegExp::RegExp, {"beta"}},
        {"a[", QRegExp::RegExp, {"data["}},
        // The note of column 1.
        {"remark", QRegExp::FixedString, {"delta"}},
        // Not through a hidden or filter-disabled cell, nor its children.
        {"secret", QRegExp::FixedString, {}},
        {"kid", QRegExp::FixedString, {}},
    };
    Show(Item("root", {},
              {Item("alpha", {}, {Item("child", {}, {Item("grand")})}), Item("beta"),
               Item("gamma", {{"filter", false}}, {Item("kid")}),
               Item("delta", {{"note", "Remark"}}), Item("data["),
               Item("secret", {{"hidden", true}})}));
    view.setHeaderHidden(true);
    for (const Case& c : cases) {
        proxy->setFilterRegExp(QRegExp(c.pattern, Qt::CaseInsensitive, c.syntax));
        EXPECT_EQ(Visible(), c.visible) << c.pattern.toStdString();
    }
    // A column the view hides is not searched, from the pass after the
    // view hid it; a column shown again is searched again.
    proxy->setFilterFixedString("remark");
    view.setColumnHidden(1, true);
    QCoreApplication::processEvents();
    proxy->setFilterFixedString("REMARK");
    QCoreApplication::processEvents();
    EXPECT_EQ(Visible(), QStringList());
    view.setColumnHidden(1, false);
    proxy->setFilterFixedString("remark");
    QCoreApplication::processEvents();
    EXPECT_EQ(Visible(), QStringList{"delta"});
}

// Qt asks the filter object for every row; the text search through a row's
// descendants does not.
TEST_F(TreeProxyModelTest, TheFilterObjectVetoesRowsButNotTheTextSearch)
{
    NameFilter filter;
    filter.vetoed = QStringList{"beta"};
    Show(Item("root", {}, {Item("alpha", {}, {Item("grand")}), Item("beta")}), &filter);
    EXPECT_EQ(Visible(), (QStringList{"alpha", ".grand"}));
    filter.vetoed = QStringList{"grand"};
    proxy->setFilterFixedString("grand");
    EXPECT_EQ(Visible(), QStringList{"alpha"});
    filter.calls = 0;
    filter.vetoed = QStringList{"alpha"};
    emit filter.invalidate();
    EXPECT_EQ(Visible(), QStringList());
    EXPECT_GT(filter.calls, 0);

    // A new source model takes its own filter object and columns; the old
    // filter no longer reaches the proxy.
    NameFilter second;
    auto* other =
        new TreeModelBase(Item("root", {}, {Item("x", {{"note", "grand"}})}), &second, &view);
    other->AddColumnInfo(NoteColumn()->GetColumnInfo());
    other->AddColumnInfo(NameColumn()->GetColumnInfo());
    proxy->setSourceModel(other);
    model = other;
    EXPECT_EQ(Visible(), QStringList{"x"});
    second.calls = 0;
    emit filter.invalidate();
    EXPECT_EQ(second.calls, 0);
    emit second.invalidate();
    EXPECT_GT(second.calls, 0);
}

TEST_F(TreeProxyModelTest, SortValuesOrderNativelyOrByNaturalDisplayText)
{
    struct Case
    {
        QList<QVariant> sortValues;
        QStringList order;
    };
    const Case cases[] = {
        {{10, 9, 100}, {"r1", "r0", "r2"}},
        {{QVariant(), 1, QVariant()}, {"r0", "r2", "r1"}},
        // Texts and mixed types compare the display texts.
        {{"b", "a", "c"}, {"item1", "item2", "Item10"}},
        {{1, "x", 2.5}, {"item1", "item2", "Item10"}},
    };
    for (const Case& c : cases) {
        const bool named = c.sortValues[0].userType() == QMetaType::QString ||
                           c.sortValues[1].userType() == QMetaType::QString;
        const QStringList names =
            named ? QStringList{"item2", "Item10", "item1"} : QStringList{"r0", "r1", "r2"};
        QList<QObject*> rows;
        for (int i = 0; i < 3; ++i)
            rows << Item(names[i], {{"sort", c.sortValues[i]}});
        Show(Item("root", {}, rows));
        proxy->sort(0, Qt::AscendingOrder);
        EXPECT_EQ(Visible(), c.order);
    }
}

// A sort reads each row's key once, and orders the rows as the comparison
// of the rows one pair at a time does (the order of the re-sort after an
// invalidation, which compares without a sort's keys): on ties in either
// direction, by the localized text, natively, without values, under a
// parent.
TEST_F(TreeProxyModelTest, ASortReadsEachRowsKeyOnceAndOrdersAsTheComparison)
{
    struct Case
    {
        const char* what;
        // Each row's object name and properties.
        QList<std::pair<QString, QVariantMap>> rows;
        Qt::SortOrder order;
        QStringList sorted;
        bool nested = false; // the rows under one top row "parent"
    };
    const QVariant none;
    const Case cases[] = {
        {"texts with a tie",
         {{"r0", {{"name", "b"}, {"sort", "x"}}},
          {"r1", {{"name", "a"}, {"sort", "x"}}},
          {"r2", {{"name", "B"}, {"sort", "x"}}}},
         Qt::AscendingOrder,
         {"r1", "r0", "r2"}},
        {"texts with a tie, descending",
         {{"r0", {{"name", "b"}, {"sort", "x"}}},
          {"r1", {{"name", "a"}, {"sort", "x"}}},
          {"r2", {{"name", "B"}, {"sort", "x"}}}},
         Qt::DescendingOrder,
         {"r0", "r2", "r1"}},
        {"natural order",
         {{"item10", {{"sort", "x"}}}, {"item2", {{"sort", "x"}}}, {"Item1", {{"sort", "x"}}}},
         Qt::AscendingOrder,
         {"Item1", "item2", "item10"}},
        {"localized texts, not their keys",
         {{"r0", {{"name", "key.alpha"}, {"loc", true}, {"sort", "x"}}},
          {"r1", {{"name", "Beta"}, {"sort", "x"}}},
          {"r2", {{"name", "ab"}, {"sort", "x"}}}},
         Qt::AscendingOrder,
         {"r2", "r0", "r1"}},
        {"numbers with ties",
         {{"r0", {{"sort", 2}}},
          {"r1", {{"sort", 1}}},
          {"r2", {{"sort", 2}}},
          {"r3", {{"sort", 1}}}},
         Qt::AscendingOrder,
         {"r1", "r3", "r0", "r2"}},
        {"numbers with ties, descending",
         {{"r0", {{"sort", 2}}},
          {"r1", {{"sort", 1}}},
          {"r2", {{"sort", 2}}},
          {"r3", {{"sort", 1}}}},
         Qt::DescendingOrder,
         {"r0", "r2", "r1", "r3"}},
        {"dates",
         {{"r0", {{"sort", QDate(2024, 5, 1)}}}, {"r1", {{"sort", QDate(2023, 12, 31)}}}},
         Qt::AscendingOrder,
         {"r1", "r0"}},
        {"missing values",
         {{"r0", {{"sort", none}}},
          {"r1", {{"sort", 5}}},
          {"r2", {{"sort", none}}},
          {"r3", {{"sort", 3}}}},
         Qt::AscendingOrder,
         {"r0", "r2", "r3", "r1"}},
        {"missing values, descending",
         {{"r0", {{"sort", none}}},
          {"r1", {{"sort", 5}}},
          {"r2", {{"sort", none}}},
          {"r3", {{"sort", 3}}}},
         Qt::DescendingOrder,
         {"r1", "r3", "r2", "r0"}},
        {"mixed types by their texts",
         {{"c", {{"sort", 1}}}, {"a", {{"sort", "z"}}}, {"b", {{"sort", 2.5}}}},
         Qt::AscendingOrder,
         {"a", "b", "c"}},
        {"under a parent",
         {{"r0", {{"sort", 3}}}, {"r1", {{"sort", 1}}}, {"r2", {{"sort", 2}}}},
         Qt::AscendingOrder,
         {"parent", ".r1", ".r2", ".r0"},
         true},
    };
    for (const Case& c : cases) {
        QList<QObject*> rows;
        for (const auto& row : c.rows)
            rows << Item(row.first, row.second);
        if (c.nested)
            rows = {Item("parent", {{"sort", 0}}, rows)};
        int keyReads = 0;
        Show(Item("root", {}, rows), nullptr, &keyReads);
        Visible(); // every row mapped, as a shown list has it
        keyReads = 0;
        proxy->sort(0, c.order);
        // A row's sort value, and its "loc" once when its text is compared.
        EXPECT_LE(keyReads, 2 * (c.rows.size() + (c.nested ? 1 : 0))) << c.what;
        EXPECT_EQ(Visible(), c.sorted) << c.what;
        proxy->invalidate();
        EXPECT_EQ(Visible(), c.sorted) << c.what << ", compared without the sort's keys";
    }

    // Enough rows that a comparison reading its keys would read each many
    // times.
    QList<QObject*> rows;
    for (int i = 0; i < 64; ++i)
        rows << Item(QStringLiteral("r%1").arg(i),
                     {{"name", QStringLiteral("n%1").arg(i * 37 % 64)}, {"sort", "x"}});
    int keyReads = 0;
    Show(Item("root", {}, rows), nullptr, &keyReads);
    Visible();
    keyReads = 0;
    proxy->sort(0, Qt::DescendingOrder);
    EXPECT_EQ(keyReads, 2 * 64);
    const QStringList sorted = Visible();
    proxy->invalidate();
    EXPECT_EQ(Visible(), sorted);
    EXPECT_GT(keyReads, 4 * 64) << "the re-sort compares without the sort's keys";
}

// A row edited by a receiver of the sort's layout change is placed by its
// new text, not by the key the sort made of the old one.
TEST_F(TreeProxyModelTest, ARowEditedWhenTheSortEndsIsPlacedByItsNewText)
{
    Show(Item("root", {},
              {Item("r0", {{"name", "b"}, {"sort", "x"}}),
               Item("r1", {{"name", "a"}, {"sort", "x"}}),
               Item("r2", {{"name", "c"}, {"sort", "x"}})}));
    Visible();
    bool edited = false;
    QObject::connect(proxy, &QAbstractItemModel::layoutChanged, proxy, [&] {
        if (std::exchange(edited, true))
            return;
        const QModelIndex index = model->index(1, 0);
        QObject* data = model->GetData(index);
        data->setProperty("name", "z");
        model->ReplaceData(index, data);
    });
    proxy->sort(0, Qt::AscendingOrder);
    ASSERT_TRUE(edited);
    EXPECT_EQ(Visible(), (QStringList{"r0", "r2", "r1"}));
}

TEST_F(TreeProxyModelTest, StaysConsistentWhileRowsChange)
{
    const auto row = [](const QString& name, const QList<QObject*>& children = {}) {
        return Item(name, {{"sort", name}}, children);
    };
    Show(Item("root", {}, {row("b1", {row("x")}), row("a1"), row("c2")}));
    QAbstractItemModelTester tester(proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy->sort(0);
    proxy->setFilterFixedString("1");
    model->AppendData(row("d1"));
    model->InsertData(row("e2"), 0);
    model->AppendData(row("f1"), model->index(1, 0));
    model->removeRows(0, 1);
    EXPECT_EQ(Visible(), (QStringList{"a1", "b1", ".f1", "d1"}));
    proxy->setFilterFixedString("");
    EXPECT_EQ(Visible(), (QStringList{"a1", "b1", ".f1", ".x", "c2", "d1"}));
}

TEST(ColumnInfoTest, TheBuilderChangesDescriptionsHandedOut)
{
    uitest::ApplicationGuard application;
    QObject row;
    row.setProperty("name", "first");
    auto builder = ColumnInfoConstruct::Create();
    const QSharedPointer<framework::ui::IColumnInfo> column = builder->GetColumnInfo();
    QVariant value;
    EXPECT_FALSE(column->GetData(QModelIndex(), Qt::DisplayRole, value));
    EXPECT_FALSE(column->GetHeaderData(0, Qt::Horizontal, Qt::DisplayRole, value));
    EXPECT_FALSE(column->SetData(QModelIndex(), "x", Qt::EditRole));

    builder->SetHeaderAccessor(QSharedPointer<Fixed>::create("head"), Qt::DisplayRole);
    QStyledItemDelegate delegate;
    builder->SetItemDelegate(&delegate);
    EXPECT_TRUE(column->GetHeaderData(3, Qt::Vertical, Qt::DisplayRole, value));
    EXPECT_EQ(value, "head");
    EXPECT_EQ(column->GetItemDelegate(), &delegate);
    builder->SetHeaderAccessor(QSharedPointer<framework::ui::IReadAccessor>(), Qt::DisplayRole);
    EXPECT_FALSE(column->GetHeaderData(0, Qt::Horizontal, Qt::DisplayRole, value))
        << "a null accessor counts as none";

    // Cells read and write the row's data object.
    TreeModelBase model(Item("root", {}, {Item("first")}));
    builder->SetDataAccessor(QSharedPointer<PropertyReader>::create("name"), Qt::DisplayRole);
    builder->SetWriteAccessor(QSharedPointer<PropertyWriter>::create(), Qt::EditRole);
    model.AddColumnInfo(column);
    const QModelIndex cell = model.index(0, 0);
    EXPECT_EQ(cell.data(), "first");
    EXPECT_TRUE(model.setData(cell, "second", Qt::EditRole));
    EXPECT_EQ(cell.data(), "second");
    EXPECT_FALSE(column->SetData(cell, "third", Qt::DisplayRole));
    builder->SetWriteAccessor(QSharedPointer<framework::ui::IWriteAccessor>(), Qt::EditRole);
    EXPECT_FALSE(column->SetData(cell, "third", Qt::EditRole));
    uitest::DisposeNow();
}

} // namespace
