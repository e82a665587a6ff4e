// End-to-end runs of the console host with the product's own plug-in,
// started from a copy of the plug-in folder the way the console finds it:
// the update task's wizard and property sheet, defaults and the first-time
// set-up, the read-only switch with a teardown from a worker thread, and the
// group policy's property sheet. Each run compares the host's report.
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_support.h"

#include <console/params_file.h>
#include <testsupport/temp_env.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using console_host::Host;
using console_host::Sheet;
using console_host_test::App;
using console_host_test::Lines;
using console_host_test::Position;
using VDPlugin::IVDConfigurator;

// Under the leak checker the plug-in module stays loaded: its process-
// lifetime singletons would count as leaks once it is gone. The unloading
// itself is checked in the other builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCheckUnload = false;
#else
constexpr bool kCheckUnload = true;
#endif

class PluginRunsTest : public console_host_test::ProductPluginTest
{
protected:
    // The standard folder and a tenant copy with its own product.cfg.
    static void SetUpTestSuite()
    {
        // Under the leak checker the plug-in module stays loaded: its
        // process-lifetime singletons would count as leaks once it is gone.
        CopyPluginFolders(/*tenant=*/true, /*keepLoaded=*/!kCheckUnload);
    }

    void SetUp() override
    {
        ProductPluginTest::SetUp();
        m_hostFolder = m_temp / "host";
        fs::create_directories(m_hostFolder);
    }

    console_host::HostOptions Options(const std::string& language = "en", bool tenant = false,
                                      bool readOnly = false) const
    {
        console_host::HostOptions options = HostOptionsFor(m_hostFolder, language, tenant);
        options.readOnly = readOnly;
        return options;
    }
    std::string File(const std::string& name) const { return m_hostFolder + "/" + name; }

    // The task file made from the plug-in's defaults, as the host's first
    // run makes it; then the objects over it (and `rbac` when named).
    static void LoadDefaultTask(Host& host, const std::string& taskType, const std::string& path,
                                const std::string& rbac = "")
    {
        console_host::ObjectFiles files;
        files.task = path;
        LoadWithDefaults(host, files, taskType, rbac);
    }

    // The RBAC file that makes the whole object read-only.
    std::string ReadOnlyRbac() const
    {
        const std::string path = File("rbac.params");
        testsupport::WriteFile(path, "VDPARAMS 1\n{\n  \"ReadOnly\": bool true\n}\n");
        return path;
    }

