// The task types of the product in the console host with the real plug-in:
// on first use each gets its default file, made as the console makes a new
// task, and its wizard and property sheet open over it; the tenant edition
// has the scan tasks only, whose wizards show the tenant's notice.
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using console_host::Host;
using VDPlugin::IVDConfigurator;

// The plug-in stays loaded for the process, and these runs have a process
// of their own (see ProductPluginTest::CopyPluginFolders).
class TaskPagesTest : public console_host_test::ProductPluginTest
{
protected:
    static void SetUpTestSuite() { CopyPluginFolders(/*tenant=*/true, /*keepLoaded=*/true); }
};

TEST_F(TaskPagesTest, EveryTaskTypeOpensOverItsNewDefaultFile)
{
    Host host(HostOptionsFor(m_temp / "host", "en"));
    ASSERT_EQ(console_host::kExitOk, host.Start()) << host.GetReport().Text();
    EXPECT_EQ(
        (std::vector<std::string>{"VmAllScannerTaskType", "VmListScannerTaskType",
                                  "UpdaterTaskType", "RollbackTaskType", "AutopatchTaskType"}),
        host.TaskTypes());
    for (const std::string& type : host.TaskTypes()) {
        SCOPED_TRACE(type);
        console_host::ObjectFiles files;
        files.task = host.Options().hostFolder + "/task-" + type + ".params";
        ASSERT_EQ(console_host::kExitOk, host.MakeDefaultFile(files.task, type))
            << host.GetReport().Text();
        for (const auto pageType :
             {IVDConfigurator::WIZARD_PAGES, IVDConfigurator::PROPERTY_PAGES}) {
            ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
            EXPECT_EQ(console_host::kExitOk,
                      host.OpenSheet(IVDConfigurator::TASK_CONFIGURATOR, pageType, type))
                << host.GetReport().Text();
            host.CloseSheet();
        }
    }
    // The pages go before the plug-in stops.
    EXPECT_EQ(console_host::kExitOk, host.Stop(false));
}

TEST_F(TaskPagesTest, TheTenantTaskTypesOpenOverTheirNewDefaultFiles)
{
    Host host(HostOptionsFor(m_temp / "host", "en", /*tenant=*/true));
    ASSERT_EQ(console_host::kExitOk, host.Start()) << host.GetReport().Text();
    EXPECT_EQ((std::vector<std::string>{"VmAllScannerTaskType", "VmListScannerTaskType"}),
              host.TaskTypes());
    for (const std::string& type : host.TaskTypes()) {
        SCOPED_TRACE(type);
        console_host::ObjectFiles files;
        files.task = host.Options().hostFolder + "/task-" + type + ".params";
        ASSERT_EQ(console_host::kExitOk, host.MakeDefaultFile(files.task, type))
            << host.GetReport().Text();
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::TASK_CONFIGURATOR,
                                                        IVDConfigurator::WIZARD_PAGES, type))
            << host.GetReport().Text();
        EXPECT_EQ("TenantTaskSettingsIsNotAvailableIfNotVirtualServer",
                  host.CurrentSheet()->WindowId(0));
        host.CloseSheet();
    }
    EXPECT_EQ(console_host::kExitOk, host.Stop(false));
}

} // namespace
