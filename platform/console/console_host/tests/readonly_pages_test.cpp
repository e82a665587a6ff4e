// Every page of the product's sheets and wizards in the console's read-only
// mode: no input control an administrator could change and no command that
// would change settings is left enabled, in either language; the windows a
// page still opens there (to view settings) are read-only too.
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_intaro.h"
#include "console_host_pages.h"
#include "console_host_support.h"
#include "intaro_pages.h"

#include <console/params_file.h>
#include <intaro_server/intaro_server.h>

#include <testsupport/temp_env.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using console_host::Host;
using console_host::Sheet;
using console_host_test::Lines;
using console_host_test::ModalScript;
using console_host_test::WaitUntil;
using VDPlugin::IVDConfigurator;

// What names a control in a finding: its object name, else its class and
// text.
std::string Name(const QWidget* widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName().toStdString();
    std::string name = widget->metaObject()->className();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        name += " \"" + button->text().toStdString() + "\"";
    return name;
}

// Whether an enabled item of `model` below `parent` can be checked or
// edited in place through `view`.
bool HasWritableItem(const QAbstractItemView* view, const QAbstractItemModel* model,
                     const QModelIndex& parent, int& budget)
{
    for (int row = 0; row < model->rowCount(parent) && budget > 0; ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column, --budget) {
            const QModelIndex index = model->index(row, column, parent);
            const Qt::ItemFlags flags = model->flags(index);
            if (!(flags & Qt::ItemIsEnabled))
                continue;
            if (flags & Qt::ItemIsUserCheckable)
                return true;
            if ((flags & Qt::ItemIsEditable) &&
                view->editTriggers() != QAbstractItemView::NoEditTriggers)
                return true;
        }
        if (HasWritableItem(view, model, model->index(row, 0, parent), budget))
            return true;
    }
    return false;
}

// The controls of `root` an administrator could still change settings
// with; the controls of `kept` may stay enabled (they view, or change no
// setting).
std::vector<std::string> Writable(QWidget* root, const std::set<std::string>& kept)
{
    std::vector<std::string> found;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        // Scroll bars move the view, and a control hidden itself is not
        // offered (one hidden only with its panel is: another choice on
        // the page may show it).
        if (!widget->isEnabled() || widget->isHidden() || qobject_cast<QScrollBar*>(widget))
            continue;
        // A spin box's or a combo box's own line edit goes with its box.
        if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) ||
            qobject_cast<QComboBox*>(widget->parentWidget()))
            continue;
        const std::string name = Name(widget);
        if (kept.count(name))
            continue;
        bool writable = false;
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractSlider*>(widget))
            writable = true;
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            writable = !edit->isReadOnly();
        else if (auto* text = qobject_cast<QTextEdit*>(widget))
            writable = !text->isReadOnly();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
            writable = !plain->isReadOnly();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
            writable = !spin->isReadOnly();
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            writable = group->isCheckable();
        else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            int budget = 20000;
            writable = view->model() && HasWritableItem(view, view->model(), {}, budget);
        }
        if (writable)
            found.push_back(name + (widget->isVisibleTo(root) ? "" : " (hidden)"));
    }
    return found;
}

// The controls a read-only window keeps, each command with the window it
// opens (empty: it opens none the test follows). Every other input control
// and command must be disabled or read-only.
struct Kept
{
    const char* window;
    const char* button;
    const char* opens;
    bool perRow = false; // opens the window of the selected row
};

