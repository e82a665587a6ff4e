// The description of one column of a tree model as page scripts build it:
// for each item data role a read accessor of the header, a read accessor of
// the cells and a write accessor of edits, and an optional item delegate.
// Built through ColumnInfoConstruct; every holder of the built description
// shares it with the builder, so later changes reach them all. GUI thread.
#pragma once

#include <framework/ui/treemodel/icolumn_info.h>
#include <treemodel/accessors/accessors.h>

#include <QMap>
#include <QSharedPointer>

class QAbstractItemDelegate;

namespace framework {
namespace ui {

class ColumnInfo : public IColumnInfo
{
public:
    // The header accessor's value of `role`, read without an item object;
    // false when the role has none. Section and orientation are not used.
    bool GetHeaderData(int section, Qt::Orientation orientation, int role,
                       QVariant& value) override;
    // The cell accessor's value of `role` for the data object of the row
    // behind `index` (null when the index carries no row).
    bool GetData(const QModelIndex& index, int role, QVariant& value) override;
    // The write accessor's answer of `role`; false when the role has none.
    bool SetData(const QModelIndex& index, const QVariant& value, int role) override;
    // Not owned; may be null.
    QAbstractItemDelegate* GetItemDelegate() override;

    // A null accessor counts as none.
    void SetHeaderAccessor(const QSharedPointer<IReadAccessor>& accessor, int role);
    void SetDataAccessor(const QSharedPointer<IReadAccessor>& accessor, int role);
    void SetWriteAccessor(const QSharedPointer<IWriteAccessor>& accessor, int role);
    void SetItemDelegate(QAbstractItemDelegate* delegate);

private:
    QMap<int, QSharedPointer<IReadAccessor>> m_headerAccessors;
    QMap<int, QSharedPointer<IReadAccessor>> m_dataAccessors;
    QMap<int, QSharedPointer<IWriteAccessor>> m_writeAccessors;
    QAbstractItemDelegate* m_delegate = nullptr;
};

class IColumnInfoConstruct : public framework::IDisposable
{
public:
    // Each replaces the earlier accessor of `role`.
    virtual void SetHeaderAccessor(const QSharedPointer<IReadAccessor>& accessor, int role) = 0;
    virtual void SetDataAccessor(const QSharedPointer<IReadAccessor>& accessor, int role) = 0;
    virtual void SetWriteAccessor(const QSharedPointer<IWriteAccessor>& accessor, int role) = 0;
    // Not owned.
    virtual void SetItemDelegate(QAbstractItemDelegate* delegate) = 0;
    // The description built so far, shared with the builder.
    virtual QSharedPointer<IColumnInfo> GetColumnInfo() = 0;
};

class ColumnInfoConstruct : public IColumnInfoConstruct
{
public:
    // A builder over a new, empty description.
    static QSharedPointer<IColumnInfoConstruct> Create();

    void SetHeaderAccessor(const QSharedPointer<IReadAccessor>& accessor, int role) override;
    void SetDataAccessor(const QSharedPointer<IReadAccessor>& accessor, int role) override;
    void SetWriteAccessor(const QSharedPointer<IWriteAccessor>& accessor, int role) override;
    void SetItemDelegate(QAbstractItemDelegate* delegate) override;
    QSharedPointer<IColumnInfo> GetColumnInfo() override;

private:
    ColumnInfoConstruct();

    QSharedPointer<ColumnInfo> m_columnInfo;
};

} // namespace ui
} // namespace framework
