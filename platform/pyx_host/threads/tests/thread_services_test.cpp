/*
 * Drives the worker pool and the timer service from outside, with runnables that live on the
 * test's stack. A GateRunnable can stop inside Run until the test opens it, so a test can look at
 * a service while a run is certainly in progress. The runnables count references but do not delete
 * themselves, and a count of 0 tells a test that the service has let go. Two tests hand the last
 * reference to a service to its own runnable, then watch the process's thread count to see that
 * service end.
 */
#include <pyx_host/thread_services.h>

#include <pyx/objptr.h>
#include <testsupport/thread_count.h>
#include <testsupport/wait_until.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using pyx::result_t;

// The reference count and the interface query of the test's runnables:
// counted, never deleted, so that a test sees what the services hold.
class CountedRunnable : public pyx::IRunnable
{
public:
    // The count starts at 0 because the object belongs to a test's stack frame. A value of 0
    // therefore means that nobody but the test has it, and Release must not delete on reaching it.
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override { return --m_refs; }
    result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != pyx::IRunnable::IID)
            return pyx::eInterfaceNotSupported;
        *out = this;
        AddRef();
        return pyx::sOK;
    }
    uint32_t Refs() const { return m_refs.load(); }

private:
    std::atomic<uint32_t> m_refs{0};
};

// A runnable that counts its runs and, while closed, holds each run until
// the test opens it.
class GateRunnable final : public CountedRunnable
{
public:
    result_t Run() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The wait below gives up the mutex, so several runs can stand at the gate together and
        // the test can still call Open or Started.
        ++m_started;
        // The test and the held runs wait on the same condition variable for different things, so
        // all of them are woken and each checks its own predicate.
        m_changed.notify_all();
        // The predicate is checked before blocking: an open gate lets a run straight through, and
        // it stays open for later runs until Close.
        m_changed.wait(lock, [this] { return m_open; });
        ++m_finished;
        m_changed.notify_all();
        return m_result;
    }

    void Close()
    {
        // Call this before the runnable is submitted or scheduled, or the first run may pass the
        // gate. Nobody waits for the gate to close, so there is nothing to notify.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Waits (up to a minute) until `count` runs have started or finished.
    bool WaitStarted(uint32_t count) { return WaitFor(m_started, count); }
    bool WaitFinished(uint32_t count) { return WaitFor(m_finished, count); }
    uint32_t Started()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_started;
    }
    void SetResult(result_t result) { m_result = result; }

private:
    // Takes the counter by reference so that its current value is read under the lock at each
    // wake. The comparison is >= because more runs may have been counted by the time the waiter
    // wakes.
    bool WaitFor(const uint32_t& counter, uint32_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return counter >= count; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    uint32_t m_started = 0;
    uint32_t m_finished = 0;
    result_t m_result = 0;
};

// A runnable whose run hands `drop` the chance to release what it holds
// (the last reference to the service that runs it).
class ReleasingRunnable final : public CountedRunnable
{
public:
    explicit ReleasingRunnable(std::function<void()> drop) : m_drop(std::move(drop)) {}

    result_t Run() override
    {
        m_drop();
        // Destroys the closure, and whatever it still captures, on the service's thread. The
        // runnable itself has to outlive this, which is why the tests wait for its count to reach
        // 0 before leaving.
        m_drop = nullptr;
        return pyx::sOK;
    }

private:
    std::function<void()> m_drop;
};

using testsupport::ThreadCount;

