// The global functions of page scripts: bindings, combo boxes, enum names,
// connected actions, dates, the skin's text files, URLs, icons, tool tips
// and the tree-view set-up. Each takes the calling context and the engine
// and answers undefined (an invalid value) when it fails; none throws into
// the script. GUI thread (the engine's).
#pragma once

#include <QScriptValue>

class QObject;
class QScriptContext;
class QScriptEngine;
class QString;

namespace framework {
namespace scriptengine {

// Registers the meta types "result_t" and
// "QAbstractItemDelegate::EndEditHint", installs the script agent and
// defines the 22 global functions on `engine`. Run once per engine.
void RegisterScriptFunctions(QScriptEngine& engine);

QScriptValue ScriptChildObject(QScriptContext* context, QScriptEngine* engine);
QScriptValue ScriptBindComboBox(QScriptContext* context, QScriptEngine* engine);
QScriptValue ScriptGetEnumName(QScriptContext* context, QScriptEngine* engine);
QScriptValue ScriptGetEnumMapper(QScriptContext* context, QScriptEngine* engine);
QScriptValue ScriptConnect(QScriptContext* context, QScriptEngine* engine);
QScriptValue ScriptConnectMulty(QScriptContext* context, QScriptEngine* engine);
QScriptValue ScriptConnectVal(QScriptContext* context, QScriptEngine* engine);
QScriptValue ScriptFillCombo(QScriptContext* context, QScriptEngine* engine);
QScriptValue ScriptShortDateTime(QScriptContext* context, QScriptEngine* engine);
QScriptValue ScriptShortDateTimeSimple(QScriptContext* context, QScriptEngine* engine);
QScriptValue ScriptTextFile(QScriptContext* context, QScriptEngine* engine);
QScriptValue ScriptShowToolTip(QScriptContext* context, QScriptEngine* engine);
QScriptValue ScriptShowToolTipWarning(QScriptContext* context, QScriptEngine* engine);

// Fills `combo` from the enumerator or the enum, map or list property
// `valuesName` of `source`; `valueScript` (empty for none) makes each
// item's text from "value" and "key".
void FillCombo(QObject* combo, QObject* source, const QString& valuesName,
               const QString& valueScript, QScriptEngine& engine);

} // namespace scriptengine
} // namespace framework
