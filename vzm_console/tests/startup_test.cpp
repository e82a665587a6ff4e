// The service host started and stopped as the plug-in does it, against the
// real host modules of the plug-in folder: the tracing module, the service
// manager with its manifests, the key/value storage module and the older
// framework's core, and one component module that a manifest names.
#include "base_services.h"
#include "tests/host_test_support.h"

#include <pyx/objptr.h>
#include <testsupport/temp_env.h>
#include <win32/module.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#ifdef PYX_TEST_MODULE_PATH
#include <test_module_interfaces.h>
#endif

namespace {

using hosttest::CopyModule;
using hosttest::S16;

const char* const kHostModules[] = {"probe_services.so", "brixel.so", "pair_vault.so", "brcore.so"};

bool Exists(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

TEST(StartupTest, HostModulesStartServeAComponentAndAreAllUnloaded)
{
#ifndef PYX_TEST_MODULE_PATH
    GTEST_SKIP() << "the pyx test module is not built";
#else
    const std::string source = VZM_PLUGIN_DIR_PATH;
    for (const char* module : kHostModules)
        if (!Exists(source + "/" + module))
            GTEST_SKIP() << module << " is not in " << source << " yet";

    // A plug-in folder of its own, laid out as the console finds it; the
    // service manager loads only modules that lie inside it.
    testsupport::TempFolder plugin;
    const std::string folder = plugin.Path();
    std::vector<std::string> modules;
    for (const char* module : kHostModules) {
        ASSERT_TRUE(CopyModule(source + "/" + module, folder + "/" + module)) << module;
        modules.push_back(folder + "/" + module);
    }
    ASSERT_TRUE(CopyModule(PYX_TEST_MODULE_PATH, folder + "/pyx_test_module.so"));
    modules.push_back(folder + "/pyx_test_module.so");
    ASSERT_EQ(0, ::mkdir((folder + "/pyxsm").c_str(), 0700));

    constexpr uint32_t kMultiKey = 0x7E57u;
    Write(folder + "/main.pyxsm", "module pyx_test_module.so\n"
                                  "  class 0x7E570001\n"
                                  "  service 0x7E570001 0x7E57 0x7E57A001 0x7E57A002\n");
    for (const char* manifest : {"probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"})
        Write(folder + "/" + manifest, "");

    // The record as product initialisation fills it.
    framework::services::BaseServicesSettings settings =
        hosttest::PluginFolderSettings(folder, 700);

    {
        hosttest::ScopedEnvironmentService environment;
        framework::services::InitBaseServices(settings);
        ASSERT_NE(nullptr, GetTracer());
        pyx::IServiceLocator* root = GetServiceLocator();
        ASSERT_NE(nullptr, root);

        pyx::objptr_t<pyx_test_module::IAlpha> alpha;
        ASSERT_EQ(0, root->GetInterface(pyx_test_module::IAlpha::IID, 0,
                                        reinterpret_cast<void**>(alpha.Ref().get())));
        EXPECT_EQ(1, alpha->Alpha());
        pyx::objptr_t<pyx_test_module::IBeta> beta;
        ASSERT_EQ(0, root->GetInterface(pyx_test_module::IBeta::IID, kMultiKey,
                                        reinterpret_cast<void**>(beta.Ref().get())));
        EXPECT_EQ(2, beta->Beta());
        alpha.reset();
        beta.reset();

        EXPECT_TRUE(Exists(folder + "/trace.log")) << "trace file";
        framework::services::FreeBaseServices();
        EXPECT_EQ(nullptr, GetTracer());
        EXPECT_EQ(nullptr, GetServiceLocator());
    }
    for (const std::string& module : modules)
        EXPECT_EQ(nullptr, win32::FindLoadedModule(module.c_str(), false)) << module;
#endif
}

} // namespace
