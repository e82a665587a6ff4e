// The scan scope window end to end, offscreen: the plug-in folder's real
// skin (main.ini, the form, the page script, the "ods" texts) read through
// the real lexicon_host.so, the form built by the real formhost.so and
// processed by the script engine, the window made by the real view manager
// over the "OdsNodesTree" row's factory. The connection model takes a list
// of the stand-in service; the VM tree and the group list are driven
// through the window's tree views and the task is read back. Screenshots
// of both scopes in "en" and "ru" are kept in <build>/screenshots/ods_scope/.
// The node trees' test inventory finds the inventory schema in the plug-in
// folder.
#ifndef VZM_PLUGIN_DIR
#define VZM_PLUGIN_DIR VZM_PLUGIN_DIR_PATH
#endif

#include <qt/viewmodels/ods/nsx_security_group_tree_view_model.h>
#include <qt/viewmodels/ods/ods_nodes_view_model.h>
#include <qt/viewmodels/ods/ods_nodes_vm_tree_view_model.h>
#include <qt/viewmodels/tests/nodes_test_support.h>
#include <settingsaccessor/tests/settings_fixture.h>

#include "framework/localizer/tests/localization_fixture.h"
#include "framework/ui/tests/widgets_test_support.h"
#include "od/tests/window_shots.h"

#include <framework/localizer/localizer.h>
#include <framework/localizer/qt_localizer.h>
#include <framework/ui/base/view_model_registry.h>
#include <framework/ui/qt_ui_loader.h>
#include <framework/ui/view_creation.h>
#include <framework/ui/view_manager.h>
#include <framework/ui/views/form_view_creation.h>
#include <scriptengineservice/script_engine_service.h>
#include <testsupport/tree_models.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

namespace fs = framework::services;
namespace task = vzm::vm_list_scanner_task;
using nodestest::S8;
using nodestest::Std;

std::string PluginFolder()
{
    return localizertest::PluginFolder();
}

using odtest::Find;

// Depth-first search over column 0: a row is compared before its children, and its whole subtree
// before the next sibling, so the first exact match in that order wins. The answer is an invalid
// index when nothing matches, which callers should check before using it. Looking for "vm-2"
// passes host-1 and vm-1 first and ends at the second child of host-1.
QModelIndex FindRow(QAbstractItemModel* model, const QString& name, const QModelIndex& parent = {})
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == name)
            return index;
        const QModelIndex below = FindRow(model, name, index);
        if (below.isValid())
            return below;
    }
    return {};
}

// ApplicationGuard is the first base, so it is constructed before the members below and destroyed
// after them. The window and the models held by the fixture therefore live entirely within its
// lifetime.
class OdsScopeWindowsTest : public uitest::ApplicationGuard, public ::testing::Test
{
protected:
    OdsScopeWindowsTest()
    {
        m_previousService = services::intaro::ReplaceIntaroService(service);
        m_previousPrompts = ui::SetConnectionPrompts(prompts);
        // Make fills raw as well as returning the inventory. The calls below go through raw, so
        // this line has to come first.
        inventory = nodestest::TestInventory::Make(raw);
        raw->Root("root-1")
            .Add("root-1", "host-1", vzm::inventory::mob_type::Host)
            .Add("root-1", "host-2", vzm::inventory::mob_type::Host)
            .Add("host-1", "vm-1")
            .Add("host-1", "vm-2")
            .Add("host-2", "vm-3");
    }
    ~OdsScopeWindowsTest() override
    {
        StopGui();
        ui::SetConnectionPrompts(m_previousPrompts);
        services::intaro::ReplaceIntaroService(m_previousService);
    }

    // Brings the GUI up from the bottom: texts, the Qt side of the texts, the form loader, the
    // script engine, the view creation and last the view manager. StopGui undoes these steps in
    // exactly the reverse order, so a step added here needs its counterpart at the mirrored place
    // there.
    void StartGui(const std::string& lang)
    {
        language = lang;
        const std::string skin = PluginFolder() + "/skin";
        ASSERT_TRUE(fs::InitLocalization(GetServiceLocator(), localizertest::W(PluginFolder()),
                                         localizertest::W(skin), language));
        fs::InitQtLocaliserWrapper(fs::GetLocalizerFactory(), localizertest::W(skin));
        framework::InitQtUiLoader(localizertest::W(PluginFolder()));
        auto engine = fs::InitScriptEngineService();
        engine->AddScript("/decl/common/scripts/common_script.js");
        engine->AddScript("/decl/scripts/odsnodes.js");
        m_previousCreation =
            framework::ui::SetViewCreation(boost::make_shared<framework::ui::FormViewCreation>());
        // The factory is registered before the registry is handed to the view manager. Its name
        // must equal the one Open passes to Create.
        auto registry = boost::make_shared<framework::ui::ViewModelRegistry>();
        registry->RegisterFactory("OdsNodesTree", ui::MakeOdsNodesViewModelFactory());
        fs::InitViewManager(registry, localizertest::W(skin + "/resources/neutral/decl/main.ini"));
        // Set only after the last step, so StopGui tears down a start that ran to its end.
        m_started = true;
    }
    void StopGui()
    {
        if (!m_started)
            return;
        // Cleared at once so that the destructor's call after the test's own StopGui is a no-op
        // and nothing is freed twice.
        m_started = false;
        // The fixture's hold on the window is dropped while the view manager, scripts and texts it
        // was built from still exist.
        window.reset();
        fs::FreeViewManager();
        framework::ui::SetViewCreation(m_previousCreation);
        fs::FreeScriptEngineService();
        framework::FreeQtUiLoader();
        fs::FreeQtLocaliserWrapper();
        fs::FreeLocalization();
    }