    // The text of `key` in the plug-in folder's "common" lexicon.
    static QString CommonText(const std::string& language, const char* key)
    {
        QFile file(QString::fromStdString(Standard() + "/skin/resources/" + language +
                                          "/lexicon/common.json"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        return QJsonDocument::fromJson(file.readAll()).object().value(key).toString();
    }

    // The texts of the labels of the page view named `windowId`.
    static QStringList PageTexts(Sheet& sheet, const char* windowId)
    {
        QStringList texts;
        QWidget* view = sheet.findChild<QWidget*>(windowId);
        EXPECT_NE(nullptr, view) << windowId;
        if (view)
            for (QLabel* label : view->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts << label->text();
        return texts;
    }

    // The task container the host offered, as the plug-in left it.
    static VDSTD::CAutoPtr<VDPAR::Params> OfferedTask(Host& host)
    {
        VDSTD::VDBaseQI* object = nullptr;
        host.Objects()->GetInterface(u"TASK_PARAMS", &object);
        VDSTD::CAutoPtr<VDSTD::VDBaseQI> held(object);
        VDSTD::CAutoPtr<VDPAR::Params> task;
        if (auto* params = dynamic_cast<VDPAR::Params*>(object)) {
            params->AddRef();
            task.Attach(params);
        }
        return task;
    }

    std::string m_hostFolder;
};

// Run 1: the update task's wizard for a user who may not change the task
// shows one notice page, in both languages; Finish stores the task as the
// settings wrapper left it, and every module goes with the plug-in.
TEST_F(PluginRunsTest, ReadOnlyUpdateTaskWizardShowsItsNoticeAndFinishStoresTheTask)
{
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        Host host(Options(language));
        ASSERT_EQ(console_host::kExitOk, host.Start()) << host.GetReport().Text();
        console_host::ObjectFiles files;
        files.task = File(std::string("task-") + language + ".params");
        LoadDefaultTask(host, "UpdaterTaskType", files.task, ReadOnlyRbac());
        ASSERT_EQ(console_host::kExitOk,
                  host.OpenSheet(IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::WIZARD_PAGES,
                                 "UpdaterTaskType"))
            << host.GetReport().Text();
        Sheet& sheet = *host.CurrentSheet();
        EXPECT_TRUE(
            host.GetReport().Has("call GetConfigurator(2, 1, UpdaterTaskType) -> configurator"));
        ASSERT_EQ(1, sheet.PageCount());
        EXPECT_EQ("TaskSettingsIsReadOnlyWizard", sheet.WindowId(0));
        const QString notice = CommonText(language, "TaskSettingsIsReadOnlyNotice");
        ASSERT_FALSE(notice.isEmpty());
        EXPECT_TRUE(PageTexts(sheet, "TaskSettingsIsReadOnlyWizard").contains(notice))
            << PageTexts(sheet, "TaskSettingsIsReadOnlyWizard").join("|").toStdString();
        EXPECT_TRUE(sheet.FinishEnabled());

        ASSERT_TRUE(sheet.Finish()) << host.GetReport().Text();
        EXPECT_TRUE(sheet.IsClosed());
        EXPECT_LT(Position(host, "call ValidateInput(page 0) -> true"),
                  Position(host, "call Apply(page 0) -> ok"));
        const VDSTD::CAutoPtr<VDPAR::Params> stored = OfferedTask(host);
        ASSERT_TRUE(stored);
        VDSTD::CAutoPtr<VDPAR::Params> written(VDPAR::ReadParamsFile(files.task));
        EXPECT_EQ(0, written->Compare(stored.get())) << testsupport::ReadFile(files.task);

        host.CloseSheet();
        EXPECT_EQ(console_host::kExitOk, host.Stop(kCheckUnload)) << host.GetReport().Text();
        EXPECT_TRUE(!kCheckUnload || host.GetReport().Has("note unload check: no module"));
    }
}

// Run 2: the update task has no property pages and no grouping.
TEST_F(PluginRunsTest, UpdateTaskPropertySheetHasNoPages)
{
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    LoadDefaultTask(host, "UpdaterTaskType", File("task-UpdaterTaskType.params"));
    ASSERT_EQ(console_host::kExitOk,
              host.OpenSheet(IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::PROPERTY_PAGES,
                             "UpdaterTaskType"))
        << host.GetReport().Text();
    EXPECT_EQ(0, host.CurrentSheet()->PageCount());
    EXPECT_EQ((std::vector<std::string>{"call GetGrouping() -> null",
                                        "call IPropGrouping2::GetGrouping() -> null"}),
              (std::vector<std::string>{Lines(host, "call GetGrouping()").at(0),
                                        Lines(host, "call IPropGrouping2::GetGrouping()").at(0)}));
    EXPECT_TRUE(host.GetReport().Has("note zero pages"));
    host.CloseSheet();
    EXPECT_EQ(console_host::kExitOk, host.Stop(kCheckUnload)) << host.GetReport().Text();
}

// Run 3: the plug-in's defaults make the policy and task files; an upgrade
// (scope 1) over the written policy keeps it; the first-time set-up gives
// three objects in the standard edition and one in the tenant edition.
TEST_F(PluginRunsTest, DefaultsAndFirstTimeSetUpWriteTheirFiles)
{
    {
        Host host(Options());
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host::ObjectFiles policy;
        policy.policy = File("policy.params");
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(policy));
        ASSERT_EQ(console_host::kExitOk, host.ApplyDefaults(0, "")) << host.GetReport().Text();
        const std::string defaults = testsupport::ReadFile(policy.policy);
        EXPECT_NE(std::string::npos, defaults.find("\"VZM\": params")) << defaults;
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(policy));
        ASSERT_EQ(console_host::kExitOk, host.ApplyDefaults(1, "")) << host.GetReport().Text();
        EXPECT_EQ(defaults, testsupport::ReadFile(policy.policy));

        console_host::ObjectFiles task;
        task.task = File("task-UpdaterTaskType.params");
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(task));
        ASSERT_EQ(console_host::kExitOk, host.ApplyDefaults(0, "UpdaterTaskType"))
            << host.GetReport().Text();
        EXPECT_FALSE(testsupport::ReadFile(task.task).empty());
        EXPECT_EQ(
            (std::vector<std::string>{"call ApplyDefaultPolicySettings(0) -> ok",
                                      "call ApplyDefaultPolicySettings(1) -> ok",
                                      "call ApplyDefaultTaskSettings(0, UpdaterTaskType) -> ok"}),
            Lines(host, "call ApplyDefault"));