const Kept kKept[] = {
    // A connection changes no setting (only a change of the assignment
    // would, and that is disabled): it shows the tree and its state.
    {"vCenterLogin", "connectButton", ""},
    {"NodesTree", "refreshConnection", ""},
    {"OdsNodesTree", "connectButton", ""},
    {"OdsNodesTreeWizard", "connectButton", ""},
    // Windows that show settings, opened read-only over a copy.
    {"MainProfileSummary", "scanSettingsButton", "AvScanSettings"},
    {"MainProfileSummary", "exclusionsButton", "ProfileFileExclusions"},
    {"MainProfileSummaryWizard", "scanSettingsButton", "AvScanSettings"},
    {"MainProfileSummaryWizard", "exclusionsButton", "ProfileFileExclusions"},
    // The selected profile's settings: with no profile there is none.
    {"ProfileList", "settingsButton", "ProfileSettings", /*perRow=*/true},
    {"ProfileSettings", "scanSettingsButton", "AvScanSettings"},
    {"ProfileSettings", "exclusionsButton", "ProfileFileExclusions"},
    {"AvScanSettings", "editThreatTypes", "ThreatTypes"},
    {"OdsCheckAndPerformance", "scanSettingsButton", "AvScanSettings"},
    {"OdsCheckAndPerformanceWizard", "scanSettingsButton", "AvScanSettings"},
    {"NetworkIpsIdsGeneralSettings", "activityScannerSettingsButton",
     "NetworkProtectionScanActivitiesSettings"},
    {"UrlFilteringSettings", "categoriesButton", "UrlThreatTypesSettings"},
    {"PolicyOtherSettings", "exclusionsButton", "NetworkExcludeListSettings"},
    // The SVM's lists are read again and filtered to look at them; neither
    // is a setting. Unblocking is disabled.
    {"SvmProp_VmList", "vmRefreshButton", ""},
    {"SvmProp_BlockedIpList", "blockedRefreshButton", ""},
    {"SvmProp_BlockedIpList", "filterEdit", ""},
    // Exports write a file of the administrator's, not the settings.
    {"ProfileList", "exportButton", ""},
    {"ProfileFileExclusions", "exportButton", ""},
    {"OdsExclusions", "exportExclusionButton", ""},
    {"OdsExclusionsWizard", "exportExclusionButton", ""},
};

// A window's own close buttons change nothing when nothing could be edited
// (a page made from a dialog's form keeps them, hidden).
bool IsCloseButton(const std::string& name)
{
    return name == "okButton" || name == "cancelButton" || name == "closeButton";
}

// Selects the first row of every list of `window`, so that the commands
// that need a selection (edit, remove, view) are judged too.
void SelectFirstRows(QWidget* window)
{
    for (auto* view : window->findChildren<QAbstractItemView*>()) {
        if (!view->model() || view->model()->rowCount() == 0 || !view->selectionModel())
            continue;
        view->selectionModel()->setCurrentIndex(view->model()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
    }
}

bool HasRows(QWidget* window)
{
    for (auto* view : window->findChildren<QAbstractItemView*>())
        if (view->model() && view->model()->rowCount() > 0)
            return true;
    return false;
}

// Checks `window` (the page's window, or a window it opened) and, through
// the buttons it keeps, the windows it opens; `path` names it in findings.
// The windows it opens are grabbed into `shots` (none when empty).
void CheckWindow(QWidget* window, const std::string& id, const std::string& path,
                 const std::string& shots)
{
    SCOPED_TRACE(path);
    SelectFirstRows(window);
    ASSERT_TRUE(console_host_test::WaitSettled());
    std::set<std::string> kept;
    for (const Kept& k : kKept)
        if (id == k.window)
            kept.insert(k.button);
    for (auto* button : window->findChildren<QAbstractButton*>())
        if (IsCloseButton(button->objectName().toStdString()))
            kept.insert(button->objectName().toStdString());
    for (const std::string& found : Writable(window, kept))
        ADD_FAILURE() << path << ": " << found << " can be changed on a read-only page";
    for (const Kept& k : kKept) {
        if (id != k.window || !*k.opens)
            continue;
        auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(k.button));
        ASSERT_NE(nullptr, button) << path << ": no " << k.button;
        if (!button->isEnabled() && k.perRow && !HasRows(window))
            continue;
        if (!button->isEnabled()) {
            ADD_FAILURE() << path << ": " << k.button << " does not open " << k.opens
                          << " to view it";
            continue;
        }
        // Each level answers its own windows, and checks a window from its
        // event loop once the step that found it has returned (a window
        // opens the next one only from there); its script goes first, so
        // that the next level's windows are the next level's alone.
        auto modals = std::make_unique<ModalScript>();
        std::vector<std::string> unexpected;
        const std::string opened = path + " > " + k.opens;
        const std::string next = k.opens;
        bool checked = false;
        modals->Expect(next, [&](QWidget* dialog) {
            QPointer<QWidget> shown(dialog);
            QTimer::singleShot(0, dialog, [&, shown] {
                unexpected = modals->Unexpected();
                modals.reset();
                if (shown && !shots.empty())
                    shown->grab().save(QString::fromStdString(shots) + "/" +
                                       QString::fromStdString(opened)
                                           .replace(QStringLiteral(" > "), QStringLiteral("--"))
                                           .replace(' ', '_') +
                                       ".png");
                if (shown)
                    CheckWindow(shown, next, opened, shots);
                checked = true;
                if (shown)
                    QMetaObject::invokeMethod(shown, "reject", Qt::QueuedConnection);
            });
        });
        button->click();
        EXPECT_TRUE(WaitUntil([&] { return checked; })) << opened << " did not open";
        if (modals)
            unexpected = modals->Unexpected();
        for (const std::string& other : unexpected)
            ADD_FAILURE() << path << ": " << k.button << " opened " << other;
    }
}

