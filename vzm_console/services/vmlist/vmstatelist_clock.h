// What the VM state list service reads the time from and waits through: the
// calendar time that tells outdated records, the monotonic time that counts
// the pause between two passes, and the wait of the worker, which a stop
// cuts short. The pause (300000 ms) and the longest single wait (500 ms) are
// the clock's, so that tests drive them through a clock of their own.
#pragma once

#include <boost/shared_ptr.hpp>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace services {

class IVmStateListClock
{
public:
    virtual ~IVmStateListClock() = default;

    // Now, in whole seconds since 1970-01-01 UTC.
    virtual int64_t NowUtcSeconds() = 0;
    // Milliseconds on a count that never goes back (any origin).
    virtual uint64_t SteadyMs() = 0;
    // Waits with `lock` held on entry and on return (released meanwhile)
    // until `stopped()` is true or `ms` milliseconds have passed on
    // SteadyMs; a notification of `wake` makes it look at `stopped()` at
    // once. It may return early; the caller counts the time itself.
    virtual void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                         uint32_t ms, const std::function<bool()>& stopped) = 0;

    // The pause between the end of one pass and the start of the next.
    virtual uint32_t UpdatePeriodMs() const { return 300000; }
    // The longest single wait: the stop flag is looked at least this often
    // even when a notification is missed.
    virtual uint32_t PollMs() const { return 500; }
};

// The system's clocks and the condition variable's own timed wait.
boost::shared_ptr<IVmStateListClock> SystemVmStateListClock();

} // namespace services
