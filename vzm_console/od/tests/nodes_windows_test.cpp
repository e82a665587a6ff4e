// The protected-nodes page's dialogs end to end, offscreen: the plug-in
// folder's real main.ini, forms, page scripts and "nodes" texts, served by
// the real lexicon_host.so and formhost.so, windows made by the view manager
// through the registration table. The profile choice windows and the
// confirmation are shown over a policy with a custom profile. Screenshots
// in "en" and "ru" are kept in <build>/screenshots/nodes_windows/.

#include "framework/ui/base/tests/ui_test_support.h"
#include "framework/ui/tests/widgets_test_support.h"
#include "qt/viewmodels/tests/nodes_test_support.h"
#include <settingsaccessor/tests/settings_fixture.h>

#include <framework/localizer/localizer.h>
#include <framework/localizer/qt_localizer.h>
#include <framework/sync_context.h>
#include <framework/ui/base/iview.h>
#include <framework/ui/base/sync_context_helper.h>
#include <framework/ui/base/view_model_registry.h>
#include <framework/ui/qt_ui_loader.h>
#include <framework/ui/treemodel/tree_model_base.h>
#include <framework/ui/view_manager.h>
#include <framework/ui/views/form_view_creation.h>
#include <inetservice/iproxyservice.h>
#include <od/detail/policy_field_ids.h>
#include <od/detail/product_services.h>
#include <qt/actions/connection_prompts.h>
#include <qt/common/profiles/profile_templates.h>
#include <qt/pagemodels/page_models.h>
#include <qt/scriptableenums/register_scriptable_enums.h>
#include <qt/viewmodels/view_model_rows.h>
#include <scriptengineservice/script_engine_service.h>
#include <services/intaro/intaroservice.h>
#include <testsupport/default_settings_stub.h>
#include <testsupport/fake_intaro_service.h>
#include <testsupport/screenshots.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

namespace services_ns = framework::services;
const std::string kPluginFolder = VZM_PLUGIN_DIR_PATH;

