#include "base_services.h"
#include "base_services_wraper.h"
#include "pyxsm.h"
#include "tests/host_test_support.h"

#include <pyx/exceptions.h>
#include <pyx/iserviceregistry.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using framework::services::BaseServicesSettings;
using framework::services::BaseServicesWraper;
using hosttest::S16;
using hosttest::U8;

// What the fake service-manager module serves once it is loaded.
constexpr pyx::iid_t kModuleServiceIid = 0x5E5E0001u;
constexpr pyx::iid_t kModuleLocatorIid = 0x5E5E0002u;

bool Answers(pyx::iid_t iid)
{
    pyx::IServiceLocator* root = GetServiceLocator();
    if (!root)
        return false;
    void* out = nullptr;
    if (PYX_FAILED(root->GetInterface(iid, 0, &out)))
        return false;
    static_cast<pyx::IObject*>(out)->Release();
    return true;
}

class BaseServicesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        framework::services::FreeBaseServices();
        EXPECT_FALSE(framework::services::PyxsmExists());
    }
    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        std::ifstream file(logPath);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    static size_t IndexOf(const std::vector<std::string>& lines, const std::string& prefix)
    {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].compare(0, prefix.size(), prefix) == 0)
                return i;
        return lines.size();
    }

    hosttest::ScopedEnvironmentService environment;
    testsupport::TempFolder temp;
    std::string logPath = temp.Path() + "/service_manager.log";
    testsupport::ScopedEnv log{"VZM_FAKE_SM_LOG", logPath};
    BaseServicesSettings settings = hosttest::FakeModuleSettings();
};

TEST_F(BaseServicesTest, StartsFindsModuleServicesAndReleasesThemBeforeTheModuleGoes)
{
    EXPECT_EQ(nullptr, GetTracer());
    EXPECT_EQ(nullptr, GetServiceLocator());
    for (const char* manifest : {"main.pyxsm", "probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"})
        settings.manifests.push_back(S16(temp.Path() + "/" + manifest));
    settings.traceLevel = 0;

    framework::services::InitBaseServices(settings);
    EXPECT_NE(nullptr, GetTracer());
    ASSERT_NE(nullptr, GetServiceLocator());
    EXPECT_TRUE(framework::services::PyxsmExists());
    EXPECT_LT(IndexOf(Log(), "created manifests=4 level=0"), Log().size());
    EXPECT_TRUE(Answers(kModuleServiceIid)); // registered by the module
    EXPECT_TRUE(Answers(kModuleLocatorIid)); // served by the module's locator

    framework::services::FreeBaseServices();
    EXPECT_EQ(nullptr, GetTracer());
    EXPECT_EQ(nullptr, GetServiceLocator());
    const std::vector<std::string> lines = Log();
    const size_t unloaded = IndexOf(lines, "module unloaded");
    ASSERT_LT(unloaded, lines.size());
    EXPECT_LT(IndexOf(lines, "service released"), unloaded);
    EXPECT_LT(IndexOf(lines, "locator released"), unloaded);
    EXPECT_LT(IndexOf(lines, "manager released"), unloaded);
    // The manager goes first, while the root still answers for every
    // registered service: a service that works on its way out (the
    // inventory store saves its last commit) finds what it needs.
    EXPECT_LT(IndexOf(lines, "manager found the service on its way out"),
              IndexOf(lines, "service released"));
    EXPECT_EQ(nullptr, win32::FindLoadedModule(VZM_FAKE_SERVICE_MANAGER_MODULE, false));
    EXPECT_EQ(nullptr, win32::FindLoadedModule(VZM_FAKE_PROBE_MODULE, false));
}

