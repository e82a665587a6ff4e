#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_support.h"

#include <console/params_file.h>
#include <testsupport/temp_env.h>
#include <win32/module.h>
#include <win32/qt_window.h>
#include <win32/registry.h>
#include <win32/window.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using console_host::Host;
using console_host::Sheet;
using VDPlugin::IVDConfigurator;

using console_host_test::App;
using console_host_test::Position;

// A plug-in folder holding a copy of the fixture module (copied, as the
// console finds its plug-in) and a product.cfg, plus the host's folder.
class ConsoleHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        m_plugin = m_temp / "plugin";
        m_hostFolder = m_temp / "host";
        mkdir(m_plugin.c_str(), 0700);
        mkdir(m_hostFolder.c_str(), 0700);
        testsupport::WriteFile(m_plugin + "/fixture_plugin.so",
                               testsupport::ReadFile(CONSOLE_HOST_FIXTURE_PLUGIN));
        testsupport::WriteFile(m_plugin + "/product.cfg",
                               "[global]\nProduct=VZM\nVersion=5.0.0.0\n");
    }
    void TearDown() override
    {
        for (const char* name :
             {"VZM_FIXTURE_INIT_FAIL", "VZM_FIXTURE_FAIL_CREATE", "VZM_FIXTURE_FAIL_APPLY",
              "VZM_FIXTURE_BUSY", "VZM_FIXTURE_GROUPING2_FLAT"})
            unsetenv(name);
    }

    console_host::HostOptions Options() const
    {
        console_host::HostOptions options;
        options.pluginFolder = m_plugin;
        options.moduleName = "fixture_plugin.so";
        options.hostFolder = m_hostFolder;
        return options;
    }
    std::string File(const std::string& name) const { return m_hostFolder + "/" + name; }

    // The string "Name" of the fixture section of a policy file.
    static std::string PolicyName(const std::string& path)
    {
        VDSTD::CAutoPtr<VDPAR::Params> root(VDPAR::ReadParamsFile(path));
        VDSTD::CAutoPtr<VDPAR::Params> product(
            VDSTD::CAutoPtr<VDPAR::Value>(VDPAR::GetValue(root.get(), u"VZM"))->GetParams());
        VDSTD::CAutoPtr<VDPAR::Params> version(
            VDSTD::CAutoPtr<VDPAR::Value>(VDPAR::GetValue(product.get(), u"5.0.0.0"))->GetParams());
        VDSTD::CAutoPtr<VDPAR::Params> section(
            VDSTD::CAutoPtr<VDPAR::Value>(VDPAR::GetValue(version.get(), u"Fixture"))->GetParams());
        return console_host::Narrow(
            VDSTD::CAutoPtr<VDPAR::Value>(VDPAR::GetValue(section.get(), u"Name"))->GetString());
    }
    static std::string TaskName(const std::string& path)
    {
        VDSTD::CAutoPtr<VDPAR::Params> root(VDPAR::ReadParamsFile(path));
        return console_host::Narrow(
            VDSTD::CAutoPtr<VDPAR::Value>(VDPAR::GetValue(root.get(), u"Name"))->GetString());
    }

    // Types into the current page's edit as a user would (key events, so
    // that the page sees an edit of its own).
    static void Type(Sheet& sheet, const QString& text)
    {
        for (QLineEdit* edit : sheet.findChildren<QLineEdit*>("value")) {
            if (!edit->isVisible())
                continue;
            edit->clear();
            for (QChar c : text) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(edit, &press);
            }
            return;
        }
        ADD_FAILURE() << "no visible page edit";
    }

    // Runs the program over the fixture plug-in and the host's folder with
    // `options`; its exit code, with standard output and error in
    // `out.txt` and `err.txt` of the test's folder.
    int RunProgram(const std::string& options, const std::string& environment = "") const
    {
        const std::string command = environment + " " + CONSOLE_HOST_PROGRAM + " --plugin-dir " +
                                    m_plugin + " --module fixture_plugin.so --host-dir " +
                                    m_hostFolder + " " + options + " > " + (m_temp / "out.txt") +
                                    " 2> " + (m_temp / "err.txt");
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output(const char* name) const { return testsupport::ReadFile(m_temp / name); }
    // The names in a folder, one per line.
    static std::string Listing(const std::string& folder)
    {
        std::string names;
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.')
                    names += std::string(entry->d_name) + "\n";
            closedir(dir);
        }
        return names;
    }

    testsupport::TempFolder m_temp;
    std::string m_plugin;
    std::string m_hostFolder;
};

// Waits (up to a minute) until `ready` holds, for what a program started in
// the background writes; whether it does.
bool WaitForProgram(const std::function<bool()>& ready)
{
    for (int i = 0; i < 2400 && !ready(); ++i)
        usleep(25 * 1000);
    return ready();
}

// A fixture policy whose section "Fixture" holds `name`, beside a section
// of the file's own.
std::string FixturePolicy(const std::string& name, const std::string& own)
{
    return "VDPARAMS 1\n{\n  \"VZM\": params {\n    \"5.0.0.0\": params {\n"
           "      \"Fixture\": params {\n        \"Name\": string \"" +
           name + "\"\n      }\n      \"" + own + "\": params {\n      }\n    }\n  }\n}\n";
}

TEST_F(ConsoleHostTest, StartsShowsTheProductAndStopsWithEveryModuleGone)
{
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    EXPECT_EQ("Fixture Product 5.0.0.0", host.WindowTitle());
    EXPECT_TRUE(
        host.GetReport().Has("call QueryPluginInterface(VDPlugin::ICompatibilityInfo) -> 1"));
    EXPECT_TRUE(host.GetReport().Has("call QueryCompatibility() -> false"));

    // The product key's values point the plug-in at the host's folder.
    win32::RegKey key = nullptr;
    ASSERT_EQ(0u, win32::OpenRegistryKey(
                      win32::kRegLocalMachine,
                      u"SOFTWARE\\ValdrinWorks\\Components\\34\\Products\\VZM\\5.0.0.0\\settings\\"
                      u"environment",
                      win32::kKeyRead, &key));
    char16_t lang[8] = {};
    uint32_t size = sizeof lang;
    EXPECT_EQ(0u, win32::QueryRegistryValue(key, u"lang", nullptr, reinterpret_cast<uint8_t*>(lang),
                                            &size));
    EXPECT_EQ(std::u16string(u"en"), lang);
    win32::CloseRegistryKey(key);
    EXPECT_EQ(m_hostFolder + "/registry", std::getenv("VZM_REGISTRY_ROOT"));

    EXPECT_EQ(console_host::kExitOk, host.Stop(true));
    EXPECT_TRUE(host.GetReport().Has("note unload check: no module"));
    EXPECT_EQ(nullptr, win32::FindLoadedModule((m_plugin + "/fixture_plugin.so").c_str(), false));
}

