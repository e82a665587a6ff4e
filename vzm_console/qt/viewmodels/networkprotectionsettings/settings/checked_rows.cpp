/*
 * Keeps a list of row objects in a tree model and records which rows changed since they were last
 * checked. The model's signals feed two records: a change counter, and the edits, which hold
 * single rows until a change cannot be pinned to top-level rows and then cover the whole list. A
 * page reads the edits, checks those rows and calls TakeAsChecked() to start afresh. Access goes
 * through a guard pointer that notices when the model has been destroyed.
 */
#include <qt/viewmodels/networkprotectionsettings/settings/checked_rows.h>

#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/itree_model.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QVariant>

namespace ui {
namespace detail {

const char kRowStatus[] = "status";

void SetRowStatus(QObject& row, ::ResultCode::Type status)
{
    // A row that has no status yet answers an invalid QVariant, whose toInt() is 0. Without the
    // isValid() test an outcome numbered 0 would look already set and never be written.
    const QVariant shown = row.property(kRowStatus);
    if (!shown.isValid() || shown.toInt() != status)
        row.setProperty(kRowStatus, static_cast<int>(status));
}

CheckedRows::CheckedRows(QObject* owner)
    : m_owner(CONTRACT_REQUIRE_NOT_NULL(owner)),
      m_tree(CONTRACT_INVARIANT_NOT_NULL(framework::ui::CreateTreeModel(owner))),
      m_guard(m_tree->GetItemModel())
{
    // The lambdas below capture `this` and are tied to `owner`, so this object must stay in place
    // for as long as the model and the owner can deliver signals.
    const QAbstractItemModel* model = m_guard.data();
    const auto moved = [this] {
        ++m_changes;
        m_edits.rowsMoved = true;
    };
    const auto all = [this] {
        ++m_changes;
        AllEdited();
    };
    // A change from row 2 to row 4 notes rows 2, 3 and 4. An invalid `bottomRight` narrows it to
    // the first row, and an invalid `topLeft` has row -1, which Edited() turns into a change of
    // the whole list.
    QObject::connect(model, &QAbstractItemModel::dataChanged, owner,
                     [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         ++m_changes;
                         Edited(topLeft.parent(), topLeft.row(),
                                bottomRight.isValid() ? bottomRight.row() : topLeft.row());
                     });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, owner,
                     [this](const QModelIndex& parent, int first, int last) {
                         ++m_changes;
                         m_edits.rowsMoved = true;
                         Edited(parent, first, last);
                     });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, owner, moved);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, owner, moved);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, owner, all);
    QObject::connect(model, &QAbstractItemModel::modelReset, owner, all);
}

void CheckedRows::Edited(const QModelIndex& parent, int first, int last)
{
    // Once the whole list counts as edited, single rows add nothing.
    if (m_edits.all)
        return;
    // A change below a row, or one the model could not place.
    if (parent.isValid() || first < 0 || last < first) {
        AllEdited();
        return;
    }
    const QAbstractItemModel* model = ItemModel();
    for (int row = first; row <= last; ++row)
        m_edits.rows.emplace_back(row, RowAt(model->index(row, 0)));
}

void CheckedRows::AllEdited()
{
    m_edits.all = true;
    m_edits.rows.clear();
}

void CheckedRows::TakeAsChecked()
{
    // A fresh Edits says that every row may have changed, so the flag must be cleared after the
    // reset, or each later check would again cover the whole list.
    m_edits = Edits();
    m_edits.all = false;
}

// m_tree is a plain pointer and cannot tell that its object is gone; the guard on the item model
// answers for it.
framework::ui::ITreeModel& CheckedRows::Tree() const
{
    CONTRACT_INVARIANT_NOT_NULL(m_guard.data());
    return *m_tree;
}

framework::ui::ITreeModel* CheckedRows::TreePointer() const
{
    return m_guard ? m_tree : nullptr;
}

QAbstractItemModel* CheckedRows::ItemModel() const
{
    return m_guard.data();
}

framework::ui::TreeModelBase* CheckedRows::Model() const
{
    return m_guard ? m_tree->GetTreeModel() : nullptr;
}

