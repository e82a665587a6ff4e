// The global script functions, run from scripts as a widget's "initscript"
// runs them, over a page, a view model and a fixed localizer.
#include "scriptfunctions/tests/script_functions_test.h"

#include <framework/localizer/qt_localizer.h>
#include <testsupport/temp_env.h>

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMetaType>
#include <QToolTip>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using scripttest::Harness;
using scripttest::ViewModel;

// Constructing the harness registers the functions into a fresh engine, so these are read straight
// off the global object without running a script.
TEST(ScriptFunctions, RegistrationDefinesTheFunctionsAndMetaTypes)
{
    Harness harness;
    for (const char* name : {"debugTrace", "child",           "bind",
                             "bind2",      "bind_oposite",    "bind2_oposite",
                             "bind_combo", "enums",           "enumsmapper",
                             "connect",    "connect_multy",   "connect_val",
                             "fill_combo", "sdatetime",       "sdatetime_simple",
                             "setmodel",   "setmodel_simple", "textfile",
                             "tourl",      "showtt",          "showtt_warning",
                             "icon"})
        EXPECT_TRUE(harness.engine.globalObject().property(name).isFunction()) << name;
    // The name resolves to the id of int itself, so it is registered as an alias and not as a type
    // of its own. QMetaType::type gives 0 for a name it does not know, which is what the next
    // check rules out.
    EXPECT_EQ(QMetaType::type("result_t"), int(QMetaType::Int));
    EXPECT_NE(QMetaType::type("QAbstractItemDelegate::EndEditHint"), 0);
    // A new QScriptEngine has no agent, so a non-null one here was installed by the registration.
    EXPECT_NE(harness.engine.agent(), nullptr);
}

TEST(ScriptFunctions, DebugTraceWritesOneLinePerArgumentButNoValue)
{
    Harness harness;
    // No argument means no line at all, not an empty one.
    EXPECT_TRUE(harness.Run("debugTrace()").isUndefined());
    EXPECT_EQ(harness.messages.Count("DebugTrace"), 0);
    // The call evaluates to its last argument, so a script can wrap an expression in it.
    EXPECT_EQ(harness.Run("debugTrace('secret', 2, 'third')").toString(), "third");
    // Three arguments give three lines: the first carries the function's name, the other two an
    // empty one, hence 1 and 2. The two searched texts do not overlap, so no line is counted
    // twice.
    EXPECT_EQ(harness.messages.Count("ScriptEngine: DebugTrace: Prohibited in Release."), 1);
    EXPECT_EQ(harness.messages.Count("ScriptEngine: : Prohibited in Release."), 2);
    // The argument's own text must not reach the log.
    EXPECT_EQ(harness.messages.Count("secret"), 0);
}

TEST(ScriptFunctions, ChildFindsDescendantsOrExplainsTheFailedCheck)
{
    Harness harness;
    auto* box = new QWidget(&harness.page);
    // The edit sits two levels below the page, so finding it needs a recursive search and not just
    // a look at direct children.
    auto* edit = new QLineEdit(box);
    edit->setObjectName("name");
    // This tree has no parent and reuses the object name "name". The two lookups below therefore
    // differ only in their starting object: the page without a first argument, "other" with one.
    auto* other = new QWidget();
    auto* inner = new QLineEdit(other);
    inner->setObjectName("name");

    EXPECT_EQ(harness.Run("child('name')").toQObject(), edit);
    harness.engine.globalObject().setProperty("other", harness.Wrap(other));
    EXPECT_EQ(harness.Run("child(other, 'name')").toQObject(), inner);

    // Each row pairs a bad call with the text of the check it trips: no such child, a name that is
    // no string, an empty name, no argument.
    const struct
    {
        const char* script;
        const char* failed;
    } failures[] = {
        {"child('missing')", "object->findChild<QObject*>(childName)"},
        {"child(5)", "arg.isString()"},
        {"child('')", "childName.isEmpty()"},
        {"child()", "HasNext()"},
    };
    for (const auto& failure : failures) {
        // Cleared for each row so that a count of 1 belongs to this script alone.
        harness.messages.Clear();
        // A failed lookup ends as undefined and not as a thrown error, which evaluate() would have
        // returned as an error object.
        EXPECT_TRUE(harness.Run(failure.script).isUndefined()) << failure.script;
        EXPECT_EQ(
            harness.messages.Count("ScriptEngine: ScriptChildObject failed to process script: "), 1)
            << failure.script;
        EXPECT_EQ(harness.messages.Count(failure.failed), 1) << failure.script;
    }
    // Nothing owns this tree: it has no parent, and its wrapper was made with QtOwnership, so the
    // engine leaves it alone.
    delete other;
}

