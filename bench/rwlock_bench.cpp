// pyx::RWLock against std::shared_mutex under the same mixed load: eight
// reader threads and one writer thread, writes 5% of all lock operations.
// Every iteration runs the load once on each lock and reports the ratio of
// their times ("ratio" > 1: pyx::RWLock is slower).
#include <pyx/rwlock.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int kReaders = 8;
// 8 x 1900 reads and 800 writes: 800 / 16000 = 5% writes.
constexpr int kReadsPerReader = 1900;
constexpr int kWrites = 800;

// What the lock protects: a few values that a writer changes together and a
// reader sums.
struct Data
{
    int64_t values[4] = {0, 0, 0, 0};
};

struct PyxLock
{
    PyxLock()
    {
        if (lock.Init() != 0)
            throw std::runtime_error("pyx::RWLock::Init failed");
    }
    pyx::RWLock lock;
    template <class F> void Read(F f)
    {
        pyx::RWLock::SharedLock guard(lock);
        f();
    }
    template <class F> void Write(F f)
    {
        pyx::RWLock::ExclusiveLock guard(lock);
        f();
    }
};

struct StdLock
{
    std::shared_mutex lock;
    template <class F> void Read(F f)
    {
        std::shared_lock<std::shared_mutex> guard(lock);
        f();
    }
    template <class F> void Write(F f)
    {
        std::unique_lock<std::shared_mutex> guard(lock);
        f();
    }
};

// Runs the whole load once on `lock`; the time from the common start to the
// last thread's end, in seconds.
template <class Lock> double RunLoad(Lock& lock, Data& data)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.reserve(kReaders + 1);
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            int64_t sum = 0;
            for (int i = 0; i < kReadsPerReader; ++i) {
                lock.Read([&] {
                    for (int64_t v : data.values)
                        sum += v;
                });
            }
            benchmark::DoNotOptimize(sum);
        });
    }
    threads.emplace_back([&] {
        ready.fetch_add(1);
        while (!go.load(std::memory_order_acquire))
            std::this_thread::yield();
        for (int i = 0; i < kWrites; ++i) {
            lock.Write([&] {
                for (int64_t& v : data.values)
                    ++v;
            });
        }
    });
    while (ready.load() != kReaders + 1)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread& t : threads)
        t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RWLockVsSharedMutex(benchmark::State& state)
{
    PyxLock pyxLock;
    StdLock stdLock;
    Data pyxData;
    Data stdData;
    double pyxSeconds = 0;
    double stdSeconds = 0;
    for (auto _ : state) {
        const double pyx = RunLoad(pyxLock, pyxData);
        const double baseline = RunLoad(stdLock, stdData);
        pyxSeconds += pyx;
        stdSeconds += baseline;
        state.SetIterationTime(pyx);
    }
    constexpr double kOps = kReaders * kReadsPerReader + kWrites;
    const double runs = static_cast<double>(state.iterations());
    state.counters["rwlock_ns_per_op"] = pyxSeconds / runs / kOps * 1e9;
    state.counters["shared_mutex_ns_per_op"] = stdSeconds / runs / kOps * 1e9;
    state.counters["ratio"] = stdSeconds > 0 ? pyxSeconds / stdSeconds : 0;
}

BENCHMARK(BM_RWLockVsSharedMutex)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