struct Row
{
    const char* label;
    IVDConfigurator::tagCONFIGURATOR_TYPES type;
    IVDConfigurator::tagPAGE_TYPES pages;
    const char* taskType; // "" for a policy
    bool tenant = false;  // the tenant edition's plug-in folder
};

const Row kRows[] = {
    {"group policy", IVDConfigurator::GROUP_POLICY_CONFIGURATOR, IVDConfigurator::PROPERTY_PAGES,
     ""},
    {"policy wizard", IVDConfigurator::GROUP_POLICY_CONFIGURATOR, IVDConfigurator::WIZARD_PAGES,
     ""},
    {"scan task", IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::PROPERTY_PAGES,
     "VmListScannerTaskType"},
    {"scan task wizard", IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::WIZARD_PAGES,
     "VmListScannerTaskType"},
    {"full scan task", IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::PROPERTY_PAGES,
     "VmAllScannerTaskType"},
    {"full scan task wizard", IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::WIZARD_PAGES,
     "VmAllScannerTaskType"},
    {"update task wizard", IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::WIZARD_PAGES,
     "UpdaterTaskType"},
    {"rollback task", IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::PROPERTY_PAGES,
     "RollbackTaskType"},
    {"rollback task wizard", IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::WIZARD_PAGES,
     "RollbackTaskType"},
    {"auto-patch task", IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::PROPERTY_PAGES,
     "AutopatchTaskType"},
    {"auto-patch task wizard", IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::WIZARD_PAGES,
     "AutopatchTaskType"},
    // The local policy over an SVM with a machine and a blocked address.
    {"local policy", IVDConfigurator::LOCAL_POLICY_CONFIGURATOR, IVDConfigurator::PROPERTY_PAGES,
     ""},
    {"tenant group policy", IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
     IVDConfigurator::PROPERTY_PAGES, "", /*tenant=*/true},
    {"tenant policy wizard", IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
     IVDConfigurator::WIZARD_PAGES, "", /*tenant=*/true},
    {"tenant scan task", IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::PROPERTY_PAGES,
     "VmListScannerTaskType", /*tenant=*/true},
};

// The scripted SVM of the local policy's row.
constexpr const char* kSvmSeed = "VDPARAMS 1\n{\n  \"ProtectionType\": int 2\n"
                                 "  \"VirtualMachines\": array 1 [\n    0: params {\n"
                                 "      \"vmId\": string \"vm-1\"\n"
                                 "      \"vmName\": string \"web-1\"\n"
                                 "      \"ipAddress\": string \"172.16.0.1\"\n    }\n  ]\n"
                                 "  \"Blocked\": array 1 [\n    0: params {\n"
                                 "      \"address\": string \"10.1.0.7\"\n"
                                 "      \"vlanTag\": int 1\n"
                                 "      \"blockBeg\": datetime 1709287200\n"
                                 "      \"blockEnd\": datetime 1709373600\n    }\n  ]\n}\n";

// The pages of one plug-in copy for the process; the scan scope's run
// connects to the integration server's stand-in.
class ReadOnlyPagesTest : public console_host_test::ConnectingPagesTest
{
protected:
    static void SetUpTestSuite() { CopyPluginFolders(/*tenant=*/true, /*keepLoaded=*/true); }
    std::unique_ptr<intaro_server::IntaroServer> Serve() override
    {
        return console_host_test::StartServer(/*basic=*/true);
    }
};