TEST_F(ConsoleHostTest, StartFailuresEndTheRunWithTheirExitCode)
{
    testsupport::WriteFile(m_plugin + "/incomplete.so",
                           testsupport::ReadFile(CONSOLE_HOST_FIXTURE_INCOMPLETE));
    const struct
    {
        const char* module;
        bool initFails;
        int exitCode;
        const char* error;
    } cases[] = {
        {"absent.so", false, console_host::kExitLoadFailed, "error 126 LoadModule"},
        {"incomplete.so", false, console_host::kExitMissingExport,
         "error 127 missing export GetTracer"},
        {"fixture_plugin.so", true, console_host::kExitInitFailed,
         "error 0 InitPlugin failed; see the traces in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        if (c.initFails)
            setenv("VZM_FIXTURE_INIT_FAIL", "1", 1);
        auto options = Options();
        options.moduleName = c.module;
        Host host(options);
        EXPECT_EQ(c.exitCode, host.Start());
        EXPECT_TRUE(host.GetReport().Has(c.error)) << host.GetReport().Text();
        EXPECT_EQ(console_host::kExitOk, host.Stop(true)) << host.GetReport().Text();
        unsetenv("VZM_FIXTURE_INIT_FAIL");
    }
}

// The frame's own buttons speak the run's language, in the sheet and in
// the wizard.
TEST_F(ConsoleHostTest, TheFrameButtonsSpeakTheRunsLanguage)
{
    struct Case
    {
        const char* language;
        IVDConfigurator::tagPAGE_TYPES pages;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"en", IVDConfigurator::PROPERTY_PAGES, {"Help", "OK", "Apply", "Cancel"}},
        {"ru", IVDConfigurator::PROPERTY_PAGES, {"Справка", "ОК", "Применить", "Отмена"}},
        {"ru",
         IVDConfigurator::WIZARD_PAGES,
         {"Справка", "< Назад", "Далее >", "Готово", "Отмена"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        console_host::HostOptions options = Options();
        options.language = c.language;
        Host host(options);
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host::ObjectFiles files;
        files.policy = File("policy.params");
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
        ASSERT_EQ(console_host::kExitOk,
                  host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR, c.pages, ""));
        std::vector<std::string> texts;
        for (QPushButton* button : host.CurrentSheet()->findChildren<QPushButton*>())
            if (button->parentWidget() &&
                button->parentWidget()->parentWidget() == host.CurrentSheet())
                texts.push_back(button->text().toStdString());
        EXPECT_EQ(c.texts, texts);
        host.CloseSheet();
        EXPECT_EQ(console_host::kExitOk, host.Stop(true));
    }
}

TEST_F(ConsoleHostTest, PropertySheetGroupsPagesCreatesThemOnSelectionAndWritesOnApply)
{
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    console_host::ObjectFiles files;
    files.policy = File("policy.params");
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
    ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                    IVDConfigurator::PROPERTY_PAGES, ""));
    Sheet& sheet = *host.CurrentSheet();
    EXPECT_EQ("[Protection]\n  General\n  Scan\nNetwork\n", sheet.TreeText());
    EXPECT_FALSE(sheet.GroupingsDiffer());
    EXPECT_EQ(3, sheet.PageCount());
    EXPECT_EQ("What is scanned", sheet.SubTitle(1));
    EXPECT_TRUE(host.GetReport().Has("call GetPageHelp(2) -> fixture_help.chm#102"));
    // Only the first page exists, and its window is a window while open.
    EXPECT_TRUE(sheet.IsCreated(0));
    EXPECT_FALSE(sheet.IsCreated(1));
    EXPECT_EQ("FixtureGeneralPage", sheet.WindowId(0));
    EXPECT_TRUE(win32::IsWindow(sheet.PageWindow(0)));

    ASSERT_TRUE(sheet.Select(1));
    EXPECT_LT(Position(host, "call OnDeselecting(page 0) -> true"),
              Position(host, "call CreatePage(1) -> page FixtureScanPage"));
    EXPECT_LT(Position(host, "call OnSelecting(page 1) -> true"),
              Position(host, "call OnSelected(page 1) -> ok"));

    // Nothing changed: the sheet is clean and an apply writes nothing.
    EXPECT_FALSE(sheet.ApplyEnabled());
    ASSERT_TRUE(sheet.Apply());
    EXPECT_FALSE(host.GetReport().Has("note written"));

    ASSERT_TRUE(sheet.Select(0));
    Type(sheet, "Edited");
    EXPECT_TRUE(host.GetReport().Has("message RWM_VDODCON_PPN_PAGE_MODIFIED page=0"));
    EXPECT_TRUE(sheet.IsModified());
    EXPECT_TRUE(sheet.ApplyEnabled());
    ASSERT_TRUE(sheet.Ok());
    EXPECT_TRUE(sheet.IsClosed());
    EXPECT_LT(Position(host, "call Apply(page 0) -> ok"),
              Position(host, "call Apply(page 1) -> ok"));
    EXPECT_EQ("Edited", PolicyName(files.policy));

    const VDPlugin::HWND window = sheet.PageWindow(0);
    host.CloseSheet();
    EXPECT_FALSE(win32::IsWindow(window));
    EXPECT_LT(Position(host, "call Release(page 1) -> ok"),
              Position(host, "call Release(configurator) -> ok"));
    EXPECT_EQ(console_host::kExitOk, host.Stop(true));
}

TEST_F(ConsoleHostTest, GroupingsThatDisagreeAreReportedAndABusyPageIsNamed)
{
    setenv("VZM_FIXTURE_GROUPING2_FLAT", "1", 1);
    setenv("VZM_FIXTURE_BUSY", "0", 1);
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    console_host::ObjectFiles files;
    files.policy = File("policy.params");
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
    ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                    IVDConfigurator::PROPERTY_PAGES, ""));
    Sheet& sheet = *host.CurrentSheet();
    EXPECT_TRUE(sheet.GroupingsDiffer());
    EXPECT_TRUE(
        host.GetReport().Has("error 0 the groupings of IPropGrouping and IPropGrouping2 differ"));
    // The IPropGrouping answer makes the tree.
    EXPECT_EQ("[Protection]\n  General\n  Scan\nNetwork\n", sheet.TreeText());
    // A page that reports 0 (busy) is not idle.
    EXPECT_EQ(0, sheet.Buttons(0));
    EXPECT_FALSE(sheet.WaitIdle(100));
    EXPECT_EQ(console_host::kExitOk, host.Stop(true));
}

// Idle means the queued work is done, however long it runs: a chain of
// queued steps that outlasts any fixed span of event rounds.
TEST_F(ConsoleHostTest, AWaitForIdleLastsUntilTheQueuedWorkHasRun)
{
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    console_host::ObjectFiles files;
    files.policy = File("policy.params");
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
    ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                    IVDConfigurator::PROPERTY_PAGES, ""));
    Sheet& sheet = *host.CurrentSheet();
    int steps = 0;
    std::function<void()> step = [&] {
        QThread::msleep(10);
        if (++steps < 20)
            QMetaObject::invokeMethod(&sheet, step, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&sheet, step, Qt::QueuedConnection);
    EXPECT_TRUE(console_host::PostedEventsPending());
    EXPECT_TRUE(sheet.WaitIdle(console_host_test::kStateWaitMs));
    EXPECT_EQ(20, steps);
    EXPECT_FALSE(console_host::PostedEventsPending());
    EXPECT_EQ(console_host::kExitOk, host.Stop(true));
}

