/*
 * Translates values between the script engine and QVariant by testing for one kind after another.
 * ScriptValueToVariant calls itself for nested objects, and ScriptObjectToVariantMap uses it for
 * each property of its top level. The trip is not exact in both directions: an int 5 goes in as a
 * script number and comes back as the double 5.0.
 */
#include "qt/common/binding/script_values.h"

#include <QDateTime>
#include <QRegExp>
#include <QScriptEngine>
#include <QScriptValueIterator>
#include <QUrl>

namespace framework {
namespace scriptengine {
namespace utils {

QVariant ScriptValueToVariant(const QScriptValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool();
    // Dates, variant wrappers and QObject wrappers are script objects too, so they must be tested
    // before isObject, which would turn them into maps.
    if (value.isDate())
        return value.toDateTime();
    if (value.isNumber())
        return value.toNumber();
    if (value.isVariant())
        return value.toVariant();
    if (value.isQObject())
        return QVariant::fromValue(value.toQObject());
    if (value.isObject()) {
        QVariantMap map;
        QScriptValueIterator it(value);
        while (it.hasNext()) {
            it.next();
            // Leaves out hidden properties such as an array's length, so a nested ["a", "b"]
            // becomes the map {"0": "a", "1": "b"}.
            if (it.flags() & QScriptValue::SkipInEnumeration)
                continue;
            map.insert(it.name(), ScriptValueToVariant(it.value()));
        }
        return map;
    }
    // Undefined and null end here, as the texts "undefined" and "null".
    return value.toString();
}

QVariantMap ScriptObjectToVariantMap(const QScriptValue& value)
{
    QVariantMap map;
    if (!value.isObject())
        return map;
    QScriptValueIterator it(value);
    while (it.hasNext()) {
        it.next();
        // Unlike the nested conversion, this loop does not check the enumeration flag.
        map.insert(it.name(), ScriptValueToVariant(it.value()));
    }
    return map;
}

QScriptValue VariantToScriptValue(const QVariant& value, QScriptEngine& engine)
{
    switch (value.type()) {
    case QVariant::Bool:
        return QScriptValue(value.toBool());
    case QVariant::Int:
        return QScriptValue(value.toInt());
    case QVariant::UInt:
        return QScriptValue(value.toUInt());
    case QVariant::Double:
        return QScriptValue(value.toDouble());
    case QVariant::String:
        return QScriptValue(value.toString());
    case QVariant::Date:
    case QVariant::Time:
    case QVariant::DateTime:
        return engine.newDate(value.toDateTime());
    case QVariant::Url:
        return QScriptValue(value.toUrl().toString());
    case QVariant::RegExp:
        return engine.newRegExp(value.toRegExp());
    default:
        break;
    }
    // Qt ownership keeps the script engine from deleting the object when its wrapper is collected.
    if (value.canConvert<QObject*>())
        return engine.newQObject(value.value<QObject*>(), QScriptEngine::QtOwnership);
    // Types not handled above, such as lists and maps, stay opaque to scripts, and
    // ScriptValueToVariant unwraps them again through isVariant.
    return engine.newVariant(value);
}

} // namespace utils
} // namespace scriptengine
} // namespace framework
