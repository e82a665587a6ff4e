// The layout of the product's pages and windows in each console language:
// nothing an administrator needs to read is cut off (group titles, check
// boxes, buttons, column titles, the blocked list's times), no empty list
// scrolls sideways and no two buttons touch. Each page of the table is
// opened in a sheet of its own kind, each window through the buttons an
// administrator clicks; every one is grabbed into the test's folder (or
// VZM_SCREENSHOTS_DIR).
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_pages.h"
#include "console_host_support.h"

#include <testsupport/temp_env.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using console_host::Host;
using console_host::Sheet;
using console_host_test::Child;
using console_host_test::kStateWaitMs;
using console_host_test::LayoutFaults;
using console_host_test::ModalScript;
using console_host_test::WaitUntil;
using VDPlugin::IVDConfigurator;

constexpr int kBlockedCount = 3;
constexpr long long kBlockedSince = 1798500000; // 2026-12-29 00:40 UTC

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// An SVM that protects two machines and blocks three addresses, one of
// them an IPv6 address, for a day each.
std::string SvmSeed()
{
    std::ostringstream text;
    text << "VDPARAMS 1\n{\n  \"ProtectionType\": int 2\n"
         << "  \"VirtualMachines\": array 2 [\n";
    for (int i = 0; i < 2; ++i)
        text << "    " << i << ": params {\n      \"vmId\": string \"vm-" << i
             << "\"\n      \"vmName\": string \"web-" << i
             << "\"\n      \"vmPath\": string \"Datacenter/Cluster/web-" << i
             << "\"\n      \"osName\": string \"Windows Server 2019\"\n"
             << "      \"ipAddress\": string \"172.16.0." << i << "\"\n"
             << "      \"platformType\": int 2\n    }\n";
    text << "  ]\n  \"Blocked\": array " << kBlockedCount << " [\n";
    const char* addresses[kBlockedCount] = {"10.1.0.1", "192.168.10.200", "fd00::abcd"};
    for (int i = 0; i < kBlockedCount; ++i)
        text << "    " << i << ": params {\n      \"address\": string \"" << addresses[i]
             << "\"\n      \"vlanTag\": int 4094\n"
             << "      \"blockBeg\": datetime " << kBlockedSince + 60 * i << "\n"
             << "      \"blockEnd\": datetime " << kBlockedSince + 86400 + 60 * i << "\n    }\n";
    text << "  ]\n}\n";
    return text.str();
}

class LayoutPagesTest : public console_host_test::ProductPluginTest
{
protected:
    static void SetUpTestSuite() { CopyPluginFolders(/*tenant=*/false, /*keepLoaded=*/true); }

    // Nothing is cut off in the shown part of `widget`, grabbed as `name`.
    void ExpectLaidOut(QWidget* widget, const std::string& name, bool cells = false)
    {
        ASSERT_TRUE(WaitUntil([&] { return widget->isVisible(); })) << name;
        Shoot(widget, name);
        EXPECT_EQ(std::vector<std::string>(), LayoutFaults(widget, cells))
            << name << Joined(LayoutFaults(widget, cells));
    }

    static void Click(QWidget* parent, const char* name)
    {
        auto* button = Child<QAbstractButton>(parent, name);
        ASSERT_NE(nullptr, button);
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }
};

// The group policy's pages and the profile windows, opened from the main
// profile's settings.
TEST_F(LayoutPagesTest, ThePolicysPagesAndProfileWindowsShowTheirTextsWhole)
{
    for (const std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        Host host(HostOptionsFor(m_temp / ("host-policy-" + lang), lang));
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host_test::HostStopper stopper{host};
        console_host::ObjectFiles files;
        files.policy = m_temp / ("policy-" + lang + ".params");
        LoadWithDefaults(host, files, "");
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Sheet& sheet = *host.CurrentSheet();
        sheet.show();
        for (const char* page : {"NetworkExcludeListSettings", "NetworkIpsIdsGeneralSettings",
                                 "NodesTree", "ProfileList"}) {
            SCOPED_TRACE(page);
            ASSERT_GE(console_host_test::PageOf(sheet, page), 0) << host.GetReport().Text();
            ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
            ExpectLaidOut(&sheet, lang + "-layout-" + page);
        }

        // A new profile's settings, its scan settings and its exclusions.
        ModalScript modals;
        modals.Expect("AddNewProfile", [&](QWidget* dialog) {
            ExpectLaidOut(dialog, lang + "-layout-AddNewProfile");
            auto* name = Child<QLineEdit>(dialog, "profileName");
            ASSERT_NE(nullptr, name);
            // A key event that carries its text, as the keyboard sends it.
            for (QChar c : QStringLiteral("Web")) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(name, &press);
            }
            Click(dialog, "okButton");
        });
        modals.Expect("ProfileSettings", [&](QWidget* dialog) {
            ExpectLaidOut(dialog, lang + "-layout-ProfileSettings");
            QTimer::singleShot(0, dialog, [dialog] { Click(dialog, "scanSettingsButton"); });
        });
        modals.Expect("AvScanSettings", [&](QWidget* dialog) {
            ExpectLaidOut(dialog, lang + "-layout-AvScanSettings");
            Click(dialog, "cancelButton");
        });
        modals.Expect("ProfileSettings", [&](QWidget* dialog) {
            QTimer::singleShot(0, dialog, [dialog] { Click(dialog, "exclusionsButton"); });
        });
        modals.Expect("ProfileFileExclusions", [&](QWidget* dialog) {
            ExpectLaidOut(dialog, lang + "-layout-ProfileFileExclusions");
            Click(dialog, "cancelButton");
        });
        modals.Expect("ProfileSettings", [&](QWidget* dialog) { Click(dialog, "cancelButton"); });
        // The shown page's button: the network exclusions page has one of
        // the same name.
        QPushButton* add = nullptr;
        for (auto* button : sheet.findChildren<QPushButton*>("addButton"))
            if (button->isVisible())
                add = button;
        ASSERT_NE(nullptr, add);
        add->click();
        EXPECT_TRUE(WaitUntil([&] { return modals.Done(); }));
        EXPECT_EQ(std::vector<std::string>(), modals.Unexpected());
    }
}

