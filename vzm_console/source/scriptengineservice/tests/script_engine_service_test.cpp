// The script engine service processing fixture forms with script files of
// the test's own.
#include "scriptengineservice/script_engine_service.h"

#include "framework/ui/tests/widgets_test_support.h"
#include "resourceprovider/resource_provider.h"
#include "resourceprovider/tests/pieces_stream.h"
#include "scriptfunctions/tests/script_functions_test.h"

#include <pyx/contracts.h>
#include <testsupport/temp_env.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace services = framework::services;

// The view of a form: localizes a key as "[key]".
class FakeView : public QWidget
{
    Q_OBJECT
public:
    // Wraps the key in brackets, "title" giving "[title]", so an expectation can tell a text that
    // went through the view from a raw key. It must be invokable, since scripts reach it as
    // ctl.Localize.
    Q_INVOKABLE QString Localize(const QString& key) { return "[" + key + "]"; }
};

// Records what scripts do: they reach it as global.Order and Add appends to steps, so comparing
// the list proves both which scripts ran and in what order.
class Order : public QObject
{
    Q_OBJECT
    Q_ENUMS(Step)
public:
    enum Step
    {
        First = 3
    };
    Q_INVOKABLE void Add(const QString& step) { steps << step; }
    QStringList steps;
};

// A widget whose class declares a form property rather than carrying it
// as a dynamic one.
class DeclaredText : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString loc READ Loc)
public:
    using QLabel::QLabel;
    QString Loc() const { return "declared"; }
};

// Global because a Qt message handler is a plain function and can carry no fixture pointer; SetUp
// empties it so that no test counts another's messages.
std::vector<std::string> g_messages;
void Record(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages.push_back(text.toStdString());
}

class ScriptEngineServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        m_previous = qInstallMessageHandler(Record);
        service = services::InitScriptEngineService();
    }
    void TearDown() override
    {
        // The fixture's reference goes before the service is freed, and the old handler returns
        // last so that messages of the teardown still reach Record.
        service.reset();
        services::FreeScriptEngineService();
        qInstallMessageHandler(m_previous);
    }
    size_t Messages(const std::string& part) const
    {
        size_t count = 0;
        for (const auto& message : g_messages)
            count += message.find(part) != std::string::npos;
        return count;
    }
    // Writes a file below the test's own folder and answers its full path. Tests that name a
    // subfolder make it with mkpath first.
    std::string Script(const std::string& name, const std::string& text)
    {
        testsupport::WriteFile(m_temp / name, text);
        return m_temp / name;
    }

    // Declared first, so destroyed last: it outlives the folder and the service pointer below.
    uitest::ApplicationGuard m_application;
    QtMessageHandler m_previous = nullptr;
    testsupport::TempFolder m_temp;
    boost::shared_ptr<services::IScriptEngineService> service;
};

TEST_F(ScriptEngineServiceTest, OneServicePerProcess)
{
    EXPECT_THROW(services::InitScriptEngineService(), code_contracts::InvariantViolationException);
    EXPECT_EQ(services::GetScriptEngineService(), service);
    // The fixture's pointer still holds the object here; what has to become empty is the
    // process-wide one that the getter answers.
    services::FreeScriptEngineService();
    EXPECT_FALSE(services::GetScriptEngineService());
}

