/*
 * Checks the tree model from the outside: building it from a tree of QObjects, reading it through
 * indexes and roles, changing its rows, and the signals and object lifetimes that follow. The root
 * objects are handed to the model, which takes over their disposal. That disposal is deferred, so
 * tests call DisposeNow to carry it out before they look at the pointers again. In the contract
 * test Qt's own model tester watches each structural change and aborts on a breach.
 */
#include "framework/ui/treemodel/tests/tree_model_test_support.h"
#include "framework/ui/treemodel/tree_model_base.h"

#include "framework/ui/base/base_view_model.h"
#include "framework/ui/base/creation_parameters.h"
#include "framework/ui/tests/widgets_test_support.h"
#include "framework/ui/treemodel/item_delegates.h"
#include "framework/ui/treemodel/tree_item.h"

#include "framework/tests/service_host_fixture.h"

#include <pyx/contracts.h>

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

#include <boost/make_shared.hpp>

#include <testsupport/temp_env.h>

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using framework::ui::TreeModelBase;
using uitest::AddColumns;
using uitest::FlatRoot;
using uitest::Names;
using uitest::Row;

class TreeModelTest : public ::testing::Test
{
protected:
    // A destructor's body runs before the members are destroyed, so deletions still queued by the
    // test's models are carried out while the application object exists.
    ~TreeModelTest() override { uitest::DisposeNow(); }

    uitest::ApplicationGuard application;
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
};

// Builds a chain from the leaf upwards, because Row takes its children when it is made. A depth of
// 2 makes d2, wraps it in d1 and then d0, and puts that under the root: three levels with one row
// each.
QObject* DeepRoot(int depth)
{
    QObject* node = Row(QStringLiteral("d%1").arg(depth));
    for (int level = depth - 1; level >= 0; --level)
        node = Row(QStringLiteral("d%1").arg(level), {node});
    return Row("root", {node});
}

// The leaf b stands between two parents, and a10 and a11 lie three levels down, so parent lookups
// have more than one level to climb.
QObject* MixedRoot()
{
    return Row("root", {Row("a", {Row("a0"), Row("a1", {Row("a10"), Row("a11")})}), Row("b"),
                        Row("c", {Row("c0")})});
}

