// What the QtCore-only view models use of the item model behind a page's
// list: the tree of data objects (framework::ui::TreeModelBase), made and
// driven through this interface because the tree model itself belongs to
// the widgets layer. The GUI start-up installs the widgets layer's factory;
// tests install the same one. GUI thread only.
#pragma once

#include <framework/idisposable.h>

#include <QModelIndex>
#include <QModelIndexList>

#include <boost/shared_ptr.hpp>

#include <memory>

class QObject;

namespace framework {
namespace ui {

class TreeModelBase;

// One list model. The model object is owned by its Qt parent; every call
// after it is gone throws pyx::CheckFailedException.
class IListModel : public framework::IDisposable
{
public:
    // The model as the forms bind it (a framework::ui::TreeModelBase).
    virtual QObject* GetObject() const = 0;
    virtual TreeModelBase* GetTreeModel() const = 0;
    // Replaces the whole tree by the one under `rootData` (its "children").
    virtual void SetRootData(QObject* rootData) = 0;
    // The data object of the row of `index`; the root's for an invalid one.
    virtual QObject* GetData(const QModelIndex& index) const = 0;
    // The index of (row, column) under `parent`.
    virtual QModelIndex Index(int row, int column,
                              const QModelIndex& parent = QModelIndex()) const = 0;
    virtual int RowCount(const QModelIndex& parent = QModelIndex()) const = 0;
    // Appends a row after the parent's last child; its index.
    virtual QModelIndex AppendData(QObject* data, const QModelIndex& parent = QModelIndex()) = 0;
    // Puts `data` on the row of `index` and announces the row as changed.
    virtual void ReplaceData(const QModelIndex& index, QObject* data) = 0;
    // Removes the selected rows when the model's own removing is enabled.
    virtual void RemoveSelectedItems() = 0;
    // One index per selected row.
    virtual QModelIndexList GetSelectedIndexes() const = 0;
    virtual QModelIndex GetCurrentIndex() const = 0;
};

class IListModelFactory : public framework::IDisposable
{
public:
    // A new list model with no root data and no filter, a Qt child of
    // `parent`.
    virtual std::unique_ptr<IListModel> Create(QObject* parent) = 0;
};

// A copy of the installed factory; empty when none is installed.
boost::shared_ptr<IListModelFactory> GetListModelFactory();
// Installs `factory` (empty: none) and answers the earlier one.
boost::shared_ptr<IListModelFactory>
SetListModelFactory(const boost::shared_ptr<IListModelFactory>& factory);
// A new list model from the installed factory; without one it throws
// pyx::CheckFailedException "ListModel: no list model factory installed".
std::unique_ptr<IListModel> CreateListModel(QObject* parent);

} // namespace ui
} // namespace framework
