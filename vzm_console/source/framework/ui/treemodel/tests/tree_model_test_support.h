// Data trees and column descriptions for the tree-model tests: rows are
// QObjects with a "name" property, children listed in "children".
#pragma once

#include "framework/ui/treemodel/icolumn_info.h"
#include "framework/ui/treemodel/tree_model_base.h"

#include <QCoreApplication>
#include <QMap>
#include <QObject>
#include <QVariantList>

namespace uitest {

// A row object named `name` with `children`.
inline QObject* Row(const QString& name, const QList<QObject*>& children = {})
{
    auto* object = new QObject();
    object->setObjectName(name);
    object->setProperty("name", name);
    QVariantList list;
    for (QObject* child : children)
        list.append(QVariant::fromValue(child));
    if (!children.isEmpty())
        object->setProperty("children", list);
    return object;
}

// A root with `count` top-level rows "r0", "r1", …
inline QObject* FlatRoot(int count)
{
    QList<QObject*> rows;
    for (int i = 0; i < count; ++i)
        rows.append(Row(QStringLiteral("r%1").arg(i)));
    return Row("root", rows);
}

// Reads and writes the row object's property `property` for the display
// and edit roles; other roles answer fixed values.
class PropertyColumn : public framework::ui::IColumnInfo
{
public:
    explicit PropertyColumn(const char* property, QMap<int, QVariant> fixed = {})
        : m_property(property), m_fixed(std::move(fixed))
    {
    }

    bool GetHeaderData(int section, Qt::Orientation, int role, QVariant& value) override
    {
        if (role != Qt::DisplayRole)
            return false;
        value = QStringLiteral("%1:%2").arg(m_property).arg(section);
        return true;
    }
    bool GetData(const QModelIndex& index, int role, QVariant& value) override
    {
        if (m_fixed.contains(role)) {
            value = m_fixed.value(role);
            return true;
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return false;
        QObject* row = qvariant_cast<QObject*>(index.data(33));
        if (row == nullptr)
            return false;
        value = row->property(m_property);
        return true;
    }
    bool SetData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        QObject* row = qvariant_cast<QObject*>(index.data(33));
        if (row == nullptr)
            return false;
        row->setProperty(m_property, value);
        return true;
    }
    QAbstractItemDelegate* GetItemDelegate() override { return nullptr; }

    QMap<int, QVariant>& Fixed() { return m_fixed; }

private:
    const char* m_property;
    QMap<int, QVariant> m_fixed;
};

// Three columns over "name", editable unless told otherwise.
inline QSharedPointer<PropertyColumn> AddColumns(framework::ui::TreeModelBase& model, int count = 3)
{
    QSharedPointer<PropertyColumn> first;
    for (int i = 0; i < count; ++i) {
        auto column =
            QSharedPointer<PropertyColumn>::create("name", QMap<int, QVariant>{{37, true}});
        if (i == 0)
            first = column;
        model.AddColumnInfo(column);
    }
    return first;
}

// Runs the deferred deletions of data objects.
inline void DisposeNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline QStringList Names(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names.append(model.index(row, 0, parent).data().toString());
    return names;
}

} // namespace uitest
