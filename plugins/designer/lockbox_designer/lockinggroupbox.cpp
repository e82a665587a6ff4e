/*
 * Keeps a small checkable button in place over the top edge of a group box, although the button is
 * usually a child of the box's parent. Events of the box lead to UpdateLocking() for the position
 * and to SyncLockingVisibility() for showing and hiding; the spacing setters reach the former
 * through their own change signals. The button itself holds the check state, icon, size, cursor
 * and tool tip, while the box holds the spacings and the wanted visibility. If the button is
 * already gone, the getters that read it return a default and their setters do nothing.
 */
#include "lockinggroupbox.h"

#include <designer/layout_direction.h>

#include <QEvent>
#include <QFocusEvent>
#include <QPushButton>

namespace {

const int kLockingSide = 16;

bool SameCursor(const QCursor& a, const QCursor& b)
{
    if (a.shape() != b.shape())
        return false;
    if (a.shape() != Qt::BitmapCursor)
        return true;
    // Bitmap cursors are told apart by the identity of their pixmap, not by its pixels: two
    // pixmaps drawn alike but made separately count as different.
    return a.pixmap().cacheKey() == b.pixmap().cacheKey() && a.hotSpot() == b.hotSpot();
}

} // namespace

QLockingGroupBox::QLockingGroupBox(QWidget* parent)
    : QGroupBox(parent), m_lockingSpacingH(10), m_lockingSpacingV(0)
{
    // A box without a parent keeps the button as its own child rather than
    // letting it become a window of its own.
    m_lockButton = new QPushButton(parent ? parent : this);
    InitLocking();
}

QLockingGroupBox::~QLockingGroupBox()
{
    // The button lives on the box's parent; without this it would stay there
    // after the box is gone.
    delete m_lockButton.data();
}

// Meant to run once, from the constructor: a second run would add the connections again, and each
// click would then be announced twice.
void QLockingGroupBox::InitLocking()
{
    m_lockButton->setDefault(false);
    // Otherwise a button in a dialog could become the one that Enter presses.
    m_lockButton->setAutoDefault(false);
    m_lockButton->setFlat(true);
    m_lockButton->setEnabled(true);
    m_lockButton->setCheckable(true);
    // Done before toggled() is connected, so the starting state is not announced as a change.
    m_lockButton->setChecked(true);
    m_lockingVisible = true;
    SyncLockingVisibility();
    // The button is reached by Tab, but a mouse click on it does not take the focus away from
    // where it is.
    m_lockButton->setFocusPolicy(Qt::TabFocus);
    // A new child widget starts out larger than this, so the limit also cuts the button to 16 x 16
    // at once.
    m_lockButton->setMaximumSize(kLockingSide, kLockingSide);
    m_lockButton->setCursor(Qt::PointingHandCursor);
    m_lockButton->setStyleSheet(QStringLiteral("QPushButton{border-radius: 0px;}"));

    // The spacing setters only store and emit; these two connections are what moves the button.
    connect(this, &QLockingGroupBox::LockingSpacingHChanged, this,
            &QLockingGroupBox::UpdateLocking);
    connect(this, &QLockingGroupBox::LockingSpacingVChanged, this,
            &QLockingGroupBox::UpdateLocking);
    // toggled() reports changes by the user and by the program alike, whereas clicked() is not
    // emitted by setChecked().
    connect(m_lockButton.data(), &QPushButton::toggled, this,
            &QLockingGroupBox::LockingCheckStateChanged);
    connect(m_lockButton.data(), &QPushButton::clicked, this, &QLockingGroupBox::LockingClicked);
    UpdateLocking();
}

Qt::LayoutDirection QLockingGroupBox::GetLayoutDirection()
{
    return vzm::designer::EffectiveLayoutDirection(*this);
}

// Puts the button at the end of the top edge away from the title; a centred title gives the left
// end. For a box at (20, 30), 200 wide, with a 16 wide button and spacings 10 and 0, the right end
// gives x = 20 + 200 - 16 - 10 = 194 and the left end x = 20 + 10 = 30, both with y = 30.
QPoint QLockingGroupBox::GetLockingPos()
{
    const QPoint origin = m_lockButton->parentWidget() == this ? QPoint(0, 0) : pos();
    const Qt::LayoutDirection direction = GetLayoutDirection();
    const Qt::Alignment title = alignment();
    // Qt mirrors the title's alignment in a right-to-left layout, so there AlignRight puts the
    // title at the left and the button belongs at the right.
    const bool toTheRight = (direction == Qt::LeftToRight && (title & Qt::AlignLeft)) ||
                            (direction == Qt::RightToLeft && (title & Qt::AlignRight));
    if (toTheRight)
        return QPoint(origin.x() + width() - m_lockButton->width() - m_lockingSpacingH,
                      origin.y() + m_lockingSpacingV);
    return QPoint(origin.x() + m_lockingSpacingH, origin.y() + m_lockingSpacingV);
}

