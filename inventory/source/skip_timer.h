// The persistence timer: lets a save through at most once per interval.
// Not synchronised; the manager reads and writes it under its save lock.
#pragma once

#include <pyx/itracer.h>
#include <pyx/objptr.h>
#include <pyx/string.h>

#include <cstdint>

namespace pyx {
class IServiceLocator;
}

namespace vzm {
namespace inventory {

// The system time in 100-nanosecond units since 1601-01-01 UTC.
using ClockFunction = uint64_t (*)();
uint64_t SystemClock() noexcept;
// The clock every skip timer reads; tests drive it. Null restores the
// system clock.
void SetSkipTimerClock(ClockFunction clock) noexcept;

class SkipTimer
{
public:
    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr uint64_t kNotYet = ~uint64_t(0);

    // Takes the tracer from `locator` (none: no traces) and traces its
    // interval at level 800.
    SkipTimer(pyx::IServiceLocator* locator, const char* name, int64_t intervalSeconds);

    // Reads the interval from the environment variable `variable` when it
    // is set: a decimal number with an optional sign, in seconds (its low
    // 32 bits, signed). Anything else keeps the interval and is traced.
    void UpdateFromEnvironment(const char* variable);

    // True when a save may run now; it then starts a new interval.
    bool IsDue() noexcept;

    int64_t Interval() const noexcept { return m_interval; }

private:
    pyx::objptr_t<pyx::ITracer> m_tracer;
    pyx::types::string8_t m_name;
    int64_t m_interval;
    uint64_t m_next = kNotYet;
};

} // namespace inventory
} // namespace vzm