TEST_F(BaseServicesTest, CompletesOnlyEmptyModulePathsFromTheBaseFolder)
{
    struct Case
    {
        const char* base;
        const char* given; // the same for all three paths; empty to complete
        const char* brixel;
        const char* probe;
        const char* vault;
    } cases[] = {
        {"/plugin", "/opt/x.so", "/opt/x.so", "/opt/x.so", "/opt/x.so"},
        {"/plugin", "", "/plugin/brixel.so", "/plugin/probe_services.so", "/plugin/pair_vault.so"},
        {"/plugin/", "", "/plugin//brixel.so", "/plugin//probe_services.so",
         "/plugin//pair_vault.so"},
        {"", "/opt/x.so", "/opt/x.so", "/opt/x.so", "/opt/x.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.base << " " << c.given);
        BaseServicesSettings s;
        s.baseFolder = S16(c.base);
        s.serviceManagerModulePath = s.tracerModulePath = s.keyValueModulePath = S16(c.given);
        BaseServicesWraper wrapper(s);
        wrapper.CompleteModulePaths();
        EXPECT_EQ(c.brixel, U8(wrapper.GetSettings().serviceManagerModulePath));
        EXPECT_EQ(c.probe, U8(wrapper.GetSettings().tracerModulePath));
        EXPECT_EQ(c.vault, U8(wrapper.GetSettings().keyValueModulePath));
    }
}

TEST_F(BaseServicesTest, EmptyBaseFolderNeverCompletesAPathAtTheRoot)
{
    settings.tracerModulePath.clear();
    try {
        framework::services::InitBaseServices(settings);
        FAIL() << "no exception";
    } catch (const pyx::CheckFailedException& e) {
        EXPECT_NE(std::string::npos, U8(e.GetDescription()).find("Base folder is empty"));
    }
    EXPECT_EQ(nullptr, GetServiceLocator());
    EXPECT_EQ(nullptr, win32::FindLoadedModule("/probe_services.so", false));
}

TEST_F(BaseServicesTest, MissingTracingModuleFailsTheStartBeforeTheServiceManager)
{
    settings.tracerModulePath = S16(temp.Path() + "/probe_services.so");
    try {
        framework::services::InitBaseServices(settings);
        FAIL() << "no exception";
    } catch (const pyx::CheckResultFailedException& e) {
        EXPECT_EQ(pyx::eModuleNotFound, e.GetCode());
    }
    EXPECT_EQ(nullptr, GetTracer());
    EXPECT_EQ(nullptr, GetServiceLocator());
    EXPECT_FALSE(framework::services::PyxsmExists());
    EXPECT_EQ(nullptr, win32::FindLoadedModule(VZM_FAKE_SERVICE_MANAGER_MODULE, false));
}

TEST_F(BaseServicesTest, TracingProblemsNeverStopTheStart)
{
    hosttest::FakeProbe probe;
    ASSERT_TRUE(probe.ok());
    testsupport::ScopedEnv tmpdir("TMPDIR", temp.Path() + "/missing");

    // Level 0: a tracer, no channel.
    settings.traceLevel = 0;
    settings.traceFilePath = S16("/var/log/vzm/trace.log");
    framework::services::InitBaseServices(settings);
    EXPECT_NE(nullptr, GetTracer());
    EXPECT_TRUE(probe->events.empty());
    framework::services::FreeBaseServices();

    // Neither the file nor the fallback can be used: traced, and running.
    probe->refuseFileChannels = 0xFFFFFFFFu;
    settings.traceLevel = 500;
    framework::services::InitBaseServices(settings);
    EXPECT_NE(nullptr, GetTracer());
    EXPECT_TRUE(framework::services::PyxsmExists());
    EXPECT_TRUE(probe->Traced("Failed to create file channel for: /var/log/vzm/trace.log"));
    framework::services::FreeBaseServices();

    // No tracer at all: the services run without one.
    probe->Reset();
    probe->refuseTracer = true;
    framework::services::InitBaseServices(settings);
    EXPECT_EQ(nullptr, GetTracer());
    EXPECT_NE(nullptr, GetServiceLocator());
    EXPECT_TRUE(framework::services::PyxsmExists());
    EXPECT_TRUE(Answers(kModuleServiceIid));
}

TEST_F(BaseServicesTest, ServiceManagerFailuresBecomeTheInfrastructureError)
{
    struct Case
    {
        const char* name;
        bool withBaseFolder;
        const char* fail;
        pyx::result_t code;
    } cases[] = {
        {"base folder without the older framework's core", true, "",
         static_cast<pyx::result_t>(0x800001C1u)},
        {"service manager refuses to start", false, "0x80000046", pyx::eInvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedEnv fail("VZM_FAKE_SM_FAIL", c.fail);
        BaseServicesSettings s = settings;
        if (c.withBaseFolder)
            s.baseFolder = S16(temp.Path());
        try {
            framework::services::InitBaseServices(s);
            FAIL() << "no exception";
        } catch (const pyx::CheckResultFailedException& e) {
            EXPECT_EQ(c.code, e.GetCode());
            EXPECT_NE(std::string::npos,
                      U8(e.GetDescription()).find("Failed to init ApplicationInfrastructure"));
        }
        EXPECT_FALSE(framework::services::PyxsmExists());
        EXPECT_EQ(nullptr, win32::FindLoadedModule(VZM_FAKE_SERVICE_MANAGER_MODULE, false));
        // The wrapper stays with its started locator until the teardown.
        EXPECT_NE(nullptr, GetServiceLocator());
        framework::services::FreeBaseServices();
    }
}

TEST_F(BaseServicesTest, SecondStartReplacesTheFirstAndSecondFreeDoesNothing)
{
    framework::services::InitBaseServices(settings);
    framework::services::InitBaseServices(settings);
    EXPECT_NE(nullptr, GetServiceLocator());
    EXPECT_TRUE(Answers(kModuleServiceIid));
    // The first service manager and its module went before the second came.
    const std::vector<std::string> lines = Log();
    const size_t first = IndexOf(lines, "created");
    const size_t unloaded = IndexOf(lines, "module unloaded");
    ASSERT_LT(unloaded, lines.size());
    EXPECT_LT(first, unloaded);
    const std::vector<std::string> later(lines.begin() + unloaded, lines.end());
    EXPECT_LT(IndexOf(later, "created"), later.size());

    framework::services::FreeBaseServices();
    framework::services::FreeBaseServices();
    EXPECT_EQ(nullptr, GetServiceLocator());
}

TEST_F(BaseServicesTest, SingletonsRefuseASecondInstance)
{
    {
        BaseServicesWraper wrapper(settings);
        wrapper.CreateRootServiceLocator();
        pyx::IServiceLocator* first = wrapper.GetServiceLocator();
        try {
            wrapper.CreateRootServiceLocator();
            FAIL() << "no exception";
        } catch (const pyx::CheckFailedException& e) {
            EXPECT_EQ(S16("RootServiceLocator already initialized"), e.GetDescription());
        }
        EXPECT_EQ(first, wrapper.GetServiceLocator());
        wrapper.Shutdown();
        wrapper.Shutdown();
        EXPECT_EQ(nullptr, wrapper.GetServiceLocator());

        BaseServicesWraper empty(settings);
        empty.StartRootServiceLocator(); // "not initialized": traced nowhere, dropped
        EXPECT_EQ(nullptr, empty.GetTracer());
    }

    framework::services::InitBaseServices(settings);
    try {
        framework::services::CreatePyxsm(settings);
        FAIL() << "no exception";
    } catch (const pyx::CheckFailedException& e) {
        EXPECT_EQ(S16("Multiple instances is not allowed"), e.GetDescription());
    }
    EXPECT_TRUE(framework::services::PyxsmExists());
    EXPECT_TRUE(Answers(kModuleServiceIid));
}

TEST_F(BaseServicesTest, PyxsmChecksTheServiceManagerPath)
{
    framework::services::InitBaseServices(settings);
    BaseServicesSettings s = settings;
    s.serviceManagerModulePath.clear();
    try {
        framework::services::Pyxsm pyxsm(s);
        FAIL() << "no exception";
    } catch (const pyx::CheckFailedException& e) {
        EXPECT_EQ(S16("Service modile path is empty: ..."), e.GetDescription());
    }
    // The tracing module's path plays no part in loading the service manager.
    s = settings;
    s.tracerModulePath.clear();
    EXPECT_NO_THROW(framework::services::Pyxsm pyxsm(s));
}

TEST_F(BaseServicesTest, AccessorsAreSafeWhileTheServicesComeAndGo)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop.load()) {
                GetTracer();
                GetServiceLocator();
            }
        });
    for (int round = 0; round < 20; ++round) {
        framework::services::InitBaseServices(settings);
        framework::services::FreeBaseServices();
    }
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(nullptr, GetTracer());
}

} // namespace