        ASSERT_EQ(console_host::kExitOk, host.FirstTimeSetup(0, File("firsttime")))
            << host.GetReport().Text();
        EXPECT_TRUE(host.GetReport().Has("call GetObjectsList(0) -> 3 objects"))
            << host.GetReport().Text();
        EXPECT_EQ(3u, Lines(host, "note object ").size());
        EXPECT_EQ(console_host::kExitOk, host.Stop(kCheckUnload)) << host.GetReport().Text();
    }
    {
        Host host(Options("en", /*tenant=*/true));
        ASSERT_EQ(console_host::kExitOk, host.Start()) << host.GetReport().Text();
        ASSERT_EQ(console_host::kExitOk, host.FirstTimeSetup(0, File("firsttime-tenant")))
            << host.GetReport().Text();
        EXPECT_TRUE(host.GetReport().Has("call GetObjectsList(0) -> 1 objects"))
            << host.GetReport().Text();
        EXPECT_EQ(console_host::kExitOk, host.Stop(kCheckUnload)) << host.GetReport().Text();
    }
}

// Run 4: the read-only switch reaches the page and is answered; a page that
// the access rights keep read-only refuses to leave it; DeinitPlugin from a
// worker thread while the wizard is open completes, the wizard's objects
// are released after it, and every module unloads.
TEST_F(PluginRunsTest, ReadOnlySwitchAndDeinitFromAWorkerThread)
{
    Host host(Options("en", false, /*readOnly=*/true));
    ASSERT_EQ(console_host::kExitOk, host.Start());
    LoadDefaultTask(host, "UpdaterTaskType", File("task-UpdaterTaskType.params"), ReadOnlyRbac());
    ASSERT_EQ(console_host::kExitOk,
              host.OpenSheet(IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::WIZARD_PAGES,
                             "UpdaterTaskType"))
        << host.GetReport().Text();
    EXPECT_LT(Position(host, "call CreatePage(0) -> page TaskSettingsIsReadOnlyWizard"),
              Position(host, "call SendMessage(page 0, RWM_VDODCON_PPN_SET_READONLY, 1) -> 1"));
    EXPECT_EQ(0, host.CurrentSheet()->SendReadOnly(0, false));

    // The wizard stays open: its page and configurator are released after
    // the teardown, which made them let go of their views and settings.
    EXPECT_EQ(console_host::kExitOk, host.Stop(kCheckUnload, /*deinitFromThread=*/true))
        << host.GetReport().Text();
    EXPECT_LT(Position(host, "call DeinitPlugin() from a worker thread -> done"),
              Position(host, "call Release(page 0) -> ok"));
    EXPECT_LT(Position(host, "call Release(page 0) -> ok"),
              Position(host, "call Release(configurator) -> ok"));
    EXPECT_TRUE(!kCheckUnload || host.GetReport().Has("note unload check: no module"));
    const std::string trace = testsupport::ReadFile(host.TraceFolder() + "/trace.log");
    EXPECT_NE(std::string::npos,
              trace.find("VZMPlugin: console objects still held at the teardown: 2"))
        << trace.substr(0, 2000);
}

