/*
 * Checks where the lock button of QLockingGroupBox lies, when it shows, who owns it, how it takes
 * part in keyboard focus and which signals it causes. The box gives no access to the button, so
 * the tests find it with LockOf() among the children of the box's parent. Two parameterised tables
 * cover positions and focus reasons; single tests cover hiding, reparenting, deletion and the
 * notify signals. In the expected positions 16 is the side of the button and 10 the default
 * horizontal spacing. Boxes made with new belong to the widget they are given or later added to.
 */
#include "lockinggroupbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// The lock button of `box`: a sibling on the box's parent, or the box's own
// child while the box has none.
QPushButton* LockOf(const QLockingGroupBox& box)
{
    const QWidget* owner = box.parentWidget() ? box.parentWidget() : &box;
    // Only direct children are searched, which keeps buttons inside the box's content or deeper in
    // the page out of the result.
    const auto buttons = owner->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    // Null for no button and for several, so a null check in a test also catches a second lock. In
    // return a test must not put another push button on the same parent.
    return buttons.size() == 1 ? buttons.front() : nullptr;
}

// One row of the position table; atTheRight tells at which end of the top edge the button should
// lie.
struct PositionCase
{
    Qt::LayoutDirection direction;
    Qt::Alignment title;
    int spacingH;
    int spacingV;
    bool atTheRight;
};

class LockPosition : public testing::TestWithParam<PositionCase>
{
};

TEST_P(LockPosition, SitsOppositeTheTitle)
{
    const PositionCase c = GetParam();
    QWidget parent;
    // Set on the parent alone; the box inherits it.
    parent.setLayoutDirection(c.direction);
    auto* box = new QLockingGroupBox(&parent);
    box->setAlignment(c.title);
    box->setGeometry(20, 30, 200, 100);
    box->SetLockingSpacingH(c.spacingH);
    box->SetLockingSpacingV(c.spacingV);
    // Showing the page delivers the move and resize events held back while it was hidden.
    parent.show();
    QPushButton* lock = LockOf(*box);
    ASSERT_NE(lock, nullptr);
    // The box spans x 20 to 219. With a spacing of 10 the button starts at 20 + 200 - 16 - 10 =
    // 194 on the right or at 20 + 10 = 30 on the left; with spacings 4 and 5 on the right it
    // starts at (200, 35).
    const int x = c.atTheRight ? 20 + 200 - 16 - c.spacingH : 20 + c.spacingH;
    EXPECT_EQ(lock->geometry(), QRect(x, 30 + c.spacingV, 16, 16));
}

// The button lies at the right for only two pairs: a left title in a left-to-right layout and a
// right title in a right-to-left one. A centred title gives the left end in both directions.
INSTANTIATE_TEST_SUITE_P(
    Table, LockPosition,
    testing::Values(PositionCase{Qt::LeftToRight, Qt::AlignLeft, 10, 0, true},
                    PositionCase{Qt::LeftToRight, Qt::AlignHCenter, 10, 0, false},
                    PositionCase{Qt::LeftToRight, Qt::AlignRight, 10, 0, false},
                    PositionCase{Qt::RightToLeft, Qt::AlignLeft, 10, 0, false},
                    PositionCase{Qt::RightToLeft, Qt::AlignHCenter, 10, 0, false},
                    PositionCase{Qt::RightToLeft, Qt::AlignRight, 10, 0, true},
                    PositionCase{Qt::LeftToRight, Qt::AlignLeft, 4, 5, true},
                    PositionCase{Qt::LeftToRight, Qt::AlignHCenter, 4, 5, false},
                    PositionCase{Qt::RightToLeft, Qt::AlignRight, 0, 7, true}));

TEST(LockingGroupBox, ResizeKeepsTheDistanceToTheRightEdge)
{
    QWidget parent;
    auto* box = new QLockingGroupBox(&parent);
    box->setGeometry(0, 0, 200, 100);
    parent.show();
    QPushButton* lock = LockOf(*box);
    // QRect::right() is one less than x + width for both rectangles, so the difference is the bare
    // spacing: 199 - 189 = 10, and after the resize 299 - 289 = 10.
    EXPECT_EQ(box->geometry().right() - lock->geometry().right(), 10);
    box->resize(300, 80);
    EXPECT_EQ(box->geometry().right() - lock->geometry().right(), 10);
}

TEST(LockingGroupBox, SameSpacingMovesNothingAndSaysNothing)
{
    QWidget parent;
    auto* box = new QLockingGroupBox(&parent);
    box->setGeometry(0, 0, 200, 100);
    parent.show();
    QSignalSpy spy(box, &QLockingGroupBox::LockingSpacingVChanged);
    box->SetLockingSpacingV(5);
    EXPECT_EQ(LockOf(*box)->y(), 5);
    // The vertical spacing starts at 0, so the first call was a change and this one is not.
    box->SetLockingSpacingV(5);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(LockOf(*box)->y(), 5);
}

