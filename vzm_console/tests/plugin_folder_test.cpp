// The plug-in folder as the build lays it out: every module a manifest
// names is there, and the plug-in, loaded from a copy of the folder the way
// the console loads it, starts its service manager with the four manifests,
// answers, stops and unloads, three times in one process.
#include <console/plugin_interfaces.h>
#include <storage/registry_storage.h>
#include <testsupport/temp_env.h>
#include <win32/module.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Under the leak checker the module stays loaded: its process-lifetime
// singletons (the registry's state, the Qt lock) would count as leaks once
// their module is gone. The unloading itself is checked in the other builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnload = false;
#else
constexpr bool kUnload = true;
#endif

const char* const kManifests[] = {"main.pyxsm", "probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"};
const char* const kOtherFiles[] = {"vzm_console.so",
                                   "probe_services.so",
                                   "brixel.so",
                                   "pair_vault.so",
                                   "brcore.so",
                                   "lexicon_host.so",
                                   "formhost.so",
                                   "vdconsole.so",
                                   "win32_window.so",
                                   "product.cfg",
                                   "help/en/vzm_context_help.chm",
                                   "help/en/vzmt_context_help.chm",
                                   "help/ru/vzm_context_help.chm",
                                   "help/ru/vzmt_context_help.chm"};

// The modules a manifest names, in its order.
std::vector<std::string> NamedModules(const std::string& manifest)
{
    std::vector<std::string> modules;
    std::ifstream in(manifest);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string keyword, path;
        if (words >> keyword >> path && keyword == "module")
            modules.push_back(path);
    }
    return modules;
}

std::vector<std::string> AllNamedModules(const std::string& folder)
{
    std::vector<std::string> all;
    for (const char* manifest : kManifests)
        for (const std::string& module : NamedModules(folder + "/" + manifest))
            all.push_back(module);
    return all;
}

TEST(PluginFolderTest, HoldsEveryModuleItsManifestsName)
{
    const std::string folder = VZM_PLUGIN_DIR_PATH;
    const std::vector<std::string> modules = AllNamedModules(folder);
    const std::vector<std::string> expected = {"inventory_schema.so",
                                               "infra_manager_schema.so",
                                               "text_catalog_schema.so",
                                               "profile_store_schema.so",
                                               "vzm_external_schema.so",
                                               "vzm_policy_schema.so",
                                               "pyx_host_threads.so",
                                               "network_services.so",
                                               "vcenter_connector.so",
                                               "infra_manager.so",
                                               "inventory.so",
                                               "text_catalog.so",
                                               "profile_store.so",
                                               "vzm_policy.so",
                                               "vzm_external_services.so"};
    EXPECT_EQ(expected, modules);
    for (const std::string& module : modules)
        EXPECT_TRUE(fs::is_regular_file(folder + "/" + module)) << module;
    for (const char* file : kOtherFiles)
        EXPECT_TRUE(fs::is_regular_file(folder + "/" + std::string(file))) << file;
    EXPECT_TRUE(NamedModules(folder + "/probe.pyxsm").empty());
}

struct Exports
{
    VDPlugin_InitPluginFn init = nullptr;
    VDPlugin_DeinitPluginFn deinit = nullptr;
    VDPlugin_GetAccessorFn accessor = nullptr;
    VDPlugin_QueryPluginInterfaceFn query = nullptr;
    void* tracer = nullptr;
};

