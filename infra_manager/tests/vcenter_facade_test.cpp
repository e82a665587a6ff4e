// The direct vCenter facade against the connector stand-in, with the real
// object-information updater over the real inventory store, a recording
// events controller and the manual clock.
#include "vcenter_facade_impl.h"

#include "facade_test_support.h"

#include <testsupport/inventory_fixture.h>
#include <testsupport/temp_env.h>
#include <vcenter_connector/vcenter_connector.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using pyx::objptr_t;
using pyx::types::string8_t;
using vcenter_connector::Call;
using vzm::vcenter::facade::ICustomFieldsManager;
using vzm::vcenter::facade::IFacadeEventsController;
using vzm::vcenter::facade::IVcFacade;
using vzm::vcenter::facade::IVcFacadeConstruct;
using vzm::vcenter::facade::IVcFacadeSettings;
using vzm::vcenter::facade::VCenterFacade;
using vzm::vcenter::facade::VcFacadeSettings;
using Strings = std::vector<std::string>;
using Facade = pyx::Object<VCenterFacade, pyx::LocatorObjectFactory>;

// Goes into both the connector's fixture file and the facade's settings. TearDown searches the
// trace for it, so any step that traces the password in clear fails the test that caused it.
constexpr const char* kPassword = "s3cret";
constexpr uint64_t kSecond = facadetest::ManualClock::kSecond;

// Built from pointer and length, so text with a zero byte inside keeps its tail.
std::string S(const string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

// Polls about every 5 ms: 5000 ms gives 1000 rounds, then one last look after the final sleep. The
// limit counts rounds and not elapsed time, so a slow condition stretches it. A value of ms below
// 5 gives a single check with no sleep.
bool WaitFor(const std::function<bool()>& condition, int ms = 5000)
{
    for (int i = 0; i < ms / 5; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Keeps every report as a line.
class RecordingController final : public IFacadeEventsController
{
public:
    // Counting is all this does: reaching zero frees nothing, because the fixture holds the
    // controller as a plain member that has to outlive the facade using it.
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t, void**) override
    {
        return pyx::eInterfaceNotSupported;
    }
    // One line per call: the kind, a blank, the name, and " ignore" when the flag is set. Kind 1
    // with vc.example and no flag gives "1 vc.example".
    pyx::result_t SetContext(int32_t kind, const string8_t& name, bool ignore) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_contexts.push_back(std::to_string(kind) + " " + S(name) + (ignore ? " ignore" : ""));
        return pyx::sOK;
    }
    pyx::result_t ReportConnected() override { return Add("connected"); }
    pyx::result_t ReportDisconnected() override { return Add("disconnected"); }
    // A negative code is cast to unsigned first, so that it prints as its bit pattern. The text
    // needs 17 bytes with the closing zero, well within the 32.
    pyx::result_t ReportError(int32_t error) override
    {
        char text[32];
        std::snprintf(text, sizeof(text), "error 0x%08X", static_cast<uint32_t>(error));
        return Add(text);
    }
    // This report and the next leave no line in Reports(); the caller just gets eNotImplemented.
    pyx::result_t ReportConnectionError(int32_t, bool) override { return pyx::eNotImplemented; }
    pyx::result_t ReportCertificateError(int32_t, bool) override { return pyx::eNotImplemented; }

    // Returns a copy taken under the lock, since the facade's connection thread can add lines
    // while the test compares.
    Strings Reports() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }
    Strings Contexts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_contexts;
    }

private:
    pyx::result_t Add(const char* report)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back(report);
        return pyx::sOK;
    }
    pyx::detail::RefCount m_refs;
    // Guards both lists; mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    Strings m_reports, m_contexts;
};

