// The item delegates of script-set-up tree views: the standard one marks
// cells with an error text (role 36) by a warning icon and shows the text as
// tool tip; the combo one edits a column through a fixed list of localized
// choices. GUI thread.
#pragma once

#include <framework/ui/treemodel/item_delegates.h>

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariantMap>

class QScriptValue;

namespace framework {

class QtLocalizer;

namespace scriptengine {
namespace treemodel {

class StandartItemDelegate : public ui::DefaultItemDelgate
{
    Q_OBJECT
public:
    explicit StandartItemDelegate(QObject* parent = nullptr);
    ~StandartItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

    // The error text of a cell: role 36, trimmed.
    static QString ErrorText(const QModelIndex& index);

public slots:
    bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QIcon m_warningIcon;
};

class ComboBoxEnumItemDelegate : public StandartItemDelegate
{
public:
    struct Item
    {
        int index;
        int value;
        QString name;
        QString text;
    };

    // One item per mapper entry in ascending key order: the key as a decimal
    // number (a key that is none gives 0, with a warning), the value as the
    // localization id of the shown text (shown as is without a localizer).
    ComboBoxEnumItemDelegate(QObject* parent, QtLocalizer* localizer, const QVariantMap& mapper);
    ~ComboBoxEnumItemDelegate() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // Selects the item whose text is the cell's display text; no selection
    // (index -1) when none is.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Writes the chosen item's value; nothing while no item is chosen.
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    const QList<Item>& Items() const { return m_items; }

private:
    QList<Item> m_items;
};

// The editing delegate a column's "edit_delegate" describes: {name:
// "combo_enum", params: {mapper: {value: localization id, ...}}} gives a
// ComboBoxEnumItemDelegate child of `parent`. Every other description is
// refused with a message and gives null.
ComboBoxEnumItemDelegate* CreateItemDelegate(const QScriptValue& description,
                                             QtLocalizer* localizer, QObject* parent);

} // namespace treemodel
} // namespace scriptengine
} // namespace framework
