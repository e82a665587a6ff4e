// The enumeration wrappers as page scripts see them once the GUI part has
// registered them with the script engine.
#include "qt/scriptableenums/register_scriptable_enums.h"

#include "framework/ui/base/base_view_model.h"
#include "qt/common/enums/scriptable_enums.h"
#include "scriptengineservice/script_engine_service.h"

#include "framework/ui/tests/widgets_test_support.h"

#include <pyx/exceptions.h>

#include <QLabel>
#include <QMetaEnum>
#include <QMetaType>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

namespace services = framework::services;

// Sets up a script engine service before each test and frees it afterwards, so a test that needs
// the globals has to register them itself.
class RegisterScriptableEnumsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::EnsureApplication();
        service = services::InitScriptEngineService();
    }
    void TearDown() override
    {
        // The fixture's own reference is dropped first, so that it does not keep the service alive
        // past the call that frees it.
        service.reset();
        services::FreeScriptEngineService();
    }
    // What `expression` gives in a form script over `viewModel`, as text.
    QString Evaluate(const QString& expression, QObject* viewModel = nullptr)
    {
        QWidget view;
        // The view owns the label and both go when the function returns; the text is returned by
        // value, so it outlives them.
        auto* label = new QLabel(&view);
        // Adding to a string turns the result into text: the number 45 gives "45", a comparison
        // "true". The parentheses are needed because + binds tighter than ===, so without them the
        // text would be joined to the left operand before the comparison.
        label->setProperty("initscript", "This.text = '' + (" + expression + ")");
        service->ScriptWidgetRecursive(&view, viewModel, &view);
        return label->text();
    }

    boost::shared_ptr<services::IScriptEngineService> service;
};

TEST_F(RegisterScriptableEnumsTest, ScriptsNameValuesByKey)
{
    framework::ui::RegisterScriptableEnums();
    struct Case
    {
        const char* expression;
        const char* value;
    };
    // The last two rows belong together: values of two enumerations with the same number are
    // strictly equal, while the wrappers themselves are separate objects.
    const Case cases[] = {
        {"DialogResult.Failed", "-1"},
        {"DialogResult.Accepted", "1"},
        {"LanguageType.zh_Hant", "5"},
        {"ResultCode.FileNotFound", "45"},
        {"ResultCode.NotUnderTenant", "61"},
        {"DetectCategory.Trojan", "4"},
        {"ActionForInfectedType.Delete", "3"},
        {"MobType.Tenant", "9"},
        {"ProtectionType.Network", "1"},
        {"AttackBlockerAction.BlockConnection === ActivityScannerAction.BlockConnection", "true"},
        {"AttackBlockerAction === ActivityScannerAction", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString(c.value), Evaluate(c.expression)) << c.expression;
    // QMetaType::type gives 0 for a name that is not registered.
    EXPECT_NE(0, QMetaType::type("DialogResult::Type"));

    // A second call replaces the globals with equal ones.
    framework::ui::RegisterScriptableEnums();
    EXPECT_EQ("45", Evaluate("ResultCode.FileNotFound"));
}

using framework::ui::DialogResult;

// A view model with enumeration properties and slots, as the pages and the
// view-model base declare them.
class LanguageModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LanguageType::Type Language READ GetLanguage WRITE SetLanguage)
public slots:
    LanguageType::Type GetLanguage() const { return m_language; }
    void SetLanguage(LanguageType::Type language) { m_language = language; }
    DialogResult::Type Answer() const { return DialogResult::Failed; }

private:
    LanguageType::Type m_language = LanguageType::en;
};

TEST_F(RegisterScriptableEnumsTest, EnumerationsOfViewModelsAreNumbersInScripts)
{
    framework::ui::RegisterScriptableEnums();
    LanguageModel model;
    EXPECT_EQ("1", Evaluate("context.Language", &model));
    EXPECT_EQ("1", Evaluate("context.GetLanguage()", &model));
    // The key gives the slot the number 5; the next call passes a bare number, and both must
    // arrive as the enumeration.
    Evaluate("context.SetLanguage(LanguageType.zh_Hant)", &model);
    EXPECT_EQ(LanguageType::zh_Hant, model.GetLanguage());
    Evaluate("context.SetLanguage(2)", &model);
    EXPECT_EQ(LanguageType::de, model.GetLanguage());
    // Strict equality does not convert types, so this holds only if the property and the key reach
    // the script as the same kind of value.
    EXPECT_EQ("true", Evaluate("context.Language === LanguageType.de", &model));
    Evaluate("context.Language = 6", &model);
    EXPECT_EQ(LanguageType::ja, model.GetLanguage());
    // In C++ the property still converts to its number.
    EXPECT_EQ(6, model.property("Language").toInt());
    EXPECT_EQ("true", Evaluate("context.Answer() === DialogResult.Failed", &model));
}

// The table of wrappers: 34 distinct names, each its meta-object's class
// name (DialogResult apart, which lives with the view-model base), each
// with its one enumeration Type.
TEST(ScriptableEnumTableTest, ThirtyFourWrappersWithTheirOwnNames)
{
    const auto* wrappers = framework::ui::enums::ScriptableEnums();
    std::set<std::string> names;
    for (int i = 0; i < framework::ui::enums::kScriptableEnumCount; ++i) {
        const QMetaObject* meta = wrappers[i].metaObject;
        ASSERT_NE(nullptr, meta);
        names.insert(wrappers[i].name);
        if (std::string(wrappers[i].name) != "DialogResult") {
            EXPECT_STREQ(wrappers[i].name, meta->className());
        }
        // indexOfEnumerator gives -1 when the class has no such enumeration.
        EXPECT_GE(meta->indexOfEnumerator("Type"), 0) << wrappers[i].name;
        // Subtracting the offset leaves out what is inherited from the base class, so 0 means that
        // the wrapper itself declares none.
        EXPECT_EQ(0, meta->propertyCount() - meta->propertyOffset()) << wrappers[i].name;
        EXPECT_EQ(0, meta->methodCount() - meta->methodOffset()) << wrappers[i].name;
    }
    // The set drops duplicates, so two entries sharing a name would make it smaller than the
    // table.
    EXPECT_EQ(34u, names.size());
    EXPECT_STREQ("ActionForInfectedType", wrappers[0].name);
    EXPECT_STREQ("ProtectionType", wrappers[33].name);

    const QMetaObject& detect = DetectCategory::staticMetaObject;
    const QMetaEnum flags = detect.enumerator(detect.indexOfEnumerator("Types"));
    EXPECT_TRUE(flags.isFlag());
    // 5 is 1 | 4, Other and Trojan; valueToKeys joins the keys of the set bits with a bar.
    EXPECT_EQ("Other|Trojan", std::string(flags.valueToKeys(5).constData()));
}

// Meta types are process-wide: the refusal runs in a process of its own.
TEST(RegisterScriptableEnumsDeathTest, WithoutAnEngineNothingIsRegistered)
{
    // The threadsafe style starts the test binary anew for the child process, so no meta type
    // registered by an earlier test is there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool refused = false;
            try {
                framework::ui::RegisterScriptableEnums();
            } catch (const pyx::CheckFailedException& error) {
                // The message is searched for, not compared whole, so other text in the
                // description does not matter.
                refused = std::u16string(error.GetDescriptionText().c_str())
                              .find(u"RegisterScriptableEnums: no engine for registration") !=
                          std::u16string::npos;
            }
            std::exit(refused && QMetaType::type("DialogResult::Type") == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

#include "register_scriptable_enums_test.moc"
