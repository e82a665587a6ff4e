#include "pushlineedit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleOptionToolButton>
#include <QTest>

#include <vector>

namespace {

QPixmap Square(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::darkBlue);
    return pixmap;
}

// Records every tool-button label the edit draws.
class RecordingStyle : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ToolButtonLabel) {
            const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
            if (button)
                labels.push_back(*button);
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable std::vector<QStyleOptionToolButton> labels;
};

// A 200 x 30 edit with text, a 16 x 16 text pixmap and the default margin 8.
struct EditFixture
{
    explicit EditFixture(QPushLineEdit::PixmapAlignment alignment = QPushLineEdit::AlignLeft,
                         Qt::LayoutDirection direction = Qt::LeftToRight)
    {
        edit.setLayoutDirection(direction);
        edit.resize(200, 30);
        edit.SetTextPixmap(Square(16));
        edit.SetButtonAlignment(alignment);
        edit.setText(QStringLiteral("text"));
    }
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(&edit, button, Qt::NoModifier, at);
        QTest::mouseRelease(&edit, button, Qt::NoModifier, at);
    }
    void Move(QPoint at, Qt::MouseButtons held = Qt::NoButton)
    {
        QMouseEvent move(QEvent::MouseMove, at, edit.mapToGlobal(at), Qt::NoButton, held,
                         Qt::NoModifier);
        QApplication::sendEvent(&edit, &move);
    }
    QPushLineEdit edit;
};

struct GeometryCase
{
    QPushLineEdit::PixmapAlignment alignment;
    Qt::LayoutDirection direction;
    int buttonX;
    int leftMargin;
    int rightMargin;
};

class ButtonGeometry : public testing::TestWithParam<GeometryCase>
{
};

TEST_P(ButtonGeometry, ButtonAndTextMargins)
{
    const GeometryCase c = GetParam();
    EditFixture f(c.alignment, c.direction);
    RecordingStyle style;
    f.edit.setStyle(&style);
    f.edit.grab();
    ASSERT_FALSE(style.labels.empty());
    EXPECT_EQ(style.labels.back().rect, QRect(c.buttonX, (30 - 16) / 2, 16, 16));
    EXPECT_EQ(f.edit.textMargins(), QMargins(c.leftMargin, 0, c.rightMargin, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ButtonGeometry,
    testing::Values(GeometryCase{QPushLineEdit::AlignLeft, Qt::LeftToRight, 8, 24, 0},
                    GeometryCase{QPushLineEdit::AlignRight, Qt::LeftToRight, 176, 0, 24},
                    GeometryCase{QPushLineEdit::AlignLeft, Qt::RightToLeft, 176, 0, 24},
                    GeometryCase{QPushLineEdit::AlignRight, Qt::RightToLeft, 8, 24, 0}));

TEST(PushLineEdit, SwitchingToRightToLeftMovesTheMargin)
{
    EditFixture f;
    ASSERT_EQ(f.edit.textMargins(), QMargins(24, 0, 0, 0));
    f.edit.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(f.edit.textMargins(), QMargins(0, 0, 24, 0));
    f.edit.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(f.edit.textMargins(), QMargins(24, 0, 0, 0));
}

TEST(PushLineEdit, SavedMarginsAreTheBase)
{
    QPushLineEdit edit;
    EXPECT_EQ(edit.textMargins(), QMargins());
    edit.SetEmptyPixmap(Square(10));
    EXPECT_EQ(edit.textMargins(), QMargins(18, 0, 0, 0));
    edit.setText(QStringLiteral("x"));
    // No text pixmap: only the button margin.
    EXPECT_EQ(edit.textMargins(), QMargins(8, 0, 0, 0));
}

struct ClickCase
{
    const char* what;
    QPoint at;
    Qt::MouseButton button;
    bool withText;
    int clicks;
};

TEST(PushLineEdit, ClickTable)
{
    // The button lies at (8, 7) to (23, 22).
    const ClickCase cases[] = {
        {"centre", {15, 15}, Qt::LeftButton, true, 1},
        {"left column", {8, 15}, Qt::LeftButton, true, 1},
        {"right column", {23, 15}, Qt::LeftButton, true, 1},
        {"top row", {15, 7}, Qt::LeftButton, true, 0},
        {"bottom row", {15, 22}, Qt::LeftButton, true, 0},
        {"left of it", {7, 15}, Qt::LeftButton, true, 0},
        {"right button", {15, 15}, Qt::RightButton, true, 0},
        {"empty text", {15, 15}, Qt::LeftButton, false, 0},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.what);
        EditFixture f;
        f.edit.SetEmptyPixmap(Square(16));
        if (!c.withText)
            f.edit.clear();
        f.edit.setCursorPosition(2);
        QSignalSpy clicked(&f.edit, &QPushLineEdit::Clicked);
        QTest::mousePress(&f.edit, c.button, Qt::NoModifier, c.at);
        EXPECT_EQ(clicked.count(), c.clicks);
        if (c.clicks) {
            // The edit itself never saw the press.
            EXPECT_EQ(f.edit.cursorPosition(), 2);
            EXPECT_FALSE(f.edit.hasSelectedText());
        }
        QTest::mouseRelease(&f.edit, c.button, Qt::NoModifier, c.at);
    }
}

TEST(PushLineEdit, PressOnAnEmptyEditWithoutPixmapPlacesTheTextCursor)
{
    QPushLineEdit edit;
    edit.resize(200, 30);
    QSignalSpy clicked(&edit, &QPushLineEdit::Clicked);
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, 15));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(edit.cursorPosition(), 0);
}

