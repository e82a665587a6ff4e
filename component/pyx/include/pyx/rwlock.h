// The reader-writer lock of the pyx runtime. Writers are preferred: a reader
// that arrives while a writer holds the lock or waits for it queues behind
// that writer, so a steady stream of readers cannot starve writers. When the
// lock falls free and no writer waits, every queued reader enters at once.
//
//     pyx::RWLock m_lock;                       // Init() before first use
//     ...
//     pyx::RWLock::SharedLock lock(m_lock);     // readers
//     pyx::RWLock::ExclusiveLock lock(m_lock);  // writers
//
// The lock is not re-entrant: a thread that holds it, in either mode, must
// not ask for it again, and a shared holder cannot upgrade. Blocking happens
// on two semaphores; the mutex that guards the counters is held only while
// they change, never while a thread waits.
//
// The state and the count of waiting writers share one atomic word, so that
// the common steps need no mutex: a reader enters with one exchange while no
// writer holds or waits, a reader leaves with one while others still hold
// the lock, and a writer takes a free lock with one. Every step that makes
// a thread wait or wakes one takes the mutex, and every change that could
// end a wait (the state falling to 0, a writer leaving, the writers' count
// falling) is made under it, so a waiter is never missed. Before it queues,
// a thread polls the word for the module's spin count (none on a single
// processor): holds are short, and sleeping on a semaphore costs more.
#pragma once

#include <pyx/base.h>

#include <win32/sync.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace pyx {

class RWLock;

namespace detail {

// The platform calls behind the lock's semaphores. Every lock uses
// kSystemSemaphoreCalls; only the lock's own tests route a lock through
// other functions (to make a creation or a wait fail on purpose).
struct SemaphoreCalls
{
    win32::Handle (*create)(int32_t initialCount, int32_t maximumCount);
    bool (*close)(win32::Handle handle);
    uint32_t (*wait)(win32::Handle handle, uint32_t timeoutMs);
    bool (*release)(win32::Handle handle, int32_t releaseCount, int32_t* previousCount);
};

extern const SemaphoreCalls kSystemSemaphoreCalls;

// The result of a wait: signalled 0, abandoned 0x80010106, any other outcome
// the mapped last error (0x80000040 when the last error names none, so that
// a wait that did not succeed never reads as success).
result_t ResultFromWait(uint32_t outcome) noexcept;

// Holds one unnamed semaphore handle (count 0 to 0x7FFFFFFF, starting at 0).
// Not synchronised: the lock creates and closes it while no thread uses it;
// Wait and Release may be called from any thread in between.
class SemaphoreHolder
{
public:
    SemaphoreHolder() noexcept = default;
    SemaphoreHolder(const SemaphoreHolder&) = delete;
    SemaphoreHolder& operator=(const SemaphoreHolder&) = delete;
    // Closes the handle; a failed close is ignored.
    ~SemaphoreHolder();

    // Closes the handle held (a failed close is ignored) and keeps `handle`.
    void Reset(win32::Handle handle) noexcept;
    // Closes the old handle first, then creates a new semaphore. 0, or the
    // mapped last error with no handle held.
    result_t Create() noexcept;
    // Closes and clears the handle. 0, or the mapped last error of a failed
    // close (the handle is cleared all the same).
    result_t Close() noexcept;
    // Waits without time-out, not alertable; see ResultFromWait.
    result_t Wait() noexcept;
    // Adds `count` units. 0, or the mapped last error.
    result_t Release(int32_t count) noexcept;

    win32::Handle Get() const noexcept { return m_handle; }

private:
    friend struct RWLockTestAccess;

    win32::Handle m_handle = nullptr;
    const SemaphoreCalls* m_calls = &kSystemSemaphoreCalls;
};

// Defined for tests only (testsupport/rwlock_access.h; the ThreadSanitizer
// runs define their own): reads the counters and swaps the platform calls.
struct RWLockTestAccess;

[[noreturn]] void ThrowLockFailed(result_t code);

} // namespace detail

class RWLock
{
public:
    // The two lockable views of the lock; a scope guard is made on one.
    class SharedView
    {
    public:
        explicit SharedView(RWLock& lock) noexcept : m_lock(lock) {}
        result_t Lock() noexcept { return m_lock.LockShared(); }
        result_t Unlock() noexcept { return m_lock.Unlock(); }

    private:
        RWLock& m_lock;
    };

