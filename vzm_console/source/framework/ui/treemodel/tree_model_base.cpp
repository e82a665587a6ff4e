/*
 * Presents a tree of TreeItem nodes, each holding a row's QObject, to Qt views, and adds
 * selection, moving, removal and editing of rows. An index carries a pointer to its row's item;
 * what a cell shows or accepts is asked of the column descriptions, with a default one behind them
 * for reading. Changes go out through Qt's model signals, which also feed DataIsChanged and
 * EnableStateChanged and drop the cached selection. While a row is marked as edited, removals are
 * refused until that edit ends. The selection may live on a proxy directly over this model, and
 * indexes are mapped between the two.
 */
#include "framework/ui/treemodel/tree_model_base.h"

#include "framework/ui/base/filter_action_base.h"
#include "framework/ui/base/qt_trace.h"
#include "framework/ui/treemodel/item_delegates.h"
#include "framework/ui/treemodel/tree_item.h"

#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QColor>
#include <QMetaMethod>
#include <QPixmap>

#include <algorithm>
#include <iomanip>
#include <set>
#include <sstream>
#include <stdexcept>

namespace framework {
namespace ui {

namespace {

// Column descriptions use these numbers directly: the tests' PropertyColumn fetches its row object
// through role 33 and is made editable with role 37. A value changed here has to change there too.
constexpr int kDataObjectRole = 33;
constexpr int kEditableRole = 37;
constexpr int kCheckableRole = 38;
constexpr int kEmptyTextRejectedRole = 40;
constexpr int kTrimTextRole = 41;

// Absent counts as true.
bool TrueUnlessFalse(const QVariant& value)
{
    return !value.isValid() || value.toBool();
}

// Rows of one parent together, in ascending row order, lowest column first.
bool ByRowThenParent(const QModelIndex& a, const QModelIndex& b)
{
    // Row numbers are compared first and parents second. Cells of one row still end up next to
    // each other, which is what the neighbour check in Selection() relies on.
    if (a.row() != b.row())
        return a.row() < b.row();
    if (a.parent() != b.parent())
        return a.parent() < b.parent();
    return a.column() < b.column();
}

// Columns are ignored: cells (4, 0) and (4, 2) under one parent are the same row.
bool SameRow(const QModelIndex& a, const QModelIndex& b)
{
    return a.row() == b.row() && a.parent() == b.parent();
}

// Gathers the row objects of the whole subtree; an item without an object, such as a row fresh
// from insertRows, adds nothing.
void CollectData(TreeItem* item, std::set<QObject*>& objects)
{
    if (QObject* data = item->Data())
        objects.insert(data);
    for (int i = 0; i < item->ChildCount(); ++i)
        CollectData(item->Child(i), objects);
}

// Forgets, without disposing of them, the data objects of `item`'s subtree
// that are in `keep`.
void SpareData(TreeItem* item, const std::set<QObject*>& keep)
{
    // Without this the old item's destructor would schedule the deletion of an object that the new
    // tree still holds.
    if (keep.count(item->Data()) != 0)
        item->ReleaseData();
    for (int i = 0; i < item->ChildCount(); ++i)
        SpareData(item->Child(i), keep);
}

// One registration, under the name that queued connections use.
void RegisterEndEditHint()
{
    static const int id = framework::ui::RegisterEnumTypeName("QAbstractItemDelegate::EndEditHint");
    Q_UNUSED(id);
}

} // namespace

// The selection as this model sees it, computed once per change.
struct TreeModelBase::SelectionCache
{
    // One plain index per selected row, in this model's own numbering. Plain indexes do not follow
    // inserted or removed rows, so the cache holds only until the next such change.
    QModelIndexList indexes;
    // Set on failure as well: the error text is then kept and thrown again on later calls without
    // a second pass or a second trace.
    bool rangesComputed = false;
    bool rangesFailed = false;
    std::string rangesError;
    SelectionRanges ranges;
};

// The signal connections are made before SetRootData, so the first reset already runs through
// them. m_root starts as an empty item, which gives SetRootData a previous tree to drop.
TreeModelBase::TreeModelBase(QObject* rootData, FilterActionBase* filter, QObject* parent)
    : QAbstractItemModel(parent), m_root(new TreeItem()), m_filter(filter)
{
    RegisterEndEditHint();
    m_selectionModel = new QItemSelectionModel(this, this);
    // Any change of rows or selection makes the cached selection stale; these
    // come first, so that everything connected later reads the new state.
    ConnectInvalidation(this);
    connect(this, &TreeModelBase::SelectionChanged, this, &TreeModelBase::InvalidateSelection);
    connect(this, &QAbstractItemModel::dataChanged, this, &TreeModelBase::OnTreeDataChanged);
    connect(this, &QAbstractItemModel::rowsInserted, this, &TreeModelBase::OnRowsInserted);
    connect(this, &QAbstractItemModel::dataChanged, this, &TreeModelBase::DataIsChanged);
    connect(this, &QAbstractItemModel::rowsInserted, this, &TreeModelBase::DataIsChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &TreeModelBase::DataIsChanged);
    connect(this, &TreeModelBase::DataIsChanged, this, &TreeModelBase::EnableStateChanged);
    connect(this, &TreeModelBase::SelectionChanged, this, &TreeModelBase::EnableStateChanged);
    connect(this, &TreeModelBase::IsReadOnlyChanged, this, &TreeModelBase::EnableStateChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &TreeModelBase::EnableStateChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &TreeModelBase::EnableStateChanged);
    connect(m_selectionModel.data(), &QItemSelectionModel::selectionChanged, this,
            &TreeModelBase::SelectionChanged);
    // SetRootData ignores null, so a placeholder object becomes the root; GetData with an empty
    // index then has an object to answer.
    if (rootData == nullptr)
        rootData = new QObject(this);
    SetRootData(rootData);
    // Last: a constructor that throws leaves no entry behind.
    EnterTreeModelFace(this, this);
}

TreeModelBase::~TreeModelBase()
{
    LeaveTreeModelFace(this);
    m_localizer.reset();
    m_defaultColumnInfo.reset();
    m_columns.clear();
    m_filter.clear();
    m_selectionModel.clear();
    // The items are destroyed now, while their row objects are left to deferred deletion.
    m_root.reset();
}

// An invalid index stands for the invisible root, so the other methods can take an empty parent
// for top-level rows without a special case.
TreeItem* TreeModelBase::ItemFor(const QModelIndex& index) const
{
    if (index.isValid())
        if (auto* item = static_cast<TreeItem*>(index.internalPointer()))
            return item;
    return m_root.get();
}

// Stores the row's own item in the index, the same one for each column, not the parent's item. The
// pointer is not guarded, so a plain index must not be used after its row has been destroyed.
QModelIndex TreeModelBase::index(int row, int column, const QModelIndex& parent) const
{
    TreeItem* parentItem = m_root.get();
    if (parent.row() >= 0 && parent.column() >= 0) {
        if (parent.column() != 0)
            return QModelIndex();
        parentItem = ItemFor(parent);
    }
    if (row < 0 || row >= parentItem->ChildCount())
        return QModelIndex();
    return createIndex(row, column, parentItem->Child(row));
}

// Children of the root answer an invalid parent, since the root has no index of its own. For
// deeper rows, Row() searches the parent item's siblings, so the cost grows with their number.
QModelIndex TreeModelBase::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    auto* item = static_cast<TreeItem*>(index.internalPointer());
    TreeItem* parentItem = item != nullptr ? item->Parent() : nullptr;
    if (parentItem == nullptr || parentItem == m_root.get())
        return QModelIndex();
    return createIndex(parentItem->Row(), 0, parentItem);
}

int TreeModelBase::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, as index() answers: a count for another
    // column would announce rows that cannot be reached.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return ItemFor(parent)->ChildCount();
}