TEST_F(TreeModelTest, ConformsToTheItemModelContract)
{
    // A wide, a deep and a mixed tree. The three roots are built together before the first pass
    // starts.
    for (QObject* root : {FlatRoot(1000), DeepRoot(50), MixedRoot()}) {
        TreeModelBase model(root);
        AddColumns(model);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSortFilterProxyModel proxy;
        // The proxy keeps its row mapping by the source model's change signals. An announcement
        // that does not match the actual change therefore also shows up as an error in the proxy's
        // tester.
        proxy.setSourceModel(&model);
        QAbstractItemModelTester proxyTester(&proxy,
                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
        const int rows = model.rowCount();
        // The new row goes to position 1, is pushed to 3 by the two rows inserted at 0 and returns
        // to 1 when they go, where the last removal takes it. A tree of three rows counts 4, 6, 4
        // and 3.
        EXPECT_TRUE(model.InsertData(Row("new"), 1).isValid());
        EXPECT_TRUE(model.insertRows(0, 2));
        EXPECT_TRUE(model.removeRows(0, 2));
        EXPECT_TRUE(model.removeRows(1, 1));
        EXPECT_EQ(rows, model.rowCount());
        // The deep tree has a single top row, so without these two there would be nothing to swap
        // places with in the moves below.
        model.AppendData(Row("x"));
        model.AppendData(Row("y"));
        EXPECT_TRUE(model.MoveRows(model.index(0, 0), 1, 1));
        EXPECT_TRUE(model.MoveRows(model.index(model.rowCount() - 1, 0), 1, -1));
        model.ResetModel();
        // Setting the same root again must restore the original count, so the appended x and y do
        // not come back.
        model.SetRootData(root);
        EXPECT_EQ(rows, model.rowCount());
        // Carries out the queued deletions first, so that a row object wrongly queued by the reset
        // would be gone before the check below.
        uitest::DisposeNow();
        // The rebuilt tree kept its data objects.
        EXPECT_NE(nullptr, model.GetData(model.index(0, 0)));
    }
}

TEST_F(TreeModelTest, IndexesParentsAndRoles)
{
    TreeModelBase model(MixedRoot());
    AddColumns(model);
    // This becomes column 3, after those from AddColumns. A colour given by name must come back as
    // a QColor, and a name that is no colour as an invalid value.
    auto colours = QSharedPointer<uitest::PropertyColumn>::create(
        "name", QMap<int, QVariant>{{Qt::BackgroundRole, "#ff0000"},
                                    {Qt::ForegroundRole, "no such colour"}});
    model.AddColumnInfo(colours);
    const QModelIndex a = model.index(0, 0);
    const QModelIndex a1 = model.index(1, 0, a);
    EXPECT_EQ("a1", a1.data().toString());
    EXPECT_EQ(a, model.parent(a1));
    EXPECT_FALSE(model.parent(a).isValid());
    for (int column = 0; column < model.columnCount(); ++column) {
        // Role 33 gives the row's data object, whichever column is asked.
        QObject* row = qvariant_cast<QObject*>(model.index(1, column, a).data(33));
        ASSERT_NE(nullptr, row);
        EXPECT_EQ("a1", row->objectName());
    }
    EXPECT_EQ(QColor("#ff0000"), model.index(0, 3).data(Qt::BackgroundRole).value<QColor>());
    EXPECT_FALSE(model.index(0, 3).data(Qt::ForegroundRole).isValid());
    // A decoration named by its image's path is that image; an image that
    // cannot be read is none.
    testsupport::TempFolder folder;
    const QString image = QString::fromStdString(folder / "state.png");
    QImage drawn(16, 16, QImage::Format_ARGB32);
    drawn.fill(Qt::green);
    ASSERT_TRUE(drawn.save(image));
    model.AddColumnInfo(QSharedPointer<uitest::PropertyColumn>::create(
        "name", QMap<int, QVariant>{{Qt::DecorationRole, image}}));
    model.AddColumnInfo(QSharedPointer<uitest::PropertyColumn>::create(
        "name", QMap<int, QVariant>{{Qt::DecorationRole, image + ".missing"}}));
    const QIcon icon = model.index(0, 4).data(Qt::DecorationRole).value<QIcon>();
    ASSERT_FALSE(icon.isNull());
    // A non-null icon alone would not show that the file was read; the green pixel in the middle
    // does.
    EXPECT_EQ(QColor(Qt::green), icon.pixmap(16, 16).toImage().pixelColor(8, 8));
    EXPECT_FALSE(model.index(0, 5).data(Qt::DecorationRole).isValid());
    // A parent in column 1 has no children: none to index and none counted.
    const QModelIndex a_1 = model.index(0, 1);
    EXPECT_FALSE(model.index(0, 0, a_1).isValid());
    EXPECT_EQ(0, model.rowCount(a_1));
    // The column is not compared with the column count.
    EXPECT_TRUE(model.index(0, 7).isValid());
    // The index is valid, but column 7 has no column info behind it (the last is 5), so there is
    // no data.
    EXPECT_FALSE(model.index(0, 7).data().isValid());
    EXPECT_EQ("name:0", model.headerData(0, Qt::Horizontal).toString());
    EXPECT_FALSE(model.headerData(9, Qt::Horizontal).isValid());

    TreeModelBase empty;
    EXPECT_EQ(0, empty.rowCount());
    // Without a given root the model makes one of its own and is its parent. The invalid index,
    // which stands for the root, thus yields an object even in an empty model.
    ASSERT_NE(nullptr, empty.GetData(QModelIndex()));
    EXPECT_EQ(&empty, empty.GetData(QModelIndex())->parent());
}

TEST_F(TreeModelTest, FlagsFollowTheOwnersReadOnlyStateWhileSetDataWrites)
{
    framework::ui::BaseViewModel owner(boost::make_shared<framework::ui::CreationParameters>());
    auto* model = new TreeModelBase(FlatRoot(2), nullptr, &owner);
    AddColumns(*model);
    const QModelIndex cell = model->index(0, 0);
    EXPECT_TRUE(model->flags(cell) & Qt::ItemIsEditable);
    // The state changes on the owner after the model was built, so the model has to ask the owner
    // rather than keep a copy from construction.
    owner.SetIsReadOnly(true);
    EXPECT_TRUE(model->GetIsReadOnly());
    EXPECT_FALSE(model->flags(cell) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(cell) & Qt::ItemIsSelectable);
    // Read-only takes away the editable flag, which views respect, but setData still writes. Code
    // that calls setData directly must check the state itself.
    EXPECT_TRUE(model->setData(cell, "edited"));
    EXPECT_EQ("edited", cell.data().toString());
}

TEST_F(TreeModelTest, SetDataNotifiesInOrder)
{
    TreeModelBase model(FlatRoot(2));
    AddColumns(model);
    std::vector<std::string> order;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&] { order.push_back("dataChanged"); });
    QObject::connect(&model, &TreeModelBase::RawChangedSignal, [&](const QModelIndex& index) {
        order.push_back("Raw" + std::to_string(index.row()));
    });
    QObject::connect(&model, &TreeModelBase::DataIsChanged,
                     [&] { order.push_back("DataIsChanged"); });
    // A write under the display role is refused and must leave no signal behind.
    EXPECT_FALSE(model.setData(model.index(1, 0), "x", Qt::DisplayRole));
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(model.setData(model.index(1, 0), "x", Qt::EditRole));
    // One dataChanged, which the model's own connections (made first) turn
    // into RawChangedSignal and then DataIsChanged.
    EXPECT_EQ((std::vector<std::string>{"Raw1", "DataIsChanged", "dataChanged"}), order);
}

