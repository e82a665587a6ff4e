// "setmodel" and "setmodel_simple": a page script's one call that wires a
// tree view to a tree model, through a sorting and filtering proxy or
// directly, with column descriptions, delegates, column-visibility
// updaters, Delete and Insert shortcuts and the model's current-item and
// edit requests. A second call on the same view replaces the first.
// GUI thread (the engine's).
#pragma once

#include <QScriptValue>
#include <QSharedPointer>

#include <functional>

class QAbstractItemDelegate;
class QObject;
class QScriptContext;
class QScriptEngine;
class QSortFilterProxyModel;

namespace framework {

class QtLocalizer;

namespace ui {
class IColumnInfo;
class IReadAccessor;
class IWriteAccessor;
} // namespace ui

namespace scriptengine {

QScriptValue ScriptSetTreeModel(QScriptContext* context, QScriptEngine* engine);
QScriptValue ScriptSetTreeModelSimple(QScriptContext* context, QScriptEngine* engine);

namespace treemodel {

// What the set-up needs of a column description under construction: the
// accessors of each role, the column's delegate, and the column
// information it yields (shared with the builder).
class IColumnBuilder
{
public:
    virtual ~IColumnBuilder() = default;
    virtual void SetHeaderAccessor(int role, const QSharedPointer<ui::IReadAccessor>& accessor) = 0;
    virtual void SetDataAccessor(int role, const QSharedPointer<ui::IReadAccessor>& accessor) = 0;
    virtual void SetWriteAccessor(int role, const QSharedPointer<ui::IWriteAccessor>& accessor) = 0;
    virtual void SetItemDelegate(QAbstractItemDelegate* delegate) = 0;
    virtual QSharedPointer<ui::IColumnInfo> GetColumnInfo() = 0;
};

// The column description and the proxy model of the list views: the views'
// own ColumnInfoConstruct and TreeProxyModel unless a test sets others.
// Without both, "setmodel" and "setmodel_simple" refuse with a critical
// message.
struct TreeViewParts
{
    std::function<QSharedPointer<IColumnBuilder>()> createColumnBuilder;
    // A proxy over a new Qt localizer, child of `parent`.
    std::function<QSortFilterProxyModel*(const QSharedPointer<QtLocalizer>& localizer,
                                         QObject* parent)>
        createProxyModel;
};
void SetTreeViewParts(const TreeViewParts& parts);

} // namespace treemodel
} // namespace scriptengine
} // namespace framework