// The scan task's pages in its property sheet.
TEST_F(LayoutPagesTest, TheScanTasksPagesShowTheirTextsWhole)
{
    for (const std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        Host host(HostOptionsFor(m_temp / ("host-task-" + lang), lang));
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host_test::HostStopper stopper{host};
        console_host::ObjectFiles files;
        files.task = m_temp / ("task-" + lang + ".params");
        LoadWithDefaults(host, files, "VmListScannerTaskType");
        ASSERT_EQ(console_host::kExitOk,
                  host.OpenSheet(IVDConfigurator::TASK_CONFIGURATOR,
                                 IVDConfigurator::PROPERTY_PAGES, "VmListScannerTaskType"))
            << host.GetReport().Text();
        Sheet& sheet = *host.CurrentSheet();
        sheet.show();
        for (const char* page : {"OdsCheckAndPerformance", "OdsExclusions"}) {
            SCOPED_TRACE(page);
            ASSERT_GE(console_host_test::PageOf(sheet, page), 0) << host.GetReport().Text();
            ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
            ExpectLaidOut(&sheet, lang + "-layout-" + page);
        }
        // The filter by extension shows the stored choice, of two, and its
        // list; the defaults leave out files of the listed extensions,
        // none listed.
        const std::string stored = testsupport::ReadFile(files.task);
        ASSERT_NE(std::string::npos, stored.find("\"isExtensionsExcluded\": bool true")) << stored;
        auto* exclude = Child<QRadioButton>(&sheet, "excludeTypesCheck");
        auto* scanOnly = Child<QRadioButton>(&sheet, "scanOnlyTypesRadio");
        ASSERT_TRUE(exclude && scanOnly);
        EXPECT_TRUE(exclude->isChecked());
        EXPECT_FALSE(scanOnly->isChecked());
        EXPECT_TRUE(Child<QLineEdit>(&sheet, "fileTypesEdit")->isEnabled());
        scanOnly->click();
        EXPECT_FALSE(exclude->isChecked());
        ASSERT_TRUE(sheet.Apply()) << host.GetReport().Text();
        EXPECT_NE(std::string::npos,
                  testsupport::ReadFile(files.task).find("\"isExtensionsExcluded\": bool false"));
    }
}

// The security VM's pages of the local policy: the columns hold their rows
// too, and the blocked list's times are in the console's language.
TEST_F(LayoutPagesTest, TheSvmPagesShowTheirRowsWholeInTheConsolesLanguage)
{
    for (const std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        Host host(HostOptionsFor(m_temp / ("host-svm-" + lang), lang));
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host_test::HostStopper stopper{host};
        console_host::ObjectFiles files;
        files.policy = m_temp / ("local-" + lang + ".params");
        files.localPolicy = true;
        files.svm = m_temp / ("svm-" + lang + ".params");
        testsupport::WriteFile(files.svm, SvmSeed());
        files.context = m_temp / ("context-" + lang + ".params");
        testsupport::WriteFile(files.context,
                               "VDPARAMS 1\n{\n  \"HOSTID\": string \"host-7\"\n}\n");
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files)) << host.GetReport().Text();
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::LOCAL_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Sheet& sheet = *host.CurrentSheet();
        sheet.show();

        ASSERT_GE(console_host_test::PageOf(sheet, "SvmProp_VmList"), 0);
        auto* vms = Child<QTreeView>(&sheet, "vmList");
        ASSERT_NE(nullptr, vms);
        ASSERT_TRUE(WaitUntil([&] { return vms->model()->rowCount() == 2 && !sheet.IsBusy(); }));
        ExpectLaidOut(&sheet, lang + "-layout-SvmProp_VmList");

        ASSERT_GE(console_host_test::PageOf(sheet, "SvmProp_BlockedIpList"), 0);
        auto* blocked = Child<QTreeView>(&sheet, "blockedList");
        ASSERT_NE(nullptr, blocked);
        ASSERT_TRUE(WaitUntil(
            [&] { return blocked->model()->rowCount() == kBlockedCount && !sheet.IsBusy(); }));
        blocked->sortByColumn(2, Qt::AscendingOrder);
        const QDateTime since = QDateTime::fromSecsSinceEpoch(kBlockedSince, Qt::UTC).toLocalTime();
        EXPECT_EQ(QLocale(QString::fromStdString(lang)).toString(since, QLocale::ShortFormat),
                  blocked->model()->index(0, 2).data().toString());
        ExpectLaidOut(&sheet, lang + "-layout-SvmProp_BlockedIpList", /*cells=*/true);
    }
}

} // namespace
