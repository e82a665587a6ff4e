// The item delegates of the page lists: full texts of narrow cells as tool
// tips, and a line-edit editor for text cells that trims and writes back
// only real changes.
#pragma once

#include <QStyledItemDelegate>

namespace framework {
namespace ui {

class AutoToolTipItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit AutoToolTipItemDelegate(QObject* parent = nullptr);
    ~AutoToolTipItemDelegate() override;

public slots:
    // For a tool-tip event: the cell's tool-tip value, or its display text
    // when the cell is narrower than its content, shown HTML-escaped in a
    // div; true. Other events get Qt's handling; a null event or view false.
    bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

// The delegate that tree models hand out when no model-wide one is set.
class DefaultItemDelgate : public AutoToolTipItemDelegate
{
public:
    explicit DefaultItemDelgate(QObject* parent = nullptr);
    ~DefaultItemDelgate() override;

    // Text cells get a QLineEdit tall enough for its font and frame.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // Text cells: the editor's text, trimmed unless the cell's role 41 says
    // false, written only when it differs from the cell's edit text.
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};

} // namespace ui
} // namespace framework