int TreeModelBase::columnCount(const QModelIndex&) const
{
    return m_columns.size();
}

// The column's own description is asked first and the default one only if the first answers false.
// A column that answers true with an invalid value therefore ends the search with nothing.
QVariant TreeModelBase::GetColumnData(const QModelIndex& index, int role) const
{
    if (index.column() < 0 || index.column() >= columnCount(index.parent()))
        return QVariant();
    QVariant value;
    if (m_columns.at(index.column())->GetData(index, role, value))
        return value;
    if (m_defaultColumnInfo && m_defaultColumnInfo->GetData(index, role, value))
        return value;
    return QVariant();
}

QVariant TreeModelBase::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Answered from the item before any column is asked. Column descriptions read this role inside
    // their own GetData, and would otherwise call themselves without end.
    if (role == kDataObjectRole)
        return QVariant::fromValue<QObject*>(ItemFor(index)->Data());
    const QVariant value = GetColumnData(index, role);
    if (!value.isValid())
        return QVariant();
    if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) &&
        value.userType() == QMetaType::QString) {
        const QString name = value.toString();
        // A text that is no colour name gives no colour at all, so the view falls back to its own.
        return QColor::isValidColor(name) ? QVariant(QColor(name)) : QVariant();
    }
    // A text names an image of the skin ("/decl/common/images/..."): its
    // icon, read once per name. An image that cannot be read gives none.
    if (role == Qt::DecorationRole && value.userType() == QMetaType::QString) {
        const QString name = value.toString();
        auto found = m_icons.find(name);
        if (found == m_icons.end()) {
            const QPixmap image(name);
            // A null icon is stored for an unreadable image too, so the file is not tried again at
            // each repaint.
            found = m_icons.insert(name, image.isNull() ? QIcon() : QIcon(image));
        }
        return found->isNull() ? QVariant() : QVariant(*found);
    }
    return value;
}

Qt::ItemFlags TreeModelBase::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // A missing answer converts to false, so cells are neither editable nor checkable until a
    // column or the default description says so.
    if (GetColumnData(index, kEditableRole).toBool())
        result |= Qt::ItemIsEditable;
    if (GetColumnData(index, kCheckableRole).toBool())
        result |= Qt::ItemIsUserCheckable;
    return FilterFlags(result);
}

// Read-only takes away editing and check boxes but leaves rows selectable and enabled.
Qt::ItemFlags TreeModelBase::FilterFlags(Qt::ItemFlags flags) const
{
    if (ReadOnly())
        flags &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    return flags;
}

bool TreeModelBase::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const bool written = SetColumnData(index, value, role);
    // The notice names no roles, which Qt takes as a change of all of them; a refused write sends
    // none.
    if (written)
        emit dataChanged(index, index);
    return written;
}

// Writes go to the column's own description only; unlike reads, they do not fall back to the
// default one.
bool TreeModelBase::SetColumnData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole && role != Qt::CheckStateRole)
        return false;
    if (index.column() < 0 || index.column() >= columnCount(index.parent()))
        return false;
    return m_columns.at(index.column())->SetData(index, QVariant(value), role);
}

