/*
 * Turns the value under one key of a script column object into a C++ accessor.
 * CreatePropertyReadAccessor fetches the key and its companion properties, CreateReadAccessor
 * picks the accessor class by the value's script type, and a named cache is wrapped around the
 * result last. What cannot be built comes back as a null pointer, while exceptions from the
 * accessor constructors pass through to the caller.
 */
#include "treemodel/accessors/script_accessors.h"

#include "qt/common/binding/script_values.h"

#include <QDateTime>
#include <QScriptEngine>
#include <QScriptValueIterator>
#include <QtDebug>

#include <stdexcept>

namespace framework {
namespace scriptengine {
namespace treemodel {

// The engine is kept as a plain pointer, so it has to outlive the accessor.
ScriptReadAccessor::ScriptReadAccessor(QScriptEngine* engine, const QScriptValue& function)
    : m_engine(engine), m_function(function)
{
    if (!m_engine || !m_function.isFunction())
        throw std::invalid_argument(
            "Creating ScriptReadAccessor failed due to invalid argument...");
}

QVariant ScriptReadAccessor::GetValue(QObject* object)
{
    // QtOwnership leaves the item object's lifetime to C++, so garbage collection of this
    // temporary wrapper does not delete it.
    const QScriptValue item =
        object ? m_engine->newQObject(object, QScriptEngine::QtOwnership) : m_engine->nullValue();
    return utils::ScriptValueToVariant(m_function.call(QScriptValue(), QScriptValueList() << item));
}

QVariantMap ReadPropertyMapper(const QScriptValue& mapper)
{
    QVariantMap map;
    // property() answers an invalid value for an absent key, so a column without a mapper ends
    // here with an empty map.
    if (!mapper.isValid())
        return map;
    QScriptValueIterator it(mapper);
    while (it.hasNext()) {
        it.next();
        // A bad entry does not stop the loop: {State: {...}, bad: 3} still yields the State map
        // and logs "bad".
        if (it.value().isObject())
            map.insert(it.name(), utils::ScriptObjectToVariantMap(it.value()));
        else
            qCritical().noquote().nospace()
                << "ScriptEngine: CreatePropertyReadAccessor: invalid mapper struct: property="
                << it.name();
    }
    return map;
}

QSharedPointer<ui::IReadAccessor> CreateReadAccessor(const QScriptValue& value,
                                                     const QScriptValue& mapper)
{
    using Accessor = QSharedPointer<ui::IReadAccessor>;
    // Only an absent key is silent. A key that is present but undefined is a valid script value
    // and reaches the message at the end.
    if (!value.isValid())
        return Accessor();
    if (value.isString())
        return Accessor(
            new ui::FormatPropertyReadAccessor(value.toString(), ReadPropertyMapper(mapper)));
    if (value.isBool())
        return Accessor(new ValueReadAccessor(value.toBool()));
    // Script numbers are doubles, so a column value of 2 is stored as 2.0.
    if (value.isNumber())
        return Accessor(new ValueReadAccessor(value.toNumber()));
    if (value.isDate())
        return Accessor(new ValueReadAccessor(value.toDateTime()));
    if (value.isVariant())
        return Accessor(new ValueReadAccessor(value.toVariant()));
    // A function value is bound to its engine, so both constructor checks hold here.
    if (value.isFunction())
        return Accessor(new ScriptReadAccessor(value.engine(), value));
    qCritical() << "ScriptEngine: CreatePropertyReadAccessor: unsupported data format";
    return Accessor();
}

QSharedPointer<ui::IReadAccessor> CreateReadAccessor(const QScriptValue& value)
{
    return CreateReadAccessor(value, QScriptValue());
}

QSharedPointer<ui::IReadAccessor> CreatePropertyReadAccessor(const QScriptValue& column,
                                                             const QString& key)
{
    // Lookups on a non-object answer invalid values, so without this test a wrong column would
    // pass for one that merely lacks the key.
    if (!column.isArray() && !column.isObject()) {
        qCritical() << "ScriptEngine: CreatePropertyReadAccessor: unsupported data type";
        return QSharedPointer<ui::IReadAccessor>();
    }
    const QSharedPointer<ui::IReadAccessor> accessor =
        CreateReadAccessor(column.property(key), column.property(key + QStringLiteral("_mapper")));
    const QScriptValue cacheName = column.property(key + QStringLiteral("_cached_name"));
    // Undefined and null would convert to the texts "undefined" and "null" and become real cache
    // names, so both count as no name.
    const QString name = cacheName.isValid() && !cacheName.isUndefined() && !cacheName.isNull()
                             ? cacheName.toString()
                             : QString();
    // The cache holds the formatted and mapped text, so an item read once keeps it even when its
    // properties change.
    return name.isEmpty() ? accessor : ui::CreateCachedPropertyReadAccessor(name, accessor);
}

QSharedPointer<ui::IWriteAccessor> CreatePropertyWriteAccessor(const QScriptValue& column,
                                                               const QString& key)
{
    if (!column.isArray() && !column.isObject()) {
        qCritical() << "ScriptEngine: CreatePropertyWriteAccessor: unsupported data type";
        return QSharedPointer<ui::IWriteAccessor>();
    }
    const QScriptValue value = column.property(key);
    // An absent key is logged at debug level only, unlike a value of the wrong kind below.
    if (!value.isValid()) {
        qDebug().noquote().nospace()
            << "ScriptEngine: CreatePropertyWriteAccessor: no " << key << " data is presented";
        return QSharedPointer<ui::IWriteAccessor>();
    }
    if (value.isString())
        return QSharedPointer<ui::IWriteAccessor>(new PropertyWriteAccessor(value.toString()));
    qCritical().noquote().nospace()
        << "ScriptEngine: CreatePropertyWriteAccessor: unsupported " << key << " data format";
    return QSharedPointer<ui::IWriteAccessor>();
}

} // namespace treemodel
} // namespace scriptengine
} // namespace framework
