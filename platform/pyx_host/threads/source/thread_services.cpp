#include <pyx_host/thread_services.h>

#include <pyx/object.h>
#include <pyx/objptr.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace pyx_host {

namespace {

using pyx::IRunnable;
using pyx::result_t;
using Clock = std::chrono::steady_clock;

// Run's result; an exception that escapes a runnable (which its contract
// forbids) is answered as the runtime maps it instead of ending the thread.
result_t RunGuarded(IRunnable* runnable) noexcept
{
    return pyx::Guarded([runnable] { return runnable->Run(); });
}

// ---------------------------------------------------------------------------
// Jobs and pools

class Job : public pyx::IJob
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IJob>;

    result_t GetResult(result_t* result) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_done)
            return pyx::eOperationTimeout;
        if (result)
            *result = m_result;
        return pyx::sOK;
    }

    result_t Wait(uint32_t timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto done = [this] { return m_done; };
        if (timeoutMs == 0xFFFFFFFFu)
            m_ended.wait(lock, done);
        else
            m_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
        return m_done ? pyx::sOK : pyx::eOperationTimeout;
    }

    void Finish(result_t result) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_result = result;
        m_done = true;
        m_ended.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    result_t m_result = pyx::sOK;
};

using JobObject = pyx::Object<Job, pyx::SimpleObjectFactory>;

struct QueuedRun
{
    pyx::objptr_t<IRunnable> runnable;
    pyx::objptr_t<JobObject> job;
};

class WorkerPool : public pyx::IWorkerPool
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IWorkerPool>;

    explicit WorkerPool(const pyx::ThreadPoolSettings& settings)
        : m_maxThreads(settings.maxThreads == 0 ? 1 : settings.maxThreads),
          m_maxQueued(settings.maxQueuedRuns)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (uint32_t i = 0; i < settings.minThreads; ++i)
            StartThreadLocked();
    }

    ~WorkerPool() { Stop(); }

    result_t Submit(IRunnable* runnable, pyx::IJob** job) override
    {
        if (!runnable || !job)
            return pyx::eInvalidArgument;
        *job = nullptr;
        return pyx::Guarded([&]() -> result_t {
            pyx::objptr_t<JobObject> created;
            created.Attach(new JobObject());
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped)
                return pyx::eInvalidState;
            if (m_maxQueued != 0 && m_queue.size() >= m_maxQueued)
                return pyx::eInsufficientResources;
            m_queue.push_back(QueuedRun{pyx::objptr_t<IRunnable>(runnable), created});
            if (m_idle < m_queue.size() && m_threads.size() < m_maxThreads)
                StartThreadLocked();
            m_work.notify_one();
            *job = created.Detach();
            return pyx::sOK;
        });
    }

    result_t Stop() override
    {
        std::lock_guard<std::mutex> stopping(m_stopMutex);
        std::deque<QueuedRun> dropped;
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const std::thread& thread : m_threads)
                if (thread.get_id() == std::this_thread::get_id())
                    return pyx::eInvalidState;
            m_stopped = true;
            dropped.swap(m_queue);
            threads.swap(m_threads);
            m_work.notify_all();
        }
        for (QueuedRun& run : dropped)
            run.job->Finish(pyx::eOperationCancelled);
        for (std::thread& thread : threads)
            thread.join();
        return pyx::sOK;
    }

    result_t QueryState() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopped ? pyx::eInvalidState : pyx::sOK;
    }

private:
    void StartThreadLocked()
    {
        m_threads.emplace_back([this] { Work(); });
    }

    void Work() noexcept
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_work.wait(lock, [this] { return m_stopped || !m_queue.empty(); });
            --m_idle;
            if (m_queue.empty())
                return; // stopped
            QueuedRun run = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            run.job->Finish(RunGuarded(run.runnable.get()));
            run = QueuedRun();
            lock.lock();
        }
    }

    const uint32_t m_maxThreads;
    const uint32_t m_maxQueued;
    std::mutex m_stopMutex; // one Stop at a time; taken before m_mutex
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::deque<QueuedRun> m_queue;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;
    bool m_stopped = false;
};

using WorkerPoolObject = pyx::Object<WorkerPool, pyx::SimpleObjectFactory>;

class ThreadPoolFactory : public pyx::IThreadPoolFactory
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IThreadPoolFactory>;

    result_t CreatePool(const pyx::ThreadPoolSettings* settings, void* reserved,
                        pyx::IWorkerPool** pool) override
    {
        if (!pool)
            return pyx::eInvalidArgument;
        *pool = nullptr;
        if (!settings || reserved || settings->reservedValue != 0 || settings->reservedFlag ||
            settings->minThreads > (settings->maxThreads == 0 ? 1 : settings->maxThreads))
            return pyx::eInvalidArgument;
        WorkerPoolObject* created = nullptr;
        const result_t made = WorkerPoolObject::CreateObject(&created, *settings);
        if (PYX_SUCCEEDED(made))
            *pool = created;
        return made;
    }
};

