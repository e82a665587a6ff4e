// The tests' view of a pyx::RWLock's inside: its counters, read under its
// guard as any thread of the lock would, and the platform calls it makes.
// For the lock's own tests and for those that wait until a thread queues in
// a lock of the code they test.
#pragma once

#include <pyx/rwlock.h>

#include <cstdint>
#include <mutex>

namespace pyx {
namespace detail {

struct RWLockTestAccess
{
    struct Counts
    {
        int32_t waitingReaders;
        int32_t waitingWriters;
        int32_t state;
        int32_t owner;
        int32_t strayReaderUnits;
        int32_t strayWriterUnits;
    };

    static Counts Read(RWLock& lock)
    {
        std::lock_guard<std::mutex> guard(lock.m_guard);
        const uint64_t word = lock.m_word.load();
        return Counts{lock.m_waitingReaders, RWLock::WritersOf(word), RWLock::StateOf(word),
                      lock.m_owner.load(),   lock.m_strayReaderUnits, lock.m_strayWriterUnits};
    }

    // Only before Init, or while no other thread uses the lock.
    static void UseCalls(RWLock& lock, const SemaphoreCalls* calls)
    {
        lock.m_readers.m_calls = calls;
        lock.m_writers.m_calls = calls;
    }
    static win32::Handle Readers(RWLock& lock) { return lock.m_readers.m_handle; }
    static win32::Handle Writers(RWLock& lock) { return lock.m_writers.m_handle; }
};

} // namespace detail
} // namespace pyx
