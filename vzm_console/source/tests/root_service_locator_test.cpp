#include "root_service_locator.h"
#include "tests/host_test_support.h"

#include <pyx/exceptions.h>
#include <pyx/ienvironment.h>
#include <pyx/iserviceregistry.h>
#include <testsupport/fake_locator.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using framework::services::RootServiceLocator;
using hosttest::S16;
using hosttest::U8;
using TestService = hosttest::AnyInterfaceService;

void* const kSentinel = reinterpret_cast<void*>(0x1234);

class RootServiceLocatorTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(probe.ok()); }

    pyx::objptr_t<RootServiceLocator> Make(uint32_t level, const std::string& path)
    {
        settings.traceLevel = level;
        settings.traceFilePath = S16(path);
        return pyx::objptr_t<RootServiceLocator>(new RootServiceLocator(settings));
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::recursive_mutex> lock(probe->mutex);
        return probe->events;
    }
    // The object answered, released at once; the sentinel when *out was not
    // touched.
    static void* Ask(pyx::IServiceLocator* locator, pyx::iid_t iid, uint32_t id,
                     pyx::result_t expected)
    {
        void* out = kSentinel;
        EXPECT_EQ(expected, locator->GetInterface(iid, id, &out));
        if (PYX_SUCCEEDED(expected) && out && out != kSentinel)
            static_cast<pyx::IObject*>(out)->Release();
        return out;
    }

    hosttest::ScopedEnvironmentService environment;
    hosttest::FakeProbe probe;
    testsupport::TempFolder temp;
    framework::services::BaseServicesSettings settings = hosttest::FakeModuleSettings();
};

TEST_F(RootServiceLocatorTest, RoutesLookupsToItsMembersInOrder)
{
    auto root = Make(0, "");
    pyx::IServiceLocator* locator = root->GetServiceLocator();

    void* self = kSentinel;
    EXPECT_EQ(0, root->QueryInterface(pyx::IServiceLocator::IID, &self));
    EXPECT_EQ(static_cast<void*>(locator), self);
    root->Release();
    self = kSentinel;
    EXPECT_EQ(pyx::eInterfaceNotSupported, root->QueryInterface(pyx::IServiceRegistry::IID, &self));
    EXPECT_EQ(kSentinel, self);

    void* registry = Ask(locator, pyx::IServiceRegistry::IID, 0, 0);
    void* registryLocator = Ask(locator, pyx::IServiceLocator::IID, 0, 0);
    EXPECT_NE(nullptr, registry);
    EXPECT_NE(static_cast<void*>(locator), registryLocator); // the registry's own side
    EXPECT_NE(nullptr, Ask(locator, pyx::IServiceLocatorRegistry::IID, 0, 0));
    EXPECT_NE(nullptr, Ask(locator, pyx::IEnvironment::IID, 0, 0));
    EXPECT_NE(nullptr, Ask(locator, pyx::IEnvironment::IID, 5, 0)); // any service id
    EXPECT_NE(nullptr, Ask(locator, pyx::IAllocator::IID, 0, 0));
    EXPECT_EQ(nullptr, Ask(locator, pyx::ITracer::IID, 0, pyx::eInterfaceNotSupported));
    EXPECT_EQ(nullptr, Ask(locator, 0x0BADBEEFu, 0, pyx::eInterfaceNotSupported));

    // Registered services answer before the added locators.
    TestService registered;
    TestService located;
    testsupport::FakeLocator extra;
    extra.Serve(0x55, &located);
    extra.Serve(0x66, &located);
    auto* services = static_cast<pyx::IServiceRegistry*>(registry);
    const pyx::iid_t iids[] = {0x55};
    ASSERT_EQ(0, services->RegisterService(0x55, iids, iids + 1, &registered));
    pyx::objptr_t<pyx::IServiceLocatorRegistry> locators;
    ASSERT_EQ(0, locator->GetInterface(pyx::IServiceLocatorRegistry::IID, 0,
                                       reinterpret_cast<void**>(locators.Ref().get())));
    ASSERT_EQ(0, locators->AddLocator(&extra));
    EXPECT_EQ(static_cast<void*>(&registered), Ask(locator, 0x55, 0, 0));
    EXPECT_EQ(static_cast<void*>(&located), Ask(locator, 0x66, 0, 0));

    ASSERT_EQ(pyx::sFalse, root->Start());
    EXPECT_NE(nullptr, root->GetTracer());
    EXPECT_EQ(static_cast<void*>(root->GetTracer()), Ask(locator, pyx::ITracer::IID, 9, 0));

    locators.reset();
    root->ReleaseMembers();
    EXPECT_EQ(nullptr, root->GetTracer());
    for (pyx::iid_t iid : {pyx::ITracer::IID, pyx::IAllocator::IID, pyx::IServiceRegistry::IID,
                           pyx::IEnvironment::IID, pyx::iid_t{0x66}})
        EXPECT_EQ(nullptr, Ask(locator, iid, 0, pyx::eInterfaceNotSupported));
    EXPECT_EQ(1u, extra.RefCount());
    extra.Withdraw(0x55);
    extra.Withdraw(0x66);
}

