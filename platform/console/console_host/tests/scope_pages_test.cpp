// The scan scope of a scan task with the real plug-in against the
// integration server's stand-in (three infrastructures, generated
// inventories, two NSX security groups on Tver): in the property sheet of a
// task saved with Tver as its infrastructure the administrator connects,
// picks a cluster, leaves one of its machines out, switches to the NSX scope,
// picks a group and applies; the task file is read back. Both scopes are
// grabbed in English and Russian into the test's folder (or
// VZM_SCREENSHOTS_DIR).
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_pages.h"
#include "console_host_support.h"
#include "intaro_pages.h"

#include <console/params_file.h>
#include <intaro_server/intaro_server.h>
#include <testsupport/temp_env.h>
#include <testsupport/test_certificates.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using console_host::Host;
using console_host::ObjectFiles;
using console_host::Sheet;
using VDPlugin::IVDConfigurator;
using VDSTD::CAutoPtr;

using console_host_test::Child;
using console_host_test::Click;
using console_host_test::Enter;
using console_host_test::HostStopper;
using console_host_test::kStateWaitMs;
using console_host_test::Member;
using console_host_test::ModalScript;
using console_host_test::StartServer;
using console_host_test::Text;
using console_host_test::WaitLabel;
using console_host_test::WaitUntil;

constexpr const char* kTaskType = "VmListScannerTaskType";

// Tver's security groups, served in an order that is not the ids' order.
constexpr const char* kSecurityGroups =
    "<nsxSecurityGroups>"
    "<nsxSecurityGroup id=\"securitygroup-2\"><name>Databases</name>"
    "<vmList><vm id=\"VirtualMachine:vm-3\"><name>vm 3</name></vm></vmList></nsxSecurityGroup>"
    "<nsxSecurityGroup id=\"securitygroup-1\"><name>Web servers</name>"
    "<vmList><vm id=\"VirtualMachine:vm-7\"><name>vm 7</name></vm></vmList></nsxSecurityGroup>"
    "</nsxSecurityGroups>";

// The row named `name` at or below `parent`, depth first.
QModelIndex FindRow(const QAbstractItemModel* model, const QString& name,
                    const QModelIndex& parent = {})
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

// The names of the rows at and below `parent`, indented by depth.
std::string Rows(const QAbstractItemModel* model, const QModelIndex& parent = {}, int depth = 0)
{
    std::string text;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        text += std::string(size_t(depth) * 2, ' ') + index.data().toString().toStdString() + "\n";
        text += Rows(model, index, depth + 1);
    }
    return text;
}

// The first row below `parent` whose name starts with `prefix`.
QModelIndex FindPrefixed(const QAbstractItemModel* model, const QString& prefix,
                         const QModelIndex& parent)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString().startsWith(prefix))
            return index;
        const QModelIndex below = FindPrefixed(model, prefix, index);
        if (below.isValid())
            return below;
    }
    return {};
}

// The task's settings container in a task file's tree.
CAutoPtr<VDPAR::Params> Settings(VDPAR::Params* root)
{
    return Enter(root, {u"TASK_SETTINGS_BASE", u"settings"});
}

// The string list of an assignment list's only element of `infraId`.
std::vector<std::u16string> Assigned(VDPAR::Params* settings, const char16_t* list,
                                     const char16_t* ids, const char16_t* infraId)
{
    std::vector<std::u16string> found;
    CAutoPtr<VDPAR::Value> elements = Member(settings, list);
    EXPECT_EQ(1u, elements->GetSize());
    if (elements->GetSize() != 1)
        return found;
    CAutoPtr<VDPAR::Value> element(elements->GetAt(0));
    CAutoPtr<VDPAR::Params> assignment(element->GetParams());
    EXPECT_EQ(std::u16string(infraId), Member(assignment.get(), u"infrastructureId")->GetString());
    CAutoPtr<VDPAR::Value> values = Member(assignment.get(), ids);
    for (uint32_t i = 0; i < values->GetSize(); ++i) {
        CAutoPtr<VDPAR::Value> value(values->GetAt(i));
        found.push_back(value->GetString());
    }
    return found;
}

class ScopePagesTest : public console_host_test::ConnectingPagesTest
{
protected:
    static void SetUpTestSuite() { CopyPluginFolders(/*tenant=*/false, /*keepLoaded=*/true); }