// One label carries five properties, and its initscript prints what the other four set. That
// single recorded line therefore proves they were applied before the script ran.
TEST_F(ScriptEngineServiceTest, PropertiesApplyInOrderWithLocalizedTexts)
{
    FakeView view;
    Order order;
    service->AddContextObject("global.Order", &order);
    // The quotes belong to the file: the style sheet expected below has none, so the content is
    // evaluated as a script string and not taken as raw CSS.
    Script("style.css", "'QLabel { color: red; }'");
    auto* label = new QLabel(&view);
    label->setProperty("stylesheetpath", QString::fromStdString(m_temp / "style.css"));
    // Left of "=>" is the key, right of it the property to set: windowTitle becomes "[title]".
    // Without an arrow, as on the edit below, the text property is set.
    label->setProperty("loc", "title=>windowTitle");
    label->setProperty("tt", "title.tip");
    label->setProperty("helpid", "42");
    // Reads the style sheet from ctl, the view, although the path was set on the label.
    label->setProperty("initscript",
                       "global.Order.Add(This.windowTitle + '|' + This.toolTip + '|' + "
                       "This.helpid + '|' + ctl.styleSheet)");
    auto* edit = new QLineEdit(label);
    // Quotes, a backslash and a line break would each end or alter a script literal if put in
    // unescaped; the key has to come back unchanged between the brackets.
    edit->setProperty("loc", "say \"hi\" \\ now\nplease");
    edit->setProperty("stylesheetpath", QString::fromStdString(m_temp / "missing.css"));
    service->ScriptWidgetRecursive(&view, nullptr, &view);
    ASSERT_EQ(order.steps.size(), 1);
    EXPECT_EQ(order.steps[0], "[title]|[title.tip]|42|QLabel { color: red; }");
    EXPECT_EQ(edit->text(), "[say \"hi\" \\ now\nplease]");
    EXPECT_EQ(label->property("helpid").toInt(), 42);
    EXPECT_FALSE(service->IsProcessing());
    EXPECT_EQ(Messages("exceptionThrow"), 0u);
}

TEST_F(ScriptEngineServiceTest, ScriptsLoadInNameOrderAsUtf8InEveryRun)
{
    const char* previousLocale = std::setlocale(LC_ALL, "C");
    Order order;
    service->AddContextObject("global.Order", &order);
    QDir().mkpath(QString::fromStdString(m_temp / "scripts"));
    // Written before a.js, so the expected order "a", "b" cannot come from the order of creation.
    // The Cyrillic text checks the decoding of the file.
    Script("scripts/b.js", "global.Order.Add('b'); function greet() { return 'Привет'; }");
    Script("scripts/a.js", "global.Order.Add('a');");
    Script("scripts/c.txt", "global.Order.Add('not a script');");
    const std::string direct = Script("scripts/a.js", "global.Order.Add('a');");
    service->AddScript((m_temp / "scripts/").c_str());
    // a.js is now named three times, once through its folder and twice directly, yet it has to run
    // once per form, with one duplicate message.
    service->AddScript(direct.c_str());
    service->AddScript(direct.c_str());
    service->AddScript((m_temp / "nothing/x.js").c_str());
    service->AddScript(nullptr);
    EXPECT_EQ(Messages("ScriptEngine: AddScript: scriptPath is NULL"), 1u);

    FakeView view;
    auto* label = new QLabel(&view);
    label->setProperty("initscript", "This.text = greet()");
    service->ScriptWidgetRecursive(&view, nullptr, &view);
    EXPECT_EQ(order.steps, (QStringList{"a", "b"}));
    EXPECT_EQ(label->text(), QString::fromUtf8("Привет"));
    EXPECT_EQ(Messages("skip loading file (dublicate)"), 1u);
    EXPECT_EQ(Messages("ScriptEngine: LoadScripts: skip wrong path: "), 1u);

    // A second form evaluates every file again.
    FakeView second;
    service->ScriptWidgetRecursive(&second, nullptr, &second);
    EXPECT_EQ(order.steps, (QStringList{"a", "b", "a", "b"}));
    std::setlocale(LC_ALL, previousLocale ? previousLocale : "C");
}

// A script of a folder that does not parse, or throws as it runs, is named
// in the trace; the folder's other scripts load all the same.
TEST_F(ScriptEngineServiceTest, AFaultyScriptIsNamedAndTheOthersStillLoad)
{
    Order order;
    service->AddContextObject("global.Order", &order);
    QDir().mkpath(QString::fromStdString(m_temp / "pages"));
    // The Add stands before the syntax error, so "a" would be recorded if the text ran up to that
    // point.
    const std::string unparsed = Script("pages/a.js", "global.Order.Add('a'); function f( {");
    const std::string throwing =
        Script("pages/b.js", "global.Order.Add('b'); throw new Error('b fails');");
    const std::string sound = Script("pages/c.js", "global.Order.Add('c');");
    service->AddScript((m_temp / "pages/").c_str());

    FakeView view;
    service->ScriptWidgetRecursive(&view, nullptr, &view);
    EXPECT_EQ(order.steps, (QStringList{"b", "c"}))
        << "a script that does not parse runs not at all";
    // Includes the path and the line number, so a count of 1 means the right file was named and
    // not just that something failed.
    const auto failed = [this](const std::string& path) {
        return Messages("ScriptEngine: LoadScript: failed to evaluate file: " + path +
                        ", line 1: ");
    };
    EXPECT_EQ(failed(unparsed), 1u);
    EXPECT_EQ(failed(throwing), 1u);
    EXPECT_EQ(failed(sound), 0u);
    EXPECT_EQ(Messages("b fails"), 2u) << "the engine's trace, then the file's";
}

