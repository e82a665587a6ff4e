/*
 * Checks the parser of window description strings and the manager that creates, tracks and purges
 * windows from such descriptions. The fixture registers view-model factories and windows with a
 * real manager, and puts a fake view creation into the process-wide slot. Tests then create
 * windows by id and compare the view, what the fake recorded and the captured traces. The ini file
 * test goes through the service functions instead, which install a second, process-wide manager
 * that has to be freed again.
 */
#include "framework/ui/view_manager.h"

#include "framework/ui/base/base_view_model.h"
#include "framework/ui/base/creation_parameters.h"
#include "framework/ui/base/tests/ui_test_support.h"
#include "framework/ui/base/view_model_registry.h"
#include "framework/ui/tests/fake_view_creation.h"
#include "framework/ui/view_creation.h"

#include "framework/tests/service_host_fixture.h"

#include <testsupport/temp_env.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <gtest/gtest.h>

namespace {

using framework::ui::CreationParameters;
using framework::ui::IView;
using framework::ui::ParseWindowParams;
using framework::ui::ViewManager;
using uitest::FakeCreation;

// Leaves the view-model pointer as it was passed, which gives the case of a registered factory
// that produces no model.
class EmptyFactory : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>&, const boost::shared_ptr<CreationParameters>&) override
    {
    }
};

// The object name tells a model made here from the plain base view model that a window without a
// view-model id gets.
class MarkedFactory : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<CreationParameters>& parameters) override
    {
        viewModel = boost::make_shared<framework::ui::BaseViewModel>(parameters);
        viewModel->setObjectName("marked");
    }
};

TEST(ParseWindowParamsTest, Grammar)
{
    // One input with the parameters it must give and the warnings it must trace, in their order.
    struct Case
    {
        const char* text;
        QVariantMap expected;
        std::vector<std::string> warnings;
    };
    const QVariantMap three{{"t", "qtdialog"}, {"viewmodelid", "X"}, {"source", "Y"}};
    // The cases fix these rules: white space around names and groups is optional; nested
    // parentheses belong to the value, so "a((b)c)" gives a = "(b)c"; a repeated name keeps its
    // last value. Parsing stops at the first error but keeps the pairs read before it: "t(1) a(x"
    // gives t = "1" and reports "(x" as the wrong part. An empty value also ends parsing, and its
    // name is not stored: "name() b(1)" gives an empty map and leaves " b(1)".
    const Case cases[] = {
        {"t(qtdialog) viewmodelid(X) source(Y)", three, {}},
        {"t(qtdialog)viewmodelid(X)source(Y)", three, {}},
        {" \t t (qtdialog)\n viewmodelid(X) source(Y) \r\n", three, {}},
        {"a((b)c)", {{"a", "(b)c"}}, {}},
        {"t(1) a(x",
         {{"t", "1"}},
         {"UI\tFailed to parse string: \"t(1) a(x\", wrong part: \"(x\""}},
        {"t(1) a_b(2)",
         {{"t", "1"}},
         {"UI\tError parsing string: \"_b(2)\", wrong part: \"_b(2)\"",
          "UI\tFailed to parse string: \"t(1) a_b(2)\", wrong part: \"_b(2)\""}},
        {"a(1) a(2)", {{"a", "2"}}, {}},
        {"name() b(1)", {}, {"UI\tFailed to parse string: \"name() b(1)\", wrong part: \" b(1)\""}},
        {"", {}, {}},
    };
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    for (const Case& c : cases) {
        // The trace store is shared by all cases, so it is emptied before each parse; otherwise
        // one case's warnings would count for the next.
        base.Clear();
        EXPECT_EQ(c.expected, ParseWindowParams(c.text)) << c.text;
        std::vector<std::string> warnings;
        for (const auto& entry : base.Traces())
            if (entry.level == 500)
                warnings.push_back(entry.text);
        // Compares the whole list, so a missing, extra or reordered warning fails, and the cases
        // with an empty list prove that no warning was traced.
        EXPECT_EQ(c.warnings, warnings) << c.text;
    }
}