// Every page of each sheet and wizard, made read-only by the console as it
// opens: its controls, and the windows it opens to show settings.
TEST_F(ReadOnlyPagesTest, ReadOnlyPagesOfferNoControlThatChangesSettings)
{
    for (const std::string lang : {"en", "ru"}) {
        for (const Row& row : kRows) {
            SCOPED_TRACE(lang + " " + row.label);
            console_host::HostOptions options =
                HostOptionsFor(m_temp / ("host-" + lang + "-" + row.label), lang, row.tenant);
            options.readOnly = true;
            Host host(options);
            ASSERT_EQ(console_host::kExitOk, host.Start()) << host.GetReport().Text();
            console_host_test::HostStopper stopper{host};
            console_host::ObjectFiles files;
            files.policy = options.hostFolder + "/policy.params";
            if (*row.taskType)
                files.task = options.hostFolder + "/task.params";
            if (row.type == IVDConfigurator::LOCAL_POLICY_CONFIGURATOR) {
                // A local policy starts empty.
                files.localPolicy = true;
                files.svm = options.hostFolder + "/svm.params";
                testsupport::WriteFile(files.svm, kSvmSeed);
                files.context = options.hostFolder + "/context.params";
                testsupport::WriteFile(files.context,
                                       "VDPARAMS 1\n{\n  \"HOSTID\": string \"host-7\"\n}\n");
            } else {
                ASSERT_EQ(console_host::kExitOk, host.MakeDefaultFile(files.policy, ""));
            }
            if (*row.taskType) {
                ASSERT_EQ(console_host::kExitOk, host.MakeDefaultFile(files.task, row.taskType))
                    << host.GetReport().Text();
            }
            ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
            ASSERT_EQ(console_host::kExitOk, host.OpenSheet(row.type, row.pages, row.taskType))
                << host.GetReport().Text();
            Sheet& sheet = *host.CurrentSheet();
            sheet.resize(900, 640);
            sheet.show();
            for (long index = 0; index < sheet.PageCount(); ++index) {
                ASSERT_TRUE(sheet.Select(index)) << host.GetReport().Text();
                ASSERT_TRUE(sheet.WaitIdle(console_host_test::kStateWaitMs));
                const std::string id = sheet.WindowId(index);
                EXPECT_EQ("call SendMessage(page " + std::to_string(index) +
                              ", RWM_VDODCON_PPN_SET_READONLY, 1) -> 1",
                          Lines(host, "call SendMessage(page " + std::to_string(index) +
                                          ", RWM_VDODCON_PPN_SET_READONLY")
                              .back());
                auto* page = sheet.findChild<QWidget*>(QString("console-page-%1").arg(index));
                ASSERT_NE(nullptr, page);
                Shoot(&sheet, lang + "-" + row.label + "-" + std::to_string(index) + "-" + id);
                CheckWindow(page, id, lang + "-" + row.label + " > " + id, Screenshots());
            }
        }
    }
    std::cout << "screenshots: " << Screenshots() << std::endl;
}

