#include "pushlineedit.h"

#include <designer/layout_direction.h>

#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>

QPushLineEdit::QPushLineEdit(QWidget* parent)
    : QLineEdit(parent), m_buttonMargin(8), m_buttonAlignment(AlignLeft),
      m_buttonCursor(Qt::PointingHandCursor), m_savedCursor(cursor()),
      m_buttonState(QStyle::State_Enabled), m_savedTextMargins(textMargins())
{
    Init();
}

void QPushLineEdit::Init()
{
    setMouseTracking(true);
    connect(this, &QPushLineEdit::ButtonMarginChanged, this, &QPushLineEdit::UpdateTextMargin);
    connect(this, &QPushLineEdit::ButtonMarginChanged, this, QOverload<>::of(&QWidget::update));
    connect(this, &QPushLineEdit::EmptyPixmapChanged, this, &QPushLineEdit::UpdateTextMargin);
    connect(this, &QPushLineEdit::TextPixmapChanged, this, &QPushLineEdit::UpdateTextMargin);
    connect(this, &QPushLineEdit::ButtonAlignmentChanged, this, &QPushLineEdit::UpdateTextMargin);
    connect(this, &QPushLineEdit::ButtonAlignmentChanged, this, QOverload<>::of(&QWidget::update));
    connect(this, &QLineEdit::textChanged, this, &QPushLineEdit::UpdateTextMargin);
}

void QPushLineEdit::SetEmptyPixmap(const QPixmap& value)
{
    m_emptyPixmap = value;
    emit EmptyPixmapChanged();
}

QPixmap QPushLineEdit::GetEmptyPixmap()
{
    return m_emptyPixmap;
}

void QPushLineEdit::SetTextPixmap(const QPixmap& value)
{
    m_textPixmap = value;
    emit TextPixmapChanged();
}

QPixmap QPushLineEdit::GetTextPixmap()
{
    return m_textPixmap;
}

void QPushLineEdit::SetButtonCursor(const QCursor& value)
{
    m_buttonCursor = value;
    emit ButtonCursorChanged();
}

QCursor QPushLineEdit::GetButtonCursor()
{
    return m_buttonCursor;
}

void QPushLineEdit::SetButtonMargin(int value)
{
    if (value == m_buttonMargin)
        return;
    m_buttonMargin = value;
    emit ButtonMarginChanged();
}

int QPushLineEdit::GetButtonMargin()
{
    return m_buttonMargin;
}

void QPushLineEdit::SetButtonAlignment(PixmapAlignment value)
{
    if (value == m_buttonAlignment)
        return;
    m_buttonAlignment = value;
    emit ButtonAlignmentChanged();
}

QPushLineEdit::PixmapAlignment QPushLineEdit::GetButtonAlignment()
{
    return m_buttonAlignment;
}

void QPushLineEdit::Update()
{
    update();
}

QPixmap QPushLineEdit::GetPixmap()
{
    return text().isEmpty() ? m_emptyPixmap : m_textPixmap;
}

QSize QPushLineEdit::GetButtonSize()
{
    const QPixmap pixmap = GetPixmap();
    return pixmap.isNull() ? QSize(0, 0) : pixmap.size();
}

Qt::LayoutDirection QPushLineEdit::GetLayoutDirection()
{
    return vzm::designer::EffectiveLayoutDirection(*this);
}

QPushLineEdit::PixmapAlignment QPushLineEdit::GetActualAlingment()
{
    if (GetLayoutDirection() != Qt::RightToLeft)
        return m_buttonAlignment;
    return m_buttonAlignment == AlignLeft ? AlignRight : AlignLeft;
}

QPoint QPushLineEdit::GetButtonPos()
{
    const QSize button = GetButtonSize();
    const int y = (height() - button.height()) / 2;
    if (GetActualAlingment() == AlignLeft)
        return QPoint(m_buttonMargin, y);
    return QPoint(width() - button.width() - m_buttonMargin, y);
}

QRect QPushLineEdit::GetButtonRect()
{
    return QRect(GetButtonPos(), GetButtonSize());
}

bool QPushLineEdit::IsMouseInButtonArea(const QMouseEvent* event)
{
    if (!event)
        return false;
    const QRect button = GetButtonRect();
    const QPoint at = event->pos();
    return button.left() <= at.x() && at.x() <= button.right() && button.top() < at.y() &&
           at.y() < button.bottom();
}

bool QPushLineEdit::IsButtonClickable()
{
    return !text().isEmpty();
}

void QPushLineEdit::UpdateTextMargin()
{
    QMargins margins = m_savedTextMargins;
    const int widened = m_buttonMargin + GetButtonSize().width();
    if (GetActualAlingment() == AlignLeft)
        margins.setLeft(m_savedTextMargins.left() + widened);
    else
        margins.setRight(m_savedTextMargins.right() + widened);
    setTextMargins(margins);
}

void QPushLineEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // The button changes ends with the direction; the text must not run
    // under it.
    if (event->type() == QEvent::LayoutDirectionChange)
        UpdateTextMargin();
}

void QPushLineEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    const QPixmap pixmap = GetPixmap();
    if (pixmap.isNull())
        return;
    int state = m_buttonState;
    if (!isEnabled())
        state &= ~int(QStyle::State_Enabled);

    QStyleOptionToolButton option;
    option.initFrom(this);
    option.state = QStyle::State(state);
    option.rect = GetButtonRect();
    option.icon = QIcon(pixmap);
    option.iconSize = pixmap.size();
    option.pos = GetButtonPos();
    option.features = QStyleOptionToolButton::None;
    option.arrowType = Qt::NoArrow;
    option.toolButtonStyle = Qt::ToolButtonIconOnly;
    option.text = QString();

    QPainter painter(this);
    style()->drawControl(QStyle::CE_ToolButtonLabel, &option, &painter, this);
}

void QPushLineEdit::mousePressEvent(QMouseEvent* event)
{
    if (IsMouseInButtonArea(event) && event->button() == Qt::LeftButton && IsButtonClickable()) {
        m_buttonState |= QStyle::State_Sunken;
        update();
        emit Clicked();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void QPushLineEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (IsMouseInButtonArea(event)) {
        if (IsButtonClickable()) {
            if (cursor().shape() != m_buttonCursor.shape()) {
                m_savedCursor = cursor();
                setCursor(m_buttonCursor);
            }
        } else {
            setCursor(Qt::ArrowCursor);
        }
        if (event->buttons() & Qt::LeftButton)
            m_buttonState |= QStyle::State_Sunken;
        update();
        return;
    }
    if (m_buttonState != QStyle::State_Enabled) {
        m_buttonState = QStyle::State_Enabled;
        update();
    }
    if (m_savedCursor.shape() != cursor().shape())
        setCursor(m_savedCursor);
    QLineEdit::mouseMoveEvent(event);
}

void QPushLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    m_buttonState = QStyle::State_Enabled;
    update();
    QLineEdit::mouseReleaseEvent(event);
}

void QPushLineEdit::leaveEvent(QEvent* event)
{
    m_buttonState = QStyle::State_Enabled;
    update();
    QWidget::leaveEvent(event);
}

QPushLineEdit::~QPushLineEdit() = default;