    // Creates and shows the window over a profile made from the given settings. It returns null
    // after a recorded failure: the fatal gtest assertions need a void function, so the checks
    // here are EXPECT plus an explicit return, and the caller asserts on the result.
    QWidget* Open(const task::VmListScannerTaskSettings& settings)
    {
        // Kept in a member because the test reads the applied settings back through this same
        // profile object.
        profile = boost::make_shared<ui::OdsNodesViewModel::Profile>(
            settings, framework::FieldsDescriptionPtr());
        auto parameters = boost::make_shared<framework::ui::CreationParameters>(
            boost::shared_ptr<framework::Profile>(profile));
        window = fs::GetViewManager()->Create("OdsNodesTree", parameters);
        EXPECT_TRUE(window);
        if (!window)
            return nullptr;
        // The view model is reached through the Qt extension of the view. If either cast fails,
        // page becomes null and the check below reports it.
        auto* qt = dynamic_cast<framework::ui::IViewQtExtension*>(window.get());
        page = qt ? dynamic_cast<ui::OdsNodesViewModel*>(qt->GetContext().get()) : nullptr;
        EXPECT_NE(nullptr, page);
        if (!page)
            return nullptr;
        auto* widget = dynamic_cast<QWidget*>(window.get());
        widget->resize(560, 520);
        // The isVisible checks in the test hold only for widgets whose window is shown, so the
        // window is shown and its pending events are handled before it is returned.
        widget->show();
        QApplication::processEvents();
        return widget;
    }
    // The page's connection model takes the stand-in's list and announces
    // it for the assigned infrastructure.
    void Connect()
    {
        // The id must match the infrastructureId of the stored settings, "vc-1", for the list to
        // belong to the assigned infrastructure.
        nodestest::InfrastructureData entry = nodestest::Entry("vc-1", u"vc1.lab", inventory);
        for (const char* id : {"sg-2", "sg-1"}) {
            services::intaro::NsxSecurityGroupInfo group;
            group.id = S8(id);
            // Wrapping the literal in std::string makes this a comparison of text, not of
            // pointers. The result is sg-2 as "Databases" and sg-1 as "Web servers", added in that
            // order.
            const std::u16string name = id == std::string("sg-1") ? u"Web servers" : u"Databases";
            group.name = pyx::string16_t(name.data(), name.size());
            entry.nsxSecurityGroups.push_back(group);
        }
        service->list = nodestest::List({entry});
        ui::ServerConnectionViewModel* connection = page->GetConnectionModel();
        try {
            // An exception is turned into a test failure carrying its UTF-16 description, and the
            // connection is then left unannounced.
            connection->RefreshFromService();
        } catch (const pyx::Exception& error) {
            const pyx::string16_t text = error.GetDescription();
            ADD_FAILURE() << QString::fromUtf16(reinterpret_cast<const ushort*>(text.data()),
                                                static_cast<int>(text.size()))
                                 .toStdString();
            return;
        }
        // The state becomes Connected before the signal goes out, so handlers of the signal
        // already see a connected model. Processing events afterwards delivers what they queued.
        connection->SetConnectionState(ConnectionStatusType::Connected);
        emit connection->RaiseIntaroInfrastructureDataLoaded(false);
        QApplication::processEvents();
    }
    void Shoot(QWidget* widget, const std::string& name)
    {
        odtest::Shoot(widget, "ods_scope", name, language);
    }

