#include "scriptengineservice/script_engine_service.h"

#include <framework/scriptengine/scoped_script_context.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <resourceprovider/resource_provider.h>
#include <scriptfunctions/argument_helper.h>
#include <scriptfunctions/script_functions.h>

#include <pyx/contracts.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QMetaType>
#include <QPointer>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptProgram>
#include <QTextStream>
#include <QtDebug>

#include <boost/make_shared.hpp>

#include <mutex>
#include <new>
#include <vector>

namespace framework {

namespace scriptengine {

namespace {

// `text` as a JavaScript string literal.
QString StringLiteral(const QString& text)
{
    QString literal = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            literal += QLatin1String("\\\\");
            break;
        case '"':
            literal += QLatin1String("\\\"");
            break;
        case '\n':
            literal += QLatin1String("\\n");
            break;
        case '\r':
            literal += QLatin1String("\\r");
            break;
        case 0x2028:
            literal += QLatin1String("\\u2028");
            break;
        case 0x2029:
            literal += QLatin1String("\\u2029");
            break;
        default:
            literal += c;
        }
    }
    return literal + QLatin1Char('"');
}

QScriptValue Wrap(QScriptEngine& engine, QObject* object)
{
    return engine.newQObject(object, QScriptEngine::QtOwnership);
}

// A key whose string literal reads back as the key itself: no control
// characters, which StringLiteral leaves as they are.
bool IsPlainKey(const QString& key)
{
    for (const QChar c : key)
        if (c.unicode() < 0x20)
            return false;
    return true;
}

// "loc" and "tt": the widget's `target` property set to the view's text of
// `key`, as the script "This.<target> = ctl.Localize(<key>)" sets it. Most
// of a form's processing went into compiling that one-line script anew for
// every widget, so the steps of the script are taken here through the
// engine: "ctl" and its "Localize" looked up in the widget's scope, the
// call, the assignment. Whatever would not read as those steps (a target
// or key that is no plain name or text, no view, no function "Localize")
// is evaluated as the script text, with the same errors.
void Localize(QScriptEngine& engine, const QScriptValue& self, const QString& binding)
{
    if (binding.isEmpty())
        return;
    QString key = binding;
    QString target = QStringLiteral("text");
    const int arrow = binding.indexOf(QLatin1String("=>"));
    if (arrow >= 0) {
        key = binding.left(arrow);
        target = binding.mid(arrow + 2);
    }
    const QString script = QStringLiteral("This.") + target + QStringLiteral(" = ctl.Localize(") +
                           StringLiteral(key) + QLatin1Char(')');
    const QScriptValue view =
        engine.currentContext()->activationObject().property(QStringLiteral("ctl"));
    QScriptValue localize =
        view.isObject() ? view.property(QStringLiteral("Localize")) : QScriptValue();
    if (!utils::IsPlainScriptName(target) || !IsPlainKey(key) || !localize.isFunction()) {
        ScriptProcessing(engine, script);
        return;
    }
    TraceScriptProcessing(script);
    engine.clearExceptions();
    const QScriptValue text = localize.call(view, QScriptValueList{QScriptValue(key)});
    if (engine.hasUncaughtException())
        return;
    // A text into a text property the class declares to scripts is what the
    // assignment through the wrapper writes; it is written directly, which
    // spares the engine's lookup of the name. Anything else goes through
    // the wrapper.
    QObject* const object = self.toQObject();
    const QMetaObject* const meta = object ? object->metaObject() : nullptr;
    const int index = meta ? meta->indexOfProperty(target.toLatin1().constData()) : -1;
    if (index >= 0 && text.isString()) {
        const QMetaProperty property = meta->property(index);
        if (property.isScriptable() && property.isWritable() &&
            property.userType() == QMetaType::QString) {
            property.write(object, text.toString());
            return;
        }
    }
    QScriptValue(self).setProperty(target, text);
}

// The two texts of "bind2(\"<first>\", \"<second>\")" when the script is
// exactly that and neither text holds a quote, a backslash or a line end,
// so that each reads back as itself.
bool ReadBindBothWays(const QString& script, QString& first, QString& second)
{
    static const QLatin1String kStart("bind2(\"");
    static const QLatin1String kBetween("\", \"");
    static const QLatin1String kEnd("\")");
    if (!script.startsWith(kStart) || !script.endsWith(kEnd))
        return false;
    const int from = kStart.size();
    const int between = script.indexOf(kBetween, from);
    if (between < 0)
        return false;
    const int secondFrom = between + kBetween.size();
    if (secondFrom > script.size() - kEnd.size())
        return false;
    first = script.mid(from, between - from);
    second = script.mid(secondFrom, script.size() - kEnd.size() - secondFrom);
    for (const QString* text : {&first, &second})
        for (const QChar c : *text)
            if (c == u'"' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x2028 ||
                c.unicode() == 0x2029)
                return false;
    return true;
}

// A widget's initial script. Nearly every edit field's is one two-way
// binding, and compiling that line anew for every widget was most of what
// evaluating scripts cost a form: its steps are taken here through the
// engine instead ("bind2" looked up in the widget's scope, then called with
// the two texts). Anything else, or a scope without a function "bind2", is
// evaluated as the script text, with the same errors.
void RunInitScript(QScriptEngine& engine, const QString& script)
{
    QString first;
    QString second;
    if (!ReadBindBothWays(script, first, second)) {
        ScriptProcessing(engine, script);
        return;
    }
    static const QString kName = QStringLiteral("bind2");
    QScriptValue bind;
    for (const QScriptValue& scope : engine.currentContext()->scopeChain()) {
        bind = scope.property(kName);
        if (bind.isValid())
            break;
    }
    if (!bind.isFunction()) {
        ScriptProcessing(engine, script);
        return;
    }
    TraceScriptProcessing(script);
    engine.clearExceptions();
    bind.call(engine.globalObject(), QScriptValueList{QScriptValue(first), QScriptValue(second)});
}

// Whether `object` can carry any of the properties a form sets for its
// processing: one set on it at run time, or one its class declares. Most
// objects of a form (layouts, the widgets' own parts) have neither, and
// looking up five missing names for each of them was a noticeable part of
// a page's processing. What a class declares is looked up once per class.
bool MayCarryFormProperties(const QObject* object)
{
    if (!object->dynamicPropertyNames().isEmpty())
        return true;
    static const char* const kNames[] = {"loc", "tt", "initscript", "stylesheetpath", "helpid"};
    static std::mutex lock;
    static QHash<const QMetaObject*, bool> declared;
    const QMetaObject* const meta = object->metaObject();
    std::lock_guard<std::mutex> guard(lock);
    auto found = declared.constFind(meta);
    if (found == declared.constEnd()) {
        bool any = false;
        for (const char* name : kNames)
            any = any || meta->indexOfProperty(name) >= 0;
        found = declared.insert(meta, any);
    }
    return *found;
}

} // namespace