QVariant TreeModelBase::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0 || section >= columnCount() || section >= m_columns.size())
        return QVariant();
    QVariant value;
    if (m_columns.at(section)->GetHeaderData(section, orientation, role, value))
        return value;
    return QVariant();
}

bool TreeModelBase::setHeaderData(int, Qt::Orientation, const QVariant&, int)
{
    return true;
}

// The new rows have no data object yet: Data() is null and stays so until ReplaceData. A row equal
// to the child count appends; a count below 1 is refused.
bool TreeModelBase::insertRows(int row, int count, const QModelIndex& parent)
{
    TreeItem* item = ItemFor(parent);
    if (row < 0 || row > item->ChildCount() || count < 1)
        return false;
    beginInsertRows(parent, row, row + count - 1);
    const bool inserted = item->InsertChildren(row, count);
    endInsertRows();
    return inserted;
}

bool TreeModelBase::insertColumns(int, int, const QModelIndex&)
{
    return false;
}

bool TreeModelBase::removeColumns(int, int, const QModelIndex&)
{
    return false;
}

bool TreeModelBase::removeRows(int row, int count, const QModelIndex& parent)
{
    // An open edit blocks removal, so the edited row cannot vanish under its editor. CancelNewItem
    // has to end the edit before it can remove the row.
    if (IsEditing()) {
        TraceUi(700, "Skipped deleting tree items due to editing process...");
        return false;
    }
    if (count == 0)
        return true;
    // Checked before beginRemoveRows, because an announced removal must then really happen. With 5
    // rows, row 3 with count 2 passes (3 + 2 = 5) and count 3 does not.
    if (count < 0 || row < 0 || row + count > rowCount(parent))
        return false;
    // Inside BuildInReset the views already wait for the end of the reset, and row signals within
    // it would break the order that Qt expects.
    if (m_buildingInReset) {
        ItemFor(parent)->RemoveChildren(row, count);
        return true;
    }
    beginRemoveRows(parent, row, row + count - 1);
    ItemFor(parent)->RemoveChildren(row, count);
    endRemoveRows();
    return true;
}

QAbstractItemDelegate* TreeModelBase::GetItemDelegate()
{
    if (m_defaultColumnInfo)
        return m_defaultColumnInfo->GetItemDelegate();
    // Without a default description, each call creates another delegate, so a caller should keep
    // the one it got.
    return new DefaultItemDelgate(this);
}

QAbstractItemDelegate* TreeModelBase::GetColumnDelegate(int column)
{
    if (column < 0 || column >= m_columns.size())
        return nullptr;
    return m_columns.at(column)->GetItemDelegate();
}

// Only texts can be invalid. By default they are trimmed and must not be empty: "  " becomes ""
// and is rejected. If the trim role answers false, "  " stays and passes; if the role for
// rejecting empty text answers false, an empty text passes too. OnEditFinished uses this to decide
// whether the row stays.
bool TreeModelBase::IsItemValid(const QModelIndex& index)
{
    if (!index.isValid())
        return false;
    const QVariant value = data(index, Qt::EditRole);
    if (value.userType() != QMetaType::QString)
        return true;
    QString text = value.toString();
    if (TrueUnlessFalse(data(index, kTrimTextRole)))
        text = text.trimmed();
    if (!text.isEmpty())
        return true;
    const QVariant emptyRejected = data(index, kEmptyTextRejectedRole);
    return emptyRejected.isValid() && !emptyRejected.toBool();
}

// Replaces the whole tree inside one reset, so views never read a half-built one. Null is ignored
// and keeps the present tree. The model takes over the objects of the new tree and disposes of
// those that only the old tree held.
void TreeModelBase::SetRootData(QObject* rootData)
{
    if (rootData == nullptr)
        return;
    beginResetModel();
    std::unique_ptr<TreeItem> previous = std::move(m_root);
    m_root.reset(new TreeItem(nullptr, rootData));
    // The previous tree goes after the new one is built, sparing the data
    // objects that the new tree holds again; also when building fails.
    const auto dropPrevious = [&] {
        // Runs after the build, when the new tree shows which objects it uses. If the old rows
        // held A and B and the new ones hold B and C, B is spared and only A is disposed of.
        std::set<QObject*> kept;
        CollectData(m_root.get(), kept);
        SpareData(previous.get(), kept);
        previous.reset();
    };
    try {
        InitTree(m_root.get(), rootData);
    } catch (...) {
        dropPrevious();
        // The reset is closed before the exception goes on, or the views would wait for its end
        // forever. The model keeps the part of the new tree that was built.
        endResetModel();
        emit EnableStateChanged();
        throw;
    }
    dropPrevious();
    endResetModel();
    emit EnableStateChanged();
}

// Copies the object tree into items by recursion, reading each object's "children" property once.
// Later changes to that property do not reach the model by themselves. No row signals are sent
// from here.
void TreeModelBase::InitTree(TreeItem* item, QObject* data)
{
    item->SetData(data);
    if (data == nullptr) {
        emit EnableStateChanged();
        return;
    }
    const QVariantList dataList = data->property("children").toList();
    if (dataList.isEmpty())
        return;
    // All child items are created in one step and filled afterwards, so Child(index) below exists
    // for each entry of the list.
    item->InsertChildren(0, dataList.size());
    for (int index = 0; index < dataList.size(); ++index) {
        // An entry that holds no QObject pointer is cast to null, and the contract check is there
        // for that case.
        QObject* child = CONTRACT_INVARIANT_NOT_NULL(qvariant_cast<QObject*>(dataList[index]));
        InitTree(item->Child(index), child);
    }
    emit EnableStateChanged();
}

