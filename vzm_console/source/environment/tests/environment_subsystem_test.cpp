#include "environment/environment_subsystem.h"
#include "service_registries.h"
#include "tests/host_test_support.h"

#include <pyx/contracts.h>

#include <pyx/iserviceregistry.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include <unistd.h>

extern char** environ;

namespace {

using framework::services::EnvironmentSubsystem;
using framework::services::EnvironmentSubsystemObject;
using hosttest::S16;
using hosttest::U8;

// An environment entry that starts with "=" (setenv cannot make one); taken
// out of the block again by hand, since unsetenv cannot name it.
class EmptyNamedEntry
{
public:
    EmptyNamedEntry() { m_added = ::putenv(m_entry) == 0; }
    ~EmptyNamedEntry()
    {
        char** out = environ;
        for (char** in = environ; *in; ++in)
            if (*in != m_entry)
                *out++ = *in;
        *out = nullptr;
    }
    bool added() const { return m_added; }

private:
    char m_entry[16] = "=C:=C:\\dir";
    bool m_added = false;
};

class EnvironmentSubsystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::unsetenv("data");
        environment.service->dataFolder = u"/var/lib/vzm";
        environment.service->language = "de";
        locator.Serve(pyx::ITracer::IID, &tracer);
    }
    void TearDown() override { locator.Withdraw(pyx::ITracer::IID); }

    pyx::objptr_t<EnvironmentSubsystemObject> Make()
    {
        EnvironmentSubsystemObject* created = nullptr;
        EXPECT_EQ(0, pyx::CreateSimpleObject<EnvironmentSubsystem>(nullptr, &created, &locator));
        pyx::objptr_t<EnvironmentSubsystemObject> subsystem;
        subsystem.Attach(created);
        return subsystem;
    }
    static std::pair<pyx::result_t, std::string> Expand(pyx::IEnvironment* environment,
                                                        const char* text)
    {
        pyx::string16_t out(u"untouched");
        const pyx::string16_t input = text ? S16(text) : pyx::string16_t();
        const pyx::result_t result =
            environment->ExpandEnvironmentVars(text ? input.c_str() : nullptr, &out);
        return {result, U8(out)};
    }
    bool AnyTraceContains(const std::string& part) const { return tracer.Contains(part); }

    hosttest::ScopedEnvironmentService environment;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    testsupport::ScopedEnv alpha{"VZM_TEST_ALPHA", "alpha"};
    testsupport::ScopedEnv percent{"VZM_TEST_PERCENT", "50%"};
    testsupport::ScopedEnv a{"a", "A"};
    testsupport::ScopedEnv processData{"Data", "/from/the/process"};
    testsupport::ScopedEnv processLanguage{"Localization", "xx"};
};

