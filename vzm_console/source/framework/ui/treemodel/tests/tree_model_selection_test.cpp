/*
 * Checks what the model does with a selection and a current index: merging selected rows into
 * ranges, removing and moving them, mapping through a sorting proxy, and editing a new row. The
 * fixture holds eight rows, r0 to r7, with a persistent index on each, so a move that Qt was told
 * about wrongly shows up as a wrong name. Tests set the selection first, because the enable states
 * and the calls on selected rows read it. A new row's edit runs from EditNewItem through the
 * view's editor to OnEditFinished, which keeps or removes the row.
 */
#include "framework/ui/treemodel/tests/tree_model_test_support.h"
#include "framework/ui/treemodel/tree_model_base.h"

#include "framework/ui/tests/widgets_test_support.h"

#include "framework/tests/service_host_fixture.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using framework::ui::TreeModelBase;
using uitest::FlatRoot;
using uitest::Names;
using uitest::Row;

// Records every announced move as "first-last>destination".
class MoveRecorder
{
public:
    // The lambdas hold this and are connected without a context object, so nothing disconnects
    // them when the recorder goes. It must not be copied or moved, and the model must not move
    // rows after it is gone.
    explicit MoveRecorder(QAbstractItemModel& model)
    {
        QObject::connect(
            &model, &QAbstractItemModel::rowsAboutToBeMoved,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                // The destination follows Qt's convention: the row before which the block is put,
                // counted before the move. Row 3 going down by one is recorded as 3-3>5.
                moves.push_back(std::to_string(first) + "-" + std::to_string(last) + ">" +
                                std::to_string(destination));
            });
        // Counted apart from the announcements, so that a move begun but never ended can be
        // noticed.
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, [this] { ++ended; });
    }
    std::vector<std::string> moves;
    int ended = 0;
};

class SelectionTest : public ::testing::Test
{
protected:
    SelectionTest() : model(FlatRoot(8))
    {
        uitest::AddColumns(model);
        // Taken before any change, so entry i belongs to the row named r followed by i wherever
        // that row goes later.
        for (int row = 0; row < model.rowCount(); ++row)
            persistent.append(QPersistentModelIndex(model.index(row, 0)));
    }
    ~SelectionTest() override { uitest::DisposeNow(); }

    void SelectRows(QItemSelectionModel* selection, const QAbstractItemModel& on,
                    std::initializer_list<int> rows, bool allColumns)
    {
        // Each call states the whole selection; clearSelection leaves the current index alone.
        selection->clearSelection();
        for (int row : rows) {
            // Selecting through the last column gives one index per cell, as a view that selects
            // whole rows does.
            const int last = allColumns ? on.columnCount() - 1 : 0;
            selection->select(QItemSelection(on.index(row, 0), on.index(row, last)),
                              QItemSelectionModel::Select);
        }
    }
    // Every persistent index still names the row of its own data.
    void ExpectPersistentIndexesFollow()
    {
        for (int i = 0; i < persistent.size(); ++i)
            EXPECT_EQ(QStringLiteral("r%1").arg(i), persistent[i].data().toString()) << i;
    }

    uitest::ApplicationGuard application;
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    TreeModelBase model;
    QList<QPersistentModelIndex> persistent;
};

TEST_F(SelectionTest, RangesOfRowsFourFiveAndSeven)
{
    SelectRows(model.GetSelectionModel(), model, {4, 5, 7}, false);
    const auto ranges = model.GetSelectedRanges();
    ASSERT_EQ(2, ranges.size());
    // Ranges come from the bottom up: row 7, then rows 4 and 5. Removing them in this order keeps
    // the remaining numbers right. Had 4 and 5 gone first, r7 would have moved up to row 5.
    EXPECT_EQ(7, ranges[0].first.row());
    EXPECT_EQ(1, ranges[0].count);
    EXPECT_EQ(4, ranges[1].first.row());
    EXPECT_EQ(2, ranges[1].count);
    // The refused move changes nothing, as the unbroken order of the names at the end shows.
    EXPECT_FALSE(model.MoveSelected(1));
    std::vector<std::string> removals;
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&](const QModelIndex&, int first, int last) {
                         removals.push_back(std::to_string(first) + "-" + std::to_string(last));
                     });
    model.RemoveSelectedRows();
    EXPECT_EQ((std::vector<std::string>{"7-7", "4-5"}), removals);
    EXPECT_EQ((QStringList{"r0", "r1", "r2", "r3", "r6"}), Names(model));
}