void TreeModelBase::ReinitTree(QObject* data)
{
    InitTree(m_root.get(), data);
}

QObject* TreeModelBase::GetData(const QModelIndex& index) const
{
    return ItemFor(index)->Data();
}

QModelIndex TreeModelBase::AppendData(QObject* data, const QModelIndex& parent)
{
    return InsertData(data, rowCount(parent), parent);
}

// The row takes over the object: it is disposed of when the row goes or gets another object. A row
// out of range answers an invalid index and leaves the object with the caller. A row equal to the
// child count appends.
QModelIndex TreeModelBase::InsertData(QObject* data, int row, const QModelIndex& parent)
{
    TreeItem* item = ItemFor(parent);
    if (row < 0 || row > item->ChildCount())
        return QModelIndex();
    if (m_buildingInReset) {
        item->InsertChildren(row, 1);
        item->Child(row)->SetData(data);
        return index(row, 0, parent);
    }
    beginInsertRows(parent, row, row);
    item->InsertChildren(row, 1);
    // Set before endInsertRows, so receivers of rowsInserted and RawInsertedSignal already find
    // the object.
    item->Child(row)->SetData(data);
    endInsertRows();
    return index(row, 0, parent);
}

// Changes only the row's object; the child rows stay as they are. A different previous object goes
// by deferred deletion, while passing the same object again keeps it and still sends the notice.
void TreeModelBase::ReplaceData(const QModelIndex& index, QObject* data)
{
    TreeItem* item = ItemFor(index);
    item->SetData(data);
    if (m_buildingInReset)
        return;
    // A valid index knows its row; asking the item searches its parent's
    // children, which made refilling every row of a long list quadratic.
    const int row = index.isValid() ? index.row() : item->Row();
    const QModelIndex parentIndex = index.parent();
    emit dataChanged(this->index(row, 0, parentIndex),
                     this->index(row, columnCount() - 1, parentIndex));
}

void TreeModelBase::ResetModel()
{
    beginResetModel();
    endResetModel();
}

// Runs many changes under a single reset: a build that calls AppendData 1000 times gives one
// modelReset instead of 1000 rowsInserted signals. The per-row RawInsertedSignal and DataIsChanged
// are not sent for those rows either; receivers have to act on the reset.
void TreeModelBase::BuildInReset(const std::function<void()>& build)
{
    // A build inside a build is part of the outer reset.
    if (m_buildingInReset) {
        build();
        return;
    }
    beginResetModel();
    m_buildingInReset = true;
    try {
        build();
    } catch (...) {
        // Cleared on this path too; otherwise later inserts and removals would go unannounced.
        m_buildingInReset = false;
        endResetModel();
        throw;
    }
    // Cleared before the reset ends, since receivers of modelReset may change rows at once and
    // those changes need their own signals.
    m_buildingInReset = false;
    endResetModel();
}

// Sends no column signals, so an attached view learns of the column with the next reset, for
// example from ResetModel.
void TreeModelBase::AddColumnInfo(const QSharedPointer<IColumnInfo>& columnInfo)
{
    m_columns.append(columnInfo);
    ++m_columnsVersion;
}

void TreeModelBase::ClearColumnInfo()
{
    m_columns.clear();
    ++m_columnsVersion;
}

// Sets the description that GetColumnData falls back on and that supplies the common delegate; it
// does not add a column.
void TreeModelBase::SetColumnInfo(const QSharedPointer<IColumnInfo>& columnInfo)
{
    m_defaultColumnInfo = columnInfo;
    ++m_columnsVersion;
}

void TreeModelBase::SetLocalizer(const QSharedPointer<QtLocalizer>& localizer)
{
    if (m_localizer == localizer)
        return;
    m_localizer = localizer;
    emit LocalizerChanged();
}

QSharedPointer<QtLocalizer> TreeModelBase::GetLocalizer() const
{
    return m_localizer;
}

// Disposes of the objects only: the items stay in place and answer null data afterwards.
void TreeModelBase::DisposeTreeData(TreeItem* item)
{
    for (int i = 0; i < item->ChildCount(); ++i)
        DisposeTreeData(item->Child(i));
    item->DisposeData();
}

// Lists column 0 in the order a fully expanded tree shows its rows: a with child a1, followed by
// b, gives a, a1, b. Without recursive only the direct children of parent are listed. The model
// may be a proxy; the indexes then belong to it.
QModelIndexList TreeModelBase::CollectIndexes(const QAbstractItemModel* model,
                                              const QModelIndex& parent, bool recursive)
{
    QModelIndexList indexes;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        indexes.append(index);
        if (recursive && model->rowCount(index) > 0)
            indexes.append(CollectIndexes(model, index, true));
    }
    return indexes;
}

// Works in place; the indexes must belong to this proxy, and their order is kept.
void TreeModelBase::MapIndexesToSource(const QAbstractProxyModel* proxy, QModelIndexList& indexes)
{
    for (QModelIndex& index : indexes)
        index = proxy->mapToSource(index);
}

bool TreeModelBase::GetIsReadOnly()
{
    return ReadOnly();
}

