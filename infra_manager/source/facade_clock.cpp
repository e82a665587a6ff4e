#include "facade_clock.h"

#include <win32/time.h>

#include <atomic>

namespace vzm {
namespace vcenter {
namespace facade {

namespace {
std::atomic<FacadeClock> g_clock{nullptr};
} // namespace

uint64_t SystemUtcFileTime() noexcept
{
    win32::FileTime now{};
    win32::GetSystemTimeAsFileTime(&now);
    return now.Value();
}

uint64_t FacadeUtcNow() noexcept
{
    const FacadeClock clock = g_clock.load(std::memory_order_acquire);
    return clock ? clock() : SystemUtcFileTime();
}

void SetFacadeClock(FacadeClock clock) noexcept
{
    g_clock.store(clock, std::memory_order_release);
}

} // namespace facade
} // namespace vcenter
} // namespace vzm