TEST_F(SelectionTest, RowsSelectedInAllColumnsCountOnce)
{
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SelectRows(model.GetSelectionModel(), model, {2}, true);
    // Row 2 is selected in each column, yet must count as one row, or editing would look like an
    // edit of several rows.
    EXPECT_EQ(1, model.GetSelectedIndexes().size());
    EXPECT_TRUE(model.GetIsEditEnabled());
    SelectRows(model.GetSelectionModel(), model, {2, 5}, true);
    EXPECT_EQ(2, model.GetSelectedIndexes().size());
    model.RemoveSelectedRows();
    EXPECT_EQ((QStringList{"r0", "r1", "r3", "r4", "r6", "r7"}), Names(model));
}

TEST_F(SelectionTest, OneRowThroughAProxyWithThreeColumns)
{
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // Descending order puts r7 in proxy row 0, so a proxy row mistaken for a source row would give
    // a wrong name below.
    proxy.sort(0, Qt::DescendingOrder);
    QItemSelectionModel selection(&proxy);
    // This selection speaks in proxy indexes, which the model has to map to its own before it uses
    // them.
    model.SetSelectionModel(&selection);
    SelectRows(&selection, proxy, {0}, true);
    const auto indexes = model.GetSelectedIndexes();
    ASSERT_EQ(1, indexes.size());
    EXPECT_EQ(&model, indexes[0].model());
    EXPECT_EQ("r7", indexes[0].data().toString());
    EXPECT_TRUE(model.GetIsEditEnabled());

    // A removal driven by the selection, through the proxy.
    SelectRows(&selection, proxy, {0, 1}, false);
    model.RemoveSelectedRows();
    EXPECT_EQ(6, model.rowCount());
    EXPECT_EQ("r5", proxy.index(0, 0).data().toString());

    // The current index is mapped both ways.
    selection.setCurrentIndex(proxy.index(0, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ("r5", model.GetCurrentIndex().data().toString());
    QSignalSpy current(&model, &TreeModelBase::OnSetCurrentIndex);
    EXPECT_TRUE(model.SetCurrentIndex(model.index(0, 0)));
    ASSERT_EQ(1, current.count());
    // The signal is meant for the view, which shows the proxy, so it must carry a proxy index
    // although a source index was passed in.
    EXPECT_EQ(&proxy, current.at(0).at(0).toModelIndex().model());
}

TEST_F(SelectionTest, MoveCurrentIndexAtTheEdges)
{
    QItemSelectionModel* selection = model.GetSelectionModel();
    selection->setCurrentIndex(model.index(7, 0), QItemSelectionModel::NoUpdate);
    // A step past either end is refused; it neither wraps round nor stops at the edge.
    EXPECT_FALSE(model.MoveCurrentIndex(1));
    selection->setCurrentIndex(model.index(0, 0), QItemSelectionModel::NoUpdate);
    EXPECT_FALSE(model.MoveCurrentIndex(-1));
    // A step of zero succeeds and leaves the row where it is.
    EXPECT_TRUE(model.MoveCurrentIndex(0));
    EXPECT_EQ("r0", model.index(0, 0).data().toString());
}

TEST_F(SelectionTest, MovesAreAnnouncedAsTheyHappen)
{
    TreeModelBase six(FlatRoot(6));
    uitest::AddColumns(six);
    QAbstractItemModelTester tester(&six, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<QPersistentModelIndex> kept;
    for (int row = 0; row < 6; ++row)
        kept.append(QPersistentModelIndex(six.index(row, 0)));
    MoveRecorder recorder(six);
    QSignalSpy changed(&six, &TreeModelBase::DataIsChanged);

    // Going down, the announced destination is the last row plus the step plus one: 2 + 3 + 1 = 6.
    EXPECT_TRUE(six.MoveRows(six.index(1, 0), 2, 3));
    EXPECT_EQ((QStringList{"r0", "r3", "r4", "r5", "r1", "r2"}), Names(six));
    EXPECT_EQ((std::vector<std::string>{"1-2>6"}), recorder.moves);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(QStringLiteral("r%1").arg(i), kept[i].data().toString());

    // A fresh root gives the next part the original order to start from. The persistent indexes in
    // kept are not used after this.
    six.SetRootData(FlatRoot(6));
    recorder.moves.clear();
    recorder.ended = 0;
    EXPECT_TRUE(six.MoveRows(six.index(3, 0), 1, 1));
    EXPECT_EQ((QStringList{"r0", "r1", "r2", "r4", "r3", "r5"}), Names(six));
    EXPECT_EQ((std::vector<std::string>{"3-3>5"}), recorder.moves);

    // Two rows down by one: one single-row move per block row, last first.
    six.SetRootData(FlatRoot(6));
    recorder.moves.clear();
    recorder.ended = 0;
    EXPECT_TRUE(six.MoveRows(six.index(1, 0), 2, 1));
    EXPECT_EQ((QStringList{"r0", "r3", "r1", "r2", "r4", "r5"}), Names(six));
    // The last row has to go first. After 2-2>4 the order is r0 r1 r3 r2, and 1-1>3 then gives r0
    // r3 r1 r2. Starting with row 1 would put r1 in row 2, and the second move would take r1 again
    // instead of r2.
    EXPECT_EQ((std::vector<std::string>{"2-2>4", "1-1>3"}), recorder.moves);
    EXPECT_EQ(recorder.moves.size(), static_cast<size_t>(recorder.ended));

    six.SetRootData(FlatRoot(6));
    recorder.moves.clear();
    recorder.ended = 0;
    EXPECT_TRUE(six.MoveRows(six.index(2, 0), 2, -2));
    EXPECT_EQ((QStringList{"r2", "r3", "r0", "r1", "r4", "r5"}), Names(six));
    // Going up, the destination is the first row plus the step: 2 - 2 = 0.
    EXPECT_EQ((std::vector<std::string>{"2-3>0"}), recorder.moves);
    // Rows 4 and 5 are already the last ones, and row 1 going up by two would land at -1. Both
    // moves are refused.
    EXPECT_FALSE(six.MoveRows(six.index(4, 0), 2, 1));
    EXPECT_FALSE(six.MoveRows(six.index(1, 0), 1, -2));
    // One notification for each of the four successful moves, also for the one made of two
    // single-row moves, and none for the refused ones.
    EXPECT_EQ(4, changed.count());
}

TEST_F(SelectionTest, PersistentIndexesFollowSelectedMoves)
{
    SelectRows(model.GetSelectionModel(), model, {2, 3}, true);
    EXPECT_TRUE(model.MoveSelected(2));
    ExpectPersistentIndexesFollow();
    EXPECT_EQ((QStringList{"r0", "r1", "r4", "r5", "r2", "r3", "r6", "r7"}), Names(model));
    // The moved rows now stand at 4 and 5 and are selected there anew, this time in one column.
    // Going up by four brings them to the top.
    SelectRows(model.GetSelectionModel(), model, {4, 5}, false);
    EXPECT_TRUE(model.MoveSelected(-4));
    ExpectPersistentIndexesFollow();
    EXPECT_EQ("r2", model.index(0, 0).data().toString());
}

TEST_F(SelectionTest, NewRowEditing)
{
    QSignalSpy current(&model, &TreeModelBase::OnSetCurrentIndex);
    QSignalSpy edit(&model, &TreeModelBase::OnEditRequest);
    model.SetIsReadOnly(true);
    // A refused object stays its owner's.
    const std::unique_ptr<QObject> refused(Row("new"));
    EXPECT_FALSE(model.EditNewItem(refused.get()));
    EXPECT_EQ(8, model.rowCount());
    model.SetIsReadOnly(false);

    // Row 3 is the place to return to if the new row is given up.
    model.GetSelectionModel()->setCurrentIndex(model.index(3, 0), QItemSelectionModel::NoUpdate);
    ASSERT_TRUE(model.EditNewItem(Row("new")));
    EXPECT_EQ(9, model.rowCount());
    ASSERT_EQ(1, current.count());
    // The new row is appended, and the view is asked to make it current before it is edited.
    EXPECT_EQ(8, current.at(0).at(0).toModelIndex().row());
    EXPECT_EQ(1, edit.count());
    // While editing: no removal, and the row-dependent states are off.
    EXPECT_FALSE(model.removeRows(0, 1));
    EXPECT_TRUE(base.Traced("UI\tSkipped deleting tree items due to editing process..."));
    EXPECT_FALSE(model.GetIsEditEnabled());
    EXPECT_FALSE(model.GetIsRemoveEnabled());

    // The slot is protected, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(
        &model, "OnEditFinished", Q_ARG(QWidget*, nullptr),
        Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
    EXPECT_EQ(8, model.rowCount());
    ASSERT_EQ(2, current.count());
    // Giving up the edit removes the row and makes the earlier current row 3 current again.
    EXPECT_EQ(3, current.at(1).at(0).toModelIndex().row());

    // An empty text removes the row.
    QObject* blank = Row("");
    ASSERT_TRUE(model.EditNewItem(blank));
    QMetaObject::invokeMethod(
        &model, "OnEditFinished", Q_ARG(QWidget*, nullptr),
        Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    EXPECT_EQ(8, model.rowCount());

    // A text keeps it, with one dataChanged because it is the last row.
    ASSERT_TRUE(model.EditNewItem(Row("kept")));
    // The spy starts after the row was added, so it counts only what the end of the edit emits.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Queued, as the real delegate connection is; nothing happens until processEvents below
    // delivers the call.
    QMetaObject::invokeMethod(
        &model, "OnEditFinished", Qt::QueuedConnection, Q_ARG(QWidget*, nullptr),
        Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::SubmitModelCache));
    QCoreApplication::processEvents();
    EXPECT_EQ(9, model.rowCount());
    EXPECT_EQ(1, changed.count());
    // Removal works again, which shows that the edit has ended.
    EXPECT_TRUE(model.removeRows(8, 1));
}

// The view as the page scripts attach it: the model's delegate, whose end of
// an edit reaches the model queued, and the view driven by the model's two
// requests.
struct EditingView
{
    explicit EditingView(TreeModelBase& model)
    {
        // The view makes its selection model in setModel, so this has to come before
        // selectionModel is handed to the model.
        view.setModel(&model);
        model.SetSelectionModel(view.selectionModel());
        delegate = model.GetItemDelegate();
        view.setItemDelegate(delegate);
        // OnEditFinished is protected, which rules out connecting by member pointer from here. The
        // strings have to match the registered signatures exactly.
        QObject::connect(delegate,
                         SIGNAL(closeEditor(QWidget*, QAbstractItemDelegate::EndEditHint)), &model,
                         SLOT(OnEditFinished(QWidget*, QAbstractItemDelegate::EndEditHint)),
                         Qt::QueuedConnection);
        QObject::connect(&model, &TreeModelBase::OnSetCurrentIndex, &view,
                         &QAbstractItemView::setCurrentIndex);
        // The view's edit is overloaded; the written signature picks the slot that takes just an
        // index.
        QObject::connect(&model, SIGNAL(OnEditRequest(QModelIndex)), &view,
                         SLOT(edit(QModelIndex)));
        model.SetEditorView(&view);
        view.show();
    }
    // Null when no editor is open in that row or when the editor is not a line edit.
    QLineEdit* Editor(int row) const
    {
        return qobject_cast<QLineEdit*>(view.indexWidget(view.model()->index(row, 0)));
    }
    // The delegate's queued commit and close of the editor, then the
    // model's queued end of the edit.
    void DeliverTheEndOfTheEdit(TreeModelBase& model) const
    {
        // The order matters: the delegate's delivered call emits closeEditor, and that is what
        // posts the call to the model. The other way round, the model's call would be left
        // waiting. Limiting both to MetaCall leaves deferred deletions pending.
        QCoreApplication::sendPostedEvents(delegate, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(&model, QEvent::MetaCall);
    }

    QTreeView view;
    // Made by the model, which is also its parent, so it is not deleted here.
    QAbstractItemDelegate* delegate = nullptr;
};

// A Return in a new row's editor and the next Add handled in one burst: the
// closed editor's end of the edit arrives after the next row's editor opened
// (its commit before the Add, or after it), and both rows stay; the next
// row's own close still ends its edit.
TEST_F(SelectionTest, TheLateCloseOfAnEditorLeavesTheNextNewRowInEdit)
{
    // A failed ASSERT returns from the function it stands in. Inside this lambda it ends one burst
    // and the other still runs.
    auto burst = [](bool committedBeforeTheAdd) {
        TreeModelBase model(FlatRoot(8));
        uitest::AddColumns(model);
        EditingView editing(model);
        ASSERT_TRUE(model.EditNewItem(Row("")));
        QLineEdit* first = editing.Editor(8);
        ASSERT_NE(nullptr, first);
        first->setText("first");
        QTest::keyClick(first, Qt::Key_Return);
        // Here the first text is written to the model before the second row is added; otherwise
        // the commit is still waiting when the next editor opens.
        if (committedBeforeTheAdd)
            QCoreApplication::sendPostedEvents(editing.delegate, QEvent::MetaCall);
        ASSERT_TRUE(model.EditNewItem(Row("")));
        ASSERT_NE(nullptr, editing.Editor(9));
        editing.DeliverTheEndOfTheEdit(model);

        // The trailing blank is the tenth row, whose name is still empty.
        EXPECT_EQ("r0 r1 r2 r3 r4 r5 r6 r7 first ", Names(model).join(' ').toStdString());
        QLineEdit* next = editing.Editor(9);
        ASSERT_NE(nullptr, next) << "the new row is still in edit";
        EXPECT_FALSE(model.removeRows(0, 1)) << "no removal while a new row is edited";

        // Escape in the new row's empty editor ends its edit and removes it.
        QTest::keyClick(next, Qt::Key_Escape);
        editing.DeliverTheEndOfTheEdit(model);
        EXPECT_EQ(9, model.rowCount());
        EXPECT_TRUE(model.removeRows(8, 1)) << "the edit has ended";
    };
    for (const bool committedBeforeTheAdd : {true, false}) {
        SCOPED_TRACE(committedBeforeTheAdd ? "committed before the Add" : "committed after it");
        burst(committedBeforeTheAdd);
        // The model of this pass is already destroyed, so its row objects are deleted before the
        // next pass begins.
        uitest::DisposeNow();
    }
}

TEST_F(SelectionTest, EnableStates)
{
    SelectRows(model.GetSelectionModel(), model, {3}, false);
    EXPECT_TRUE(model.GetIsMoveItemUpEnabled());
    EXPECT_TRUE(model.GetIsMoveItemDownEnabled());
    // Each direction has its own switch, and turning one off must leave the other as it was.
    model.SetIsMoveItemDownEnabled(false);
    EXPECT_TRUE(model.GetIsMoveItemUpEnabled());
    EXPECT_FALSE(model.GetIsMoveItemDownEnabled());
    model.SetIsMoveItemDownEnabled(true);
    model.SetIsMoveItemUpEnabled(false);
    EXPECT_FALSE(model.GetIsMoveItemUpEnabled());
    EXPECT_TRUE(model.GetIsMoveItemDownEnabled());
    model.SetIsMoveItemUpEnabled(true);

    // The switch for moving down is on again, yet the last row still cannot go down: the switch
    // can forbid a move but not force one.
    SelectRows(model.GetSelectionModel(), model, {7}, false);
    EXPECT_FALSE(model.GetIsMoveItemDownEnabled());
    SelectRows(model.GetSelectionModel(), model, {0}, false);
    EXPECT_FALSE(model.GetIsMoveItemUpEnabled());
    EXPECT_TRUE(model.GetIsViewEnabled());
    model.SetIsReadOnly(true);
    // Read-only turns off adding and editing, while looking at the selected row stays possible.
    EXPECT_TRUE(model.GetIsViewEnabled());
    EXPECT_FALSE(model.GetIsAddEnabled());
    EXPECT_FALSE(model.GetIsEditEnabled());
    EXPECT_EQ(8, model.property("RowCount").toInt());
}

TEST_F(SelectionTest, ASelectionOverTwoParentsNeverThrowsIntoQt)
{
    TreeModelBase tree(Row("root", {Row("a", {Row("a0"), Row("a1")}), Row("b", {Row("b0")})}));
    uitest::AddColumns(tree);
    QItemSelectionModel* selection = tree.GetSelectionModel();
    // a0 and b0 are both row 0 of their parents, so comparing row numbers alone would not tell
    // them apart.
    selection->select(tree.index(0, 0, tree.index(0, 0)), QItemSelectionModel::Select);
    selection->select(tree.index(0, 0, tree.index(1, 0)), QItemSelectionModel::Select);
    for (const char* name : {"IsEditEnabled", "IsViewEnabled", "IsRemoveEnabled",
                             "IsMoveItemUpEnabled", "IsMoveItemDownEnabled"}) {
        // Qt calls the getter while reading the property, and an exception must not travel through
        // Qt's code. The getter has to answer false instead.
        const QVariant value = tree.property(name);
        ASSERT_TRUE(value.isValid()) << name;
        EXPECT_FALSE(value.toBool()) << name;
    }
    // Once per selection.
    EXPECT_EQ(1u, base.Find("the selection spans several parents").size());
    // A direct call does throw, unlike the property getters.
    EXPECT_THROW(tree.MoveSelected(1), std::runtime_error);
    try {
        tree.SetIsRemoveEnabled(true);
        tree.RemoveSelectedRows();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The message is compared letter for letter, so the model's text and this one have to
        // change together.
        EXPECT_STREQ(
            "TreeModelBase: RemoveSelectedRows: not supportes for different level tree items",
            e.what());
    }
    // Removal was switched on and still did not go through: both top rows are there.
    EXPECT_EQ(2, tree.rowCount());
}

} // namespace
