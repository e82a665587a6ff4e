/*
 * Gives the tree model base the shape of a flat list: valid indexes exist only directly under the
 * root, no index has a parent, and every editing call is refused by returning false. It also holds
 * the part of ChangeLayout that cleans up after a failure, which does not depend on the key type.
 */
#include "framework/ui/treemodel/flat_list_model_base.h"

namespace framework {
namespace ui {

QModelIndex FlatListModelBase::index(int row, int column, const QModelIndex& parent) const
{
    // Only the invisible root has rows: hasIndex asks rowCount(parent).
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex FlatListModelBase::parent(const QModelIndex&) const
{
    return QModelIndex();
}

// A list that has rows but no columns reports no children.
bool FlatListModelBase::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount(parent) > 0 && columnCount(parent) > 0;
}

bool FlatListModelBase::setData(const QModelIndex&, const QVariant&, int)
{
    return false;
}

bool FlatListModelBase::setHeaderData(int, Qt::Orientation, const QVariant&, int)
{
    return false;
}

bool FlatListModelBase::insertRows(int, int, const QModelIndex&)
{
    return false;
}

bool FlatListModelBase::insertColumns(int, int, const QModelIndex&)
{
    return false;
}

bool FlatListModelBase::removeRows(int, int, const QModelIndex&)
{
    return false;
}

bool FlatListModelBase::removeColumns(int, int, const QModelIndex&)
{
    return false;
}

// If the failure came before the indexes were collected, `persistent` is empty and only the trace
// remains.
void FlatListModelBase::DropPersistentIndexes(TracePrefix failure,
                                              const QModelIndexList& persistent) noexcept
{
    TraceCaught(failure);
    // What the indexes showed may be gone: none of them stays.
    try {
        // The two lists are matched by position, so every old index needs its own invalid partner.
        // An exception here is swallowed: ChangeLayout still has to emit layoutChanged, and one
        // leaving a noexcept function would end the process.
        QModelIndexList none;
        for (int i = 0; i < persistent.size(); ++i)
            none.append(QModelIndex());
        changePersistentIndexList(persistent, none);
    } catch (...) {
    }
}

} // namespace ui
} // namespace framework