class BindTest : public ::testing::Test
{
protected:
    // Must stay first: members are built in declaration order, and both widgets below take the
    // page as their parent, which also deletes them.
    Harness harness;
    QLineEdit* edit = new QLineEdit(&harness.page);
    QCheckBox* check = new QCheckBox(&harness.page);
};

TEST_F(BindTest, OneWayTwoWayAndThisForAPathWithoutADot)
{
    // Set before binding, so that the check for "start" proves the bind copies the current value
    // and does not wait for the first change.
    harness.viewModel.SetText("start");
    EXPECT_TRUE(harness.Run("bind('context.text', 'text')", edit).toBool());
    EXPECT_EQ(harness.messages.Count(
                  "ScriptEngine: SplitPathToObjectProp: no path for object: text. Will use 'This'"),
              1);
    EXPECT_EQ(edit->text(), "start");
    harness.viewModel.SetText("vm");
    EXPECT_EQ(edit->text(), "vm");
    edit->setText("typed");
    EXPECT_EQ(harness.viewModel.GetText(), "vm"); // one way

    // The long form takes object and property name separately, for source and then destination,
    // where the short form takes two paths.
    EXPECT_TRUE(harness.Run("bind2(context, 'flag', This, 'checked')", check).toBool());
    // The widget is changed first here, so this covers the way back to the view model; the next
    // pair covers the usual way.
    check->setChecked(true);
    EXPECT_TRUE(harness.viewModel.GetFlag());
    harness.viewModel.SetFlag(false);
    EXPECT_FALSE(check->isChecked());

    EXPECT_TRUE(harness.Run("bind_oposite('context.flag', 'This.enabled')", check).toBool());
    // The flag is false at this point, and its negation enables the box at once, before any
    // change.
    EXPECT_TRUE(check->isEnabled());
    harness.viewModel.SetFlag(true);
    EXPECT_FALSE(check->isEnabled());

    // A second box, because the first one's "checked" already follows the flag directly. With the
    // flag true from above, the negated binding starts this one unchecked, and checking it writes
    // false back.
    auto* other = new QCheckBox(&harness.page);
    EXPECT_TRUE(harness.Run("bind2_oposite('context.flag', 'This.checked')", other).toBool());
    EXPECT_FALSE(other->isChecked());
    other->setChecked(true);
    EXPECT_FALSE(harness.viewModel.GetFlag());
}

// The object of a path is the one the calling script would reach by that
// expression: an outer name, a global, a function's own variable hiding the
// outer one, an expression that is no chain of names.
TEST_F(BindTest, PathsNameWhatTheCallingScriptSees)
{
    ViewModel other;
    harness.engine.globalObject().setProperty("other", harness.Wrap(&other));
    const struct
    {
        const char* script;
        ViewModel* source;
    } cases[] = {
        {"bind('context.text', 'text')", &harness.viewModel},
        {"bind('other.text', 'text')", &other},
        {"(function () { var context = other; return bind('context.text', 'text'); })()", &other},
        {"bind('(other).text', 'text')", &other},
    };
    for (const auto& row : cases) {
        // A new target for each row, so that bindings left over from earlier rows cannot write
        // into it.
        auto* target = new QLineEdit(&harness.page);
        // Both texts are reset for two reasons. Different values show which object was bound, and
        // a source still holding "changed" from an earlier row would ignore the SetText below and
        // send no signal.
        harness.viewModel.SetText("outer");
        other.SetText("other");
        EXPECT_TRUE(harness.Run(row.script, target).toBool()) << row.script;
        EXPECT_EQ(target->text(), row.source->GetText()) << row.script;
        row.source->SetText("changed");
        EXPECT_EQ(target->text(), "changed") << row.script;
    }

    // A chain that ends nowhere fails as its evaluation does.
    harness.messages.Clear();
    EXPECT_TRUE(harness.Run("bind('context.nothing.text', 'text')", edit).isUndefined());
    EXPECT_EQ(harness.messages.Count("ScriptEngine: ScriptBind failed to process script: "), 1);
}

