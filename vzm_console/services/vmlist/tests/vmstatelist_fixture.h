// What the VM state list tests share: a clock the test advances, the
// console stand-in's interface table with the server views, the GUI-call
// factory, a host context and the cluster's nodes, a builder of VM records,
// a recorder of the state signal, and the recording tracer and failure sink.
#pragma once

#include <services/vmlist/vmstatelistservice.h>

#include <console/console_objects.h>
#include <console/srv_views.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/state_recorder.h>
#include <testsupport/wait_until.h>

#include <boost/make_shared.hpp>
#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>
#include <pyx/exceptions.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vmstatelisttest {

using services::IVmStateListService;
using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

constexpr auto kRequesting = IVmStateListService::Requesting;
constexpr auto kFailed = IVmStateListService::RequestIsFailed;
constexpr auto kCompleted = IVmStateListService::RequestIsCompleted;

// Time that passes only when the test says so. A wait returns once the
// test has advanced past its end, or once `stopped` holds.
class ManualClock final : public services::IVmStateListClock
{
public:
    explicit ManualClock(int64_t now = 1700000000) : m_now(now) {}

    int64_t NowUtcSeconds() override { return m_now.load(); }
    uint64_t SteadyMs() override { return m_steady.load(); }
    void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, uint32_t ms,
                 const std::function<bool()>& stopped) override
    {
        const uint64_t end = m_steady.load() + ms;
        ++m_waiting;
        // A short real wait in a loop: the test's advance cannot notify the
        // service's own condition variable.
        while (!stopped() && m_steady.load() < end) {
            wake.wait_for(lock, std::chrono::milliseconds(1));
            ++m_checks;
        }
        --m_waiting;
    }

    void Advance(uint64_t ms) { m_steady += ms; }
    void SetNow(int64_t now) { m_now = now; }
    // True once the worker waits for its next pass (up to a minute).
    bool WaitUntilWaiting()
    {
        return testsupport::WaitUntil([&] { return m_waiting.load() > 0; });
    }
    bool Waiting() const { return m_waiting.load() > 0; }
    // True once a waiting worker has compared the time with its wait's end
    // twice since the call, the second time with the time as it stood at
    // the call (up to a minute).
    bool WaitUntilChecked()
    {
        const uint64_t checks = m_checks.load();
        return testsupport::WaitUntil([&] { return m_checks.load() >= checks + 2; });
    }

private:
    std::atomic<int64_t> m_now;
    std::atomic<uint64_t> m_steady{0};
    std::atomic<int> m_waiting{0};
    std::atomic<uint64_t> m_checks{0};
};

// A record of the VM view, value by value.
class RecordBuilder
{
public:
    explicit RecordBuilder(const char16_t* vmId, const char16_t* cluster = u"domain-c1")
        : m_record(VDPAR_CreateParams())
    {
        String(u"cluster_id", cluster);
        if (vmId)
            String(u"vm_id", vmId);
    }
    RecordBuilder& String(const char16_t* key, const char16_t* text)
    {
        return Set(key, CAutoPtr<Value>(VDPAR::CreateValue(text)));
    }
    RecordBuilder& Int(const char16_t* key, int32_t value)
    {
        return Set(key, CAutoPtr<Value>(VDPAR::CreateValue(value)));
    }
    RecordBuilder& Bool(const char16_t* key, bool value)
    {
        return Set(key, CAutoPtr<Value>(VDPAR::CreateValue(value)));
    }
    RecordBuilder& Time(const char16_t* key, int32_t seconds)
    {
        CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
        return Set(key, CAutoPtr<Value>(factory->CreateDateTime(seconds)));
    }
    // The next values go into "vm_extradata" (created on first use).
    RecordBuilder& Extra()
    {
        if (!m_extra) {
            m_extra.Attach(VDPAR_CreateParams());
            m_record->SetValue(u"vm_extradata",
                               CAutoPtr<Value>(VDPAR::CreateValue(m_extra.get())).get());
        }
        m_target = m_extra.get();
        return *this;
    }
    RecordBuilder& Top()
    {
        m_target = nullptr;
        return *this;
    }
    CAutoPtr<Params> Build() const { return m_record; }
    operator CAutoPtr<Params>() const { return m_record; }

private:
    RecordBuilder& Set(const char16_t* key, const CAutoPtr<Value>& value)
    {
        (m_target ? m_target : m_record.get())->SetValue(key, value.get());
        return *this;
    }

    CAutoPtr<Params> m_record;
    CAutoPtr<Params> m_extra;
    Params* m_target = nullptr;
};