void QLockingGroupBox::UpdateLocking()
{
    if (!m_lockButton)
        return;
    const QRect target(GetLockingPos(), m_lockButton->size());
    // paintEvent() comes through here each time; leaving early keeps a paint from moving the
    // button and so asking for another one.
    if (target == m_lockButton->geometry())
        return;
    m_lockButton->setGeometry(target);
    m_lockButton->raise();
}

void QLockingGroupBox::AdoptLockButton()
{
    if (!m_lockButton)
        return;
    QWidget* owner = parentWidget() ? parentWidget() : this;
    // setParent() hides a widget, which is why the visibility is set again at the end, and why a
    // button already in the right place is left alone.
    if (m_lockButton->parentWidget() != owner)
        m_lockButton->setParent(owner);
    UpdateLocking();
    // UpdateLocking() raises the button only if it moved it, and the new parent's coordinates may
    // happen to match the old ones.
    m_lockButton->raise();
    SyncLockingVisibility();
}

void QLockingGroupBox::SyncLockingVisibility()
{
    // isHidden() rather than !isVisible(): a box on a page not shown yet is not hidden, so its
    // button is marked to appear together with the page.
    if (m_lockButton)
        m_lockButton->setVisible(m_lockingVisible && !isHidden());
}

bool QLockingGroupBox::event(QEvent* event)
{
    const bool result = QGroupBox::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
        AdoptLockButton();
        break;
    // This event and HideToParent follow the box's own show() and hide() even while its parent is
    // not visible, when no Show or Hide event is sent.
    case QEvent::ShowToParent:
        UpdateLocking();
        if (m_lockButton)
            m_lockButton->raise();
        SyncLockingVisibility();
        break;
    case QEvent::HideToParent:
        SyncLockingVisibility();
        break;
    default:
        break;
    }
    return result;
}

void QLockingGroupBox::paintEvent(QPaintEvent* event)
{
    // The position also depends on title alignment and layout direction, which have no handler
    // here; a change of them is picked up at the latest by the next paint.
    UpdateLocking();
    QGroupBox::paintEvent(event);
}

void QLockingGroupBox::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    UpdateLocking();
}

void QLockingGroupBox::moveEvent(QMoveEvent* event)
{
    QGroupBox::moveEvent(event);
    // A sibling does not move along with the box by itself.
    UpdateLocking();
}

// Decides who gets the focus when it arrives by keyboard. Tab goes to the lock button first unless
// the box is checkable, in which case the box keeps it for its own check mark; Backtab goes to a
// usable lock button in either case. A box that is not checkable has nothing to operate, so it
// hands the focus on in the direction of travel.
void QLockingGroupBox::focusInEvent(QFocusEvent* event)
{
    if (!event)
        return;
    if (!m_lockButton) {
        QGroupBox::focusInEvent(event);
        return;
    }
    QWidget* focus = focusWidget();
    const bool lockUsable = m_lockButton->isCheckable() && m_lockButton->isEnabled();
    switch (event->reason()) {
    case Qt::TabFocusReason:
        if (focus != m_lockButton && lockUsable && !isCheckable()) {
            m_lockButton->setFocus(Qt::TabFocusReason);
            return;
        }
        QGroupBox::focusInEvent(event);
        if (!isCheckable())
            focusNextChild();
        return;
    case Qt::BacktabFocusReason:
        if (focus != m_lockButton && lockUsable) {
            m_lockButton->setFocus(Qt::BacktabFocusReason);
            return;
        }
        QGroupBox::focusInEvent(event);
        if (!isCheckable())
            focusPreviousChild();
        return;
    default:
        QGroupBox::focusInEvent(event);
        return;
    }
}

bool QLockingGroupBox::focusNextPrevChild(bool next)
{
    QWidget* focus = focusWidget();
    const bool onLock = m_lockButton && focus == m_lockButton;
    if (next) {
        // The second half of the Tab order for a checkable box: it took the focus itself, and the
        // next Tab leads to the lock.
        if (focus == this && m_lockButton && m_lockButton->isCheckable() &&
            m_lockButton->isEnabled()) {
            m_lockButton->setFocus(Qt::TabFocusReason);
            return true;
        }
        // With OtherFocusReason focusInEvent() takes its default branch; a Tab reason could send
        // the focus straight back to the lock.
        if (onLock)
            setFocus(Qt::OtherFocusReason);
        return QWidget::focusNextPrevChild(true);
    }
    if (onLock) {
        setFocus(Qt::OtherFocusReason);
        // A checkable box is a stop of its own, so the walk ends there; any other box is only
        // passed through.
        return isCheckable() ? true : QWidget::focusNextPrevChild(false);
    }
    return QWidget::focusNextPrevChild(false);
}

