/*
 * Runs scripts in a real QScriptEngine and checks both what they return and what was traced. The
 * fixture sends Qt's messages into a global list and gives the engine an exception agent, so a
 * test can count the records a script caused. The tests push contexts as nested C++ blocks, since
 * leaving a block is what pops the context. They cover name lookup through nested contexts, the
 * reporting of thrown and caught exceptions, and the repeated run of one text in different
 * contexts and engines.
 */
#include "framework/scriptengine/scoped_script_context.h"

#include <QCoreApplication>
#include <QScriptEngine>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using framework::scriptengine::ScopeScriptContext;
using framework::scriptengine::ScriptEngineAgent;
using framework::scriptengine::ScriptProcessing;

std::vector<std::pair<QtMsgType, std::string>> g_messages;
// Qt takes a plain function pointer as its handler, so the records go to a global rather than to
// the fixture.
void Record(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    g_messages.emplace_back(type, text.toStdString());
}

// The application that a script engine needs, made before the engine.
struct ApplicationGuard
{
    ApplicationGuard()
    {
        // QCoreApplication keeps referring to argc and argv for as long as it lives, so both are
        // static. The first fixture creates the application, and later ones find it and leave it
        // alone.
        static int argc = 1;
        static char name[] = "vzm_ui_core_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

class ScriptContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        m_previous = qInstallMessageHandler(Record);
        // The engine owns its agent, so the test doesn't delete it.
        engine.setAgent(new ScriptEngineAgent(&engine));
    }
    void TearDown() override { qInstallMessageHandler(m_previous); }

    QtMessageHandler m_previous = nullptr;
    // Members are built in the order they are declared: the application has to stand before the
    // engine.
    ApplicationGuard m_application;
    QScriptEngine engine;
};

TEST_F(ScriptContextTest, DottedNamesShareTheirFirstObject)
{
    ScopeScriptContext scope(engine);
    scope.SetProperty("global.Env.Name", QScriptValue("env"));
    // The second path must find the `global` object made by the first and add to it. A fresh
    // object here would lose Env, and the script below would fail instead of giving "env:7".
    scope.SetProperty("global.Meta", QScriptValue(7));
    EXPECT_EQ(ScriptProcessing(engine, "global.Env.Name + ':' + global.Meta").toString(), "env:7");
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages[0].first, QtDebugMsg);
    EXPECT_NE(g_messages[0].second.find("ScriptEngine: ScriptProcessing: "), std::string::npos);
}

TEST_F(ScriptContextTest, InnerContextsSeeAndHideOuterNames)
{
    {
        ScopeScriptContext outer(engine);
        outer.SetProperty("a", QScriptValue("outer"));
        outer.SetProperty("b", QScriptValue("outer b"));
        {
            ScopeScriptContext inner(engine);
            // This sets `a` on the inner activation object only. `b` isn't there, so its lookup
            // goes on along the prototype to the outer one.
            inner.SetProperty("a", QScriptValue("inner"));
            EXPECT_EQ(ScriptProcessing(engine, "a + '/' + b").toString(), "inner/outer b");
        }
        EXPECT_EQ(ScriptProcessing(engine, "a").toString(), "outer");
        // A `var` lands in the activation object of the current context, so it must vanish when
        // `outer` is popped.
        ScriptProcessing(engine, "var declared = 1;");
    }
    // `typeof` answers "undefined" for an unknown name, where reading the name directly would
    // throw a ReferenceError.
    EXPECT_EQ(ScriptProcessing(engine, "typeof a").toString(), "undefined");
    EXPECT_EQ(ScriptProcessing(engine, "typeof declared").toString(), "undefined");
}

TEST_F(ScriptContextTest, ThisObjectAndExceptionsAreReported)
{
    ScopeScriptContext scope(engine);
    QScriptValue self = engine.newObject();
    self.setProperty("name", "me");
    scope.setThisObject(self);
    EXPECT_EQ(ScriptProcessing(engine, "this.name").toString(), "me");

    g_messages.clear();
    const QScriptValue failed = ScriptProcessing(engine, "throw new Error('boom')");
    EXPECT_TRUE(failed.isError());
    size_t thrown = 0;
    // Each comparison adds 0 or 1, so the sum is the number of critical records that carry both
    // the prefix and the error's text.
    for (const auto& message : g_messages)
        thrown += message.first == QtCriticalMsg &&
                  message.second.find("exceptionThrow: ") != std::string::npos &&
                  message.second.find("boom") != std::string::npos;
    EXPECT_EQ(thrown, 1u);
    g_messages.clear();
    ScriptProcessing(engine, "try { throw 1; } catch (e) {}");
    size_t caught = 0;
    for (const auto& message : g_messages)
        caught += message.second.find("exceptionCatch: ") != std::string::npos;
    EXPECT_EQ(caught, 1u);
}

// A text is compiled once and run again: each run sees the names of its own
// context (and engine), a function made by one run keeps the names of that
// run, and a text that does not parse fails every time.
TEST_F(ScriptContextTest, ASnippetRunsAgainInTheContextOfEachRun)
{
    const QString reader = "(function(){ return name + '/' + this.kind; })";
    QScriptValue first;
    {
        ScopeScriptContext scope(engine);
        scope.SetProperty("name", QScriptValue("first"));
        QScriptValue self = engine.newObject();
        self.setProperty("kind", "a");
        scope.setThisObject(self);
        EXPECT_EQ(ScriptProcessing(engine, "name + '/' + this.kind").toString(), "first/a");
        // The function outlives its context: it keeps the activation object with name "first"
        // reachable after the pop.
        first = ScriptProcessing(engine, reader);
    }
    {
        ScopeScriptContext scope(engine);
        scope.SetProperty("name", QScriptValue("second"));
        QScriptValue self = engine.newObject();
        self.setProperty("kind", "b");
        scope.setThisObject(self);
        EXPECT_EQ(ScriptProcessing(engine, "name + '/' + this.kind").toString(), "second/b");
        QScriptValue second = ScriptProcessing(engine, reader);
        EXPECT_EQ(second.call(self).toString(), "second/b");
        // `name` comes from the context where the function was made and `this` from the call,
        // hence "first" together with the "b" of the second object.
        EXPECT_EQ(first.call(self).toString(), "first/b");
    }
    // A second engine has a table of programs of its own, as the table is found among the engine's
    // children.
    QScriptEngine other;
    {
        ScopeScriptContext scope(other);
        scope.SetProperty("name", QScriptValue("other"));
        EXPECT_EQ(ScriptProcessing(other, "name").toString(), "other");
    }
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(ScriptProcessing(engine, "function broken( {").isError()) << run;
        EXPECT_TRUE(engine.hasUncaughtException()) << run;
        // Without this the second round would see the exception of the first and prove nothing.
        engine.clearExceptions();
    }
}

} // namespace