// Each row of a dataChanged reaches RawChangedSignal as its column-0 index;
// a range that is no range is traced, whether or not anyone listens.
TEST_F(TreeModelTest, RowSignalNamesColumnZeroOfEveryAnnouncedRow)
{
    TreeModelBase model(MixedRoot());
    AddColumns(model);
    const QModelIndex a = model.index(0, 0);
    const QModelIndex a1 = model.index(1, 0, a);
    // The range of rows covers columns 1 and 2 of two rows, yet must give one signal per row, a10
    // and a11, and not one per cell.
    struct
    {
        const char* name;
        QModelIndex first;
        QModelIndex last;
        std::vector<std::string> raw; // empty: traced as invalid
    } cases[] = {
        {"one cell of column 0", a1, a1, {"a1"}},
        {"one cell of another column", a1.sibling(1, 2), a1.sibling(1, 2), {"a1"}},
        {"no bottom-right", model.index(1, 0), QModelIndex(), {"b"}},
        {"a range of rows", model.index(0, 1, a1), model.index(1, 2, a1), {"a10", "a11"}},
        {"rows of two parents", model.index(0, 0, a), model.index(0, 0, a1), {}},
        {"rows upside down", model.index(2, 0), model.index(0, 0), {}},
    };
    for (bool listening : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (listening ? ", listened to" : ", unheard"));
            std::vector<std::string> raw;
            QMetaObject::Connection watch;
            if (listening)
                watch = QObject::connect(&model, &TreeModelBase::RawChangedSignal,
                                         [&](const QModelIndex& index) {
                                             EXPECT_EQ(0, index.column());
                                             raw.push_back(index.data().toString().toStdString());
                                         });
            // Drops the traces of the previous case, so that the count below belongs to this one
            // alone.
            base.Clear();
            // Emitted from here directly, because ranges such as two parents or rows upside down
            // would not come from an ordinary write.
            emit model.dataChanged(c.first, c.last);
            QObject::disconnect(watch);
            // Unheard, the list is empty by construction, so in that pass the trace count below is
            // the real check.
            EXPECT_EQ(listening ? c.raw : std::vector<std::string>(), raw);
            EXPECT_EQ(
                c.raw.empty() ? 1u : 0u,
                base.Find("UI\tTreeModelBase::OnTreeDataChanged: Invalid arguments: ").size());
        }
    }
}