TEST_F(BindTest, ConvertersFromTheThirdArgument)
{
    // An object as third argument is a lookup table from source value to shown value: "a" finds
    // the property a and gives "Ay".
    EXPECT_TRUE(
        harness.Run("bind('context.text', 'This.text', {'': 'none', a: 'Ay'})", edit).toBool());
    harness.viewModel.SetText("a");
    EXPECT_EQ(edit->text(), "Ay");

    // Two texts stand for true and false. "yes" checks the box, and unchecking it sends "no" back,
    // so the same pair serves both directions.
    EXPECT_TRUE(harness.Run("bind2('context.text', 'This.checked', 'yes', 'no')", check).toBool());
    harness.viewModel.SetText("yes");
    EXPECT_TRUE(check->isChecked());
    check->setChecked(false);
    EXPECT_EQ(harness.viewModel.GetText(), "no");

    // A text converter needs a bool destination.
    harness.messages.Clear();
    // Here the destination is a text property, so the converter is refused while the parameters
    // are read, with a message of its own.
    EXPECT_TRUE(harness.Run("bind('context.flag', 'This.text', 'yes')", edit).isUndefined());
    EXPECT_EQ(harness.messages.Count("ScriptEngine: ScriptBind failed to process params..."), 1);

    harness.messages.Clear();
    // An unknown first name fails in the evaluation of the path, so it is reported as a script
    // failure and not as a parameter failure.
    EXPECT_TRUE(harness.Run("bind('nothing.text', 'This.text')", edit).isUndefined());
    EXPECT_EQ(harness.messages.Count("ScriptEngine: ScriptBind failed to process script: "), 1);
}

TEST_F(BindTest, BindComboMapsItemDataToIndexBothWays)
{
    auto* combo = new QComboBox(&harness.page);
    // The second argument is the item's data. The binding compares that with the property, so "b"
    // selects index 1 whatever the item's visible text is.
    combo->addItem("First", "a");
    combo->addItem("Second", "b");
    harness.viewModel.SetText("b");
    // Unlike bind, this returns undefined even when it succeeds, so a script cannot test its
    // result.
    EXPECT_TRUE(harness.Run("bind_combo(This, 'context.text')", combo).isUndefined());
    EXPECT_EQ(combo->currentIndex(), 1);
    combo->setCurrentIndex(0);
    EXPECT_EQ(harness.viewModel.GetText(), "a");

    harness.messages.Clear();
    // "ctl" is the page, which is no combo box, so the cast gives null and the text of the failed
    // check is logged.
    harness.Run("bind_combo(ctl, 'context.text')");
    EXPECT_EQ(harness.messages.Count("qobject_cast<QComboBox*>(arguments.Next().toQObject())"), 1);
}

TEST(ScriptFunctions, FillComboFromEnumsMapsListsAndValueScripts)
{
    Harness harness;
    auto* combo = new QComboBox(&harness.page);
    // Writes each item as "text=data", the form used by the expected lists below.
    auto items = [combo]() {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i) + "=" + combo->itemData(i).toString();
        return list;
    };
    const struct
    {
        const char* script;
        QStringList expected;
    } cases[] = {
        {"fill_combo(This, 'context.mode')", {"Off=Off", "Manual=Manual", "Automatic=Automatic"}},
        {"fill_combo(This, context, 'Mode')", {"Off=Off", "Manual=Manual", "Automatic=Automatic"}},
        {"fill_combo(This, 'context.choices')", {"a=Ay", "b=Bee"}},
        {"fill_combo(This, 'context.list', 'key + \"?\"')", {"x?=x", "y?=y"}},
        // The value script names what the calling script names.
        {"function mark(k) { return k + '#'; } fill_combo(This, 'context.mode', 'mark(key)')",
         {"Off#=Off", "Manual#=Manual", "Automatic#=Automatic"}},
        {"fill_combo(This, ['p', 'q'], '(function(k){ return k + \"!\"; })')", {"p!=p", "q!=q"}},
        {"fill_combo(This, {k: 'v'})", {"k=v"}},
        {"fill_combo(This, ['p', 'q'], '42')", {}},
        {"fill_combo(This, 'context.count')", {}},
        {"fill_combo(This, 'context.unknown')", {}},
    };
    for (const auto& entry : cases) {
        // Without this leftover item, the rows that expect an empty list could not show that the
        // combo is cleared even when nothing can be filled in.
        combo->addItem("stale");
        harness.Run(entry.script, combo);
        EXPECT_EQ(items(), entry.expected) << entry.script;
    }
    // Counted over the whole table, as the loop does not clear the messages: three rows leave the
    // combo empty, but this text is logged twice.
    EXPECT_EQ(harness.messages.Count("ScriptEngine: FillCombo: Unprocessed params: combo: "), 2);

    harness.messages.Clear();
    harness.Run("fill_combo(This, 7)", combo);
    EXPECT_EQ(
        harness.messages.Count("ScriptEngine: FillCombo: invalid params for map processing ..."),
        1);
    // The page is no combo box, so the call stops at its arguments and never gets to the list.
    harness.Run("fill_combo(ctl, ['p'])");
    EXPECT_EQ(harness.messages.Count("ScriptEngine: FillCombo: invalid arguments..."), 1);
}

