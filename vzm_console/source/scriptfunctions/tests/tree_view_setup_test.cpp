// "setmodel" and "setmodel_simple" over a three-row tree model, with a
// column description and a proxy of the test's own in place of the views'.
#include "scriptfunctions/tests/script_functions_test.h"
#include "scriptfunctions/tree_view_setup.h"

#include "framework/ui/treemodel/tests/tree_model_test_support.h"

#include <framework/ui/treemodel/tree_model_base.h>
#include <treemodel/accessors/accessors.h>
#include <treemodel/columnpropertyupdater/column_property_updater.h>
#include <treemodel/columnpropertyupdater/item_delegates.h>

#include <QHeaderView>
#include <QMap>
#include <QPointer>
#include <QShortcut>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using framework::ui::TreeModelBase;
using scripttest::Builder;

// Each test gets a fresh harness, view and three-row model, with the set-up's parts swapped for a
// Builder and a plain QSortFilterProxyModel. Scripts reach the model through the global `model`,
// and the view as the object the script runs on.
class TreeViewSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The row objects are kept in model order, so rows[0] is the object behind source row 0.
        for (const QVariant& row : root->property("children").toList())
            rows.append(row.value<QObject*>());
        // The proxy lambda captures the fixture to store the localizer it is handed, so these
        // parts must not outlive the test; TearDown replaces them.
        framework::scriptengine::treemodel::SetTreeViewParts(
            {[]() { return QSharedPointer<Builder>::create(); },
             [this](const QSharedPointer<framework::QtLocalizer>& localizer, QObject* parent) {
                 proxyLocalizer = localizer;
                 return new QSortFilterProxyModel(parent);
             }});
        // Sizes run against the names: r0 gets 10, r1 gets 9 and r2 gets 8. Ordering by number
        // also differs from ordering by text, where "10" comes before "8".
        for (QObject* row : rows)
            row->setProperty("size", 10 - row->property("name").toString().mid(1).toInt());
        harness.engine.globalObject().setProperty("model", harness.Wrap(&model));
    }
    // Empty parts are not the default ones: after this, both script calls refuse until parts are
    // installed again.
    void TearDown() override { framework::scriptengine::treemodel::SetTreeViewParts({}); }

    // Reads the top-level rows in the order the given model shows them, so passing the proxy
    // reveals its sorting and filtering.
    QStringList Column0(const QAbstractItemModel& shown) const
    {
        QStringList texts;
        for (int row = 0; row < shown.rowCount(); ++row)
            texts << shown.index(row, 0).data().toString();
        return texts;
    }

    // Members are destroyed in reverse order, so the model goes before the page and its child
    // view. The harness must also come first because `view` is built on its page.
    scripttest::Harness harness;
    QTreeView* view = new QTreeView(&harness.page);
    // Must stay ahead of `model`, whose initializer uses it.
    QObject* root = uitest::FlatRoot(3);
    TreeModelBase model{root};
    QList<QObject*> rows;
    // Null until the proxy factory has run.
    QSharedPointer<framework::QtLocalizer> proxyLocalizer;
};

TEST_F(TreeViewSetupTest, EarlyFailuresChangeNothing)
{
    const struct
    {
        const char* script;
        // True runs the script on the tree view, false on the page, which is no QTreeView, so the
        // cast of `This` yields null.
        bool onView;
        const char* message;
    } cases[] = {
        {"setmodel()", true, "ScriptEngine: ScriptSetTreeModel: wrong argument count"},
        {"setmodel(5)", true, "ScriptEngine: ScriptSetTreeModel: wrong arguments"},
        {"setmodel(model)", false, "ScriptEngine: ScriptSetTreeModel: wrong arguments"},
        {"setmodel_simple()", true, "ScriptEngine: ScriptSetTreeModelSimple: wrong argument count"},
        {"setmodel_simple(model)", false,
         "ScriptEngine: ScriptSetTreeModelSimple: wrong arguments"},
    };
    for (const auto& entry : cases) {
        // Cleared for each entry, so a count of 1 belongs to this script alone.
        harness.messages.Clear();
        harness.Run(entry.script, entry.onView ? static_cast<QObject*>(view) : &harness.page);
        EXPECT_EQ(harness.messages.Count(entry.message), 1) << entry.script;
        EXPECT_EQ(view->model(), nullptr) << entry.script;
    }

    // With no localizer to find, the argument checks pass and the call stops one step later. By
    // then "setmodel" has touched the header, while "setmodel_simple" has not yet given the model
    // a localizer.
    scripttest::Harness without(false);
    QTreeView other;
    without.engine.globalObject().setProperty("model", without.Wrap(&model));
    without.Run("setmodel(model)", &other);
    EXPECT_EQ(without.messages.Count("ScriptEngine: ScriptSetTreeModel: no localizer"), 1);
    EXPECT_EQ(other.model(), nullptr);
    EXPECT_EQ(other.header()->textElideMode(), Qt::ElideRight); // the header step came first
    without.Run("setmodel_simple(model)", &other);
    EXPECT_EQ(without.messages.Count("ScriptEngine: ScriptSetTreeModelSimple: no localizer"), 1);
    EXPECT_EQ(model.GetLocalizer(), nullptr);
}