TEST(LockingGroupBox, LockingSizeIsCutToSixteen)
{
    QWidget parent;
    auto* box = new QLockingGroupBox(&parent);
    EXPECT_EQ(box->GetLockingSize(), QSize(16, 16));
    // Asks for more than the maximum size allows; the getter has to report the size the button
    // really has, not the one asked for.
    box->SetLockingSize(QSize(24, 24));
    EXPECT_EQ(box->GetLockingSize(), QSize(16, 16));
    EXPECT_EQ(box->property("LockingSize").toSize(), QSize(16, 16));
}

TEST(LockingGroupBox, ClickTogglesAndSignalsOncePerClick)
{
    QWidget parent;
    auto* box = new QLockingGroupBox(&parent);
    box->setGeometry(0, 0, 200, 100);
    parent.show();
    QSignalSpy state(box, &QLockingGroupBox::LockingCheckStateChanged);
    QSignalSpy clicked(box, &QLockingGroupBox::LockingClicked);
    // The lock starts out checked, so the first click opens it and the second closes it again.
    EXPECT_TRUE(box->GetLockingCheckState());
    QTest::mouseClick(LockOf(*box), Qt::LeftButton);
    EXPECT_FALSE(box->GetLockingCheckState());
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(LockOf(*box), Qt::LeftButton);
    EXPECT_TRUE(box->GetLockingCheckState());
    EXPECT_EQ(state.count(), 2);
    EXPECT_EQ(clicked.count(), 2);
    // A change by the program is a state change, not a click.
    box->SetLockingCheckState(false);
    EXPECT_EQ(state.count(), 3);
    EXPECT_EQ(clicked.count(), 2);
}

// One row of the focus table: how the focus reaches the box, the state of box and lock, and
// whether the lock should end up with the focus.
struct FocusCase
{
    Qt::FocusReason reason;
    bool boxCheckable;
    bool lockEnabled;
    bool lockGetsFocus;
};

class LockFocus : public testing::TestWithParam<FocusCase>
{
};

TEST_P(LockFocus, FocusInEvent)
{
    const FocusCase c = GetParam();
    QWidget window;
    // The line edits before, inside and after the box give the focus somewhere to go when the box
    // hands it on.
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLineEdit(&window));
    auto* box = new QLockingGroupBox(&window);
    box->setCheckable(c.boxCheckable);
    (new QHBoxLayout(box))->addWidget(new QLineEdit(box));
    layout->addWidget(box);
    layout->addWidget(new QLineEdit(&window));
    box->SetLockingEnabled(c.lockEnabled);
    window.show();

    // Sending the event directly lets the row choose the reason and needs no active window.
    QFocusEvent focusIn(QEvent::FocusIn, c.reason);
    QApplication::sendEvent(box, &focusIn);
    // The window remembers its focus widget even while inactive, whereas
    // QApplication::focusWidget() would be null then.
    EXPECT_EQ(window.focusWidget() == LockOf(*box), c.lockGetsFocus);
}

// Tab stops at a usable lock only if the box is not checkable, Backtab in both cases. A disabled
// lock is passed over, and a focus change for another reason leaves the lock alone.
INSTANTIATE_TEST_SUITE_P(Table, LockFocus,
                         testing::Values(FocusCase{Qt::TabFocusReason, false, true, true},
                                         FocusCase{Qt::TabFocusReason, false, false, false},
                                         FocusCase{Qt::TabFocusReason, true, true, false},
                                         FocusCase{Qt::TabFocusReason, true, false, false},
                                         FocusCase{Qt::BacktabFocusReason, false, true, true},
                                         FocusCase{Qt::BacktabFocusReason, true, true, true},
                                         FocusCase{Qt::BacktabFocusReason, false, false, false},
                                         FocusCase{Qt::OtherFocusReason, false, true, false}));

TEST(LockingGroupBox, AnUncheckedBoxKeepsItsLockUsable)
{
    QWidget parent;
    auto* box = new QLockingGroupBox(&parent);
    auto* inside = new QLineEdit(box);
    box->setCheckable(true);
    box->setChecked(false);
    // Proves that the box did disable its own children, so the lock is spared because it is not
    // one of them.
    EXPECT_FALSE(inside->isEnabled());
    EXPECT_TRUE(LockOf(*box)->isEnabled());
}

