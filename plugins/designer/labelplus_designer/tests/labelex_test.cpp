/*
 * Checks that QLabelEx keeps its full text apart from the text on display, and that tool tip, size
 * hint, notify signals, clicks and movie follow from its settings. The tests build labels of their
 * own and never call show(), so what they see comes from the setters, from events sent by hand or,
 * in one test, from a grab(). Expected texts are worked out with the label's own font metrics,
 * which keeps the tests independent of the font.
 */
#include "labelex.h"
#include "skin_images.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QMovie>
#include <QSignalSpy>
#include <QTest>

namespace {

// Has to be wider than the 100 pixel labels below, as several tests rely on its being shortened
// there.
const QString kLong = QStringLiteral("A rather long virtual machine name that cannot fit");

QUrl Spinner()
{
    // The directory macro has to expand to a string literal, since it is joined with the slash at
    // compile time.
    return QUrl(QStringLiteral(VZM_DESIGNER_IMAGES_DIR "/") +
                QLatin1String(vzm::designer::kLoadingAnimation));
}

// One row of ElideTable: the settings of a label 100 pixels wide and the width its text should be
// cut to.
struct ElideCase
{
    const char* what;
    Qt::TextElideMode mode;
    int margin;
    bool wordWrap;
    int elideWidth; // 0: the full text is shown
};

TEST(LabelEx, ElideTable)
{
    // The expected width is 102 less the margin on both sides: 102 with no margin, 102 - 2 * 5 =
    // 92 with a margin of 5. ElideNone and word wrap both leave the text whole.
    const ElideCase cases[] = {
        {"right", Qt::ElideRight, 0, false, 102},  {"middle", Qt::ElideMiddle, 0, false, 102},
        {"margin", Qt::ElideLeft, 5, false, 92},   {"none", Qt::ElideNone, 0, false, 0},
        {"word wrap", Qt::ElideRight, 0, true, 0},
    };
    for (const ElideCase& c : cases) {
        SCOPED_TRACE(c.what);
        QLabelEx label;
        label.resize(100, 20);
        label.setMargin(c.margin);
        label.setWordWrap(c.wordWrap);
        label.SetElide(c.mode);
        label.setText(kLong);
        const QString expected =
            c.elideWidth ? label.fontMetrics().elidedText(kLong, c.mode, c.elideWidth) : kLong;
        EXPECT_EQ(label.visibleText(), expected);
        EXPECT_EQ(label.text(), kLong);
        // Reads through the meta-object, where the text property of QLabelEx has to win over the
        // one of QLabel.
        EXPECT_EQ(label.property("text").toString(), kLong);
        // The empty paragraph in front makes Qt take the tip as rich text. kLong has nothing to
        // escape, so it follows unchanged; a text shown whole has no tip.
        EXPECT_EQ(label.toolTip(), c.elideWidth ? QStringLiteral("<p></p>") + kLong : QString());
    }
}

TEST(LabelEx, GrowingUntilTheTextFitsShowsItWhole)
{
    QLabelEx label;
    label.resize(100, 20);
    label.setText(kLong);
    // Without a shortened text to start from, the rest of the test would prove nothing.
    ASSERT_NE(label.visibleText(), kLong);
    label.resize(label.fontMetrics().horizontalAdvance(kLong) + 10, 20);
    // A label that is not shown has its resize event held back; grab() delivers it and paints the
    // label.
    label.grab();
    EXPECT_EQ(label.visibleText(), kLong);
    EXPECT_TRUE(label.toolTip().isEmpty());
}

// Since the tip is rich text, a name holding markup would be rendered as such unless its angle
// brackets, ampersands and quotes are turned into entities.
TEST(LabelEx, ToolTipShowsNamesLiterally)
{
    const struct
    {
        QString name;
        QString tip;
    } cases[] = {
        {QStringLiteral("<b>vm</b> & more of a long name here"),
         QStringLiteral("<p></p>&lt;b&gt;vm&lt;/b&gt; &amp; more of a long name here")},
        {QStringLiteral("<img src=\"/etc/passwd\"> host name of the server"),
         QStringLiteral("<p></p>&lt;img src=&quot;/etc/passwd&quot;&gt; host name of the server")},
        {QStringLiteral("plain server name that is long"),
         QStringLiteral("<p></p>plain server name that is long")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QLabelEx label;
        // Narrow enough to shorten each of the names, as a text that fits would have no tip to
        // compare.
        label.resize(40, 20);
        label.setText(c.name);
        EXPECT_EQ(label.toolTip(), c.tip);
    }
}

TEST(LabelEx, SizeHints)
{
    QLabelEx label;
    QLabel plain;
    EXPECT_EQ(label.sizeHint(), plain.sizeHint());

    label.setWordWrap(true);
    label.setText(kLong);
    plain.setText(kLong);
    // The plain label has no word wrap, so the hints agree only if the wrap is left out of the
    // measuring.
    EXPECT_EQ(label.sizeHint(), plain.sizeHint());
    // Measuring without wrap must not leave the label's own setting switched off.
    EXPECT_TRUE(label.wordWrap());

    // The wrap switched on after the text, and a text changed under it.
    QLabelEx later;
    later.setText(kLong);
    later.setWordWrap(true);
    EXPECT_EQ(later.sizeHint(), plain.sizeHint());
    // A hint kept from the long text would now be too wide.
    later.setText(QStringLiteral("short"));
    plain.setText(QStringLiteral("short"));
    EXPECT_EQ(later.sizeHint(), plain.sizeHint());
    EXPECT_TRUE(later.wordWrap());
}

TEST(LabelEx, NotifyOncePerChange)
{
    QLabelEx label;
    QSignalSpy text(&label, &QLabelEx::textChanged);
    QSignalSpy elide(&label, &QLabelEx::ElideChanged);
    QSignalSpy image(&label, &QLabelEx::AnimatedImageChanged);
    label.setText(QStringLiteral("a"));
    label.setText(QStringLiteral("a"));
    label.SetElide(Qt::ElideLeft);
    label.SetElide(Qt::ElideLeft);
    label.SetAnimatedImage(Spinner());
    // A second, equal QUrl object: the setter has to compare by value.
    label.SetAnimatedImage(Spinner());
    EXPECT_EQ(text.count(), 1);
    EXPECT_EQ(elide.count(), 1);
    EXPECT_EQ(image.count(), 1);
}

TEST(LabelEx, ClickedTable)
{
    // The label covers x 0 to 99 and y 0 to 19. Column 0 and row 0 count as outside, the last
    // pixel (99, 19) as inside and x = 100 as outside. The corner (0, 0) cannot be a row, because
    // mouseClick() takes a null point as the centre of the widget.
    const struct
    {
        QPoint at;
        Qt::MouseButton button;
        int clicks;
    } cases[] = {
        {{50, 10}, Qt::LeftButton, 1},  {{0, 10}, Qt::LeftButton, 0},
        {{50, 0}, Qt::LeftButton, 0},   {{99, 19}, Qt::LeftButton, 1},
        {{100, 10}, Qt::LeftButton, 0}, {{50, 10}, Qt::RightButton, 0},
    };
    for (const auto& c : cases) {
        QLabelEx label;
        label.resize(100, 20);
        QSignalSpy clicked(&label, &QLabelEx::clicked);
        QTest::mouseClick(&label, c.button, Qt::NoModifier, c.at);
        EXPECT_EQ(clicked.count(), c.clicks) << c.at.x() << "," << c.at.y();
    }
}

TEST(LabelEx, MoviePlaysOnlyWhileTheTextIsEmpty)
{
    QLabelEx label;
    label.resize(100, 20);
    label.SetAnimatedImage(Spinner());
    // The guarded pointer turns null once the movie is deleted, which tells deletion from mere
    // removal from the label.
    QPointer<QMovie> first = label.movie();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isValid());
    EXPECT_EQ(first->state(), QMovie::Running);

    label.setText(QStringLiteral("loaded"));
    EXPECT_EQ(label.visibleText(), QStringLiteral("loaded"));
    EXPECT_EQ(label.movie(), nullptr);
    // Stopped and gone, not just taken off the label.
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(label.findChildren<QMovie*>().isEmpty());

    label.setText(QString());
    ASSERT_NE(label.movie(), nullptr);
    EXPECT_EQ(label.movie()->state(), QMovie::Running);

    // A status label cycles for ever; the movies do not pile up.
    for (int i = 0; i < 5; ++i) {
        label.setText(QStringLiteral("loaded"));
        label.setText(QString());
    }
    // Each round deletes one movie and makes another, so a single child remains.
    EXPECT_EQ(label.findChildren<QMovie*>().size(), 1);
}

TEST(LabelEx, NoMovieForATextItem)
{
    QLabelEx label;
    label.setText(QStringLiteral("text"));
    // The order is the reverse of the test above: an image set while there is a text must not even
    // create a movie.
    label.SetAnimatedImage(Spinner());
    EXPECT_EQ(label.movie(), nullptr);
    EXPECT_TRUE(label.findChildren<QMovie*>().isEmpty());
}

} // namespace
