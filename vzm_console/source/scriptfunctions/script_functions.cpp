/*
 * Supplies the global functions form scripts call to bind properties, run actions on signals, fill
 * combo boxes and format values. RegisterScriptFunctions puts them on an engine's global object; a
 * call then arrives as a context whose arguments are taken one after another, so the order of the
 * reads is the order a script must write them in. Functions that read property references turn a
 * failed contract into a critical message and an undefined result, so the calling script goes on.
 * Nothing is remembered between calls: a connected action carries what it needs on its own
 * function object.
 */
#include "scriptfunctions/script_functions.h"

#include "scriptfunctions/argument_helper.h"
#include "scriptfunctions/tree_view_setup.h"

#include <framework/localizer/qt_localizer.h>
#include <framework/scriptengine/scoped_script_context.h>
#include <qt/common/binding/binding.h>
#include <qt/common/binding/script_values.h>
#include <qt/common/text/console_locale.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QScriptContext>
#include <QScriptEngine>
#include <QToolTip>
#include <QUrl>
#include <QWidget>
#include <QtDebug>

#include <stdexcept>

namespace framework {
namespace scriptengine {

namespace {

using utils::ArgumentHelper;
using utils::FindScriptProperty;

// Runs a function's body; a standard exception (a failed contract among
// them) becomes one critical message, `message` and its text, and
// undefined.
template <class Body> QScriptValue Caught(const char* message, Body body)
{
    // The engine calls these functions through plain pointers, and an exception must not unwind
    // through it, so the catch sits here at the border. Types not derived from std::exception are
    // not caught.
    try {
        return body();
    } catch (const std::exception& error) {
        qCritical().noquote().nospace() << message << error.what();
        return QScriptValue();
    }
}

// Decides whether a text is evaluated as it stands or first wrapped into a function by the caller.
// It looks at the first characters and nothing else, so leading blanks count; the connect
// functions trim beforehand.
bool StartsAsFunction(const QString& text)
{
    return text.startsWith(QLatin1String("function")) ||
           text.startsWith(QLatin1String("(function"));
}

QDateTime ToDateTime(const QScriptValue& value)
{
    // A script Date converts directly. Other values go through a variant, so a wrapped QDateTime
    // or an ISO text works as well; what does not convert becomes an invalid time, which the
    // callers test for.
    return value.isDate() ? value.toDateTime() : value.toVariant().toDateTime();
}

QScriptValue DebugTrace(QScriptContext* context, QScriptEngine*)
{
    const int count = context->argumentCount();
    if (count == 0)
        return QScriptValue();
    // The values themselves stay out of the trace: they may be user data.
    for (int i = 0; i < count; ++i)
        qDebug().noquote().nospace()
            << "ScriptEngine: " << (i == 0 ? "DebugTrace: " : ": ") << "Prohibited in Release.";
    // Answers the last argument, so a script can wrap an expression without changing its value:
    // debugTrace('x', n) yields n. The index is valid because an empty call has returned above.
    return context->argument(count - 1);
}

// Reads a source, a destination and an optional converter, which is a map or a pair of texts. The
// two references may take two to four arguments, as a path text is one argument and an object with
// a name is two.
QScriptValue ScriptBind(QScriptContext* context, QScriptEngine* engine, int mode)
{
    return Caught("ScriptEngine: ScriptBind failed to process script: ", [&]() -> QScriptValue {
        ArgumentHelper arguments(context);
        QObject* source = nullptr;
        QString sourceProperty;
        utils::ExtractProperty(arguments, engine, source, sourceProperty);
        QObject* destination = nullptr;
        QString destProperty;
        utils::ExtractProperty(arguments, engine, destination, destProperty);
        if (!arguments.HasNext())
            return QScriptValue(
                utils::Connect(source, sourceProperty, destination, destProperty, mode));
        const QScriptValue converter = arguments.Next();
        // Variants are tested first because they are script objects too. A string is neither,
        // leaves the map empty and so falls through to the text pair below.
        const QVariantMap map = converter.isVariant()  ? converter.toVariant().toMap()
                                : converter.isObject() ? utils::ScriptObjectToVariantMap(converter)
                                                       : QVariantMap();
        if (!map.isEmpty())
            return QScriptValue(
                utils::Connect(source, sourceProperty, destination, destProperty, map, mode));
        // The text pair serves a bool destination: in bind(a, b, 'on', 'off') the texts stand for
        // true and false. A missing second text counts as empty; with an empty first text, or
        // another destination type, the call is reported as failed.
        const QString trueText = converter.toString();
        if (!trueText.isEmpty() &&
            utils::PropertyVariantType(destination, destProperty) == QVariant::Bool) {
            const QString falseText = arguments.HasNext() ? arguments.Next().toString() : QString();
            return QScriptValue(utils::Connect(source, sourceProperty, destination, destProperty,
                                               trueText, falseText, mode));
        }
        qCritical() << "ScriptEngine: ScriptBind failed to process params...";
        return QScriptValue();
    });
}

// Exists because the engine's function signature has no room for the mode; the three similar bind
// wrappers below do the same.
QScriptValue ScriptBindOneWay(QScriptContext* context, QScriptEngine* engine)
{
    return ScriptBind(context, engine, utils::ConnectOneWay);
}

QScriptValue ScriptBindBothWay(QScriptContext* context, QScriptEngine* engine)
{
    return ScriptBind(context, engine, utils::ConnectBothWay);
}

QScriptValue ScriptBindOpositeConvertionImpl(QScriptContext* context, QScriptEngine* engine,
                                             int mode)
{
    return Caught("ScriptEngine: ScriptBindOpositeConvertionImpl failed to process script: ",
                  [&]() -> QScriptValue {
                      ArgumentHelper arguments(context);
                      QObject* source = nullptr;
                      QString sourceProperty;
                      utils::ExtractProperty(arguments, engine, source, sourceProperty);
                      QObject* destination = nullptr;
                      QString destProperty;
                      utils::ExtractProperty(arguments, engine, destination, destProperty);
                      return QScriptValue(utils::ConnectOpposite(source, sourceProperty,
                                                                 destination, destProperty, mode));
                  });
}

QScriptValue ScriptBindOpositeOneWay(QScriptContext* context, QScriptEngine* engine)
{
    return ScriptBindOpositeConvertionImpl(context, engine, utils::ConnectOneWay);
}

QScriptValue ScriptBindOpositeBothWay(QScriptContext* context, QScriptEngine* engine)
{
    return ScriptBindOpositeConvertionImpl(context, engine, utils::ConnectBothWay);
}

// The action of a connect function: a function found under the text, or
// the text made into one. It keeps "context", "ctl" and "This" of the call,
// which are gone by the time a signal runs it.
QScriptValue ExtractAndPrepareConnectFunction(ArgumentHelper& arguments, QScriptContext* context,
                                              QScriptEngine* engine)
{
    CONTRACT_REQUIRE_NOT_NULL(context);
    CONTRACT_REQUIRE_NOT_NULL(engine);
    // Takes the next argument whatever its place in the call: connect reads a property before it,
    // connect_multy and connect_val start with it.
    QScriptValue actionScript = arguments.Next();
    if (actionScript.isString()) {
        QString text = actionScript.toString().trimmed();
        // A text is tried as a name first, so 'onSave' picks an existing function in scope. Only a
        // text found under no name is treated as code.
        const QScriptValue found = utils::FindScriptProperty(context, text);
        if (found.isValid()) {
            actionScript = found;
        } else {
            // The parentheses make it an expression whose value is the function: 'a = 1' becomes
            // "(function(){a = 1})". Evaluating it in the caller's scope lets the body use the
            // calling script's variables later.
            if (!StartsAsFunction(text))
                text = QStringLiteral("(function(){") + text + QStringLiteral("})");
            actionScript = utils::EvaluateInCaller(context, engine, text);
        }
    }
    // Also stops a text with a syntax error, whose evaluation gives an error value, and a found
    // name that is no function.
    CONTRACT_INVARIANT(actionScript.isFunction());
    // FindScriptProperty also searches the properties of a callee, and that is how functions
    // called from the action later find these three.
    for (const char* name : {"context", names::ctlObject, "This"}) {
        const QString key = QString::fromLatin1(name);
        actionScript.setProperty(key, utils::FindScriptProperty(context, key),
                                 QScriptValue::KeepExistingFlags);
    }
    return actionScript;
}

void ConnectToAction(QObject* object, const QString& propertyName, const QScriptValue& actionScript)
{
    CONTRACT_INVARIANT_NOT_NULL(object);
    CONTRACT_INVARIANT_FALSE(propertyName.isEmpty());
    const QString signal = utils::SignalOrNotifySignal(object, propertyName);
    // No receiver is given, so "this" in the action is the global object and the kept "This" has
    // to be used instead. qScriptConnect answers false when it cannot connect, which fails the
    // contract.
    CONTRACT_INVARIANT(qScriptConnect(object, signal.toUtf8(), QScriptValue(), actionScript));
}

void AddDependInConnectFunction(ArgumentHelper& arguments, QScriptEngine* engine,
                                const QScriptValue& actionScript)
{
    QScriptValue scriptObject;
    QString propertyName;
    utils::ExtractProperty(arguments, engine, scriptObject, propertyName);
    ConnectToAction(scriptObject.toQObject(), propertyName, actionScript);
}

// The action comes first, then any number of properties. A reference that fails throws out of the
// loop: connections already made stay, later ones are not tried and the action is not run.
QScriptValue ConnectEvery(QScriptContext* context, QScriptEngine* engine, bool runOnce)
{
    ArgumentHelper arguments(context);
    QScriptValue action = ExtractAndPrepareConnectFunction(arguments, context, engine);
    while (arguments.HasNext())
        AddDependInConnectFunction(arguments, engine, action);
    if (runOnce) {
        // Runs once after connecting, so the script's effect is in place before the first signal
        // comes.
        action.call(QScriptValue());
        // A failing action is traced by the agent and ends only itself.
        if (engine->hasUncaughtException())
            engine->clearExceptions();
    }
    return QScriptValue();
}

// One combo box item; with a value script its text is what the script
// makes of "value" and "key", and no item when it makes no text.
void AddItem(QComboBox& combo, const QVariant& data, const QString& key, const QString& valueScript,
             QScriptEngine& engine)
{
    if (valueScript.isEmpty()) {
        combo.addItem(key, data);
        return;
    }
    ScopeScriptContext scope(engine);
    scope.SetProperty(QStringLiteral("value"), engine.newVariant(data));
    scope.SetProperty(QStringLiteral("key"), QScriptValue(key));
    QScriptValue result = utils::Evaluate(engine, valueScript);
    // A script may give the text itself, as "ctl.Localize(key)" does, or a function, which is then
    // called with the key. The function's answer is turned into text whatever its type, so 5
    // becomes "5"; a number given directly adds no item.
    if (result.isFunction())
        combo.addItem(result.call(QScriptValue(), QScriptValueList() << key).toString(), data);
    else if (result.isString())
        combo.addItem(result.toString(), data);
}

void FillFromEnum(QComboBox& combo, const QMetaEnum& enumerator, const QString& valueScript,
                  QScriptEngine& engine)
{
    for (int i = 0; i < enumerator.keyCount(); ++i) {
        const QString key = QString::fromLatin1(enumerator.key(i));
        // The key's name, not its number, becomes the item's data, and ScriptBindComboBox matches
        // the data as text. An enum with the keys Off and On gives the data "Off" and "On".
        AddItem(combo, key, key, valueScript, engine);
    }
}

void FillFromMap(QComboBox& combo, const QVariantMap& map, const QString& valueScript,
                 QScriptEngine& engine)
{
    // A variant map is sorted by key, so the items come in key order, not in the order a script
    // wrote them.
    for (auto entry = map.constBegin(); entry != map.constEnd(); ++entry)
        AddItem(combo, entry.value(), entry.key(), valueScript, engine);
}

void FillFromList(QComboBox& combo, const QVariantList& list, const QString& valueScript,
                  QScriptEngine& engine)
{
    for (const QVariant& element : list)
        AddItem(combo, element, element.toString(), valueScript, engine);
}

// Arguments are a widget, an optional text and optional x and y. With textRequired nothing is
// shown unless the call brings a text.
QScriptValue ShowToolTip(QScriptContext* context, bool textRequired)
{
    if (context->argumentCount() == 0)
        return QScriptValue();
    ArgumentHelper arguments(context);
    auto* widget = qobject_cast<QWidget*>(arguments.Next().toQObject());
    if (!widget)
        return QScriptValue();
    QString text = widget->toolTip();
    bool textGiven = false;
    if (arguments.HasNext()) {
        const QScriptValue next = arguments.Next();
        if (next.isString()) {
            text = next.toString();
            textGiven = true;
        } else {
            // The argument was no text, so it is put back for x to read: showtt(w, 10, 20) shows
            // the widget's own tip at 10, 20.
            arguments.Prev();
        }
    }
    if (textRequired && !textGiven)
        return QScriptValue();
    const int x = arguments.HasNext() ? arguments.Next().toInt32() : 5;
    const int y = arguments.HasNext() ? arguments.Next().toInt32() : 5;
    QToolTip::showText(widget->mapToGlobal(QPoint(x, y)), text, widget);
    return QScriptValue();
}

QScriptValue ToUrl(QScriptContext* context, QScriptEngine* engine)
{
    if (context->argumentCount() == 0)
        return QScriptValue();
    // fromUserInput completes what a user would type, such as a host name without a scheme. A text
    // it cannot read gives an invalid URL, still handed on as a value.
    return engine->newVariant(QUrl::fromUserInput(context->argument(0).toString()));
}

QScriptValue Icon(QScriptContext* context, QScriptEngine* engine)
{
    if (context->argumentCount() == 0 || !context->argument(0).isString())
        return QScriptValue();
    const QString path = context->argument(0).toString();
    if (path.isEmpty())
        return QScriptValue();
    const QIcon icon(path);
    if (icon.isNull())
        return QScriptValue();
    return utils::VariantToScriptValue(QVariant::fromValue(icon), *engine);
}

} // namespace

QScriptValue ScriptChildObject(QScriptContext* context, QScriptEngine* engine)
{
    return Caught(
        "ScriptEngine: ScriptChildObject failed to process script: ", [&]() -> QScriptValue {
            ArgumentHelper arguments(context);
            QScriptValue arg = arguments.Next();
            QObject* object = nullptr;
            // Both child('name') and child(object, 'name') are accepted; without an object the
            // search starts at the view, found as "ctl".
            if (arg.isQObject()) {
                object = CONTRACT_INVARIANT_NOT_NULL(arg.toQObject());
                arg = arguments.Next();
            } else {
                object = CONTRACT_INVARIANT_NOT_NULL(
                    FindScriptProperty(context, names::ctlObject).toQObject());
            }
            CONTRACT_INVARIANT(arg.isString());
            const QString childName = arg.toString();
            CONTRACT_INVARIANT_FALSE(childName.isEmpty());
            // findChild searches the whole tree below the object, not just its direct children; no
            // match fails the contract.
            QObject* child = CONTRACT_INVARIANT_NOT_NULL(object->findChild<QObject*>(childName));
            // With Qt ownership the script engine's garbage collector does not delete the child,
            // which belongs to its parent.
            return engine->newQObject(child, QScriptEngine::QtOwnership);
        });
}

QScriptValue ScriptBindComboBox(QScriptContext* context, QScriptEngine* engine)
{
    return Caught(
        "ScriptEngine: ScriptBindComboBox failed to process script: ", [&]() -> QScriptValue {
            ArgumentHelper arguments(context);
            QComboBox* combobox =
                CONTRACT_INVARIANT_NOT_NULL(qobject_cast<QComboBox*>(arguments.Next().toQObject()));
            QObject* model = nullptr;
            QString destProperty;
            utils::ExtractProperty(arguments, engine, model, destProperty);
            QVariantMap mapper;
            // Maps each item's data to its position at this moment, so the box has to be filled
            // first. Items Off and On give {Off: 0, On: 1}, and a model value "On" selects index
            // 1. With equal data the later position wins.
            for (int i = 0; i < combobox->count(); ++i)
                mapper.insert(combobox->itemData(i, Qt::UserRole).toString(), i);
            CONTRACT_INVARIANT(utils::Connect(model, destProperty, combobox, "currentIndex", mapper,
                                              utils::ConnectBothWay));
            return QScriptValue();
        });
}

QScriptValue ScriptGetEnumName(QScriptContext* context, QScriptEngine* engine)
{
    QScriptValue scriptObject;
    QString name;
    try {
        ArgumentHelper arguments(context);
        utils::ExtractProperty(arguments, engine, scriptObject, name);
        QMetaEnum enumerator;
        int value = 0;
        // Two forms: an object with the name of one of its enum properties gives the key of the
        // current value; a meta-object with an enum's name needs the number as one more argument.
        if (scriptObject.isQObject()) {
            QObject* object = CONTRACT_INVARIANT_NOT_NULL(scriptObject.toQObject());
            const QMetaObject* meta = CONTRACT_INVARIANT_NOT_NULL(object->metaObject());
            const int propertyIndex = meta->indexOfProperty(name.toLatin1().constData());
            CONTRACT_INVARIANT(propertyIndex != -1);
            const QMetaProperty metaProperty = meta->property(propertyIndex);
            CONTRACT_INVARIANT(metaProperty.isEnumType());
            value = object->property(name.toUtf8().constData()).toInt();
            enumerator = metaProperty.enumerator();
        } else {
            CONTRACT_INVARIANT(scriptObject.isQMetaObject());
            const QMetaObject* meta = CONTRACT_INVARIANT_NOT_NULL(scriptObject.toQMetaObject());
            value = arguments.Next().toInt32();
            const int enumIndex = meta->indexOfEnumerator(name.toLatin1().constData());
            CONTRACT_INVARIANT(enumIndex != -1);
            enumerator = meta->enumerator(enumIndex);
        }
        // valueToKey gives null for a number without a key, and that becomes an empty text, not
        // undefined.
        return QScriptValue(QString::fromLatin1(enumerator.valueToKey(value)));
    } catch (const std::exception& error) {
        qCritical().noquote().nospace()
            << "ScriptEngine: ScriptGetEnumName failed to process script"
            << ": enumProperty=" << name << ", object=" << scriptObject.toString()
            << ", reason = " << error.what();
        return QScriptValue();
    }
}

QScriptValue ScriptGetEnumMapper(QScriptContext* context, QScriptEngine* engine)
{
    return Caught(
        "ScriptEngine: ScriptGetEnumMapper failed to process script: ", [&]() -> QScriptValue {
            ArgumentHelper arguments(context);
            QScriptValue scriptObject;
            QString name;
            utils::ExtractProperty(arguments, engine, scriptObject, name);
            CONTRACT_INVARIANT(scriptObject.isQMetaObject());
            const QMetaObject* meta = CONTRACT_INVARIANT_NOT_NULL(scriptObject.toQMetaObject());
            const int enumIndex = meta->indexOfEnumerator(name.toLatin1().constData());
            CONTRACT_INVARIANT(enumIndex != -1);
            const QMetaEnum enumerator = meta->enumerator(enumIndex);
            // The converter decides what stands for a key: nothing gives the key's name, a string
            // is a script, an object is looked up by key name. Other types are refused before the
            // result is built.
            const QScriptValue converter = arguments.HasNext() ? arguments.Next() : QScriptValue();
            if (converter.isValid() && !converter.isString() && !converter.isObject())
                throw std::invalid_argument("invalid converter type");
            const QVariantMap entries = converter.isObject() && !converter.isString()
                                            ? utils::ScriptObjectToVariantMap(converter)
                                            : QVariantMap();
            QScriptValue result = engine->newObject();
            for (int i = 0; i < enumerator.keyCount(); ++i) {
                const char* key = enumerator.key(i);
                CONTRACT_INVARIANT_NOT_NULL(key);
                const QString keyText = QString::fromLatin1(key);
                const int value = enumerator.value(i);
                QScriptValue item(keyText);
                if (converter.isString()) {
                    ScopeScriptContext scope(*engine);
                    scope.SetProperty(QStringLiteral("value"), QScriptValue(value));
                    scope.SetProperty(QStringLiteral("key"), QScriptValue(keyText));
                    QString text = converter.toString();
                    // An expression becomes the body of a function: "value + key" turns into
                    // "(function(){ return value + key;})". A text that is a function already is
                    // used as is. The call passes no arguments; the code finds "value" and "key"
                    // by scope.
                    if (!StartsAsFunction(text))
                        text =
                            QStringLiteral("(function(){ return ") + text + QStringLiteral(";})");
                    QScriptValue converterFunc = utils::Evaluate(*engine, text);
                    CONTRACT_INVARIANT(converterFunc.isFunction());
                    item = converterFunc.call(QScriptValue());
                } else if (converter.isObject()) {
                    item = utils::VariantToScriptValue(entries.value(keyText), *engine);
                }
                // The number as text is the property name, so a script reads result[3]. Two keys
                // with the same number share one property, and the later key wins.
                result.setProperty(QString::number(value), item, QScriptValue::KeepExistingFlags);
            }
            return result;
        });
}

QScriptValue ScriptConnect(QScriptContext* context, QScriptEngine* engine)
{
    return Caught("ScriptEngine: ScriptConnect failed to process script: ", [&]() -> QScriptValue {
        ArgumentHelper arguments(context);
        QScriptValue scriptObject;
        QString propertyName;
        utils::ExtractProperty(arguments, engine, scriptObject, propertyName);
        const QScriptValue action = ExtractAndPrepareConnectFunction(arguments, context, engine);
        ConnectToAction(scriptObject.toQObject(), propertyName, action);
        return QScriptValue();
    });
}

QScriptValue ScriptConnectMulty(QScriptContext* context, QScriptEngine* engine)
{
    return Caught("ScriptEngine: ScriptConnectMulty failed to process script: ",
                  [&]() { return ConnectEvery(context, engine, false); });
}

// Like connect_multy, but then runs the action once, even if no property follows it.
QScriptValue ScriptConnectVal(QScriptContext* context, QScriptEngine* engine)
{
    return Caught("ScriptEngine: ScriptConnectVal failed to process script: ",
                  [&]() { return ConnectEvery(context, engine, true); });
}

void FillCombo(QObject* combo, QObject* source, const QString& valuesName,
               const QString& valueScript, QScriptEngine& engine)
{
    auto* box = qobject_cast<QComboBox*>(combo);
    if (!box || !source || valuesName.isEmpty()) {
        qCritical() << "ScriptEngine: FillCombo: invalid arguments...";
        return;
    }
    // Cleared before the name is resolved, so a name that fits nothing leaves the box empty, with
    // a message at the end.
    box->clear();
    box->view()->setTextElideMode(Qt::ElideRight);
    const QMetaObject* meta = source->metaObject();
    const QByteArray name = valuesName.toLatin1();
    const int enumIndex = meta->indexOfEnumerator(name.constData());
    if (enumIndex >= 0) {
        FillFromEnum(*box, meta->enumerator(enumIndex), valueScript, engine);
        return;
    }
    const int propertyIndex = meta->indexOfProperty(name.constData());
    if (propertyIndex >= 0) {
        const QMetaProperty property = meta->property(propertyIndex);
        if (property.isEnumType()) {
            FillFromEnum(*box, property.enumerator(), valueScript, engine);
            return;
        }
        const QVariant values = property.read(source);
        // Exact type tests: a QStringList property is neither a variant map nor a variant list and
        // ends in the message below.
        if (values.type() == QVariant::Map) {
            FillFromMap(*box, values.toMap(), valueScript, engine);
            return;
        }
        if (values.type() == QVariant::List) {
            FillFromList(*box, values.toList(), valueScript, engine);
            return;
        }
    }
    qCritical().nospace() << "ScriptEngine: FillCombo: Unprocessed params: "
                          << "combo: " << combo << ", context: " << source
                          << ", values: " << valuesName << ", valueScript: " << valueScript;
}

QScriptValue ScriptFillCombo(QScriptContext* context, QScriptEngine* engine)
{
    return Caught(
        "ScriptEngine: ScriptFillCombo failed to process script: ", [&]() -> QScriptValue {
            ArgumentHelper arguments(context);
            QObject* combo = CONTRACT_INVARIANT_NOT_NULL(arguments.Next().toQObject());
            const QScriptValue arg = arguments.Next();
            // This argument already belongs to the property reference, so it is stepped back over
            // and read again by ExtractProperty. Anything else is taken as the values themselves.
            if (arg.isQObject() || arg.isString()) {
                arguments.Prev();
                QScriptValue source;
                QString valuesName;
                utils::ExtractProperty(arguments, engine, source, valuesName);
                const QString valueScript =
                    arguments.HasNext() ? arguments.Next().toString() : QString();
                FillCombo(combo, source.toQObject(), valuesName, valueScript, *engine);
                return QScriptValue();
            }
            const QVariant values = arg.toVariant();
            const QString valueScript =
                arguments.HasNext() ? arguments.Next().toString() : QString();
            auto* box = qobject_cast<QComboBox*>(combo);
            if (!box) {
                qCritical() << "ScriptEngine: FillCombo: invalid arguments...";
            } else if (values.type() == QVariant::Map) {
                // Cleared only once the type is known: a value that is neither map nor list leaves
                // the old items.
                box->clear();
                FillFromMap(*box, values.toMap(), valueScript, *engine);
            } else if (values.type() == QVariant::List) {
                box->clear();
                FillFromList(*box, values.toList(), valueScript, *engine);
            } else {
                qCritical() << "ScriptEngine: FillCombo: invalid params for map processing ...";
            }
            return QScriptValue();
        });
}

QScriptValue ScriptShortDateTime(QScriptContext* context, QScriptEngine*)
{
    if (context->argumentCount() == 0)
        return QScriptValue();
    const QDateTime dateTime = ToDateTime(context->argument(0));
    if (!dateTime.isValid()) {
        qWarning() << "ScriptEngine: ScriptShortDateTime: wrong params";
        return QScriptValue();
    }
    const QString format =
        context->argumentCount() > 1 ? context->argument(1).toString() : QString();
    // The plain form needs no localizer, so it works also where none is in scope; a format does
    // need one.
    if (format.isEmpty())
        return QScriptValue(
            framework::utils::ConsoleLocale().toString(dateTime, QLocale::ShortFormat));
    QtLocalizer* localizer = utils::FindLocalizer(context);
    if (!localizer) {
        qCritical() << "ScriptEngine: ScriptShortDateTime: no loclizer";
        return QScriptValue();
    }
    return QScriptValue(localizer->LocalizeDateTimeCustom(dateTime, format, QVariantList()));
}

QScriptValue ScriptShortDateTimeSimple(QScriptContext* context, QScriptEngine*)
{
    if (context->argumentCount() == 0)
        return QScriptValue();
    const QDateTime dateTime = ToDateTime(context->argument(0));
    if (!dateTime.isValid()) {
        qCritical() << "ScriptEngine: ScriptShortDateTimeSimple: wrong params";
        return QScriptValue();
    }
    const QTime time = dateTime.time();
    // Seconds are not looked at: 00:00:30 is shown as a date alone, 14:05 with its time.
    if (time.hour() != 0 || time.minute() != 0)
        return QScriptValue(
            framework::utils::ConsoleLocale().toString(dateTime, QLocale::ShortFormat));
    return QScriptValue(
        framework::utils::ConsoleLocale().toString(dateTime.date(), QLocale::ShortFormat));
}

QScriptValue ScriptTextFile(QScriptContext* context, QScriptEngine*)
{
    if (context->argumentCount() == 0)
        return QScriptValue();
    const QString path = context->argument(0).toString();
    if (path.isEmpty()) {
        qCritical() << "ScriptEngine: ScriptTextFile: wrong params";
        return QScriptValue();
    }
    // Only the skin's own texts: paths that scripts build from settings or
    // view-model values must not reach other files.
    const QString skinName = services::SkinFileName(path);
    QFile file(skinName);
    // An empty skin name is refused before an open is tried; the message shows the path as the
    // script gave it.
    if (skinName.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical().noquote().nospace()
            << "ScriptEngine: ScriptTextFile: error oppening file: " << path;
        return QScriptValue();
    }
    // Text mode turns Windows line ends into a single line feed. An empty file gives an empty
    // string, unlike the undefined of a failure.
    return QScriptValue(QString::fromUtf8(file.readAll()));
}

QScriptValue ScriptShowToolTip(QScriptContext* context, QScriptEngine*)
{
    return ShowToolTip(context, false);
}

QScriptValue ScriptShowToolTipWarning(QScriptContext* context, QScriptEngine*)
{
    return ShowToolTip(context, true);
}

void RegisterScriptFunctions(QScriptEngine& engine)
{
    qRegisterMetaType<int>("result_t");
    framework::ui::RegisterEnumTypeName("QAbstractItemDelegate::EndEditHint");
    // The engine owns the agent from its construction on, so it is not deleted here.
    engine.setAgent(new ScriptEngineAgent(&engine));

    // The names are what form scripts call and must keep their exact spelling; a further function
    // becomes callable through an entry here.
    const struct
    {
        const char* name;
        QScriptEngine::FunctionSignature function;
    } functions[] = {
        {"debugTrace", DebugTrace},
        {"child", ScriptChildObject},
        {"bind", ScriptBindOneWay},
        {"bind2", ScriptBindBothWay},
        {"bind_oposite", ScriptBindOpositeOneWay},
        {"bind2_oposite", ScriptBindOpositeBothWay},
        {"bind_combo", ScriptBindComboBox},
        {"enums", ScriptGetEnumName},
        {"enumsmapper", ScriptGetEnumMapper},
        {"connect", ScriptConnect},
        {"connect_multy", ScriptConnectMulty},
        {"connect_val", ScriptConnectVal},
        {"fill_combo", ScriptFillCombo},
        {"sdatetime", ScriptShortDateTime},
        {"sdatetime_simple", ScriptShortDateTimeSimple},
        {"setmodel", ScriptSetTreeModel},
        {"setmodel_simple", ScriptSetTreeModelSimple},
        {"textfile", ScriptTextFile},
        {"tourl", ToUrl},
        {"showtt", ScriptShowToolTip},
        {"showtt_warning", ScriptShowToolTipWarning},
        {"icon", Icon},
    };
    QScriptValue global = engine.globalObject();
    // The 0 is the function's script-visible length and does not limit a call, so the functions
    // check for themselves what they were given.
    for (const auto& entry : functions)
        global.setProperty(QString::fromLatin1(entry.name), engine.newFunction(entry.function, 0),
                           QScriptValue::KeepExistingFlags);
}

} // namespace scriptengine
} // namespace framework
