// AddRef/Release pairs on one pyx object from 8 threads against copying (and
// dropping) one std::shared_ptr from 8 threads, both timed in the same run.
// Counter "ratio" is the object's time over the shared pointer's (below 1:
// faster).
#include <pyx/object.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kPairs = 1000000; // per thread

// The destructor is protected and not virtual, so an object cannot be deleted through the
// interface; it goes away through Release.
class ICounted : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xBE7C0101u;

protected:
    ~ICounted() = default;
};

class Counted : public pyx::ObjectRootEx<pyx::NoServiceStrategy>, public ICounted
{
public:
    using Interfaces = pyx::InterfaceList<ICounted>;
};

struct Payload
{
    int value = 0;
};

// Runs work once on each thread and returns the wall time from the common start until the last
// thread is joined. Thread creation is left out, because the clock starts only after all eight
// have reported ready.
template <class Work> double TimeOnThreads(Work work)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            ready.fetch_add(1);
            // Waiting here lets the threads start together and contend for the counter. The
            // acquire load pairs with the release store of go.
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            work();
        });
    while (ready.load() != kThreads)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    for (auto& thread : threads)
        thread.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RefCountEightThreads(benchmark::State& state)
{
    using CountedObject = pyx::Object<Counted, pyx::SimpleObjectFactory>;
    CountedObject* object = nullptr;
    if (PYX_FAILED(CountedObject::CreateObject(&object))) {
        state.SkipWithError("no object");
        return;
    }
    // The creation reference is held until the Release after the loop, so the count moves between
    // 1 and 9 and no thread can destroy the object. The local shared pointer does the same for the
    // payload.
    ICounted* counted = object;
    const auto shared = std::make_shared<Payload>();

    double pyxSeconds = 0;
    double sharedSeconds = 0;
    for (auto _ : state) {
        pyxSeconds += TimeOnThreads([counted] {
            for (int i = 0; i < kPairs; ++i) {
                counted->AddRef();
                counted->Release();
            }
        });
        sharedSeconds += TimeOnThreads([&shared] {
            for (int i = 0; i < kPairs; ++i) {
                // The copy raises the count and its destructor lowers it at the end of each pass,
                // which matches one AddRef and Release pair.
                std::shared_ptr<Payload> copy(shared);
                benchmark::DoNotOptimize(copy);
            }
        });
    }
    object->Release();

    const double n = static_cast<double>(state.iterations());
    state.counters["object_ms"] = pyxSeconds / n * 1e3;
    state.counters["shared_ptr_ms"] = sharedSeconds / n * 1e3;
    state.counters["ratio"] = pyxSeconds / sharedSeconds;
}
// Wall time is used because the work happens on other threads, which the main thread's CPU time
// would miss.
BENCHMARK(BM_RefCountEightThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
