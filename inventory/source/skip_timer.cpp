/*
 * Decides whether enough time has passed to let the next save through. Seconds from the
 * constructor or the environment become clock ticks in m_interval, and IsDue compares the clock
 * with the deadline m_next, moving it whenever it answers true. All timers share one replaceable
 * clock pointer, which is atomic, while interval and deadline belong to each timer.
 */
#include "skip_timer.h"

#include "trace_text.h"

#include <pyx/objclient.h>
#include <win32/time.h>

#include <atomic>
#include <cstdlib>
#include <limits>

namespace vzm {
namespace inventory {

namespace {

std::atomic<ClockFunction> g_clock{nullptr};

// A decimal 64-bit number with an optional sign and at least one digit.
bool ParseSigned(const char* text, int64_t& value) noexcept
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!*p)
        return false;
    uint64_t magnitude = 0;
    // A negative number may reach 2^63, one more than the largest positive value.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        const uint64_t digit = uint64_t(*p - '0');
        // Tested before multiplying, so nothing wraps: at 922337203685477580 a positive number can
        // still take the digit 7, but 8 is refused.
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    // Negating while unsigned also yields the smallest int64_t without signed overflow.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

} // namespace

uint64_t SystemClock() noexcept
{
    win32::FileTime now;
    win32::GetSystemTimeAsFileTime(&now);
    return now.Value();
}

void SetSkipTimerClock(ClockFunction clock) noexcept
{
    g_clock.store(clock, std::memory_order_release);
}

SkipTimer::SkipTimer(pyx::IServiceLocator* locator, const char* name, int64_t intervalSeconds)
    : m_name(name), m_interval(intervalSeconds * kTicksPerSecond)
{
    pyx::GetInterface(locator, m_tracer.Ref());
    pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Detail, "SkipTimer", Quoted{m_name},
                           ": inited by ", static_cast<long long>(m_interval / kTicksPerSecond),
                           " seconds interval.");
}

// A deadline already set stays as it is; the new interval counts from the next time IsDue answers
// true.
void SkipTimer::UpdateFromEnvironment(const char* variable)
{
    const char* text = std::getenv(variable);
    if (!text)
        return;
    int64_t value = 0;
    if (!ParseSigned(text, value)) {
        pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Error, "SkipTimer", Quoted{m_name},
                               " error: can't update interval from environment variable `",
                               variable, "'.");
        return;
    }
    // 4294967297 passes the parser and becomes 1 second here.
    const int32_t seconds = static_cast<int32_t>(static_cast<uint32_t>(value));
    m_interval = int64_t(seconds) * kTicksPerSecond;
    pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Notice, "SkipTimer", Quoted{m_name},
                           ": interval updated to ", static_cast<long long>(seconds),
                           " seconds by environment variable `", variable, "'.");
}

bool SkipTimer::IsDue() noexcept
{
    const ClockFunction clock = g_clock.load(std::memory_order_acquire);
    const uint64_t now = clock ? clock() : SystemClock();
    // The first call is due at once, as no deadline exists yet.
    if (m_next != kNotYet && now < m_next)
        return false;
    // Counted from now, not from the old deadline, so late calls don't pile up: with 60 seconds,
    // calls at 0, 70 and 125 give true, true, false.
    m_next = now + static_cast<uint64_t>(m_interval);
    return true;
}

} // namespace inventory
} // namespace vzm
