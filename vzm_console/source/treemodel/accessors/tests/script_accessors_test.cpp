// The accessors a script column description makes, and the conversions
// between script values and variants they rest on.
#include "treemodel/accessors/script_accessors.h"

#include "framework/ui/base/tests/ui_test_support.h"
#include "qt/common/binding/script_values.h"

#include <QDateTime>
#include <QObject>
#include <QScriptEngine>
#include <QSize>
#include <QUrl>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

namespace treemodel = framework::scriptengine::treemodel;
namespace utils = framework::scriptengine::utils;

// Global because a Qt message handler is a plain function and cannot reach the fixture; SetUp
// empties it for each test.
QStringList g_messages;
// Drops the severity and prints nothing, so tests can tell messages apart by their text alone.
void Record(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages.append(text);
}

// Runs scripts in a fresh engine against a plain QObject whose properties are all dynamic, while
// Record captures the log. Members are built in declaration order and destroyed in reverse, so the
// item goes before the engine.
class ScriptAccessorsTest : public ::testing::Test
{
protected:
    // First: the engine needs the application object.
    struct Application
    {
        Application() { uitest::EnsureCoreApplication(); }
    } m_application;
    void SetUp() override
    {
        g_messages.clear();
        // The handler is process-wide, so the previous one is kept for TearDown to put back.
        m_previous = qInstallMessageHandler(Record);
        item.setProperty("Name", "db%2");
        item.setProperty("State", 1);
    }
    void TearDown() override { qInstallMessageHandler(m_previous); }
    // Object literals and function expressions are passed in parentheses, since a leading brace
    // would otherwise be parsed as a block.
    QScriptValue Eval(const char* script) { return engine.evaluate(script); }
    int Messages(const QString& part) const
    {
        int count = 0;
        // contains() adds 0 or 1, so a message counts once however often the part occurs in it.
        for (const QString& text : g_messages)
            count += text.contains(part);
        return count;
    }

    QScriptEngine engine;
    QObject item;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(ScriptAccessorsTest, EachKindOfValueMakesItsAccessor)
{
    // Script months count from zero, so new Date(2024, 0, 2) is local midnight on 2 January. The
    // function case also shows that a script can read a dynamic property as a member of the item.
    const struct
    {
        const char* script;
        QVariant expected; // invalid: no accessor
    } cases[] = {
        {"'$(Name) ($(State))'", "db%2 (1)"},
        {"true", true},
        {"2.5", 2.5},
        {"new Date(2024, 0, 2)", QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
        {"(function(o) { return o.Name + '!'; })", "db%2!"},
        {"undefined", QVariant()},
        {"({a: 1})", QVariant()},
        {"[1, 2]", QVariant()},
    };
    for (const auto& entry : cases) {
        const auto accessor = treemodel::CreateReadAccessor(Eval(entry.script));
        ASSERT_EQ(bool(accessor), entry.expected.isValid()) << entry.script;
        if (accessor) {
            EXPECT_EQ(accessor->GetValue(&item), entry.expected) << entry.script;
        }
    }
    EXPECT_FALSE(treemodel::CreateReadAccessor(QScriptValue()));
    // The undefined value, the plain object and the array log one message each; the invalid value
    // just above adds none.
    EXPECT_EQ(Messages("ScriptEngine: CreatePropertyReadAccessor: unsupported data format"), 3);

    // A QUrl has no branch of its own in CreateReadAccessor, so it must come back unchanged
    // through the variant branch.
    const QVariant wrapped = QUrl("http://a/");
    const auto variant = treemodel::CreateReadAccessor(engine.newVariant(wrapped));
    ASSERT_TRUE(variant);
    EXPECT_EQ(variant->GetValue(nullptr), wrapped);

    // A script accessor hands a missing object on as null.
    const auto script = treemodel::CreateReadAccessor(Eval("(function(o) { return o === null; })"));
    EXPECT_EQ(script->GetValue(nullptr), true);
    // Each call breaks one constructor condition: first a function without an engine, then an
    // engine with a number in place of the function.
    EXPECT_THROW(treemodel::ScriptReadAccessor(nullptr, Eval("(function(){})")),
                 std::invalid_argument);
    EXPECT_THROW(treemodel::ScriptReadAccessor(&engine, Eval("1")), std::invalid_argument);
}

TEST_F(ScriptAccessorsTest, ColumnKeysWithMappersAndCaches)
{
    const QScriptValue column = Eval(R"(({
        text: '$(State)', text_mapper: {State: {'1': 'on', '.*': 'off'}, bad: 3},
        plain: '$(Name)', plain_cached_name: 'cache_',
        edit: '$(Name)', edit2: 5, none: undefined
    }))");
    const auto text = treemodel::CreatePropertyReadAccessor(column, "text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetValue(&item), "on");
    // 7 has no entry in the State map, so ".*" answers. Nothing is cached under this key, so the
    // change shows at once.
    item.setProperty("State", 7);
    EXPECT_EQ(text->GetValue(&item), "off");
    // The mapper is read when the accessor is made, so the bad entry is logged once despite two
    // reads.
    EXPECT_EQ(
        Messages("ScriptEngine: CreatePropertyReadAccessor: invalid mapper struct: property=bad"),
        1);

    const auto cached = treemodel::CreatePropertyReadAccessor(column, "plain");
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->GetValue(&item), "db%2");
    // The first read stored "db%2" in the item's "cache_" property, which now hides the new name.
    item.setProperty("Name", "changed");
    EXPECT_EQ(cached->GetValue(&item), "db%2");
    EXPECT_EQ(item.property("cache_"), "db%2");