void ProcessWidgetProperties(QObject* object, QScriptEngine& engine)
{
    if (!MayCarryFormProperties(object)) {
        const QObjectList children = object->children();
        for (QObject* child : children)
            ProcessWidgetProperties(child, engine);
        return;
    }
    const QVariant loc = object->property("loc");
    const QVariant tt = object->property("tt");
    const QVariant initscript = object->property("initscript");
    const QVariant stylesheetpath = object->property("stylesheetpath");
    const QVariant helpid = object->property("helpid");

    const auto given = [](const QVariant& value) {
        return value.isValid() && !value.toString().isEmpty();
    };
    // Most objects of a form (layouts, the widgets' own parts) carry none
    // of these, and their scope would run nothing.
    if (!given(loc) && !given(tt) && !initscript.isValid() && !given(stylesheetpath) &&
        !given(helpid)) {
        const QObjectList children = object->children();
        for (QObject* child : children)
            ProcessWidgetProperties(child, engine);
        return;
    }

    ScopeScriptContext scope(engine);
    // One wrapper serves as both "this" and "This": each costs the engine a
    // new object.
    const QScriptValue self = Wrap(engine, object);
    scope.setThisObject(self);
    scope.SetProperty(QStringLiteral("This"), self);

    if (stylesheetpath.isValid() && !stylesheetpath.toString().isEmpty()) {
        QFile file(stylesheetpath.toString());
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            const QString content = QString::fromUtf8(file.readAll());
            ScriptProcessing(engine,
                             QStringLiteral("ctl.styleSheet=") + content + QLatin1Char(';'));
        }
    }
    if (loc.isValid())
        Localize(engine, self, loc.toString());
    if (tt.isValid() && !tt.toString().isEmpty())
        Localize(engine, self, tt.toString() + QStringLiteral("=>toolTip"));
    if (helpid.isValid() && !helpid.toString().isEmpty())
        ScriptProcessing(engine,
                         QStringLiteral("This.helpid = ") + helpid.toString() + QLatin1Char(';'));
    if (initscript.isValid())
        RunInitScript(engine, initscript.toString());

    const QObjectList children = object->children();
    for (QObject* child : children)
        ProcessWidgetProperties(child, engine);
}

} // namespace scriptengine