// Widens one char at a time, so each byte becomes one UTF-16 unit. That is right for ASCII only: a
// letter of two UTF-8 bytes would come out as two wrong characters.
std::u16string W(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Searches the window's whole subtree by type and object name. A missing child fails the test
// through EXPECT, which does not stop it, so null still goes back to the caller. Inside this
// template W is the widget type and hides the function W above.
template <class W> W* Child(QWidget* window, const char* name)
{
    W* found = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(nullptr, found) << name;
    return found;
}

// The parameter is the language code: tests pass it to Start, and Shoot puts it into the file
// names. The constructor prepares only the fakes and the policy; the real services come up when a
// test calls Start.
class NodesWindowsTest : public ::testing::TestWithParam<const char*>
{
protected:
    NodesWindowsTest()
    {
        EXPECT_TRUE(nodestest::Records::Get().Ok());
        // These setters replace process-wide objects. The previous service, context and prompts
        // are kept, so that the destructor can put them back for the next test.
        services::SetDefaultSettingsService(defaults);
        m_previousService = services::intaro::ReplaceIntaroService(service);
        m_previousContext = framework::SetGuiSyncContext(
            framework::synccontext::SyncContextHelper::Instance().GetCurrentSyncContext());
        m_previousPrompts = ui::SetConnectionPrompts(ui::actions::MakeConnectionPrompts());
        // Make sets raw, which starts as null, so it has to run before the tree is filled. The
        // tree has one root, root-1, with host-1 under it and two machines under the host.
        inventory = nodestest::TestInventory::Make(raw);
        raw->Root("root-1")
            .Add("root-1", "host-1", vzm::inventory::mob_type::Host)
            .Add("host-1", "vm-1")
            .Add("host-1", "vm-2");
        service->settings.address = "intaro.lab";
        service->settings.login = "admin";
        service->settings.password = "s3cret";
        service->lastResult = 0;
        // The id "vc-1" ties the data together: the policy's attachment and its profile
        // assignments below name the same id. Change it in all three places, or the page no longer
        // finds its infrastructure in the list.
        service->list.push_back(nodestest::Entry("vc-1", u"vCenter Moscow", inventory));
        service->list[0].name = "vCenter Moscow";

        vzm::VzmPolicy stored;
        stored.protectionPolicy.isOasEnabled = true;
        stored.infrastructureAttachment.attachmentType = 0;
        stored.infrastructureAttachment.infrastructureId = "vc-1";
        stored.infrastructureAttachment.infrastructureName = u"vCenter Moscow";
        // One custom profile, p0, is assigned directly to host-1. The profile windows look p0 up
        // by this id and have to show its name.
        vzm::profile_store::Profile web;
        web.id = "p0";
        web.name = u"Web servers";
        stored.protectionPolicy.profiles.profiles.push_back(web);
        vzm::profile_store::InfrastructureProfileAssignment entry;
        entry.infrastructureId = "vc-1";
        vzm::profile_store::ManagedObjectProfileAssignment own;
        own.objectId = "host-1";
        own.profileId = "p0";
        entry.profileAssignments.push_back(own);
        stored.protectionPolicy.profileAssignments.profilesAssignedToInfrastructures.push_back(
            entry);
        // The tests hand out clones of this profile, so what a window edits never reaches the
        // fixture's own copy.
        policy = boost::make_shared<framework::CProfile<vzm::VzmPolicy>>(
            stored,
            boost::make_shared<framework::FieldsDescription>(PolicyFieldIds, kPolicyFieldIdsCount));
    }
    // Stop comes first, while the fakes that the running services may use are still installed. The
    // replaced objects then go back in the reverse order of the constructor.
    ~NodesWindowsTest() override
    {
        Stop();
        ui::SetConnectionPrompts(m_previousPrompts);
        framework::SetGuiSyncContext(m_previousContext);
        services::intaro::ReplaceIntaroService(m_previousService);
        services::SetDefaultSettingsService(nullptr);
    }
    // Has to run before a test shows a window or reads a text. If the localization fails,
    // ASSERT_TRUE leaves this method with m_started still false, and Stop then releases nothing.
    void Start(const std::string& language)
    {
        const std::u16string plugin = W(kPluginFolder);
        const std::u16string skin = plugin + u"/skin";
        ASSERT_TRUE(services_ns::InitLocalization(GetServiceLocator(), plugin, skin, language));
        // Built on the localizer factory, so the localization above must already be initialised.
        services_ns::InitQtLocaliserWrapper(services_ns::GetLocalizerFactory(), skin);
        // The Designer widgets of the forms, found as the plug-in's Qt
        // installation finds them.
        QCoreApplication::addLibraryPath(QString::fromStdString(kPluginFolder) + "/plugins");
        framework::InitQtUiLoader(plugin);
        auto engine = services_ns::InitScriptEngineService();
        engine->AddScript("/decl/common/scripts/common_script.js");
        engine->AddScript("/decl/scripts/");
        framework::ui::RegisterScriptableEnums();
        // The registry has to exist before the page view models are registered, and the view
        // manager receives it further down.
        framework::ui::CreateViewModelRegistry();
        ui::RegisterPageViewModels();
        framework::ui::SetViewCreation(boost::make_shared<framework::ui::FormViewCreation>());
        services_ns::InitViewManager(framework::ui::GetViewModelRegistry(),
                                     skin + u"/resources/neutral/decl/main.ini");
        // Set last, so that Stop takes down only a start that went through to its end.
        m_started = true;
    }
    // Releases the services in the exact reverse order of Start. The flag makes a second call do
    // nothing, so a test may call it before the destructor does.
    void Stop()
    {
        if (!m_started)
            return;
        m_started = false;
        // The page's connection model made the process-wide proxy service;
        // it must go before the services it holds, as at the plug-in's unload.
        services_ns::ReleaseProxyService();
        services_ns::FreeViewManager();
        framework::ui::SetViewCreation({});
        framework::ui::ReleaseViewModelRegistry();
        services_ns::FreeScriptEngineService();
        framework::FreeQtUiLoader();
        services_ns::FreeQtLocaliserWrapper();
        services_ns::FreeLocalization();
    }
    void Shoot(QWidget* window, const std::string& name)
    {
        // Lets queued layout and paint work run first; otherwise the grab could catch a half-built
        // window. The language in the name keeps the two runs apart, as in SelectProfile_en.png
        // and SelectProfile_ru.png.
        QApplication::processEvents();
        const QString folder =
            QString::fromStdString(testsupport::ScreenshotFolder("nodes_windows"));
        EXPECT_TRUE(window->grab().save(folder + "/" +
                                        QString::fromStdString(name + "_" + GetParam()) + ".png"));
    }
    static QString Text(const char* key)
    {
        // Reads the text through the running localizer, so the expected value follows the language
        // of the test. The check for an empty text matters: a missing text could otherwise equal
        // an empty caption and pass.
        framework::QtLocalizer localizer{QLatin1String("nodes")};
        const QString text = localizer.Localize(QLatin1String(key));
        EXPECT_FALSE(text.isEmpty()) << key;
        return text;
    }
    // A window of `id` over a clone of the policy, shown without a loop of
    // its own.
    boost::shared_ptr<framework::ui::IView>
    Show(const char* id, const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
    {
        // When the view manager returns no view, the recorded traces up to level 300 are printed
        // to show why. The null is returned as well, so callers assert on the result.
        auto view = services_ns::GetViewManager()->Create(id, parameters);
        EXPECT_TRUE(view) << id;
        if (!view)
            for (const auto& entry : settings.host.Traces())
                if (entry.level <= 300)
                    std::cerr << entry.text << std::endl;
        if (view) {
            view->Show();
            QApplication::processEvents();
        }
        return view;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    uitest::ApplicationGuard application;
    // Well above the 20 seconds that the page test waits for its rows, so that wait reaches its
    // own limit first and can report.
    uitest::Watchdog watchdog{std::chrono::seconds(120)};
    settingstest::SettingsServices settings;
    boost::shared_ptr<settingstest::FixedProfilesDefaults> defaults =
        boost::make_shared<settingstest::FixedProfilesDefaults>();
    boost::shared_ptr<testsupport::FakeIntaroService> service =
        boost::make_shared<testsupport::FakeIntaroService>();
    nodestest::TestInventory* raw = nullptr;
    pyx::objptr_t<vzm::inventory::IInventory> inventory;
    boost::shared_ptr<framework::CProfile<vzm::VzmPolicy>> policy;

private:
    bool m_started = false;
    boost::shared_ptr<services::intaro::IIntaroService> m_previousService;
    const ui::PageModels m_pageModels;
    boost::shared_ptr<framework::ISyncContext> m_previousContext;
    boost::shared_ptr<ui::IConnectionPrompts> m_previousPrompts;
};

TEST_P(NodesWindowsTest, DialogsShowTheirTexts)
{
    Start(GetParam());
    for (const char* id : {"SelectProfile", "SelectProfileForNsx"}) {
        // Each window gets its own clone, so the first one cannot change what the second one
        // shows.
        auto parameters = framework::MakeCreationParameters(framework::CloneProfile(policy));
        parameters->SetContextValue("profileId", "p0");
        parameters->SetContextValue("parentProfileId", "MainProfile");
        parameters->SetProperty("ForceApplyOnChildNodesEnabled", true);
        auto view = Show(id, parameters);
        ASSERT_TRUE(view);
        auto* window = dynamic_cast<QWidget*>(view.get());
        ASSERT_NE(nullptr, window);
        QComboBox* combo = Child<QComboBox>(window, "profileCombo");
        ASSERT_NE(nullptr, combo);
        EXPECT_EQ(2, combo->count());
        // Only the id p0 was passed in; the name proves that the window resolved it through the
        // policy's profile list.
        EXPECT_EQ(QString("Web servers"), combo->currentText());
        EXPECT_TRUE(Child<QRadioButton>(window, "customProfile")->isChecked());
        Shoot(window, id);
    }
    {
        // The confirmation gets empty parameters: it needs neither a policy nor a profile id.
        auto view =
            Show("SetProfileConfirmation", boost::make_shared<framework::ui::CreationParameters>());
        ASSERT_TRUE(view);
        auto* window = dynamic_cast<QWidget*>(view.get());
        ASSERT_NE(nullptr, window);
        EXPECT_EQ(Text("nodes.confirm.yes"), Child<QPushButton>(window, "okButton")->text());
        Shoot(window, "SetProfileConfirmation");
    }
}

// The page over a policy attached to an infrastructure of the service's
// list shows that infrastructure's nodes as soon as it opens.
TEST_P(NodesWindowsTest, ThePageShowsTheAttachedInfrastructure)
{
    Start(GetParam());
    auto parameters = framework::MakeCreationParameters(framework::CloneProfile(policy));
    auto view = Show("NodesTree", parameters);
    ASSERT_TRUE(view);
    auto* window = dynamic_cast<QWidget*>(view.get());
    ASSERT_NE(nullptr, window);
    QTreeView* tree = Child<QTreeView>(window, "nodesTree");
    ASSERT_NE(nullptr, tree);
    // Until the rows come (a round returns at once when nothing is queued,
    // so the rounds are bounded by time, not by count).
    QElapsedTimer waited;
    waited.start();
    // The model may not be set yet, so it is tested before its rows. Each round handles events for
    // at most 10 ms, and the short sleep keeps an idle wait from using a whole core.
    while ((!tree->model() || tree->model()->rowCount() == 0) && waited.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // The loop also ends on timeout. A model that never came fails here; one without rows fails at
    // the count below, after the traces are printed.
    ASSERT_TRUE(tree->model());
    if (tree->model()->rowCount() != 1)
        for (const auto& entry : settings.host.Traces())
            std::cerr << entry.level << " " << entry.text << std::endl;
    // The inventory has a single root, so one top-level row is expected; the host and its machines
    // sit beneath it.
    ASSERT_EQ(1, tree->model()->rowCount());
    // Opens the nested levels so that the screenshot shows them too.
    tree->expandAll();
    Shoot(window, "NodesTree");
}

// Runs each test once per language, four runs in all.
INSTANTIATE_TEST_SUITE_P(Languages, NodesWindowsTest, ::testing::Values("en", "ru"));

} // namespace
