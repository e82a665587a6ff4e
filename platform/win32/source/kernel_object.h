// The object behind a win32::Handle. Each kind (event, semaphore, thread)
// derives from it; sync.cpp and thread.cpp share it.
#pragma once

#include "win32/sync.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace win32 {

class KernelObject
{
public:
    enum class Kind : uint32_t
    {
        kEvent = 0x45564E54u,       // 'EVNT'
        kSemaphore = 0x53454D41u,   // 'SEMA'
        kThread = 0x54485244u,      // 'THRD'
        kFileMapping = 0x464D4150u, // 'FMAP'
    };

    Kind kind() const { return m_kind; }

    // Blocks until the object is signalled (true) or the time-out has passed
    // (false), consuming the signal where the kind does.
    virtual bool Wait(uint32_t timeoutMs) = 0;

    // The handle's reference is dropped; a thread detaches itself here when
    // nobody joined it.
    virtual void OnHandleClosed() {}

    void AddRef() noexcept { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept
    {
        // acq_rel: the last releaser must see every write made under the
        // other references before it destroys the object.
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

protected:
    explicit KernelObject(Kind kind) : m_kind(kind) {}
    virtual ~KernelObject() = default;

    // Waits on cv under lock until ready() holds or the time-out passes.
    template <typename Predicate>
    static bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                          uint32_t timeoutMs, Predicate ready)
    {
        if (timeoutMs == kInfinite) {
            cv.wait(lock, ready);
            return true;
        }
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        return cv.wait_until(lock, deadline, ready);
    }

private:
    const Kind m_kind;
    std::atomic<int32_t> m_refs{1};
};

// Holds a reference for the length of an operation, so that a thread that
// is released by it may close the handle before the operation has returned.
class ObjectReference
{
public:
    explicit ObjectReference(KernelObject* object) : m_object(object) { m_object->AddRef(); }
    ~ObjectReference() { m_object->Release(); }
    ObjectReference(const ObjectReference&) = delete;
    ObjectReference& operator=(const ObjectReference&) = delete;

private:
    KernelObject* const m_object;
};

} // namespace win32