TEST_F(ConsoleHostTest, PageRefusalsAndErrorsKeepTheSheetOpenAndWriteNothing)
{
    setenv("VZM_FIXTURE_FAIL_CREATE", "2", 1);
    setenv("VZM_FIXTURE_FAIL_APPLY", "1", 1);
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    console_host::ObjectFiles files;
    files.policy = File("policy.params");
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
    ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                    IVDConfigurator::PROPERTY_PAGES, ""));
    Sheet& sheet = *host.CurrentSheet();

    // A page that refuses to be left keeps the selection.
    Type(sheet, "stay");
    EXPECT_FALSE(sheet.Select(1));
    EXPECT_EQ(0, sheet.Current());
    // A page that cannot be created shows its error; the sheet goes on.
    Type(sheet, "Edited");
    ASSERT_TRUE(sheet.Select(2));
    EXPECT_EQ("Error 1182: VDSTD: " + console_host::Narrow(VDERR::DefaultMessage(1182)),
              sheet.CreationError(2));
    EXPECT_TRUE(host.GetReport().Has("error 1182 CreatePage(2)"));
    ASSERT_TRUE(sheet.Select(1));

    // Invalid input stays on its page; a failing apply stops before writing.
    Type(sheet, "invalid");
    EXPECT_FALSE(sheet.Apply());
    Type(sheet, "fine");
    EXPECT_FALSE(sheet.Ok());
    EXPECT_TRUE(host.GetReport().Has("error 1187 Apply(page 1)"));
    EXPECT_FALSE(sheet.IsClosed());
    EXPECT_TRUE(sheet.IsModified());
    struct stat info;
    EXPECT_NE(0, stat(files.policy.c_str(), &info));

    sheet.Cancel();
    EXPECT_TRUE(sheet.IsClosed());
    EXPECT_EQ(console_host::kExitOk, host.Stop(true));
}

TEST_F(ConsoleHostTest, WizardFollowsTheButtonBitsAndFinishAppliesEveryPage)
{
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    console_host::ObjectFiles files;
    files.task = File("task-UpdaterTaskType.params");
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
    ASSERT_EQ(console_host::kExitOk,
              host.OpenSheet(IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::WIZARD_PAGES,
                             "UpdaterTaskType"));
    Sheet& sheet = *host.CurrentSheet();
    ASSERT_EQ(2, sheet.PageCount());
    EXPECT_EQ("UpdaterTaskType-wizard", sheet.Label());
    EXPECT_FALSE(host.GetReport().Has("call QueryInterface(VDPlugin::IPropGrouping)"));

    // Bits 3 on the first page: Next, but no Back before it and no Finish.
    Type(sheet, "Source");
    EXPECT_EQ(3, sheet.Buttons(0));
    EXPECT_FALSE(sheet.BackEnabled());
    EXPECT_TRUE(sheet.NextEnabled());
    EXPECT_FALSE(sheet.FinishEnabled());
    // Invalid data: bits 1 and Next refused by ValidateInput.
    Type(sheet, "invalid");
    EXPECT_EQ(1, sheet.Buttons(0));
    EXPECT_FALSE(sheet.NextEnabled());
    EXPECT_FALSE(sheet.Next());
    EXPECT_EQ(0, sheet.Current());

    // The page presses Next itself: the host presses it after the page's
    // notification returned.
    Type(sheet, "next");
    EXPECT_EQ(0, sheet.Current());
    EXPECT_TRUE(console_host_test::WaitUntil([&] { return sheet.Current() == 1; }));
    EXPECT_LT(Position(host, "message RWM_PPN_PAGE_PRESS_WIZBUTTON page=0 wParam=1"),
              Position(host, "call ValidateInput(page 0) -> true"));
    EXPECT_TRUE(sheet.BackEnabled());
    EXPECT_FALSE(sheet.NextEnabled());
    EXPECT_TRUE(sheet.FinishEnabled());

    // Back goes without validation.
    Type(sheet, "invalid");
    ASSERT_TRUE(sheet.Back());
    EXPECT_EQ(0, sheet.Current());
    ASSERT_TRUE(sheet.Next());
    Type(sheet, "Nightly");
    ASSERT_TRUE(sheet.Finish());
    EXPECT_TRUE(sheet.IsClosed());
    EXPECT_LT(Position(host, "call Apply(page 0) -> ok"),
              Position(host, "call Apply(page 1) -> ok"));
    VDSTD::CAutoPtr<VDPAR::Params> task(VDPAR::ReadParamsFile(files.task));
    EXPECT_EQ("next", TaskName(files.task));
    EXPECT_EQ(console_host::kExitOk, host.Stop(true, /*deinitFromThread=*/true));
}

TEST_F(ConsoleHostTest, TaskSheetsWithoutPagesOrConfiguratorAreReported)
{
    testsupport::WriteFile(File("rbac.params"), "VDPARAMS 1\n{\n  \"ReadOnly\": bool true\n}\n");
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    const struct
    {
        int type;
        int pageType;
        const char* task;
        bool rbac;
        int exitCode;
        const char* line;
    } cases[] = {
        {2, 0, "UpdaterTaskType", false, console_host::kExitOk, "note zero pages"},
        {2, 0, "UpdaterTaskType", false, console_host::kExitOk, "call GetGrouping() -> null"},
        {2, 1, "UpdaterTaskType", true, console_host::kExitOk,
         "call CreatePage(0) -> page TaskSettingsIsReadOnlyWizard"},
        {13, 0, "", false, console_host::kExitNoConfigurator, "note no configurator"},
        {2, 0, "FixtureThrowingTask", false, console_host::kExitConsoleError,
         "error 1182 GetConfigurator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        console_host::ObjectFiles files;
        files.task = File("task.params");
        if (c.rbac)
            files.rbac = File("rbac.params");
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
        EXPECT_EQ(c.exitCode, host.OpenSheet(IVDConfigurator::tagCONFIGURATOR_TYPES(c.type),
                                             IVDConfigurator::tagPAGE_TYPES(c.pageType), c.task));
        EXPECT_TRUE(host.GetReport().Has(c.line)) << host.GetReport().Text();
        host.CloseSheet();
    }
    EXPECT_EQ(console_host::kExitOk, host.Stop(true));
}

TEST_F(ConsoleHostTest, ReadOnlyOptionSendsTheMessageAndRecordsTheAnswer)
{
    auto options = Options();
    options.readOnly = true;
    Host host(options);
    ASSERT_EQ(console_host::kExitOk, host.Start());
    console_host::ObjectFiles files;
    files.policy = File("policy.params");
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
    ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                    IVDConfigurator::PROPERTY_PAGES, ""));
    EXPECT_LT(Position(host, "call CreatePage(0) -> page FixtureGeneralPage"),
              Position(host, "call SendMessage(page 0, RWM_VDODCON_PPN_SET_READONLY, 1) -> 1"));
    EXPECT_EQ(console_host::kExitOk, host.Stop(true));
}

TEST_F(ConsoleHostTest, HostWindowsTakeEnableWindowAndKeysReachTheKeyState)
{
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    console_host::ObjectFiles files;
    files.policy = File("policy.params");
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
    ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                    IVDConfigurator::PROPERTY_PAGES, ""));
    Sheet& sheet = *host.CurrentSheet();
    auto* tree = sheet.findChild<QTreeWidget*>();
    auto* edit = sheet.findChild<QLineEdit*>("value");
    ASSERT_TRUE(tree && edit);

    // A modal window of the page disables the console's window: the host's
    // own controls go, the page's ancestors stay usable.
    win32::EnableWindow(sheet.PageWindow(0), false);
    EXPECT_FALSE(tree->isEnabled());
    EXPECT_FALSE(sheet.findChild<QPushButton*>()->isEnabled());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(edit->isEnabledTo(&sheet));
    win32::EnableWindow(sheet.PageWindow(0), true);
    EXPECT_TRUE(tree->isEnabled());

    win32::ResetKeyState();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
    EXPECT_LT(win32::GetKeyState(win32::VK_TAB), 0);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(edit, &release);
    EXPECT_GE(win32::GetKeyState(win32::VK_TAB), 0);
    EXPECT_EQ(console_host::kExitOk, host.Stop(true));
}