    EXPECT_FALSE(treemodel::CreatePropertyReadAccessor(column, "absent"));
    EXPECT_FALSE(treemodel::CreatePropertyReadAccessor(QScriptValue(3), "text"));
    // Only the number passed as a column is of the wrong type; the absent key before it gives a
    // null accessor without this message.
    EXPECT_EQ(Messages("ScriptEngine: CreatePropertyReadAccessor: unsupported data type"), 1);
    // A cache name without an accessor is the cached accessor's own error.
    EXPECT_THROW(treemodel::CreatePropertyReadAccessor(Eval("({x_cached_name: 'c'})"), "x"),
                 std::runtime_error);

    const auto writer = treemodel::CreatePropertyWriteAccessor(column, "edit");
    ASSERT_TRUE(writer);
    // Name is a dynamic property here, for which setProperty itself reports false; the accessor
    // still has to answer true.
    EXPECT_TRUE(writer->SetValue(&item, "written"));
    EXPECT_EQ(item.property("Name"), "written");
    EXPECT_FALSE(treemodel::CreatePropertyWriteAccessor(column, "edit2"));
    EXPECT_EQ(Messages("ScriptEngine: CreatePropertyWriteAccessor: unsupported edit2 data format"),
              1);
    EXPECT_FALSE(treemodel::CreatePropertyWriteAccessor(column, "absent"));
    // This one is a debug message, counted because Record takes every severity.
    EXPECT_EQ(Messages("ScriptEngine: CreatePropertyWriteAccessor: no absent data is presented"),
              1);
    EXPECT_FALSE(treemodel::CreatePropertyWriteAccessor(QScriptValue("x"), "edit"));
    EXPECT_EQ(Messages("ScriptEngine: CreatePropertyWriteAccessor: unsupported data type"), 1);
}

TEST_F(ScriptAccessorsTest, ScriptValuesAndVariants)
{
    item.setObjectName("item");
    // newQObject leaves ownership with Qt by default, which matters because item is a fixture
    // member that the engine must not delete.
    engine.globalObject().setProperty("item", engine.newQObject(&item));
    EXPECT_EQ(utils::ScriptValueToVariant(Eval("'a'")), "a");
    EXPECT_EQ(utils::ScriptValueToVariant(Eval("false")), false);
    // An integer literal comes back as a double, like any script number.
    EXPECT_EQ(utils::ScriptValueToVariant(Eval("3")), 3.0);
    EXPECT_EQ(utils::ScriptValueToVariant(Eval("item")).value<QObject*>(), &item);
    // An array turns into a map keyed by index text, "0" and "1", and nested objects turn into
    // nested maps.
    EXPECT_EQ(utils::ScriptValueToVariant(Eval("['x', {y: true}]")),
              QVariant(QVariantMap{{"0", "x"}, {"1", QVariantMap{{"y", true}}}}));
    // Null becomes the text "null", not an invalid variant, so a script accessor whose function
    // returns null answers that text too.
    EXPECT_EQ(utils::ScriptValueToVariant(Eval("null")), "null");
    EXPECT_EQ(utils::ScriptObjectToVariantMap(Eval("({b: 1, a: 'z'})")),
              (QVariantMap{{"a", "z"}, {"b", 1.0}}));
    // A value that is not an object has no properties to copy and gives an empty map.
    EXPECT_TRUE(utils::ScriptObjectToVariantMap(Eval("7")).isEmpty());

    EXPECT_TRUE(utils::VariantToScriptValue(true, engine).isBool());
    EXPECT_EQ(utils::VariantToScriptValue(-4, engine).toInt32(), -4);
    EXPECT_EQ(utils::VariantToScriptValue(4u, engine).toUInt32(), 4u);
    EXPECT_EQ(utils::VariantToScriptValue(QString("s"), engine).toString(), "s");
    EXPECT_TRUE(utils::VariantToScriptValue(QDate(2020, 1, 1), engine).isDate());
    EXPECT_EQ(utils::VariantToScriptValue(QUrl("http://a/b"), engine).toString(), "http://a/b");
    EXPECT_TRUE(utils::VariantToScriptValue(QRegExp("a+"), engine).isRegExp());
    // The wrapper must lead back to the same object, not to a copy.
    EXPECT_EQ(utils::VariantToScriptValue(QVariant::fromValue<QObject*>(&item), engine).toQObject(),
              &item);
    // QSize has no script counterpart, so it travels as an opaque variant, a kind
    // CreateReadAccessor accepts as a fixed value.
    EXPECT_TRUE(utils::VariantToScriptValue(QVariant(QSize(1, 2)), engine).isVariant());
}

} // namespace
