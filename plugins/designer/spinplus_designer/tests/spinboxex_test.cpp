/*
 * Sends key events to a QSpinBoxEx and checks both the number it holds and the text its editor
 * shows. Each test builds a SpinFixture, which leaves the box shown with the cursor behind the
 * last digit, so that a key acts there unless the test selects the text first.
 */
#include "spinboxex.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace {

QLineEdit* EditorOf(QSpinBoxEx& box)
{
    // lineEdit() is protected in QAbstractSpinBox, so the editor is looked up as a child.
    return box.findChild<QLineEdit*>();
}

// A spin box of 0 ... 100000 showing `value`, with the cursor at the end.
struct SpinFixture
{
    explicit SpinFixture(int value, const QLocale& locale = QLocale(QLocale::English))
    {
        box.setLocale(locale);
        // The range comes before the value: the default maximum of 99 would cut 1234 down to 99.
        box.setRange(0, 100000);
        box.setGroupSeparatorShown(true);
        box.setValue(value);
        box.show();
        EditorOf(box)->end(false);
    }
    QString Shown() { return EditorOf(box)->text(); }
    QSpinBoxEx box;
};

TEST(SpinBoxEx, DeletingAllDigitsPutsTheValueBack)
{
    SpinFixture f(75);
    QTest::keyClick(&f.box, Qt::Key_Backspace);
    EXPECT_EQ(f.Shown(), QStringLiteral("7"));
    // This empties the editor, which is no number, so the last value, 7, is written back.
    QTest::keyClick(&f.box, Qt::Key_Backspace);
    EXPECT_EQ(f.Shown(), QStringLiteral("7"));
    EXPECT_EQ(f.box.value(), 7);

    SpinFixture g(75);
    EditorOf(g.box)->selectAll();
    QTest::keyClick(&g.box, Qt::Key_Delete);
    EXPECT_EQ(g.Shown(), QStringLiteral("75"));
    EXPECT_EQ(g.box.value(), 75);
}

TEST(SpinBoxEx, TypingOverTheSelection)
{
    SpinFixture f(75);
    EditorOf(f.box)->selectAll();
    QTest::keyClick(&f.box, Qt::Key_7);
    EXPECT_EQ(f.box.value(), 7);
    EXPECT_EQ(f.Shown(), QStringLiteral("7"));
}

TEST(SpinBoxEx, TheGroupSeparatorCannotBeTyped)
{
    const struct
    {
        const char* locale;
        QChar separator;
    } cases[] = {{"en_US", QLatin1Char(',')}, {"ru_RU", QChar(0x00a0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        SpinFixture f(1234, QLocale(QString::fromLatin1(c.locale)));
        ASSERT_EQ(f.box.locale().groupSeparator(), c.separator);
        const QString before = f.Shown();
        // The key code is the separator's own code point, because keyPressEvent compares key() and
        // not the text.
        QKeyEvent press(QEvent::KeyPress, c.separator.unicode(), Qt::NoModifier,
                        QString(c.separator));
        QApplication::sendEvent(&f.box, &press);
        EXPECT_EQ(f.Shown(), before);
        EXPECT_EQ(f.box.value(), 1234);
        // Digits work as in any spin box.
        EditorOf(f.box)->selectAll();
        QTest::keyClicks(&f.box, QStringLiteral("56"));
        EXPECT_EQ(f.box.value(), 56);
    }
}

} // namespace