namespace services {

namespace {

class ScriptEngineService : public IScriptEngineService
{
public:
    ScriptEngineService() { scriptengine::RegisterScriptFunctions(m_engine); }

    void ScriptWidgetRecursive(QObject* view, QObject* viewModel, QObject* root) override
    {
        // Cleared on every way out: a flag left set would stop the
        // processing of every later form.
        struct Busy
        {
            bool& flag;
            explicit Busy(bool& f) : flag(f) { flag = true; }
            ~Busy() { flag = false; }
        } busy(m_busy);
        try {
            scriptengine::ScopeScriptContext scope(m_engine);
            scope.SetProperty(QStringLiteral("context"), scriptengine::Wrap(m_engine, viewModel));
            scope.SetProperty(QStringLiteral("ctl"), scriptengine::Wrap(m_engine, view));
            for (auto entry = m_contextObjects.constBegin(); entry != m_contextObjects.constEnd();
                 ++entry)
                scope.SetProperty(entry.key(), scriptengine::Wrap(m_engine, entry.value().data()));
            LoadScripts();
            if (root)
                scriptengine::ProcessWidgetProperties(root, m_engine);
        } catch (const std::exception& error) {
            qCritical() << "ScriptEngine: ScriptWidgetRecursive: " << error.what();
        }
    }

    bool IsProcessing() override { return m_busy; }

    void RegisterMetaObject(const QMetaObject* metaObject, const char* name) override
    {
        if (!metaObject || !name || !*name)
            return;
        m_engine.globalObject().setProperty(QString::fromUtf8(name),
                                            m_engine.newQMetaObject(metaObject),
                                            QScriptValue::KeepExistingFlags);
        for (int i = metaObject->enumeratorOffset(); i < metaObject->enumeratorCount(); ++i) {
            const QMetaEnum enumerator = metaObject->enumerator(i);
            if (!enumerator.isFlag())
                RegisterEnumType(QByteArray(name) + "::" + enumerator.name());
        }
    }

    void AddScript(const char* scriptPath) override
    {
        if (!scriptPath) {
            qCritical() << "ScriptEngine: AddScript: scriptPath is NULL";
            return;
        }
        const QFileInfo info(QString::fromUtf8(scriptPath));
        if (!m_scriptPaths.contains(info)) {
            m_scriptPaths.append(info);
            m_resolved = false;
        }
    }

    void AddContextObject(const char* name, QObject* object) override
    {
        if (name && object) {
            m_contextObjects.insert(QString::fromUtf8(name), QPointer<QObject>(object));
            return;
        }
        qCritical() << (name ? "ScriptEngine: AddContextObject: object is NULL"
                             : "ScriptEngine: AddContextObject: name is NULL");
    }

private:
    // Lets scripts hand `typeName` (an int-sized enumeration named as the
    // view models' signatures spell it) to slots and properties, and
    // receive it from them, as a number: without a meta type of that name,
    // QtScript refuses every slot with such an argument or result. The name
    // becomes another name of int, which scripts pass as a number already;
    // a type of that name registered elsewhere is kept and converted here.
    void RegisterEnumType(const QByteArray& typeName)
    {
        const int type = framework::ui::RegisterEnumTypeName(typeName.constData());
        if (type == QMetaType::UnknownType) {
            qCritical() << "ScriptEngine: RegisterMetaObject: cannot register" << typeName;
            return;
        }
        if (type == QMetaType::Int)
            return;
        qScriptRegisterMetaType_helper(
            &m_engine, type,
            [](QScriptEngine* engine, const void* value) {
                return QScriptValue(engine, *static_cast<const int*>(value));
            },
            [](const QScriptValue& value, void* out) { *static_cast<int*>(out) = value.toInt32(); },
            QScriptValue());
    }

    struct Script
    {
        QString path; // absolute
        QScriptProgram program;
    };

    // Every form evaluates every script file afresh, in its own context.
    // Which files there are and their compiled programs are found once and
    // kept while the skin's resources stay the same: a language or skin
    // change comes with a new resource provider, and with it a new
    // generation. A file that could not be opened or read is tried again by
    // the next form, so a passing fault loses nothing.
    void LoadScripts()
    {
        if (framework::scriptengine::ScriptDebugMessagesTraced())
            qDebug() << "ScriptEngine: LoadScript: loading scripts: scripts count="
                     << m_scriptPaths.size();
        const uint64_t generation = localization::ResourceGeneration();
        if (!m_resolved || generation != m_generation) {
            m_generation = generation;
            m_resolved = ResolveScripts();
        }
        // A copy (of shared texts and programs): a script that runs may
        // reach the service again.
        const std::vector<Script> scripts = m_scripts;
        for (const Script& script : scripts)
            Evaluate(script);
    }

