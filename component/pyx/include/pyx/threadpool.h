// The host's background-work services, taken from the service locator with
// class id 0: the thread-pool factory (0xFE5341D4), which makes worker pools
// that run runnables on their threads and hand back a job handle per run,
// and the timer service (0xCCD50778), which calls runnables once after a
// delay or every period on its own threads.
//
// Runnables are borrowed: a pool or timer holds one reference to a runnable
// from its submission or scheduling until its last call has returned, so an
// owner that hands out a runnable member (pyx::AutoObject, which counts
// nothing) must take it back first: Unschedule it, and Stop the pool.
#pragma once

#include <pyx/iobject.h>
#include <pyx/runnable.h>

#include <cstdint>

namespace pyx {

// The handle of one submitted run.
class IJob : public IObject
{
public:
    static constexpr iid_t IID = 0x5B0C1E27u;

    // While the run has not ended, 0x80000221; afterwards 0 with Run's result
    // in *result (null is allowed). A run dropped by the pool's Stop before it
    // started has ended with 0x80000051.
    virtual result_t GetResult(result_t* result) = 0;
    // Waits up to `timeoutMs` milliseconds (0xFFFFFFFF: without limit) for
    // the run to end: 0 once it has ended, whatever Run returned; 0x80000221
    // while it still runs when the time is up (at once for a time-out of 0).
    virtual result_t Wait(uint32_t timeoutMs) = 0;

protected:
    ~IJob() = default;
};

// A pool of worker threads.
class IWorkerPool : public IObject
{
public:
    static constexpr iid_t IID = 0x1D3A94C2u;

    // Queues `runnable` for a pool thread and puts the new run's handle (one
    // reference) into *job. 0x80000046 for a null runnable or out pointer;
    // 0x8000006A once the pool has been stopped; 0x8000006C when the queue
    // holds the pool's maximum of waiting runs.
    virtual result_t Submit(IRunnable* runnable, IJob** job) = 0;
    // Stops the pool: no further submissions, waiting runs are dropped (their
    // handles end with 0x80000051), and the call returns once every running
    // run has returned and the pool's threads have ended. 0; a second call
    // does nothing and answers 0 as well. Must not be called from a run of
    // this pool (0x8000006A, nothing stopped).
    virtual result_t Stop() = 0;
    // 0 while the pool takes submissions, 0x8000006A once it has been
    // stopped.
    virtual result_t QueryState() = 0;

protected:
    ~IWorkerPool() = default;
};

// What a pool is made with. minThreads threads start with the pool; another
// starts for a run when no pool thread is idle and fewer than maxThreads
// exist. Threads stay until the pool is stopped.
struct ThreadPoolSettings
{
    uint32_t minThreads = 0;
    uint32_t maxThreads = 1;    // 0 is taken as 1
    uint32_t maxQueuedRuns = 0; // runs waiting for a thread; 0: no limit
    uint32_t reservedValue = 0; // must be 0
    bool reservedFlag = false;  // must be false
};

class IThreadPoolFactory : public IObject
{
public:
    static constexpr iid_t IID = 0xFE5341D4u;

    // A new pool (one reference) in *pool. `reserved` must be null.
    // 0x80000046 for null settings or out pointer, a set reserved field or
    // argument, or minThreads above maxThreads.
    virtual result_t CreatePool(const ThreadPoolSettings* settings, void* reserved,
                                IWorkerPool** pool) = 0;

protected:
    ~IThreadPoolFactory() = default;
};

class ITimerService : public IObject
{
public:
    static constexpr iid_t IID = 0xCCD50778u;

    // Calls `runnable` once, `delayMs` milliseconds from now, on a timer
    // thread. A runnable is scheduled at most once: a second schedule
    // replaces the first. 0x80000046 for a null runnable; 0x8000006A once
    // the service has been shut down.
    virtual result_t ScheduleOnce(IRunnable* runnable, uint32_t delayMs) = 0;
    virtual result_t Reserved4() = 0; // answers 0x80000043
    // Calls `runnable` every `periodMs` milliseconds (at least 1), the first
    // time one period from now. Replaces an earlier schedule of it. Runs of
    // one runnable never overlap: a run that is due while the previous one
    // still runs waits for it. Errors as ScheduleOnce.
    virtual result_t Schedule(IRunnable* runnable, uint32_t periodMs) = 0;
    virtual result_t Reserved6() = 0; // answers 0x80000043
    // Ends the schedule of `runnable` and returns once a run of it that is in
    // progress has returned (unless called from that run itself), so that
    // the runnable may go afterwards. 0x8000004C when it was not scheduled
    // (a run in progress is still waited for).
    virtual result_t Unschedule(IRunnable* runnable) = 0;

protected:
    ~ITimerService() = default;
};

} // namespace pyx
