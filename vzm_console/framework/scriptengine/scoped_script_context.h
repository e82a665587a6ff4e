// Evaluation inside the one script engine: a scoped context for the scripts
// of one form, the evaluation of a snippet, and the agent that reports
// every thrown and caught script exception. GUI thread.
#pragma once

#include <QScriptEngineAgent>
#include <QScriptValue>
#include <QString>

class QScriptContext;
class QScriptEngine;

namespace framework {
namespace scriptengine {

// Pushes a new context on construction and pops it on destruction (also when
// an exception leaves the scope). Names defined in an outer context stay
// visible; an inner definition hides an outer one.
class ScopeScriptContext
{
public:
    explicit ScopeScriptContext(QScriptEngine& engine);
    ~ScopeScriptContext();
    ScopeScriptContext(const ScopeScriptContext&) = delete;
    ScopeScriptContext& operator=(const ScopeScriptContext&) = delete;

    // Defines the dotted `path` in the context's activation object: missing
    // intermediate objects are created, the last part is set to `value`.
    void SetProperty(const QString& path, const QScriptValue& value);
    void setThisObject(const QScriptValue& value);

private:
    QScriptEngine& m_engine;
    QScriptContext* m_context;
};

// Evaluates `script` in the engine's current context, as
// QScriptEngine::evaluate(script, QString(), 1) does. Forms run the same
// snippets (initial scripts, binding actions) for every page they make, so
// the compiled program of a text is kept and run again.
QScriptValue EvaluateSnippet(QScriptEngine& engine, const QString& script);
// Evaluates `script` in the engine's current context (debug message
// "ScriptEngine: ScriptProcessing: " and the text first). A script error is
// the result's error value; the agent has traced it.
QScriptValue ScriptProcessing(QScriptEngine& engine, const QString& script);
// The debug message of ScriptProcessing for `script`, for a caller that does
// what `script` says without evaluating its text.
void TraceScriptProcessing(const QString& script);
// Whether the plug-in's trace takes the scripts' debug messages (its Qt
// message processor traces them at 800), or there is no tracer to ask: the
// scripts' debug messages, one or more for every script of every form, are
// built only then. Asked
// afresh each time, as the level may change while the plug-in runs. Qt's
// own logging filter is not the plug-in's to change: it is the process's,
// and every plug-in's and the application's debug messages pass it.
bool ScriptDebugMessagesTraced() noexcept;

// Reports script exceptions through Qt's critical messages.
class ScriptEngineAgent : public QScriptEngineAgent
{
public:
    explicit ScriptEngineAgent(QScriptEngine* engine) : QScriptEngineAgent(engine) {}
    void exceptionThrow(qint64 scriptId, const QScriptValue& exception, bool hasHandler) override;
    void exceptionCatch(qint64 scriptId, const QScriptValue& exception) override;
};

} // namespace scriptengine
} // namespace framework