class VCenterFacadeTest : public ::testing::Test
{
protected:
    // The fixture files are written before the connector is made on their folder, and the services
    // are in the locator before a test creates a facade, which is handed that locator at creation.
    void SetUp() override
    {
        WriteFixture("UUID-1", "UUID-1");
        ASSERT_EQ(inventory_test::CreateInventoryManager(&services.locator, manager), pyx::sOK);
        services.locator.Serve(vzm::inventory::IInventoryManager::IID, manager.get());
        services.locator.Serve(IFacadeEventsController::IID, &controller);
        ASSERT_EQ(vcenter_connector::CreateConnector(&services.locator, folder.Path().c_str(),
                                                     connector.Ref()),
                  pyx::sOK);
        // Control and connector are two interfaces of one object: what a test scripts or counts
        // through control concerns the calls the facade makes through the connector.
        ASSERT_EQ(
            connector->QueryInterface(vcenter_connector::IConnectorControl::IID, control.Ref()),
            pyx::sOK);
        services.locator.Serve(vzm::vcenter::IVcConnector::IID, connector.get());
    }
    void TearDown() override
    {
        // The facade goes first because its release ends the connection thread and still calls the
        // controller and the connector. Withdrawing them earlier would take services away from a
        // running object.
        facade.reset();
        // The draw function is set for the whole process and not per facade, so one left behind by
        // a test would shape the delays of the next.
        vzm::vcenter::facade::SetReconnectDraw(nullptr);
        services.locator.Withdraw(vzm::vcenter::IVcConnector::IID);
        services.locator.Withdraw(IFacadeEventsController::IID);
        services.locator.Withdraw(vzm::inventory::IInventoryManager::IID);
        control.reset();
        connector.reset();
        manager.reset();
        // Checked after the releases, so that lines traced while the facade shuts down are
        // searched too.
        EXPECT_FALSE(services.tracer.Contains(kPassword)) << "a password reached the trace";
    }

    // The vCenter's own uuid, and the one its root record carries.
    void WriteFixture(const std::string& uuid, const std::string& rootUuid)
    {
        // Tests call this again between two facades, to let the same folder answer as another
        // vCenter while the stored objects stay as they were.
        testsupport::WriteFile(folder / "vcenter.txt", "address=vc.example\nuser=admin\npassword=" +
                                                           std::string(kPassword) +
                                                           "\nuuid=" + uuid + "\n");
        // A small tree: vc over group-d1 over dc-1, which splits into the host side (group-h1,
        // domain-c1, host-1, resgroup-1) and the VM side (group-v1, vm-1, vm-2). That makes ten
        // records, the figure to keep in mind when a test compares StoredObjects().
        testsupport::WriteFile(folder / "objects.txt",
                               "vcenter vc uuid=" + rootUuid +
                                   "\n"
                                   "folder group-d1 parent=vc\n"
                                   "datacenter dc-1 parent=group-d1 hostFolder=group-h1\n"
                                   "folder group-h1 parent=dc-1\n"
                                   "folder group-v1 parent=dc-1\n"
                                   "cluster domain-c1 parent=group-h1\n"
                                   "host host-1 parent=domain-c1\n"
                                   "pool resgroup-1 parent=domain-c1 root=1\n"
                                   "vm vm-1 parent=group-v1 pool=resgroup-1 name=one\n"
                                   "vm vm-2 parent=group-v1 pool=resgroup-1 name=two\n");
    }

