// The events controller's hold-back of a repeated code: 10^6 ReportError
// calls of a code that was just reported, from 8 threads, against the same
// check on a std::mutex-guarded pair of code and time. Every iteration runs
// the load once on each and reports the ratio of their times ("ratio" > 1:
// the controller is slower).
#include "facade_clock.h"
#include "facade_events_controller.h"

#include <infra_manager/ivc_facade.h>

#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/results.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// With kCallsPerThread this makes 8 × 125,000 = 1,000,000 calls per load; the per-call counters
// divide by the same product, so either constant can change alone.
constexpr int kThreads = 8;
constexpr int kCallsPerThread = 125000;
constexpr int32_t kCode = static_cast<int32_t>(0x80000046u);

using vzm::vcenter::facade::FacadeEventsController;
using vzm::vcenter::facade::IFacadeEventsController;
using Controller = pyx::Object<FacadeEventsController, pyx::LocatorObjectFactory>;

// Counts notifications; none is expected after the first.
class CountingEvents final : public vzm::vcenter::facade::IVcFacadeEvents
{
public:
    // The sink lives on the benchmark's stack, so the counts are fixed numbers and Release never
    // deletes; it has to outlive whatever holds a pointer to it.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    pyx::result_t QueryInterface(pyx::iid_t, void**) override
    {
        return pyx::eInterfaceNotSupported;
    }
    pyx::result_t OnConnected(const pyx::types::string8_t&) override { return Count(); }
    pyx::result_t OnDisconnected(const pyx::types::string8_t&) override { return Count(); }
    pyx::result_t OnConnectionError(const pyx::types::string8_t&) override { return Count(); }
    pyx::result_t OnAccessDenied(const pyx::types::string8_t&) override { return Count(); }
    pyx::result_t OnCertificateError(const pyx::types::string8_t&) override { return Count(); }
    pyx::result_t OnCertificateErrorIgnored(const pyx::types::string8_t&) override
    {
        return Count();
    }
    pyx::result_t OnNotFound(const pyx::types::string8_t&) override { return Count(); }
    pyx::result_t OnNotification(const pyx::types::string8_t&, const pyx::types::string8_t&,
                                 const pyx::types::string8_t&) override
    {
        return Count();
    }
    std::atomic<uint64_t> count{0};

private:
    // Every kind of notification except QueryInterface ends here, so an announcement is counted
    // whichever callback carries it.
    pyx::result_t Count()
    {
        ++count;
        return pyx::sOK;
    }
};

// The baseline: the same rule over one pair under a standard mutex.
struct MutexPair
{
    std::mutex mutex;
    // Differs from kCode, so the first Report is announced whatever the clock says.
    int32_t code = 1;
    uint64_t time = 0;
    std::atomic<uint64_t> announced{0};
    void Report(int32_t error)
    {
        // Read before the lock, so another thread may store a later time first. With now 100 and
        // time 105 the unsigned difference wraps, and the signed cast below turns it into -5
        // instead of a value near 2^64.
        const uint64_t now = vzm::vcenter::facade::FacadeUtcNow();
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (error == code &&
                static_cast<int64_t>(now - time) < vzm::vcenter::facade::kReportHoldBack)
                return;
            // Only an announced report gets here; a held-back one leaves the time alone, so the
            // interval runs from the last announcement and is not extended by repeats.
            code = error;
            time = now;
        }
        ++announced;
    }
};

// Runs report on all threads at once, so it must be callable concurrently. The result is wall time
// from opening the gate until the last thread has been joined.
template <class F> double RunLoad(F report)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            for (int i = 0; i < kCallsPerThread; ++i)
                report();
        });
    // The clock starts only when every thread is running and waiting at the gate, which keeps
    // thread creation out of the figure.
    while (ready.load() != kThreads)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread& t : threads)
        t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReportErrorHeldBack(benchmark::State& state)
{
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    CountingEvents events;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    locator.Serve(pyx::ITracer::IID, &tracer);
    locator.Serve(vzm::vcenter::facade::IVcFacadeEvents::IID, &events);
    Controller* created = nullptr;
    if (Controller::CreateObject(&locator, &created) != pyx::sOK)
        throw std::runtime_error("controller creation failed");
    pyx::objptr_t<IFacadeEventsController> controller;
    controller.Attach(static_cast<IFacadeEventsController*>(created));
    // Announces the code once, untimed, so that the timed calls meet an already reported code; the
    // pair is primed likewise below.
    controller->ReportError(kCode);
    MutexPair pair;
    pair.Report(kCode);

    double ours = 0, baseline = 0;
    for (auto _ : state) {
        const double a = RunLoad([&] { controller->ReportError(kCode); });
        const double b = RunLoad([&] { pair.Report(kCode); });
        ours += a;
        baseline += b;
        // Only the controller's load becomes the benchmark's reported time; the baseline shows up
        // in the counters alone.
        state.SetIterationTime(a);
    }
    // Elapsed time is spread over the calls of all threads: 0.1 s over two iterations is 0.1 /
    // 2,000,000, or 50 ns per call, not the latency one thread sees.
    const double calls = double(kThreads) * kCallsPerThread * double(state.iterations());
    state.counters["controller_ns_per_call"] = ours / calls * 1e9;
    state.counters["mutex_pair_ns_per_call"] = baseline / calls * 1e9;
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
    // The one expected announcement is the priming call's. Zero means nothing was reported, and
    // more means some timed calls took the announcing path.
    if (events.count != 1 || pair.announced != 1)
        state.SkipWithError("a held-back code was announced");
    // The controller's reference is dropped while the locator still serves the sink and the sink
    // is alive.
    controller.reset();
    locator.Withdraw(vzm::vcenter::facade::IVcFacadeEvents::IID);
}

BENCHMARK(BM_ReportErrorHeldBack)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
