// The service-manager loader over the real Brenn core and the fake
// service-manager module.
#include "brixel_test_support.h"

#include <brixel/brenn_bridge.h>
#include <brixel/exceptions.h>
#include <brixel/service_manager_loader.h>

#include <framework/services/base_services_settings.h>

#include <pyx/exceptions.h>

#include <testsupport/fake_locator.h>

#include <win32/module.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace brixel::brenn;
using brixel::PyxToBrennTracer;
using brixel::ServiceManagerLoader;
using brixeltest::ToPyx;

bool IsLoaded(const std::string& path)
{
    return win32::FindLoadedModule(path.c_str(), false) != nullptr;
}

const std::string& CorePath()
{
    static const std::string path = std::string(brixeltest::PluginDir()) + "/brcore.so";
    return path;
}

class LoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tracer.SetTraceLevel(800);
        locator.Serve(pyx::ITracer::IID, static_cast<pyx::ITracer*>(&tracer));
        locator.Serve(pyx::IEnvironment::IID, &environment);
        locator.Serve(fixtures::IFakeServiceManagerProbe::IID, &probe);
        environment.variables[u"Data"] = u"/data";
        probe.currentRootReader = &GetCurrentRoot;
        settings.serviceManagerModulePath = ToPyx(BRIXEL_FAKE_SERVICE_MANAGER);
        settings.manifests.push_back(ToPyx("/plugin/main.pyxsm"));
        options.brennFolder = ToPyx(brixeltest::PluginDir());
    }

    // Nothing of a load is left: no core, no root, no adapter, no service
    // manager or its module.
    void ExpectNothingLoaded(const ServiceManagerLoader& loader)
    {
        EXPECT_FALSE(loader.IsLoaded());
        EXPECT_EQ(GetCurrentRoot(), nullptr);
        EXPECT_FALSE(PyxToBrennTracer::Instance().HoldsTracer());
        EXPECT_FALSE(IsLoaded(CorePath()));
        EXPECT_FALSE(IsLoaded(BRIXEL_FAKE_SERVICE_MANAGER));
        EXPECT_EQ(probe.created, probe.destroyed);
    }

    // Declared before the locator, which releases what it serves.
    brixeltest::ConfigurableTracer tracer;
    brixeltest::TableEnvironment environment;
    brixeltest::Probe probe;
    testsupport::FakeLocator locator;
    framework::services::BaseServicesSettings settings;
    brixel::ServiceManagerLoaderOptions options;
};

TEST_F(LoaderTest, WithoutBrennFolderOnlyTheServiceManagerIsLoaded)
{
    options.brennFolder = pyx::string16_t();
    {
        ServiceManagerLoader loader;
        ASSERT_EQ(loader.Init(&locator, options, settings), 0);
        EXPECT_TRUE(loader.IsLoaded());
        EXPECT_EQ(probe.created, 1);
        EXPECT_EQ(probe.lastSettings, &settings);
        EXPECT_EQ(probe.lastLocator, &locator);
        EXPECT_EQ(probe.brennRootAtCreation, nullptr);
        EXPECT_EQ(GetCurrentRoot(), nullptr);
        EXPECT_FALSE(IsLoaded(CorePath()));
        EXPECT_FALSE(PyxToBrennTracer::Instance().HoldsTracer());
        EXPECT_TRUE(IsLoaded(BRIXEL_FAKE_SERVICE_MANAGER));

        loader.Unload();
        EXPECT_EQ(probe.destroyed, 1);
        ExpectNothingLoaded(loader);
        loader.Unload(); // a second free does nothing
        ExpectNothingLoaded(loader);
    }
    EXPECT_EQ(probe.destroyed, 1);
    EXPECT_TRUE(tracer.recorder.Lines().empty());
}

TEST_F(LoaderTest, WithBrennFolderTheCoreIsBridgedBeforeTheServiceManager)
{
    options.firstBrennModuleName = ToPyx("first.module");
    ServiceManagerLoader loader;
    ASSERT_EQ(loader.Init(&locator, options, settings), 0);
    IBrennObject* root = GetCurrentRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(probe.brennRootAtCreation, root);
    EXPECT_EQ(loader.GetLastBrennResult(), kOk);
    EXPECT_EQ(root->ReadPointerProperty(kPropertyServiceLocator), &locator);
    EXPECT_TRUE(PyxToBrennTracer::Instance().HoldsTracer());
    // The module name went to the root's name table.
    uint32_t atom = 0;
    EXPECT_EQ(root->NameOperation(&atom, "first.module", 12, kNameScopeModule), kOkExisting);

    // Environment requests are answered from the locator's environment, and
    // the core's output reaches the tracer.
    IBrennObject* object = nullptr;
    ASSERT_EQ(root->CreateObject(&object, kKindString, 0, nullptr), kOk);
    auto* text = static_cast<IBrennString*>(object);
    text->ImportText(0, u"%Data%/x", 0, kCodePageUtf16, kTransferFlags);
    EXPECT_EQ(
        root->SendMessage(kMessageClassEnvironment, kMessageExpandEnvironment2, nullptr, text),
        kOk);
    EXPECT_EQ(environment.Received(), u"%Data%/x");
    EXPECT_TRUE(tracer.recorder.Contains("brcore: message 0x7cf3d716:0x7a254e21 answered"));

    loader.Unload();
    ExpectNothingLoaded(loader);
    // Only the test's and the locator's references are left.
    EXPECT_EQ(tracer.RefCount(), 2u);
    EXPECT_EQ(environment.RefCount(), 2u);
    loader.Unload();
    ExpectNothingLoaded(loader);
}

