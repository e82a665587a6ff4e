#include <pyx/modruntime.h>

#include "spin_wait.h"

#include <win32/thread.h>

#include <chrono>
#include <thread>

namespace pyx {

const char* LockError::what() const noexcept
{
    return "LockError";
}

void CriticalSection::Lock::Unlock()
{
    if (!m_locked)
        throw LockError();
    m_locked = false;
    m_section->Leave();
}

namespace detail {

namespace {

// Set when the module is loaded; waiting threads on a single processor never
// busy-wait.
const int32_t g_spinCount = SpinCountForProcessors(win32::GetNumberOfProcessors());

std::atomic<uint32_t> g_backoff{0};

} // namespace

int32_t SpinCountForProcessors(uint32_t processors) noexcept
{
    return processors > 1 ? kSpinCount : 0;
}

int32_t ModuleSpinCount() noexcept
{
    return g_spinCount;
}

uint32_t NextBackoffValue() noexcept
{
    const uint32_t x = g_backoff.load(std::memory_order_relaxed) * 214013u + 2531011u;
    g_backoff.store(x, std::memory_order_relaxed);
    return x;
}

uint32_t BackoffSleepMilliseconds(uint32_t x, uint32_t wait) noexcept
{
    const uint32_t y = x * 2u;
    const uint32_t capped = wait < 32u ? wait : 32u;
    const uint32_t shift = 12u - capped / 8u;
    return (y >> shift) / 1000000u;
}

void SpinLock::SystemSleep(uint32_t milliseconds) noexcept
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SpinLock::Spin(int32_t spinCount) const noexcept
{
    int32_t n = spinCount;
    while (m_word.load(std::memory_order_relaxed) != 0) {
        if (--n <= 0)
            return;
        PauseHint();
    }
}

void SpinLock::LockSlow(int32_t spinCount, SleepFunction sleep) noexcept
{
    Spin(spinCount);
    int32_t found = 0;
    if (m_word.compare_exchange_strong(found, 2, std::memory_order_acquire,
                                       std::memory_order_relaxed))
        return;

    uint32_t waits = 0;
    for (;;) {
        bool justFreed = false;
        if (found == 1) {
            int32_t held = 1;
            if (!m_word.compare_exchange_strong(held, 2, std::memory_order_relaxed,
                                                std::memory_order_relaxed))
                justFreed = held == 0;
        }
        if (!justFreed) {
            ++waits;
            if (waits == 1)
                sleep(0);
            else
                sleep(BackoffSleepMilliseconds(NextBackoffValue(), waits));
            Spin(spinCount);
        }
        found = 0;
        if (m_word.compare_exchange_strong(found, 2, std::memory_order_acquire,
                                           std::memory_order_relaxed))
            return;
    }
}

} // namespace detail
} // namespace pyx
