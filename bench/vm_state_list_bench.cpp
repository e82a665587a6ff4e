// The VM state list service over the console stand-in's VM view of 45,000
// machines with 2 records each (180 chunks of 500), measured against plain
// code in the same run:
// - "ratio_pass": one pass (request to its signal: the reading opened, the
//   chunks read, every record converted, the records merged) against the
//   same reading through the same console objects with the records read by
//   direct look-ups into a plain struct and merged through a
//   std::unordered_map; "pass_s" is the pass's time; "pass_level500_s" and
//   "pass_level800_s" that of one pass with the tracer taking failures and
//   warnings (the console host's default) and UI details;
// - "ratio_get_list": GetVmStateList of the 45,000 items against a copy of a
//   std::vector of the same items;
// - "stop_idle_ms" and "stop_pass_ms": the time Stop takes while the worker
//   waits for its next pass and in the middle of a pass.
// A ratio above 1 means the service is slower.
#include <services/vmlist/vm_list_reading.h>
#include <services/vmlist/vmstatelistservice.h>

#include <console/srv_views.h>
#include <console/vm_records.h>
#include <testsupport/recording_tracer.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using services::IVmStateListService;
using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The console's objects over the generated records, and a service over them
// whose tracer takes only failures (as a console tracing at its default).
struct Fixture
{
    Fixture()
    {
        console_vm_records::RecordShape shape;
        shape.minRecords = shape.maxRecords = 2;
        shape.anomalies = false;
        generated = console_vm_records::Generate(shape);
        views->SetRecords(generated.Pointers());
        table->Set(VDSRV::ServerViewProxy::kConsoleName, views.get());
        table->Set(VDSRV::GuiCallFactory::kConsoleName, calls.get());
        CAutoPtr<Params> context(VDPAR_CreateParams());
        context->AddValue(u"HOSTID", CAutoPtr<Value>(VDPAR::CreateValue(u"domain-c1")).get());
        table->Set(u"NH_CONTEXT", context.get());
        tracer.SetMaxLevel(300);
    }

    // A new service whose first pass has ended.
    boost::shared_ptr<IVmStateListService> Service()
    {
        Forget();
        services::VmStateListServiceHost host;
        host.tracer = &tracer;
        auto service = services::CreateVmStateListService(table.get(), host);
        Watch(*service);
        WaitForPass();
        return service;
    }
    void Watch(IVmStateListService& service)
    {
        connection =
            service.GetStateChangedSignal().connect([this](IVmStateListService::StateType) {
                std::lock_guard<std::mutex> lock(mutex);
                ++passes;
                ended.notify_all();
            });
    }
    // The passes that ended so far are not waited for.
    void Forget()
    {
        std::lock_guard<std::mutex> lock(mutex);
        waited = passes;
    }
    void WaitForPass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        const uint64_t seen = waited;
        ended.wait(lock, [&] { return passes > seen; });
        waited = passes;
    }

    console_vm_records::GeneratedRecords generated;
    CAutoPtr<VDSRV::TestableServerViews> views{VDSRV_CreateServerViews()};
    CAutoPtr<VDSRV::TestableGuiCallFactory> calls{VDSRV_CreateGuiCallFactory(views.get())};
    CAutoPtr<VDPlugin::InterfaceTable> table{VDPlugin_CreateInterfaceTable()};
    testsupport::RecordingTracer tracer;
    boost::signals2::scoped_connection connection;
    std::mutex mutex;
    std::condition_variable ended;
    uint64_t passes = 0;
    uint64_t waited = 0;
};

Fixture& TheFixture()
{
    static Fixture* fixture = new Fixture(); // lives until the process ends
    return *fixture;
}

// The anchor's record: what a reader of the view needs, by direct look-ups.
struct PlainRecord
{
    std::u16string vmId, vmName, vmPath, tenantId, tenantName, profileName;
    bool managed = false;
    int32_t codes[14] = {};
    int32_t times[6] = {};
};

const char16_t* const kCodes[] = {u"vm_state", u"vm_powerstate", u"vm_platformtype", u"vm_type"};
const char16_t* const kExtraCodes[] = {u"TrustStatus",
                                       u"NSXPolicyStatus",
                                       u"NetworkNSXPolicyStatus",
                                       u"ProtectionProfileStatus",
                                       u"FPAvailabilityStatus",
                                       u"NPAvailabilityStatus",
                                       u"NetworkProtectionStatus",
                                       u"NetworkProtectionMode"};
const char16_t* const kTimes[] = {u"vm_modification", u"vm_basesdate", u"vm_lastupdatetime",
                                  u"vm_lastscan", u"vm_rtpstatustime"};

CAutoPtr<Value> Lookup(const Params* params, const char16_t* key)
{
    Value* value = nullptr;
    if (params)
        params->TryGetValue(key, &value);
    return CAutoPtr<Value>(value);
}
std::u16string Text(const Params* params, const char16_t* key)
{
    CAutoPtr<Value> value = Lookup(params, key);
    return value && value->GetType() == Value::STRING_T && value->GetString() ? value->GetString()
                                                                              : u"";
}
int32_t Number(const Params* params, const char16_t* key, int type)
{
    CAutoPtr<Value> value = Lookup(params, key);
    if (!value || value->GetType() != type)
        return 0;
    return type == Value::INT_T ? value->GetInt() : value->GetDateTime();
}