    settingstest::SettingsServices settings;
    testsupport::ScopedPageModels pageModels;
    boost::shared_ptr<testsupport::FakeIntaroService> service =
        boost::make_shared<testsupport::FakeIntaroService>();
    boost::shared_ptr<connectiontest::RecordingPrompts> prompts =
        boost::make_shared<connectiontest::RecordingPrompts>();
    // Plain pointer to the object that inventory holds, kept for its building methods.
    nodestest::TestInventory* raw = nullptr;
    pyx::objptr_t<vzm::inventory::IInventory> inventory;
    boost::shared_ptr<ui::OdsNodesViewModel::Profile> profile;
    boost::shared_ptr<framework::ui::IView> window;
    // Not owned here. It is set by Open and usable only while that window is up.
    ui::OdsNodesViewModel* page = nullptr;
    std::string language;

private:
    boost::shared_ptr<services::intaro::IIntaroService> m_previousService;
    boost::shared_ptr<ui::IConnectionPrompts> m_previousPrompts;
    boost::shared_ptr<framework::ui::IViewCreation> m_previousCreation;
    bool m_started = false;
};

// Runs the whole cycle once per language, from StartGui to StopGui, with new settings, window and
// profile in each round.
TEST_F(OdsScopeWindowsTest, BothScopesPickedThroughTheWindow)
{
    for (const char* lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        StartGui(lang);
        task::VmListScannerTaskSettings stored;
        stored.infrastructureId = S8("vc-1");
        stored.infrastructureName = u"vc1.lab";
        // The task starts in scope 1 with the single group "sg-gone", which Connect does not list.
        // The same task is expected to end in scope 2 with only "sg-1".
        stored.scanScopeType = 1;
        task::InfrastructureNsxGroupsAssignment groups;
        groups.infrastructureId = S8("vc-1");
        groups.nsxGroups.push_back(S8("sg-gone"));
        stored.infraNsxGroupsToScan.push_back(groups);
        QWidget* widget = Open(stored);
        ASSERT_NE(nullptr, widget);
        Connect();

        // The VM scope: a host picked, one of its machines excluded.
        QTreeView* vmTree = Find<QTreeView>(widget, "vmTree");
        ASSERT_TRUE(vmTree->isVisible());
        QAbstractItemModel* vms = vmTree->model();
        ASSERT_NE(nullptr, vms);
        vmTree->expandAll();
        const QModelIndex host = FindRow(vms, "host-1");
        ASSERT_TRUE(host.isValid());
        // Checking the host and then unchecking vm-2 must leave the host partially checked, as
        // vm-1 stays in.
        ASSERT_TRUE(vms->setData(host, Qt::Checked, Qt::CheckStateRole));
        const QModelIndex vm = FindRow(vms, "vm-2");
        ASSERT_TRUE(vms->setData(vm, Qt::Unchecked, Qt::CheckStateRole));
        EXPECT_EQ(Qt::PartiallyChecked, vms->data(host, Qt::CheckStateRole).toInt());
        Shoot(widget, "OdsNodesTree-vms");

        // The NSX scope: one group picked, the stored one absent.
        Find<QRadioButton>(widget, "scopeGroups")->click();
        QTreeView* groupList = Find<QTreeView>(widget, "groupList");
        ASSERT_TRUE(groupList->isVisible());
        EXPECT_FALSE(vmTree->isVisible());
        QAbstractItemModel* list = groupList->model();
        // Two rows are the two groups of the service. The stored "sg-gone" gets no row and is
        // named in the absentGroups label instead.
        ASSERT_EQ(2, list->rowCount());
        const QModelIndex web = FindRow(list, "Web servers");
        ASSERT_TRUE(list->setData(web, Qt::Checked, Qt::CheckStateRole));
        EXPECT_TRUE(Find<QLabel>(widget, "absentGroups")->isVisible());
        EXPECT_TRUE(Find<QLabel>(widget, "absentGroups")->text().contains("sg-gone"));
        Shoot(widget, "OdsNodesTree-groups");

        // Validation runs first because IsDataValid is asked for its outcome, and only then are
        // the choices written to the profile.
        window->ValidateInput();
        EXPECT_TRUE(window->IsDataValid());
        window->OnApply();
        const task::VmListScannerTaskSettings& written = *profile->Get();
        EXPECT_EQ(2u, written.scanScopeType);
        ASSERT_EQ(1u, written.infraObjectsToScan.size());
        ASSERT_EQ(1u, written.infraObjectsToScan[0].mobIds.size());
        // The machine choice is kept although the group scope is active. It is written as the
        // picked host plus an exclusion of vm-2, not as a list holding vm-1.
        EXPECT_EQ("host-1", Std(written.infraObjectsToScan[0].mobIds[0]));
        ASSERT_EQ(1u, written.infraObjectsToExclude[0].mobIds.size());
        EXPECT_EQ("vm-2", Std(written.infraObjectsToExclude[0].mobIds[0]));
        ASSERT_EQ(1u, written.infraNsxGroupsToScan.size());
        ASSERT_EQ(1u, written.infraNsxGroupsToScan[0].nsxGroups.size());
        // The picked group replaces the absent one: the stored "sg-gone" is no longer in the task.
        EXPECT_EQ("sg-1", Std(written.infraNsxGroupsToScan[0].nsxGroups[0]));
        StopGui();
    }
}

} // namespace
