// What the script functions share: walking the arguments of one call,
// reading a property reference (a dotted path, or an object and a
// name), and looking names up from a call's context also after the form's
// processing run has ended. GUI thread (the engine's).
#pragma once

#include <QScriptValue>
#include <QString>

class QObject;
class QScriptContext;
class QScriptEngine;

namespace framework {

class QtLocalizer;

namespace scriptengine {

namespace names {
extern const char* const ctlObject; // "ctl"
} // namespace names

namespace utils {

// The arguments of one call, from a position before the first.
class ArgumentHelper
{
public:
    // `context` is required.
    explicit ArgumentHelper(QScriptContext* context);

    bool HasNext() const;
    // The next argument; invariant HasNext().
    QScriptValue Next();
    bool HasPrev() const;
    // Steps back and answers the argument at the new position (invalid
    // before the first); invariant HasPrev().
    QScriptValue Prev();

    QScriptContext* Context() const { return m_context; }

private:
    QScriptContext* m_context;
    int m_position = -1;
};

// An identifier of ASCII letters, digits, "_" and "$" that is no reserved
// word: a name a script may write as a variable or after a dot.
bool IsPlainScriptName(const QString& name);

// Evaluates `script` (empty file name, line 1) in the engine's current
// context. A script error is the answer's error value and is not left
// pending (the agent has traced it), so that it does not end the script
// that called the native function.
QScriptValue Evaluate(QScriptEngine& engine, const QString& script);

// Evaluates `script` as the calling script would see it: in the scope of
// the caller of the native function of `context`.
QScriptValue EvaluateInCaller(QScriptContext* context, QScriptEngine* engine,
                              const QString& script);

// Splits "expression.Property" at its last dot: the expression, evaluated
// in the calling context, gives the object. A text without a dot names a
// property of "This".
void SplitPathToObjectProp(QScriptContext* context, QScriptEngine* engine, const QString& path,
                           QScriptValue& object, QString& property);

// A property reference: a path text, or an object followed by a name.
// The value form keeps the object as a script value (it may be a
// meta-object); the object form requires a QObject.
void ExtractProperty(ArgumentHelper& arguments, QScriptEngine* engine, QScriptValue& object,
                     QString& property);
void ExtractProperty(ArgumentHelper& arguments, QScriptEngine* engine, QObject*& object,
                     QString& property);

// `name` from the activation objects of `context` and its parents (and
// their callee functions, where a connected action keeps "This", "ctl" and
// "context"), then from the global object; invalid when none has it.
QScriptValue FindScriptProperty(QScriptContext* context, const QString& name);

// The page's Qt localizer: "Localizer" in scope, else the view's
// "Localizer" property; null with a critical message.
QtLocalizer* FindLocalizer(QScriptContext* context);

} // namespace utils
} // namespace scriptengine
} // namespace framework