    void Create()
    {
        Facade* created = nullptr;
        ASSERT_EQ(Facade::CreateObject(&services.locator, &created), pyx::sOK);
        // Attach takes over the reference that CreateObject handed out. A later facade.reset()
        // therefore drops the last one and runs the shutdown, provided the test holds no other
        // interface pointer to the facade.
        facade.Attach(static_cast<IVcFacade*>(created));
    }
    // The user name carries a blank and a tab, which the facade must trim to "admin" before the
    // connector sees it. The uuid is a value the cached-uuid test does not expect back: that one
    // comes from the store.
    VcFacadeSettings Settings(const char* address = "vc.example") const
    {
        VcFacadeSettings settings;
        settings.address = address;
        settings.userName = " admin\t";
        settings.password = kPassword;
        settings.uuid = "ignored";
        return settings;
    }
    // The returned pointer holds its own reference. Used as a temporary, as in Construct below, it
    // lets go at the end of the statement and does not delay a later facade.reset().
    template <class I> objptr_t<I> As()
    {
        objptr_t<I> out;
        EXPECT_EQ(facade->QueryInterface(I::IID, out.Ref()), pyx::sOK);
        return out;
    }
    // Callers pass temporaries that end with the statement, so the facade has to take what it
    // needs from the settings before its Construct returns.
    pyx::result_t Construct(const VcFacadeSettings& settings)
    {
        return As<IVcFacadeConstruct>()->Construct(&settings);
    }
    // Meant for lines written by the connection thread, which may come a little later. Lines
    // traced on the caller's own thread can be checked with Contains directly.
    bool Traced(const std::string& part)
    {
        return WaitFor([&] { return services.tracer.Contains(part); });
    }
    // Waits until the connection thread waits out the reconnect delay (the
    // trace `sleeping`) for the `times`-th time and has compared the clock with the wait's start
    // at least once since the call (it is the only reader of the clock
    // here): a clock advanced afterwards counts against that wait, and
    // whatever the thread would do at the time read has been done.
    bool WaitSleeping(size_t times,
                      const std::string& sleeping = "Sleeping 10 seconds before reconnect")
    {
        // Counts matching lines since the trace was last cleared, not since this call. A test
        // waiting for its second sleep must therefore ask for 2, even if it has already waited for
        // the first.
        const auto traced = [&] {
            size_t count = 0;
            for (const auto& line : services.tracer.Lines())
                count += line.text.find(sleeping) != std::string::npos;
            return count >= times;
        };
        return WaitFor(traced) && WaitClockRead();
    }
    // Waits until the clock has been read twice since the call: the second
    // read is a comparison made with the time as it stood at the call.
    bool WaitClockRead()
    {
        // With 7 reads at the call the wait ends at 9: read 8 may belong to a step begun earlier,
        // while read 9 starts after the call.
        const uint64_t reads = clock.Reads();
        return WaitFor([&] { return clock.Reads() >= reads + 2; });
    }
    // A failed read counts as 0 objects too, so a test has to compare with a positive number to
    // prove that the store was filled.
    size_t StoredObjects()
    {
        objptr_t<vzm::inventory::IInventory> inventory;
        pyx::types::vector_t<string8_t> ids;
        if (PYX_FAILED(manager->GetFullInventory(inventory.Ref())) ||
            PYX_FAILED(inventory->GetAllMobIds(ids)))
            return 0;
        return ids.size();
    }
    // Connects a fresh facade and waits until its synchronizer has filled
    // the store.
    void ConnectAndFill()
    {
        Create();
        ASSERT_EQ(Construct(Settings()), pyx::sOK);
        ASSERT_TRUE(WaitFor([&] { return facade->GetStatus() == 0; }));
        // The status can be 0 before the synchronizer has written anything, so the commit is
        // waited for separately.
        ASSERT_TRUE(WaitFor([&] { return control->Commits() >= 1; }));
    }

    // Members are destroyed in reverse order, so the folder and the clock outlive the connector
    // and the facade declared below them.
    testsupport::TempFolder folder;
    facadetest::ManualClock clock;
    inventory_test::Services services;
    RecordingController controller;
    objptr_t<vzm::inventory::IInventoryManager> manager;
    objptr_t<vzm::vcenter::IVcConnector> connector;
    objptr_t<vcenter_connector::IConnectorControl> control;
    objptr_t<IVcFacade> facade;
};