class ViewManagerTest : public ::testing::Test
{
protected:
    // Sets up one working window with a scope, one with nothing but a kind, and several that fail
    // at different stages of creation.
    ViewManagerTest()
    {
        registry->RegisterFactory("Empty", boost::make_shared<EmptyFactory>());
        registry->RegisterFactory("Marked", boost::make_shared<MarkedFactory>());
        // The slot outlives the fixture, so the former creation object is kept here and put back
        // by the destructor.
        previous = framework::ui::SetViewCreation(creation);
        manager = boost::make_shared<ViewManager>(
            registry, boost::make_shared<uitest::HeldLocalizerFactory>());
        manager->AddWindow("Page",
                           {{"t", "qtdialog"}, {"viewmodelid", "Marked"}, {"scope", "policy"}});
        // Uses an id that is already registered; the entry above has to stay in force.
        manager->AddWindow("Page", {{"t", "other"}});
        manager->AddWindow("Plain", {{"t", "qtdialog"}});
        // Has no "t" entry, so creation fails for want of a window kind, although its view model
        // could be made.
        manager->AddWindow("NoKind", {{"viewmodelid", "Marked"}});
        manager->AddWindow("Wrong", {{"t", "qtwidget"}});
        manager->AddWindow("EmptyModel", {{"t", "qtdialog"}, {"viewmodelid", "Empty"}});
        // Names a view model for which no factory was registered, unlike "Empty", whose factory
        // exists but gives nothing.
        manager->AddWindow("Unknown", {{"t", "qtdialog"}, {"viewmodelid", "Nobody"}});
    }
    ~ViewManagerTest() override { framework::ui::SetViewCreation(previous); }

    // Passes fresh, empty creation parameters on every call, so no state is carried from one
    // window to the next through them.
    boost::shared_ptr<IView> Create(const std::string& id,
                                    const boost::shared_ptr<IView>& parent = {})
    {
        return manager->Create(id, boost::make_shared<CreationParameters>(), parent);
    }
    // Casts across from the view interface to QObject to reach the object name and the dynamic
    // properties; null if the view is not a QObject.
    static QObject* Object(const boost::shared_ptr<IView>& view)
    {
        return dynamic_cast<QObject*>(view.get());
    }

    // The two service scopes are declared first, so they exist before the manager and outlive it,
    // as members are destroyed in reverse order.
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    boost::shared_ptr<framework::ui::ViewModelRegistry> registry =
        boost::make_shared<framework::ui::ViewModelRegistry>();
    boost::shared_ptr<FakeCreation> creation = boost::make_shared<FakeCreation>();
    boost::shared_ptr<framework::ui::IViewCreation> previous;
    boost::shared_ptr<ViewManager> manager;
};

TEST_F(ViewManagerTest, CreatesAndWiresTheWindow)
{
    const auto view = Create("Page");
    ASSERT_TRUE(view);
    // The first registration won.
    EXPECT_EQ("policy", creation->lastParameters.value("scope").toString());
    // The window id becomes the object name, and the registered scope is stored on the view as the
    // "global.scope" property.
    EXPECT_EQ("Page", Object(view)->objectName());
    EXPECT_EQ("policy", Object(view)->property("global.scope").toString());
    const auto model = framework::ui::ExtractQtExtensionModel(view);
    ASSERT_TRUE(model);
    EXPECT_EQ("marked", model->objectName());
    // The link runs both ways: the model is reached from the view, and the model knows the view as
    // its dialog.
    EXPECT_EQ(view, static_cast<framework::ui::BaseViewModel*>(model.get())->GetDialog());
    // Set-up ran once, and on the very view that the manager returned.
    ASSERT_EQ(1u, creation->setUps.size());
    EXPECT_EQ(view.get(), creation->setUps[0]);
    EXPECT_TRUE(base.Traced("UI\tCreating window: viewmodelid=Marked, scope=policy"));

    // Without a view-model id: a plain base view model with default flags.
    const auto plain = Create("Plain");
    ASSERT_TRUE(plain);
    const auto plainModel = framework::ui::ExtractQtExtensionModel(plain);
    EXPECT_STREQ("framework::ui::BaseViewModel", plainModel->metaObject()->className());
    EXPECT_TRUE(plainModel->property("IsDataValid").toBool());
    EXPECT_FALSE(plainModel->property("DataIsDirty").toBool());
}