TEST(ScriptFunctions, EnumNamesAndMappers)
{
    Harness harness;
    // Publishes the class's meta-object, so that "VM.Mode" names the enum without any instance.
    harness.engine.globalObject().setProperty(
        "VM", harness.engine.newQMetaObject(&ViewModel::staticMetaObject));
    // The first row reads the property's current value; the rows with "VM.Mode" take the number
    // from the script.
    harness.viewModel.SetMode(ViewModel::Automatic);
    const struct
    {
        const char* script;
        const char* expected;
    } names[] = {
        {"enums('context.mode')", "Automatic"},
        {"enums('VM.Mode', 2)", "Manual"},
        {"enums('VM.Mode', 3)", ""},
        {"enumsmapper('VM.Mode')[5]", "Automatic"},
        {"enumsmapper('VM.Mode', 'key + value')[2]", "Manual2"},
        {"enumsmapper('VM.Mode', '(function(){ return key.length; })')[0]", "3"},
        {"enumsmapper('VM.Mode', {Off: 'zero'})[0]", "zero"},
    };
    for (const auto& entry : names)
        EXPECT_EQ(harness.Run(entry.script).toString(), entry.expected) << entry.script;

    // "count" is a plain int property, so there is no enum to take a name from.
    EXPECT_TRUE(harness.Run("enums('context.count')").isUndefined());
    EXPECT_EQ(harness.messages.Count("ScriptEngine: ScriptGetEnumName failed to process script: "
                                     "enumProperty=count, object="),
              1);
    EXPECT_EQ(harness.messages.Count("reason = "), 1);
    // A number is neither a script text nor an object or function, so it is refused as a
    // converter.
    EXPECT_TRUE(harness.Run("enumsmapper('VM.Mode', 3)").isUndefined());
    EXPECT_EQ(harness.messages.Count("ScriptEngine: ScriptGetEnumMapper failed to process script: "
                                     "invalid converter type"),
              1);
}

