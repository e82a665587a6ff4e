/*
 * Checks how the plug-in picks its product and what a start of the main and the GUI half leaves
 * behind. Product tests feed product.cfg texts or code and version pairs to the selection and read
 * back the process-wide current configuration. Start tests publish a fake environment service,
 * call InitPlugin and look at the base services record, the object handed to the pages or the help
 * service. Since the selection, the services and the step runner are global, a test that starts
 * the plug-in in a loop has to stop it in each round.
 */
#include "plugin_test_support.h"

#include <help/ihelpservice.h>
#include <od/detail/product_services.h>
#include <testsupport/host_fakes.h>
#include <testsupport/temp_env.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QVariant>

#include <cstdlib>
#include <memory>

namespace {

using plugintest::PluginFixture;
namespace init = product_detail::initialization;

// The defaults are distinct values, so a path that turns up in a record or property shows which
// getter it came from. Tests change the fields directly.
class Environment : public hosttest::FakeEnvironmentService
{
public:
    std::u16string currentDir = u"/opt/vzm";
    std::u16string skin = u"/opt/vzm/skin";
    std::u16string pyxsm = u"/data/pyxsm";
    bool beta = false;
    bool encryption = true;
    bool fstec = false;
    std::u16string GetCurrentDir() override { return currentDir; }
    std::u16string GetSkinPath() override { return skin; }
    std::u16string GetPyxsmFolder() override { return pyxsm; }
    uint32_t GetTraceLevel() override { return 700; }
    std::u16string GetTraceFilePath() override { return u"/data/trace.1"; }
    bool IsBeta() override { return beta; }
    bool IsEncryptionEnabled() override { return encryption; }
    bool IsFstec() override { return fstec; }
};

struct ScopedEnvironment
{
    // Publishes the fake in the global reference and keeps the concrete type, so a test can still
    // change its fields after publication. Declared inside a test body, it is destroyed before the
    // fixture's destructor runs, so a DeinitPlugin made there no longer finds this environment
    // published.
    ScopedEnvironment() : service(boost::make_shared<Environment>())
    {
        framework::services::g_EnvironmentRef = service;
    }
    ~ScopedEnvironment() { framework::services::ReleaseEnvironmentService(); }
    boost::shared_ptr<Environment> service;
};

// Widens byte by byte without decoding UTF-8, so only ASCII text comes through unchanged.
std::u16string W(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

class ProductConfigurationTest : public PluginFixture
{
};

TEST_F(ProductConfigurationTest, SelectsTheConfigurationProductCfgNames)
{
    // The rows fix the reading rules: other sections are skipped, key order and blanks around the
    // equals sign do not matter, but the section name and the product code are case-sensitive. A
    // missing key is told apart from a pair that was read but is not supported, such as VZM with
    // 5.0.0. Without a file only the start of the trace text is compared.
    struct Case
    {
        const char* content; // null: no file
        bool valid;
        const char16_t* code;
        bool tenant;
        const char* trace; // level 300, when not valid
    } cases[] = {
        {"[global]\nProduct=VZM\nVersion=5.0.0.0\n", true, u"VZM", false, nullptr},
        {"[other]\nX=1\n[global]\nVersion = 5.0.0.0\nProduct = VZMT\n", true, u"VZMT", true,
         nullptr},
        {"[global]\nProduct=vzm\nVersion=5.0.0.0\n", false, u"", false,
         "InitProductConfiguration: Unsupported product config"},
        {"[global]\nProduct=VZM\nVersion=5.0.0\n", false, u"", false,
         "InitProductConfiguration: Unsupported product config"},
        {"[global]\nProduct=VZM\n", false, u"", false, "InitProductConfiguration: key not found"},
        {"[Global]\nProduct=VZM\nVersion=5.0.0.0\n", false, u"", false,
         "InitProductConfiguration: key not found"},
        {nullptr, false, u"", false, "InitProductConfiguration: "},
    };
    for (const Case& c : cases) {
        const std::string what = c.content ? c.content : "(no file)";
        testsupport::TempFolder folder;
        if (c.content)
            testsupport::WriteFile(folder / "product.cfg", c.content);
        // An earlier valid selection must not survive a failed read.
        const auto& standard = product_detail::SupportedProductConfigurations()[0];
        product_detail::SelectProductConfiguration(standard, standard.productCode,
                                                   standard.version);
        // Drops whatever the preparation traced, because a valid file is expected to leave no
        // trace line at all.
        tracer.Clear();

        product_detail::InitProductConfiguration(W(folder.Path()));
        const auto& current = product_detail::GetCurrentProductConfiguration();
        EXPECT_EQ(c.valid, current.valid) << what;
        EXPECT_EQ(std::u16string(c.code), current.productCode) << what;
        EXPECT_EQ(c.valid ? std::u16string(u"5.0.0.0") : std::u16string(), current.version) << what;
        EXPECT_EQ(c.tenant, current.tenant) << what;
        if (c.trace)
            EXPECT_TRUE(TracedAt(300, c.trace)) << what;
        else
            EXPECT_TRUE(tracer.Lines().empty()) << what;
        // The settings controllers and the pages see the same selection.
        EXPECT_EQ(std::u16string(c.code), std::u16string(init::GetProductCode().c_str())) << what;
        EXPECT_EQ(c.tenant, init::IsTenantEdition()) << what;
    }
    // An empty folder gives the bare file name, without a leading slash.
    EXPECT_EQ(u"product.cfg", product_detail::ProductConfigPath(u""));
    EXPECT_EQ(u"/opt/vzm/product.cfg", product_detail::ProductConfigPath(u"/opt/vzm"));
}

TEST_F(ProductConfigurationTest, MatchesCodeAndVersionExactly)
{
    const auto& supported = product_detail::SupportedProductConfigurations();
    ASSERT_EQ(2u, supported.size());
    EXPECT_EQ(u"VZM", supported[0].productCode);
    EXPECT_FALSE(supported[0].tenant);
    EXPECT_EQ(u"VZMT", supported[1].productCode);
    EXPECT_TRUE(supported[1].tenant);
    // Neither case nor blanks are normalised and a shorter version is no match: "vzmt", "VZM "
    // with a trailing blank and "5.0.0" all select nothing. An empty pair must not match either.
    struct Case
    {
        const char16_t* product;
        const char16_t* version;
        int selects; // index, or -1
    } cases[] = {{u"VZM", u"5.0.0.0", 0},   {u"VZMT", u"5.0.0.0", 1}, {u"vzmt", u"5.0.0.0", -1},
                 {u"VZM ", u"5.0.0.0", -1}, {u"VZMT", u"5.0.0", -1},  {u"", u"", -1}};
    for (const Case& c : cases) {
        // Without the reset, the selection of the previous row could make the valid flag true for
        // a row that selects nothing. The loop below then stops at the first entry that accepts
        // the pair, so "VZMT" is refused by entry 0 and gives index 1.
        product_detail::ResetProductConfiguration();
        int selected = -1;
        for (int i = 0; i < 2 && selected < 0; ++i)
            if (product_detail::SelectProductConfiguration(supported[i], c.product, c.version))
                selected = i;
        EXPECT_EQ(c.selects, selected) << std::string(c.product, c.product + 4);
        EXPECT_EQ(c.selects >= 0, product_detail::GetCurrentProductConfiguration().valid);
    }
}

TEST(ProductKeyTest, JoinsCodeAndVersionUnderTheProductsKey)
{
    // The trailing backslash belongs to the key, so a value name can be appended to it directly.
    EXPECT_EQ(u"Components\\34\\Products\\VZMT\\5.0.0.0\\",
              init::MakeProductKey(u"VZMT", u"5.0.0.0"));
}

using MainStartTest = PluginFixture;

TEST_F(MainStartTest, FillsTheBaseServicesRecordAfterSettingTheReconnectVariable)
{
    testsupport::ScopedEnv reconnect("VCENTER_RECONNECT", nullptr);
    ScopedEnvironment environment;
    realSteps.insert("SetReconnectVariable");
    realSteps.insert("InitBaseServices");
    std::string seenBeforeStart;
    // Replaces the fixture's runner, so failAt has no effect in this test. Two bodies run for
    // real: the one that sets the variable and the one that fills the record.
    init::SetStepRunnerForTest([&](const char* name, const std::function<void()>& body) {
        steps.push_back(name);
        if (std::string(name) == "InitBaseServices") {
            const char* value = std::getenv("VCENTER_RECONNECT");
            // The variable is read before the body runs, so "1" proves that the reconnect step
            // came earlier. A null from getenv must not reach std::string, hence the substitute
            // text.
            seenBeforeStart = value ? value : "(unset)";
            // The record is filled before the start, which fails here for
            // lack of the host modules; that failure is not this test's.
            try {
                body();
            } catch (...) {
            }
            // Thrown whether or not the body succeeded, so the start fails in the same way
            // wherever the test runs and InitPlugin returns false.
            throw std::runtime_error("stopped after the record");
        }
        if (realSteps.count(name))
            body();
    });
    EXPECT_FALSE(InitPlugin());
    EXPECT_EQ("1", seenBeforeStart);

    // The record is read after the failed start, so it has to outlive that failure. The manifests
    // lie in the plug-in folder and their order is checked as well; the two storages lie in the
    // folder that the environment names, here /data/pyxsm.
    const auto& record = init::GetInitializationHelper()->GetBaseServicesSettings();
    const std::u16string folder = init::GetInitializationHelper()->GetPluginFolder();
    EXPECT_EQ(folder, std::u16string(record.baseFolder.c_str()));
    ASSERT_EQ(4u, record.manifests.size());
    const char16_t* manifests[] = {u"main.pyxsm", u"probe.pyxsm", u"infra_manager.pyxsm",
                                   u"vzm.pyxsm"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(folder + u"/" + manifests[i], std::u16string(record.manifests[i].c_str()));
    EXPECT_EQ(u"/data/pyxsm/vzm_console_settings.kvdb",
              std::u16string(record.settingsStorage.path.c_str()));
    EXPECT_FALSE(record.settingsStorage.flag);
    EXPECT_EQ(u"/data/pyxsm/vzm_console_persistent_storage.kvdb",
              std::u16string(record.persistentStorage.path.c_str()));
    EXPECT_FALSE(record.persistentStorage.flag);
    EXPECT_EQ(700u, record.traceLevel);
    EXPECT_EQ(u"/data/trace.1", std::u16string(record.traceFilePath.c_str()));
}

using GuiStartTest = PluginFixture;

TEST_F(GuiStartTest, EnvObjectHasTheNinePropertiesInOrder)
{
    ScopedEnvironment environment;
    // The flag doubles as the index into the supported configurations: false takes entry 0, VZM,
    // and true takes entry 1, VZMT. The beta flag changes with it, so IsBeta, IsRelease and
    // IsTenant are each seen with both values.
    for (bool tenant : {false, true}) {
        environment.service->beta = tenant;
        environment.service->language = "en";
        ASSERT_TRUE(InitPlugin());
        // After the start, which read the test's own (missing) product.cfg.
        const auto& configuration = product_detail::SupportedProductConfigurations()[tenant];
        product_detail::SelectProductConfiguration(configuration, configuration.productCode,
                                                   configuration.version);
        // The caller owns the returned object; the unique_ptr deletes it at the end of the round.
        std::unique_ptr<QObject> env(init::GetInitializationHelper()->CreateEnvObject());
        QList<QByteArray> expected = {"CurrentDir",
                                      "SkinPath",
                                      "Lang",
                                      "IsWindowsVistaOrGreater",
                                      "IsBeta",
                                      "IsRelease",
                                      "IsEncriptionEnabled",
                                      "IsTenant",
                                      "IsFstec"};
        // Compares the whole list, so a renamed, added, missing or moved property fails here. The
        // names are matched letter for letter and a page that reads one must spell it the same
        // way.
        EXPECT_EQ(expected, env->dynamicPropertyNames());
        EXPECT_EQ("/opt/vzm", env->property("CurrentDir").toString().toStdString());
        EXPECT_EQ("/opt/vzm/skin", env->property("SkinPath").toString().toStdString());
        EXPECT_EQ("en", env->property("Lang").toString().toStdString());
        EXPECT_TRUE(env->property("IsWindowsVistaOrGreater").toBool());
        EXPECT_EQ(tenant, env->property("IsBeta").toBool());
        EXPECT_EQ(!tenant, env->property("IsRelease").toBool());
        EXPECT_TRUE(env->property("IsEncriptionEnabled").toBool());
        EXPECT_EQ(tenant, env->property("IsTenant").toBool());
        EXPECT_FALSE(env->property("IsFstec").toBool());
        DeinitPlugin();
    }
}

TEST_F(GuiStartTest, HelpFileFollowsEditionAndKnownLanguage)
{
    ScopedEnvironment environment;
    testsupport::TempFolder plugin;
    environment.service->currentDir = W(plugin.Path());
    // Both bodies have to run for real: without the first there is no service to ask for a path,
    // and without the second it would still be there after DeinitPlugin.
    realSteps.insert("InitHelpService");
    realSteps.insert("ReleaseHelpService");
    // The edition picks the file name and the language picks the folder. A language that is not
    // known, such as "../../etc", falls back to ru, so the text of the setting never becomes part
    // of the path.
    struct Case
    {
        bool tenant;
        const char* language;
        const char* file;
    } cases[] = {{false, "en", "/help/en/vzm_context_help.chm"},
                 {true, "en", "/help/en/vzmt_context_help.chm"},
                 {false, "../../etc", "/help/ru/vzm_context_help.chm"}};
    for (const Case& c : cases) {
        environment.service->language = c.language;
        ASSERT_TRUE(InitPlugin());
        const auto& configuration = product_detail::SupportedProductConfigurations()[c.tenant];
        product_detail::SelectProductConfiguration(configuration, configuration.productCode,
                                                   configuration.version);
        ASSERT_TRUE(init::EnsureGuiInitialized());
        const auto help = framework::services::GetHelpService();
        ASSERT_TRUE(help) << c.language;
        EXPECT_EQ(W(plugin.Path() + c.file), help->GetHelpFilePath()) << c.language;
        // The local pointer still holds the service object, so the null below shows that the
        // global reference was dropped, not that the object is gone.
        DeinitPlugin();
        EXPECT_FALSE(framework::services::GetHelpService());
    }
}

} // namespace
