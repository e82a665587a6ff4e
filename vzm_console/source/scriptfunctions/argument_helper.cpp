#include "scriptfunctions/argument_helper.h"

#include <framework/localizer/qt_localizer.h>
#include <framework/scriptengine/scoped_script_context.h>

#include <pyx/contracts.h>

#include <QScriptContext>
#include <QScriptEngine>
#include <QSet>
#include <QStringList>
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
    const QScriptValue result = EvaluateSnippet(engine, script);
    if (engine.hasUncaughtException())
        engine.clearExceptions();
    return result;
}

namespace {

void TakeOnCallerScope(QScriptContext* context)
{
    // A native function's context sees only the global object; taking on
    // the caller's activation object, "this" and scopes lets what it
    // evaluates (here and in the steps after it, such as a combo box's
    // value script) name what the calling script names.
    if (!context)
        return;
    QScriptContext* caller = context->parentContext();
    if (caller && !context->activationObject().strictlyEquals(caller->activationObject())) {
        context->setActivationObject(caller->activationObject());
        context->setThisObject(caller->thisObject());
        const QScriptValueList chain = caller->scopeChain();
        for (int i = chain.size() - 1; i >= 0; --i)
            context->pushScope(chain[i]);
    }
}

} // namespace

QScriptValue EvaluateInCaller(QScriptContext* context, QScriptEngine* engine, const QString& script)
{
    CONTRACT_REQUIRE_NOT_NULL(engine);
    TakeOnCallerScope(context);
    return Evaluate(*engine, script);
}

bool IsPlainScriptName(const QString& name)
{
    static const QSet<QString> reserved = {
        "break",  "case",     "catch",  "class",  "const",  "continue",   "debugger", "default",
        "delete", "do",       "else",   "enum",   "export", "extends",    "false",    "finally",
        "for",    "function", "if",     "import", "in",     "instanceof", "new",      "null",
        "return", "super",    "switch", "this",   "throw",  "true",       "try",      "typeof",
        "var",    "void",     "while",  "with"};
    if (name.isEmpty() || reserved.contains(name))
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const ushort c = name[i].unicode();
        const bool letter =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        if (!letter && (i == 0 || c < '0' || c > '9'))
            return false;
    }
    return true;
}

namespace {

// `text` as the names of a dotted chain ("context.Settings"), each a plain
// script name; empty for any other text.
QStringList NameChain(const QString& text)
{
    const QStringList names = text.split(QLatin1Char('.'));
    for (const QString& name : names)
        if (!IsPlainScriptName(name))
            return {};
    return names;
}

// The object a dotted chain of names reaches in the caller's scope, looked
// up as the evaluation of the chain looks it up; invalid when a name is
// missing or a step gives no object, which the evaluation then answers with
// its own error.
QScriptValue ResolveInCaller(QScriptContext* context, const QStringList& names)
{
    QScriptContext* caller = context ? context->parentContext() : nullptr;
    if (!caller || names.isEmpty())
        return QScriptValue();
    QScriptValue value;
    for (const QScriptValue& scope : caller->scopeChain()) {
        value = scope.property(names.first());
        if (value.isValid())
            break;
    }
    for (int i = 1; i < names.size() && value.isObject(); ++i)
        value = value.property(names[i]);
    return value.isObject() ? value : QScriptValue();
}

} // namespace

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
    // Bindings name their objects by such chains, and compiling each one
    // as a script was a large part of a form's processing.
    const QString expression = text.left(dot);
    TakeOnCallerScope(context);
    object = ResolveInCaller(context, NameChain(expression));
    if (!object.isValid())
        object = EvaluateInCaller(context, engine, expression);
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