// Waits (up to 5 s) until the process is back to `count` threads or fewer and
// nothing holds `runnable`.
bool WaitReleasedAndEnded(const ReleasingRunnable& runnable, size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Both halves are needed: the reference can be dropped while the thread is still winding down,
    // and the runnable may go out of scope only when its count is 0. The caller has to take
    // `count` before it creates the service.
    while (runnable.Refs() != 0 || ThreadCount() > count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

pyx::objptr_t<pyx::IWorkerPool> MakePool(const pyx::ThreadPoolSettings& settings)
{
    pyx::objptr_t<pyx::IThreadPoolFactory> factory;
    // EXPECT rather than ASSERT, since a fatal gtest assertion needs a function that returns void.
    // The factory is released on return, and the pool goes on without it.
    EXPECT_EQ(pyx_host::CreateThreadPoolFactory(factory.Ref()), 0);
    pyx::objptr_t<pyx::IWorkerPool> pool;
    EXPECT_EQ(factory->CreatePool(&settings, nullptr, pool.Ref()), 0);
    return pool;
}

pyx::ThreadPoolSettings Settings(uint32_t minThreads, uint32_t maxThreads, uint32_t maxQueued)
{
    pyx::ThreadPoolSettings settings;
    settings.minThreads = minThreads;
    settings.maxThreads = maxThreads;
    settings.maxQueuedRuns = maxQueued;
    return settings;
}

TEST(ThreadPool, JobHandleRunsThenFinishesWithTheRunsResult)
{
    GateRunnable runnable;
    runnable.Close();
    // The value has its high bit set like the error codes, to show that a run's failure travels as
    // data: GetResult itself still answers 0.
    runnable.SetResult(static_cast<result_t>(0x80000042u));
    pyx::objptr_t<pyx::IWorkerPool> pool = MakePool(Settings(0, 3, 10));
    pyx::objptr_t<pyx::IJob> job;
    ASSERT_EQ(pool->Submit(&runnable, job.Ref()), 0);
    // Without this wait the timeouts below could describe a job that is still queued instead of
    // one that is running.
    ASSERT_TRUE(runnable.WaitStarted(1));

    result_t result = 0;
    EXPECT_EQ(job->Wait(0), pyx::eOperationTimeout);
    EXPECT_EQ(job->Wait(20), pyx::eOperationTimeout);
    EXPECT_EQ(job->GetResult(&result), pyx::eOperationTimeout);
    EXPECT_GE(runnable.Refs(), 1u) << "the pool holds the runnable while it runs";

    runnable.Open();
    EXPECT_EQ(job->Wait(0xFFFFFFFFu), 0);
    // A finished job stays finished, so a second wait that allows no time succeeds as well.
    EXPECT_EQ(job->Wait(0), 0);
    EXPECT_EQ(job->GetResult(&result), 0);
    EXPECT_EQ(result, static_cast<result_t>(0x80000042u));
    // Stop comes before the count is read, because a finished job does not by itself show that the
    // pool has dropped its reference.
    EXPECT_EQ(pool->Stop(), 0);
    EXPECT_EQ(runnable.Refs(), 0u);
}

TEST(ThreadPool, RunsUpToMaxThreadsAtOnceAndQueuesTheRest)
{
    // Declared before the pool and so destroyed after it, which keeps the runnable alive for as
    // long as the pool might use it.
    GateRunnable runnable;
    runnable.Close();
    // Two running and one queued make three places, so the fourth Submit is refused. Waiting for a
    // and b to start takes them out of the single queue place before the next Submit needs it.
    pyx::objptr_t<pyx::IWorkerPool> pool = MakePool(Settings(0, 2, 1));
    pyx::objptr_t<pyx::IJob> a, b, c, d;
    ASSERT_EQ(pool->Submit(&runnable, a.Ref()), 0);
    ASSERT_TRUE(runnable.WaitStarted(1));
    ASSERT_EQ(pool->Submit(&runnable, b.Ref()), 0);
    ASSERT_TRUE(runnable.WaitStarted(2));
    ASSERT_EQ(pool->Submit(&runnable, c.Ref()), 0);
    EXPECT_EQ(pool->Submit(&runnable, d.Ref()), pyx::eInsufficientResources);
    EXPECT_FALSE(d);
    // Gives a wrongly started third run time to show up in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(runnable.Started(), 2u);
    runnable.Open();
    EXPECT_EQ(c->Wait(5000), 0);
    EXPECT_EQ(runnable.Started(), 3u);
}

TEST(ThreadPool, StopWaitsForRunningRunsAndDropsQueuedOnes)
{
    GateRunnable runnable;
    runnable.Close();
    // A limit of 0 does not forbid queueing here: the second Submit is accepted while the pool's
    // one thread is busy.
    pyx::objptr_t<pyx::IWorkerPool> pool = MakePool(Settings(1, 1, 0));
    pyx::objptr_t<pyx::IJob> running, queued, late;
    ASSERT_EQ(pool->Submit(&runnable, running.Ref()), 0);
    ASSERT_TRUE(runnable.WaitStarted(1));
    ASSERT_EQ(pool->Submit(&runnable, queued.Ref()), 0);
    EXPECT_EQ(pool->QueryState(), 0);

    std::atomic<bool> stopped{false};
    // Stop blocks until the gate opens, and this thread is the one that opens it, so Stop needs a
    // thread of its own.
    std::thread stopper([&] {
        EXPECT_EQ(pool->Stop(), 0);
        stopped = true;
    });
    // Once the stop has begun (however late its thread starts) the pool
    // refuses new runs, while Stop still waits for the running one.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return pool->QueryState() == pyx::eInvalidState; }));
    EXPECT_FALSE(stopped.load()) << "Stop returned while a run was still running";
    EXPECT_EQ(pool->Submit(&runnable, late.Ref()), pyx::eInvalidState);
    // Has to come before the join: the stopper waits for the run, and the run waits for the gate.
    runnable.Open();
    stopper.join();
    EXPECT_TRUE(stopped.load());

    result_t result = 0;
    // The dropped run still completes its job, with the cancelled result, so whoever waits on the
    // handle is not left hanging. Started stays at 1 because Run was not entered for it.
    EXPECT_EQ(queued->GetResult(&result), 0);
    EXPECT_EQ(result, pyx::eOperationCancelled);
    EXPECT_EQ(runnable.Started(), 1u);
    EXPECT_EQ(runnable.Refs(), 0u);
    EXPECT_EQ(pool->Stop(), 0) << "a second Stop does nothing";
}

// A run that releases the pool's last reference (its runnable held the
// pool) ends the pool: the run finishes its job, and the thread, let go,
// ends by itself without touching what the pool freed.
TEST(ThreadPool, ARunThatReleasesTheLastReferenceEndsThePool)
{
    const size_t threads = ThreadCount();
    pyx::objptr_t<pyx::IWorkerPool> pool = MakePool(Settings(1, 1, 0));
    // Holds no reference. The closure below takes over the only one, so `raw` may not be used
    // after the Submit, whose run can free the pool.
    pyx::IWorkerPool* raw = pool.get();
    ReleasingRunnable runnable([held = std::move(pool)]() mutable { held.reset(); });
    pyx::objptr_t<pyx::IJob> job;
    ASSERT_EQ(raw->Submit(&runnable, job.Ref()), 0);
    // The job handle has its own reference and remains usable although the pool may already be
    // gone.
    EXPECT_EQ(job->Wait(5000), 0);
    EXPECT_TRUE(WaitReleasedAndEnded(runnable, threads));
}

TEST(ThreadPool, RefusesBadArguments)
{
    pyx::objptr_t<pyx::IThreadPoolFactory> factory;
    ASSERT_EQ(pyx_host::CreateThreadPoolFactory(factory.Ref()), 0);
    pyx::objptr_t<pyx::IWorkerPool> pool;
    pyx::ThreadPoolSettings reserved = Settings(0, 3, 10);
    reserved.reservedFlag = true;
    int dummy = 0;
    const pyx::ThreadPoolSettings ok = Settings(0, 3, 10);
    // Each refused call differs in one argument from the accepted one further down, so the refusal
    // can be put down to that argument. The inverted settings ask for a minimum of 4 threads and a
    // maximum of 2.
    EXPECT_EQ(factory->CreatePool(nullptr, nullptr, pool.Ref()), pyx::eInvalidArgument);
    EXPECT_EQ(factory->CreatePool(&ok, &dummy, pool.Ref()), pyx::eInvalidArgument);
    EXPECT_EQ(factory->CreatePool(&reserved, nullptr, pool.Ref()), pyx::eInvalidArgument);
    const pyx::ThreadPoolSettings inverted = Settings(4, 2, 0);
    EXPECT_EQ(factory->CreatePool(&inverted, nullptr, pool.Ref()), pyx::eInvalidArgument);
    ASSERT_EQ(factory->CreatePool(&ok, nullptr, pool.Ref()), 0);
    pyx::objptr_t<pyx::IJob> job;
    EXPECT_EQ(pool->Submit(nullptr, job.Ref()), pyx::eInvalidArgument);
}

// gtest builds a new fixture for each test, so no schedule carries over. The service outlives the
// runnables local to a test body, which is why a test must not end with its runnable still
// scheduled.
class Timer : public ::testing::Test
{
protected:
    Timer() { EXPECT_EQ(pyx_host::CreateTimerService(timer.Ref()), 0); }
    pyx::objptr_t<pyx_host::TestableTimerService> timer;
};

TEST_F(Timer, RunsPeriodicallyUntilUnscheduled)
{
    GateRunnable runnable;
    ASSERT_EQ(timer->Schedule(&runnable, 5), 0);
    EXPECT_TRUE(runnable.WaitFinished(3));
    EXPECT_EQ(timer->Unschedule(&runnable), 0);
    const uint32_t runs = runnable.Started();
    // Thirty milliseconds cover six periods of 5 ms, enough for a surviving schedule to show
    // itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(runnable.Started(), runs);
    EXPECT_EQ(runnable.Refs(), 0u);
    EXPECT_EQ(timer->Unschedule(&runnable), pyx::eNotFound);
    EXPECT_EQ(timer->Schedule(&runnable, 0), pyx::eInvalidArgument);
    EXPECT_EQ(timer->Reserved4(), pyx::eNotImplemented);
}

TEST_F(Timer, FireNowRunsALongPeriodAtOnceAndKeepsTheSchedule)
{
    GateRunnable runnable;
    EXPECT_EQ(timer->FireNow(&runnable), pyx::eNotFound);
    // The period is five minutes, longer than the one minute WaitFinished allows, so the runs seen
    // below can only come from FireNow.
    ASSERT_EQ(timer->Schedule(&runnable, 300000), 0);
    const auto schedules = timer->Schedules();
    ASSERT_EQ(schedules.size(), 1u);
    EXPECT_EQ(schedules[0].runnable, &runnable);
    EXPECT_EQ(schedules[0].periodMs, 300000u);
    ASSERT_EQ(timer->FireNow(&runnable), 0);
    EXPECT_TRUE(runnable.WaitFinished(1));
    ASSERT_EQ(timer->FireNow(&runnable), 0) << "still scheduled after the run";
    EXPECT_TRUE(runnable.WaitFinished(2));
    EXPECT_EQ(timer->Unschedule(&runnable), 0);
}

TEST_F(Timer, OnceRunsOnceAfterItsDelay)
{
    GateRunnable runnable;
    ASSERT_EQ(timer->ScheduleOnce(&runnable, 1), 0);
    EXPECT_TRUE(runnable.WaitFinished(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(runnable.Started(), 1u);
    // A one-time entry is gone after its run, so there is nothing left to unschedule.
    EXPECT_EQ(timer->Unschedule(&runnable), pyx::eNotFound);
}

TEST_F(Timer, UnscheduleWaitsForTheRunInProgress)
{
    GateRunnable runnable;
    runnable.Close();
    ASSERT_EQ(timer->Schedule(&runnable, 300000), 0);
    ASSERT_EQ(timer->FireNow(&runnable), 0);
    ASSERT_TRUE(runnable.WaitStarted(1));
    std::atomic<bool> unscheduled{false};
    std::thread other([&] {
        EXPECT_EQ(timer->Unschedule(&runnable), 0);
        unscheduled = true;
    });
    // Gives the other thread time to get into Unschedule, which must not return while the gate
    // holds the run.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(unscheduled.load());
    runnable.Open();
    other.join();
    EXPECT_EQ(runnable.Refs(), 0u) << "nothing holds the runnable once Unschedule returned";
}

// A run that releases the service's last reference (its runnable held the
// service) ends the service: its thread, let go, ends by itself without
// touching what the service freed.
TEST(TimerRelease, ARunThatReleasesTheLastReferenceEndsTheService)
{
    const size_t threads = ThreadCount();
    // A local service instead of the Timer fixture's, whose member would keep a reference beyond
    // the run.
    pyx::objptr_t<pyx_host::TestableTimerService> timer;
    ASSERT_EQ(pyx_host::CreateTimerService(timer.Ref()), 0);
    pyx_host::TestableTimerService* raw = timer.get();
    ReleasingRunnable runnable([held = std::move(timer)]() mutable { held.reset(); });
    ASSERT_EQ(raw->Schedule(&runnable, 300000), 0);
    // The runnable's reference keeps the service until the run.
    ASSERT_EQ(raw->FireNow(&runnable), 0);
    EXPECT_TRUE(WaitReleasedAndEnded(runnable, threads));
}

} // namespace