TEST(ScriptFunctions, ConnectedActionsRunOnChangesAndKeepTheirNames)
{
    Harness harness;
    auto* edit = new QLineEdit(&harness.page);
    auto* seen = new QLineEdit(&harness.page);
    seen->setObjectName("seen");
    // A function of the calling script, run after the script has ended:
    // "ctl" reaches child() through the names kept on the action.
    harness.Run("function onText() { child('seen').text = context.text; }"
                "connect('context.text', 'onText')");
    harness.viewModel.SetText("one");
    EXPECT_EQ(seen->text(), "one");

    // A body text becomes a function that still sees "This" after the run.
    harness.Run("connect('context.flag', 'This.text = \"flag \" + context.flag')", edit);
    harness.viewModel.SetFlag(true);
    EXPECT_EQ(edit->text(), "flag true");

    int runs = 0;
    // The lambda captures nothing, as newFunction takes a plain function pointer. The tally
    // therefore lives in the engine's global "runs".
    harness.engine.globalObject().setProperty(
        "count", harness.engine.newFunction([](QScriptContext*, QScriptEngine* engine) {
            QScriptValue runs = engine->globalObject().property("runs");
            engine->globalObject().setProperty("runs", runs.toInt32() + 1);
            return QScriptValue();
        }));
    harness.engine.globalObject().setProperty("runs", 0);
    // One action on three sources, in the three accepted forms: a property path, an object with a
    // property name, and a signal written with parentheses.
    harness.Run("connect_val('count', 'context.count', context, 'mode', 'context.TextChanged()')");
    runs = harness.engine.globalObject().property("runs").toInt32();
    EXPECT_EQ(runs, 1); // at once
    // Each of the next three calls changes its value and so emits once. With the run made at once,
    // that is 1 + 3 = 4.
    harness.viewModel.SetCount(4);
    harness.viewModel.SetMode(ViewModel::Manual);
    harness.viewModel.SetText("two");
    EXPECT_EQ(harness.engine.globalObject().property("runs").toInt32(), 4);

    // Unlike connect_val, this form does not run the action when connecting, so the tally stays at
    // 4.
    harness.Run("connect_multy('count', 'context.flag')");
    EXPECT_EQ(harness.engine.globalObject().property("runs").toInt32(), 4);
    // The flag was set to true above, so this is a real change and brings the fifth run.
    harness.viewModel.SetFlag(false);
    EXPECT_EQ(harness.engine.globalObject().property("runs").toInt32(), 5);

    harness.messages.Clear();
    // "silent" has no NOTIFY signal, so there is nothing to connect to and the failed connection
    // is logged.
    harness.Run("connect_multy('count', 'context.silent')");
    EXPECT_EQ(harness.messages.Count("ScriptEngine: ScriptConnectMulty failed to process script: "),
              1);
    EXPECT_EQ(harness.messages.Count("qScriptConnect(object, signal.toUtf8(), QScriptValue(), "
                                     "actionScript)"),
              1);
}

TEST(ScriptFunctions, DatesThroughThePageLocalizer)
{
    const QDateTime noon(QDate(2024, 3, 9), QTime(12, 30));
    const QDateTime midnight(QDate(2024, 3, 9), QTime(0, 0));
    {
        // The block destroys this harness before the second one is built, so their message
        // recorders do not overlap.
        Harness harness;
        harness.engine.globalObject().setProperty("noon", harness.engine.newDate(noon));
        harness.engine.globalObject().setProperty("midnight", harness.engine.newDate(midnight));
        EXPECT_EQ(harness.Run("sdatetime(noon, '%d.%m.%Y %H:%M')").toString(), "09.03.2024 12:30");
        // Without a format the system locale's short form is used. The expected text is computed
        // the same way, so the test does not depend on the machine's locale.
        EXPECT_EQ(harness.Run("sdatetime(noon)").toString(),
                  QLocale::system().toString(noon, QLocale::ShortFormat));
        // The simple form drops the time when it is exactly 00:00 and keeps it otherwise, as the
        // 12:30 case shows.
        EXPECT_EQ(harness.Run("sdatetime_simple(midnight)").toString(),
                  QLocale::system().toString(midnight.date(), QLocale::ShortFormat));
        EXPECT_EQ(harness.Run("sdatetime_simple(noon)").toString(),
                  QLocale::system().toString(noon, QLocale::ShortFormat));
        EXPECT_TRUE(harness.Run("sdatetime()").isUndefined());
        EXPECT_TRUE(harness.Run("sdatetime('no date')").isUndefined());
        // The count is taken after both failing calls, so only one of them logs this text.
        EXPECT_EQ(harness.messages.Count("ScriptEngine: ScriptShortDateTime: wrong params"), 1);
        EXPECT_TRUE(harness.Run("sdatetime_simple('no date')").isUndefined());
        EXPECT_EQ(harness.messages.Count("ScriptEngine: ScriptShortDateTimeSimple: wrong params"),
                  1);
    }
    // The page's Localizer property is now null. Formatting fails with two messages, one from the
    // search for a localizer and one from the function that needed it.
    Harness without(false);
    without.engine.globalObject().setProperty("noon", without.engine.newDate(noon));
    EXPECT_TRUE(without.Run("sdatetime(noon, '%d')").isUndefined());
    EXPECT_EQ(without.messages.Count("ScriptEngine: FindLocalizer: no localizer found"), 1);
    EXPECT_EQ(without.messages.Count("ScriptEngine: ScriptShortDateTime: no loclizer"), 1);
}

