#include "framework/scriptengine/scoped_script_context.h"

#include <pyx/contracts.h>

#include <QScriptContext>
#include <QScriptEngine>
#include <QStringList>
#include <QtDebug>

namespace framework {
namespace scriptengine {

namespace {

// The context a new one is pushed on top of, unless it is the global one.
QScriptContext* EnclosingScope(QScriptEngine& engine)
{
    QScriptContext* current = engine.currentContext();
    return current && current->parentContext() ? current : nullptr;
}

} // namespace

ScopeScriptContext::ScopeScriptContext(QScriptEngine& engine) : m_engine(engine), m_context(nullptr)
{
    QScriptContext* enclosing = EnclosingScope(m_engine);
    m_context = CONTRACT_REQUIRE_NOT_NULL(m_engine.pushContext());
    // A pushed context sees only the global object; chaining its activation
    // object to the enclosing one keeps the enclosing names visible and lets
    // an inner definition hide an outer one.
    if (enclosing)
        m_context->activationObject().setPrototype(enclosing->activationObject());
}

ScopeScriptContext::~ScopeScriptContext()
{
    m_engine.popContext();
}

void ScopeScriptContext::SetProperty(const QString& path, const QScriptValue& value)
{
    const QStringList parts = path.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    QScriptValue current = m_context->activationObject();
    for (int i = 0; i + 1 < parts.size(); ++i) {
        QScriptValue next = current.property(parts[i]);
        if (!next.isValid()) {
            next = m_engine.newObject();
            current.setProperty(parts[i], next, QScriptValue::KeepExistingFlags);
        }
        current = next;
    }
    current.setProperty(parts.last(), value, QScriptValue::KeepExistingFlags);
}

void ScopeScriptContext::setThisObject(const QScriptValue& value)
{
    m_context->setThisObject(value);
}

QScriptValue ScriptProcessing(QScriptEngine& engine, const QString& script)
{
    TraceScriptProcessing(script);
    return engine.evaluate(script, QString(), 1);
}

void TraceScriptProcessing(const QString& script)
{
    qDebug() << "ScriptEngine: ScriptProcessing: " << script;
}

void ScriptEngineAgent::exceptionThrow(qint64 scriptId, const QScriptValue& exception, bool)
{
    qCritical() << "ScriptEngine: "
                << "exceptionThrow: "
                << "scriptId=" << scriptId << ", exception=" << exception.toString();
}

void ScriptEngineAgent::exceptionCatch(qint64 scriptId, const QScriptValue& exception)
{
    qCritical() << "ScriptEngine: "
                << "exceptionCatch: "
                << "scriptId=" << scriptId << ", exception=" << exception.toString();
}

} // namespace scriptengine
} // namespace framework
