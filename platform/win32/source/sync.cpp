#include "win32/sync.h"

#include "kernel_object.h"
#include "win32/last_error.h"

#include <new>

namespace win32 {

namespace {

// The all-ones value Windows code uses for "no handle" is as invalid as null.
bool IsUsable(Handle handle)
{
    return handle != nullptr && reinterpret_cast<uintptr_t>(handle) != ~uintptr_t{0};
}

class EventObject final : public KernelObject
{
public:
    EventObject(bool manualReset, bool signalled)
        : KernelObject(Kind::kEvent), m_manualReset(manualReset), m_signalled(signalled)
    {
    }

    bool Wait(uint32_t timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!WaitUntil(m_cv, lock, timeoutMs, [this] { return m_signalled; })) {
            return false;
        }
        if (!m_manualReset) {
            m_signalled = false;
        }
        return true;
    }

    void Set()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_signalled = true;
        }
        // One waiter consumes an auto-reset signal; waking more would only
        // make the others look and sleep again.
        if (m_manualReset) {
            m_cv.notify_all();
        } else {
            m_cv.notify_one();
        }
    }

    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = false;
    }

private:
    const bool m_manualReset;
    bool m_signalled;
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

class SemaphoreObject final : public KernelObject
{
public:
    SemaphoreObject(int32_t count, int32_t maximum)
        : KernelObject(Kind::kSemaphore), m_count(count), m_maximum(maximum)
    {
    }

    bool Wait(uint32_t timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!WaitUntil(m_cv, lock, timeoutMs, [this] { return m_count > 0; })) {
            return false;
        }
        --m_count;
        return true;
    }

    bool Release(int32_t releaseCount, int32_t* previousCount)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_count > m_maximum - releaseCount) {
                SetLastError(kErrorTooManyPosts);
                return false;
            }
            if (previousCount != nullptr) {
                *previousCount = m_count;
            }
            m_count += releaseCount;
        }
        if (releaseCount == 1) {
            m_cv.notify_one();
        } else {
            m_cv.notify_all();
        }
        return true;
    }

private:
    int32_t m_count;
    const int32_t m_maximum;
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

template <typename T> T* As(Handle handle, KernelObject::Kind kind)
{
    if (!IsUsable(handle) || handle->kind() != kind) {
        SetLastError(kErrorInvalidHandle);
        return nullptr;
    }
    return static_cast<T*>(handle);
}

} // namespace

bool CloseHandle(Handle handle)
{
    if (!IsUsable(handle)) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    handle->OnHandleClosed();
    handle->Release();
    return true;
}

uint32_t WaitForSingleObject(Handle handle, uint32_t timeoutMs)
{
    if (!IsUsable(handle)) {
        SetLastError(kErrorInvalidHandle);
        return kWaitFailed;
    }
    ObjectReference reference(handle);
    return handle->Wait(timeoutMs) ? kWaitObject0 : kWaitTimeout;
}

Handle CreateEvent(bool manualReset, bool initiallySignalled)
{
    Handle event = new (std::nothrow) EventObject(manualReset, initiallySignalled);
    if (event == nullptr) {
        SetLastError(kErrorNotEnoughMemory);
    }
    return event;
}

bool SetEvent(Handle event)
{
    EventObject* object = As<EventObject>(event, KernelObject::Kind::kEvent);
    if (object == nullptr) {
        return false;
    }
    ObjectReference reference(object);
    object->Set();
    return true;
}

bool ResetEvent(Handle event)
{
    EventObject* object = As<EventObject>(event, KernelObject::Kind::kEvent);
    if (object == nullptr) {
        return false;
    }
    object->Reset();
    return true;
}

Handle CreateSemaphore(int32_t initialCount, int32_t maximumCount)
{
    if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    Handle semaphore = new (std::nothrow) SemaphoreObject(initialCount, maximumCount);
    if (semaphore == nullptr) {
        SetLastError(kErrorNotEnoughMemory);
    }
    return semaphore;
}

bool ReleaseSemaphore(Handle semaphore, int32_t releaseCount, int32_t* previousCount)
{
    SemaphoreObject* object = As<SemaphoreObject>(semaphore, KernelObject::Kind::kSemaphore);
    if (object == nullptr) {
        return false;
    }
    if (releaseCount < 1) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    ObjectReference reference(object);
    return object->Release(releaseCount, previousCount);
}

} // namespace win32