    // With the default trust file, the test CA, the page has to ask about
    // the server's certificate.
    std::unique_ptr<intaro_server::IntaroServer> Serve() override
    {
        std::unique_ptr<intaro_server::IntaroServer> server = StartServer(/*basic=*/true);
        server->SetSecurityGroups("vc-3", kSecurityGroups);
        return server;
    }

    // The task of `files` as the scan scope page saves it connected to Tver
    // with nothing picked yet: the new task's defaults with Tver as its
    // infrastructure, the VM scope and the three lists naming Tver alone;
    // written also to `saved` when named, and loaded.
    static void LoadUnpickedTverTask(Host& host, const ObjectFiles& files,
                                     const std::string& saved = "")
    {
        LoadWithDefaults(host, files, kTaskType);
        {
            CAutoPtr<VDPAR::Params> root(VDPAR::ReadParamsFile(files.task));
            CAutoPtr<VDPAR::Params> settings = Settings(root.get());
            console_host_test::AttachToTverUnpicked(settings.get());
            Member(settings.get(), u"scanScopeType")->SetInt(1);
            VDPAR::WriteParamsFile(files.task, root.get());
            if (!saved.empty())
                VDPAR::WriteParamsFile(saved, root.get());
        }
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
    }

    // Opens the task's sheet of `pages` (its property pages or its wizard),
    // shown.
    static void OpenTaskSheet(Host& host, IVDConfigurator::tagPAGE_TYPES pages)
    {
        ASSERT_EQ(console_host::kExitOk,
                  host.OpenSheet(IVDConfigurator::TASK_CONFIGURATOR, pages, kTaskType))
            << host.GetReport().Text();
        host.CurrentSheet()->resize(900, 640);
        host.CurrentSheet()->show();
    }

    // Opens the task's property sheet, shown, and selects its pages in turn
    // up to the scan scope page; waits until it is idle.
    static void OpenScopePage(Host& host)
    {
        ASSERT_NO_FATAL_FAILURE(OpenTaskSheet(host, IVDConfigurator::PROPERTY_PAGES));
        Sheet& sheet = *host.CurrentSheet();
        long scopePage = -1;
        for (long index = 0; index < sheet.PageCount() && scopePage < 0; ++index) {
            ASSERT_TRUE(sheet.Select(index)) << host.GetReport().Text();
            if (sheet.WindowId(index) == "OdsNodesTree")
                scopePage = index;
        }
        ASSERT_LE(0, scopePage) << host.GetReport().Text();
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
    }

    // A new task's scan scope page, its file `name` in the test's folder.
    void OpenNewTaskScope(Host& host, ObjectFiles& files, const std::string& name)
    {
        files.task = m_temp / name;
        LoadWithDefaults(host, files, kTaskType);
        ASSERT_NO_FATAL_FAILURE(OpenScopePage(host));
    }

    // Connect's login and certificate, then the box that says the task has
    // no infrastructure yet and, after that, what the administrator can do
    // (`en`, `ru`); the box is grabbed as `shot` and closed.
    void ExpectNoInfrastructure(ModalScript& modals, const std::string& lang, const char* en,
                                const char* ru, const std::string& shot)
    {
        console_host_test::ExpectConnectionWindows(
            modals, m_server->Address(), lang, [](QWidget*, const std::string&) {}, "");
        modals.Expect("MessageBox", [this, lang, en, ru, shot](QWidget* box) {
            EXPECT_EQ(Text(lang, "The task has no infrastructure to scan yet.\n\n",
                           "Для задачи пока не выбрана инфраструктура, которую нужно "
                           "проверять.\n\n") +
                          Text(lang, en, ru),
                      Child<QLabel>(box, "messageText")->text());
            Shoot(box, shot);
            Click(box, "okButton");
        });
    }

