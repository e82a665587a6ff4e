/*
 * Shows tool tips for list cells and edits their text. A tip request prefers the model's own tip
 * and falls back to the display text of a cell that is too narrow. For editing, createEditor and
 * setModelData apply the same test to the cell's edit value: text gets a line edit whose content
 * is read back here, and other types go to Qt's styled delegate both ways.
 */
#include "framework/ui/treemodel/item_delegates.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

namespace framework {
namespace ui {

namespace {

// Trim text cells unless the model says otherwise.
constexpr int kTrimTextRole = 41;

// Accepts QString alone; a value that merely converts to text, such as an int, keeps Qt's editor
// for its type.
bool HoldsText(const QVariant& value)
{
    return value.userType() == QMetaType::QString;
}

} // namespace

AutoToolTipItemDelegate::AutoToolTipItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

AutoToolTipItemDelegate::~AutoToolTipItemDelegate() = default;

bool AutoToolTipItemDelegate::helpEvent(QHelpEvent* e, QAbstractItemView* view,
                                        const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    if (e == nullptr || view == nullptr)
        return false;
    if (e->type() != QEvent::ToolTip)
        return QAbstractItemDelegate::helpEvent(e, view, option, index);
    const QRect rect = view->visualRect(index);
    const QSize hint = sizeHint(option, index);
    // Trimmed, so that a tip of blanks counts as none and the fallback below applies.
    QString tip = index.data(Qt::ToolTipRole).toString().trimmed();
    // A cell 80 pixels wide whose content needs 120 shows its display text; at 120 or more it does
    // not.
    if (tip.isEmpty() && rect.width() < hint.width())
        tip = displayText(index.data(Qt::DisplayRole), QLocale());
    if (tip.isEmpty()) {
        // When Qt has no tip to show either, one left over from another cell is hidden. The event
        // counts as handled in both cases.
        if (!QAbstractItemDelegate::helpEvent(e, view, option, index))
            QToolTip::hideText();
        return true;
    }
    QWidget* owner = view->parentWidget() != nullptr ? view->parentWidget() : view;
    // The div makes Qt treat the tip as rich text, which wraps long lines; escaping keeps a cell
    // text such as "<b>" visible as typed.
    QToolTip::showText(e->globalPos(), QStringLiteral("<div>%1</div>").arg(tip.toHtmlEscaped()),
                       owner);
    return true;
}

DefaultItemDelgate::DefaultItemDelgate(QObject* parent) : AutoToolTipItemDelegate(parent) {}

DefaultItemDelgate::~DefaultItemDelgate() = default;

QWidget* DefaultItemDelgate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    const QVariant value =
        index.model() != nullptr ? index.model()->data(index, Qt::EditRole) : QVariant();
    if (!HoldsText(value))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* editor = new QLineEdit(parent);
    const QMargins margins = editor->textMargins();
    // With a font height of 16, no text margins and a frame, the minimum is 16 + 2 + 2 = 20
    // pixels.
    int height = editor->fontMetrics().height() + margins.top() + margins.bottom() + 2;
    if (editor->hasFrame())
        height += 2;
    editor->setMinimumHeight(height);
    return editor;
}

void DefaultItemDelgate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const
{
    if (index.row() < 0 || index.column() < 0 || model == nullptr)
        return;
    const QVariant value = model->data(index, Qt::EditRole);
    if (!HoldsText(value)) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    QString text = editor->property("text").toString();
    // A model that does not know this role returns an invalid value, which means trimming.
    const QVariant trim = model->data(index, kTrimTextRole);
    if (!trim.isValid() || trim.toBool())
        text = text.trimmed();
    // Compares the trimmed text with the stored one: typing "ab " over "ab" writes nothing, while
    // a stored " ab" becomes "ab" even if the user changed nothing.
    if (text != value.toString())
        model->setData(index, text, Qt::EditRole);
}

QString DefaultItemDelgate::displayText(const QVariant& value, const QLocale& locale) const
{
    return QStyledItemDelegate::displayText(value, locale);
}

} // namespace ui
} // namespace framework