bool TreeModelBase::ReadOnly() const
{
    if (m_isReadOnly)
        return true;
    // The qualified name is needed because parent(const QModelIndex&) hides QObject's parent().
    // The owner's property is read at each call, so its change takes effect with the next query.
    const QObject* owner = QObject::parent();
    if (owner == nullptr)
        return false;
    const QVariant value = owner->property("IsReadOnly");
    return value.isValid() && value.toBool();
}

void TreeModelBase::SetIsReadOnly(bool value)
{
    if (m_isReadOnly == value)
        return;
    m_isReadOnly = value;
    emit IsReadOnlyChanged();
}

void TreeModelBase::TraceInvalidArguments(const QModelIndex& topLeft,
                                          const QModelIndex& bottomRight) const
{
    const auto pointer = [](const QModelIndex& index) {
        std::ostringstream text;
        text << "0x" << std::hex << reinterpret_cast<uintptr_t>(index.parent().internalPointer());
        return text.str();
    };
    TraceUi(300, "TreeModelBase::OnTreeDataChanged: Invalid arguments: ", "topLeft.isValid()",
            topLeft.isValid() ? 1 : 0, ", bottomRight.isValid()", bottomRight.isValid() ? 1 : 0,
            ", parent(topLeft)", pointer(topLeft), ", parent(bottomRight)", pointer(bottomRight),
            ", topLeft.row()", topLeft.row(), ", bottomRight.row()", bottomRight.row());
}

// Turns Qt's cell ranges into one RawChangedSignal per row, with the index in column 0. It runs as
// a slot, and Qt does not support exceptions leaving one, so those thrown by direct receivers are
// traced here.
void TreeModelBase::OnTreeDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    try {
        if (!topLeft.isValid()) {
            TraceInvalidArguments(topLeft, bottomRight);
            return;
        }
        // One cell, the usual notice, needs no check of its parents.
        const bool oneCell = bottomRight == topLeft;
        // An invalid bottomRight is accepted and means the row of topLeft alone.
        int last = topLeft.row();
        if (bottomRight.isValid() && !oneCell) {
            if (bottomRight.parent() != topLeft.parent() || bottomRight.row() < topLeft.row() ||
                bottomRight.column() < topLeft.column()) {
                TraceInvalidArguments(topLeft, bottomRight);
                return;
            }
            last = bottomRight.row();
        }
        // Most lists have no receiver of the row signal, and a tree
        // announces every ancestor of a change.
        static const QMetaMethod raw = QMetaMethod::fromSignal(&TreeModelBase::RawChangedSignal);
        if (!isSignalConnected(raw))
            return;
        // The index can be passed on as it is, which saves parent() and its search among the
        // siblings.
        if (oneCell && topLeft.column() == 0) {
            emit RawChangedSignal(topLeft);
            return;
        }
        const QModelIndex parentIndex = topLeft.parent();
        // A change from cell (1, 1) to (3, 2) announces rows 1, 2 and 3, each once.
        for (int row = topLeft.row(); row <= last; ++row)
            emit RawChangedSignal(index(row, 0, parentIndex));
    } catch (const std::exception& e) {
        TraceUi(300, "TreeModelBase::OnTreeDataChanged: ", e.what());
    }
}

// Rows made by insertRows have no data object yet when this signal reaches its receivers.
void TreeModelBase::OnRowsInserted(const QModelIndex& parent, int start, int end)
{
    try {
        for (int row = start; row <= end; ++row)
            emit RawInsertedSignal(index(row, 0, parent));
    } catch (const std::exception& e) {
        TraceUi(300, "TreeModelBase::OnRowsInserted: ", e.what());
    }
}

void TreeModelBase::InvalidateData()
{
    emit InvalidateDataSignal();
}

QItemSelectionModel* TreeModelBase::GetSelectionModel()
{
    return m_selectionModel.data();
}

// Takes the selection model of a view, which may work on a proxy. Null, or an object that is no
// QItemSelectionModel, leaves the model without one: the selection is then empty and the current
// index invalid.
void TreeModelBase::SetSelectionModel(QObject* selectionModel)
{
    auto* model = qobject_cast<QItemSelectionModel*>(selectionModel);
    if (model == m_selectionModel.data())
        return;
    m_selectionModel = model;
    // Dropped before the signal, so its receivers read the new model's selection.
    InvalidateSelection();
    emit SelectionModelChanged();
    if (model == nullptr)
        return;
    connect(model, &QItemSelectionModel::selectionChanged, this, &TreeModelBase::SelectionChanged);
    // The rows of the selection model's own model (a proxy) change the
    // selection too.
    QAbstractItemModel* viewModel = model->model();
    if (viewModel != nullptr && viewModel != this)
        ConnectInvalidation(viewModel);
}

// Covers the signals after which stored row numbers or item pointers may no longer fit.
// dataChanged is absent because it moves no rows.
void TreeModelBase::ConnectInvalidation(QAbstractItemModel* model)
{
    connect(model, &QAbstractItemModel::rowsInserted, this, &TreeModelBase::InvalidateSelection);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TreeModelBase::InvalidateSelection);
    connect(model, &QAbstractItemModel::rowsMoved, this, &TreeModelBase::InvalidateSelection);
    connect(model, &QAbstractItemModel::modelReset, this, &TreeModelBase::InvalidateSelection);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TreeModelBase::InvalidateSelection);
}

void TreeModelBase::InvalidateSelection()
{
    m_selection.reset();
}