QIcon QLockingGroupBox::GetLocingIcon()
{
    return m_lockButton ? m_lockButton->icon() : QIcon();
}

void QLockingGroupBox::SetLockingIcon(const QIcon& value)
{
    if (!m_lockButton)
        return;
    // Cache keys are compared, so setting a copy of the present icon is silent, while an icon
    // built anew counts as a change even if it looks the same.
    const qint64 before = m_lockButton->icon().cacheKey();
    m_lockButton->setIcon(value);
    if (m_lockButton->icon().cacheKey() != before)
        emit LockingIconChanged();
}

bool QLockingGroupBox::GetLockingCheckState()
{
    return m_lockButton && m_lockButton->isChecked();
}

void QLockingGroupBox::SetLockingCheckState(const bool& value)
{
    // The change is announced through the button's toggled().
    if (m_lockButton)
        m_lockButton->setChecked(value);
}

bool QLockingGroupBox::GetLockingEnabled()
{
    // Asks for the button's own setting: isEnabled() would also be false while the page around it
    // is disabled.
    return m_lockButton && m_lockButton->isEnabledTo(m_lockButton->parentWidget());
}

void QLockingGroupBox::SetLockingEnabled(const bool& value)
{
    if (!m_lockButton)
        return;
    const bool before = GetLockingEnabled();
    m_lockButton->setEnabled(value);
    if (GetLockingEnabled() != before)
        emit LockingEnabledChanged();
}

bool QLockingGroupBox::GetIsLockingVisible()
{
    return m_lockingVisible;
}

void QLockingGroupBox::SetIsLockingVisible(const bool& value)
{
    const bool changed = value != m_lockingVisible;
    m_lockingVisible = value;
    // Applied before the signal, so that a connected slot finds the button already shown or
    // hidden.
    SyncLockingVisibility();
    if (changed)
        emit IsLockingVisibleChanged();
}

int QLockingGroupBox::GetLockingSpacingH()
{
    return m_lockingSpacingH;
}

void QLockingGroupBox::SetLockingSpacingH(const int& value)
{
    if (value == m_lockingSpacingH)
        return;
    // Has to be stored before the signal, as UpdateLocking() runs from it and reads the new value.
    m_lockingSpacingH = value;
    emit LockingSpacingHChanged();
}

int QLockingGroupBox::GetLockingSpacingV()
{
    return m_lockingSpacingV;
}

void QLockingGroupBox::SetLockingSpacingV(const int& value)
{
    if (value == m_lockingSpacingV)
        return;
    m_lockingSpacingV = value;
    emit LockingSpacingVChanged();
}

QSize QLockingGroupBox::GetLockingSize()
{
    return m_lockButton ? m_lockButton->size() : QSize();
}

void QLockingGroupBox::SetLockingSize(const QSize& value)
{
    if (!m_lockButton)
        return;
    // The sizes before and after are compared, not the value asked for, because the maximum size
    // may cut it: 24 x 24 on a 16 x 16 button changes nothing and emits nothing, 12 x 12 does
    // emit.
    const QSize before = m_lockButton->size();
    m_lockButton->setGeometry(QRect(m_lockButton->pos(), value));
    if (m_lockButton->size() != before)
        emit LockingSizeChanged();
}

QCursor QLockingGroupBox::GetLockingCursor()
{
    return m_lockButton ? m_lockButton->cursor() : QCursor();
}

void QLockingGroupBox::SetLockingCursor(const QCursor& value)
{
    if (!m_lockButton)
        return;
    const bool changed = !SameCursor(m_lockButton->cursor(), value);
    m_lockButton->setCursor(value);
    if (changed)
        emit LockingCursorChanged();
}

QString QLockingGroupBox::GetLockingToolTip()
{
    return m_lockButton ? m_lockButton->toolTip() : QString();
}

void QLockingGroupBox::SetLockingToolTip(const QString& value)
{
    if (!m_lockButton)
        return;
    const bool changed = value != m_lockButton->toolTip();
    m_lockButton->setToolTip(value);
    if (changed)
        emit LockingToolTipChanged();
}

void QLockingGroupBox::Update()
{
    // The repaint also runs UpdateLocking(), through paintEvent().
    update();
}