TEST_F(ConsoleHostTest, DefaultsFirstTimeSetUpAndStatisticsWriteTheirFiles)
{
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    console_host::ObjectFiles policy;
    policy.policy = File("policy.params");
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(policy));
    ASSERT_EQ(console_host::kExitOk, host.ApplyDefaults(0, ""));
    EXPECT_EQ("Default", PolicyName(policy.policy));
    // Scope 1 over the written policy keeps it; scope 3 is cancelled.
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(policy));
    EXPECT_EQ(console_host::kExitOk, host.ApplyDefaults(1, ""));
    EXPECT_EQ(console_host::kExitConsoleError, host.ApplyDefaults(3, ""));
    EXPECT_TRUE(host.GetReport().Has("call ApplyDefaultPolicySettings(3) -> error 1199"));

    console_host::ObjectFiles task;
    task.task = File("task-UpdaterTaskType.params");
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(task));
    ASSERT_EQ(console_host::kExitOk, host.ApplyDefaults(0, "UpdaterTaskType"));
    EXPECT_EQ("UpdaterTaskType", TaskName(task.task));

    ASSERT_EQ(console_host::kExitOk, host.FirstTimeSetup(0, File("firsttime")));
    EXPECT_TRUE(host.GetReport().Has("call GetObjectsList(0) -> 2 objects"));
    EXPECT_TRUE(host.GetReport().Has(
        "note object \"Fixture update\" TYPE=1 ID=2 TYPE_NAME=UpdaterTaskType RUN=1"));
    EXPECT_EQ("First policy", PolicyName(File("firsttime/1.params")));
    EXPECT_EQ("First update", TaskName(File("firsttime/2.params")));

    testsupport::WriteFile(File("stats-in.params"),
                           "VDPARAMS 1\n{\n  \"Product\": string \"VZM\"\n}\n");
    ASSERT_EQ(console_host::kExitOk,
              host.LocalizeStatistics(File("stats-in.params"), File("stats-out.params")));
    EXPECT_EQ("VDPARAMS 1\n{\n  \"Product\": string \"VZM\"\n  \"Localized\": bool true\n}\n",
              testsupport::ReadFile(File("stats-out.params")));

    // The object list is the console's: released after the unload check.
    EXPECT_EQ(console_host::kExitOk, host.Stop(true));
    EXPECT_LT(Position(host, "note unload check: no module of the plug-in folder is loaded"),
              Position(host, "note released 1 containers"));
}

TEST_F(ConsoleHostTest, PrivateNetworkIsOfferedOverTheNamedFileOnly)
{
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    auto eula = [&](const char16_t* language) {
        VDSTD::CAutoPtr<VDNMR::PrivateNetworkProxy> proxy(
            VDPlugin::GetTypedInterface<VDNMR::PrivateNetworkProxy>(host.Objects(), u"NNMR_PROXY"));
        if (!proxy)
            return std::string("(absent)");
        std::string text;
        console_host::CaughtError error;
        if (!console_host::Guard(
                [&] {
                    VDSTD::CAutoPtr<VDPAR::Params> answer(proxy->QueryPrivateNetwork(language));
                    VDSTD::CAutoPtr<VDPAR::Value> value(
                        answer ? VDPAR::GetValue(answer.get(), u"NNmrEula") : nullptr);
                    text = value ? console_host::Narrow(value->GetString()) : "(null)";
                },
                error))
            return "error " + std::to_string(error.code);
        return text;
    };

    ASSERT_EQ(console_host::kExitOk, host.LoadObjects({}));
    EXPECT_EQ("(absent)", eula(u"en"));

    console_host::ObjectFiles files;
    files.privateNetwork = File("private_network.params");
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
    // No file yet: no private network is configured.
    EXPECT_EQ("error 1182", eula(u"en"));
    // The object reads the host's file at every query.
    testsupport::WriteFile(files.privateNetwork,
                           "VDPARAMS 1\n{\n  \"Enabled\": bool true\n  \"NNmrEula\": params {\n"
                           "    \"en\": string \"Private terms\"\n  }\n}\n");
    EXPECT_EQ("Private terms", eula(u"en"));
    // Applying writes nothing of it back.
    const std::string before = testsupport::ReadFile(files.privateNetwork);
    EXPECT_EQ(console_host::kExitOk, host.WriteObjects());
    EXPECT_EQ(before, testsupport::ReadFile(files.privateNetwork));
    EXPECT_EQ(console_host::kExitOk, host.Stop(true));
}

TEST_F(ConsoleHostTest, AnUnreadableFileEndsTheRunAndStaysAsItWas)
{
    const std::string broken = "VDPARAMS 1\n{\n  \"a\": int\n";
    testsupport::WriteFile(File("policy.params"), broken);
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    console_host::ObjectFiles files;
    files.policy = File("policy.params");
    EXPECT_EQ(console_host::kExitUnreadableFile, host.LoadObjects(files));
    EXPECT_TRUE(host.GetReport().Has("error 1305 cannot read " + files.policy));
    EXPECT_EQ(console_host::kExitOk, host.Stop(true));
    EXPECT_EQ(broken, testsupport::ReadFile(files.policy));
}

TEST_F(ConsoleHostTest, DeinitFromAWorkerWhileAWizardIsOpenUnloadsEveryModule)
{
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    // Without a policy storage the configurator refuses its interfaces.
    EXPECT_EQ(console_host::kExitConsoleError,
              host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                             IVDConfigurator::WIZARD_PAGES, ""));
    EXPECT_TRUE(host.GetReport().Has("error 1187 SetInterfaces"));
    console_host::ObjectFiles files;
    files.policy = File("policy.params");
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
    ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                    IVDConfigurator::WIZARD_PAGES, ""));
    ASSERT_EQ(2, host.CurrentSheet()->PageCount());
    EXPECT_EQ(console_host::kExitOk, host.Stop(true, /*deinitFromThread=*/true));
    EXPECT_LT(Position(host, "call DeinitPlugin() from a worker thread -> done"),
              Position(host, "call Release(page 0) -> ok"));
    EXPECT_TRUE(host.GetReport().Has("note unload check: no module"));
}

// Two runs at once, each over a host folder of its own, on two policy files
// of the same name: the program opens a and closes it without an edit after
// this process has edited and applied b meanwhile. Each run works on a copy
// of its own, so neither file gets anything of the other's.
TEST_F(ConsoleHostTest, TwoRunsAtOnceOnTwoFilesKeepToTheirOwnFile)
{
    mkdir(File("a").c_str(), 0700);
    mkdir(File("b").c_str(), 0700);
    const std::string a = File("a/policy.params");
    const std::string b = File("b/policy.params");
    testsupport::WriteFile(a, FixturePolicy("A", "OnlyA"));
    testsupport::WriteFile(b, FixturePolicy("B", "OnlyB"));
    const std::string aBefore = testsupport::ReadFile(a);

    // The program's second page stays busy until this process has applied
    // b, so that its "idle" step lasts meanwhile; then it goes back and closes
    // with OK.
    testsupport::WriteFile(m_temp / "slow.txt", "select 1\nidle 300000\nselect 0\nok\n");
    const std::string applied = m_temp / "applied";
    // Also when a check ends the test early, so that the program goes.
    struct Release
    {
        std::string path;
        ~Release() { testsupport::WriteFile(path, ""); }
    } release{applied};
    const std::string done = m_temp / "done.txt";
    ASSERT_EQ(0, std::system(("(VZM_FIXTURE_BUSY=1 VZM_FIXTURE_BUSY_UNTIL=" + applied + " " +
                              std::string(CONSOLE_HOST_PROGRAM) + " --plugin-dir " + m_plugin +
                              " --module fixture_plugin.so --host-dir " + m_hostFolder +
                              " --policy " + a + " --steps " + (m_temp / "slow.txt") + " > " +
                              (m_temp / "out.txt") + " 2>&1; echo $? > " + done + ") &")
                                 .c_str()));
    ASSERT_TRUE(WaitForProgram([&] {
        return Output("out.txt").find("note step idle") != std::string::npos;
    })) << Output("out.txt");

    {
        console_host::HostOptions options = Options();
        options.hostFolder = m_temp / "host-b";
        Host host(options);
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host::ObjectFiles files;
        files.policy = b;
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Type(*host.CurrentSheet(), "Edited");
        ASSERT_TRUE(host.CurrentSheet()->Ok()) << host.GetReport().Text();
        EXPECT_EQ(console_host::kExitOk, host.Stop(true));
    }
    EXPECT_FALSE(Output("out.txt").find("note step ok") != std::string::npos)
        << "the program closed before this process applied";
    testsupport::WriteFile(applied, "");
    ASSERT_TRUE(WaitForProgram([&] { return !testsupport::ReadFile(done).empty(); }))
        << Output("out.txt");
    EXPECT_EQ("0\n", testsupport::ReadFile(done)) << Output("out.txt");

    EXPECT_EQ(aBefore, testsupport::ReadFile(a));
    EXPECT_EQ("Edited", PolicyName(b));
    const std::string written = testsupport::ReadFile(b);
    EXPECT_NE(std::string::npos, written.find("\"OnlyB\"")) << written;
    EXPECT_EQ(std::string::npos, written.find("\"OnlyA\"")) << written;
}