TEST_F(EnvironmentSubsystemTest, ExpandsReferencesFromTheTable)
{
    auto subsystem = Make();
    struct Case
    {
        const char* text;
        pyx::result_t result;
        const char* out;
    } cases[] = {
        {"%Data%\\cache", 0, "/var/lib/vzm\\cache"}, // the service's folder wins
        {"%data%", 0, "%data%"},                     // names are case-sensitive
        {"%Localization%", 0, "de"},
        {"%VZM_TEST_ALPHA%-%VZM_TEST_ALPHA%", 0, "alpha-alpha"},
        {"x%VZM_TEST_PERCENT%y", 0, "x50%y"}, // values are not scanned again
        {"%VZM_NOT_DEFINED_ANYWHERE%", 0, "%VZM_NOT_DEFINED_ANYWHERE%"},
        {"%%", 0, "%%"},
        {"no references", 0, "no references"},
        {"", 0, ""},
        {nullptr, 0, ""},
        {"100%", pyx::eNotFound, "untouched"},
        {"%a%b%", pyx::eNotFound, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const auto answer = Expand(subsystem.get(), c.text);
        EXPECT_EQ(c.result, answer.first);
        EXPECT_EQ(c.out, answer.second);
    }
    EXPECT_TRUE(AnyTraceContains("UI\tUI\tEnvironmentSubsystem: invalid format \"100%\""));
    EXPECT_TRUE(AnyTraceContains("EnvironmentSubsystem: invalid format \"%a%b%\""));
}

TEST_F(EnvironmentSubsystemTest, BiosUuidComesFromTheEnvironmentAsWritten)
{
    testsupport::ScopedEnv uuid("BIOS-UUID", "{4211aabb-0000-1111-2222-333344445555}");
    auto subsystem = Make();
    EXPECT_EQ(Expand(subsystem.get(), "%BIOS-UUID%").second,
              "{4211aabb-0000-1111-2222-333344445555}");
}

TEST_F(EnvironmentSubsystemTest, EmptyNamedEntryAnswersTwoPercentSigns)
{
    EmptyNamedEntry entry;
    if (!entry.added())
        GTEST_SKIP() << "the C library refuses an entry that starts with '='";
    auto subsystem = Make();
    EXPECT_EQ(std::make_pair(pyx::sOK, std::string("[C:=C:\\dir]")),
              Expand(subsystem.get(), "[%%]"));
}

TEST_F(EnvironmentSubsystemTest, TracesNamesButNeverValues)
{
    testsupport::ScopedEnv secret("VZM_TEST_SECRET", "hunter2");
    testsupport::ScopedEnv broken("VZM_TEST_BROKEN", "\xff\xfe-opaque-token");
    auto subsystem = Make();

    // The broken entry is skipped, the rest is there.
    EXPECT_EQ("%VZM_TEST_BROKEN%", Expand(subsystem.get(), "%VZM_TEST_BROKEN%").second);
    EXPECT_EQ("hunter2", Expand(subsystem.get(), "%VZM_TEST_SECRET%").second);
    EXPECT_TRUE(AnyTraceContains("EnvironmentSubsystem: skipped variable \"VZM_TEST_BROKEN\""));
    EXPECT_TRUE(AnyTraceContains("UI\tUI\tEnvironmentSubsystem: add variable \"VZM_TEST_SECRET\""));
    EXPECT_TRUE(AnyTraceContains("EnvironmentSubsystem: for variable \"%VZM_TEST_SECRET%\""));
    EXPECT_FALSE(AnyTraceContains("hunter2"));
    EXPECT_FALSE(AnyTraceContains("opaque-token"));
}

TEST_F(EnvironmentSubsystemTest, AnswersOnlyTheEnvironmentInterface)
{
    auto subsystem = Make();
    pyx::IServiceLocator* locatorSide = subsystem.get();
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(pyx::eInterfaceNotSupported,
              locatorSide->GetInterface(pyx::IServiceRegistry::IID, 0, &out));
    EXPECT_EQ(nullptr, out);
    for (uint32_t serviceId : {0u, 7u}) {
        ASSERT_EQ(0, locatorSide->GetInterface(pyx::IEnvironment::IID, serviceId, &out));
        EXPECT_EQ(static_cast<pyx::IEnvironment*>(subsystem.get()), out);
        static_cast<pyx::IObject*>(out)->Release();
    }
    struct Case
    {
        pyx::iid_t iid;
        void* expected;
    } cases[] = {
        {0, static_cast<pyx::IServiceLocator*>(subsystem.get())},
        {pyx::IServiceLocator::IID, static_cast<pyx::IServiceLocator*>(subsystem.get())},
        {pyx::IEnvironment::IID, static_cast<pyx::IEnvironment*>(subsystem.get())},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, subsystem->QueryInterface(c.iid, &out));
        EXPECT_EQ(c.expected, out);
        static_cast<pyx::IObject*>(out)->Release();
    }
    EXPECT_EQ(pyx::eInterfaceNotSupported, subsystem->QueryInterface(pyx::ITracer::IID, &out));
    EXPECT_EQ(nullptr, out);
}

TEST_F(EnvironmentSubsystemTest, ExpandsFromManyThreadsAtOnce)
{
    auto subsystem = Make();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                if (Expand(subsystem.get(), "%VZM_TEST_ALPHA%/%Data%").second !=
                    "alpha//var/lib/vzm")
                    ++wrong;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
}

TEST(EnvironmentSubsystemCreationTest, NeedsTheEnvironmentService)
{
    framework::services::ReleaseEnvironmentService();
    EnvironmentSubsystemObject* created = nullptr;
    EXPECT_TRUE(PYX_FAILED(pyx::CreateSimpleObject<EnvironmentSubsystem>(nullptr, &created)));
    EXPECT_EQ(nullptr, created);
    try {
        pyx::objptr_t<EnvironmentSubsystemObject> object;
        object.Attach(new EnvironmentSubsystemObject());
        FAIL() << "no exception";
    } catch (
        const code_contracts::NullPointerException<code_contracts::RequireViolationException>& e) {
        EXPECT_STREQ("GetEnvironmentService()", e.GetSourceInfo().expression);
        EXPECT_EQ("unexpected null pointer", e.GetDescription());
    }
}

} // namespace
