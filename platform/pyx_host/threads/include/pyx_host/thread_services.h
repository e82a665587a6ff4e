// The host's thread-pool factory and timer service (pyx/threadpool.h), as
// the host registers them with the service manager, plus the timer's test
// hook.
#pragma once

#include <pyx/threadpool.h>

#include <vector>

namespace pyx_host {

class TestableTimerService : public pyx::ITimerService
{
public:
    // Makes the scheduled `runnable` due now: a timer thread runs it as soon
    // as it is free, as if its delay or period had passed (a periodic
    // schedule goes on from then). 0x8000004C when it is not scheduled.
    virtual pyx::result_t FireNow(pyx::IRunnable* runnable) = 0;

    struct ScheduleInfo
    {
        pyx::IRunnable* runnable;
        uint32_t periodMs; // 0: once
    };
    // The schedules now in force, in no particular order.
    virtual std::vector<ScheduleInfo> Schedules() = 0;

protected:
    ~TestableTimerService() = default;
};

// A new factory (one reference) in *out. 0x80000046 for a null out pointer.
pyx::result_t CreateThreadPoolFactory(pyx::IThreadPoolFactory** out);
// A new timer service (one reference) with one timer thread, in *out.
// Releasing the last reference ends the schedules and waits for a run in
// progress; released inside a run, it lets the timer thread end by itself
// once the run returns. 0x80000046 for a null out pointer.
pyx::result_t CreateTimerService(TestableTimerService** out);

} // namespace pyx_host
