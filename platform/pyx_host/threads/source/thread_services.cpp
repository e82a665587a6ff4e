/*
 * Runs callers' runnables on background threads, either as soon as a pool worker is free or when a
 * timer falls due. Submit queues a runnable with a job, a worker takes it off the queue, runs it
 * and finishes the job, and the job hands the result to whoever waits. The timer has one thread
 * that picks the earliest due entry from a map, runs it and looks again. Pool and timer each keep
 * their mutex, condition variable and containers in a shared state that their threads also own.
 * Runnables run with that mutex released, so a run may call back into the service that runs it.
 */
#include <pyx_host/thread_services.h>

#include <pyx/object.h>
#include <pyx/objptr.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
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
        // An unfinished job answers with the same code as a Wait that ran out, and *result stays
        // as it was.
        if (!m_done)
            return pyx::eOperationTimeout;
        if (result)
            *result = m_result;
        return pyx::sOK;
    }

    // Tells only whether the job has ended; the run's own result comes from GetResult. A timeout
    // of 0 is a poll, and 0xFFFFFFFF waits without limit.
    result_t Wait(uint32_t timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto done = [this] { return m_done; };
        if (timeoutMs == 0xFFFFFFFFu)
            m_ended.wait(lock, done);
        else
            m_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
        // Reads the flag again under the lock, so a job that ends just at the timeout still counts
        // as done.
        return m_done ? pyx::sOK : pyx::eOperationTimeout;
    }

    // Called by the worker after the run, or by End for a run that never started. A run leaves the
    // queue by one of these two ways, so its job is finished once.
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

// The queue's own references: the caller may release its runnable and its job right after Submit.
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
        : m_state(std::make_shared<State>(settings.maxThreads == 0 ? 1 : settings.maxThreads,
                                          settings.maxQueuedRuns))
    {
        // StartThreadLocked expects this mutex to be held. The new threads block on it in Work
        // until the constructor lets go.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        for (uint32_t i = 0; i < settings.minThreads; ++i)
            StartThreadLocked();
    }

    // The last reference may go inside a run (the runnable held the pool):
    // that thread is let go and ends by itself, as it holds the state.
    ~WorkerPool() { End(true); }

    result_t Submit(IRunnable* runnable, pyx::IJob** job) override
    {
        if (!runnable || !job)
            return pyx::eInvalidArgument;
        *job = nullptr;
        // Exceptions, such as a failed allocation, become a result code here instead of leaving
        // the interface call.
        return pyx::Guarded([&]() -> result_t {
            pyx::objptr_t<JobObject> created;
            created.Attach(new JobObject());
            State& state = *m_state;
            std::lock_guard<std::mutex> lock(state.mutex);
            if (state.stopped)
                return pyx::eInvalidState;
            // The limit counts runs that wait, not those being run, and 0 means no limit. With
            // maxQueued 2 and two runs waiting, a third is refused even while workers are busy
            // with others.
            if (state.maxQueued != 0 && state.queue.size() >= state.maxQueued)
                return pyx::eInsufficientResources;
            state.queue.push_back(QueuedRun{pyx::objptr_t<IRunnable>(runnable), created});
            // A notified worker counts as idle until it has the mutex again, so the queue length
            // is compared with idle, not idle with zero. With one idle worker and a maximum of
            // two, the first Submit gives 1 run for 1 idle and starts nothing; a second one before
            // the worker wakes gives 2 for 1 and starts a thread.
            if (state.idle < state.queue.size() && state.threads.size() < state.maxThreads)
                StartThreadLocked();
            // The worker cannot take the run before the mutex is released at the end of this
            // block, so *job is filled in before the run begins.
            state.work.notify_one();
            *job = created.Detach();
            return pyx::sOK;
        });
    }

    result_t Stop() override { return End(false); }

    result_t QueryState() override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->stopped ? pyx::eInvalidState : pyx::sOK;
    }