// A second run on a host folder or a file that a run holds stops with its
// own exit code before it loads the plug-in, and leaves the file alone;
// once the first run is gone the folder and the file are free.
TEST_F(ConsoleHostTest, ASecondRunOnAFileInUseStopsWithItsExitCode)
{
    const std::string policy = File("policy.params");
    testsupport::WriteFile(policy, FixturePolicy("First", "Own"));
    const std::string before = testsupport::ReadFile(policy);
    testsupport::WriteFile(m_temp / "edit.txt", "apply\nok\n");
    mkdir((m_temp / "tmp").c_str(), 0700);
    const testsupport::ScopedEnv temporary("TMPDIR", (m_temp / "tmp").c_str());
    const std::string other = m_temp / "other-host";
    const std::string holder = "(process " + std::to_string(getpid()) + ")";
    {
        Host host(Options());
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host::ObjectFiles files;
        files.policy = policy;
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
        // The run's scratch copies are in a private folder of its own.
        EXPECT_EQ(0u, Listing(m_temp / "tmp").find("vzm-console-host-run-"))
            << Listing(m_temp / "tmp");

        // The same host folder, whatever the files: refused before the
        // module is loaded.
        struct Case
        {
            std::string options;
            std::string message;
        } cases[] = {
            {"--policy " + policy, "error 0 the host folder " + m_hostFolder +
                                       " is in use by another run of the console host " + holder},
            {"--policy " + File("another.params"),
             "error 0 the host folder " + m_hostFolder +
                 " is in use by another run of the console host " + holder},
            // Another host folder, the held file.
            {"--host-dir " + other + " --policy " + policy,
             "error 0 " + policy + " is in use by another run of the console host " + holder},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(console_host::kExitFileInUse,
                      RunProgram(c.options + " --steps " + (m_temp / "edit.txt")))
                << c.options;
            const std::string out = Output("out.txt");
            EXPECT_NE(std::string::npos, out.find(c.message)) << out;
            EXPECT_EQ(std::string::npos, out.find("call LoadModule")) << out;
        }
        // The same holds for a second host in one process, and for a task.
        Host second(Options());
        EXPECT_EQ(console_host::kExitFileInUse, second.Start());
        EXPECT_FALSE(second.GetReport().Has("call LoadModule")) << second.GetReport().Text();
        console_host::HostOptions elsewhere = Options();
        elsewhere.hostFolder = other;
        Host third(elsewhere);
        ASSERT_EQ(console_host::kExitOk, third.Start());
        EXPECT_EQ(console_host::kExitFileInUse, third.LoadObjects(files));
        files.policy.clear();
        files.task = File("task.params");
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
        EXPECT_EQ(console_host::kExitFileInUse, third.LoadObjects(files));
        EXPECT_EQ(console_host::kExitOk, third.Stop(false));
        EXPECT_EQ(console_host::kExitOk, host.Stop(true));
    }
    EXPECT_EQ(before, testsupport::ReadFile(policy));
    struct stat info;
    EXPECT_NE(0, stat((policy + ".lock").c_str(), &info));
    EXPECT_NE(0, stat(File("host.lock").c_str(), &info));
    // The runs' scratch folders went with them.
    EXPECT_EQ("", Listing(m_temp / "tmp"));
    EXPECT_EQ(0, RunProgram("--policy " + policy + " --steps " + (m_temp / "edit.txt")))
        << Output("out.txt");
}

// A policy or task in a folder that is not there is refused naming the
// folder, not the lock file beside it.
TEST_F(ConsoleHostTest, AFileInAMissingFolderIsRefusedNamingTheFolder)
{
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    const std::string folder = File("absent");
    for (auto field : {&console_host::ObjectFiles::policy, &console_host::ObjectFiles::task}) {
        console_host::ObjectFiles files;
        files.*field = folder + "/new.params";
        EXPECT_EQ(console_host::kExitUnreadableFile, host.LoadObjects(files));
    }
    EXPECT_EQ(2u, console_host_test::Lines(host, "error 0 cannot write " + folder +
                                                     "/new.params: the folder " + folder +
                                                     " does not exist")
                      .size())
        << host.GetReport().Text();
    EXPECT_EQ(console_host::kExitOk, host.Stop(true));
}

