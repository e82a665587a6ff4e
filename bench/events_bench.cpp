// Notifying 10 sinks 10^6 times through an event dispatcher against a
// Boost.Signals2 signal with 10 slots, both timed in the same run. Counter
// "ratio" is the dispatcher's time over the signal's (below 1: faster).
#include <pyx/events.h>
#include <pyx/object.h>

#include <benchmark/benchmark.h>
#include <boost/signals2/signal.hpp>

#include <atomic>
#include <chrono>
#include <vector>

namespace {

constexpr int kSinks = 10;
constexpr int kNotifications = 1000000;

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

double TimeDispatcher(IBenchEvents* events)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kNotifications; ++i)
        events->OnValue(i);
    return Seconds(start);
}

double TimeSignal(boost::signals2::signal<void(int32_t)>& signal)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kNotifications; ++i)
        signal(i);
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

    double pyxSeconds = 0;
    double boostSeconds = 0;
    for (auto _ : state) {
        pyxSeconds += TimeDispatcher(dispatcher);
        boostSeconds += TimeSignal(signal);
    }
    benchmark::DoNotOptimize(sinks.data());
    benchmark::DoNotOptimize(sums.data());
    for (SumSink& sink : sinks)
        dispatcher->Unsubscribe(&sink);
    dispatcher->Release();

    const double n = static_cast<double>(state.iterations());
    state.counters["dispatcher_ms"] = pyxSeconds / n * 1e3;
    state.counters["signals2_ms"] = boostSeconds / n * 1e3;
    state.counters["ratio"] = pyxSeconds / boostSeconds;
}
BENCHMARK(BM_NotifyTenSinks)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