// A factory of the one fake localizer, for the installed resource provider.
class Factory : public framework::localization::ILocalizerFactory
{
public:
    // Ignores both arguments and returns a new localizer with empty tables on each call.
    boost::shared_ptr<framework::localization::ILocalizer>
    CreateLocalizer(const std::string&,
                    const boost::shared_ptr<framework::localization::IParamResolver>&) override
    {
        return boost::make_shared<scripttest::FakeLocalizer>();
    }
};

TEST(ScriptFunctions, TextFilesOnlyFromTheSkinAndIconsUrlsAndToolTips)
{
    Harness harness;
    testsupport::TempFolder temp;
    const std::string skin = temp / "plugin/skin";
    // Creates the parent folders first, because the nested paths below do not exist in the new
    // temporary folder.
    auto write = [](const std::string& path, const std::string& bytes) {
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
        testsupport::WriteFile(path, bytes);
    };
    // The bytes are the UTF-8 form of "ä", so the checks below also prove the file is decoded as
    // UTF-8.
    write(skin + "/resources/neutral/decl/texts/help.txt", "Hilfe \xc3\xa4");
    write(temp / "plugin/other.txt", "outside");
    // This folder's path begins with the skin's path as a string. A prefix comparison that ignores
    // the separator would accept it.
    write(temp / "plugin/skin-other/x.txt", "sibling");
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // This can end the test early, so it stands before the provider is installed; otherwise
    // FreeQtLocaliserWrapper would be skipped.
    ASSERT_TRUE(image.save(QString::fromStdString(skin + "/icon.png")));
    // Has to run before the first textfile call: the short paths below are resolved against the
    // skin folder passed here.
    framework::services::InitQtLocaliserWrapper(boost::make_shared<Factory>(),
                                                QString::fromStdString(skin).toStdU16String());
    harness.engine.globalObject().setProperty("skin", QString::fromStdString(skin));

    // A path that starts with "/decl" is looked up under "resources/neutral" in the skin; the next
    // call reaches the same file by its full path.
    EXPECT_EQ(harness.Run("textfile('/decl/texts/help.txt')").toString(), u8"Hilfe ä");
    EXPECT_EQ(harness.Run("textfile(skin + '/resources/neutral/decl/texts/help.txt')").toString(),
              u8"Hilfe ä");
    // In order: leaving the skin by "..", the sibling with the same prefix, ".." within a short
    // path, an absolute path outside, and a file that does not exist. They share one message, so a
    // script cannot tell refused from missing.
    for (const char* refused :
         {"textfile(skin + '/../other.txt')", "textfile(skin + '-other/x.txt')",
          "textfile('/decl/../etc/hostname')", "textfile('/etc/hostname')",
          "textfile('/decl/texts/missing.txt')"}) {
        harness.messages.Clear();
        EXPECT_TRUE(harness.Run(refused).isUndefined()) << refused;
        EXPECT_EQ(harness.messages.Count("ScriptEngine: ScriptTextFile: error oppening file: "), 1)
            << refused;
    }
    // An empty path is rejected as a parameter, before any file is tried.
    EXPECT_TRUE(harness.Run("textfile('')").isUndefined());
    EXPECT_EQ(harness.messages.Count("ScriptEngine: ScriptTextFile: wrong params"), 1);

    const QScriptValue icon = harness.Run("icon(skin + '/icon.png')");
    EXPECT_FALSE(qvariant_cast<QIcon>(icon.toVariant()).isNull());
    EXPECT_TRUE(harness.Run("icon(5)").isUndefined());
    EXPECT_EQ(harness.Run("tourl('example.org/a')").toVariant().toUrl(),
              QUrl("http://example.org/a"));
    // The provider is global, so it is released here and not left for later tests.
    framework::services::FreeQtLocaliserWrapper();

    auto* widget = new QLineEdit(&harness.page);
    widget->setToolTip("own tip");
    harness.page.show();
    // Without a text the warning form shows nothing, even though the widget has a tooltip; showtt
    // falls back to that tooltip.
    harness.Run("showtt_warning(This)", widget);
    EXPECT_TRUE(QToolTip::text().isEmpty());
    harness.Run("showtt(This, 3, 4)", widget);
    EXPECT_EQ(QToolTip::text(), "own tip");
    harness.Run("showtt_warning(This, 'careful')", widget);
    EXPECT_EQ(QToolTip::text(), "careful");
    // The tip belongs to the application and not to the widget, so it is hidden explicitly.
    QToolTip::hideText();
}

} // namespace