// A run that is killed leaves its scratch folder behind, in whatever state
// it got to; the next run removes every folder that no live run holds,
// never a live run's (of this build or an earlier one, which holds only the
// owner lock), nor another name.
TEST_F(ConsoleHostTest, TheNextRunRemovesTheScratchFoldersOfKilledRuns)
{
    const std::string policy = File("policy.params");
    testsupport::WriteFile(policy, FixturePolicy("First", "Own"));
    const std::string tmp = m_temp / "tmp";
    mkdir(tmp.c_str(), 0700);
    const testsupport::ScopedEnv temporary("TMPDIR", tmp.c_str());
    // A run that is killed while its sheet is open.
    testsupport::WriteFile(m_temp / "slow.txt", "wait 300000\n");
    const std::string killed = m_temp / "killed.pid";
    // Its page stays busy until a file comes that never does.
    ASSERT_EQ(0, std::system(("(VZM_FIXTURE_BUSY=0 VZM_FIXTURE_BUSY_UNTIL=" + (m_temp / "never") +
                              " " + std::string(CONSOLE_HOST_PROGRAM) + " --plugin-dir " +
                              m_plugin + " --module fixture_plugin.so --host-dir " +
                              (m_temp / "k") + " --steps " + (m_temp / "slow.txt") + " > " +
                              (m_temp / "k.txt") + " 2>&1 & echo $! > " + killed + ")")
                                 .c_str()));
    ASSERT_TRUE(WaitForProgram([&] {
        return testsupport::ReadFile(m_temp / "k.txt").find("note step wait") != std::string::npos;
    })) << testsupport::ReadFile(m_temp / "k.txt");
    const pid_t pid = pid_t(std::atoi(testsupport::ReadFile(killed).c_str()));
    ASSERT_GT(pid, 0);
    // Also when a check ends the test early.
    struct Kill
    {
        pid_t pid;
        ~Kill() { kill(pid, SIGKILL); }
    } end{pid};
    const std::string left = Listing(tmp);
    ASSERT_EQ(0u, left.find("vzm-console-host-run-")) << left;
    ASSERT_EQ(0, kill(pid, SIGKILL));
    ASSERT_TRUE(WaitForProgram([&] { return kill(pid, 0) != 0; }));
    EXPECT_EQ(left, Listing(tmp)) << "a killed run leaves its folder";
    // What runs killed at the other points leave, and folders of live runs
    // (this process holds their locks) and another name.
    struct Folder
    {
        const char* name;
        std::vector<const char*> files;
        const char* held; // the lock this process holds: "." the folder's
        bool kept;
    };
    const Folder folders[] = {
        {"vzm-console-host-run-made", {}, nullptr, false},
        {"vzm-console-host-run-unnamed", {"owner.new"}, nullptr, false},
        {"vzm-console-host-run-halfgone", {"3-policy.params"}, nullptr, false},
        {"vzm-console-host-run-unlocked", {"owner.lock", "0-policy.params"}, nullptr, false},
        {"vzm-console-host-run-starting", {}, ".", true},
        {"vzm-console-host-run-earlier", {"owner.lock", "0-policy.params"}, "owner.lock", true},
        {"vzm-console-host-run-earliernew", {"owner.new"}, "owner.new", true},
        {"vzm-other", {}, nullptr, true},
    };
    std::vector<int> locks;
    struct Unlock
    {
        std::vector<int>& fds;
        ~Unlock()
        {
            for (int fd : fds)
                close(fd);
        }
    } unlock{locks};
    for (const Folder& folder : folders) {
        const std::string path = tmp + "/" + folder.name;
        ASSERT_EQ(0, mkdir(path.c_str(), 0700));
        for (const char* file : folder.files)
            testsupport::WriteFile(path + "/" + file, "");
        if (folder.held) {
            const std::string locked =
                std::string(folder.held) == "." ? path : path + "/" + folder.held;
            locks.push_back(open(locked.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_GE(locks.back(), 0);
            ASSERT_EQ(0, flock(locks.back(), LOCK_EX));
        }
    }

    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    console_host::ObjectFiles files;
    files.policy = policy;
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
    const std::string live = Listing(tmp);
    EXPECT_EQ(std::string::npos, live.find(left)) << live;
    for (const Folder& folder : folders)
        EXPECT_EQ(folder.kept, live.find(std::string(folder.name) + "\n") != std::string::npos)
            << folder.name << "\n"
            << live;
    // A second run meanwhile leaves the live run's folder alone.
    testsupport::WriteFile(m_temp / "cancel.txt", "cancel\n");
    EXPECT_EQ(
        0, RunProgram("--host-dir " + (m_temp / "second") + " --steps " + (m_temp / "cancel.txt")))
        << Output("out.txt");
    EXPECT_EQ(live, Listing(tmp));
    EXPECT_EQ(console_host::kExitOk, host.Stop(false));
}

// Runs that apply, killed at points spread over their lives: the next run
// leaves no folder behind once it is over, and the policy file is whole.
// (The narrow points of a folder's making and removal are the previous
// test's table.)
TEST_F(ConsoleHostTest, RunsKilledAtAnyPointLeaveNoFolderAfterTheNextRun)
{
    const std::string tmp = m_temp / "tmp";
    mkdir(tmp.c_str(), 0700);
    testsupport::WriteFile(File("policy.params"), FixturePolicy("First", "Own"));
    testsupport::WriteFile(m_temp / "apply.txt", "apply\nok\n");
    const std::string program = CONSOLE_HOST_PROGRAM;
    const std::vector<std::string> arguments = {
        program,      "--plugin-dir",      m_plugin,
        "--module",   "fixture_plugin.so", "--host-dir",
        m_hostFolder, "--policy",          File("policy.params"),
        "--steps",    m_temp / "apply.txt"};
    // Made before the fork: the child of a process with threads only execs.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string temporary = "TMPDIR=" + tmp;
    std::vector<char*> envp{const_cast<char*>(temporary.c_str())};
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "TMPDIR=", 7) != 0)
            envp.push_back(*variable);
    envp.push_back(nullptr);
    const auto start = [&]() -> pid_t {
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        return pid;
    };
    const auto reap = [](pid_t pid) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    };
    // How long a whole run takes here, so that the kills spread over it.
    const auto began = std::chrono::steady_clock::now();
    const int whole = reap(start());
    ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0) << whole;
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - began)
                          .count();
    ASSERT_EQ("", Listing(tmp));
    std::mt19937 random(std::random_device{}());
    for (int run = 0; run < 24; ++run) {
        const pid_t pid = start();
        ASSERT_GT(pid, 0);
        usleep(static_cast<useconds_t>(random() % (span + 1)));
        kill(pid, SIGKILL);
        reap(pid);
    }
    const int next = reap(start());
    EXPECT_TRUE(WIFEXITED(next) && WEXITSTATUS(next) == 0) << next;
    EXPECT_EQ("", Listing(tmp));
    EXPECT_EQ("First", PolicyName(File("policy.params")));
}

// The cluster page's files for N machines: the generator's records, the
// security VMs and a context naming the cluster, which the cluster
// configurator's run then reads; counts and records files beyond what a
// cluster holds are refused.
TEST_F(ConsoleHostTest, MakeVmRecordsWritesTheClusterPageFilesAndTheCapsHold)
{
    const std::string folder = m_temp / "cluster";
    console_host::Report report;
    ASSERT_EQ(console_host::kExitOk, console_host::MakeVmRecords(40, folder, report))
        << report.Text();
    EXPECT_TRUE(report.Has("note vm records: 40 machines, ")) << report.Text();
    VDSTD::CAutoPtr<VDPAR::Params> context(VDPAR::ReadParamsFile(folder + "/context.params"));
    EXPECT_EQ("domain-c1",
              console_host::Narrow(
                  VDSTD::CAutoPtr<VDPAR::Value>(context->GetValue(u"HOSTID"))->GetString()));
    const std::string records = testsupport::ReadFile(folder + "/vm_records.params");
    EXPECT_NE(std::string::npos, records.find("\"vm-40\"")) << records.substr(0, 400);
    EXPECT_EQ(std::string::npos, records.find("\"vm-41\""));
    // A context of its own keeps its values and names the cluster.
    testsupport::WriteFile(folder + "/context.params",
                           "VDPARAMS 1\n{\n  \"HOSTID\": string \"domain-c7\"\n"
                           "  \"SERVER_ADDR\": string \"ksc.example\"\n}\n");
    const std::string ownContext = testsupport::ReadFile(folder + "/context.params");
    ASSERT_EQ(console_host::kExitOk, console_host::MakeVmRecords(40, folder, report));
    EXPECT_EQ(ownContext, testsupport::ReadFile(folder + "/context.params"));
    EXPECT_NE(std::string::npos,
              testsupport::ReadFile(folder + "/vm_records.params").find("\"domain-c7\""));

    console_host::ObjectFiles files;
    files.cluster = true;
    files.vmRecords = folder + "/vm_records.params";
    files.clusterNodes = folder + "/cluster_nodes.params";
    files.context = folder + "/context.params";
    {
        Host host(Options());
        ASSERT_EQ(console_host::kExitOk, host.Start());
        EXPECT_EQ(console_host::kExitOk, host.LoadObjects(files)) << host.GetReport().Text();
        // More records than a cluster of the largest size holds.
        const std::string many = m_temp / "many.params";
        testsupport::WriteFile(many, "VDPARAMS 1\n{\n  \"VDCSP_ITERATOR_ARRAY\": array " +
                                         std::to_string(console_host::kMaxVmRecords + 1) +
                                         " [\n  ]\n}\n");
        files.vmRecords = many;
        EXPECT_EQ(console_host::kExitUnreadableFile, host.LoadObjects(files));
        EXPECT_TRUE(host.GetReport().Has("error 0 cannot read " + many +
                                         ": 450001 records, more "
                                         "than a cluster holds (450000: 150000 machines"))
            << host.GetReport().Text();
        EXPECT_EQ(console_host::kExitOk, host.Stop(false));
    }

    // Records without a context naming their cluster, in a host folder that
    // has none: refused with what is missing, as the plug-in's page could
    // only show an error.
    EXPECT_EQ(console_host::kExitUsage,
              RunProgram("--configurator 12 --vm-records " + folder + "/vm_records.params"));
    EXPECT_NE(std::string::npos,
              Output("out.txt").find("error 0 cannot offer the cluster's VM view: the plug-in "
                                     "reads the cluster's machines by the context's \"HOSTID\", "
                                     "and no context file is named"))
        << Output("out.txt");
    // The program: the host's folder, and the counts it takes.
    EXPECT_EQ(0, RunProgram("--make-vm-records 25")) << Output("out.txt");
    EXPECT_NE(std::string::npos, Output("out.txt").find("note vm records: 25 machines"));
    for (const char* count : {"0", "150001", "many", ""}) {
        EXPECT_EQ(console_host::kExitUsage,
                  RunProgram(std::string("--make-vm-records ") + (*count ? count : "''")))
            << count;
        EXPECT_NE(std::string::npos,
                  Output("out.txt").find("error 0 --make-vm-records takes a number of machines "
                                         "from 1 to 150000, not " +
                                         std::string(count)))
            << count << ": " << Output("out.txt");
    }
}