TEST_F(LoaderTest, FailuresUndoEverythingAndTraceOneLine)
{
    testsupport::TempFolder emptyFolder;
    struct Case
    {
        const char* name;
        std::string brennFolder;
        std::string modulePath;
        pyx::result_t objectFactory;
        pyx::result_t createInstance;
        pyx::result_t createServiceManager;
        uint32_t expected;
        std::string description;
    };
    const std::string plugin = brixeltest::PluginDir();
    const std::string missingModule = emptyFolder.Path() + "/brixel.so";
    const Case cases[] = {
        {"no brcore", emptyFolder.Path(), BRIXEL_FAKE_SERVICE_MANAGER, 0, 0, 0, 0x800001C1u,
         "\"Failed to init Brenn\" : failed, "},
        {"no BrennLoad", BRIXEL_BRCORE_NO_ENTRY_DIR, BRIXEL_FAKE_SERVICE_MANAGER, 0, 0, 0,
         0x800001C4u, "\"Failed to init Brenn\" : failed, "},
        {"BrennLoad fails", BRIXEL_BRCORE_LOAD_FAILS_DIR, BRIXEL_FAKE_SERVICE_MANAGER, 0, 0, 0,
         0x8000006Bu, "\"Failed to init Brenn\" : failed, "},
        {"missing module", plugin, missingModule, 0, 0, 0, 0x80010112u,
         "\"Failed to open module\" '" + missingModule + "': failed, "},
        {"no factory export", plugin, BRIXEL_NO_FACTORY_MODULE, 0, 0, 0, 0x80010107u,
         "\"Failed to create ServiceManagerFactory\" : failed, "},
        {"unknown class", plugin, BRIXEL_FAKE_SERVICE_MANAGER, pyx::eNotImplemented, 0, 0,
         0x80000043u, "\"Failed to create ServiceManagerFactory\" : failed, "},
        {"factory refused", plugin, BRIXEL_FAKE_SERVICE_MANAGER, 0, pyx::eInterfaceNotSupported, 0,
         0x80000001u, "\"Failed to create ServiceManagerFactory\" : failed, "},
        {"manager refused", plugin, BRIXEL_FAKE_SERVICE_MANAGER, 0, 0, pyx::eInvalidArgument,
         0x80000046u, "\"Failed to create ServiceManager\" : failed, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracer.recorder.Clear();
        probe.objectFactoryResult = c.objectFactory;
        probe.createInstanceResult = c.createInstance;
        probe.createServiceManagerResult = c.createServiceManager;
        options.brennFolder = ToPyx(c.brennFolder);
        settings.serviceManagerModulePath = ToPyx(c.modulePath);

        ServiceManagerLoader loader;
        EXPECT_EQ(static_cast<uint32_t>(loader.Init(&locator, options, settings)), c.expected);
        ExpectNothingLoaded(loader);
        EXPECT_FALSE(IsLoaded(c.brennFolder + "/brcore.so"));
        EXPECT_FALSE(IsLoaded(c.modulePath));

        // The core's own output aside, one line tells the failure.
        std::vector<testsupport::TracedLine> lines;
        for (const auto& line : tracer.recorder.Lines())
            if (line.text.rfind("brcore: ", 0) != 0)
                lines.push_back(line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, 300u);
        EXPECT_EQ(lines[0].text.rfind("aildr\t", 0), 0u) << lines[0].text;
        EXPECT_NE(lines[0].text.find(c.description), std::string::npos) << lines[0].text;
        char code[16];
        std::snprintf(code, sizeof code, "(0x%08x)", c.expected);
        EXPECT_NE(lines[0].text.find(code), std::string::npos) << lines[0].text;
    }
}

TEST_F(LoaderTest, ALocatorWithoutTracerRunsUntraced)
{
    locator.Withdraw(pyx::ITracer::IID);
    {
        ServiceManagerLoader loader;
        ASSERT_EQ(loader.Init(&locator, options, settings), 0);
        EXPECT_NE(GetCurrentRoot(), nullptr);
        EXPECT_FALSE(PyxToBrennTracer::Instance().HoldsTracer());
        EXPECT_EQ(GetCurrentRoot()->ReadPointerProperty(kPropertyCallback), nullptr);
        EXPECT_EQ(probe.created, 1);
        loader.Unload();
        ExpectNothingLoaded(loader);
    }
    // A failure is still reported by its result.
    options.remoting = true;
    probe.createServiceManagerResult = pyx::eInvalidArgument;
    ServiceManagerLoader loader;
    EXPECT_EQ(loader.Init(&locator, options, settings), pyx::eInvalidArgument);
    ExpectNothingLoaded(loader);
    EXPECT_TRUE(tracer.recorder.Lines().empty());
}

TEST_F(LoaderTest, TraceConditionsThatDoNotStopTheLoad)
{
    tracer.WithoutConfigurator();
    options.remoting = true;
    ServiceManagerLoader loader;
    ASSERT_EQ(loader.Init(&locator, options, settings), 0);
    EXPECT_FALSE(PyxToBrennTracer::Instance().HoldsTracer());
    const auto lines = tracer.recorder.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Tracer have to support ITracerConfigurator interface");
    EXPECT_EQ(lines[0].level, 300u);
    EXPECT_EQ(lines[1].text, "Remoting is not implemented yet.");
    EXPECT_EQ(lines[1].level, 500u);
    loader.Unload();
    ExpectNothingLoaded(loader);
}

TEST_F(LoaderTest, DoubleInitKeepsTheFirstLoadAndReloadWorksAfterUnload)
{
    ServiceManagerLoader loader;
    ASSERT_EQ(loader.Init(&locator, options, settings), 0);
    IBrennObject* root = GetCurrentRoot();
    tracer.recorder.Clear();

    EXPECT_EQ(loader.Init(&locator, options, settings), pyx::eAlreadyDone);
    EXPECT_EQ(GetCurrentRoot(), root);
    EXPECT_EQ(probe.created, 1);
    EXPECT_EQ(probe.destroyed, 0);
    EXPECT_TRUE(PyxToBrennTracer::Instance().HoldsTracer());
    EXPECT_TRUE(tracer.recorder.Contains("aildr\t"));
    EXPECT_TRUE(tracer.recorder.Contains("Service manager is already loaded"));
    EXPECT_THROW(loader.Load(&locator, options, settings), pyx::CheckResultFailedException);

    loader.Unload();
    ExpectNothingLoaded(loader);
    ASSERT_EQ(loader.Init(&locator, options, settings), 0);
    EXPECT_EQ(probe.created, 2);
    EXPECT_NE(GetCurrentRoot(), nullptr);
    loader.Unload();
    ExpectNothingLoaded(loader);
}

TEST_F(LoaderTest, DestructionUndoesALoadLeftInPlace)
{
    {
        ServiceManagerLoader loader;
        // Load without Init: a failure leaves what it reached for the
        // destructor.
        probe.createServiceManagerResult = pyx::eInvalidArgument;
        EXPECT_THROW(loader.Load(&locator, options, settings), brixel::helpers::Exception);
        EXPECT_TRUE(loader.IsLoaded());
        EXPECT_NE(GetCurrentRoot(), nullptr);
    }
    EXPECT_EQ(GetCurrentRoot(), nullptr);
    EXPECT_FALSE(PyxToBrennTracer::Instance().HoldsTracer());
    EXPECT_FALSE(IsLoaded(CorePath()));
    EXPECT_FALSE(IsLoaded(BRIXEL_FAKE_SERVICE_MANAGER));
}

TEST(LoaderExceptions, DescriptionsAndCopies)
{
    using brixel::helpers::Exception;
    using brixel::helpers::NamedObjectError;
    const auto narrow = [](const pyx::string16_t& text) {
        return std::string(text.begin(), text.end());
    };

    const Exception plain(u"Failed to create ServiceManager");
    EXPECT_STREQ(plain.what(), "Exception");
    EXPECT_EQ(static_cast<uint32_t>(plain.GetCode()), 0x8000004Bu);
    EXPECT_EQ(
        narrow(plain.GetDescription()).rfind("\"Failed to create ServiceManager\" : failed, ", 0),
        0u);

    NamedObjectError named(u"Failed to open module", ToPyx("/p/brixel.so"));
    named << pyx::detail::ErrorResult(pyx::eModuleNotFound);
    EXPECT_STREQ(named.what(), "NamedObjectError");
    const std::string description = narrow(named.GetDescription());
    EXPECT_EQ(description.rfind("\"Failed to open module\" '/p/brixel.so': failed, ", 0), 0u)
        << description;
    EXPECT_NE(description.find("(0x80010112)"), std::string::npos) << description;

    const std::unique_ptr<pyx::Exception> copy(named.Clone());
    ASSERT_NE(dynamic_cast<NamedObjectError*>(copy.get()), nullptr);
    EXPECT_EQ(narrow(copy->GetDescription()), description);
    EXPECT_THROW(named.Rethrow(), NamedObjectError);
    try {
        plain.Rethrow();
    } catch (const pyx::ResultCodeException& e) {
        EXPECT_STREQ(e.what(), "Exception");
    }
}

} // namespace
