/*
 * Answers a column's header, cell and edit requests by looking up an accessor under the item data
 * role and handing it the row's data object, or null for headers. ColumnInfoConstruct fills the
 * role maps by forwarding its setters to the one ColumnInfo it creates.
 */
#include "treemodel/column_info.h"

#include <framework/ui/treemodel/tree_item.h>

namespace framework {
namespace ui {
namespace {

// The data object of the row behind an index of the tree model base.
QObject* DataObject(const QModelIndex& index)
{
    // The cast is unchecked, so the index must come from a model that stores TreeItem pointers. An
    // invalid index carries null and gives no object.
    const auto* item = static_cast<const TreeItem*>(index.internalPointer());
    return item != nullptr ? item->Data() : nullptr;
}

} // namespace

bool ColumnInfo::GetHeaderData(int, Qt::Orientation, int role, QVariant& value)
{
    // value() answers a null pointer for an unknown role, so a missing and a null accessor are
    // treated alike.
    const QSharedPointer<IReadAccessor> accessor = m_headerAccessors.value(role);
    if (!accessor)
        return false;
    value = accessor->GetValue(nullptr);
    return true;
}

bool ColumnInfo::GetData(const QModelIndex& index, int role, QVariant& value)
{
    const QSharedPointer<IReadAccessor> accessor = m_dataAccessors.value(role);
    if (!accessor)
        return false;
    // True means that the role has an accessor; the value itself may still be invalid, as for a
    // placeholder format without an object.
    value = accessor->GetValue(DataObject(index));
    return true;
}

bool ColumnInfo::SetData(const QModelIndex& index, const QVariant& value, int role)
{
    const QSharedPointer<IWriteAccessor> accessor = m_writeAccessors.value(role);
    return accessor && accessor->SetValue(DataObject(index), value);
}

QAbstractItemDelegate* ColumnInfo::GetItemDelegate()
{
    return m_delegate;
}

void ColumnInfo::SetHeaderAccessor(const QSharedPointer<IReadAccessor>& accessor, int role)
{
    m_headerAccessors.insert(role, accessor);
}

void ColumnInfo::SetDataAccessor(const QSharedPointer<IReadAccessor>& accessor, int role)
{
    m_dataAccessors.insert(role, accessor);
}

void ColumnInfo::SetWriteAccessor(const QSharedPointer<IWriteAccessor>& accessor, int role)
{
    m_writeAccessors.insert(role, accessor);
}

void ColumnInfo::SetItemDelegate(QAbstractItemDelegate* delegate)
{
    m_delegate = delegate;
}

ColumnInfoConstruct::ColumnInfoConstruct() : m_columnInfo(QSharedPointer<ColumnInfo>::create()) {}

QSharedPointer<IColumnInfoConstruct> ColumnInfoConstruct::Create()
{
    // QSharedPointer::create cannot reach the private constructor, hence the plain new.
    return QSharedPointer<IColumnInfoConstruct>(new ColumnInfoConstruct());
}

void ColumnInfoConstruct::SetHeaderAccessor(const QSharedPointer<IReadAccessor>& accessor, int role)
{
    m_columnInfo->SetHeaderAccessor(accessor, role);
}

void ColumnInfoConstruct::SetDataAccessor(const QSharedPointer<IReadAccessor>& accessor, int role)
{
    m_columnInfo->SetDataAccessor(accessor, role);
}

void ColumnInfoConstruct::SetWriteAccessor(const QSharedPointer<IWriteAccessor>& accessor, int role)
{
    m_columnInfo->SetWriteAccessor(accessor, role);
}

void ColumnInfoConstruct::SetItemDelegate(QAbstractItemDelegate* delegate)
{
    m_columnInfo->SetItemDelegate(delegate);
}

QSharedPointer<IColumnInfo> ColumnInfoConstruct::GetColumnInfo()
{
    return m_columnInfo;
}

} // namespace ui
} // namespace framework