TEST(LockingGroupBox, WithoutParentTheLockIsTheBoxsChild)
{
    QLockingGroupBox box;
    box.resize(200, 100);
    QPushButton* lock = LockOf(box);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->parentWidget(), &box);
    EXPECT_FALSE(lock->isWindow());
    box.show();
    EXPECT_TRUE(lock->isVisible());
    // In the box's own coordinates the origin is (0, 0), which gives x = 174.
    EXPECT_EQ(lock->pos(), QPoint(200 - 16 - 10, 0));
}

TEST(LockingGroupBox, DeletingTheBoxRemovesTheLock)
{
    QWidget parent;
    auto* box = new QLockingGroupBox(&parent);
    // A guarded pointer, since a plain one could not tell after the deletion whether the button is
    // gone.
    QPointer<QPushButton> lock = LockOf(*box);
    ASSERT_FALSE(lock.isNull());
    delete box;
    EXPECT_TRUE(lock.isNull());
    EXPECT_TRUE(parent.findChildren<QPushButton*>().isEmpty());
}

TEST(LockingGroupBox, ParentDeletingTheLockFirstIsSafe)
{
    auto parent = std::make_unique<QWidget>();
    auto* box = new QLockingGroupBox(parent.get());
    delete LockOf(*box);
    // With no button left the state reads as unchecked, although the lock started out checked.
    EXPECT_FALSE(box->GetLockingCheckState());
    // The spacing signal still runs UpdateLocking(), which has to notice that there is nothing to
    // place.
    box->SetLockingSpacingH(3);
    box->resize(50, 50);
    // Deletes the box as well, whose destructor then meets a null button pointer.
    parent.reset();
}

TEST(LockingGroupBox, HideAndShowFollowTheBox)
{
    QWidget parent;
    auto* box = new QLockingGroupBox(&parent);
    parent.show();
    QPushButton* lock = LockOf(*box);
    EXPECT_TRUE(lock->isVisible());
    box->hide();
    // As a sibling the button would stay on the page if the box did not hide it.
    EXPECT_FALSE(lock->isVisible());
    box->show();
    EXPECT_TRUE(lock->isVisible());

    // The box's own setting wins over the box being shown.
    box->SetIsLockingVisible(false);
    box->hide();
    box->show();
    EXPECT_FALSE(lock->isVisible());
    box->SetIsLockingVisible(true);
    EXPECT_TRUE(lock->isVisible());
}

TEST(LockingGroupBox, ABoxHiddenBeforeThePageIsShownHidesItsLock)
{
    QWidget parent;
    auto* box = new QLockingGroupBox(&parent);
    // Hidden while the page itself is not visible: the lock has to learn of it now, or
    // parent.show() would bring it up without its box.
    box->hide();
    parent.show();
    EXPECT_FALSE(LockOf(*box)->isVisible());
    // The getter reports the setting, which hiding the box does not change.
    EXPECT_TRUE(box->GetIsLockingVisible());
}

TEST(LockingGroupBox, MoveFollowsWithoutAPaint)
{
    QWidget parent;
    auto* box = new QLockingGroupBox(&parent);
    box->setGeometry(0, 0, 200, 100);
    parent.show();
    // No event loop runs between this line and the check, so the button can only have followed
    // through moveEvent(), at x = 50 + 200 - 16 - 10 = 224.
    box->move(50, 60);
    EXPECT_EQ(LockOf(*box)->pos(), QPoint(50 + 200 - 16 - 10, 60));
}

TEST(LockingGroupBox, ReparentingIntoATabPageFollows)
{
    QWidget old;
    auto* box = new QLockingGroupBox(&old);
    QTabWidget tabs;
    auto* page = new QWidget;
    (new QVBoxLayout(page))->addWidget(box);
    tabs.addTab(page, QStringLiteral("Page"));
    tabs.resize(300, 200);
    tabs.show();
    // Lets the layout give the box its final geometry before positions are compared.
    QApplication::processEvents();

    // The button must have left the old parent together with the box.
    EXPECT_TRUE(old.findChildren<QPushButton*>().isEmpty());
    QPushButton* lock = LockOf(*box);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->parentWidget(), page);
    EXPECT_TRUE(lock->isVisible());
    // The layout decides where the box lies, so the expected position is taken from the box
    // itself.
    EXPECT_EQ(lock->pos(), QPoint(box->x() + box->width() - 16 - 10, box->y()));
}

