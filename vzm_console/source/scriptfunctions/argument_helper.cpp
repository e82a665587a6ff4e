#include "scriptfunctions/argument_helper.h"

#include <framework/localizer/qt_localizer.h>

#include <pyx/contracts.h>

#include <QScriptContext>
#include <QScriptEngine>
#include <QtDebug>

namespace framework {
namespace scriptengine {

namespace names {
const char* const ctlObject = "ctl";
} // namespace names

namespace utils {

ArgumentHelper::ArgumentHelper(QScriptContext* context) : m_context(context)
{
    CONTRACT_REQUIRE_NOT_NULL(context);
}

bool ArgumentHelper::HasNext() const
{
    return m_position + 1 < m_context->argumentCount();
}

QScriptValue ArgumentHelper::Next()
{
    CONTRACT_INVARIANT(HasNext());
    return m_context->argument(++m_position);
}

bool ArgumentHelper::HasPrev() const
{
    return m_position >= 0;
}

QScriptValue ArgumentHelper::Prev()
{
    CONTRACT_INVARIANT(HasPrev());
    --m_position;
    return m_position >= 0 ? m_context->argument(m_position) : QScriptValue();
}

QScriptValue Evaluate(QScriptEngine& engine, const QString& script)
{
    const QScriptValue result = engine.evaluate(script, QString(), 1);
    if (engine.hasUncaughtException())
        engine.clearExceptions();
    return result;
}

QScriptValue EvaluateInCaller(QScriptContext* context, QScriptEngine* engine, const QString& script)
{
    CONTRACT_REQUIRE_NOT_NULL(engine);
    // A native function's context sees only the global object; taking on
    // the caller's activation object, "this" and scopes lets the text name
    // what the calling script names.
    if (context) {
        QScriptContext* caller = context->parentContext();
        if (caller && !context->activationObject().strictlyEquals(caller->activationObject())) {
            context->setActivationObject(caller->activationObject());
            context->setThisObject(caller->thisObject());
            const QScriptValueList chain = caller->scopeChain();
            for (int i = chain.size() - 1; i >= 0; --i)
                context->pushScope(chain[i]);
        }
    }
    return Evaluate(*engine, script);
}

void SplitPathToObjectProp(QScriptContext* context, QScriptEngine* engine, const QString& path,
                           QScriptValue& object, QString& property)
{
    CONTRACT_REQUIRE_NOT_NULL(engine);
    const QString text = path.trimmed();
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        qDebug().noquote().nospace()
            << "ScriptEngine: SplitPathToObjectProp: no path for object: " << text
            << ". Will use 'This'";
        object = FindScriptProperty(context, QStringLiteral("This"));
        property = text;
        return;
    }
    object = EvaluateInCaller(context, engine, text.left(dot));
    property = text.mid(dot + 1);
}

void ExtractProperty(ArgumentHelper& arguments, QScriptEngine* engine, QScriptValue& object,
                     QString& property)
{
    const QScriptValue arg = arguments.Next();
    if (arg.isString()) {
        SplitPathToObjectProp(arguments.Context(), engine, arg.toString(), object, property);
        return;
    }
    object = arg;
    property = arguments.Next().toString().trimmed();
}

void ExtractProperty(ArgumentHelper& arguments, QScriptEngine* engine, QObject*& object,
                     QString& property)
{
    QScriptValue scriptObj;
    ExtractProperty(arguments, engine, scriptObj, property);
    object = CONTRACT_INVARIANT_NOT_NULL(scriptObj.toQObject());
}

QScriptValue FindScriptProperty(QScriptContext* context, const QString& name)
{
    if (!context)
        return QScriptValue();
    for (QScriptContext* current = context; current; current = current->parentContext()) {
        const QScriptValue value = current->activationObject().property(name);
        if (value.isValid())
            return value;
        const QScriptValue callee = current->callee();
        if (callee.isFunction()) {
            const QScriptValue kept = callee.property(name);
            if (kept.isValid())
                return kept;
        }
    }
    return context->engine()->globalObject().property(name);
}

QtLocalizer* FindLocalizer(QScriptContext* context)
{
    QObject* object = FindScriptProperty(context, QStringLiteral("Localizer")).toQObject();
    if (!object) {
        QObject* view =
            FindScriptProperty(context, QString::fromLatin1(names::ctlObject)).toQObject();
        if (!view) {
            qCritical() << "ScriptEngine: FindLocalizer: invalid context";
            return nullptr;
        }
        object = view->property("Localizer").value<QObject*>();
        if (!object) {
            qCritical() << "ScriptEngine: FindLocalizer: no localizer found";
            return nullptr;
        }
    }
    auto* localizer = qobject_cast<QtLocalizer*>(object);
    if (!localizer)
        qCritical() << "ScriptEngine: wrong localizer property...";
    return localizer;
}

} // namespace utils
} // namespace scriptengine
} // namespace framework