// A script served in pieces is evaluated whole; one whose read fails part of
// the way is not evaluated at all, since the part read would define some of
// the script as if it were all of it.
TEST_F(ScriptEngineServiceTest, AScriptThatCannotBeReadWholeIsSkipped)
{
    Order order;
    service->AddContextObject("global.Order", &order);
    // Marks both ends: a text cut anywhere in the filler records "begun" without "ended". The
    // filler is comments, so a cut text would still parse.
    std::string text = "global.Order.Add('begun');\n";
    while (text.size() < 40000)
        text += "// filler\n";
    text += "global.Order.Add('ended');\n";
    auto localizer = boost::make_shared<scripttest::FakeLocalizer>();
    localizer->streams[u"decl/scripts/broken.js"] = [text] {
        return pyx::objptr_t<pyx::IIO>(new resourcetest::PiecesStream(text, 1000, 20000));
    };
    localizer->streams[u"decl/scripts/pieces.js"] = [text] {
        return pyx::objptr_t<pyx::IIO>(new resourcetest::PiecesStream(text, 7));
    };
    framework::localization::ResourceProvider provider(u"/nowhere/skin", localizer);
    service->AddScript("/decl/scripts/broken.js");
    service->AddScript("/decl/scripts/pieces.js");

    FakeView view;
    service->ScriptWidgetRecursive(&view, nullptr, &view);
    // One "begun" and one "ended" are pieces.js; any run of broken.js would add a second "begun".
    EXPECT_EQ(order.steps, (QStringList{"begun", "ended"}));
    EXPECT_EQ(Messages("ScriptEngine: LoadScript: failed to read file: "), 1u);
    EXPECT_EQ(Messages("/decl/scripts/broken.js"), 2u) << "loading, then failing";
}

// The files are read once while the skin's resources stay the same, and
// evaluated by every form. A new resource provider, as a language or skin
// change makes, has them read again; a file whose read failed is tried again
// by the next form.
TEST_F(ScriptEngineServiceTest, ScriptsAreReadOnceForTheSameResourcesOnly)
{
    Order order;
    service->AddContextObject("global.Order", &order);
    int requests = 0;
    bool failing = true;
    // Makes a fresh localizer whose page.js holds the given text. The lambda keeps the bare
    // pointer, so callers pass string literals, which last as long as the program.
    const auto served = [&](const char* text) {
        auto localizer = boost::make_shared<scripttest::FakeLocalizer>();
        localizer->streams[u"decl/scripts/page.js"] = [&requests, text] {
            ++requests;
            return pyx::objptr_t<pyx::IIO>(new resourcetest::PiecesStream(text, 1000));
        };
        localizer->streams[u"decl/scripts/later.js"] = [&failing] {
            // The flag is read when the file is opened, so flipping it later changes what the
            // provider already in use serves. While it is set, the read fails after 3 characters.
            return pyx::objptr_t<pyx::IIO>(new resourcetest::PiecesStream(
                "global.Order.Add('later');", 1000, failing ? 3 : std::string::npos));
        };
        return localizer;
    };
    const auto form = [this] {
        FakeView view;
        service->ScriptWidgetRecursive(&view, nullptr, &view);
    };
    {
        // Lives in its own block: it is gone before the second provider is made, which then takes
        // its place.
        framework::localization::ResourceProvider english(u"/nowhere/skin",
                                                          served("global.Order.Add('en');"));
        service->AddScript("/decl/scripts/page.js");
        service->AddScript("/decl/scripts/later.js");
        form();
        EXPECT_EQ(order.steps, (QStringList{"en"}));
        EXPECT_EQ(Messages("ScriptEngine: LoadScript: failed to read file: "), 1u);
        failing = false;
        form();
        EXPECT_EQ(order.steps, (QStringList{"en", "en", "later"})) << "the failed file is read";
        const int read = requests;
        form();
        EXPECT_EQ(order.steps, (QStringList{"en", "en", "later", "en", "later"}));
        EXPECT_EQ(requests, read) << "nothing is read again for the same resources";
    }
    framework::localization::ResourceProvider russian(u"/nowhere/skin",
                                                      served("global.Order.Add('ru');"));
    order.steps.clear();
    // No AddScript is repeated: the paths stay registered across the change, and their contents
    // are read anew.
    form();
    EXPECT_EQ(order.steps, (QStringList{"ru", "later"}));
    EXPECT_EQ(Messages("ScriptEngine: LoadScript: failed to read file: "), 1u);
}