// Builds the row list on first use after a change and keeps it, as the enable getters ask for it
// again and again. The selection counts only if its model is this one or a proxy directly over it;
// with anything else in between, the list is empty.
const TreeModelBase::SelectionCache& TreeModelBase::Selection() const
{
    if (m_selection)
        return *m_selection;
    auto cache = std::make_unique<SelectionCache>();
    QItemSelectionModel* selectionModel = m_selectionModel.data();
    if (selectionModel != nullptr) {
        const QAbstractItemModel* viewModel = selectionModel->model();
        const auto* proxy = qobject_cast<const QAbstractProxyModel*>(viewModel);
        if (viewModel == this || (proxy != nullptr && proxy->sourceModel() == this)) {
            QModelIndexList selected = selectionModel->selectedIndexes();
            std::sort(selected.begin(), selected.end(), ByRowThenParent);
            for (const QModelIndex& index : selected) {
                // Sorting was done in the view's numbering, so the result follows the order on
                // screen even when a proxy sorts. Cells (4, 0), (4, 1) and (4, 2) leave one entry,
                // the lowest column first.
                const QModelIndex own = viewModel == this ? index : proxy->mapToSource(index);
                if (cache->indexes.isEmpty() || !SameRow(cache->indexes.last(), own))
                    cache->indexes.append(own);
            }
        }
    }
    m_selection = std::move(cache);
    return *m_selection;
}

QModelIndexList TreeModelBase::GetSelectedIndexes() const
{
    return Selection().indexes;
}

// Joins the selected rows into runs, the lowest run on screen first: rows 1, 2 and 5 give {5, 1}
// and {1, 2}, each as first row and count. Callers that remove rows depend on this descending
// order. Rows under different parents throw.
TreeModelBase::SelectionRanges TreeModelBase::GetSelectedRanges() const
{
    const SelectionCache& cache = Selection();
    if (!cache.rangesComputed) {
        // The cache object itself is not const; only the reference from Selection() is, so writing
        // through the cast is allowed.
        auto& writable = const_cast<SelectionCache&>(cache);
        writable.rangesComputed = true;
        QModelIndexList indexes = cache.indexes;
        std::sort(indexes.begin(), indexes.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return ByRowThenParent(b, a); });
        SelectionRanges ranges;
        for (const QModelIndex& index : indexes) {
            if (ranges.isEmpty()) {
                ranges.append({index, 1});
                continue;
            }
            SelectionRange& last = ranges.last();
            if (index.parent() != last.first.parent()) {
                writable.rangesFailed = true;
                writable.rangesError = "TreeModelBase: RemoveSelectedRows: not supportes for "
                                       "different level tree items";
                break;
            }
            // Rows come in descending order, so a neighbour extends the run upwards: after 2, row
            // 1 becomes the new first and the count grows to 2. An equal row number adds nothing.
            if (last.first.row() == index.row() + 1) {
                last.first = index;
                ++last.count;
            } else if (last.first.row() != index.row()) {
                ranges.append({index, 1});
            }
        }
        writable.ranges = ranges;
        if (cache.rangesFailed)
            TraceUi(500, "TreeModelBase: the selection spans several parents");
    }
    if (cache.rangesFailed)
        throw std::runtime_error(cache.rangesError);
    return cache.ranges;
}

