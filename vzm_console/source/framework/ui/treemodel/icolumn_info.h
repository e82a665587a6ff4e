// The description of one column of a tree model: reads a cell's value out
// of the row's data object, writes an edited value back, gives the header
// and names the column's delegate. Built by the page scripts.
#pragma once

#include <framework/idisposable.h>

#include <QModelIndex>
#include <QVariant>

class QAbstractItemDelegate;

namespace framework {
namespace ui {

class IColumnInfo : public framework::IDisposable
{
public:
    // True when it wrote a value for `role` into `value`.
    virtual bool GetHeaderData(int section, Qt::Orientation orientation, int role,
                               QVariant& value) = 0;
    // True when it has an accessor for `role`; the value read from the data
    // object of the row behind `index` is written into `value`.
    virtual bool GetData(const QModelIndex& index, int role, QVariant& value) = 0;
    // Writes `value` into the row's data object; true on success.
    virtual bool SetData(const QModelIndex& index, const QVariant& value, int role) = 0;
    // The column's delegate, or null.
    virtual QAbstractItemDelegate* GetItemDelegate() = 0;
};

} // namespace ui
} // namespace framework
