// A group box with a small checkable lock button over its top edge, on the
// side opposite the title. The lock button's checked state is the lock state
// of the group.
//
// The lock button is a sibling lying on top of the box (a child of the box's
// parent), so that it stays usable while a checkable box that is unchecked
// disables its own children. The box keeps it in step: it is the box's own
// child while the box has no parent, moves to every new parent, is placed
// again on every move and resize, is shown and hidden with the box and is
// deleted with the box.
#pragma once

#include <designer/export.h>

#include <QCursor>
#include <QGroupBox>
#include <QIcon>
#include <QPointer>
#include <QSize>
#include <QString>

class QPushButton;

class VZM_DESIGNER_EXPORT QLockingGroupBox : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(bool IsLockingVisible READ GetIsLockingVisible WRITE SetIsLockingVisible NOTIFY
                   IsLockingVisibleChanged)
    Q_PROPERTY(bool LockingEnabled READ GetLockingEnabled WRITE SetLockingEnabled NOTIFY
                   LockingEnabledChanged)
    Q_PROPERTY(bool LockingCheckState READ GetLockingCheckState WRITE SetLockingCheckState NOTIFY
                   LockingCheckStateChanged)
    Q_PROPERTY(QIcon LockingIcon READ GetLocingIcon WRITE SetLockingIcon NOTIFY LockingIconChanged)
    Q_PROPERTY(QSize LockingSize READ GetLockingSize WRITE SetLockingSize NOTIFY LockingSizeChanged)
    Q_PROPERTY(int LockingSpacingH READ GetLockingSpacingH WRITE SetLockingSpacingH NOTIFY
                   LockingSpacingHChanged)
    Q_PROPERTY(int LockingSpacingV READ GetLockingSpacingV WRITE SetLockingSpacingV NOTIFY
                   LockingSpacingVChanged)
    Q_PROPERTY(QCursor LockingCursor READ GetLockingCursor WRITE SetLockingCursor NOTIFY
                   LockingCursorChanged)
    Q_PROPERTY(QString LockingToolTip READ GetLockingToolTip WRITE SetLockingToolTip NOTIFY
                   LockingToolTipChanged)

public:
    explicit QLockingGroupBox(QWidget* parent = nullptr);
    ~QLockingGroupBox() override;

signals:
    void LockingIconChanged();
    void LockingCheckStateChanged();
    void LockingEnabledChanged();
    void IsLockingVisibleChanged();
    void LockingSpacingHChanged();
    void LockingSpacingVChanged();
    void LockingSizeChanged();
    void LockingCursorChanged();
    void LockingToolTipChanged();
    // A click of the lock button by the user.
    void LockingClicked();

public slots:
    QIcon GetLocingIcon();
    void SetLockingIcon(const QIcon& value);
    bool GetLockingCheckState();
    void SetLockingCheckState(const bool& value);
    // What the last SetLockingEnabled set, whether or not the page is shown.
    bool GetLockingEnabled();
    void SetLockingEnabled(const bool& value);
    // What the last SetIsLockingVisible set, whether or not the page (or the
    // box) is shown.
    bool GetIsLockingVisible();
    void SetIsLockingVisible(const bool& value);
    int GetLockingSpacingH();
    void SetLockingSpacingH(const int& value);
    int GetLockingSpacingV();
    void SetLockingSpacingV(const int& value);
    // The lock button's size; it never grows beyond 16 x 16.
    QSize GetLockingSize();
    void SetLockingSize(const QSize& value);
    QCursor GetLockingCursor();
    void SetLockingCursor(const QCursor& value);
    QString GetLockingToolTip();
    void SetLockingToolTip(const QString& value);
    void Update();

protected slots:
    void InitLocking();
    void UpdateLocking();

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // In the coordinates of the lock button's parent: the box's parent, or
    // the box itself while it has none.
    QPoint GetLockingPos();
    Qt::LayoutDirection GetLayoutDirection();
    // Gives the lock button to the box's current parent (or to the box).
    void AdoptLockButton();
    // Shows the lock button when it is meant to be visible and the box is
    // not hidden; hides it otherwise.
    void SyncLockingVisibility();

    int m_lockingSpacingH;
    int m_lockingSpacingV;
    // Guarded: the box's parent may delete the button before the box.
    QPointer<QPushButton> m_lockButton;
    bool m_lockingVisible = true;
};
