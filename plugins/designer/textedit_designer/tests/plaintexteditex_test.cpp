/*
 * Types, pastes and undoes in a QPlainTextEditEx and compares the text that remains. The tests set
 * the pattern before the edits that it should judge. Text set by the program serves as a starting
 * point that the check leaves alone.
 */
#include "plaintexteditex.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

namespace {

struct TypingCase
{
    const char* pattern;
    const char* before;
    const char* typed;
    // The whole text expected at the end, not just the part that was added.
    const char* after;
};

TEST(PlainTextEditEx, TypingTable)
{
    const TypingCase cases[] = {
        {"\\d*", "12", "a", "12"},
        {"\\d*", "12", "34", "1234"},
        // Two letters of three are intermediate, so they are kept.
        {"[a-z]{3}", "", "ab", "ab"},
        {"[a-z]{3}", "", "abcd", "abc"},
        {"[A-Z]+", "", "Ab", "A"},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " + " << c.typed);
        QPlainTextEditEx edit;
        edit.setRegExpValidator(QString::fromLatin1(c.pattern));
        edit.setPlainText(QString::fromLatin1(c.before));
        // setPlainText leaves the cursor at the start, where "34" would give "3412" instead of
        // "1234".
        edit.moveCursor(QTextCursor::End);
        // Each key is an edit of its own, so only the offending one is lost: of "abcd" the edit
        // keeps "abc" and takes back the "d".
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.toPlainText(), QString::fromLatin1(c.after));
    }
}

TEST(PlainTextEditEx, APasteIsTakenBackWhole)
{
    QPlainTextEditEx edit;
    edit.setRegExpValidator(QStringLiteral("\\d*"));
    edit.setPlainText(QStringLiteral("12"));
    edit.moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QStringLiteral("345x6"));
    // The paste is one undo step, so the valid digits 345 go together with the "x".
    edit.paste();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("12"));
    QApplication::clipboard()->setText(QStringLiteral("3456"));
    edit.paste();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("123456"));
}

TEST(PlainTextEditEx, AnAcceptedChangeCannotBeUndone)
{
    QPlainTextEditEx edit;
    edit.setRegExpValidator(QStringLiteral("\\d*"));
    QTest::keyClicks(&edit, QStringLiteral("42"));
    // Each accepted key has emptied the history, so there is nothing to undo.
    edit.undo();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("42"));
}

TEST(PlainTextEditEx, TheDefaultAcceptsAnythingAndAProgramTextStays)
{
    QPlainTextEditEx edit;
    QTest::keyClicks(&edit, QStringLiteral("any text, 12"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("any text, 12"));
    edit.setRegExpValidator(QStringLiteral("\\d*"));
    // Not checked again when the pattern changes.
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("any text, 12"));
    edit.setPlainText(QStringLiteral("letters"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("letters"));
}

TEST(PlainTextEditEx, PatternPropertyAndSignal)
{
    QPlainTextEditEx edit;
    QSignalSpy changed(&edit, &QPlainTextEditEx::regExpValidatorChanged);
    // setProperty returns true only for a property declared with Q_PROPERTY; a misspelt name would
    // create a dynamic property and return false.
    EXPECT_TRUE(edit.setProperty("RegExpValidator", QStringLiteral("[0-9]+")));
    edit.setRegExpValidator(QStringLiteral("[0-9]+"));
    // The second call sets the pattern already in place and still counts.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(edit.property("RegExpValidator").toString(), QStringLiteral("[0-9]+"));
}

} // namespace