// Whatever stage fails, the caller gets an empty pointer instead of an exception, and exactly one
// trace at level 300 names the window and the reason.
TEST_F(ViewManagerTest, FailuresGiveAnEmptyPointerAndATrace)
{
    struct Case
    {
        const char* id;
        const char* text;
        std::function<void()> arrange;
    };
    // The order matters, since the fake keeps its flags between cases: the sixth case turns on
    // failView, and the seventh has to turn it off again to get as far as the set-up.
    const Case cases[] = {
        {"Missing", "Window 'Missing' not registered", [] {}},
        {"NoKind", "Failed to create view for: windowId = 'NoKind'", [] {}},
        {"Wrong", "Failed to create view for: windowId = 'Wrong'", [] {}},
        {"EmptyModel", "Failed to create viedmodel for: viewmodelid = 'Empty'", [] {}},
        {"Unknown", "Failed to create viedmodel for: viewmodelid = 'Nobody'", [] {}},
        {"Plain", "Failed to get window from model for: viewmodelid = ''",
         [this] { creation->failView = true; }},
        {"Plain", "form not loaded",
         [this] {
             creation->failView = false;
             creation->failSetUp = true;
         }},
    };
    for (const Case& c : cases) {
        c.arrange();
        base.Clear();
        EXPECT_FALSE(Create(c.id)) << c.id;
        const auto lines =
            base.Find(std::string("ViewManager: Failed to create window: ") + c.id + ": ");
        ASSERT_EQ(1u, lines.size()) << c.id;
        EXPECT_EQ(300u, lines[0].level);
        EXPECT_NE(std::string::npos, lines[0].text.find(c.text)) << lines[0].text;
    }
    // The window whose set-up failed was dropped and goes at the next purge.
    manager->RemoveClosedWindows();
    EXPECT_EQ(0u, manager->OpenWindowCount());
}

// A window's own scope comes first. Without one, a window with no parent gets an empty scope, a
// child takes its parent's scope, and a child whose parent's scope is empty falls back to
// "common". Here page, orphan, child and grandchild get "policy", "", "policy" and "common".
TEST_F(ViewManagerTest, ScopeInheritance)
{
    manager->AddWindow("Child", {{"t", "qtdialog"}});
    const auto page = Create("Page");
    const auto orphan = Create("Child");
    const auto child = Create("Child", page);
    const auto grandchild = Create("Child", orphan);
    ASSERT_TRUE(page && orphan && child && grandchild);
    EXPECT_EQ("policy", Object(page)->property("global.scope").toString());
    EXPECT_EQ("", Object(orphan)->property("global.scope").toString());
    EXPECT_EQ("policy", Object(child)->property("global.scope").toString());
    EXPECT_EQ("common", Object(grandchild)->property("global.scope").toString());
    EXPECT_EQ((std::vector<QString>{"policy", "", "policy", "common"}), creation->scopes);
    // The spelling has to match the traced text exactly, because the search is by that text.
    const auto inherited = base.Find("Extractiong scope from parent for creating window. ");
    ASSERT_EQ(1u, inherited.size());
    EXPECT_EQ("UI\tExtractiong scope from parent for creating window. viewmodelid=, "
              "parentView=Page, parentScope=policy",
              inherited[0].text);
    EXPECT_EQ(700u, inherited[0].level);
    // The fallback is traced at 500 and the inheritance above at 700; one entry of each shows that
    // page and orphan trigger neither.
    const auto fallback = base.Find("No scope for creating window. Will use default. ");
    ASSERT_EQ(1u, fallback.size());
    EXPECT_EQ(500u, fallback[0].level);
    EXPECT_NE(std::string::npos, fallback[0].text.find("parentView=Child"));
}