// Files that are named are read as given: a missing access-rights file, or
// one with a value that is misspelt or of another type, ends the run naming
// the value, never giving the rights of an absent file.
TEST_F(ConsoleHostTest, NamedReadOnlyFilesAreReadAsGivenOrRefused)
{
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    const struct
    {
        const char* content; // null: no file
        const char* error;
    } cases[] = {
        {nullptr, "the file does not exist"},
        {"\"ReadOnly\": int 1", "\"ReadOnly\" must be bool, not int"},
        {"\"Readonly\": bool true",
         "unknown value \"Readonly\" (known: \"ReadOnly\", \"ReadOnlySections\")"},
        {"\"ReadOnlySections\": array 0 [\n  ]", "\"ReadOnlySections\" must be params, not array"},
        {"\"ReadOnlySections\": params {\n    \"S\": string \"a/b\"\n  }",
         "\"ReadOnlySections/S\" must be array, not string"},
        {"\"ReadOnlySections\": params {\n    \"S\": array 2 [\n      0: string \"a\"\n"
         "      1: int 2\n    ]\n  }",
         "\"ReadOnlySections/S[1]\" must be string, not int"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const std::string path = File("rbac.params");
        unlink(path.c_str());
        if (c.content)
            testsupport::WriteFile(path, std::string("VDPARAMS 1\n{\n  ") + c.content + "\n}\n");
        console_host::ObjectFiles files;
        files.rbac = path;
        EXPECT_EQ(console_host::kExitUnreadableFile, host.LoadObjects(files));
        EXPECT_TRUE(host.GetReport().Has("error 0 cannot read " + path + ": " + c.error))
            << host.GetReport().Text();
    }
    // The other files the host only reads must be there too.
    for (auto field :
         {&console_host::ObjectFiles::templatePolicy, &console_host::ObjectFiles::templateTask,
          &console_host::ObjectFiles::context}) {
        console_host::ObjectFiles files;
        files.*field = File("absent.params");
        EXPECT_EQ(console_host::kExitUnreadableFile, host.LoadObjects(files));
    }
    EXPECT_EQ(3u, console_host_test::Lines(host, "error 0 cannot read " + File("absent.params") +
                                                     ": the file does not exist")
                      .size());
    // A good file gives its rights.
    testsupport::WriteFile(
        File("rbac.params"),
        "VDPARAMS 1\n{\n  \"ReadOnly\": bool true\n  \"ReadOnlySections\": "
        "params {\n    \"S\": array 1 [\n      0: string \"a/b\"\n    ]\n  }\n}\n");
    console_host::ObjectFiles files;
    files.rbac = File("rbac.params");
    EXPECT_EQ(console_host::kExitOk, host.LoadObjects(files)) << host.GetReport().Text();
    EXPECT_EQ(console_host::kExitOk, host.Stop(true));
}

// A language the plug-in folder has no resources for, and a task type the
// product does not have, are refused with the ones there are.
TEST_F(ConsoleHostTest, UnknownLanguagesAndTaskTypesAreRefusedWithTheKnownOnes)
{
    {
        // Without resources the language cannot be checked, and that is said.
        Host host(Options());
        ASSERT_EQ(console_host::kExitOk, host.Start());
        EXPECT_TRUE(host.GetReport().Has(
            "note the plug-in folder has no skin/resources: the language en is not checked"));
        EXPECT_EQ(console_host::kExitOk, host.CheckTaskType("AutopatchTaskType"));
        EXPECT_EQ(console_host::kExitUsage, host.CheckTaskType("Autopatch"));
        EXPECT_TRUE(host.GetReport().Has(
            "error 0 unknown task type Autopatch; the task types of VZM: VmAllScannerTaskType, "
            "VmListScannerTaskType, UpdaterTaskType, RollbackTaskType, AutopatchTaskType"));
        EXPECT_EQ(console_host::kExitOk, host.Stop(true));
    }
    EXPECT_EQ((std::vector<std::string>{"VmAllScannerTaskType", "VmListScannerTaskType"}),
              console_host::TaskTypes("VZMT"));
    for (const char* folder : {"skin", "skin/resources", "skin/resources/en", "skin/resources/ru",
                               "skin/resources/neutral"})
        mkdir((m_plugin + "/" + folder).c_str(), 0700);
    for (const char* language : {"ru", "de", "neutral"}) {
        SCOPED_TRACE(language);
        auto options = Options();
        options.language = language;
        Host host(options);
        const bool known = std::string(language) == "ru";
        EXPECT_EQ(known ? console_host::kExitOk : console_host::kExitUsage, host.Start());
        EXPECT_EQ(!known, host.GetReport().Has(std::string("error 0 unknown language ") + language +
                                               "; the plug-in folder has: en, ru"))
            << host.GetReport().Text();
        EXPECT_EQ(console_host::kExitOk, host.Stop(true));
    }
}

// The program: each option works on the first run of a fresh folder — a
// named policy file and a task of any type get the plug-in's defaults — and
// console failures reach the user without the plug-in's source positions,
// which go to the trace file.
TEST_F(ConsoleHostTest, ProgramMakesTheDefaultsOfTheRunOnFirstUse)
{
    const std::string shots = m_temp / "shots";
    ASSERT_EQ(0, RunProgram("--init-defaults --policy " + File("named.params") +
                                " --wizard RollbackTaskType --screenshots " + shots,
                            "VZM_FIXTURE_SAY_FAILURE=1"))
        << Output("out.txt") << Output("err.txt");
    EXPECT_EQ("Default", PolicyName(File("named.params")));
    EXPECT_EQ("RollbackTaskType", TaskName(File("task-RollbackTaskType.params")));
    // A new task starts with the console's record of it.
    EXPECT_NE(std::string::npos, testsupport::ReadFile(File("task-RollbackTaskType.params"))
                                     .find("\"VDPRTS_TASK_TYPE\": string \"RollbackTaskType\""));
    // Only the files the run opens are made.
    struct stat info;
    EXPECT_NE(0, stat(File("policy.params").c_str(), &info));
    EXPECT_NE(0, stat(File("task-UpdaterTaskType.params").c_str(), &info));
    EXPECT_FALSE(
        testsupport::ReadFile(shots + "/RollbackTaskType-wizard-00-FixtureTaskPage.png").empty());

    const std::string said = "console failure (level 5): VDSTD 1125 The settings section was "
                             "not found (Fixture)";
    EXPECT_NE(std::string::npos, Output("err.txt").find(said + "\n")) << Output("err.txt");
    EXPECT_EQ(std::string::npos, Output("err.txt").find(".cpp")) << Output("err.txt");
    const std::string trace = testsupport::ReadFile(File("trace/console_host.log"));
    EXPECT_NE(std::string::npos, trace.find(said + " at ")) << trace;
    EXPECT_NE(std::string::npos, trace.find("fixture_plugin.cpp:")) << trace;

    // Without a sheet every default file of the folder is made.
    ASSERT_EQ(0, RunProgram("--init-defaults --no-sheet")) << Output("out.txt");
    EXPECT_EQ("Default", PolicyName(File("policy.params")));
    for (const std::string& type : console_host::TaskTypes("VZM"))
        EXPECT_EQ(type, TaskName(File("task-" + type + ".params")));

    EXPECT_EQ(console_host::kExitUsage, RunProgram("--task Scan"));
    EXPECT_NE(std::string::npos, Output("out.txt").find("error 0 unknown task type Scan; "))
        << Output("out.txt");
}

// The trace level: failures and warnings unless asked for more, and only
// a level the tracer knows.
TEST_F(ConsoleHostTest, TraceLevelIsFailuresAndWarningsByDefaultAndParsedStrictly)
{
    EXPECT_EQ(500u, console_host::HostOptions().traceLevel);
    struct Case
    {
        const char* text;
        bool accepted;
        uint32_t level;
    };
    for (const Case& c : {Case{"0", true, 0}, Case{"300", true, 300}, Case{"800", true, 800},
                          Case{"1000", true, 1000}, Case{"0500", true, 500}, Case{"", false, 0},
                          Case{"1001", false, 0}, Case{"-1", false, 0}, Case{"+800", false, 0},
                          Case{"800x", false, 0}, Case{" 800", false, 0}, Case{"8e2", false, 0},
                          Case{"4294967296", false, 0}, Case{"99999", false, 0}}) {
        uint32_t level = 77;
        EXPECT_EQ(c.accepted, console_host::ParseTraceLevel(c.text, level)) << c.text;
        EXPECT_EQ(c.accepted ? c.level : 77u, level) << c.text;
    }
    EXPECT_EQ(console_host::kExitUsage, RunProgram("--trace-level loud --no-sheet"));
    EXPECT_NE(std::string::npos,
              Output("err.txt").find("console_host: --trace-level takes a number from 0 to 1000 "
                                     "(500 failures and warnings, 800 detail, 1000 parameter "
                                     "dumps), not \"loud\""))
        << Output("err.txt");
    EXPECT_EQ(console_host::kExitUsage, RunProgram("--trace-level"));
}

// The program: screenshots of every page offscreen, and a steps file.
TEST_F(ConsoleHostTest, ProgramShootsEveryPageAndRunsSteps)
{
    const std::string command = std::string(CONSOLE_HOST_PROGRAM) + " --plugin-dir " + m_plugin +
                                " --module fixture_plugin.so --host-dir " + m_hostFolder;
    const std::string shots = m_temp / "shots";
    ASSERT_EQ(0, std::system((command + " --init-defaults --screenshots " + shots +
                              " --check-unload --timing > " + (m_temp / "out.txt"))
                                 .c_str()));
    for (const char* name :
         {"GroupPolicy-00-FixtureGeneralPage.png", "GroupPolicy-01-FixtureScanPage.png",
          "GroupPolicy-02-FixtureNetworkPage.png"})
        EXPECT_FALSE(testsupport::ReadFile(shots + "/" + name).empty()) << name;
    const std::string out = testsupport::ReadFile(m_temp / "out.txt");
    EXPECT_NE(std::string::npos, out.find("timing: InitPlugin ")) << out;
    EXPECT_NE(std::string::npos, out.find("timing: first page painted ")) << out;
    EXPECT_EQ("Default", PolicyName(File("policy.params")));

    testsupport::WriteFile(m_temp / "steps.txt",
                           "# edit nothing, go to the last page and back, then OK\n"
                           "select 2\nwait 10\nselect 0\nkey F1\nok\n");
    ASSERT_EQ(0, std::system((command + " --steps " + (m_temp / "steps.txt") + " --report " +
                              (m_temp / "report.txt") + " > /dev/null")
                                 .c_str()));
    const std::string report = testsupport::ReadFile(m_temp / "report.txt");
    EXPECT_NE(std::string::npos, report.find("call CreatePage(2) -> page FixtureNetworkPage"));
    EXPECT_NE(std::string::npos, report.find("call Apply(page 2) -> ok")) << report;

    // A wrong step, a step without its number and an unknown key are usage
    // errors.
    for (const char* bad : {"jump\n", "wait\n", "idle x\n", "key F13\n"}) {
        testsupport::WriteFile(m_temp / "bad.txt", bad);
        const int status =
            std::system((command + " --steps " + (m_temp / "bad.txt") + " > /dev/null").c_str());
        EXPECT_EQ(console_host::kExitUsage, WEXITSTATUS(status)) << bad;
    }
}

// Each step does what the steps file says, offscreen too, where no window
// is active and the application has no focus widget: keys reach the
// current page's input, "wait" lasts its milliseconds however idle the page
// is, "idle" ends when the busy page is released.
TEST_F(ConsoleHostTest, StepsTypeIntoThePageAndWaitTheirTime)
{
    const std::string command = std::string(CONSOLE_HOST_PROGRAM) + " --plugin-dir " + m_plugin +
                                " --module fixture_plugin.so --host-dir " + m_hostFolder +
                                " --init-defaults";
    testsupport::WriteFile(m_temp / "type.txt", "key x\nkey Y\nkey Space\nkey 2\nok\n");
    ASSERT_EQ(0, std::system((command + " --steps " + (m_temp / "type.txt") + " > " +
                              (m_temp / "out.txt") + " 2>&1")
                                 .c_str()))
        << Output("out.txt");
    EXPECT_EQ("DefaultxY 2", PolicyName(File("policy.params")));

    // "wait" keeps the event loop running for its whole time: a page that
    // is idle at once does not end it early.
    testsupport::WriteFile(m_temp / "wait.txt", "wait 1500\ncancel\n");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(
        0,
        std::system((command + " --steps " + (m_temp / "wait.txt") + " > /dev/null 2>&1").c_str()));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));

    // "idle" waits for the busy page; one that stays busy past its time is
    // named in the report.
    testsupport::WriteFile(m_temp / "idle.txt", "select 1\nidle 200\ncancel\n");
    ASSERT_EQ(0,
              std::system(("VZM_FIXTURE_BUSY=1 " + command + " --steps " + (m_temp / "idle.txt") +
                           " --report " + (m_temp / "report.txt") + " > /dev/null 2>&1")
                              .c_str()));
    EXPECT_NE(std::string::npos,
              Output("report.txt").find("note page 1 stayed busy: FixtureScanPage"))
        << Output("report.txt");
}

} // namespace