    class ExclusiveView
    {
    public:
        explicit ExclusiveView(RWLock& lock) noexcept : m_lock(lock) {}
        result_t Lock() noexcept { return m_lock.LockExclusive(); }
        result_t Unlock() noexcept { return m_lock.Unlock(); }

    private:
        RWLock& m_lock;
    };

    // Takes the view's lock on construction and releases it on destruction.
    // A failed lock throws pyx::ResultCodeException with the result and an
    // empty description; the lock is then not held and not released.
    template <class View> class ScopeGuard
    {
    public:
        explicit ScopeGuard(RWLock& lock) : m_view(lock)
        {
            const result_t locked = m_view.Lock();
            if (PYX_FAILED(locked))
                detail::ThrowLockFailed(locked);
        }
        ~ScopeGuard() { m_view.Unlock(); }
        ScopeGuard(const ScopeGuard&) = delete;
        ScopeGuard& operator=(const ScopeGuard&) = delete;

    private:
        View m_view;
    };

    using SharedLock = ScopeGuard<SharedView>;
    using ExclusiveLock = ScopeGuard<ExclusiveView>;

    // Free, with no semaphores yet: Init must succeed before first use.
    RWLock() noexcept;
    RWLock(const RWLock&) = delete;
    RWLock& operator=(const RWLock&) = delete;
    ~RWLock();

    // Resets the counters and creates the readers' semaphore, then the
    // writers'. On failure returns the failing creation's result and leaves
    // no semaphore open.
    result_t Init() noexcept;

    // Take the lock for reading or for writing; may block without time-out.
    // 0 when the lock is held. A failed or abandoned wait returns its result
    // (0x80010106 abandoned, else the mapped platform error); the caller
    // then does not hold the lock and is no longer counted as waiting.
    result_t LockShared() noexcept;
    result_t LockExclusive() noexcept;

    // Releases one hold of either kind and hands the lock on, writers first.
    // Only a current holder may call it. Always 0.
    result_t Unlock() noexcept;

    // Closes the semaphores that exist (failures ignored). The destructor
    // calls it; later calls do nothing.
    void Destroy() noexcept;

    // Closes both semaphores (failures ignored). True while the lock is still
    // held.
    bool Close() noexcept;

private:
    friend struct detail::RWLockTestAccess;

    // A semaphore to release after leaving the guard.
    struct Handover
    {
        detail::SemaphoreHolder* semaphore = nullptr;
        int32_t count = 0;
    };

    // The word: the state in the low half (0 free, n > 0 held by n readers,
    // -1 held by a writer), the number of waiting writers in the high half.
    static int32_t StateOf(uint64_t word) noexcept { return static_cast<int32_t>(word); }
    static int32_t WritersOf(uint64_t word) noexcept { return static_cast<int32_t>(word >> 32); }
    static uint64_t Word(int32_t state, int32_t writers) noexcept
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(writers)) << 32 |
               static_cast<uint32_t>(state);
    }

    // With the guard entered: the state given up by one holder (a reader's
    // share, or the writer's hold), handing the lock on when it falls free.
    Handover LeaveLocked(bool writer) noexcept;
    // With the guard entered and the state at 0 in `state`: who takes the
    // lock next, writers first, with the word's new halves.
    Handover HandOverLocked(int32_t& state, int32_t& writers) noexcept;
    // Called with the guard entered by a waiter whose wait failed.
    Handover WithdrawReaderLocked() noexcept;
    Handover WithdrawWriterLocked() noexcept;
    static void Release(const Handover& handover) noexcept;

    // Guards the waiting readers, the stray units and every change of the
    // word that wakes or queues a thread; held for a few instructions, never
    // while a thread waits and never re-entered.
    std::mutex m_guard;
    detail::SemaphoreHolder m_readers;
    detail::SemaphoreHolder m_writers;
    int32_t m_waitingReaders;
    std::atomic<uint64_t> m_word; // the state and the waiting writers
    // Thread id of the writer holding the lock, or -1; written by that
    // writer only.
    std::atomic<int32_t> m_owner;

    // Units released for a waiter whose wait then failed: that waiter gave
    // its hold back, so the next waiter woken by such a unit takes it up and
    // waits again instead of entering.
    int32_t m_strayReaderUnits;
    int32_t m_strayWriterUnits;
    bool m_destroyed;
};

} // namespace pyx
