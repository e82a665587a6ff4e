#include "framework/scriptengine/scoped_script_context.h"

#include <base_services.h>

#include <pyx/contracts.h>
#include <pyx/itracer.h>
#include <pyx/itracer_config.h>
#include <pyx/objptr.h>
#include <pyx/results.h>

#include <QHash>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptProgram>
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

namespace {

// The compiled snippets of one engine, owned by it. The texts come from
// forms and page scripts, a bounded set; the bound only guards against
// texts built from changing values.
class SnippetPrograms : public QObject
{
public:
    explicit SnippetPrograms(QScriptEngine& engine) : QObject(&engine) {}

    static SnippetPrograms& Of(QScriptEngine& engine)
    {
        for (QObject* child : engine.children())
            if (auto* programs = dynamic_cast<SnippetPrograms*>(child))
                return *programs;
        return *new SnippetPrograms(engine);
    }

    QScriptProgram Program(const QString& script)
    {
        constexpr int kMostPrograms = 2048;
        auto found = m_programs.find(script);
        if (found == m_programs.end()) {
            if (m_programs.size() >= kMostPrograms)
                m_programs.clear();
            found = m_programs.insert(script, QScriptProgram(script, QString(), 1));
        }
        return found.value();
    }

private:
    QHash<QString, QScriptProgram> m_programs;
};

} // namespace

QScriptValue EvaluateSnippet(QScriptEngine& engine, const QString& script)
{
    // A copy: what runs may evaluate other snippets and change the table. A
    // failed compilation is tried, and reported, again on the next run.
    const QScriptProgram program = SnippetPrograms::Of(engine).Program(script);
    return engine.evaluate(program);
}

QScriptValue ScriptProcessing(QScriptEngine& engine, const QString& script)
{
    TraceScriptProcessing(script);
    return EvaluateSnippet(engine, script);
}

bool ScriptDebugMessagesTraced() noexcept
{
    // Without a tracer the plug-in traces nothing of its own, and withholds
    // nothing from the handlers Qt has.
    pyx::ITracer* const tracer = ::GetTracer();
    if (tracer == nullptr)
        return true;
    pyx::objptr_t<pyx::ITracerConfigurator> configurator;
    uint32_t level = 0;
    if (PYX_FAILED(tracer->QueryInterface(pyx::ITracerConfigurator::IID, configurator.Ref())) ||
        !configurator || PYX_FAILED(configurator->GetTraceLevel(&level)))
        return true; // a tracer that cannot say takes what it is given
    return level >= pyx::trace_level::Detail;
}

void TraceScriptProcessing(const QString& script)
{
    // Every script of every form passes here: its quoted copy is built only
    // when the trace takes it.
    if (ScriptDebugMessagesTraced())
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
