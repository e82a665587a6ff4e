// What the pages' file operations (exclusion lists, profile export and
// import) report to their forms: a ResultCode value narrowed to the codes a
// form turns into a message, and the key text of a scriptable enum value.
#pragma once

#include <qt/common/enums/scriptable_enums.h>

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaObject>
#include <QtCore/QString>

#include <exception>

namespace ui {

// The key of `value` in the enumerator "Type" of E's meta-object; an empty
// string for a value without a key, a null string when the look-up fails.
template <class E> QString EnumToKeyText(int value)
{
    try {
        const QMetaObject& meta = E::staticMetaObject;
        const int index = meta.indexOfEnumerator("Type");
        if (index < 0)
            return QString();
        const char* key = meta.enumerator(index).valueToKey(value);
        return key ? QString::fromLatin1(key) : QString(QLatin1String(""));
    } catch (const std::exception&) {
        return QString();
    }
}

// A pyx result code as ResultCode: Ok, AccessDenied, NotMatched, NotFound,
// OperationCanceled, MediaError, InvalidState and FileNotFound are kept,
// every other code is InternalError.
::ResultCode::Type ToExportImportResult(int pyxResult);

} // namespace ui