TEST(PluginFolderTest, StartsFromACopyAndUnloadsThreeTimes)
{
    testsupport::TempUserEnvironment user;
    testsupport::TempFolder temp;
    // Copied, not linked: the service manager refuses modules reached
    // through links that lead out of its folder.
    const std::string folder = temp / "plugin";
    fs::copy(VZM_PLUGIN_DIR_PATH, folder, fs::copy_options::recursive);
    // The data folder defaults to the plug-in folder.
    fs::create_directories(folder + "/pyxsm");
    const std::string plugin = folder + "/vzm_console.so";

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        win32::ModuleHandle module = win32::LoadModule(plugin.c_str());
        ASSERT_NE(nullptr, module);
        Exports exports;
        exports.init =
            reinterpret_cast<VDPlugin_InitPluginFn>(win32::GetProcAddress(module, "InitPlugin"));
        exports.deinit = reinterpret_cast<VDPlugin_DeinitPluginFn>(
            win32::GetProcAddress(module, "DeinitPlugin"));
        exports.accessor =
            reinterpret_cast<VDPlugin_GetAccessorFn>(win32::GetProcAddress(module, "GetAccessor"));
        exports.query = reinterpret_cast<VDPlugin_QueryPluginInterfaceFn>(
            win32::GetProcAddress(module, "QueryPluginInterface"));
        exports.tracer = reinterpret_cast<void*>(win32::GetProcAddress(module, "GetTracer"));
        ASSERT_TRUE(exports.init && exports.deinit && exports.accessor && exports.query &&
                    exports.tracer);

        EXPECT_EQ(nullptr, exports.accessor());
        ASSERT_TRUE(exports.init());
        VDPlugin::IVDAccessor* accessor = exports.accessor();
        ASSERT_NE(nullptr, accessor);
        ASSERT_NE(nullptr, accessor->GetProductName());
        EXPECT_EQ(std::u16string(u"VZM"), accessor->GetProductName());
        EXPECT_EQ(std::u16string(u"5.0.0.0"), accessor->GetProductVersion());
        EXPECT_TRUE(accessor->GetTasks(nullptr));
        // Every module of the manifests is loaded from the copy.
        for (const std::string& named : AllNamedModules(folder))
            EXPECT_NE(nullptr, win32::FindLoadedModule((folder + "/" + named).c_str(), false))
                << named;

        void* object = nullptr;
        ASSERT_EQ(1, exports.query("VDPlugin::ICompatibilityInfo", &object));
        auto* info = static_cast<VDPlugin::ICompatibilityInfo*>(object);
        EXPECT_FALSE(info->QueryCompatibility(nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(0, info->Release());

        exports.deinit();
        EXPECT_EQ(nullptr, exports.accessor());
        // The component modules go with the service manager, whatever the
        // plug-in's own module does.
        for (const std::string& named : AllNamedModules(folder))
            EXPECT_EQ(nullptr, win32::FindLoadedModule((folder + "/" + named).c_str(), false))
                << named;
        if (!kUnload)
            continue;
        win32::FreeModule(module);
        EXPECT_EQ(nullptr, win32::FindLoadedModule(plugin.c_str(), false));
    }
}

// Until the views provide their creation, the view manager cannot be made
// and the GUI half fails; every attempt must then fail the same way, with
// nothing of an earlier attempt left in its way.
TEST(PluginFolderTest, StartsTheGuiHalfOnTheFirstCallThatNeedsIt)
{
    testsupport::TempUserEnvironment user;
    testsupport::TempFolder temp;
    const std::string folder = temp / "plugin";
    fs::copy(VZM_PLUGIN_DIR_PATH, folder, fs::copy_options::recursive);
    fs::create_directories(folder + "/pyxsm");
    // The window descriptions the view manager reads; the skin's own come
    // with the pages.
    fs::create_directories(folder + "/skin/resources/neutral/decl");
    testsupport::WriteFile(folder + "/skin/resources/neutral/decl/main.ini", "; no windows\n");
    const std::string traces = temp / "traces";
    fs::create_directories(traces);
    auto machine = framework::services::CreateLocalMachineStorage(
        u"SOFTWARE\\ValdrinWorks\\Components\\34\\Products\\VZM\\5.0.0.0\\");
    ASSERT_EQ(0, machine->SetBool(true, u"TraceToFileEnable", u"settings\\Trace\\"));
    ASSERT_EQ(0, machine->SetDword(800, u"TraceToFileLevel", u"settings\\Trace\\"));
    ASSERT_EQ(0, machine->SetWString(std::u16string(traces.begin(), traces.end()),
                                     u"TraceFileFolder", u"settings\\Trace\\"));
    ASSERT_EQ(0, machine->SetString("en", u"lang", u"settings\\environment\\"));

    const std::string plugin = folder + "/vzm_console.so";
    win32::ModuleHandle module = win32::LoadModule(plugin.c_str());
    ASSERT_NE(nullptr, module);
    auto init =
        reinterpret_cast<VDPlugin_InitPluginFn>(win32::GetProcAddress(module, "InitPlugin"));
    auto deinit =
        reinterpret_cast<VDPlugin_DeinitPluginFn>(win32::GetProcAddress(module, "DeinitPlugin"));
    auto query = reinterpret_cast<VDPlugin_QueryPluginInterfaceFn>(
        win32::GetProcAddress(module, "QueryPluginInterface"));
    ASSERT_TRUE(init && deinit && query);
    ASSERT_TRUE(init());
    for (int attempt = 0; attempt < 2; ++attempt) {
        void* object = nullptr;
        if (query("VDPlugin::IDefaultsProvider2", &object) == 1)
            static_cast<VDPlugin::IDefaultsProvider2*>(object)->Release();
    }
    deinit();
    if (kUnload) {
        win32::FreeModule(module);
        EXPECT_EQ(nullptr, win32::FindLoadedModule(plugin.c_str(), false));
    }

    const std::string trace = testsupport::ReadFile(traces + "/trace.log");
    EXPECT_EQ(std::string::npos, trace.find("InitializeMainSubsystem: ")) << trace;
    std::vector<std::string> failures;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.find("InitializeGuiSubsystem: ") != std::string::npos)
            failures.push_back(line.substr(line.find("InitializeGuiSubsystem: ")));
    if (failures.empty()) {
        EXPECT_NE(std::string::npos, trace.find("VZMPlugin: FreeLib call free in gui thread"))
            << "the GUI half ran, so its context took the teardown";
    } else {
        ASSERT_EQ(2u, failures.size()) << trace;
        EXPECT_EQ(failures[0], failures[1]) << "the second attempt met the first one's remains";
        EXPECT_EQ(std::string::npos, trace.find("InstallationHelper: created"));
        EXPECT_EQ(std::string::npos, trace.find("unexpected not null pointer"));
    }
    EXPECT_NE(std::string::npos, trace.find("VZMPlugin: Freeing base servives")) << trace;
}

} // namespace
