// Runtime pieces a component module carries besides the entry and the object
// templates: the module's GetTracer export, the spin lock with its
// module-wide spin count and back-off, and the scope lock over a critical
// section.
#pragma once

#include <pyx/base.h>
#include <pyx/itracer.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>

namespace pyx {

// Unlock of a scope lock that is not held. Not of the pyx::Exception family.
class PYX_EXPORT LockError : public std::exception
{
public:
    const char* what() const noexcept override; // "LockError"
};

// A recursive lock: the thread that holds it may enter again and leaves it
// as often as it entered.
class CriticalSection
{
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }

    // Holds the section from construction until Unlock or the end of the
    // scope, whichever comes first.
    class Lock
    {
    public:
        explicit Lock(CriticalSection& section) : m_section(&section)
        {
            m_section->Enter();
            m_locked = true;
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        // Leaves only while held, so a scope that unlocked early does not
        // leave twice.
        ~Lock()
        {
            if (m_locked)
                m_section->Leave();
        }

        // Leaves the section early. Throws LockError, touching nothing, when
        // the lock is not held.
        void Unlock();
        bool IsLocked() const noexcept { return m_locked; }

    private:
        CriticalSection* m_section;
        bool m_locked = false;
    };

private:
    std::recursive_mutex m_mutex;
};

namespace detail {

// The spin count of every spin lock of this module: 1000 on a machine with
// two or more processors, 0 (never busy-wait) on one. Fixed by the module's
// static initialisation; 0 before it has run.
int32_t ModuleSpinCount() noexcept;
// The rule behind it.
int32_t SpinCountForProcessors(uint32_t processors) noexcept;

// The module's back-off generator: x := x * 214013 + 2531011 (mod 2^32),
// starting from 0 at load. Read and written without a lock; two waiters may
// draw the same value.
uint32_t NextBackoffValue() noexcept;
// The sleep of a waiter's wait number `wait` (2 and later; the first wait
// yields instead) for the drawn value x: (2x mod 2^32) shifted right by
// 12 - min(wait, 32) / 8 bits, divided by 1 000 000 — 0 to 1 ms at first,
// growing to 0 to 16 ms.
uint32_t BackoffSleepMilliseconds(uint32_t x, uint32_t wait) noexcept;

// A lock for a few instructions of work: one word, 0 free, 1 held, 2 held
// with some thread in the slow path. Not recursive, no owner, no wake-up:
// waiters poll, yield and sleep for short random times. Needs no
// destruction.
class SpinLock
{
public:
    // Waits without limit.
    void Lock() noexcept
    {
        int32_t expected = 0;
        if (!m_word.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                            std::memory_order_relaxed))
            LockSlow(ModuleSpinCount(), &SystemSleep);
    }
    // Frees the lock whatever the word held; waiters notice by polling.
    void Unlock() noexcept { m_word.exchange(0, std::memory_order_release); }

    // The lock word, for diagnostics.
    int32_t State() const noexcept { return m_word.load(std::memory_order_relaxed); }

    // Sleeps for a number of milliseconds; 0 gives up the time slice.
    using SleepFunction = void (*)(uint32_t milliseconds);
    static void SystemSleep(uint32_t milliseconds) noexcept;

    // The contended path, with an explicit spin count and sleep: spin, try
    // 0 -> 2, mark a held lock contended, wait (yield first, then back off),
    // spin, try again. Leaves the word at 2.
    void LockSlow(int32_t spinCount, SleepFunction sleep) noexcept;

private:
    void Spin(int32_t spinCount) const noexcept;

    std::atomic<int32_t> m_word{0};
};

// Holds a spin lock for a scope.
class SpinLockGuard
{
public:
    explicit SpinLockGuard(SpinLock& lock) noexcept : m_lock(lock) { m_lock.Lock(); }
    SpinLockGuard(const SpinLockGuard&) = delete;
    SpinLockGuard& operator=(const SpinLockGuard&) = delete;
    ~SpinLockGuard() { m_lock.Unlock(); }

private:
    SpinLock& m_lock;
};

} // namespace detail
} // namespace pyx

// The GetTracer export of a component module, under the decorated name of a
// free function without arguments: modules trace only through the tracers
// their objects take from the service locator, so it answers null. Use once
// per module, at global scope.
#define PYX_MODULE_GET_TRACER()                                                                    \
    PYX_EXPORT ::pyx::ITracer* GetTracer()                                                         \
    {                                                                                              \
        return nullptr;                                                                            \
    }
