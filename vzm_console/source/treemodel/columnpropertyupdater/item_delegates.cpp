/*
 * Draws, measures and edits tree cells, and builds the combo delegate from a script value.
 * Painting, sizing and tool tips ask the same static function for a cell's error text, so they
 * agree on which cells are marked. In the combo delegate the constructor fixes a list of items;
 * createEditor copies it into a QComboBox, setEditorData picks a row by shown text, and
 * setModelData writes that row's number back. The position stored in an item must therefore stay
 * equal to its combo row.
 */
#include "treemodel/columnpropertyupdater/item_delegates.h"

#include <framework/localizer/qt_localizer.h>
#include <qt/common/binding/script_values.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QScriptValue>
#include <QToolTip>
#include <QtDebug>

namespace framework {
namespace scriptengine {
namespace treemodel {

namespace {

constexpr int kErrorStatusRole = Qt::UserRole + 4;
constexpr int kIconSize = 16;
// The margins and the icon give a marked cell its least height: 1 + 16 + 1 = 18 pixels.
constexpr int kMarginTop = 1;
constexpr int kMarginBottom = 1;
constexpr int kSpacing = 2;
constexpr int kIndent = 4;

} // namespace

StandartItemDelegate::StandartItemDelegate(QObject* parent)
    : DefaultItemDelgate(parent),
      m_warningIcon(QStringLiteral("/decl/common/images/ico_warning_16.png"))
{
}

StandartItemDelegate::~StandartItemDelegate() = default;

// Trimming makes a text of blanks count as no error, and an invalid index gives an empty string
// because its data is an invalid QVariant.
QString StandartItemDelegate::ErrorText(const QModelIndex& index)
{
    return index.data(kErrorStatusRole).toString().trimmed();
}

void StandartItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    if (!ErrorText(index).isEmpty() && option.version >= 4) {
        // The option comes in const, so the icon goes into a copy; the caller's option and the
        // following cells stay unmarked.
        QStyleOptionViewItem marked(option);
        marked.decorationPosition = QStyleOptionViewItem::Left;
        marked.decorationSize = QSize(kIconSize, kIconSize);
        marked.features |= QStyleOptionViewItem::HasDecoration;
        marked.icon = m_warningIcon;
        DefaultItemDelgate::paint(painter, marked, index);
        return;
    }
    DefaultItemDelgate::paint(painter, option, index);
}

QSize StandartItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    // Must test the same condition as painting, or marked cells would lack room for their icon.
    if (ErrorText(index).isEmpty())
        return DefaultItemDelgate::sizeHint(option, index);
    QStyleOptionViewItem shifted(option);
    shifted.rect.setLeft(kSpacing + kIndent);
    QSize size = DefaultItemDelgate::sizeHint(shifted, index);
    // Raises the height but never lowers it: a base hint of 14 becomes 18, one of 24 stays 24.
    size.setHeight(qMax(size.height(), kMarginTop + kIconSize + kMarginBottom));
    return size;
}

void StandartItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const
{
    // An index that is no longer valid, for example because its row went away during editing, ends
    // the edit without a write.
    if (index.isValid() && index.model())
        DefaultItemDelgate::setModelData(editor, model, index);
}

// Picks the tip in a fixed order: error text, then the model's tool tip, then the full display
// text if the cell is too narrow for it. The return value tells the view whether the event was
// handled.
bool StandartItemDelegate::helpEvent(QHelpEvent* e, QAbstractItemView* view,
                                     const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!e || !view)
        return false;
    if (e->type() != QEvent::ToolTip)
        return AutoToolTipItemDelegate::helpEvent(e, view, option, index);
    const QRect visual = view->visualRect(index);
    const QSize hint = sizeHint(option, index);
    QString text = ErrorText(index);
    if (text.isEmpty())
        text = index.data(Qt::ToolTipRole).toString().trimmed();
    // A cell 40 pixels wide with a hint of 75 shows its whole text as the tip; at 75 or more it
    // adds none.
    if (text.isEmpty() && visual.width() < hint.width())
        text = displayText(index.data(Qt::DisplayRole), QLocale());
    if (text.isEmpty()) {
        // With no text of its own the base class gets its turn; if that declines too, a tip left
        // from another cell is hidden. The event counts as handled either way.
        if (!AutoToolTipItemDelegate::helpEvent(e, view, option, index))
            QToolTip::hideText();
        return true;
    }
    QWidget* owner = view->parentWidget() ? view->parentWidget() : view;
    // The div makes Qt treat the tip as rich text, so the text is escaped first: a "<" in it is
    // shown literally and not parsed as a tag.
    QToolTip::showText(e->globalPos(), QStringLiteral("<div>%1</div>").arg(text.toHtmlEscaped()),
                       owner);
    return true;
}

