// The tree model base made a flat, read-only list, as QAbstractTableModel
// makes QAbstractItemModel a table: no row has children, and the item model
// neither edits, adds nor removes rows, columns or headers. A list derived
// from it answers rowCount, columnCount, data and flags (and sort) from its
// own rows; the page-level state (selection, current index, read-only flag)
// stays the tree model base's. A list that filters or sorts makes each
// change of its shown rows one layout change that keeps the persistent
// indexes with what their rows show (ChangeLayout). GUI thread only.
//
// It declares no meta-object of its own: a derived list's meta-object has
// the tree model base's as its base, as the pages' interfaces name it.
#pragma once

#include "framework/ui/base/qt_trace.h"
#include "framework/ui/treemodel/tree_model_base.h"

#include <QModelIndexList>

#include <functional>
#include <map>
#include <utility>
#include <vector>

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

protected:
    // One layout change that keeps the persistent indexes (a view's
    // selection and current row) with what their rows show: announced,
    // then the key of each row that a persistent index is on is read
    // (`keyOf(row, key)`; false: the row shows nothing to keep), `change`
    // makes the new shown rows, each such row goes to the first shown row
    // with its key that no other kept row took (kept rows of one key stay
    // apart, in their old order), the indexes move there in their columns,
    // and the change ends. An index whose key is no longer shown, or that
    // lay outside the rows and columns, becomes invalid. When anything in
    // it throws, the exception is traced at level 300 after `failure` and
    // no persistent index stays; the change still ends. `Key` is default
    // constructible and ordered by operator<.
    template <class Key>
    void ChangeLayout(TracePrefix failure, const std::function<bool(int row, Key& key)>& keyOf,
                      const std::function<void()>& change);

private:
    // Inside a catch block: the failed change's trace, and every index in
    // `persistent` made invalid.
    void DropPersistentIndexes(TracePrefix failure, const QModelIndexList& persistent) noexcept;
};

template <class Key>
void FlatListModelBase::ChangeLayout(TracePrefix failure,
                                     const std::function<bool(int row, Key& key)>& keyOf,
                                     const std::function<void()>& change)
{
    emit layoutAboutToBeChanged();
    QModelIndexList persistent;
    try {
        // Taken after the announcement, at which the views and the selection
        // model turn what they hold into persistent indexes.
        persistent = persistentIndexList();
        const int rows = rowCount();
        const int columns = columnCount();
        const auto inside = [&](const QModelIndex& index) {
            return index.row() >= 0 && index.row() < rows && index.column() >= 0 &&
                   index.column() < columns;
        };
        std::map<int, Key> keyOfRow;
        for (const QModelIndex& index : qAsConst(persistent)) {
            if (!inside(index) || keyOfRow.count(index.row()) != 0)
                continue;
            Key key;
            if (keyOf(index.row(), key))
                keyOfRow.emplace(index.row(), std::move(key));
        }
        std::vector<bool> kept;
        kept.reserve(static_cast<size_t>(persistent.size()));
        for (const QModelIndex& index : qAsConst(persistent))
            kept.push_back(inside(index));

        change();

        // The kept rows by key; one key's rows in their old order, since an
        // equal key goes in after those already there.
        std::multimap<Key, int> waiting;
        for (auto& entry : keyOfRow)
            waiting.emplace(std::move(entry.second), entry.first);
        std::map<int, int> newRowOf;
        const int shown = rowCount();
        for (int row = 0; row < shown && !waiting.empty(); ++row) {
            Key key;
            if (!keyOf(row, key))
                continue;
            const auto found = waiting.lower_bound(key);
            if (found == waiting.end() || key < found->first)
                continue;
            newRowOf.emplace(found->second, row);
            waiting.erase(found);
        }
        if (!persistent.isEmpty()) {
            QModelIndexList moved;
            moved.reserve(persistent.size());
            for (int i = 0; i < persistent.size(); ++i) {
                const auto found = newRowOf.find(persistent[i].row());
                moved.append(kept[static_cast<size_t>(i)] && found != newRowOf.end()
                                 ? createIndex(found->second, persistent[i].column())
                                 : QModelIndex());
            }
            changePersistentIndexList(persistent, moved);
        }
    } catch (...) {
        DropPersistentIndexes(failure, persistent);
    }
    emit layoutChanged();
}

} // namespace ui
} // namespace framework