TEST_F(TreeViewSetupTest, ColumnsSortingVisibilityEditingAndDelegates)
{
    // `name` has a write accessor and its own delegate, `size` has separate sort data and starts
    // hidden, and `fixed` turns editing off. They become columns 0, 1 and 2.
    harness.Run(R"(setmodel(model, {
        columns: {
            name: {header: 'Name', text: '$(name)', sort: 'DESCENDING', width: 120,
                   editable: true, edit_delegate: {name: 'combo_enum', params: {mapper: {'1': 'one'}}}},
            size: {text: '$(size)', sort_data: function(o) { return o.size; }, visible: false},
            fixed: {text: 'x', editable: false, sort: 'asc'}
        },
        all_columns: {error_status: ''}
    }))",
                view);
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(view->model());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->sourceModel(), &model);
    EXPECT_EQ(proxy->parent(), view);
    EXPECT_EQ(proxy->sortRole(), 39);
    EXPECT_EQ(proxy->filterKeyColumn(), -1);
    EXPECT_EQ(proxy->filterCaseSensitivity(), Qt::CaseInsensitive);
    EXPECT_TRUE(proxy->dynamicSortFilter());
    EXPECT_NE(proxyLocalizer, nullptr);
    EXPECT_EQ(view->property("sortedModel").value<QObject*>(), proxy);
    EXPECT_EQ(view->property("model").value<QObject*>(), &model);
    // Attaching a model gives the view a new selection model, so this holds only if the model was
    // told after the attachment.
    EXPECT_EQ(model.GetSelectionModel(), view->selectionModel());

    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Name");
    // Sorted descending by the text accessor at once; "asc" is too short.
    EXPECT_EQ(Column0(*proxy), (QStringList{"r2", "r1", "r0"}));
    EXPECT_EQ(view->header()->sortIndicatorSection(), 0);
    EXPECT_EQ(view->columnWidth(0), 120);
    EXPECT_TRUE(view->isColumnHidden(1));
    EXPECT_FALSE(view->isColumnHidden(2));

    // The updater is published on the view under the prefix plus the column's name, and its
    // IsVisible property drives the column.
    auto* updater = view->property("treeview_column_props_size").value<QObject*>();
    ASSERT_NE(updater, nullptr);
    updater->setProperty("IsVisible", true);
    EXPECT_FALSE(view->isColumnHidden(1));
    for (const char* name : {"treeview_column_props_name", "treeview_column_props_fixed"})
        EXPECT_NE(view->property(name).value<QObject*>(), nullptr) << name;

    // Editable with a write accessor and its own delegate; "fixed" is not.
    const QModelIndex first = model.index(0, 0);
    EXPECT_TRUE(model.flags(first) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
    // setData uses the edit role by default, so the value passes through the write accessor into
    // the row object's `name`.
    EXPECT_TRUE(model.setData(first, "renamed"));
    EXPECT_EQ(rows[0]->property("name"), "renamed");
    EXPECT_NE(dynamic_cast<framework::scriptengine::treemodel::ComboBoxEnumItemDelegate*>(
                  view->itemDelegateForColumn(0)),
              nullptr);
    // `size` names no edit delegate, so it gets the standard one, which belongs to the proxy and
    // goes with it.
    auto* standard = qobject_cast<framework::scriptengine::treemodel::StandartItemDelegate*>(
        view->itemDelegateForColumn(1));
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->parent(), proxy);

    // Sorting by the size column uses its own sort data (numbers).
    view->sortByColumn(1, Qt::AscendingOrder);
    // Sizes 8, 9 and 10 give r2, r1 and the renamed r0. Compared as text, "10", "8", "9" would put
    // the renamed row first.
    EXPECT_EQ(Column0(*proxy), (QStringList{"r2", "r1", "renamed"}));
    proxy->setFilterFixedString("R1");
    EXPECT_EQ(Column0(*proxy), QStringList{"r1"});
}

