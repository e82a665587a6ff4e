// The VM protection information over a scripted server, the host's timer
// and worker pool, the SVM stand-ins and the real inventory store holding
// the SVM's own VM, with the manual clock; and once the whole road with
// the integration-server facade and the stand-in server.
#include "facade_events_controller.h"
#include "facade_test_support.h"
#include "fake_batch_handler.h"
#include "rest_fixture.h"
#include "vzm_server_facade.h"

#include <intaro_server/intaro_server.h>
#include <pyx/object.h>
#include <testsupport/vm_protection_fixture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using pyx::objptr_t;
using pyx::types::string8_t;
using vmprotection::S;
using vmprotection::Vm;
using vzm::VmProtectionInfo;
using vzm::VmProtectionInfoList;
namespace bits = vzm::protection_updates;

constexpr uint64_t kMinute = facadetest::ManualClock::kMinute;
constexpr uint64_t kSecond = facadetest::ManualClock::kSecond;
// Expected as the sender's uuid on pushes and pulls alike, in the form FormatSvmUuid gives:
// upper-case hex in groups of 8-4-4-4-12.
constexpr const char* kSvmUuid = "00010203-0405-0607-0809-0A0B0C0D0E0F";

// Checks every 5 ms and once more after the last sleep, so a condition met during that sleep still
// counts.
bool WaitFor(const std::function<bool()>& condition, int ms = 5000)
{
    for (int i = 0; i < ms / 5; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

using Strings = std::vector<std::string>;

// The host's pool factory, keeping the pools it made, so that a test can
// see a pool being stopped.
class RecordingPools : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                       public pyx::IThreadPoolFactory
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IThreadPoolFactory>;

    // Passes the request on to inner and keeps a pointer to each pool made, so that its state can
    // still be asked while the pool's user is being released. A failed creation is handed back
    // unchanged and nothing is kept.
    pyx::result_t CreatePool(const pyx::ThreadPoolSettings* settings, void* reserved,
                             pyx::IWorkerPool** pool) override
    {
        const pyx::result_t made = inner->CreatePool(settings, reserved, pool);
        if (PYX_SUCCEEDED(made)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pools.emplace_back(*pool);
        }
        return made;
    }
    // Whether a pool made here is stopped or being stopped.
    bool AnyStopped()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A pool that answers eInvalidState has been told to stop, even if it is still waiting for
        // a running job.
        for (const auto& pool : m_pools)
            if (pool->QueryState() == pyx::eInvalidState)
                return true;
        return false;
    }

    // Must be set before the first CreatePool, which calls it directly.
    objptr_t<pyx::IThreadPoolFactory> inner;

private:
    // Guards m_pools, as a test polls AnyStopped() while other threads are at work.
    std::mutex m_mutex;
    std::vector<objptr_t<pyx::IWorkerPool>> m_pools;
};

class VmProtectionTest : public ::testing::Test, protected vmprotection::Environment
{
protected:
    void SetUp() override { ASSERT_TRUE(ok); }
    // Close runs here because the clock below is a member of this class and is destroyed before
    // the Environment base; the objects reading it have to be gone by then.
    void TearDown() override { Close(); }

    // Hides the base's Create, which returns success as a bool. A test that expects a failure
    // calls Environment::Create() by its full name.
    void Create() { ASSERT_TRUE(Environment::Create()); }
    // One run of the 10-s timer (push, then pull when stale), waited for.
    void Tick()
    {
        // Remembered so that the "PushUpdates: " line of an earlier run is not taken for this one.
        const size_t lines = services.tracer.Lines().size();
        ASSERT_EQ(timer->FireNow(Scheduled(10000)), pyx::sOK);
        // The push line comes before the pull of the same run, so a test that cares about the pull
        // must wait for it separately.
        ASSERT_TRUE(WaitFor([&] {
            const auto all = services.tracer.Lines();
            for (size_t i = lines; i < all.size(); ++i)
                if (all[i].text.find("PushUpdates: ") != std::string::npos)
                    return true;
            return false;
        }));
    }
    VmProtectionInfo Get(const char* id)
    {
        VmProtectionInfo out;
        EXPECT_EQ(info->GetVmProtectionInfo(string8_t(id), out), pyx::sOK) << id;
        return out;
    }

