// Conversions between script values and variants, shared by the bindings,
// the column accessors and the script functions. GUI thread (the engine's).
#pragma once

#include <QScriptValue>
#include <QVariant>
#include <QVariantMap>

class QScriptEngine;

namespace framework {
namespace scriptengine {
namespace utils {

// Strings, booleans, dates and numbers (as double) become their variants, a
// variant wrapper its QVariant, a QObject wrapper the QObject*; any other
// object (arrays included) a map of its enumerable properties, converted
// recursively; everything else its text.
QVariant ScriptValueToVariant(const QScriptValue& value);
// Every property of `value` by name, converted as above; an invalid or
// non-object value gives an empty map.
QVariantMap ScriptObjectToVariantMap(const QScriptValue& value);
// Numbers, booleans and strings as script primitives, dates as script
// dates, a URL as its text, a QObject* as a wrapper (Qt ownership), every
// other type as a variant wrapper.
QScriptValue VariantToScriptValue(const QVariant& value, QScriptEngine& engine);

} // namespace utils
} // namespace scriptengine
} // namespace framework