TEST(LockingGroupBox, ReparentingIntoAScrollAreaFollows)
{
    // Starts without a parent, so here the button has to move out of the box and become its
    // sibling on the viewport.
    auto* box = new QLockingGroupBox;
    box->resize(200, 100);
    QScrollArea area;
    area.setWidget(box);
    area.resize(300, 200);
    area.show();
    QApplication::processEvents();

    QPushButton* lock = LockOf(*box);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->parentWidget(), area.viewport());
    EXPECT_TRUE(lock->isVisible());
    EXPECT_EQ(lock->pos(), QPoint(box->x() + box->width() - 16 - 10, box->y()));
    // Above the box it lies on.
    const auto siblings = area.viewport()->children();
    // Among siblings a later place in the list of children means higher in the stack, and raise()
    // moves a widget to the end.
    EXPECT_GT(siblings.indexOf(lock), siblings.indexOf(box));
}

TEST(LockingGroupBox, ReadsBeforeShowReportWhatWasSet)
{
    QWidget page;
    auto* box = new QLockingGroupBox(&page);
    // A getter built on isVisible() would give false here, as the page has not been shown.
    EXPECT_TRUE(box->property("IsLockingVisible").toBool());
    EXPECT_TRUE(box->property("LockingEnabled").toBool());
    box->SetLockingEnabled(false);
    EXPECT_FALSE(box->property("LockingEnabled").toBool());
    box->SetIsLockingVisible(false);
    EXPECT_FALSE(box->property("IsLockingVisible").toBool());
    box->SetIsLockingVisible(true);
    EXPECT_TRUE(box->property("IsLockingVisible").toBool());
}

// A property, a value to set and the signal that should announce it, kept as text because one
// table holds signals for all the properties.
struct NotifyCase
{
    const char* property;
    QVariant value;
    const char* signal;
};

TEST(LockingGroupBox, EverySetterSignalsOncePerChange)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    // Each value has to differ from the box's starting state, or the first write would emit
    // nothing: the lock starts visible, enabled, checked, without icon or tool tip, 16 x 16, with
    // spacings 10 and 0 and a pointing hand cursor.
    const NotifyCase cases[] = {
        {"IsLockingVisible", false, SIGNAL(IsLockingVisibleChanged())},
        {"LockingEnabled", false, SIGNAL(LockingEnabledChanged())},
        {"LockingCheckState", false, SIGNAL(LockingCheckStateChanged())},
        {"LockingIcon", QVariant::fromValue(QIcon(pixmap)), SIGNAL(LockingIconChanged())},
        {"LockingSize", QSize(12, 12), SIGNAL(LockingSizeChanged())},
        {"LockingSpacingH", 4, SIGNAL(LockingSpacingHChanged())},
        {"LockingSpacingV", 5, SIGNAL(LockingSpacingVChanged())},
        {"LockingCursor", QVariant::fromValue(QCursor(Qt::CrossCursor)),
         SIGNAL(LockingCursorChanged())},
        {"LockingToolTip", QStringLiteral("Lock"), SIGNAL(LockingToolTipChanged())},
    };
    QWidget page;
    auto* box = new QLockingGroupBox(&page);
    for (const NotifyCase& c : cases) {
        SCOPED_TRACE(c.property);
        QSignalSpy spy(box, c.signal);
        // setProperty() returns false for a name that is not declared, so a misspelt property
        // fails here and does not just become a dynamic one.
        ASSERT_TRUE(box->setProperty(c.property, c.value));
        EXPECT_EQ(spy.count(), 1);
        // The same variant again: its icon shares the cache key of the one just set, so the setter
        // sees no change.
        ASSERT_TRUE(box->setProperty(c.property, c.value));
        EXPECT_EQ(spy.count(), 1);
    }
}

} // namespace

namespace {

// The keyboard walk of a page: the lock comes between the widget before the
// box and the box's content, in both directions, and nothing traps the focus.
TEST(LockingGroupBox, TabAndBacktabWalkThroughTheLock)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    before->setObjectName("before");
    layout->addWidget(before);
    // Widgets join the tab order as they are created. The box makes its lock in its constructor,
    // so creating the box after the first line edit and before the inner one puts the lock between
    // them.
    auto* box = new QLockingGroupBox(&window);
    auto* inside = new QLineEdit(box);
    inside->setObjectName("inside");
    (new QHBoxLayout(box))->addWidget(inside);
    layout->addWidget(box);
    auto* after = new QLineEdit(&window);
    after->setObjectName("after");
    layout->addWidget(after);
    LockOf(*box)->setObjectName("lock");
    window.show();
    window.activateWindow();
    // Only an active window has an application focus widget, and the key clicks below are sent to
    // that widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "none");
    }
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        seen << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "none");
    }
    // Four Tabs from the first line edit reach lock, inside and after, then wrap round to before.
    // Four Backtabs wrap to after at once and come back through inside and lock. A box that kept
    // the focus itself would show up here as an empty name.
    EXPECT_EQ(seen.join(','), QStringLiteral("lock,inside,after,before,after,inside,lock,before"));
}

} // namespace
