#include <console_host/host.h>
#include <console_host/sheet.h>

#include <console/params_file.h>
#include <testsupport/temp_env.h>
#include <win32/module.h>
#include <win32/qt_window.h>
#include <win32/registry.h>
#include <win32/window.h>

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using console_host::Host;
using console_host::Sheet;
using VDPlugin::IVDConfigurator;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "console_host_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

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
        testsupport::WriteFile(m_plugin + "/fixture_plugin.so",
                               testsupport::ReadFile(CONSOLE_HOST_FIXTURE_PLUGIN));
        testsupport::WriteFile(m_plugin + "/product.cfg",
                               "[global]\nProduct=VZM\nVersion=5.0.0.0\n");
    }
    void TearDown() override
    {
        for (const char* name : {"VZM_FIXTURE_INIT_FAIL", "VZM_FIXTURE_FAIL_CREATE",
                                 "VZM_FIXTURE_FAIL_APPLY", "VZM_FIXTURE_BUSY"})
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

    // Types into the current page's line edit as a user would.
    static void Type(Sheet& sheet, const QString& text)
    {
        QWidget* view =
            win32::qt::FindWidget(win32::qt::ExistingHandle(nullptr) ? nullptr : nullptr);
        (void)view;
        for (QLineEdit* edit : sheet.findChildren<QLineEdit*>("value")) {
            if (!edit->isVisible())
                continue;
            edit->selectAll();
            edit->insert(text);
            return;
        }
        ADD_FAILURE() << "no visible page edit";
    }

    testsupport::TempFolder m_temp;
    std::string m_plugin;
    std::string m_hostFolder;
};

TEST_F(ConsoleHostTest, StartsShowsTheProductAndStopsWithEveryModuleGone)
{
    Host host(Options());
    ASSERT_EQ(console_host::kExitOk, host.Start());
    EXPECT_EQ("Fixture Product 5.0.0.0", host.WindowTitle());
    EXPECT_TRUE(host.GetReport().Has("call QueryCompatibility() -> false"));
    EXPECT_EQ(console_host::kExitOk, host.Stop(true));
    EXPECT_TRUE(host.GetReport().Has("note unload check: no module"));
    EXPECT_EQ(nullptr, win32::FindLoadedModule((m_plugin + "/fixture_plugin.so").c_str(), false));
}

} // namespace
