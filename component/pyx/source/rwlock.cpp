#include <pyx/rwlock.h>

#include <pyx/exceptions.h>
#include <pyx/results.h>
#include <pyx/results_text.h>

#include <win32/last_error.h>
#include <win32/thread.h>

#include "spin_wait.h"

#include <cassert>

namespace pyx {

namespace detail {

namespace {

constexpr int32_t kSemaphoreMaximum = 0x7FFFFFFF;

// The polls before a thread queues: the spin count of the module's spin
// locks, none on a single processor.
int32_t PollCount() noexcept
{
    static const int32_t count = win32::GetNumberOfProcessors() > 1 ? kSpinCount : 0;
    return count;
}

// The code of a failed platform call. A failure that left no last error
// still must not read as success.
result_t LastErrorResult() noexcept
{
    const result_t code = ResultFromWin32Error(win32::GetLastError());
    return PYX_FAILED(code) ? code : eUnexpected;
}

} // namespace

const SemaphoreCalls kSystemSemaphoreCalls = {
    &win32::CreateSemaphore,
    &win32::CloseHandle,
    &win32::WaitForSingleObject,
    &win32::ReleaseSemaphore,
};

result_t ResultFromWait(uint32_t outcome) noexcept
{
    if (outcome == win32::kWaitObject0)
        return sOK;
    if (outcome == win32::kWaitAbandoned)
        return eWaitAbandoned;
    return LastErrorResult();
}

SemaphoreHolder::~SemaphoreHolder()
{
    Reset(nullptr);
}

void SemaphoreHolder::Reset(win32::Handle handle) noexcept
{
    if (m_handle != nullptr)
        m_calls->close(m_handle); // a handle that cannot be closed is gone for us all the same
    m_handle = handle;
}

result_t SemaphoreHolder::Create() noexcept
{
    Reset(nullptr);
    win32::Handle handle = m_calls->create(0, kSemaphoreMaximum);
    if (handle == nullptr)
        return LastErrorResult();
    m_handle = handle;
    return sOK;
}

result_t SemaphoreHolder::Close() noexcept
{
    win32::Handle handle = m_handle;
    m_handle = nullptr;
    if (handle != nullptr && !m_calls->close(handle))
        return LastErrorResult();
    return sOK;
}

result_t SemaphoreHolder::Wait() noexcept
{
    return ResultFromWait(m_calls->wait(m_handle, win32::kInfinite));
}

result_t SemaphoreHolder::Release(int32_t count) noexcept
{
    if (!m_calls->release(m_handle, count, nullptr))
        return LastErrorResult();
    return sOK;
}

void ThrowLockFailed(result_t code)
{
    throw ResultCodeException(code, string16_t());
}

} // namespace detail

RWLock::RWLock() noexcept
    : m_waitingReaders(0), m_word(0), m_owner(-1), m_strayReaderUnits(0), m_strayWriterUnits(0),
      m_destroyed(false)
{
}

RWLock::~RWLock()
{
    Destroy();
}

result_t RWLock::Init() noexcept
{
    {
        std::lock_guard<std::mutex> guard(m_guard);
        m_waitingReaders = 0;
        m_word.store(0, std::memory_order_relaxed);
        m_owner.store(-1, std::memory_order_relaxed);
        m_strayReaderUnits = 0;
        m_strayWriterUnits = 0;
    }
    const result_t readers = m_readers.Create();
    if (PYX_FAILED(readers))
        return readers;
    const result_t writers = m_writers.Create();
    if (PYX_FAILED(writers)) {
        m_readers.Close();
        return writers;
    }
    return sOK;
}

result_t RWLock::LockShared() noexcept
{
    // Enters at once while no writer holds the lock or waits for it, and
    // polls a while before it queues: holds are short, and a thread put to
    // sleep on a semaphore and woken again costs far more than the wait.
    // A reader that polls is not counted as waiting; it cannot pass a
    // writer, who is counted at once.
    uint64_t word = m_word.load(std::memory_order_relaxed);
    for (int32_t spins = detail::PollCount();; --spins) {
        while (StateOf(word) >= 0 && WritersOf(word) == 0) {
            if (m_word.compare_exchange_weak(word, word + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed))
                return sOK;
        }
        if (spins <= 0)
            break;
        detail::PauseHint();
        word = m_word.load(std::memory_order_relaxed);
    }
    {
        std::lock_guard<std::mutex> guard(m_guard);
        // A writer leaves, and the writers' count falls, only under the
        // guard: what is seen here holds until this reader is counted.
        word = m_word.load(std::memory_order_relaxed);
        while (StateOf(word) >= 0 && WritersOf(word) == 0) {
            if (m_word.compare_exchange_weak(word, word + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed))
                return sOK;
        }
        ++m_waitingReaders;
    }

    for (;;) {
        const result_t waited = m_readers.Wait();
        Handover handover;
        {
            std::lock_guard<std::mutex> guard(m_guard);
            if (PYX_SUCCEEDED(waited)) {
                if (m_strayReaderUnits == 0) {
                    // The releasing thread has counted this reader in.
                    return sOK;
                }
                --m_strayReaderUnits;
                continue;
            }
            handover = WithdrawReaderLocked();
        }
        Release(handover);
        return waited;
    }
}

result_t RWLock::LockExclusive() noexcept
{
    const int32_t self = static_cast<int32_t>(win32::GetCurrentThreadId());
    // Takes a free lock at once and polls a while, as a reader does, before
    // it queues. The lock never stays free while others are queued (the one
    // who frees it hands it on), so polling passes no one.
    uint64_t word = m_word.load(std::memory_order_relaxed);
    for (int32_t spins = detail::PollCount();; --spins) {
        while (StateOf(word) == 0) {
            if (m_word.compare_exchange_weak(word, Word(-1, WritersOf(word)),
                                             std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
                m_owner.store(self, std::memory_order_relaxed);
                return sOK;
            }
        }
        if (spins <= 0)
            break;
        detail::PauseHint();
        word = m_word.load(std::memory_order_relaxed);
    }
    {
        std::lock_guard<std::mutex> guard(m_guard);
        // The state falls to 0 only under the guard; readers that come and go
        // meanwhile only make the exchange try again.
        word = m_word.load(std::memory_order_relaxed);
        for (;;) {
            if (StateOf(word) == 0) {
                if (m_word.compare_exchange_weak(word, Word(-1, WritersOf(word)),
                                                 std::memory_order_acquire,
                                                 std::memory_order_relaxed)) {
                    m_owner.store(self, std::memory_order_relaxed);
                    return sOK;
                }
                continue;
            }
            if (m_word.compare_exchange_weak(word, Word(StateOf(word), WritersOf(word) + 1),
                                             std::memory_order_relaxed, std::memory_order_relaxed))
                break;
        }
    }

    for (;;) {
        const result_t waited = m_writers.Wait();
        Handover handover;
        {
            std::lock_guard<std::mutex> guard(m_guard);
            if (PYX_SUCCEEDED(waited)) {
                if (m_strayWriterUnits == 0) {
                    // The releasing thread has set the state to -1 for us.
                    m_owner.store(self, std::memory_order_relaxed);
                    return sOK;
                }
                --m_strayWriterUnits;
                continue;
            }
            handover = WithdrawWriterLocked();
        }
        Release(handover);
        return waited;
    }
}

result_t RWLock::Unlock() noexcept
{
    // A reader that leaves others holding the lock hands nothing on.
    uint64_t word = m_word.load(std::memory_order_relaxed);
    while (StateOf(word) > 1) {
        if (m_word.compare_exchange_weak(word, word - 1, std::memory_order_release,
                                         std::memory_order_relaxed))
            return sOK;
    }
    Handover handover;
    {
        std::lock_guard<std::mutex> guard(m_guard);
        const bool writer = StateOf(m_word.load(std::memory_order_relaxed)) < 0;
        if (writer)
            m_owner.store(-1, std::memory_order_relaxed);
        handover = LeaveLocked(writer);
    }
    Release(handover);
    return sOK;
}

RWLock::Handover RWLock::LeaveLocked(bool writer) noexcept
{
    uint64_t word = m_word.load(std::memory_order_relaxed);
    for (;;) {
        int32_t state = writer ? 0 : StateOf(word) - 1;
        int32_t writers = WritersOf(word);
        Handover handover;
        if (state == 0)
            handover = HandOverLocked(state, writers);
        if (m_word.compare_exchange_weak(word, Word(state, writers), std::memory_order_acq_rel,
                                         std::memory_order_relaxed)) {
            if (handover.semaphore == &m_readers)
                m_waitingReaders = 0;
            return handover;
        }
        // Readers entered or left on their own meanwhile: decide again.
    }
}

RWLock::Handover RWLock::HandOverLocked(int32_t& state, int32_t& writers) noexcept
{
    Handover handover;
    if (writers > 0) {
        state = -1;
        --writers;
        handover.semaphore = &m_writers;
        handover.count = 1;
    } else if (m_waitingReaders > 0) {
        state = m_waitingReaders;
        handover.semaphore = &m_readers;
        handover.count = m_waitingReaders;
    }
    return handover;
}

// Waiters are counted, not named: when readers are still counted as waiting,
// one of them stands for this one; otherwise every queued reader, this one
// included, has been let in already, so this one gives its share back.
RWLock::Handover RWLock::WithdrawReaderLocked() noexcept
{
    if (m_waitingReaders > 0) {
        --m_waitingReaders;
        return Handover();
    }
    assert(StateOf(m_word.load(std::memory_order_relaxed)) > 0 &&
           "a reader that was let in holds a share");
    ++m_strayReaderUnits;
    return LeaveLocked(false);
}

RWLock::Handover RWLock::WithdrawWriterLocked() noexcept
{
    uint64_t word = m_word.load(std::memory_order_relaxed);
    if (WritersOf(word) > 0) {
        for (;;) {
            const int32_t writers = WritersOf(word) - 1;
            int32_t state = StateOf(word);
            Handover handover;
            // Readers that queued only behind this writer need not wait for
            // the readers holding the lock.
            if (writers == 0 && state > 0 && m_waitingReaders > 0) {
                state += m_waitingReaders;
                handover.semaphore = &m_readers;
                handover.count = m_waitingReaders;
            }
            if (m_word.compare_exchange_weak(word, Word(state, writers), std::memory_order_acq_rel,
                                             std::memory_order_relaxed)) {
                if (handover.semaphore != nullptr)
                    m_waitingReaders = 0;
                return handover;
            }
        }
    }
    // The lock had been handed to this writer.
    assert(StateOf(word) == -1 && "a writer that was let in holds the lock");
    ++m_strayWriterUnits;
    m_owner.store(-1, std::memory_order_relaxed);
    return LeaveLocked(true);
}

void RWLock::Release(const Handover& handover) noexcept
{
    if (handover.semaphore != nullptr)
        handover.semaphore->Release(handover.count); // nothing to be done about a failure here
}

void RWLock::Destroy() noexcept
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_readers.Close();
    m_writers.Close();
}

bool RWLock::Close() noexcept
{
    m_readers.Close();
    m_writers.Close();
    std::lock_guard<std::mutex> guard(m_guard);
    return StateOf(m_word.load(std::memory_order_acquire)) != 0;
}

} // namespace pyx