TEST_F(RootServiceLocatorTest, ConstructionFailuresLeaveNothingLoaded)
{
    settings.tracerModulePath = S16("/nonexistent/probe_services.so");
    try {
        RootServiceLocator locator(settings);
        FAIL() << "no exception";
    } catch (const pyx::CheckResultFailedException& e) {
        EXPECT_EQ(pyx::eModuleNotFound, e.GetCode());
    }

    // No environment service: the environment subsystem cannot be made and
    // the module that was loaded is freed again.
    framework::services::ReleaseEnvironmentService();
    settings.tracerModulePath = S16(VZM_FAKE_SERVICE_MANAGER_MODULE);
    EXPECT_THROW(RootServiceLocator locator(settings), std::exception);
    EXPECT_EQ(nullptr, win32::FindLoadedModule(VZM_FAKE_SERVICE_MANAGER_MODULE, false));
}

TEST_F(RootServiceLocatorTest, LevelZeroOrNoPathConfiguresNoChannel)
{
    auto quiet = Make(0, "/var/log/vzm/trace.log");
    EXPECT_EQ(pyx::sFalse, quiet->Start());
    EXPECT_NE(nullptr, quiet->GetTracer());
    EXPECT_TRUE(Events().empty());
    quiet->ReleaseMembers();

    auto pathless = Make(5, "");
    EXPECT_EQ(0, pathless->Start());
    EXPECT_TRUE(Events().empty()); // not even the level
    pathless->ReleaseMembers();
}