    bool ResolveScripts()
    {
        m_scripts.clear();
        QList<QFileInfo> loaded;
        bool whole = true;
        for (const QFileInfo& path : m_scriptPaths) {
            if (path.isDir()) {
                const QDir folder = path.absoluteDir();
                if (framework::scriptengine::ScriptDebugMessagesTraced())
                    qDebug() << "ScriptEngine: LoadScript: processing directory: " << folder.path();
                // Name order: a directory listing's own order is arbitrary.
                const QFileInfoList files =
                    folder.entryInfoList({QStringLiteral("*.js")}, QDir::Files, QDir::Name);
                for (const QFileInfo& file : files)
                    whole = ReadScript(QFileInfo(file.absoluteFilePath()), loaded) && whole;
            } else if (path.isFile()) {
                whole = ReadScript(QFileInfo(path.absoluteFilePath()), loaded) && whole;
            } else {
                qWarning() << "ScriptEngine: LoadScripts: skip wrong path: " << path.absolutePath();
            }
        }
        return whole;
    }

    // Reads and compiles `file` unless `loaded` holds it already; false
    // when it cannot be opened or read whole.
    bool ReadScript(const QFileInfo& file, QList<QFileInfo>& loaded)
    {
        const QString path = file.absoluteFilePath();
        if (loaded.contains(file)) {
            qWarning() << "ScriptEngine: LoadScript: skip loading file (dublicate): " << path;
            return true;
        }
        QFile script(path);
        if (!script.open(QIODevice::ReadOnly)) {
            qWarning() << "ScriptEngine: LoadScript: failed to open file: " << path;
            return false;
        }
        if (framework::scriptengine::ScriptDebugMessagesTraced())
            qDebug() << "ScriptEngine: LoadScript: loading script: " << path;
        // Scripts are UTF-8 whatever the locale; a byte-order mark decides
        // when there is one.
        QTextStream stream(&script);
        stream.setCodec("UTF-8");
        stream.setAutoDetectUnicode(true);
        const QString text = stream.readAll();
        // A text stream reads on as if at the end after a failed read; the
        // truncated text would define part of the script as if it were whole.
        if (script.error() != QFileDevice::NoError) {
            qWarning() << "ScriptEngine: LoadScript: failed to read file: " << path;
            return false;
        }
        loaded.append(file);
        m_scripts.push_back({path, QScriptProgram(text, QString(), 1)});
        return true;
    }

    void Evaluate(const Script& script)
    {
        m_engine.evaluate(script.program);
        // A script that does not parse, or throws as it runs, defines at
        // most what came before its fault; it is named here, since the
        // engine's own trace knows no file, and the next scripts load all
        // the same.
        if (m_engine.hasUncaughtException())
            qWarning().noquote() << QStringLiteral(
                                        "ScriptEngine: LoadScript: failed to evaluate file: %1, "
                                        "line %2: %3")
                                        .arg(script.path)
                                        .arg(m_engine.uncaughtExceptionLineNumber())
                                        .arg(m_engine.uncaughtException().toString());
    }

    QScriptEngine m_engine;
    bool m_busy = false;
    QList<QFileInfo> m_scriptPaths;
    std::vector<Script> m_scripts; // what every form evaluates, in order
    bool m_resolved = false;       // m_scripts holds all of m_scriptPaths
    uint64_t m_generation = 0;     // the resources m_scripts was read from
    QMap<QString, QPointer<QObject>> m_contextObjects;
};

boost::shared_ptr<IScriptEngineService> g_scriptEngineRef;

} // namespace

boost::shared_ptr<IScriptEngineService> InitScriptEngineService()
{
    CONTRACT_INVARIANT_NULL(g_scriptEngineRef);
    g_scriptEngineRef = boost::make_shared<ScriptEngineService>();
    return g_scriptEngineRef;
}

boost::shared_ptr<IScriptEngineService> GetScriptEngineService()
{
    return g_scriptEngineRef;
}

void FreeScriptEngineService()
{
    g_scriptEngineRef.reset();
}

} // namespace services
} // namespace framework