using ThreadPoolFactoryObject = pyx::Object<ThreadPoolFactory, pyx::SimpleObjectFactory>;

// ---------------------------------------------------------------------------
// Timer

class TimerService : public TestableTimerService
{
public:
    using Interfaces = pyx::InterfaceList<pyx::ITimerService>;

    TimerService() : m_thread([this] { Work(); }) {}

    ~TimerService()
    {
        std::map<IRunnable*, Entry> entries;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_shutDown = true;
            entries.swap(m_entries);
            m_changed.notify_all();
        }
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach(); // the last reference went inside a run
        else
            m_thread.join();
    }

    result_t ScheduleOnce(IRunnable* runnable, uint32_t delayMs) override
    {
        return Add(runnable, delayMs, 0);
    }
    result_t Reserved4() override { return pyx::eNotImplemented; }
    result_t Schedule(IRunnable* runnable, uint32_t periodMs) override
    {
        if (periodMs == 0)
            return pyx::eInvalidArgument;
        return Add(runnable, periodMs, periodMs);
    }
    result_t Reserved6() override { return pyx::eNotImplemented; }

    result_t Unschedule(IRunnable* runnable) override
    {
        pyx::objptr_t<IRunnable> removed;
        std::unique_lock<std::mutex> lock(m_mutex);
        auto found = m_entries.find(runnable);
        const bool scheduled = found != m_entries.end();
        if (scheduled) {
            removed = std::move(found->second.runnable);
            m_entries.erase(found);
        }
        if (std::this_thread::get_id() != m_thread.get_id())
            m_changed.wait(lock, [&] { return m_running != runnable; });
        lock.unlock();
        return scheduled ? pyx::sOK : pyx::eNotFound;
    }

    result_t FireNow(IRunnable* runnable) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_entries.find(runnable);
        if (found == m_entries.end())
            return pyx::eNotFound;
        found->second.due = Clock::now();
        m_changed.notify_all();
        return pyx::sOK;
    }

    std::vector<ScheduleInfo> Schedules() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<ScheduleInfo> schedules;
        for (const auto& entry : m_entries)
            schedules.push_back(ScheduleInfo{entry.first, entry.second.periodMs});
        return schedules;
    }

private:
    struct Entry
    {
        pyx::objptr_t<IRunnable> runnable;
        Clock::time_point due;
        uint32_t periodMs; // 0: once
    };

    result_t Add(IRunnable* runnable, uint32_t delayMs, uint32_t periodMs)
    {
        if (!runnable)
            return pyx::eInvalidArgument;
        return pyx::Guarded([&]() -> result_t {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_shutDown)
                return pyx::eInvalidState;
            m_entries[runnable] =
                Entry{pyx::objptr_t<IRunnable>(runnable),
                      Clock::now() + std::chrono::milliseconds(delayMs), periodMs};
            m_changed.notify_all();
            return pyx::sOK;
        });
    }

    void Work() noexcept
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_shutDown) {
            auto next = m_entries.end();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
                if (next == m_entries.end() || it->second.due < next->second.due)
                    next = it;
            if (next == m_entries.end()) {
                m_changed.wait(lock);
                continue;
            }
            if (next->second.due > Clock::now()) {
                // A copy: the entry may go while the thread waits.
                const Clock::time_point due = next->second.due;
                m_changed.wait_until(lock, due);
                continue;
            }
            // The run keeps a reference of its own, so that an Unschedule
            // from inside the run does not end the runnable under it.
            pyx::objptr_t<IRunnable> runnable = next->second.runnable;
            if (next->second.periodMs == 0)
                m_entries.erase(next);
            else
                next->second.due = Clock::now() + std::chrono::milliseconds(next->second.periodMs);
            m_running = runnable.get();
            lock.unlock();
            RunGuarded(runnable.get());
            runnable.reset();
            lock.lock();
            m_running = nullptr;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<IRunnable*, Entry> m_entries;
    IRunnable* m_running = nullptr;
    bool m_shutDown = false;
    std::thread m_thread; // last: starts once the members above exist
};

using TimerServiceObject = pyx::Object<TimerService, pyx::SimpleObjectFactory>;

} // namespace

result_t CreateThreadPoolFactory(pyx::IThreadPoolFactory** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    ThreadPoolFactoryObject* created = nullptr;
    const result_t made = ThreadPoolFactoryObject::CreateObject(&created);
    if (PYX_SUCCEEDED(made))
        *out = created;
    return made;
}

result_t CreateTimerService(TestableTimerService** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    TimerServiceObject* created = nullptr;
    const result_t made = TimerServiceObject::CreateObject(&created);
    if (PYX_SUCCEEDED(made))
        *out = created;
    return made;
}

} // namespace pyx_host