TEST(ReconnectSeconds, OnlyNonNegativeDecimalsWithinRange)
{
    // Both sides of the upper limit are covered: 2147483647 is the largest int32_t and is
    // accepted, one more is refused, and the twenty-digit text is too large even for 64 bits. A
    // leading plus is fine, a leading blank is not.
    const struct
    {
        const char* text;
        bool accepted;
        int32_t seconds;
    } cases[] = {
        {"5", true, 5},
        {"+7", true, 7},
        {"0", true, 0},
        {"2147483647", true, INT32_MAX},
        {"5x", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {" 5", false, 0},
        {"-5", false, 0},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at -1, which no accepted case expects, so the "0" case passes only if the parser
        // really stores its result.
        int32_t seconds = -1;
        std::string error;
        EXPECT_EQ(vzm::vcenter::facade::ParseReconnectSeconds(c.text, seconds, error), c.accepted);
        // For refused text the number is not looked at; what counts is that a reason is given,
        // since the facade puts it into its trace.
        if (c.accepted)
            EXPECT_EQ(seconds, c.seconds);
        else
            EXPECT_FALSE(error.empty());
    }
}

TEST_F(VCenterFacadeTest, EnvironmentSetsTheDelaysOrIsRefused)
{
    {
        // Both variables exist just while the facade is created. The 5-second delay still holds at
        // Construct further down, so the values are read at creation and kept.
        testsupport::ScopedEnv reconnect("VCENTER_RECONNECT", "5");
        testsupport::ScopedEnv random("VCENTER_RECONNECT_RANDOM", "-5");
        Create();
    }
    EXPECT_TRUE(services.tracer.Contains("[infra_manager] set reconnect to 5 secs."));
    EXPECT_TRUE(services.tracer.Contains(
        "[infra_manager] can't set reconnect timeout random: a negative delay"));

    // The accepted interval spaces the attempts after a failure.
    control->FailCall(Call::Connect, pyx::eAccessDenied);
    ASSERT_EQ(Construct(Settings()), pyx::sOK);
    // The delay is exactly 5 seconds: the refused random part adds nothing to the interval.
    EXPECT_TRUE(Traced("Sleeping 5 seconds before reconnect"));

    // Released before the trace is cleared, as its connection thread could otherwise add lines to
    // the fresh trace.
    facade.reset();
    services.tracer.Clear();
    {
        // Trailing text makes the whole value invalid; the leading 5 is not taken on its own.
        testsupport::ScopedEnv reconnect("VCENTER_RECONNECT", "5x");
        Create();
    }
    EXPECT_TRUE(services.tracer.Contains("[infra_manager] can't set reconnect timeout: "));
}

TEST_F(VCenterFacadeTest, FirstConnectionAtOnceTheNextAfterTheDelay)
{
    // The code stays in force for the following connects until FailCall replaces it with 0, so the
    // second attempt fails as well.
    control->FailCall(Call::Connect, pyx::eAccessDenied);
    Create();
    ASSERT_EQ(Construct(Settings()), pyx::sOK);
    ASSERT_TRUE(WaitFor([&] { return facade->GetStatus() == pyx::eAccessDenied; }));
    EXPECT_EQ(control->CallCount(Call::Connect), 1u) << "the first connection comes at once";
    ASSERT_TRUE(WaitSleeping(1));

    // The connection must stay away at 9 s and come at 10 s, which pins the delay from both sides.
    clock.Advance(9 * kSecond);
    // Without this wait the count below could be read before the thread has looked at the new
    // time, and would prove nothing.
    ASSERT_TRUE(WaitClockRead());
    EXPECT_EQ(control->CallCount(Call::Connect), 1u);
    clock.Advance(kSecond);
    ASSERT_TRUE(WaitFor([&] { return control->CallCount(Call::Connect) == 2; }));

    // Same code again: reported once. Then a success, reported once.
    control->FailCall(Call::Connect, 0);
    // The second sleep line means that the second attempt has failed too and its wait has begun,
    // so the 10 s below count from there.
    ASSERT_TRUE(WaitSleeping(2));
    clock.Advance(10 * kSecond);
    ASSERT_TRUE(WaitFor([&] { return facade->GetStatus() == 0; }));
    // Two failed attempts with the same code give a single error line.
    EXPECT_EQ(controller.Reports(), (Strings{"error 0x80000045", "connected"}));
    vzm::vcenter::VcConnectionSettings record;
    ASSERT_EQ(control->LastSettings(record), pyx::sOK);
    EXPECT_EQ(S(record.userName), "admin") << "blanks and tabs trimmed";
    EXPECT_EQ(controller.Contexts().back(), "1 vc.example");
}

TEST_F(VCenterFacadeTest, RandomPartSpreadsTheDelay)
{
    // Static because the draw function is a lambda without captures and cannot use a local. It is
    // set back to 0 below for a run that repeats the test in one process.
    static std::atomic<int> draws{0};
    draws = 0;
    // The draw scales the random part of 20 s, rounded down: 0 adds 0 and 32767 adds 20, while
    // 16383 * 20 / 32767 is just under 10 and adds 9. On top of the 10 s interval that gives 10,
    // 30 and 19 seconds.
    vzm::vcenter::facade::SetReconnectDraw([]() -> uint32_t {
        const uint32_t values[] = {0, 32767, 16383};
        // The index stops at 2, so further draws repeat the last value instead of running past the
        // array.
        return values[std::min(draws++, 2)];
    });
    control->FailCall(Call::Connect, pyx::eAccessDenied);
    {
        testsupport::ScopedEnv random("VCENTER_RECONNECT_RANDOM", "20");
        Create();
    }
    ASSERT_EQ(Construct(Settings()), pyx::sOK);
    for (const char* delay :
         {"Sleeping 10 seconds", "Sleeping 30 seconds", "Sleeping 19 seconds"}) {
        SCOPED_TRACE(delay);
        // Each of the three texts is new to the trace, so one matching line is enough here.
        ASSERT_TRUE(WaitSleeping(1, delay));
        // 30 s ends even the longest of the three waits.
        clock.Advance(30 * kSecond);
    }
}

TEST_F(VCenterFacadeTest, CachedUuidIsComparedAtTheFirstConnectionOnly)
{
    // The store's inventory names the vCenter it came from.
    ConnectAndFill();
    // The first facade meets an empty store, which has no uuid to compare with.
    EXPECT_TRUE(services.tracer.Contains("[infra_manager] Failed get vCenter UUID"));
    EXPECT_GT(StoredObjects(), 5u);
    facade.reset();

    const struct
    {
        const char* connectedUuid;
        bool differs;
    } cases[] = {{"UUID-1", false}, {"UUID-2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connectedUuid);
        // Just the uuid given on connecting changes; the root record keeps UUID-1, the value the
        // store already holds.
        WriteFixture(c.connectedUuid, "UUID-1");
        services.tracer.Clear();
        // The connector lives through all facades of this test and its counts add up, so each case
        // compares with its own starting value.
        const uint32_t starts = control->CallCount(Call::Start);
        Create();
        ASSERT_EQ(Construct(Settings()), pyx::sOK);
        // Read without waiting: the cached uuid is traced before Construct returns.
        EXPECT_TRUE(services.tracer.Contains("[infra_manager] Cached vCenter uuid=UUID-1"));
        // The synchronisation starts before the status is set, or not at all.
        ASSERT_TRUE(WaitFor([&] { return facade->GetStatus() == 0; }));
        // A different vCenter also ends in status 0, so the status alone does not tell whether a
        // synchronizer runs; the start count does.
        EXPECT_EQ(control->CallCount(Call::Start), starts + (c.differs ? 0 : 1));
        EXPECT_EQ(services.tracer.Contains("We're connect to a different vCenter"), c.differs);
        if (c.differs) {
            // One delay later the facade connects again, now without the
            // comparison, and starts the synchronisation.
            ASSERT_TRUE(WaitSleeping(1));
            clock.Advance(10 * kSecond);
            ASSERT_TRUE(WaitFor([&] { return control->CallCount(Call::Start) == starts + 1; }));
        }
        facade.reset();
    }
}

TEST_F(VCenterFacadeTest, SynchronizerAskingForRestartReconnects)
{
    ConnectAndFill();
    const uint32_t connects = control->CallCount(Call::Connect);
    // The file in the connector's folder is the signal on which the running synchronizer asks for
    // a restart.
    testsupport::WriteFile(folder / "needs_restart", "");
    // The first connection came without a delay, so this is the first sleep in the trace.
    ASSERT_TRUE(WaitSleeping(1));
    clock.Advance(10 * kSecond);
    // One start came from ConnectAndFill; the second belongs to the reconnection.
    ASSERT_TRUE(WaitFor([&] { return control->CallCount(Call::Start) == 2; }));
    EXPECT_EQ(control->CallCount(Call::Connect), connects + 1);
    EXPECT_EQ(control->CallCount(Call::Stop), 1u) << "the old synchronizer was stopped";
    EXPECT_EQ(facade->GetStatus(), 0);
}

TEST_F(VCenterFacadeTest, SetSettingsRules)
{
    Create();
    VcFacadeSettings* none = nullptr;
    EXPECT_EQ(As<IVcFacadeSettings>()->SetSettings(none), pyx::eInvalidArgument);
    // Blanks and tabs trim to nothing, and an empty address is refused.
    EXPECT_EQ(Construct(Settings(" \t ")), pyx::eInvalidArgument);
    EXPECT_TRUE(services.tracer.Contains("[infra_manager] Empty address string."));
    // Real time, since the clock stands still. The first connection has no delay, so a thread
    // woken by the refused settings would connect within this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(control->CallCount(Call::Connect), 0u) << "the thread was not woken";

    ASSERT_EQ(Construct(Settings("  vc.example\t")), pyx::sOK);
    ASSERT_TRUE(WaitFor([&] { return facade->GetStatus() == 0; }));
    EXPECT_TRUE(
        services.tracer.Contains(" address=vc.example, certificate=, checkMode=0, locale="));

    // Blanks only while connected: disconnected at once, old settings kept,
    // and the thread reconnects with them after the delay.
    const VcFacadeSettings blank = Settings("\t");
    EXPECT_EQ(As<IVcFacadeSettings>()->SetSettings(&blank), pyx::eInvalidArgument);
    // Status 1 stands for not connected.
    EXPECT_EQ(facade->GetStatus(), 1);
    VcFacadeSettings read;
    ASSERT_EQ(As<IVcFacadeSettings>()->GetSettings(&read), pyx::sOK);
    EXPECT_EQ(S(read.address), "vc.example");
    EXPECT_EQ(S(read.userName), "admin");
    ASSERT_TRUE(WaitSleeping(1));
    clock.Advance(10 * kSecond);
    ASSERT_TRUE(WaitFor([&] { return facade->GetStatus() == 0; }));

    // New settings while connected: status 1 at once, one disconnection,
    // the new connection only after the delay.
    const uint32_t connects = control->CallCount(Call::Connect);
    // After trimming these settings equal the ones in use, and they still cause a disconnection:
    // equal settings are not skipped.
    const VcFacadeSettings next = Settings();
    EXPECT_EQ(As<IVcFacadeSettings>()->SetSettings(&next), pyx::sOK);
    EXPECT_EQ(facade->GetStatus(), 1);
    // The second sleep of this test; the refused blank settings caused the first.
    ASSERT_TRUE(WaitSleeping(2));
    EXPECT_EQ(control->CallCount(Call::Connect), connects);
    clock.Advance(10 * kSecond);
    ASSERT_TRUE(WaitFor([&] { return facade->GetStatus() == 0; }));
    // Five lines for three connections. The null settings and the blank address refused before the
    // first connection left none.
    EXPECT_EQ(controller.Reports(),
              (Strings{"connected", "disconnected", "connected", "disconnected", "connected"}));
}

TEST_F(VCenterFacadeTest, SetSettingsDoesNotWaitForAHeldConnect)
{
    // The connect stops inside the connector until the hold is lifted, which keeps the connection
    // thread in the middle of a call at a known point.
    control->HoldCall(Call::Connect, true);
    Create();
    ASSERT_EQ(Construct(Settings()), pyx::sOK);
    // Without this wait SetSettings could run before the connect has begun, and the test would
    // pass without trying its case.
    ASSERT_EQ(control->WaitUntilHeld(Call::Connect, 5000), pyx::sOK);
    // Runs on its own thread, so that the test can time the call and lift the hold itself.
    auto replaced = std::async(std::launch::async, [&] {
        const VcFacadeSettings other = Settings("other.example");
        return As<IVcFacadeSettings>()->SetSettings(&other);
    });
    // Held until after this wait: a SetSettings that waited for the connect
    // would never be ready here.
    EXPECT_EQ(replaced.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The check above is an EXPECT, so the hold is lifted even when it fails. A connect left held
    // would keep its thread from ending when the facade is released.
    control->HoldCall(Call::Connect, false);
    EXPECT_EQ(replaced.get(), pyx::sOK);
}

TEST_F(VCenterFacadeTest, InitializeHandsTheConnectorATrimmedRecord)
{
    Create();
    // Check mode 0 leaves the certificate unused, 1 uses it but ignores its errors, 2 uses it and
    // minds them. Trimming takes blanks and tabs but not line ends, so the last address stays
    // "vc.example\r\n" and is not found.
    const struct
    {
        const char* address;
        int32_t checkMode;
        pyx::result_t expected;
        bool useCertificate;
        bool ignore;
    } cases[] = {
        {"  vc.example\t", 0, pyx::sOK, false, false},
        {"vc.example", 1, pyx::sOK, true, true},
        {"vc.example", 2, pyx::sOK, true, false},
        {"vc.example\r\n", 0, pyx::eNotFound, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        VcFacadeSettings settings = Settings(c.address);
        settings.checkMode = c.checkMode;
        settings.certificate = "PEM";
        // The settings ask for type 1, yet the record is expected to carry 0: this field is not
        // passed on.
        settings.authType = 1;
        EXPECT_EQ(facade->Initialize(settings), c.expected);
        vzm::vcenter::VcConnectionSettings record;
        // The connector also keeps the record of a connection it refused, so the eNotFound case is
        // checked like the others.
        ASSERT_EQ(control->LastSettings(record), pyx::sOK);
        EXPECT_EQ(record.useCertificate, c.useCertificate);
        EXPECT_EQ(record.ignoreCertificateErrors, c.ignore);
        EXPECT_EQ(record.authType, 0);
        EXPECT_EQ(S(record.certificate), "PEM");
    }
    EXPECT_EQ(facade->Initialize(Settings(" ")), pyx::eInvalidArgument);
    // Three of the calls above returned sOK and the status is still 1: Initialize tries settings
    // out, while the lasting connection comes through Construct.
    EXPECT_EQ(facade->GetStatus(), 1) << "nothing of the facade changes";
}

TEST_F(VCenterFacadeTest, CustomFieldsNeedAConnection)
{
    Create();
    objptr_t<ICustomFieldsManager> fields;
    // The manager can be had before any connection and the same pointer works after one, so it has
    // to look for the connection at the time of a call.
    ASSERT_EQ(facade->GetCustomFieldsManager(fields.Ref()), pyx::sOK);
    EXPECT_EQ(fields->AddField(string8_t("Protection")), pyx::eInvalidState);
    EXPECT_EQ(fields->SetField(string8_t("vm-1"), 100, string8_t("on")), pyx::eInvalidState);
    // The refusal comes from the facade's side; the connector was not asked.
    EXPECT_EQ(control->CallCount(Call::AddField), 0u);

    ASSERT_EQ(Construct(Settings()), pyx::sOK);
    ASSERT_TRUE(WaitFor([&] { return facade->GetStatus() == 0; }));
    EXPECT_EQ(fields->AddField(string8_t("Protection")), pyx::sOK);
    EXPECT_EQ(fields->SetField(string8_t("vm-1"), 100, string8_t("on")), pyx::sOK);
    EXPECT_EQ(fields->AddField(string8_t("Protection")), pyx::eAlreadyDone)
        << "AddField passes the connector's code on";
    // SetField, unlike AddField, turns the connector's code into eUnspecifiedError and leaves the
    // detail to the trace.
    control->FailCall(Call::SetField, pyx::eAccessDenied);
    EXPECT_EQ(fields->SetField(string8_t("vm-1"), 100, string8_t("off")), pyx::eUnspecifiedError);
    EXPECT_TRUE(services.tracer.Contains("SetField() in customFieldsManager failed: "));
    // The failed call with "off" has left the stored "on" in place.
    EXPECT_NE(testsupport::ReadFile(folder / "custom_fields.txt").find("value vm-1 100 on"),
              std::string::npos);
}

TEST_F(VCenterFacadeTest, FailedStepsAfterTheConnectionCountAsOneCode)
{
    const Call steps[] = {Call::GetObjectSynchronizer, Call::GetCustomFieldsManager,
                          Call::GetAvailableFields, Call::Start};
    for (Call step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        control->FailCall(step, pyx::eAccessDenied);
        Create();
        ASSERT_EQ(Construct(Settings()), pyx::sOK);
        // The scripted code is eAccessDenied, but the status must show the common code. A failing
        // Connect, by contrast, leaves its own code there.
        EXPECT_TRUE(WaitFor([&] { return facade->GetStatus() == pyx::eUnspecifiedError; }));
        // Each step gets a fresh facade, whose first attempt comes without a delay, so the clock
        // need not be moved.
        facade.reset();
        control->FailCall(step, 0);
    }
}

TEST_F(VCenterFacadeTest, ReleaseDuringTheSleepIsPrompt)
{
    control->FailCall(Call::Connect, pyx::eAccessDenied);
    Create();
    ASSERT_EQ(Construct(Settings()), pyx::sOK);
    ASSERT_TRUE(WaitSleeping(1));
    // The clock stands still: a release that waited out the delay would not
    // return, and one that waited some steps of it would read the clock
    // each step. At most a read already under way is seen.
    const uint64_t reads = clock.Reads();
    facade.reset();
    EXPECT_LE(clock.Reads(), reads + 1);
    // Reported on release even though no connection succeeded in this test.
    EXPECT_EQ(controller.Reports().back(), "disconnected");
    EXPECT_TRUE(services.tracer.Contains("Connection thread exit initiated."));
}

TEST_F(VCenterFacadeTest, ReleaseWhileConnectedStopsTheSynchronizer)
{
    ConnectAndFill();
    facade.reset();
    // Checked without waiting: once reset() has returned, the synchronizer is stopped and the
    // disconnection reported.
    EXPECT_EQ(control->CallCount(Call::Stop), 1u);
    EXPECT_EQ(controller.Reports(), (Strings{"connected", "disconnected"}));
    EXPECT_TRUE(services.tracer.Contains("] Stop: "));
}

TEST_F(VCenterFacadeTest, CustomFieldCallsRaceWithReconnectPasses)
{
    ConnectAndFill();
    objptr_t<ICustomFieldsManager> fields;
    // One manager is shared by the four callers and lives through all passes, while the connection
    // behind it is taken down and made anew.
    ASSERT_EQ(facade->GetCustomFieldsManager(fields.Ref()), pyx::sOK);
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            // A few names only, so that the fields file stays small.
            for (int i = 0; !stop; ++i) {
                // Four callers with eight names each give at most 32 field names, however long the
                // loop runs.
                const std::string name = "f" + std::to_string(t) + "_" + std::to_string(i % 8);
                // The results are not checked, because a call may fall between two connections and
                // be refused. What matters is that callers and passes both come to their end.
                fields->AddField(string8_t(name.c_str()));
                fields->SetField(string8_t("vm-1"), 100, string8_t("x"));
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    // Each pass ends with a started synchronizer before the next is asked
    // for, so that no request meets a connection already under way.
    const uint32_t starts = control->CallCount(Call::Start);
    for (int pass = 0; pass < 5; ++pass) {
        testsupport::WriteFile(folder / "needs_restart", "");
        // Starts add up: with 1 start before the loop, pass 0 waits for 2 and pass 4 for 6.
        const uint32_t target = starts + pass + 1;
        // When the thread enters its delay is not known here, so each round moves the clock by a
        // full delay, for at most 1000 rounds or some 10 s of real time.
        for (int i = 0; i < 1000 && control->CallCount(Call::Start) < target; ++i) {
            clock.Advance(10 * kSecond);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The callers are joined before the facade is released in TearDown. Destroying a std::thread
    // that is still joinable would end the process.
    stop = true;
    for (auto& caller : callers)
        caller.join();
    EXPECT_GE(control->CallCount(Call::Start), starts + 5);
}

} // namespace