// "loc" and "tt" set what "This.<target> = ctl.Localize(<key>)" sets, with
// the script's own failures: a target that is no property of the widget, a
// target path, a key with characters its literal keeps as they are, a view
// without "Localize", a page script's own "ctl".
TEST_F(ScriptEngineServiceTest, TextsAreWhatTheirScriptWouldSet)
{
    Order order;
    service->AddContextObject("global.Order", &order);
    FakeView view;
    auto* caption = new QLabel(&view);
    // A QLabel has no caption property. The text must still be readable as This.caption by the
    // initscript of the same widget, while the label's own text stays empty.
    caption->setProperty("loc", "k=>caption");
    caption->setProperty("initscript", "global.Order.Add(This.caption)");
    auto* tab = new QLabel(&view);
    tab->setProperty("loc", "a\tb");
    auto* path = new QLabel(&view);
    path->setProperty("loc", "k=>text.length");
    // A property of another type takes the text as the script converts it.
    auto* flag = new QLabel(&view);
    // Disabled first so that the change shows: the non-empty string "[k]" converts to true.
    flag->setEnabled(false);
    flag->setProperty("loc", "k=>enabled");
    service->ScriptWidgetRecursive(&view, nullptr, &view);
    EXPECT_TRUE(flag->isEnabled());
    EXPECT_EQ(order.steps, QStringList{"[k]"});
    EXPECT_EQ(caption->text(), "");
    EXPECT_EQ(tab->text(), "[a\tb]");
    EXPECT_EQ(path->text(), "");
    EXPECT_EQ(Messages("exceptionThrow"), 0u);

    // A plain QWidget has no Localize, so the call fails with one traced exception and the label
    // stays empty.
    QWidget plain;
    auto* label = new QLabel(&plain);
    label->setProperty("loc", "k");
    service->ScriptWidgetRecursive(&plain, nullptr, &plain);
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(Messages("exceptionThrow"), 1u);

    // The file's global ctl hides the view, so the same label, processed again, now gets its text.
    service->AddScript(
        Script("own.js", "var ctl = { Localize: function (k) { return 'own ' + k; } };").c_str());
    service->ScriptWidgetRecursive(&plain, nullptr, &plain);
    EXPECT_EQ(label->text(), "own k");
    EXPECT_EQ(Messages("ScriptEngine: ScriptProcessing:  \"This.text = ctl.Localize(\\\"k\\\")\""),
              2u)
        << "each text is traced as its script";
}