    // A new scan task's wizard: "vCenterLogin" connects and attaches the
    // task to Tver, and Next, with the server's answer for Tver held by the
    // page, opens "OdsNodesTreeWizard" with the task's infrastructure at
    // once.
    void OpenScopeInWizard(Host& host, ObjectFiles& files, ModalScript& modals,
                           const std::string& lang, const std::string& shots)
    {
        files.task = m_temp / (shots + lang + ".params");
        LoadWithDefaults(host, files, kTaskType);
        ASSERT_NO_FATAL_FAILURE(OpenTaskSheet(host, IVDConfigurator::WIZARD_PAGES));
        Sheet& sheet = *host.CurrentSheet();
        ASSERT_EQ("vCenterLogin", sheet.WindowId(0));
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));

        console_host_test::ExpectConnectionWindows(
            modals, m_server->Address(), lang,
            [this, shots](QWidget* w, const std::string& name) { Shoot(w, shots + name); },
            "IntaroInfrastructureList");
        Click(&sheet, "connectButton");
        EXPECT_TRUE(WaitUntil([&] { return modals.Done(); })) << host.GetReport().Text();
        ASSERT_TRUE(WaitLabel(&sheet, "stateText", Text(lang, "Connected", "Подключено")))
            << host.GetReport().Text();
        ASSERT_TRUE(WaitUntil([&] { return sheet.NextEnabled(); }));
        // The page holds the server's answer for Tver: Next asks nothing.
        const uint32_t synchronizers = m_server->Synchronizers();
        ASSERT_TRUE(sheet.Next()) << host.GetReport().Text();
        EXPECT_EQ(1, sheet.Current());
        EXPECT_EQ(synchronizers, m_server->Synchronizers());
        ASSERT_EQ("OdsNodesTreeWizard", sheet.WindowId(1));
        EXPECT_EQ(QStringLiteral("vCenter Tver"),
                  Child<QLabel>(&sheet, "infrastructureName")->text());
    }

    // On the connected scope page: picks "cluster 2", steps to the end and
    // finishes; the host is stopped.
    void PickAndFinish(Host& host, HostStopper& stopper, ModalScript& modals,
                       const std::string& lang)
    {
        Sheet& sheet = *host.CurrentSheet();
        auto* vmTree = Child<QTreeView>(&sheet, "vmTree");
        ASSERT_NE(nullptr, vmTree);
        // Nothing picked yet: Next stays and says what to pick.
        auto* missing = Child<QLabel>(vmTree->parentWidget(), "scopeMissing");
        ASSERT_NE(nullptr, missing);
        EXPECT_FALSE(sheet.Next());
        EXPECT_TRUE(WaitUntil([&] { return missing->isVisible(); }));
        QAbstractItemModel* vms = vmTree->model();
        vmTree->expandAll();
        const QModelIndex clusterRow = FindRow(vms, QStringLiteral("cluster 2"));
        ASSERT_TRUE(clusterRow.isValid()) << Rows(vms);
        ASSERT_TRUE(vms->setData(clusterRow, Qt::Checked, Qt::CheckStateRole));
        EXPECT_FALSE(missing->isVisible());
        Shoot(&sheet, lang + "-OdsNodesTreeWizard");
        while (sheet.Current() + 1 < sheet.PageCount())
            ASSERT_TRUE(sheet.Next()) << sheet.WindowId(sheet.Current()) << "\n"
                                      << host.GetReport().Text();
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        const bool finished = sheet.Finish();
        for (const std::string& id : modals.Unexpected())
            ADD_FAILURE() << "unexpected window " << id;
        ASSERT_TRUE(finished) << host.GetReport().Text();
        EXPECT_TRUE(modals.Done());
        host.CloseSheet();
        stopper.stopped = true;
        EXPECT_EQ(console_host::kExitOk, host.Stop(false));
    }

    // The task as the wizard wrote it: attached to Tver, "cluster 2" picked.
    static void ExpectAttachedWithPick(const std::string& task)
    {
        CAutoPtr<VDPAR::Params> root(VDPAR::ReadParamsFile(task));
        CAutoPtr<VDPAR::Params> settings = Settings(root.get());
        EXPECT_EQ(std::u16string(u"vc-3"),
                  Member(settings.get(), u"infrastructureId")->GetString());
        EXPECT_EQ(std::u16string(u"vCenter Tver"),
                  Member(settings.get(), u"infrastructureName")->GetString());
        EXPECT_EQ(1, Member(settings.get(), u"scanScopeType")->GetInt());
        EXPECT_FALSE(Member(settings.get(), u"scanAllIntaro")->GetBool());
        EXPECT_EQ(std::vector<std::u16string>{u"domain-c2"},
                  Assigned(settings.get(), u"infraObjectsToScan", u"mobIds", u"vc-3"));
        EXPECT_EQ(std::vector<std::u16string>{},
                  Assigned(settings.get(), u"infraObjectsToExclude", u"mobIds", u"vc-3"));
    }
};

