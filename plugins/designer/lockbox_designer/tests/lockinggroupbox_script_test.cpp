// What page scripts see of the box: the getters and setters are slots that a
// script calls by name, reads before the page is shown report what was set,
// and the notify signals reach script functions.
#include "lockinggroupbox.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScriptEngine>
#include <QTest>

namespace {

TEST(LockingGroupBoxScript, SlotsPropertiesAndSignals)
{
    QWidget page;
    auto* box = new QLockingGroupBox(&page);
    box->setGeometry(0, 0, 200, 100);
    QScriptEngine engine;
    engine.globalObject().setProperty("box", engine.newQObject(box));
    const auto run = [&](const char* script) {
        const QScriptValue result = engine.evaluate(QString::fromLatin1(script));
        EXPECT_FALSE(engine.hasUncaughtException())
            << script << ": " << result.toString().toStdString();
        return result;
    };

    // Before the page is shown.
    EXPECT_TRUE(run("box.GetIsLockingVisible()").toBool());
    EXPECT_TRUE(run("box.IsLockingVisible").toBool());
    EXPECT_FALSE(run("box.SetLockingEnabled(false); box.GetLockingEnabled()").toBool());
    EXPECT_TRUE(run("box.LockingEnabled = true; box.LockingEnabled").toBool());
    EXPECT_EQ(run("box.SetLockingSpacingH(4); box.GetLockingSpacingH()").toInt32(), 4);
    EXPECT_TRUE(run("box.GetLocingIcon").isFunction());

    run("var changes = 0, clicks = 0;"
        "box.LockingCheckStateChanged.connect(function() { ++changes; });"
        "box.LockingClicked.connect(function() { ++clicks; });");
    page.show();
    QTest::mouseClick(page.findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_EQ(run("changes").toInt32(), 1);
    EXPECT_EQ(run("clicks").toInt32(), 1);
    EXPECT_FALSE(run("box.LockingCheckState").toBool());
    run("box.SetLockingCheckState(true)");
    EXPECT_EQ(run("changes").toInt32(), 2);
    EXPECT_EQ(run("clicks").toInt32(), 1);
}

} // namespace