TEST_F(ScriptEngineServiceTest, ContextObjectsAndTheViewModel)
{
    // Refused, but the name stays free: the same "global.Env" is registered with a real object
    // further down.
    service->AddContextObject("global.Env", nullptr);
    service->AddContextObject(nullptr, nullptr);
    EXPECT_EQ(Messages("ScriptEngine: AddContextObject: object is NULL"), 1u);
    EXPECT_EQ(Messages("ScriptEngine: AddContextObject: name is NULL"), 1u);

    auto gone = std::make_unique<QObject>();
    gone->setObjectName("gone");
    service->AddContextObject("global.Gone", gone.get());
    QObject env;
    env.setObjectName("env");
    service->AddContextObject("global.Env", &env);
    // Destroyed after registration and before the form runs. The script must then see null, not a
    // dangling object.
    gone.reset();

    FakeView view;
    QObject viewModel;
    viewModel.setObjectName("vm");
    auto* label = new QLabel(&view);
    label->setProperty("initscript", "This.text = context.objectName + '/' + global.Env.objectName"
                                     " + '/' + (global.Gone === null)");
    service->ScriptWidgetRecursive(&view, &viewModel, &view);
    EXPECT_EQ(label->text(), "vm/env/true");

    // Without a view model the scripts fail on their own; the run goes on.
    auto* other = new QLabel(&view);
    other->setProperty("initscript", "This.text = 'reached'");
    // The label comes before the other widget among the children, so "reached" shows that its
    // failure did not stop the run.
    label->setProperty("initscript", "This.text = context.objectName");
    service->ScriptWidgetRecursive(&view, nullptr, &view);
    EXPECT_EQ(other->text(), "reached");
    EXPECT_FALSE(service->IsProcessing());
}

// Properties are found whether set on the object or declared by its class,
// also below objects that carry none.
TEST_F(ScriptEngineServiceTest, DeclaredAndDynamicPropertiesAreProcessed)
{
    FakeView view;
    auto* plain = new QWidget(&view);
    auto* declared = new DeclaredText(plain);
    auto* inner = new QWidget(declared);
    auto* dynamic = new QLabel(inner);
    dynamic->setProperty("loc", "dynamic");
    service->ScriptWidgetRecursive(&view, nullptr, &view);
    EXPECT_EQ(declared->text(), "[declared]");
    EXPECT_EQ(dynamic->text(), "[dynamic]");
}

TEST_F(ScriptEngineServiceTest, RegisteredMetaObjectsAreGlobal)
{
    service->RegisterMetaObject(&QObject::staticMetaObject, "");
    service->RegisterMetaObject(nullptr, "X");
    service->RegisterMetaObject(&Order::staticMetaObject, "OrderEnums");
    FakeView view;
    auto* label = new QLabel(&view);
    label->setProperty("initscript", "This.text = '' + OrderEnums.First");
    service->ScriptWidgetRecursive(&view, nullptr, &view);
    EXPECT_EQ(label->text(), "3");
}

// A two-way binding, the one script nearly every edit field has, is taken
// without compiling it; it binds, traces and fails as the same script
// evaluated (here the spelling with a semicolon, which is evaluated).
TEST_F(ScriptEngineServiceTest, BindingsWorkAsTheirScript)
{
    // The %1 takes the object name, "source" for a working binding and "missing" for a failing
    // one; the two spellings differ in the semicolon alone.
    const char* const forms[] = {"bind2(\"context.%1.text\", \"text\")",
                                 "bind2(\"context.%1.text\", \"text\");"};
    std::vector<std::string> failures[2];
    for (int evaluated = 0; evaluated < 2; ++evaluated) {
        SCOPED_TRACE(forms[evaluated]);
        QWidget viewModel;
        auto* source = new QLineEdit(&viewModel);
        source->setObjectName("source");
        FakeView view;
        auto* edit = new QLineEdit(&view);
        edit->setProperty("initscript", QString::fromLatin1(forms[evaluated]).arg("source"));
        auto* broken = new QLineEdit(&view);
        broken->setProperty("initscript", QString::fromLatin1(forms[evaluated]).arg("missing"));
        g_messages.clear();
        service->ScriptWidgetRecursive(&view, &viewModel, &view);
        source->setText("from the model");
        EXPECT_EQ(edit->text(), "from the model");
        edit->setText("from the page");
        EXPECT_EQ(source->text(), "from the page");
        EXPECT_EQ(Messages("ScriptEngine: ScriptProcessing:  \"bind2(\\\"context.source.text\\\""),
                  1u);
        // The trace lines quote the script and so differ by the semicolon; they are left out
        // before the rest is compared.
        for (const std::string& message : g_messages)
            if (message.find("ScriptProcessing") == std::string::npos)
                failures[evaluated].push_back(message);
    }
    // Guards the comparison below, which two empty lists would also pass.
    EXPECT_FALSE(failures[0].empty());
    EXPECT_EQ(failures[0], failures[1]);
}

} // namespace

#include "script_engine_service_test.moc"