// Run 5: the group policy's property sheet with its five groups, whatever
// pages exist yet: each page either shows its view or its creation error,
// and an apply without a change writes nothing. The tenant edition's scan
// task wizard without a virtual server shows its notice.
TEST_F(PluginRunsTest, GroupPolicySheetAndTheTenantScanTaskNotice)
{
    {
        Host host(Options());
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host::ObjectFiles files;
        files.policy = File("policy.params");
        LoadWithDefaults(host, files, "");
        const std::string defaults = testsupport::ReadFile(files.policy);
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""))
            << host.GetReport().Text();
        Sheet& sheet = *host.CurrentSheet();
        EXPECT_TRUE(host.GetReport().Has("call GetGrouping() -> 5 groups"))
            << host.GetReport().Text();
        EXPECT_TRUE(host.GetReport().Has("call IPropGrouping2::GetGrouping() -> 5 groups"));
        EXPECT_FALSE(sheet.GroupingsDiffer());
        // The two named groups are nodes of the tree; the other groups' pages
        // stand at its top.
        const std::string tree = sheet.TreeText();
        size_t named = 0;
        for (size_t at = tree.find('['); at != std::string::npos; at = tree.find('[', at + 1))
            ++named;
        EXPECT_EQ(2u, named) << tree;
        ASSERT_EQ(10, sheet.PageCount());
        for (long i = 0; i < sheet.PageCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(sheet.Title(i).empty());
            ASSERT_TRUE(sheet.Select(i)) << host.GetReport().Text();
            // A page of an issue not landed yet shows its creation error.
            if (sheet.IsCreated(i))
                EXPECT_FALSE(sheet.WindowId(i).empty());
            else
                EXPECT_EQ(0u, sheet.CreationError(i).find("Error ")) << sheet.CreationError(i);
            // Painted, as a screenshot of the main job paints it.
            EXPECT_TRUE(sheet.WaitIdle(console_host_test::kStateWaitMs));
            EXPECT_FALSE(sheet.grab().isNull());
            // The counts are the text's own parameters, not text put in
            // after it was made.
            if (sheet.WindowId(i) == "MainProfileSummary") {
                const QLabel* counts = console_host_test::Child<QLabel>(&sheet, "exclusionsCount");
                ASSERT_NE(nullptr, counts);
                EXPECT_TRUE(QRegularExpression("^Excluded folders: \\d+, file masks: \\d+$")
                                .match(counts->text())
                                .hasMatch())
                    << counts->text().toStdString();
            }
        }
        ASSERT_TRUE(sheet.Apply()) << host.GetReport().Text();
        // The defaults' file is the only one written.
        EXPECT_EQ(std::vector<std::string>{"note written policy.params"},
                  Lines(host, "note written"));
        EXPECT_EQ(defaults, testsupport::ReadFile(files.policy));
        host.CloseSheet();
        EXPECT_EQ(console_host::kExitOk, host.Stop(kCheckUnload)) << host.GetReport().Text();
        // A clean run: no failure in the trace (no resource the style asks
        // for missing, no context or stored login taken for an error).
        EXPECT_EQ(std::vector<std::string>(),
                  console_host_test::TracedFailures(host.TraceFolder()));
    }
    {
        Host host(Options("en", /*tenant=*/true));
        ASSERT_EQ(console_host::kExitOk, host.Start()) << host.GetReport().Text();
        LoadDefaultTask(host, "VmListScannerTaskType", File("task-VmListScannerTaskType.params"));
        ASSERT_EQ(console_host::kExitOk,
                  host.OpenSheet(IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::WIZARD_PAGES,
                                 "VmListScannerTaskType"))
            << host.GetReport().Text();
        Sheet& sheet = *host.CurrentSheet();
        ASSERT_EQ(1, sheet.PageCount());
        EXPECT_EQ("TenantTaskSettingsIsNotAvailableIfNotVirtualServer", sheet.WindowId(0));
        const QString notice = CommonText("en", "TenantTaskSettingsIsNotAvailableNotice");
        EXPECT_TRUE(PageTexts(sheet, "TenantTaskSettingsIsNotAvailableIfNotVirtualServer")
                        .contains(notice));
        host.CloseSheet();
        EXPECT_EQ(console_host::kExitOk, host.Stop(kCheckUnload)) << host.GetReport().Text();
    }
}

} // namespace
