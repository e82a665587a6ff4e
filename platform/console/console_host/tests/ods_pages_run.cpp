// The on-demand scan task's pages in the console host with the real
// plug-in: the scan settings page of the task wizard takes a duration and
// two targets (a folder and a network file, through the target dialog and
// its warning), the wizard's Finish writes them into the task file, and
// every window of the task's pages opens in English and Russian and leaves
// a screenshot in the test's folder.
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_support.h"

#include <testsupport/temp_env.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using console_host::Host;
using console_host::Sheet;
using console_host_test::Child;
using console_host_test::kStateWaitMs;
using VDPlugin::IVDConfigurator;

// Runs `answer` on the next modal window as soon as it is open; the
// window is the caller's to close.
void WhenModal(std::function<void(QWidget&)> answer)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        answer(*modal);
    });
    timer->start();
}

// The plug-in stays loaded for the process, and these runs have a process
// of their own (see ProductPluginTest::CopyPluginFolders).
class OdsPagesTest : public console_host_test::ProductPluginTest
{
protected:
    static void SetUpTestSuite() { CopyPluginFolders(/*tenant=*/false, /*keepLoaded=*/true); }

    void RunWizard();

    console_host::HostOptions Options() const { return HostOptionsFor(m_hostFolder, m_language); }

    void Shoot(QWidget& widget, const std::string& name)
    {
        ProductPluginTest::Shoot(&widget, m_language + "-" + name);
    }

    // Selects the page of `windowId` in the wizard by Next. The connection
    // page takes Next only once it has login data or a connection, which
    // this run does not make: it is passed by selecting the next page.
    static bool Reach(Sheet& sheet, const std::string& windowId)
    {
        for (int step = 0; step < 4; ++step) {
            if (sheet.WindowId(sheet.Current()) == windowId)
                return true;
            const bool passed = sheet.WindowId(sheet.Current()) == "vCenterLogin"
                                    ? sheet.Select(sheet.Current() + 1)
                                    : sheet.Next();
            if (!passed)
                return false;
        }
        return sheet.WindowId(sheet.Current()) == windowId;
    }

    // Each language in a host folder of its own.
    void UseLanguage(const char* language)
    {
        m_language = language;
        m_hostFolder = m_temp / language;
    }

    std::string m_language = "en";
    std::string m_hostFolder;
};

TEST_F(OdsPagesTest, WizardSetsDurationAndTargetsAndFinishWritesThem)
{
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        UseLanguage(language);
        RunWizard();
    }
}