// Lets the enable getters treat a selection over several parents as "not possible" instead of
// passing on the exception.
bool TreeModelBase::RangesForEnableState(SelectionRanges& ranges)
{
    try {
        ranges = GetSelectedRanges();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QModelIndex TreeModelBase::GetCurrentIndex() const
{
    QItemSelectionModel* selectionModel = m_selectionModel.data();
    if (selectionModel == nullptr)
        return QModelIndex();
    const QAbstractItemModel* viewModel = selectionModel->model();
    if (viewModel == this)
        return selectionModel->currentIndex();
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(viewModel);
    if (proxy != nullptr && proxy->sourceModel() == this)
        return proxy->mapToSource(selectionModel->currentIndex());
    return QModelIndex();
}

// The way back from GetCurrentIndex. Without a selection model, or with one that is on no proxy,
// the index is returned unchanged. A proxy over another model gives an invalid index, as does a
// row that the proxy filters out.
QModelIndex TreeModelBase::MapToSelectionModel(const QModelIndex& index) const
{
    QItemSelectionModel* selectionModel = m_selectionModel.data();
    if (selectionModel == nullptr || selectionModel->model() == this)
        return index;
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(selectionModel->model());
    if (proxy == nullptr)
        return index;
    if (proxy->sourceModel() != this)
        return QModelIndex();
    return proxy->mapFromSource(index);
}

// Only asks the view through a signal. True means that the request was sent with a valid index,
// not that the current index has changed.
bool TreeModelBase::SetCurrentIndex(const QModelIndex& index)
{
    const QModelIndex mapped = MapToSelectionModel(index);
    if (!mapped.isValid())
        return false;
    emit OnSetCurrentIndex(mapped);
    return true;
}

bool TreeModelBase::RequestEdit(const QModelIndex& index)
{
    const QModelIndex mapped = MapToSelectionModel(index);
    if (!mapped.isValid())
        return false;
    emit OnEditRequest(mapped);
    return true;
}

// A positive count moves down, a negative one up. Without a current row the row number is -1,
// which both directions refuse.
bool TreeModelBase::MoveCurrentIndex(int linesCount)
{
    return MoveRows(GetCurrentIndex(), 1, linesCount);
}

// Needs exactly one unbroken run: an empty selection or rows 1 and 3 answer false. Rows under
// several parents throw from GetSelectedRanges, outside the try block in MoveRows.
bool TreeModelBase::MoveSelected(int linesCount)
{
    const SelectionRanges ranges = GetSelectedRanges();
    if (ranges.size() != 1)
        return false;
    return MoveRows(ranges.first().first, ranges.first().count, linesCount);
}

bool TreeModelBase::MoveRows(const QModelIndex& first, int count, int linesCount)
{
    if (linesCount == 0)
        return true;
    if (count < 1)
        return false;
    try {
        return linesCount > 0 ? MoveDown(first, count, linesCount)
                              : MoveUp(first, count, -linesCount);
    } catch (const std::exception& e) {
        TraceUi(300, "TreeModelBase::MoveSelected: ", e.what());
        return false;
    }
}

bool TreeModelBase::MoveDown(const QModelIndex& first, int count, int lines)
{
    const int start = first.row();
    const QModelIndex parentIndex = first.parent();
    TreeItem* item = ItemFor(parentIndex);
    // The block must fit below its present place. With 5 rows, rows 1 and 2 can go down by 2 (1 +
    // 2 + 2 = 5) but not by 3.
    if (start < 0 || start + count + lines > item->ChildCount())
        return false;
    if (lines <= count) {
        // One single-row move per block row, last first, each carried out
        // inside its own announcement.
        for (int row = start + count - 1; row >= start; --row) {
            // Qt and MoveChildren both count the target in the numbering before the move, hence
            // the + 1. For a b c d, moving b and c down by one gives a b d c and then a d b c.
            // Starting with the last row keeps the block's order.
            beginMoveRows(parentIndex, row, row, parentIndex, row + lines + 1);
            item->MoveChildren(row, 1, row + lines + 1);
            endMoveRows();
        }
    } else {
        beginMoveRows(parentIndex, start, start + count - 1, parentIndex, start + count + lines);
        item->MoveChildren(start, count, start + count + lines);
        endMoveRows();
    }
    // The constructor ties DataIsChanged to changed, inserted and removed rows but not to moved
    // ones, so moves announce it themselves.
    emit DataIsChanged();
    return true;
}

bool TreeModelBase::MoveUp(const QModelIndex& first, int count, int lines)
{
    const int start = first.row();
    const int newStart = start - lines;
    if (newStart < 0)
        return false;
    const QModelIndex parentIndex = first.parent();
    TreeItem* item = ItemFor(parentIndex);
    if (start + count > item->ChildCount())
        return false;
    // Upwards the target lies before the block, so its number needs no correction: rows 3 and 4
    // moved up by 2 go before row 1.
    beginMoveRows(parentIndex, start, start + count - 1, parentIndex, newStart);
    item->MoveChildren(start, count, newStart);
    endMoveRows();
    emit DataIsChanged();
    return true;
}

// The checks repeat those of GetIsRemoveEnabled, since a caller may not have asked it. A selection
// over several parents passes them and then throws from GetSelectedRanges.
void TreeModelBase::RemoveSelectedRows()
{
    const int selected = GetSelectedIndexes().size();
    if (ReadOnly() || !m_isRemoveEnabled || selected < 1 || IsEditing())
        return;
    const SelectionRanges ranges = GetSelectedRanges();
    // The runs come lowest first, so removing one does not shift the rows of those still to go.
    // The loop works on a copy, because each removal drops the cached selection.
    for (const SelectionRange& range : ranges)
        removeRows(range.first.row(), range.count, range.first.parent());
}

bool TreeModelBase::IsEditing() const
{
    return m_editIndex.isValid();
}

// Appends a top-level row and asks the view to edit it. If read-only or disabled adding refuses
// the call, the object stays with the caller. Once the row exists the object belongs to it, and a
// failed start removes the row and disposes of the object.
bool TreeModelBase::EditNewItem(QObject* data)
{
    if (ReadOnly() || !m_isAddEnabled)
        return false;
    const QModelIndex previous = GetCurrentIndex();
    const QModelIndex added = AppendData(data);
    if (!added.isValid())
        return false;
    m_editIndex = added;
    m_previousCurrentIndex = previous;
    InvalidateSelection();
    // The signals of the insertion went out before the row was marked as edited; this one makes
    // receivers ask for the enable states again, with IsEditing() now true.
    emit dataChanged(added, added);
    if (SetCurrentIndex(added) && RequestEdit(added))
        return true;
    CancelNewItem();
    return false;
}

bool TreeModelBase::EditCurrentItem()
{
    if (!GetIsEditEnabled())
        return false;
    return RequestEdit(GetCurrentIndex());
}

void TreeModelBase::EditItem(const QModelIndex& index)
{
    if (GetIsEditEnabled())
        RequestEdit(index);
}

// Marks a row as edited without opening an editor. Such a row is treated like a new one at the
// end: a reverted or invalid edit removes it.
void TreeModelBase::BeginEdit(const QModelIndex& index, const QModelIndex& previousCurrent)
{
    m_editIndex = index;
    m_previousCurrentIndex = previousCurrent;
    emit dataChanged(index, index);
}

// Without a view, EditorOpen() answers false, and OnEditFinished takes any closing editor for the
// one of the marked row.
void TreeModelBase::SetEditorView(QAbstractItemView* view)
{
    m_editorView = view;
}

bool TreeModelBase::EditorOpen() const
{
    if (!m_editorView)
        return false;
    // The view may show a proxy, so the edited index is mapped first; the model comparison ensures
    // that the view is asked about an index of its own.
    const QModelIndex shown = MapToSelectionModel(m_editIndex);
    return shown.isValid() && shown.model() == m_editorView->model() &&
           m_editorView->indexWidget(shown) != nullptr;
}

void TreeModelBase::OnEditFinished(QWidget*, QAbstractItemDelegate::EndEditHint hint)
{
    // The row's own editor is still open: this close is an earlier editor's.
    if (IsEditing() && EditorOpen()) {
        TraceUi(700, "TreeModelBase::OnEditFinished: the close of an earlier editor skipped");
        return;
    }
    // Escape or an unacceptable text drops the row. With no row marked as edited, a revert finds
    // no edit index and removes nothing.
    if (hint == QAbstractItemDelegate::RevertModelCache ||
        (IsEditing() && !IsItemValid(m_editIndex)))
        CancelNewItem();
    FinishEdit();
}

void TreeModelBase::CancelNewItem()
{
    const QModelIndex edited = m_editIndex;
    // Kept persistent because the removal below can shift rows, and the earlier current row must
    // still be found afterwards.
    const QPersistentModelIndex previous = m_previousCurrentIndex;
    // Comes before the removal, since removeRows refuses to work while an edit is open.
    FinishEdit();
    if (edited.isValid())
        removeRows(edited.row(), 1, edited.parent());
    if (previous.isValid())
        SetCurrentIndex(previous);
}

// Clears both indexes before the notice, so its receivers already see the edit as closed. A second
// call, as after CancelNewItem, finds no index and sends nothing.
void TreeModelBase::FinishEdit()
{
    const QModelIndex edited = m_editIndex;
    m_editIndex = QPersistentModelIndex();
    m_previousCurrentIndex = QPersistentModelIndex();
    // Only the last row under its parent gets a notice, which is where EditNewItem puts its rows.
    if (edited.isValid() && edited.row() == rowCount(edited.parent()) - 1)
        emit dataChanged(edited, edited);
}

FilterActionBase* TreeModelBase::GetFilter()
{
    return m_filter.data();
}

// Setting the same value again sends no signal, so bindings that write back what they read do not
// loop.
void TreeModelBase::SetFlag(bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    emit EnableStateChanged();
}

bool TreeModelBase::GetIsAddEnabled()
{
    return !ReadOnly() && m_isAddEnabled;
}

void TreeModelBase::SetIsAddEnabled(bool value)
{
    SetFlag(m_isAddEnabled, value);
}

bool TreeModelBase::GetIsEditEnabled()
{
    // The selection is counted in rows, so several selected cells of one row still allow editing.
    return !ReadOnly() && m_isEditEnabled && GetSelectedIndexes().size() == 1 && !IsEditing();
}

void TreeModelBase::SetIsEditEnabled(bool value)
{
    SetFlag(m_isEditEnabled, value);
}

bool TreeModelBase::GetIsViewEnabled()
{
    // Viewing stays possible in a read-only model, unlike the other actions.
    return GetSelectedIndexes().size() == 1 && !IsEditing() && m_isViewEnabled;
}

void TreeModelBase::SetIsViewEnabled(bool value)
{
    SetFlag(m_isViewEnabled, value);
}

bool TreeModelBase::GetIsRemoveEnabled()
{
    if (ReadOnly() || !m_isRemoveEnabled || GetSelectedIndexes().isEmpty() || IsEditing())
        return false;
    // A selection over several parents cannot be removed.
    SelectionRanges ranges;
    return RangesForEnableState(ranges);
}

void TreeModelBase::SetIsRemoveEnabled(bool value)
{
    SetFlag(m_isRemoveEnabled, value);
}

bool TreeModelBase::GetIsMoveItemUpEnabled()
{
    if (ReadOnly() || !m_isMoveItemUpEnabled || IsEditing())
        return false;
    SelectionRanges ranges;
    if (!RangesForEnableState(ranges) || ranges.size() != 1)
        return false;
    // The run's first row decides: a run that starts at row 0 has nowhere to go.
    return ranges.first().first.row() > 0;
}

void TreeModelBase::SetIsMoveItemUpEnabled(bool value)
{
    SetFlag(m_isMoveItemUpEnabled, value);
}

bool TreeModelBase::GetIsMoveItemDownEnabled()
{
    if (ReadOnly() || !m_isMoveItemDownEnabled || IsEditing())
        return false;
    SelectionRanges ranges;
    if (!RangesForEnableState(ranges) || ranges.size() != 1)
        return false;
    const SelectionRange& range = ranges.first();
    // The row after the run must exist. Rows 2 and 3 of 5 give 2 + 2 = 4, not above 4, so they can
    // move; with only 4 rows the limit is 3 and they cannot.
    return range.first.row() + range.count <= rowCount(range.first.parent()) - 1;
}

void TreeModelBase::SetIsMoveItemDownEnabled(bool value)
{
    SetFlag(m_isMoveItemDownEnabled, value);
}

qint32 TreeModelBase::GetRowCount()
{
    return rowCount(QModelIndex());
}

// The model starts with the placeholder root and no columns; SetRootData and AddColumnInfo give it
// content.
ITreeModel* MakeTreeModel(QObject* parent)
{
    return new TreeModelBase(nullptr, nullptr, parent);
}

} // namespace ui
} // namespace framework