TEST_F(TreeViewSetupTest, AnArrayDescribesItsElementsOnly)
{
    // Array elements are named by their index, so the second column's updater is found under "1".
    harness.Run("setmodel(model, {columns: [{text: '$(name)'}, {text: '$(size)'}]})", view);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_NE(view->property("treeview_column_props_1").value<QObject*>(), nullptr);
    EXPECT_FALSE(view->property("treeview_column_props_length").isValid());
}

TEST_F(TreeViewSetupTest, ASecondCallReplacesTheFirst)
{
    harness.Run("setmodel(model, {columns: {a: {text: '$(name)'}, b: {text: 'b'}, c: {}}})", view);
    harness.Run("setmodel(model, {columns: {a: {text: '$(name)'}, z: {text: '$(size)'}}})", view);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(view->model()->columnCount(), 2);
    EXPECT_EQ(view->findChildren<QSortFilterProxyModel*>().size(), 1);
    // One updater for each column of the second call; keeping those of the first would give 3 + 2
    // = 5.
    EXPECT_EQ(
        view->findChildren<framework::scriptengine::treemodel::ColumnPropertyUpdater*>().size(), 2);
    EXPECT_EQ(view->findChildren<QShortcut*>().size(), 2);
    EXPECT_FALSE(view->property("treeview_column_props_b").isValid());
    // Column 1 was described by 'b' and now reads the size of r0, which is 10 - 0 = 10.
    EXPECT_EQ(model.index(0, 1).data().toString(), "10");

    QSignalSpy deletes(&model, &TreeModelBase::DeleteRequest);
    QSignalSpy inserts(&model, &TreeModelBase::InsertRequest);
    harness.page.show();
    // Shortcuts need the active window; without a window manager (a bare X
    // server) only Qt's own notion of it can be set.
    QApplication::setActiveWindow(&harness.page);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_Insert);
    // A shortcut left over from the first call would make the key ambiguous to Qt, and `activated`
    // would not be emitted.
    EXPECT_EQ(deletes.size(), 1);
    EXPECT_EQ(inserts.size(), 1);

    // The model's requests reach the view through the one set of connections.
    QSignalSpy currents(view->selectionModel(), &QItemSelectionModel::currentChanged);
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(view->model());
    // The view takes the index unchanged, so source row 1 is first mapped to the proxy that the
    // view shows.
    emit model.OnSetCurrentIndex(proxy->mapFromSource(model.index(1, 0)));
    EXPECT_EQ(currents.size(), 1);
}

TEST_F(TreeViewSetupTest, SimpleAttachesTheModelItself)
{
    harness.Run("setmodel_simple(model, {columns: {a: {text: '$(name)'}}})", view);
    EXPECT_EQ(view->model(), &model);
    EXPECT_FALSE(view->property("sortedModel").isValid());
    EXPECT_EQ(view->property("model").value<QObject*>(), &model);
    EXPECT_NE(model.GetLocalizer(), nullptr);
    EXPECT_EQ(harness.messages.Count("ScriptEngine: ScriptSetTreeModelSimple: update header"), 1);
    // Without a proxy, the standard delegate's parent is the model itself.
    EXPECT_EQ(view->itemDelegateForColumn(0)->parent(), &model);

    // No mapping is needed here, since the view shows this very model.
    emit model.OnSetCurrentIndex(model.index(2, 0));
    EXPECT_EQ(view->currentIndex(), model.index(2, 0));
}

} // namespace