    facadetest::ManualClock clock;
};

TEST(MergeProtectionInfo, TimestampsMoveForwardExceptThroughTheReset)
{
    // The mask tells whether the time was really taken over. Zero is the one older value that can
    // win, and just with the reset allowed: 7 against 0 then becomes 0, while 7 against 5 stays 7.
    const struct
    {
        const char* name;
        uint64_t target, source;
        bool reset;
        uint64_t result;
        int32_t mask;
    } cases[] = {
        {"newer source", 5, 7, false, 7, bits::kLastProtection},
        {"older source", 7, 5, false, 7, 0},
        {"older source, reset allowed", 7, 5, true, 7, 0},
        {"zero source, no reset", 7, 0, false, 7, 0},
        {"zero source resets", 7, 0, true, 0, bits::kLastProtection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VmProtectionInfo target = Vm("vm", c.target), source = Vm("vm", c.source);
        int32_t mask = 0;
        // The source comes first and the target second; the target is changed in place.
        vzm::MergeProtectionInfo(source, target, &mask, c.reset);
        EXPECT_EQ(target.lastProtectionTimestamp.GetValue(), c.result);
        EXPECT_EQ(mask, c.mask);
    }

    // The start and stop times bring the bits of the times they depend on;
    // a null mask adds to the target's own bits, with the source's.
    VmProtectionInfo target = Vm("vm", 3), source = Vm("vm", 0);
    // Where the expected bits come from: kOsInfo is the target's own, kInfectionFound the
    // source's, kIncomingAttack follows from the attack time 4. The stop time 9 brings
    // kProtectionStopped and also kLastProtection, although the source's last protection time is 0
    // and no reset is allowed.
    target.updates = bits::kOsInfo;
    source.updates = bits::kInfectionFound;
    source.protectionStoppedTimestamp = pyx::datetime_t(9);
    source.lastIncomingAttackTimestamp = pyx::datetime_t(4);
    source.tenantId.set(u"T");
    source.vmState = 1;
    vzm::MergeProtectionInfo(source, target, nullptr, false);
    EXPECT_EQ(target.updates, bits::kOsInfo | bits::kInfectionFound | bits::kProtectionStopped |
                                  bits::kLastProtection | bits::kIncomingAttack);
    // State and tenant are taken over as well, though the bits expected above name neither.
    EXPECT_EQ(target.vmState, 1);
    EXPECT_TRUE(target.tenantId.has_value());
}

TEST(SvmUuid, StoredBytesInOrder)
{
    // Bytes 0 to 14 count up and the last is 0xAB, so a swapped group or lower-case letters would
    // show. A layout with the first three groups in little-endian order would begin
    // 03020100-0504-0706 instead.
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(i == 15 ? 0xAB : i);
    EXPECT_EQ(S(vzm::FormatSvmUuid(bytes)), "00010203-0405-0607-0809-0A0B0C0D0EAB");
}

TEST_F(VmProtectionTest, LocalChangesAreQueuedAndPushedUnderTheSvmUuid)
{
    Create();
    ASSERT_EQ(info->SetVmProtectionInfo(Vm("vm-1", 100)), pyx::sOK);
    EXPECT_EQ(S(Get("vm-1").osInfo), "Guest OS 1") << "filled from the inventory";
    const pyx::string16_t tenant = Get("vm-1").tenantId.get();
    EXPECT_EQ(std::u16string(tenant.begin(), tenant.end()), u"T1");
    ASSERT_EQ(control->ForcePushUpdates(), pyx::sOK);
    ASSERT_EQ(LastPush().size(), 1u);
    // The first push of a VM carries kNew alone and not a bit for each field.
    EXPECT_EQ(LastPush()[0].updates, bits::kNew);
    EXPECT_EQ(server.svms.back(), kSvmUuid);
    EXPECT_EQ(events.Take(), Strings{"vm-1"}) << "announced after the push";

    // The cases build on each other, starting from the 100 pushed above. The reset to 0 comes
    // before 200, so the last case moves from 0 to 200.
    const struct
    {
        const char* name;
        uint64_t lastProtection;
        bool queued;
        uint64_t cached;
    } cases[] = {
        {"identical", 100, false, 100},
        {"older time", 50, false, 100},
        {"zero resets", 0, true, 0},
        {"newer time", 200, true, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Pushes();
        // Returns sOK also when nothing is taken over, so the push count below is what tells a
        // queued change from an ignored one.
        ASSERT_EQ(info->SetVmProtectionInfo(Vm("vm-1", c.lastProtection)), pyx::sOK);
        ASSERT_EQ(control->ForcePushUpdates(), pyx::sOK);
        EXPECT_EQ(Pushes(), before + (c.queued ? 1 : 0));
        if (c.queued) {
            // The earlier push has settled the first update, so this one carries just the bit of
            // the changed field, without kNew.
            EXPECT_EQ(LastPush()[0].updates, bits::kLastProtection);
        }
        EXPECT_EQ(Get("vm-1").lastProtectionTimestamp.GetValue(), c.cached);
    }
}

TEST_F(VmProtectionTest, PullsMergeTheServersListAndAnnounceChanges)
{
    Create();
    VmProtectionInfo a = Vm("vm-a", 10), b = Vm("vm-b", 10);
    b.nsxPolicyStatus = 1;
    ServerList({a, b});
    ASSERT_EQ(control->ForcePullUpdates(), pyx::sOK);
    // Both VMs are new to the cache, so each is announced.
    EXPECT_EQ(events.Take(), (Strings{"vm-a", "vm-b"}));
    EXPECT_EQ(server.svms.back(), kSvmUuid);

    // Identical again: nothing. vm-b changes its NSX status: one event.
    b.nsxPolicyStatus = 2;
    ServerList({a, b});
    ASSERT_EQ(control->ForcePullUpdates(), pyx::sOK);
    EXPECT_EQ(events.Take(), Strings{"vm-b"});

    // Gone from the server: removed and announced, unless an update of its
    // own waits to be pushed.
    ASSERT_EQ(info->SetVmProtectionInfo(Vm("vm-local", 5)), pyx::sOK);
    // Lacks both vm-a, which goes, and vm-local, which stays because its update has not been
    // pushed yet.
    ServerList({b});
    ASSERT_EQ(control->ForcePullUpdates(), pyx::sOK);
    EXPECT_EQ(events.Take(), Strings{"vm-a"});
    VmProtectionInfoList list; // appended to, not cleared
    list.push_back(Vm("kept"));
    ASSERT_EQ(info->GetVmProtectionInfoList(list), pyx::sOK);
    // "kept" from the caller plus vm-b and vm-local from the cache.
    EXPECT_EQ(list.size(), 3u);
    VmProtectionInfo out;
    EXPECT_EQ(info->GetVmProtectionInfo(string8_t("vm-a"), out), pyx::eNotFound);
}

TEST_F(VmProtectionTest, OutdatedAfterFifteenMinutesWithoutAGoodPull)
{
    Create();
    // Before any good pull a failure counts as long ago.
    ServerList({Vm("vm-a", 1)}, pyx::eAccessDenied);
    // The call returns sOK although the server refuses: a failed pull shows in the cached records
    // and not in the result.
    ASSERT_EQ(control->ForcePullUpdates(), pyx::sOK);
    EXPECT_EQ(events.Take(), Strings{}) << "nothing cached yet";
    ServerList({Vm("vm-a", 1), Vm("vm-b", 1)});
    ASSERT_EQ(control->ForcePullUpdates(), pyx::sOK);
    EXPECT_FALSE(Get("vm-a").isOutdated);
    // Drops the events of the two new VMs, so that they do not mix with those of the cases.
    events.Take();

    // The limit includes its end point: a failure exactly 15 minutes after the good pull marks the
    // records. Each case starts with a good pull of its own, so the times do not add up and the 20
    // s are not counted on top of the 14 minutes.
    const struct
    {
        const char* name;
        uint64_t after;
        bool outdated;
    } cases[] = {
        {"14 minutes", 14 * kMinute, false},
        {"a forced pull 20 s after a good one", 20 * kSecond, false},
        {"15 minutes", 15 * kMinute, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerList({Vm("vm-a", 1), Vm("vm-b", 1)});
        ASSERT_EQ(control->ForcePullUpdates(), pyx::sOK);
        events.Take();
        clock.Advance(static_cast<int64_t>(c.after));
        ServerList({}, pyx::eAccessDenied);
        ASSERT_EQ(control->ForcePullUpdates(), pyx::sOK);
        EXPECT_EQ(Get("vm-a").isOutdated, c.outdated);
        // A VM is announced when its mark changes; a failure inside the limit announces nothing.
        EXPECT_EQ(events.Take(), c.outdated ? (Strings{"vm-a", "vm-b"}) : Strings{});
    }
    // A good pull ends it, with one event per VM.
    ServerList({Vm("vm-a", 1), Vm("vm-b", 1)});
    ASSERT_EQ(control->ForcePullUpdates(), pyx::sOK);
    EXPECT_FALSE(Get("vm-a").isOutdated);
    EXPECT_EQ(events.Take(), (Strings{"vm-a", "vm-b"}));
}

TEST_F(VmProtectionTest, TimerPushesAndPullsOnlyWhenStale)
{
    Create();
    ServerList({Vm("vm-a", 1)});
    // Read under the server's mutex, because the timer's pull runs on another thread.
    const auto pulls = [&] {
        std::lock_guard<std::mutex> lock(server.mutex);
        return server.pulls;
    };
    // The pull counts are running totals. The first run pulls because there was no good pull yet,
    // 300 s later the count is still 1, and one more second, 301 s in all, brings the second.
    const struct
    {
        const char* name;
        uint64_t advance;
        int pulls;
    } ticks[] = {
        {"no good pull yet", 0, 1},
        {"300 s is not stale yet", 300 * kSecond, 1},
        {"301 s is", kSecond, 2},
    };
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.name);
        clock.Advance(static_cast<int64_t>(t.advance));
        Tick();
        EXPECT_TRUE(WaitFor([&] { return pulls() == t.pulls; }, 2000));
        // Tick returns at the push line, so a surplus pull could still be on its way; the pause
        // lets it arrive before the exact count is compared.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(pulls(), t.pulls);
    }
}

TEST_F(VmProtectionTest, AChangeDuringThePushIsKept)
{
    Create();
    ASSERT_EQ(info->SetVmProtectionInfo(Vm("vm-1", 100)), pyx::sOK);
    // Holds the push inside the server call, so that the change below falls between sending the
    // update and settling it.
    server.pushGate.Close();
    // On its own thread, because the call does not return while the gate is closed.
    std::thread push([&] { control->ForcePushUpdates(); });
    ASSERT_TRUE(server.pushGate.WaitHeld());
    // Only the tenant changes while the push runs.
    tenants->SetTenant("vm-1", u"T2");
    // Same id and same time as before, so the tenant filled in from the tenants service is the one
    // difference from the update being sent.
    ASSERT_EQ(info->SetVmProtectionInfo(Vm("vm-1", 100)), pyx::sOK);
    server.pushGate.Open();
    push.join();
    // If the finished push had removed the update by VM id alone, nothing would be left to send
    // here and the count would stay at 1.
    ASSERT_EQ(control->ForcePushUpdates(), pyx::sOK);
    ASSERT_EQ(Pushes(), 2u) << "the changed update was not dropped";
    const pyx::string16_t tenant = LastPush()[0].tenantId.get();
    EXPECT_EQ(std::u16string(tenant.begin(), tenant.end()), u"T2");
}

TEST_F(VmProtectionTest, ProtectionStampMergesIntoAPendingUpdate)
{
    Create();
    task->RaiseProtectionStateChanged("vm-1", true);
    // Kept as the base for the checks below, so that they do not depend on where the manual clock
    // starts.
    const uint64_t started = Get("vm-1").protectionStartedTimestamp.GetValue();
    clock.Advance(5 * kMinute);
    // The schedule with the 5-minute period stamps the last protection time of a protected VM. The
    // result is waited for, as FireNow need not return after the stamp.
    ASSERT_EQ(timer->FireNow(Scheduled(300000)), pyx::sOK);
    ASSERT_TRUE(WaitFor(
        [&] { return Get("vm-1").lastProtectionTimestamp.GetValue() == started + 5 * kMinute; }));
    ASSERT_EQ(control->ForcePushUpdates(), pyx::sOK);
    // One entry: the stamp joined the waiting update instead of queuing a second one for the same
    // VM.
    ASSERT_EQ(LastPush().size(), 1u);
    EXPECT_EQ(LastPush()[0].lastProtectionTimestamp.GetValue(), started + 5 * kMinute)
        << "the pending update carries the new time";
    // Masked to the two bits of interest, since the update may carry others.
    EXPECT_EQ(LastPush()[0].updates & (bits::kLastProtection | bits::kProtectionStarted),
              bits::kLastProtection | bits::kProtectionStarted);
}

TEST_F(VmProtectionTest, MonitorTaskAndTenantEvents)
{
    Create();
    EXPECT_EQ(task->Subscribers(), 1u);
    // True gives state 2; the false sent for vm-new further down gives state 1.
    task->RaiseProtectionStateChanged("vm-1", true);
    const VmProtectionInfo first = Get("vm-1");
    EXPECT_EQ(first.vmState, 2);
    clock.Advance(kMinute);
    // A repeated start keeps the first start time and moves the last protection time on by the
    // minute that has passed.
    task->RaiseProtectionStateChanged("vm-1", true);
    const VmProtectionInfo second = Get("vm-1");
    EXPECT_EQ(second.protectionStartedTimestamp.GetValue(),
              first.protectionStartedTimestamp.GetValue());
    EXPECT_EQ(second.lastProtectionTimestamp.GetValue(),
              first.lastProtectionTimestamp.GetValue() + kMinute);

    // The first news of this VM is that it is not protected. A record is made, but the stop time
    // stays 0, as no protection was seen to end.
    task->RaiseProtectionStateChanged("vm-new", false);
    EXPECT_EQ(Get("vm-new").vmState, 1);
    EXPECT_EQ(Get("vm-new").protectionStoppedTimestamp.GetValue(), 0u);

    // A tenant switched off: the stored empty tenant gives way to the
    // tenants service's answer.
    // Tenant news reach the object itself, not through a subscription.
    tenants->SetTenant("vm-1", u"T9");
    objptr_t<vzm::IVmTenantsInfoEvents> tenantEvents;
    ASSERT_EQ(info->QueryInterface(vzm::IVmTenantsInfoEvents::IID, tenantEvents.Ref()), pyx::sOK);
    // Differs from T9, so the check at the end shows which of the two the object keeps.
    pyx::string16_t ignored;
    ignored.push_back(u'x');
    EXPECT_EQ(tenantEvents->OnTenantIdChanged(string8_t("vm-1"), false, ignored), pyx::sOK);
    const pyx::string16_t tenant = Get("vm-1").tenantId.get();
    EXPECT_EQ(std::u16string(tenant.begin(), tenant.end()), u"T9");
}

// Both events return while the pull they started is still held: an event
// that waited for it would return only once the gate opens (after 20 s, so
// that such a fault fails rather than hangs).
TEST_F(VmProtectionTest, InventoryEventsNeverWaitForAPull)
{
    Create();
    server.pullGate.Close();
    std::atomic<bool> held{false};
    // In this test the name hides the environment's event recorder. The events are sent from a
    // thread of their own, so that a blocked one shows as a timeout.
    auto events = std::async(std::launch::async, [&] {
        services.events->OnInventoryChanged(nullptr);
        // The second event is sent once the pull is known to be held; sent earlier, it could slip
        // in before the pull and prove nothing.
        held = server.pullGate.WaitHeld();
        pyx::types::vector_t<string8_t> changed;
        changed.push_back(string8_t("vm-1"));
        services.events->OnInventoryUpdated(nullptr, {}, {}, changed);
    });
    EXPECT_EQ(events.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "an event waited for the pull";
    EXPECT_TRUE(held.load()) << "the pull started on the pool";
    // The gate is opened even when the checks above have failed. Both get() and the destructor of
    // a std::async future wait for the task, which may be stuck behind the gate.
    server.pullGate.Open();
    events.get();
}

TEST_F(VmProtectionTest, ReleaseWhileAPullAndAPushRun)
{
    using RecordingPoolsObject = pyx::Object<RecordingPools, pyx::SimpleObjectFactory>;
    RecordingPoolsObject* made = nullptr;
    ASSERT_EQ(RecordingPoolsObject::CreateObject(&made), pyx::sOK);
    objptr_t<RecordingPoolsObject> recording;
    recording.Attach(made);
    recording->inner = pools;
    // Served before Create, so that the object takes its pool from the recording factory and
    // AnyStopped() can see it.
    services.locator.Serve(pyx::IThreadPoolFactory::IID, recording.get());
    Create();
    // Gives the timer's push something to send; with nothing queued it would not reach the gate.
    ASSERT_EQ(info->SetVmProtectionInfo(Vm("vm-1", 100)), pyx::sOK);
    server.pullGate.Close();
    server.pushGate.Close();
    services.events->OnInventoryChanged(nullptr);
    ASSERT_TRUE(server.pullGate.WaitHeld());
    // The pull is already held on the pool. With the push held as well, both are inside the server
    // when the release begins.
    ASSERT_EQ(timer->FireNow(Scheduled(10000)), pyx::sOK);
    ASSERT_TRUE(server.pushGate.WaitHeld());
    // A second pointer to the same object; while it is held, info.reset() would not be the last
    // release.
    control = nullptr;
    // On its own thread, because the release blocks until the held pull returns, and the gates are
    // opened from here.
    std::thread release([&] { info.reset(); });
    // The release stops the pool first, and waits there for the pull.
    EXPECT_TRUE(WaitFor([&] { return recording->AnyStopped(); }));
    server.pullGate.Open();
    server.pushGate.Open();
    release.join();
    EXPECT_EQ(task->Subscribers(), 0u) << "the subscriptions ended with the object";
}

} // namespace

namespace {

TEST_F(VmProtectionTest, CreationFailsWithoutAService)
{
    const pyx::iid_t needed[] = {vzm::IVmTenantsInfo::IID, vzm::IVmProtectionInfoEvents::IID,
                                 pyx::IThreadPoolFactory::IID, pyx::ITimerService::IID,
                                 vzm::vm_monitor_task::IVmMonitorTaskEventsSubscription::IID};
    for (pyx::iid_t iid : needed) {
        SCOPED_TRACE(iid);
        // Looked up before the withdrawal and served again under the same id afterwards, so that
        // each round lacks exactly one service.
        pyx::IObject* service = nullptr;
        for (const auto& entry : served)
            if (entry.first == iid)
                service = entry.second;
        services.locator.Withdraw(iid);
        EXPECT_FALSE(Environment::Create());
        services.locator.Serve(iid, service);
        // Whatever was set up before the missing service was noticed must be undone: a schedule or
        // subscription left behind would call an object that no longer exists.
        EXPECT_TRUE(timer->Schedules().empty()) << "a failed creation leaves no schedule";
        EXPECT_EQ(task->Subscribers(), 0u);
    }
}

} // namespace

// The whole road on the SVM: the integration-server facade serves the
// records, over TLS to the stand-in server.
namespace {

TEST_F(VmProtectionTest, PushesAndPullsThroughTheIntegrationServerFacade)
{
    const testsupport::TestCertificates& certificates = testsupport::TestCertificates::Shared();
    // In force until the test ends; it makes the HTTP client accept the certificate authority that
    // signed the server's certificate.
    testsupport::ScopedEnv trust(network_services::kExtraCaFileVariable, certificates.CaFile());
    intaro_server::ServerOptions tls;
    tls.certificateChainFile = certificates.ChainFile(testsupport::TestCertificates::kLeaf);
    tls.keyFile = certificates.KeyFile(testsupport::TestCertificates::kLeaf);
    intaro_server::IntaroServer intaro(tls, intaro_server::IntaroOptions());
    intaro_server::InfrastructureEntry entry;
    // The id is the link between the two sides: the facade's settings carry the same "vc-1" as
    // their uuid.
    entry.id = "vc-1";
    entry.name = "vCenter one";
    intaro.AddInfrastructure(entry);
    intaro.SetInventoryBatches("vc-1", {}, {});

    facadetest::ScopedFakeBatchHandler handler;
    for (uint32_t id :
         {network_services::kBasicAuthorizationTypeId, network_services::kNtlmAuthorizationTypeId,
          network_services::kDomainAuthorizationTypeId})
        services.registry.Register(vzm_test::CredentialsDescriptor(id));
    objptr_t<network_services::IHttpClientFactory> http;
    ASSERT_EQ(network_services::CreateHttpClientFactory(nullptr, http), 0);
    objptr_t<pyx::IObject> xml;
    ASSERT_EQ(pyx_host::CreateXmlStorageFactory(&services.locator, xml.Ref()), 0);
    objptr_t<pyx::IXmlStreamStorageFactory> xmlStream;
    ASSERT_EQ(xml->QueryInterface(pyx::IXmlStreamStorageFactory::IID, xmlStream.Ref()), 0);
    facadetest::RecordingFacadeEvents facadeEvents;
    // These are served before the controller and the facade are created, as both are handed the
    // locator at creation.
    services.locator.Serve(network_services::IHttpClientFactory::IID, http.get());
    services.locator.Serve(pyx::IXmlStreamStorageFactory::IID, xmlStream.get());
    services.locator.Serve(vzm::vcenter::facade::IVcFacadeEvents::IID, &facadeEvents);
    using Controller =
        pyx::Object<vzm::vcenter::facade::FacadeEventsController, pyx::LocatorObjectFactory>;
    Controller* controller = nullptr;
    ASSERT_EQ(Controller::CreateObject(&services.locator, &controller), pyx::sOK);
    services.locator.Serve(vzm::vcenter::facade::IFacadeEventsController::IID,
                           static_cast<vzm::vcenter::facade::IFacadeEventsController*>(controller));
    // Gives up the reference from the creation; from here the locator's entry keeps the controller
    // alive until it is withdrawn at the end.
    controller->Release();
    {
        using Facade =
            pyx::Object<vzm::vcenter::facade::VzmServerFacade, pyx::LocatorObjectFactory>;
        Facade* created = nullptr;
        ASSERT_EQ(Facade::CreateObject(&services.locator, &created), pyx::sOK);
        objptr_t<vzm::IVmProtectionInfo> facade;
        facade.Attach(static_cast<vzm::IVmProtectionInfo*>(created));
        vzm::vcenter::facade::VcFacadeSettings settings;
        settings.address = intaro.Address().c_str();
        settings.uuid = "vc-1";
        ASSERT_EQ(created->Construct(&settings), pyx::sOK);
        // Waited for, since the status need not be reached when Construct returns.
        ASSERT_TRUE(WaitFor([&] { return created->GetStatus() == 1; }));
        // The scripted server gives way to the real facade under the same id. This has to come
        // before Create(), or the object would push to the scripted server.
        services.locator.Withdraw(vzm::IVmProtectionInfo::IID);
        services.locator.Serve(vzm::IVmProtectionInfo::IID, facade.get());

        Create();
        VmProtectionInfo local = Vm("vm-7", 1234);
        local.vmState = 2;
        ASSERT_EQ(info->SetVmProtectionInfo(local), pyx::sOK);
        ASSERT_EQ(control->ForcePushUpdates(), pyx::sOK);
        EXPECT_NE(intaro.PushedProtectionInfo("vc-1").find("vm-7"), std::string::npos);
        // The server now lists what was pushed; a pull reads it back.
        ASSERT_EQ(control->ForcePullUpdates(), pyx::sOK);
        EXPECT_EQ(Get("vm-7").vmState, 2);
        EXPECT_FALSE(Get("vm-7").isOutdated);
        // The information object goes first, because it pushes and pulls through the facade.
        // Shutdown then runs while the local pointer still holds the facade.
        info.reset();
        created->Shutdown();
        services.locator.Withdraw(vzm::IVmProtectionInfo::IID);
        // Puts the scripted server back, so that TearDown finds the locator as the environment had
        // set it up.
        services.locator.Serve(vzm::IVmProtectionInfo::IID, &server);
    }
    // The services withdrawn here belong to this test, and facadeEvents is a plain local, so they
    // must leave the locator before the test returns.
    services.locator.Withdraw(vzm::vcenter::facade::IFacadeEventsController::IID);
    services.locator.Withdraw(vzm::vcenter::facade::IVcFacadeEvents::IID);
    services.locator.Withdraw(pyx::IXmlStreamStorageFactory::IID);
    services.locator.Withdraw(network_services::IHttpClientFactory::IID);
}

} // namespace