void CheckedRows::Fill(const QList<QObject*>& rows)
{
    // Fetched before the root object is made, so a destroyed model breaks the invariant before
    // anything is allocated.
    framework::ui::ITreeModel& tree = Tree();
    auto* root = new QObject(m_owner);
    QVariantList children;
    children.reserve(rows.size());
    for (QObject* row : rows)
        children.append(QVariant::fromValue(row));
    // Set before the root is handed over, so that the model finds the complete list when it takes
    // the root.
    root->setProperty("children", children);
    tree.SetRootData(root);
}

int CheckedRows::RowCount() const
{
    const QAbstractItemModel* model = ItemModel();
    return model ? model->rowCount() : 0;
}

QObject* CheckedRows::Row(int row) const
{
    return RowAt(Tree().GetItemModel()->index(row, 0));
}

QObject* CheckedRows::RowAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    return Tree().GetData(index);
}

// The row count is read once, so `check` must not add or remove rows. With three rows of which the
// second fails, the third is still checked and the answer holds the index of row 1 alone. The
// indexes are not persistent: use them before the model changes.
QModelIndexList
CheckedRows::CheckAll(const std::function<bool(int row, QObject* data)>& check) const
{
    const QAbstractItemModel* model = Tree().GetItemModel();
    QModelIndexList invalid;
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0);
        if (!check(row, RowAt(index)))
            invalid.append(index);
    }
    return invalid;
}

void CheckedRows::Refresh() const
{
    // The list model's own refresh of its views (its proxy filters again),
    // a slot of the model that the QtCore face does not carry.
    if (QAbstractItemModel* model = ItemModel())
        QMetaObject::invokeMethod(model, "InvalidateData");
}

// Editing starts only if the row could be made current; otherwise EditCurrentItem() would act on
// whichever row was current before.
void CheckedRows::Focus(const QModelIndex& index) const
{
    framework::ui::ITreeModel& tree = Tree();
    // The view makes the row current and selects it, so that editing the
    // current row opens that row.
    if (tree.SetCurrentIndex(index))
        tree.EditCurrentItem();
}

void CheckedRows::Add(QObject* row, const char* expression) const
{
    // The model may already have deleted a row it refuses. The guard is null then, and the delete
    // below does nothing instead of freeing the row twice.
    QPointer<QObject> added(row);
    const bool editing = Tree().EditNewItem(row);
    if (!editing) {
        delete added.data();
        // The check is spelled out by hand so that it reports the caller's `expression` and not
        // the local condition.
        code_contracts::VerifyInvariant(code_contracts::detail::BoolCheck{
            false, {expression, __PRETTY_FUNCTION__, CONTRACT_FILE, __LINE__}});
    }
}

void CheckedRows::EditCurrent(const char* expression) const
{
    code_contracts::VerifyInvariant(code_contracts::detail::BoolCheck{
        Tree().EditCurrentItem(), {expression, __PRETTY_FUNCTION__, CONTRACT_FILE, __LINE__}});
}

void CheckedRows::RemoveSelected() const
{
    Tree().RemoveSelectedRows();
}

// Signals and slots are matched by their text at run time, so a renamed slot still compiles;
// ConnectChecked is used for every pair. DataIsChanged() is connected twice, and Qt calls direct
// connections in the order they were made: the page's watchers hear of the change before
// UpdateModelState() runs.
void CheckedRows::Connect(framework::ui::BaseViewModel& page) const
{
    using framework::ui::ConnectChecked;
    const QAbstractItemModel* list = Tree().GetItemModel();
    ConnectChecked(list, SIGNAL(SelectionChanged()), &page, SLOT(OnSelectionChanged()));
    ConnectChecked(list, SIGNAL(DataIsChanged()), &page, SIGNAL(DataIsChanged()));
    ConnectChecked(list, SIGNAL(InsertRequest()), &page, SLOT(AddItem()));
    ConnectChecked(list, SIGNAL(DeleteRequest()), &page, SLOT(RemoveItem()));
    ConnectChecked(list, SIGNAL(DataIsChanged()), &page, SLOT(UpdateModelState()));
    ConnectChecked(list, SIGNAL(RawChangedSignal(QModelIndex)), &page,
                   SLOT(OnTreeDataChanged(QModelIndex)));
    ConnectChecked(&page, SIGNAL(ValidateInputData()), &page, SLOT(UpdateDataValidity()));
}

} // namespace detail
} // namespace ui
