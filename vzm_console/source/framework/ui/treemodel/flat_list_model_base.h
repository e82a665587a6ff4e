// The tree model base made a flat, read-only list, as QAbstractTableModel
// makes QAbstractItemModel a table: no row has children, and the item model
// neither edits, adds nor removes rows, columns or headers. A list derived
// from it answers rowCount, columnCount, data and flags (and sort) from its
// own rows; the page-level state (selection, current index, read-only flag)
// stays the tree model base's. GUI thread only.
//
// It declares no meta-object of its own: a derived list's meta-object has
// the tree model base's as its base, as the pages' interfaces name it.
#pragma once

#include "framework/ui/treemodel/tree_model_base.h"

namespace framework {
namespace ui {

class FlatListModelBase : public TreeModelBase
{
public:
    using TreeModelBase::TreeModelBase;

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
};

} // namespace ui
} // namespace framework