// `count` plain records "vm-<first>"… with names "vm <n>", all of the
// cluster, each protected and fresh relative to ManualClock's default now.
inline std::vector<CAutoPtr<Params>> PlainRecords(uint32_t count, uint32_t first = 1)
{
    std::vector<CAutoPtr<Params>> records;
    for (uint32_t i = first; i < first + count; ++i) {
        const std::string id = "vm-" + std::to_string(i);
        const std::string name = "vm " + std::to_string(i);
        const std::u16string wideId(id.begin(), id.end());
        const std::u16string wideName(name.begin(), name.end());
        records.push_back(RecordBuilder(wideId.c_str())
                              .Int(u"vm_state", 1)
                              .Int(u"vm_powerstate", 1)
                              .Time(u"vm_modification", 1700000000 - 60)
                              .Extra()
                              .String(u"VMName", wideName.c_str()));
    }
    return records;
}

// The states a signal carried, and the threads it fired on.
using StateRecorder = testsupport::StateRecorder<IVmStateListService>;

class VmStateListTest : public ::testing::Test
{
protected:
    VmStateListTest()
    {
        table.Attach(VDPlugin_CreateInterfaceTable());
        table->Set(VDSRV::ServerViewProxy::kConsoleName, views.get());
        table->Set(VDSRV::GuiCallFactory::kConsoleName, factory.get());
        context.Attach(VDPAR_CreateParams());
        context->AddValue(u"HOSTID", CAutoPtr<Value>(VDPAR::CreateValue(u"domain-c1")).get());
        table->Set(u"NH_CONTEXT", context.get());
        VDERR::SetFailureSink([this](const VDERR::FailureRecord& record) {
            std::lock_guard<std::mutex> lock(m_failuresMutex);
            m_failures.push_back(record);
        });
    }

    ~VmStateListTest() override
    {
        // A test that failed with a call held must not leave a worker behind.
        views->ReleaseHeld();
        VDERR::SetFailureSink(nullptr);
    }

    services::VmStateListServiceHost Host()
    {
        services::VmStateListServiceHost host;
        host.tracer = &tracer;
        host.clock = clock;
        return host;
    }

    boost::shared_ptr<IVmStateListService> MakeService()
    {
        return services::CreateVmStateListService(table.get(), Host());
    }

    // A service whose first pass has completed and whose worker waits for the
    // next, with a recorder that was connected before that pass ended (the
    // pass waits in the console until then) and holds its one state.
    struct Started
    {
        boost::shared_ptr<IVmStateListService> service;
        std::unique_ptr<StateRecorder> states;
    };
    Started StartService()
    {
        views->ScriptChunk(0, VDSRV::ChunkOutcome::Hold);
        Started started;
        started.service = MakeService();
        started.states = std::make_unique<StateRecorder>(started.service->GetStateChangedSignal());
        views->ReleaseHeld();
        EXPECT_TRUE(started.states->Wait(1));
        EXPECT_TRUE(clock->WaitUntilWaiting());
        return started;
    }

    void SetRecords(const std::vector<CAutoPtr<Params>>& records)
    {
        std::vector<Params*> pointers;
        for (const CAutoPtr<Params>& record : records)
            pointers.push_back(record.get());
        views->SetRecords(pointers);
    }

    // The service's list, or empty when it refuses.
    static services::VmStateList ListOf(IVmStateListService& service)
    {
        services::VmStateList list;
        EXPECT_EQ(service.GetVmStateList(list), 0);
        return list;
    }

    std::vector<VDERR::FailureRecord> Failures()
    {
        std::lock_guard<std::mutex> lock(m_failuresMutex);
        return m_failures;
    }

    // True when a line at `level` contains `part`.
    bool Traced(uint32_t level, const std::string& part) const
    {
        for (const testsupport::TracedLine& line : tracer.Lines())
            if (line.level == level && line.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    size_t CountTraced(const std::string& part) const
    {
        size_t count = 0;
        for (const testsupport::TracedLine& line : tracer.Lines())
            if (line.text.find(part) != std::string::npos)
                ++count;
        return count;
    }
    std::string Traces() const
    {
        std::string text;
        for (const testsupport::TracedLine& line : tracer.Lines())
            text += "\n" + std::to_string(line.level) + ": " + line.text;
        return text;
    }

    testsupport::RecordingTracer tracer;
    boost::shared_ptr<ManualClock> clock = boost::make_shared<ManualClock>();
    CAutoPtr<VDSRV::TestableServerViews> views{VDSRV_CreateServerViews()};
    CAutoPtr<VDSRV::TestableGuiCallFactory> factory{VDSRV_CreateGuiCallFactory(views.get())};
    CAutoPtr<VDPlugin::InterfaceTable> table;
    CAutoPtr<Params> context;

private:
    std::mutex m_failuresMutex;
    std::vector<VDERR::FailureRecord> m_failures;
};

} // namespace vmstatelisttest
