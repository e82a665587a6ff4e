// The accessors a page script describes: what one key of a column object
// (and its companions key + "_mapper" and key + "_cached_name") makes into
// a read or write accessor, and the accessor that calls a script function
// with the item object. GUI thread (the engine's).
#pragma once

#include "treemodel/accessors/accessors.h"

#include <QScriptValue>

class QScriptEngine;

namespace framework {
namespace scriptengine {
namespace treemodel {

// Calls a script function with the item object as its one argument (null
// for none) and answers its result as a variant.
class ScriptReadAccessor : public ui::IReadAccessor
{
public:
    // Throws std::invalid_argument without an engine or a function.
    ScriptReadAccessor(QScriptEngine* engine, const QScriptValue& function);
    QVariant GetValue(QObject* object) override;

private:
    QScriptEngine* m_engine;
    QScriptValue m_function;
};

// A string: a format (with the mapper); a boolean, number, date or variant:
// that fixed value; a function: a script accessor. Null for an invalid
// value and, with a critical message, for any other kind.
QSharedPointer<ui::IReadAccessor> CreateReadAccessor(const QScriptValue& value,
                                                     const QScriptValue& mapper);
QSharedPointer<ui::IReadAccessor> CreateReadAccessor(const QScriptValue& value);

// Each object-valued property of `mapper` as a map under its name; other
// properties are skipped with a critical message.
QVariantMap ReadPropertyMapper(const QScriptValue& mapper);

// The read accessor of `column`'s `key`, cached in the item property that
// key + "_cached_name" names when that is given. May throw the cached
// accessor's runtime error when the key makes no accessor but names a cache.
QSharedPointer<ui::IReadAccessor> CreatePropertyReadAccessor(const QScriptValue& column,
                                                             const QString& key);
// A write accessor of the property that `column`'s `key` names (a text).
QSharedPointer<ui::IWriteAccessor> CreatePropertyWriteAccessor(const QScriptValue& column,
                                                               const QString& key);

} // namespace treemodel
} // namespace scriptengine
} // namespace framework