TEST(PushLineEdit, CursorFollowsTheButton)
{
    EditFixture f;
    const Qt::CursorShape own = f.edit.cursor().shape();
    f.Move({15, 15});
    EXPECT_EQ(f.edit.cursor().shape(), Qt::PointingHandCursor);
    f.Move({100, 15});
    EXPECT_EQ(f.edit.cursor().shape(), own);

    // A new button cursor takes effect at the next move over the button.
    f.edit.SetButtonCursor(QCursor(Qt::CrossCursor));
    f.Move({15, 15});
    EXPECT_EQ(f.edit.cursor().shape(), Qt::CrossCursor);
    f.Move({100, 15});
    EXPECT_EQ(f.edit.cursor().shape(), own);

    // Over the button of an empty edit: the arrow.
    f.edit.SetEmptyPixmap(Square(16));
    f.edit.clear();
    f.Move({15, 15});
    EXPECT_EQ(f.edit.cursor().shape(), Qt::ArrowCursor);
    f.Move({100, 15});
    EXPECT_EQ(f.edit.cursor().shape(), own);
}

TEST(PushLineEdit, SunkenWhilePressedAndDisabledWithoutEnabledState)
{
    EditFixture f;
    RecordingStyle style;
    f.edit.setStyle(&style);
    const auto lastState = [&] {
        style.labels.clear();
        f.edit.grab();
        return style.labels.empty() ? QStyle::State(QStyle::State_None) : style.labels.back().state;
    };
    EXPECT_TRUE(lastState() & QStyle::State_Enabled);
    EXPECT_FALSE(lastState() & QStyle::State_Sunken);

    QTest::mousePress(&f.edit, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    EXPECT_TRUE(lastState() & QStyle::State_Sunken);
    QTest::mouseRelease(&f.edit, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    EXPECT_FALSE(lastState() & QStyle::State_Sunken);

    // A move over the button with the left button held presses it; a move
    // away lets it up.
    f.Move({15, 15}, Qt::LeftButton);
    EXPECT_TRUE(lastState() & QStyle::State_Sunken);
    f.Move({100, 15}, Qt::LeftButton);
    EXPECT_FALSE(lastState() & QStyle::State_Sunken);

    f.edit.setEnabled(false);
    EXPECT_FALSE(lastState() & QStyle::State_Enabled);
}

TEST(PushLineEdit, NotifySignals)
{
    QPushLineEdit edit;
    QSignalSpy margin(&edit, &QPushLineEdit::ButtonMarginChanged);
    QSignalSpy empty(&edit, &QPushLineEdit::EmptyPixmapChanged);
    QSignalSpy alignment(&edit, &QPushLineEdit::ButtonAlignmentChanged);
    QSignalSpy cursor(&edit, &QPushLineEdit::ButtonCursorChanged);
    edit.SetButtonMargin(4);
    edit.SetButtonMargin(4);
    const QPixmap pixmap = Square(16);
    edit.SetEmptyPixmap(pixmap);
    edit.SetEmptyPixmap(pixmap);
    edit.SetButtonAlignment(QPushLineEdit::AlignRight);
    edit.SetButtonAlignment(QPushLineEdit::AlignRight);
    edit.SetButtonCursor(QCursor(Qt::CrossCursor));
    edit.SetButtonCursor(QCursor(Qt::CrossCursor));
    EXPECT_EQ(margin.count(), 1);
    EXPECT_EQ(empty.count(), 2);
    EXPECT_EQ(alignment.count(), 1);
    EXPECT_EQ(cursor.count(), 2);
    // Scripts and forms set the alignment by name.
    EXPECT_TRUE(edit.setProperty("ButtonAlignment", QStringLiteral("AlignLeft")));
    EXPECT_EQ(edit.GetButtonAlignment(), QPushLineEdit::AlignLeft);
}

} // namespace