// The profile list with a profile, made read-only by the console after it
// opened (the host's "read-only 1" step): the list's commands follow, and
// the profile's settings open read-only with their own windows.
TEST_F(ReadOnlyPagesTest, AProfileListMadeReadOnlyAfterItOpenedShowsItsProfileReadOnly)
{
    for (const std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        Host host(HostOptionsFor(m_temp / ("host-list-" + lang), lang));
        ASSERT_EQ(console_host::kExitOk, host.Start()) << host.GetReport().Text();
        console_host_test::HostStopper stopper{host};
        console_host::ObjectFiles files;
        files.policy = m_temp / ("policy-list-" + lang + ".params");
        ASSERT_NO_FATAL_FAILURE(LoadWithDefaults(host, files, ""));
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Sheet& sheet = *host.CurrentSheet();
        sheet.resize(900, 640);
        sheet.show();
        const long index = console_host_test::PageOf(sheet, "ProfileList");
        ASSERT_LE(0, index) << host.GetReport().Text();
        ASSERT_TRUE(sheet.WaitIdle(console_host_test::kStateWaitMs));
        // The add's windows are answered by a script of their own, gone
        // before the check, which answers its windows itself.
        auto modals = std::make_unique<ModalScript>();
        modals->Expect("AddNewProfile", [](QWidget* dialog) {
            auto* name = console_host_test::Child<QLineEdit>(dialog, "profileName");
            ASSERT_NE(nullptr, name);
            name->setText(QStringLiteral("Servers"));
            console_host_test::Child<QAbstractButton>(dialog, "okButton")->click();
        });
        modals->Expect("ProfileSettings", [](QWidget* dialog) {
            console_host_test::Child<QAbstractButton>(dialog, "okButton")->click();
        });
        auto* page = sheet.findChild<QWidget*>(QString("console-page-%1").arg(index));
        ASSERT_NE(nullptr, page);
        console_host_test::Child<QAbstractButton>(page, "addButton")->click();
        ASSERT_TRUE(WaitUntil([&] { return modals->Done(); })) << host.GetReport().Text();
        EXPECT_TRUE(modals->Unexpected().empty());
        modals.reset();
        auto* list = console_host_test::Child<QAbstractItemView>(page, "profileList");
        ASSERT_NE(nullptr, list);
        ASSERT_EQ(1, list->model()->rowCount());

        EXPECT_EQ(1, sheet.SendReadOnly(index, true));
        SelectFirstRows(page);
        ASSERT_TRUE(console_host_test::WaitSettled());
        Shoot(&sheet, lang + "-ProfileList-read-only");
        CheckWindow(page, "ProfileList", lang + "-ProfileList", Screenshots());
        // The profile's settings were opened and checked.
        EXPECT_TRUE(console_host_test::Child<QAbstractButton>(page, "settingsButton")->isEnabled());
    }
}

// A read-only scan scope still connects, as the console's viewer expects:
// the connection shows the task's infrastructure tree and changes no
// setting, and the tree's machines cannot be picked.
TEST_F(ReadOnlyPagesTest, AReadOnlyScanScopeConnectsAndShowsItsTreeReadOnly)
{
    const char* const taskType = "VmListScannerTaskType";
    InEachLanguage(
        [&](const std::string& lang, Host& host, console_host_test::HostStopper& stopper,
            console_host::ObjectFiles& files) {
            files.task = m_temp / ("scope-" + lang + ".params");
            ASSERT_EQ(console_host::kExitOk, host.MakeDefaultFile(files.task, taskType))
                << host.GetReport().Text();
            {
                // The task scans machines of Tver.
                VDSTD::CAutoPtr<VDPAR::Params> root(VDPAR::ReadParamsFile(files.task));
                VDSTD::CAutoPtr<VDPAR::Params> settings =
                    console_host_test::Enter(root.get(), {u"TASK_SETTINGS_BASE", u"settings"});
                console_host_test::AttachToTverUnpicked(settings.get());
                VDPAR::WriteParamsFile(files.task, root.get());
            }
            ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
            ASSERT_EQ(console_host::kExitOk,
                      host.OpenSheet(IVDConfigurator::TASK_CONFIGURATOR,
                                     IVDConfigurator::PROPERTY_PAGES, taskType))
                << host.GetReport().Text();
            Sheet& sheet = *host.CurrentSheet();
            sheet.resize(900, 640);
            sheet.show();
            const long index = console_host_test::PageOf(sheet, "OdsNodesTree");
            ASSERT_LE(0, index) << host.GetReport().Text();
            ASSERT_TRUE(sheet.WaitIdle(console_host_test::kStateWaitMs));
            auto* page = sheet.findChild<QWidget*>(QString("console-page-%1").arg(index));
            ASSERT_NE(nullptr, page);

            ModalScript modals;
            ASSERT_NO_FATAL_FAILURE(console_host_test::ConnectToTheTasksInfrastructure(
                host, page, modals, m_server->Address(), lang));
            for (const std::string& id : modals.Unexpected())
                ADD_FAILURE() << "unexpected window " << id;
            auto* vmTree = console_host_test::Child<QTreeView>(page, "vmTree");
            ASSERT_NE(nullptr, vmTree);
            ASSERT_LT(0, vmTree->model()->rowCount());
            vmTree->expandAll();
            Shoot(&sheet, lang + "-OdsNodesTree-read-only-connected");
            CheckWindow(page, "OdsNodesTree", lang + "-connected OdsNodesTree", "");
            host.CloseSheet();
            stopper.stopped = true;
            EXPECT_EQ(console_host::kExitOk, host.Stop(false));
        },
        /*readOnly=*/true);
}

} // namespace
