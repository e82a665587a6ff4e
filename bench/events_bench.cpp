// Notifying 10 sinks 10^6 times through an event dispatcher against a
// Boost.Signals2 signal with 10 slots and against a plain loop over a vector
// of 10 std::function, all timed in the same run. Counters "ratio" and
// "ratio_fn" are the dispatcher's time over the signal's and over the
// loop's (below 1: faster).
#include <pyx/events.h>
#include <pyx/object.h>

#include <benchmark/benchmark.h>
#include <boost/signals2/signal.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

namespace {

constexpr int kSinks = 10;
constexpr int kNotifications = 1000000;
// The three loops take turns in rounds of this many notifications, so that
// a change of the machine's load meets all three alike.
constexpr int kRound = 50000;

class IBenchEvents : public pyx::IEvents
{
public:
    static constexpr pyx::iid_t IID = 0xBE7C0001u;
    virtual pyx::result_t OnValue(int32_t value) = 0;

protected:
    ~IBenchEvents() = default;
};

class IBenchEventsSubscription : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xBE7C0002u;
    virtual pyx::result_t Subscribe(IBenchEvents* sink) = 0;
    virtual pyx::result_t Unsubscribe(IBenchEvents* sink) = 0;

protected:
    ~IBenchEventsSubscription() = default;
};

class BenchDispatcher
    : public pyx::EventDispatcher<IBenchEventsSubscription, IBenchEvents, pyx::NoServiceStrategy>
{
public:
    pyx::result_t OnValue(int32_t value) override { return Notify(&IBenchEvents::OnValue, value); }
};

// Both kinds of receiver do the same work: add the value to a sum.
class SumSink final : public IBenchEvents
{
public:
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override { return --m_refs; }
    pyx::result_t QueryInterface(pyx::iid_t, void**) override
    {
        return pyx::eInterfaceNotSupported;
    }
    pyx::result_t OnValue(int32_t value) override
    {
        sum += value;
        return pyx::sOK;
    }
    int64_t sum = 0;

private:
    std::atomic<uint32_t> m_refs{1};
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The timed loops start on a boundary of their own, so that where the
// linker happens to place them does not move their figures between builds.
__attribute__((noinline, aligned(32))) double TimeDispatcher(IBenchEvents* events)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRound; ++i)
        events->OnValue(i);
    return Seconds(start);
}

__attribute__((noinline, aligned(32))) double
TimeSignal(boost::signals2::signal<void(int32_t)>& signal)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRound; ++i)
        signal(i);
    return Seconds(start);
}

// The least a notification can cost: each function called in turn, no
// lock, no reference counting, no result.
__attribute__((noinline, aligned(32))) double
TimeFunctions(const std::vector<std::function<void(int32_t)>>& functions)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRound; ++i)
        for (const auto& function : functions)
            function(i);
    return Seconds(start);
}

void BM_NotifyTenSinks(benchmark::State& state)
{
    using DispatcherObject = pyx::Object<BenchDispatcher, pyx::SimpleObjectFactory>;
    DispatcherObject* dispatcher = nullptr;
    if (PYX_FAILED(DispatcherObject::CreateObject(&dispatcher))) {
        state.SkipWithError("no dispatcher");
        return;
    }
    std::vector<SumSink> sinks(kSinks);
    for (SumSink& sink : sinks)
        dispatcher->Subscribe(&sink);

    boost::signals2::signal<void(int32_t)> signal;
    std::vector<int64_t> sums(kSinks, 0);
    for (int64_t& sum : sums)
        signal.connect([&sum](int32_t value) { sum += value; });

    std::vector<int64_t> functionSums(kSinks, 0);
    std::vector<std::function<void(int32_t)>> functions;
    for (int64_t& sum : functionSums)
        functions.emplace_back([&sum](int32_t value) { sum += value; });

    double pyxSeconds = 0;
    double boostSeconds = 0;
    double functionSeconds = 0;
    for (auto _ : state) {
        for (int round = 0; round < kNotifications / kRound; ++round) {
            pyxSeconds += TimeDispatcher(dispatcher);
            boostSeconds += TimeSignal(signal);
            functionSeconds += TimeFunctions(functions);
        }
    }
    benchmark::DoNotOptimize(sinks.data());
    benchmark::DoNotOptimize(sums.data());
    benchmark::DoNotOptimize(functionSums.data());
    for (SumSink& sink : sinks)
        dispatcher->Unsubscribe(&sink);
    dispatcher->Release();

    const double n = static_cast<double>(state.iterations());
    state.counters["dispatcher_ms"] = pyxSeconds / n * 1e3;
    state.counters["signals2_ms"] = boostSeconds / n * 1e3;
    state.counters["functions_ms"] = functionSeconds / n * 1e3;
    state.counters["ratio"] = pyxSeconds / boostSeconds;
    state.counters["ratio_fn"] = pyxSeconds / functionSeconds;
}
BENCHMARK(BM_NotifyTenSinks)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