TEST_F(TreeModelTest, RowChangesAreValidatedBeforeTheyAreAnnounced)
{
    TreeModelBase model(FlatRoot(3));
    AddColumns(model);
    // The "about to" signals come before a change, so a count of zero shows that a refused call
    // stopped before announcing anything.
    QSignalSpy aboutToInsert(&model, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy aboutToRemove(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy columns(&model, &QAbstractItemModel::columnsAboutToBeInserted);
    QSignalSpy columnsGone(&model, &QAbstractItemModel::columnsAboutToBeRemoved);
    // Removing no rows succeeds as a no-op, while inserting no rows, further down, is refused.
    EXPECT_TRUE(model.removeRows(0, 0));
    // Rows 2 to 6 are asked for and only row 2 exists. The whole request is refused instead of
    // being cut down to the rows present.
    EXPECT_FALSE(model.removeRows(2, 5));
    EXPECT_FALSE(model.removeRows(0, -1));
    EXPECT_FALSE(model.insertRows(-1, 1));
    // With three rows, 3 would append; 4 is the first position past the end.
    EXPECT_FALSE(model.insertRows(4, 1));
    EXPECT_FALSE(model.insertRows(0, 0));
    EXPECT_FALSE(model.insertColumns(0, 1));
    EXPECT_FALSE(model.removeColumns(0, 1));
    // A refused object stays with the caller, who has to delete it. If the model kept it too, it
    // would be deleted twice.
    const std::unique_ptr<QObject> refused(Row("x"));
    EXPECT_FALSE(model.InsertData(refused.get(), 9).isValid());
    EXPECT_EQ(0, aboutToInsert.count());
    EXPECT_EQ(0, aboutToRemove.count());
    EXPECT_EQ(0, columns.count());
    EXPECT_EQ(0, columnsGone.count());
    EXPECT_EQ(3, model.rowCount());
}

TEST_F(TreeModelTest, ChildrenThatAreNoObjectsBreakTheInvariant)
{
    QObject* root = Row("root", {Row("a")});
    // toList returns a copy, so the changed list has to be set on the root again to take effect.
    QVariantList children = root->property("children").toList();
    children.append(5);
    root->setProperty("children", children);
    TreeModelBase model;
    try {
        model.SetRootData(root);
        ADD_FAILURE() << "no contract failure";
    } catch (
        const code_contracts::NullPointerException<code_contracts::InvariantViolationException>&
            e) {
        // The expression is the checked condition's source text, so renaming dataList or index in
        // the model changes what is compared here.
        EXPECT_STREQ("qvariant_cast<QObject*>(dataList[index])", e.GetSourceInfo().expression);
    }
    // The children built before the failure stay.
    EXPECT_EQ(2, model.rowCount());
    EXPECT_NE(nullptr, model.GetData(model.index(0, 0)));
}

TEST_F(TreeModelTest, DataObjectsAreDisposedLater)
{
    auto model = std::make_unique<TreeModelBase>(FlatRoot(3));
    AddColumns(*model);
    // A QPointer turns null the moment its object is destroyed, which tells an object that is
    // merely queued for deletion from one that is gone.
    QPointer<QObject> removed = model->GetData(model->index(0, 0));
    QPointer<QObject> kept = model->GetData(model->index(1, 0));
    QPointer<QObject> replaced = model->GetData(model->index(2, 0));
    QPointer<QObject> root = model->GetData(QModelIndex());
    model->removeRows(0, 1);
    // Once row 0 is gone the former row 2 sits at row 1, so this replaces the object held in
    // replaced.
    model->ReplaceData(model->index(1, 0), Row("new"));
    // The removed object lives on until the event loop gets to it, so code still holding the
    // pointer during the removal can finish with it.
    EXPECT_FALSE(removed.isNull());
    uitest::DisposeNow();
    EXPECT_TRUE(removed.isNull());
    EXPECT_TRUE(replaced.isNull());
    EXPECT_FALSE(kept.isNull());
    model.reset();
    // Destroying the model only queues its row objects as well.
    EXPECT_FALSE(kept.isNull());
    uitest::DisposeNow();
    EXPECT_TRUE(kept.isNull());
    EXPECT_TRUE(root.isNull());
}

// A row object that counts the deferred deletions it receives itself.
class CountedRow : public QObject
{
public:
    CountedRow(int& deferred, QObject* parent = nullptr) : QObject(parent), m_deferred(deferred) {}

    // An object deleted by its QObject parent gets no such event. The counter thus tells rows
    // disposed of one by one from rows that went along with their parent.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::DeferredDelete)
            ++m_deferred;
        return QObject::event(event);
    }

private:
    // The counter must outlive the row, which may not die until the DisposeNow that follows the
    // model's end.
    int& m_deferred;
};

TEST_F(TreeModelTest, RowObjectsOwnedByTheirParentRowGoWithItStillDeferred)
{
    int deferred = 0;
    auto model = std::make_unique<TreeModelBase>(FlatRoot(0));
    AddColumns(*model);
    auto* top = new CountedRow(deferred);
    const QModelIndex topIndex = model->AppendData(top, QModelIndex());
    // Entry 0 is the top row, 1 to 3 are the children its object owns, and 4 is the child row
    // whose object has no QObject parent.
    QList<QPointer<QObject>> rows{top};
    for (int i = 0; i < 3; ++i)
        rows.append(model->GetData(model->AppendData(new CountedRow(deferred, top), topIndex)));
    // A row object that its parent row's object does not own.
    rows.append(model->GetData(model->AppendData(new CountedRow(deferred), topIndex)));

    // A row removed alone is disposed of, also when its parent row's object
    // owns it.
    model->removeRows(0, 1, topIndex);
    EXPECT_FALSE(rows[1].isNull());
    uitest::DisposeNow();
    EXPECT_TRUE(rows[1].isNull());
    EXPECT_EQ(1, deferred);

    // The whole tree: nothing goes at once; the owned rows go with their
    // parent's object, without deferred deletions of their own.
    deferred = 0;
    model.reset();
    // Entry 1 is left out because that row was removed and deleted above.
    for (int i : {0, 2, 3, 4})
        EXPECT_FALSE(rows[i].isNull()) << i;
    uitest::DisposeNow();
    for (const QPointer<QObject>& row : rows)
        EXPECT_TRUE(row.isNull());
    EXPECT_EQ(2, deferred); // the top row and the one its parent does not own
}

TEST_F(TreeModelTest, ItemValidityAndDelegates)
{
    TreeModelBase model(FlatRoot(1));
    const auto column = AddColumns(model, 1);
    // A name of blanks alone counts as empty and makes the cell invalid.
    model.GetData(model.index(0, 0))->setProperty("name", "  ");
    const QModelIndex cell = model.index(0, 0);
    EXPECT_FALSE(model.IsItemValid(cell));
    // False under role 40 or under role 41 lets the blank text pass. The first is removed before
    // the second is set, so that each is shown to be enough by itself.
    column->Fixed()[40] = false;
    EXPECT_TRUE(model.IsItemValid(cell));
    column->Fixed().remove(40);
    column->Fixed()[41] = false;
    EXPECT_TRUE(model.IsItemValid(cell));
    EXPECT_FALSE(model.IsItemValid(QModelIndex()));

    QAbstractItemDelegate* first = model.GetItemDelegate();
    QAbstractItemDelegate* second = model.GetItemDelegate();
    // Two calls give two objects, so a caller that needs the same delegate again has to keep it.
    // The model is the parent and deletes it.
    EXPECT_NE(first, second);
    EXPECT_NE(nullptr, dynamic_cast<framework::ui::DefaultItemDelgate*>(first));
    EXPECT_EQ(&model, first->parent());
    // A column without a delegate and a column that does not exist both give null.
    EXPECT_EQ(nullptr, model.GetColumnDelegate(0));
    EXPECT_EQ(nullptr, model.GetColumnDelegate(5));
}

TEST_F(TreeModelTest, MetaObject)
{
    const QMetaObject& meta = TreeModelBase::staticMetaObject;
    EXPECT_STREQ("framework::ui::TreeModelBase", meta.className());
    // The counts and the positions 34 and 36 follow the order in which the class declares its
    // signals and slots. Adding, removing or reordering one means adjusting them.
    EXPECT_EQ(37, meta.methodCount() - meta.methodOffset());
    EXPECT_EQ(10, meta.propertyCount() - meta.propertyOffset());
    // Connections made by name look the slot up by this exact signature, so a differently spelled
    // parameter type would fail at run time and not at compile time.
    EXPECT_EQ("OnEditFinished(QWidget*,QAbstractItemDelegate::EndEditHint)",
              meta.method(meta.methodOffset() + 34).methodSignature().toStdString());
    EXPECT_EQ(QMetaMethod::Protected, meta.method(meta.methodOffset() + 34).access());
    EXPECT_EQ("OnRowsInserted(QModelIndex,int,int)",
              meta.method(meta.methodOffset() + 36).methodSignature().toStdString());
    // A queued connection copies its arguments by their registered type, so without the
    // registration the end of an edit could not be delivered queued.
    EXPECT_NE(0, QMetaType::type("QAbstractItemDelegate::EndEditHint"));
}

} // namespace