// The same reading with the records looked up directly and kept newest
// first per machine in a hash map.
double PlainPass(Fixture& f, size_t& machines)
{
    const auto start = Clock::now();
    services::vmlist::ReadingContext context;
    context.views = f.views.get();
    context.clusterId = u"domain-c1";
    CAutoPtr<VDSRV::ChunkAccessor> accessor = services::vmlist::OpenVmStateListAccessor(context);
    std::unordered_map<std::u16string, PlainRecord> merged;
    const int32_t count = accessor->GetRecordCount();
    for (int32_t first = 0; first < count; first += 500) {
        CAutoPtr<Params> chunk;
        accessor->GetChunk(first, std::min(500, count - first), chunk.Out());
        CAutoPtr<Value> records = Lookup(chunk.get(), VDSRV::kIteratorArray);
        for (uint32_t i = 0; i < records->GetSize(); ++i) {
            CAutoPtr<Value> element(records->GetAt(i));
            CAutoPtr<Params> record(element->GetParams());
            CAutoPtr<Value> extraValue = Lookup(record.get(), u"vm_extradata");
            CAutoPtr<Params> extra(extraValue ? extraValue->GetParams() : nullptr);
            PlainRecord plain;
            plain.vmId = Text(record.get(), u"vm_id");
            plain.tenantId = Text(record.get(), u"vm_tenant_id");
            plain.profileName = Text(record.get(), u"vm_protprofilename");
            plain.vmName = Text(extra.get(), u"VMName");
            plain.vmPath = Text(extra.get(), u"VMPath");
            plain.tenantName = Text(extra.get(), u"TenantName");
            CAutoPtr<Value> managed = Lookup(extra.get(), u"IsManaged");
            plain.managed = managed && managed->GetType() == Value::BOOL_T && managed->GetBool();
            int n = 0;
            for (const char16_t* key : kCodes)
                plain.codes[n++] = Number(record.get(), key, Value::INT_T);
            for (const char16_t* key : kExtraCodes)
                plain.codes[n++] = Number(extra.get(), key, Value::INT_T);
            n = 0;
            for (const char16_t* key : kTimes)
                plain.times[n++] = Number(record.get(), key, Value::DATE_TIME_T);
            auto found = merged.find(plain.vmId);
            if (found == merged.end())
                merged.emplace(plain.vmId, std::move(plain));
            else if (plain.times[0] > found->second.times[0])
                found->second = std::move(plain);
        }
    }
    machines = merged.size();
    benchmark::DoNotOptimize(merged);
    return Seconds(start);
}

void BM_Pass(benchmark::State& state)
{
    Fixture& f = TheFixture();
    auto service = f.Service();
    size_t machines = 0;
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        service->RequestVmStateListAsynk();
        f.WaitForPass();
        ours += Seconds(start);
        baseline += PlainPass(f, machines);
    }
    // One pass each with the tracer taking failures and warnings (the
    // console host's default level) and UI details (the level it had
    // before, at which every chunk is dumped): what the page waits for.
    auto tracedPass = [&](uint32_t level) {
        f.tracer.Clear();
        f.tracer.SetMaxLevel(level);
        const auto start = Clock::now();
        service->RequestVmStateListAsynk();
        f.WaitForPass();
        const double seconds = Seconds(start);
        f.tracer.SetMaxLevel(300);
        f.tracer.Clear();
        return seconds;
    };
    state.counters["pass_level500_s"] = tracedPass(500);
    state.counters["pass_level800_s"] = tracedPass(800);
    services::VmStateList list;
    if (service->GetVmStateList(list) != 0 || list.size() != machines)
        state.SkipWithError("the pass did not list every machine");
    const double passes = static_cast<double>(state.iterations());
    state.counters["ratio_pass"] = baseline > 0 ? ours / baseline : 0;
    state.counters["pass_s"] = ours / passes;
    state.counters["baseline_s"] = baseline / passes;
    state.counters["machines"] = static_cast<double>(list.size());
    state.counters["chunks"] = static_cast<double>(f.views->ChunkRequests().size()) /
                               static_cast<double>(f.views->Requests().size());
    service->Stop();
}
BENCHMARK(BM_Pass)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GetList(benchmark::State& state)
{
    Fixture& f = TheFixture();
    auto service = f.Service();
    services::VmStateList items;
    service->GetVmStateList(items);
    const std::vector<services::VmStateListItem> plain(items.begin(), items.end());
    // Each side in a loop of its own, its copy freed before the next one,
    // so that both meet the heap in the same state.
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            services::VmStateList list;
            const auto start = Clock::now();
            service->GetVmStateList(list);
            ours += Seconds(start);
            benchmark::DoNotOptimize(list.size());
        }
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            std::vector<services::VmStateListItem> copy(plain);
            baseline += Seconds(start);
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.counters["ratio_get_list"] = baseline > 0 ? ours / baseline : 0;
    state.counters["items"] = static_cast<double>(items.size());
    service->Stop();
}
BENCHMARK(BM_GetList)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_Stop(benchmark::State& state)
{
    Fixture& f = TheFixture();
    auto service = f.Service();
    double idle = 0, during = 0;
    for (auto _ : state) {
        // Between passes (the worker has put the previous list away).
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto start = Clock::now();
        service->Stop();
        idle += Seconds(start);
        // Some way into a pass.
        service->RequestVmStateListAsynk();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        start = Clock::now();
        service->Stop();
        during += Seconds(start);
        if (service->GetState() != IVmStateListService::RequestIsFailed)
            state.SkipWithError("the pass ended before the stop");
        f.Forget();
        service->RequestVmStateListAsynk();
        f.WaitForPass();
    }
    const double stops = static_cast<double>(state.iterations());
    state.counters["stop_idle_ms"] = idle / stops * 1e3;
    state.counters["stop_pass_ms"] = during / stops * 1e3;
    service->Stop();
}
BENCHMARK(BM_Stop)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