// The exception's expression names the null argument, which tells the two contract checks apart;
// the other argument is valid in both attempts.
TEST_F(ViewManagerTest, BothCollaboratorsAreRequired)
{
    using Failure = code_contracts::NullPointerException<code_contracts::RequireViolationException>;
    const auto factory = boost::make_shared<uitest::HeldLocalizerFactory>();
    try {
        ViewManager broken(nullptr, factory);
        ADD_FAILURE() << "no contract failure";
    } catch (const Failure& e) {
        EXPECT_STREQ("viewModelRegistry", e.GetSourceInfo().expression);
    }
    try {
        ViewManager broken(registry, nullptr);
        ADD_FAILURE() << "no contract failure";
    } catch (const Failure& e) {
        EXPECT_STREQ("localizationFactory", e.GetSourceInfo().expression);
    }
}

TEST_F(ViewManagerTest, OpenWindowsArePurgedAfterDestruction)
{
    auto first = Create("Plain");
    auto second = Create("Plain");
    EXPECT_EQ(2u, manager->OpenWindowCount());
    first.reset();
    // The manager never created this view, so removing it must leave `second` alone. The count
    // falls from 2 to 1 because the window released above is no longer counted.
    manager->RemoveWindow(boost::make_shared<uitest::FakeView>());
    EXPECT_EQ(1u, manager->OpenWindowCount());
    manager->RemoveWindow(second);
    EXPECT_EQ(0u, manager->OpenWindowCount());
}

TEST_F(ViewManagerTest, WindowDescriptionsAreLoadedFromTheIniFile)
{
    testsupport::TempFolder folder;
    const std::string path = folder / "main.ini";
    // A section describes a window through its "@" value alone. The "other" entry in AWindow is
    // ignored, and BWindow, which has nothing else, is not registered.
    testsupport::WriteFile(path, "[AWindow]\n"
                                 "@=t(qtdialog) viewmodelid(Marked) scope(s)\n"
                                 "other=t(ignored)\n"
                                 "[BWindow]\n"
                                 "other=t(qtdialog)\n"
                                 "[C\xED\xA0\x80]\n"
                                 "@=t(qtdialog)\n"
                                 "[DWindow]\n"
                                 "@=t(qtdialog)\n");
    // Widens byte by byte, which is a correct conversion for an ASCII path.
    const std::u16string path16(path.begin(), path.end());
    // The third section's name has no UTF-8 form: the loading ends there,
    // with the manager installed and the earlier windows registered.
    EXPECT_THROW(framework::services::InitViewManager(registry, path16), std::bad_cast);
    const auto installed = framework::services::GetViewManager();
    ASSERT_TRUE(installed);
    // The installed manager is separate from the fixture's, but creates its views through the same
    // fake, which is still in the process-wide slot.
    EXPECT_TRUE(installed->Create("AWindow", boost::make_shared<CreationParameters>()));
    EXPECT_FALSE(installed->Create("BWindow", boost::make_shared<CreationParameters>()));
    // Its section is well formed but follows the one that ended the loading, so it was never
    // registered.
    EXPECT_FALSE(installed->Create("DWindow", boost::make_shared<CreationParameters>()));
    EXPECT_TRUE(base.Traced("UI\tAdd window: AWindow, with params: t(qtdialog) viewmodelid(Marked) "
                            "scope(s)"));
    // Has to come before the next load call, which relies on no manager being installed.
    framework::services::FreeViewManager();
    EXPECT_FALSE(framework::services::GetViewManager());

    // No manager installed: nothing is read.
    framework::services::LoadWindowDescriptions(u"/nonexistent/main.ini");
    // An unreadable file raises the reader's error.
    EXPECT_THROW(framework::services::InitViewManager(registry, u"/nonexistent/main.ini"),
                 pyx::CheckFailedException);
    // An init that throws can leave its manager installed, as the first call in this test shows,
    // so it is freed here for the tests that follow.
    framework::services::FreeViewManager();
}

} // namespace