TEST_F(RootServiceLocatorTest, TraceFileGoesThroughTheFormattingChannel)
{
    struct Case
    {
        const char* path;
        const char* channel;
    } cases[] = {
        {"/var/log/vzm/trace.log", "file-channel folder=/var/log/vzm name=trace.log"},
        {"trace.log", "file-channel folder= name=trace.log"},
        {"C:\\logs/sub\\trace.log", "file-channel folder=C:\\logs/sub name=trace.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        probe->Reset();
        auto root = Make(700, c.path);
        EXPECT_EQ(0, root->Start());
        const std::vector<std::string> expected = {std::string(c.channel) +
                                                       " 0 1073741824 100 1073741824 0",
                                                   "inner-channel", "outer-channel", "level 700"};
        EXPECT_EQ(expected, Events());
        root->ReleaseMembers();
    }
}

TEST_F(RootServiceLocatorTest, RefusedFileFallsBackToAFreshTemporaryFile)
{
    testsupport::ScopedEnv tmpdir("TMPDIR", temp.Path());
    probe->refuseFileChannels = 1;
    auto root = Make(500, "/nonexistent/trace.log");
    EXPECT_EQ(0, root->Start());

    const std::vector<std::string> events = Events();
    ASSERT_EQ(5u, events.size());
    const std::string prefix = "file-channel folder=" + temp.Path() + " name=vzm";
    ASSERT_EQ(0u, events[1].find(prefix)) << events[1];
    const std::string name = events[1].substr(prefix.size() - 3, 3 + 36);
    EXPECT_EQ("level 500", events[4]);
    EXPECT_TRUE(probe->Traced("300|"));
    EXPECT_TRUE(probe->Traced("Failed to create file channel for: /nonexistent/trace.log"));

    struct stat status;
    ASSERT_EQ(0, ::stat((temp.Path() + "/" + name).c_str(), &status)) << name;
    EXPECT_EQ(0, status.st_size);
    EXPECT_EQ(0600u, status.st_mode & 0777u);
    root->ReleaseMembers();
}

TEST_F(RootServiceLocatorTest, FailedTraceSetUpIsTracedAndReturned)
{
    testsupport::ScopedEnv tmpdir("TMPDIR", temp.Path());
    struct Case
    {
        const char* name;
        void (*arrange)(fixtures::FakeProbeControl&);
        pyx::result_t result;
        const char* traced;
    } cases[] = {
        {"both files refused", [](fixtures::FakeProbeControl& c) { c.refuseFileChannels = 2; },
         pyx::ePathNotFound, "Failed to create file channel for: "},
        {"no configurator", [](fixtures::FakeProbeControl& c) { c.noConfigurator = true; },
         pyx::eInterfaceNotSupported, "No trace configurator has been found"},
        {"formatting lacks the channel",
         [](fixtures::FakeProbeControl& c) { c.refuseFormattingQuery = true; },
         pyx::eInterfaceNotSupported, "CheckResultFailedException"},
        {"inner channel refused",
         [](fixtures::FakeProbeControl& c) { c.refuseInnerChannel = true; }, pyx::eInvalidArgument,
         "Failed to set TracesChannel to formatingChannelConfig"},
        {"outer channel refused",
         [](fixtures::FakeProbeControl& c) { c.refuseOuterChannel = true; }, pyx::eInvalidArgument,
         "Failed to set TracesChannel to current trace configurator"},
        {"level refused",
         [](fixtures::FakeProbeControl& c) { c.setLevelResult = pyx::eAccessDenied; },
         pyx::eAccessDenied, "Failed to set the trace level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe->Reset();
        c.arrange(*probe);
        auto root = Make(500, "/var/log/vzm/trace.log");
        EXPECT_EQ(c.result, root->Start());
        EXPECT_NE(nullptr, root->GetTracer()); // the tracer stays
        EXPECT_TRUE(probe->Traced(c.traced));
        root->ReleaseMembers();
    }
}

TEST_F(RootServiceLocatorTest, TemporaryFolderOverTheLimitFailsTheFallback)
{
    testsupport::ScopedEnv tmpdir("TMPDIR", temp.Path() + "/" + std::string(260, 'd'));
    probe->refuseFileChannels = 1;
    auto root = Make(500, "/nonexistent/trace.log");
    EXPECT_EQ(pyx::eBufferTooSmall, root->Start());
    root->ReleaseMembers();
}

TEST_F(RootServiceLocatorTest, MissingTracerEscapesStart)
{
    probe->refuseTracer = true;
    auto root = Make(500, "/var/log/vzm/trace.log");
    EXPECT_THROW(root->Start(), pyx::CheckFailedException);
    EXPECT_EQ(nullptr, root->GetTracer());
    root->ReleaseMembers();
}

TEST_F(RootServiceLocatorTest, SetTraceFileIgnoresTheConfiguredPath)
{
    auto root = Make(500, "/var/log/vzm/trace.log");
    ASSERT_EQ(0, root->Start());
    probe->Reset();
    EXPECT_EQ(0, root->SetTraceFile(u"/var/log/vzm/trace.log"));
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(0, root->SetTraceFile(u"/var/log/other.log"));
    ASSERT_FALSE(Events().empty());
    EXPECT_EQ(0u, Events()[0].find("file-channel folder=/var/log name=other.log"));
    probe->Reset();
    EXPECT_EQ(0, root->SetTraceFile(u"/var/log/vzm/trace.log"));
    EXPECT_TRUE(Events().empty());
    root->ReleaseMembers();
}

// --- temporary trace file names -------------------------------------------------------

TEST(TraceFileNameTest, GuidTextFollowsTheBytesInMemoryOrder)
{
    const uint8_t bytes[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                               0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(S16("78563412-BC9A-F0DE-0123-456789ABCDEF"),
              framework::services::detail::GuidText(bytes));
}

TEST(TraceFileNameTest, SplitsAtTheLastSeparator)
{
    const char* cases[][3] = {
        {"C:\\logs/sub\\trace.log", "C:\\logs/sub", "trace.log"},
        {"trace.log", "", "trace.log"},
        {"/var/log/", "/var/log", ""},
        {"/trace", "", "trace"},
    };
    for (const auto& c : cases) {
        pyx::string16_t folder(u"x"), file(u"y");
        framework::services::detail::SplitTracePath(S16(c[0]), folder, file);
        EXPECT_EQ(c[1], U8(folder)) << c[0];
        EXPECT_EQ(c[2], U8(file)) << c[0];
    }
}

TEST(TraceFileNameTest, UniqueTempPathNeedsAPlainShortFolder)
{
    testsupport::TempFolder temp;
    const std::string file = temp.Path() + "/file";
    const std::string link = temp.Path() + "/link";
    ASSERT_EQ(0, ::close(::creat(file.c_str(), 0600)));
    ASSERT_EQ(0, ::symlink(temp.Path().c_str(), link.c_str()));

    struct Case
    {
        std::string folder;
        pyx::result_t result;
    } cases[] = {
        {temp.Path(), 0},
        {temp.Path() + "/", 0},
        {temp.Path() + "/missing", pyx::ePathNotFound},
        {file, pyx::ePathNotFound},
        {link, pyx::ePathNotFound},
        {link + "/", pyx::ePathNotFound},
        {temp.Path() + "/" + std::string(261, 'x'), pyx::eBufferTooSmall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        pyx::string16_t path = S16(c.folder);
        EXPECT_EQ(c.result, framework::services::MakeUniqueTempPath(path));
        if (c.result == 0) {
            EXPECT_EQ(temp.Path() + "/vzm", U8(path).substr(0, temp.Path().size() + 4));
            EXPECT_EQ(temp.Path().size() + 4 + 36, path.size());
        }
    }

    testsupport::ScopedEnv tmpdir("TMPDIR", temp.Path());
    pyx::string16_t first, second;
    ASSERT_EQ(0, framework::services::CreateTraceFile(first));
    ASSERT_EQ(0, framework::services::CreateTraceFile(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(0, ::access(U8(first).c_str(), F_OK));
}

} // namespace