ComboBoxEnumItemDelegate::ComboBoxEnumItemDelegate(QObject* parent, QtLocalizer* localizer,
                                                   const QVariantMap& mapper)
    : StandartItemDelegate(parent)
{
    int position = 0;
    // QVariantMap sorts its keys as strings, so "10" comes before "2". The position counts entries
    // in that order, including those whose key is no number.
    for (auto entry = mapper.constBegin(); entry != mapper.constEnd(); ++entry, ++position) {
        bool number = false;
        // Base 10 refuses "0x10", and a number beyond the int range fails as well; both end up as
        // 0.
        const int value = entry.key().toInt(&number, 10);
        if (!number)
            qWarning() << "ScriptEngine: ComboBoxEnumItemDelegate: the key is not a number, 0 is "
                          "written: key="
                       << entry.key();
        const QString name = entry.value().toString();
        const QString text = localizer ? localizer->Localize(name, QVariantMap()) : name;
        m_items.append(Item{position, number ? value : 0, name, text});
    }
}

ComboBoxEnumItemDelegate::~ComboBoxEnumItemDelegate() = default;

QWidget* ComboBoxEnumItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                const QModelIndex&) const
{
    auto* combo = new QComboBox(parent);
    // Appending in list order keeps combo row and item position equal. The number goes in as user
    // data, which is where setModelData reads it.
    for (const Item& item : m_items)
        combo->addItem(item.text, QVariant(item.value));
    return combo;
}

void ComboBoxEnumItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    const QString shown = index.data(Qt::DisplayRole).toString();
    // A value the list does not know (stored by a newer version, or
    // localized differently) must not be replaced by the first entry.
    int selected = -1;
    for (const Item& item : m_items) {
        // Compares the localized text, not the number; if two items share a text, the first one is
        // selected.
        if (item.text == shown) {
            selected = item.index;
            break;
        }
    }
    combo->setCurrentIndex(selected);
}

void ComboBoxEnumItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                            const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    // Row -1 is what setEditorData leaves for an unknown text, so closing such an editor unchanged
    // keeps the cell's value.
    if (!combo || !model || combo->currentIndex() < 0)
        return;
    model->setData(index, combo->itemData(combo->currentIndex(), Qt::UserRole).toInt(),
                   Qt::EditRole);
}

void ComboBoxEnumItemDelegate::updateEditorGeometry(QWidget* editor,
                                                    const QStyleOptionViewItem& option,
                                                    const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

ComboBoxEnumItemDelegate* CreateItemDelegate(const QScriptValue& description,
                                             QtLocalizer* localizer, QObject* parent)
{
    if (!description.isArray() && !description.isObject()) {
        qCritical() << "ScriptEngine: CreateItemDelegate: unsupported data type";
        return nullptr;
    }
    const QScriptValue name = description.property(QStringLiteral("name"));
    // Has to precede the string test, since an absent property is not a string either and would
    // get the wrong message. A name present but undefined is valid and is refused below.
    if (!name.isValid()) {
        qDebug() << "ScriptEngine: CreateItemDelegate: unknown delegate type";
        return nullptr;
    }
    if (!name.isString()) {
        qCritical() << "ScriptEngine: CreateItemDelegate: unsupported delegate type format";
        return nullptr;
    }
    const QScriptValue params = description.property(QStringLiteral("params"));
    if (name.toString() == QLatin1String("combo_enum")) {
        const QVariantMap mapper =
            utils::ScriptObjectToVariantMap(params.property(QStringLiteral("mapper")));
        return new ComboBoxEnumItemDelegate(parent, localizer, mapper);
    }
    // Without noquote and nospace, QDebug would put the name in quotes and add spaces between the
    // parts.
    qCritical().noquote().nospace()
        << "ScriptEngine: CreateItemDelegate: unsupported delegate type: " << name.toString();
    return nullptr;
}

} // namespace treemodel
} // namespace scriptengine
} // namespace framework