TEST_F(ScopePagesTest, ThePropertySheetStoresTheClusterTheExclusionAndTheGroup)
{
    InEachLanguage([&](const std::string& lang, Host& host, HostStopper& stopper,
                       ObjectFiles& files) {
        files.task = m_temp / ("task-" + lang + ".params");
        // A task whose lists name no infrastructure reads without one.
        const std::string saved = m_temp / ("saved-" + lang + ".params");
        ASSERT_NO_FATAL_FAILURE(LoadUnpickedTverTask(host, files, saved));
        ASSERT_NO_FATAL_FAILURE(OpenScopePage(host));
        Sheet& sheet = *host.CurrentSheet();
        EXPECT_EQ(QStringLiteral("vCenter Tver"),
                  Child<QLabel>(&sheet, "infrastructureName")->text());

        // Connect: the login, the certificate; the task's infrastructure is
        // in the list, so no list is offered.
        ModalScript modals;
        ASSERT_NO_FATAL_FAILURE(console_host_test::ConnectToTheTasksInfrastructure(
            host, &sheet, modals, m_server->Address(), lang,
            [this](QWidget* w, const std::string& name) { Shoot(w, name); }));
        for (const std::string& id : modals.Unexpected())
            ADD_FAILURE() << "unexpected window " << id;
        // Connecting edits nothing: there is nothing to apply.
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        EXPECT_FALSE(sheet.IsModified()) << host.GetReport().Text();
        EXPECT_FALSE(sheet.ApplyEnabled());

        // The VM scope: a cluster picked, one of its machines left out (the
        // tree shows a cluster's machines right below it).
        auto* vmTree = Child<QTreeView>(&sheet, "vmTree");
        ASSERT_NE(nullptr, vmTree);
        ASSERT_TRUE(vmTree->isVisible());
        QAbstractItemModel* vms = vmTree->model();
        ASSERT_NE(nullptr, vms);
        vmTree->expandAll();
        const QModelIndex clusterRow = FindRow(vms, QStringLiteral("cluster 1"));
        ASSERT_TRUE(clusterRow.isValid()) << Rows(vms);
        ASSERT_TRUE(vms->setData(clusterRow, Qt::Checked, Qt::CheckStateRole));
        const QModelIndex vmRow = FindPrefixed(vms, QStringLiteral("vm "), clusterRow);
        ASSERT_TRUE(vmRow.isValid());
        const QString vmName = vmRow.data().toString();
        ASSERT_TRUE(vms->setData(vmRow, Qt::Unchecked, Qt::CheckStateRole));
        EXPECT_EQ(Qt::PartiallyChecked, vms->data(clusterRow, Qt::CheckStateRole).toInt());
        vmTree->scrollTo(vmRow);
        Shoot(&sheet, lang + "-OdsNodesTree-vms");

        // The NSX scope: the groups sorted by id, one of them picked.
        Child<QRadioButton>(&sheet, "scopeGroups")->click();
        auto* groupList = Child<QTreeView>(&sheet, "groupList");
        ASSERT_NE(nullptr, groupList);
        ASSERT_TRUE(groupList->isVisible());
        EXPECT_FALSE(vmTree->isVisible());
        QAbstractItemModel* groups = groupList->model();
        ASSERT_EQ(2, groups->rowCount());
        EXPECT_EQ(QStringLiteral("Web servers"), groups->index(0, 0).data().toString());
        ASSERT_TRUE(groups->setData(groups->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        EXPECT_FALSE(Child<QLabel>(&sheet, "absentGroups")->isVisible());
        Shoot(&sheet, lang + "-OdsNodesTree-groups");

        ASSERT_TRUE(sheet.Apply()) << host.GetReport().Text();
        // The connected road fails nothing in the trace.
        EXPECT_EQ(std::vector<std::string>(),
                  console_host_test::TracedFailures(host.TraceFolder()));
        host.CloseSheet();
        stopper.stopped = true;
        EXPECT_EQ(console_host::kExitOk, host.Stop(false));
        EXPECT_EQ(std::vector<std::string>(),
                  console_host_test::TracedFailures(host.TraceFolder()));

        // The picks as stored (and their copies in the one-infrastructure
        // lists the task keeps beside them); with them put back as they
        // were saved, the task is the saved one.
        CAutoPtr<VDPAR::Params> root(VDPAR::ReadParamsFile(files.task));
        CAutoPtr<VDPAR::Params> settings = Settings(root.get());
        EXPECT_EQ(2, Member(settings.get(), u"scanScopeType")->GetInt());
        EXPECT_EQ(std::u16string(u"vc-3"),
                  Member(settings.get(), u"infrastructureId")->GetString());
        EXPECT_EQ(std::vector<std::u16string>{u"domain-c1"},
                  Assigned(settings.get(), u"infraObjectsToScan", u"mobIds", u"vc-3"));
        const std::vector<std::u16string> excluded =
            Assigned(settings.get(), u"infraObjectsToExclude", u"mobIds", u"vc-3");
        ASSERT_EQ(1u, excluded.size());
        // The machine's name is "vm N", its id "vm-N".
        EXPECT_EQ(QString(vmName).replace(' ', '-').toStdU16String(), excluded[0]);
        EXPECT_EQ(std::vector<std::u16string>{u"securitygroup-1"},
                  Assigned(settings.get(), u"infraNsxGroupsToScan", u"nsxGroups", u"vc-3"));
        CAutoPtr<VDPAR::Params> before(VDPAR::ReadParamsFile(saved));
        CAutoPtr<VDPAR::Params> unpicked = Settings(before.get());
        for (const char16_t* name :
             {u"scanScopeType", u"infraObjectsToScan", u"infraObjectsToExclude",
              u"infraNsxGroupsToScan", u"objectsToScan", u"objectsToExclude", u"nsxGroupsToScan"}) {
            CAutoPtr<VDPAR::Value> value = Member(unpicked.get(), name);
            settings->SetValue(name, value.get());
        }
        const std::string restored = m_temp / ("restored-" + lang + ".params");
        VDPAR::WriteParamsFile(restored, root.get());
        EXPECT_EQ(testsupport::ReadFile(saved), testsupport::ReadFile(restored));
    });
    std::cout << "screenshots: " << Screenshots() << std::endl;
}

// A new task has no infrastructure yet: Connect tells it to choose one,
// not that an infrastructure without a name was not found, then offers the
// list.
TEST_F(ScopePagesTest, ConnectingANewTaskAsksForItsInfrastructure)
{
    InEachLanguage([&](const std::string& lang, Host& host, HostStopper&, ObjectFiles& files) {
        ASSERT_NO_FATAL_FAILURE(OpenNewTaskScope(host, files, "new-task-" + lang + ".params"));
        Sheet& sheet = *host.CurrentSheet();

        ModalScript modals;
        ExpectNoInfrastructure(modals, lang, "Select the infrastructure for the task.",
                               "Выберите инфраструктуру для задачи.",
                               lang + "-OdsNodesTree-no-infrastructure");
        modals.Expect("IntaroInfrastructureList", [&](QWidget* list) {
            Shoot(list, lang + "-OdsNodesTree-infrastructure-list");
            Click(list, "cancelButton");
        });
        Click(&sheet, "connectButton");
        EXPECT_TRUE(WaitUntil([&] { return modals.Done(); })) << host.GetReport().Text();
        for (const std::string& id : modals.Unexpected())
            ADD_FAILURE() << "unexpected window " << id;
        // Choosing not to choose is no failed connection.
        EXPECT_TRUE(
            WaitLabel(&sheet, "connectionState", Text(lang, "Not connected", "Нет подключения")))
            << Child<QLabel>(&sheet, "connectionState")->text().toStdString();
        EXPECT_EQ(Text(lang, "Not chosen yet", "Ещё не выбрана"),
                  Child<QLabel>(&sheet, "infrastructureName")->text());
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        Shoot(&sheet, lang + "-OdsNodesTree-nothing-chosen");
    });
}

// A user for whom the new task is read-only cannot give it an
// infrastructure: Connect says so instead of asking to choose one, offers no
// list, and the page is not connected rather than failed.
TEST_F(ScopePagesTest, AReadOnlyNewTaskIsToldItCannotChooseAndDoesNotFail)
{
    InEachLanguage(
        [&](const std::string& lang, Host& host, HostStopper&, ObjectFiles& files) {
            ASSERT_NO_FATAL_FAILURE(
                OpenNewTaskScope(host, files, "read-only-task-" + lang + ".params"));
            Sheet& sheet = *host.CurrentSheet();

            ModalScript modals;
            ExpectNoInfrastructure(
                modals, lang,
                "The task is read-only for you: its infrastructure cannot be chosen here.",
                "Задача доступна вам только для чтения: выбрать для неё инфраструктуру здесь "
                "нельзя.",
                lang + "-OdsNodesTree-read-only-no-infrastructure");
            Click(&sheet, "connectButton");
            EXPECT_TRUE(WaitUntil([&] { return modals.Done(); })) << host.GetReport().Text();
            EXPECT_TRUE(WaitLabel(&sheet, "connectionState",
                                  Text(lang, "Not connected", "Нет подключения")))
                << Child<QLabel>(&sheet, "connectionState")->text().toStdString();
            ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
            for (const std::string& id : modals.Unexpected())
                ADD_FAILURE() << "unexpected window " << id;
            Shoot(&sheet, lang + "-OdsNodesTree-read-only");
        },
        /*readOnly=*/true);
}

// OK on the scope page with nothing picked stays and says what to pick, for
// the scope kind shown, until something is picked.
TEST_F(ScopePagesTest, OkWithNothingPickedSaysWhatToPick)
{
    InEachLanguage([&](const std::string& lang, Host& host, HostStopper&, ObjectFiles& files) {
        files.task = m_temp / ("unpicked-" + lang + ".params");
        ASSERT_NO_FATAL_FAILURE(LoadUnpickedTverTask(host, files));
        ASSERT_NO_FATAL_FAILURE(OpenScopePage(host));
        Sheet& sheet = *host.CurrentSheet();
        ModalScript modals;
        ASSERT_NO_FATAL_FAILURE(console_host_test::ConnectToTheTasksInfrastructure(
            host, &sheet, modals, m_server->Address(), lang));

        // A cluster checked and unchecked again: an edit that leaves
        // nothing picked.
        auto* vmTree = Child<QTreeView>(&sheet, "vmTree");
        auto* missing = Child<QLabel>(&sheet, "scopeMissing");
        ASSERT_TRUE(vmTree && missing);
        QAbstractItemModel* vms = vmTree->model();
        vmTree->expandAll();
        const QModelIndex clusterRow = FindRow(vms, QStringLiteral("cluster 1"));
        ASSERT_TRUE(clusterRow.isValid()) << Rows(vms);
        ASSERT_TRUE(vms->setData(clusterRow, Qt::Checked, Qt::CheckStateRole));
        ASSERT_TRUE(vms->setData(clusterRow, Qt::Unchecked, Qt::CheckStateRole));
        EXPECT_FALSE(missing->isVisible());
        EXPECT_FALSE(sheet.Ok());
        EXPECT_FALSE(sheet.IsClosed());
        EXPECT_TRUE(missing->isVisible());
        EXPECT_EQ(Text(lang,
                       "Nothing is picked to scan: check the virtual machines, or the hosts, "
                       "clusters or other containers whose virtual machines the task scans.",
                       "Ничего не выбрано для проверки: отметьте виртуальные машины или узлы, "
                       "кластеры и другие контейнеры, виртуальные машины которых проверяет "
                       "задача."),
                  missing->text());
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        Shoot(&sheet, lang + "-OdsNodesTree-nothing-picked");
        // A pick hides the line; the group scope with no group says its own.
        ASSERT_TRUE(vms->setData(clusterRow, Qt::Checked, Qt::CheckStateRole));
        EXPECT_FALSE(missing->isVisible());
        Child<QRadioButton>(&sheet, "scopeGroups")->click();
        EXPECT_FALSE(sheet.Ok());
        EXPECT_TRUE(missing->isVisible());
        EXPECT_EQ(Text(lang,
                       "No security group is picked: check the NSX security groups whose virtual "
                       "machines the task scans.",
                       "Не выбрана ни одна группа безопасности: отметьте группы безопасности NSX, "
                       "виртуальные машины которых проверяет задача."),
                  missing->text());
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        Shoot(&sheet, lang + "-OdsNodesTree-no-group-picked");
        QAbstractItemModel* groups = Child<QTreeView>(&sheet, "groupList")->model();
        ASSERT_EQ(2, groups->rowCount());
        ASSERT_TRUE(groups->setData(groups->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        EXPECT_FALSE(missing->isVisible());
        EXPECT_TRUE(sheet.Ok()) << host.GetReport().Text();
        for (const std::string& id : modals.Unexpected())
            ADD_FAILURE() << "unexpected window " << id;
    });
}

// The scan-task wizard: the connection page attaches the task to Tver,
// the scan scope page takes over the connection and the inventory the
// first page loaded, without a request of its own, and picks a cluster;
// Finish writes both.
TEST_F(ScopePagesTest, TheWizardAttachesTheTaskAndStoresThePick)
{
    InEachLanguage(
        [&](const std::string& lang, Host& host, HostStopper& stopper, ObjectFiles& files) {
            ModalScript modals;
            ASSERT_NO_FATAL_FAILURE(OpenScopeInWizard(host, files, modals, lang, "wizard-"));
            Sheet& sheet = *host.CurrentSheet();

            // The scope page is connected at once: the first page's load is the
            // service's.
            ASSERT_TRUE(WaitLabel(&sheet, "connectionState", Text(lang, "Connected", "Подключено")))
                << host.GetReport().Text();
            ASSERT_NO_FATAL_FAILURE(PickAndFinish(host, stopper, modals, lang));
            ExpectAttachedWithPick(files.task);
        });
}

// The scope page's own request while the connection page, alive behind it,
// listens to the same service: the administrator connects the scope page
// again and the server holds its inventory. The wizard keeps the loading
// page (no Back); once released, the answer goes to the scope page alone and
// the connection page keeps its state and its attachment.
TEST_F(ScopePagesTest, TheWizardsConnectionPageIgnoresTheScopePagesAnswer)
{
    InEachLanguage([&](const std::string& lang, Host& host, HostStopper& stopper,
                       ObjectFiles& files) {
        const QString connected = Text(lang, "Connected", "Подключено");
        ModalScript modals;
        ASSERT_NO_FATAL_FAILURE(OpenScopeInWizard(host, files, modals, lang, "held-"));
        Sheet& sheet = *host.CurrentSheet();
        ASSERT_TRUE(WaitLabel(&sheet, "connectionState", connected)) << host.GetReport().Text();
        const QString loginState = Child<QLabel>(&sheet, "stateText")->text();
        const QString attachment = Child<QLabel>(&sheet, "attachmentText")->text();
        EXPECT_EQ(connected, loginState);

        // The server lives through both languages' runs: its count goes on.
        const uint32_t heldBefore = m_server->HeldPolls();
        m_server->HoldPolls(true);
        auto* scopePage = sheet.findChild<QWidget*>(QStringLiteral("console-page-1"));
        ASSERT_NE(nullptr, scopePage);
        Click(scopePage, "connectButton");
        ASSERT_TRUE(WaitUntil([&] { return m_server->HeldPolls() > heldBefore; }))
            << host.GetReport().Text();
        EXPECT_EQ(Text(lang, "Loading the infrastructure...", "Загрузка инфраструктуры..."),
                  Child<QLabel>(scopePage, "connectionState")->text());
        Shoot(&sheet, lang + "-OdsNodesTreeWizard-loading");
        // The loading page keeps the wizard on it.
        EXPECT_FALSE(sheet.BackEnabled());
        EXPECT_FALSE(sheet.Back());
        EXPECT_EQ(1, sheet.Current());

        m_server->HoldPolls(false);
        ASSERT_TRUE(WaitLabel(scopePage, "connectionState", connected)) << host.GetReport().Text();
        EXPECT_EQ(loginState, Child<QLabel>(&sheet, "stateText")->text());
        EXPECT_EQ(attachment, Child<QLabel>(&sheet, "attachmentText")->text());
        ASSERT_NO_FATAL_FAILURE(PickAndFinish(host, stopper, modals, lang));
        ExpectAttachedWithPick(files.task);
    });
}

} // namespace