private:
    // What the pool's threads share with it; each thread holds it, so that
    // a thread let go by the destructor finds it after the pool is gone.
    struct State
    {
        State(uint32_t threads, uint32_t queued) : maxThreads(threads), maxQueued(queued) {}

        const uint32_t maxThreads;
        const uint32_t maxQueued;
        std::mutex mutex;
        std::condition_variable work;
        std::deque<QueuedRun> queue;
        std::vector<std::thread> threads;
        size_t idle = 0;
        bool stopped = false;
    };

    void StartThreadLocked()
    {
        // The closure's copy of the pointer keeps the state alive for as long as Work uses its
        // reference.
        m_state->threads.emplace_back([state = m_state] { Work(*state); });
    }

    // Stops the pool, cancels the queued runs and waits for the running
    // ones. A Stop from inside a run cannot wait for its own thread and is
    // refused; the destructor there lets that thread go.
    result_t End(bool destroying)
    {
        // Held through the joins, so a second Stop from another thread returns only after the
        // first has seen the workers end. It then finds no threads left and succeeds.
        std::lock_guard<std::mutex> stopping(m_stopMutex);
        std::deque<QueuedRun> dropped;
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            if (!destroying)
                for (const std::thread& thread : m_state->threads)
                    if (thread.get_id() == std::this_thread::get_id())
                        return pyx::eInvalidState;
            // The flag and the emptied queue change under one lock. Submit adds nothing once the
            // flag is set, so a stopped pool has an empty queue, which Work relies on.
            m_state->stopped = true;
            dropped.swap(m_state->queue);
            threads.swap(m_state->threads);
            m_state->work.notify_all();
        }
        // Must come before the joins: a run in progress may be waiting for one of these queued
        // jobs and would otherwise never end. Wait on such a job succeeds, and GetResult then
        // yields the cancelled code.
        for (QueuedRun& run : dropped)
            run.job->Finish(pyx::eOperationCancelled);
        for (std::thread& thread : threads) {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
        return pyx::sOK;
    }

    // Static, and given only the state, because the pool object may be destroyed while this loop
    // is still going.
    static void Work(State& state) noexcept
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        for (;;) {
            ++state.idle;
            state.work.wait(lock, [&state] { return state.stopped || !state.queue.empty(); });
            --state.idle;
            if (state.queue.empty())
                return; // stopped
            QueuedRun run = std::move(state.queue.front());
            state.queue.pop_front();
            lock.unlock();
            // The job ends before the runnable is released, so a waiter can wake while the worker
            // still holds its reference.
            run.job->Finish(RunGuarded(run.runnable.get()));
            run = QueuedRun(); // may release the pool's last reference
            lock.lock();
        }
    }

    std::mutex m_stopMutex; // one Stop at a time; taken before the state's
    const std::shared_ptr<State> m_state;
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
        // A maximum of 0 counts as 1 here as in the pool's constructor: a minimum of 1 with a
        // maximum of 0 is accepted, a minimum of 2 is not.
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

    TimerService()
        : m_state(std::make_shared<State>()), m_thread([state = m_state] { Work(*state); })
    {
    }

    ~TimerService()
    {
        // Takes over the entries so that their runnables are released without the mutex, when this
        // map goes at the end of the destructor.
        std::map<IRunnable*, Entry> entries;
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->shutDown = true;
            entries.swap(m_state->entries);
            m_state->changed.notify_all();
        }
        // The last reference went inside a run: the thread, which holds the
        // state, ends by itself once the run returns.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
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
        // A period of 0 marks a single run in Entry, so it cannot be a period.
        if (periodMs == 0)
            return pyx::eInvalidArgument;
        // The first run comes one full period from now, not at once.
        return Add(runnable, periodMs, periodMs);
    }
    result_t Reserved6() override { return pyx::eNotImplemented; }

    result_t Unschedule(IRunnable* runnable) override
    {
        State& state = *m_state;
        // Declared before the lock, so the reference is dropped after the mutex is free and a
        // runnable's destructor may call the service.
        pyx::objptr_t<IRunnable> removed;
        std::unique_lock<std::mutex> lock(state.mutex);
        auto found = state.entries.find(runnable);
        const bool scheduled = found != state.entries.end();
        if (scheduled) {
            removed = std::move(found->second.runnable);
            state.entries.erase(found);
        }
        // Waits out a run in progress, so the runnable is not running once this returns. On the
        // timer thread the wait would be for itself and is left out. A single run has already lost
        // its entry when it starts, so unscheduling it then waits as well but answers not found.
        if (std::this_thread::get_id() != m_thread.get_id())
            state.changed.wait(lock, [&] { return state.running != runnable; });
        lock.unlock();
        return scheduled ? pyx::sOK : pyx::eNotFound;
    }

    result_t FireNow(IRunnable* runnable) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        auto found = m_state->entries.find(runnable);
        if (found == m_state->entries.end())
            return pyx::eNotFound;
        // Only the due time moves; the call does not wait for the run.
        found->second.due = Clock::now();
        m_state->changed.notify_all();
        return pyx::sOK;
    }

    std::vector<ScheduleInfo> Schedules() override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        std::vector<ScheduleInfo> schedules;
        // The pointers carry no reference. A periodic runnable is listed even during its run, a
        // single one no longer.
        for (const auto& entry : m_state->entries)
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

    // What the timer thread shares with the service; the thread holds it,
    // so that it outlives a service released inside a run.
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::map<IRunnable*, Entry> entries;
        // Only compared, never followed: the runnable may already be gone when this is cleared.
        IRunnable* running = nullptr;
        bool shutDown = false;
    };

    result_t Add(IRunnable* runnable, uint32_t delayMs, uint32_t periodMs)
    {
        if (!runnable)
            return pyx::eInvalidArgument;
        return pyx::Guarded([&]() -> result_t {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            if (m_state->shutDown)
                return pyx::eInvalidState;
            // Keyed by the runnable, so a new schedule replaces the old one: Schedule with 100 and
            // then ScheduleOnce with 500 leaves one run, 500 ms after the second call.
            m_state->entries[runnable] =
                Entry{pyx::objptr_t<IRunnable>(runnable),
                      Clock::now() + std::chrono::milliseconds(delayMs), periodMs};
            m_state->changed.notify_all();
            return pyx::sOK;
        });
    }

    static void Work(State& state) noexcept
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        while (!state.shutDown) {
            auto next = state.entries.end();
            // Equal due times go to the first in map order.
            for (auto it = state.entries.begin(); it != state.entries.end(); ++it)
                if (next == state.entries.end() || it->second.due < next->second.due)
                    next = it;
            if (next == state.entries.end()) {
                // Needs no predicate: each wake-up, spurious or not, goes back to the top, which
                // checks shutDown and searches again.
                state.changed.wait(lock);
                continue;
            }
            if (next->second.due > Clock::now()) {
                // A copy: the entry may go while the thread waits.
                const Clock::time_point due = next->second.due;
                state.changed.wait_until(lock, due);
                continue;
            }
            // The run keeps a reference of its own, so that an Unschedule
            // from inside the run does not end the runnable under it.
            pyx::objptr_t<IRunnable> runnable = next->second.runnable;
            // The entry is settled before the run, so a schedule the runnable sets or removes for
            // itself stands. The period counts from the start of the run, and missed turns do not
            // pile up: with a period of 100 ms, a run from 0 to 250 is followed by one at 250, and
            // the next is due at 350.
            if (next->second.periodMs == 0)
                state.entries.erase(next);
            else
                next->second.due = Clock::now() + std::chrono::milliseconds(next->second.periodMs);
            state.running = runnable.get();
            lock.unlock();
            // The result is dropped, so a failing run does not end a periodic schedule.
            RunGuarded(runnable.get());
            runnable.reset(); // may release the service's last reference
            lock.lock();
            // Cleared after the reference is released, so a waiting Unschedule returns only when
            // the timer thread has let go of the runnable.
            state.running = nullptr;
            state.changed.notify_all();
        }
    }

    const std::shared_ptr<State> m_state;
    std::thread m_thread; // after the state it is handed
};

using TimerServiceObject = pyx::Object<TimerService, pyx::SimpleObjectFactory>;

} // namespace

result_t CreateThreadPoolFactory(pyx::IThreadPoolFactory** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    ThreadPoolFactoryObject* created = nullptr;
    const result_t made = ThreadPoolFactoryObject::CreateObject(&created);
    // On failure *out is left untouched, so callers must go by the result.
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