void OdsPagesTest::RunWizard()
{
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start()) << host.GetReport().Text();
    console_host::ObjectFiles files;
    files.task = m_hostFolder + "/task.params";
    LoadWithDefaults(host, files, "VmListScannerTaskType");
    ASSERT_EQ(console_host::kExitOk,
              host.OpenSheet(IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::WIZARD_PAGES,
                             "VmListScannerTaskType"))
        << host.GetReport().Text();
    Sheet& sheet = *host.CurrentSheet();
    sheet.show();
    // The scan scope page needs a connection before it lets Next go on
    // (nothing can be picked without one); the scan settings are chosen
    // from the page list instead.
    ASSERT_TRUE(sheet.Select(2)) << host.GetReport().Text();
    ASSERT_TRUE(Reach(sheet, "OdsCheckAndPerformanceWizard")) << host.GetReport().Text();
    EXPECT_TRUE(sheet.WaitIdle(kStateWaitMs));
    Shoot(sheet, "OdsCheckAndPerformanceWizard");

    auto* limit = Child<QCheckBox>(&sheet, "maxScanTimeCheck");
    auto* duration = Child<QSpinBox>(&sheet, "maxScanTimeSpin");
    auto* targeted = Child<QCheckBox>(&sheet, "targetedCheck");
    auto* add = Child<QPushButton>(&sheet, "addTargetButton");
    ASSERT_TRUE(limit && duration && targeted && add);
    if (!limit->isChecked())
        limit->click();
    ASSERT_TRUE(duration->isEnabled());
    duration->setValue(5400);
    if (!targeted->isChecked())
        targeted->click();
    // The high level brings the scanner's preset of that level.
    auto* level = Child<QComboBox>(&sheet, "scanLevelCombo");
    ASSERT_NE(nullptr, level);
    const int high = level->findData(QStringLiteral("High"));
    ASSERT_LE(0, high);
    level->setCurrentIndex(high);
    // A targeted scan without a target is refused.
    EXPECT_FALSE(sheet.Next());
    EXPECT_EQ("OdsCheckAndPerformanceWizard", sheet.WindowId(sheet.Current()));

    // A folder through the target dialog.
    bool answered = false;
    WhenModal([&](QWidget& dialog) {
        Shoot(dialog, "TargetScanItem");
        auto* folder = dialog.findChild<QAbstractButton*>(QStringLiteral("targetTypeFolder"));
        auto* path = dialog.findChild<QLineEdit*>(QStringLiteral("pathEdit"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        ASSERT_TRUE(folder && path && ok);
        folder->click();
        path->setText(QStringLiteral("C:\\Data"));
        EXPECT_TRUE(ok->isEnabled());
        answered = true;
        ok->click();
    });
    ASSERT_TRUE(add->isEnabled());
    add->click();
    EXPECT_TRUE(answered);

    // A network file: the warning is answered Yes.
    bool warned = false;
    WhenModal([&](QWidget& dialog) {
        auto* path = dialog.findChild<QLineEdit*>(QStringLiteral("pathEdit"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        ASSERT_TRUE(path && ok);
        path->setText(QStringLiteral("\\\\files\\share\\report.doc"));
        WhenModal([&](QWidget& warning) {
            Shoot(warning, "TargetScanNetworkPathSelectedWarning");
            auto* yes = warning.findChild<QPushButton*>(QStringLiteral("yesButton"));
            ASSERT_NE(nullptr, yes);
            warned = true;
            yes->click();
        });
        ok->click();
    });
    add->click();
    EXPECT_TRUE(warned);
    auto* list = Child<QTreeView>(&sheet, "targetList");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(2, list->model()->rowCount());
    Shoot(sheet, "OdsCheckAndPerformanceWizard-targets");

    ASSERT_TRUE(Reach(sheet, "OdsExclusionsWizard")) << host.GetReport().Text();
    EXPECT_TRUE(sheet.WaitIdle(kStateWaitMs));
    Shoot(sheet, "OdsExclusionsWizard");
    // Files of two types are left out of the scan.
    auto* excludeTypes = Child<QRadioButton>(&sheet, "excludeTypesCheck");
    auto* types = Child<QLineEdit>(&sheet, "fileTypesEdit");
    ASSERT_TRUE(excludeTypes && types);
    if (!excludeTypes->isChecked())
        excludeTypes->click();
    ASSERT_TRUE(types->isEnabled());
    types->setText(QStringLiteral("tmp bak"));
    Shoot(sheet, "OdsExclusionsWizard-types");
    ASSERT_TRUE(sheet.Finish()) << host.GetReport().Text();

    const std::string written = testsupport::ReadFile(files.task);
    EXPECT_NE(std::string::npos, written.find("\"workDuration\": int 5400000")) << written;
    EXPECT_NE(std::string::npos, written.find("\"stoppingType\": int 1")) << written;
    EXPECT_NE(std::string::npos, written.find("\"isTargetedScan\": bool true")) << written;
    // The folder, then the network file, in the order they were added.
    const size_t folder =
        written.find("\"targetType\": int 1\n            \"targetName\": string \"C:\\\\Data\"");
    const size_t file = written.find("\"targetType\": int 0\n            \"targetName\": string "
                                     "\"\\\\\\\\files\\\\share\\\\report.doc\"");
    EXPECT_NE(std::string::npos, folder) << written;
    EXPECT_NE(std::string::npos, file) << written;
    EXPECT_LT(folder, file);
    EXPECT_NE(std::string::npos, written.find("\"scanLevel\": int 2")) << written;
    EXPECT_NE(std::string::npos, written.find("\"isExtensionsExcluded\": bool true")) << written;
    EXPECT_NE(std::string::npos, written.find("string \"tmp\"")) << written;
    EXPECT_NE(std::string::npos, written.find("string \"bak\"")) << written;
    // The pages go before the plug-in stops: their profiles' structures are
    // described by the plug-in's schema modules.
    host.CloseSheet();
    EXPECT_EQ(console_host::kExitOk, host.Stop(false));
}

// The property sheet of a task: a change on the scan settings page is
// applied; in read-only mode the target list offers no button.
TEST_F(OdsPagesTest, PropertySheetAppliesAndReadOnlyOffersNoTargetButtons)
{
    // A change applied in English; the read-only sheet in Russian.
    for (const bool readOnly : {false, true}) {
        const char* language = readOnly ? "ru" : "en";
        SCOPED_TRACE(language);
        UseLanguage(language);
        console_host::HostOptions options = Options();
        options.readOnly = readOnly;
        Host host(options);
        ASSERT_EQ(console_host::kExitOk, host.Start()) << host.GetReport().Text();
        console_host::ObjectFiles files;
        files.task = m_hostFolder + "/task-all.params";
        LoadWithDefaults(host, files, "VmListScannerTaskType");
        ASSERT_EQ(console_host::kExitOk,
                  host.OpenSheet(IVDConfigurator::TASK_CONFIGURATOR,
                                 IVDConfigurator::PROPERTY_PAGES, "VmListScannerTaskType"))
            << host.GetReport().Text();
        Sheet& sheet = *host.CurrentSheet();
        sheet.show();
        long settingsPage = -1;
        long exclusionsPage = -1;
        for (long index = 0; index < sheet.PageCount(); ++index) {
            sheet.Select(index);
            if (sheet.WindowId(index) == "OdsCheckAndPerformance")
                settingsPage = index;
            if (sheet.WindowId(index) == "OdsExclusions")
                exclusionsPage = index;
        }
        ASSERT_LE(0, settingsPage) << host.GetReport().Text();
        ASSERT_LE(0, exclusionsPage) << host.GetReport().Text();
        ASSERT_TRUE(sheet.Select(exclusionsPage));
        EXPECT_TRUE(sheet.WaitIdle(kStateWaitMs));
        if (!readOnly)
            Shoot(sheet, "OdsExclusions");
        ASSERT_TRUE(sheet.Select(settingsPage));
        EXPECT_TRUE(sheet.WaitIdle(kStateWaitMs));
        auto* offline = Child<QCheckBox>(&sheet, "offlineVmsCheck");
        auto* targeted = Child<QCheckBox>(&sheet, "targetedCheck");
        auto* add = Child<QPushButton>(&sheet, "addTargetButton");
        ASSERT_TRUE(offline && targeted && add);
        if (readOnly) {
            Shoot(sheet, "OdsCheckAndPerformance-readonly");
            EXPECT_FALSE(add->isEnabled());
        } else {
            Shoot(sheet, "OdsCheckAndPerformance");
            EXPECT_FALSE(offline->isChecked());
            offline->click();
            ASSERT_TRUE(sheet.Apply()) << host.GetReport().Text();
            const std::string written = testsupport::ReadFile(files.task);
            EXPECT_NE(std::string::npos, written.find("\"scanOfflineVms\": bool true")) << written;
        }
        host.CloseSheet();
        EXPECT_EQ(console_host::kExitOk, host.Stop(false));
    }
}

} // namespace
