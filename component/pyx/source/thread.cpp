#include <pyx/thread.h>

#include <pyx/results.h>
#include <pyx/results_text.h>

#include <win32/last_error.h>
#include <win32/thread.h>

namespace pyx {

namespace {

// The code of a failed platform call. A failure that left no last error
// still must not read as success.
result_t LastErrorCode() noexcept
{
    const result_t code = ResultFromWin32Error(win32::GetLastError());
    return code < 0 ? code : eUnexpected;
}

uint32_t ThreadProcedure(void* argument)
{
    ThreadRunnableBase* runnable = static_cast<ThreadRunnableBase*>(argument);
    const int32_t result = runnable->Run();
    runnable->Destroy();
    return static_cast<uint32_t>(result);
}

void CloseQuietly(win32::Handle handle) noexcept
{
    if (handle != nullptr)
        win32::CloseHandle(handle); // a failed close changes nothing for the caller
}

} // namespace

Thread::~Thread()
{
    if (m_handle != nullptr) {
        Join(m_handle);
        CloseQuietly(m_handle);
    }
}

result_t Thread::Start(ThreadRunnableBase* runnable)
{
    if (runnable == nullptr)
        return eInvalidArgument;
    if (m_handle != nullptr) {
        // Replacing the handle of a running thread would leave that thread
        // running unjoined on an owner that may be destroyed meanwhile.
        const uint32_t state = win32::WaitForSingleObject(m_handle, 0);
        if (state != win32::kWaitObject0) {
            const result_t code = state == win32::kWaitTimeout ? eInvalidState : LastErrorCode();
            runnable->Destroy();
            return code;
        }
    }
    win32::Handle handle = win32::CreateThread(&ThreadProcedure, runnable, &m_threadId);
    const result_t code = handle != nullptr ? sOK : LastErrorCode();
    CloseQuietly(m_handle); // the earlier thread has ended
    m_handle = handle;
    if (handle == nullptr) {
        runnable->Destroy();
        return code;
    }
    return sOK;
}

void Thread::Close() noexcept
{
    CloseQuietly(m_handle);
    m_handle = nullptr;
    m_threadId = 0;
}

result_t Thread::Join(win32::Handle handle)
{
    const uint32_t state = win32::WaitForSingleObject(handle, win32::kInfinite);
    if (state == win32::kWaitObject0)
        return sOK;
    if (state == win32::kWaitAbandoned)
        return eWaitAbandoned;
    return LastErrorCode();
}

result_t WaitForHandle(win32::Handle handle, uint32_t timeoutMs)
{
    switch (win32::WaitForSingleObject(handle, timeoutMs)) {
    case win32::kWaitObject0:
        return sOK;
    case win32::kWaitTimeout:
        return sFalse;
    case win32::kWaitAbandoned:
        return eWaitAbandoned;
    default:
        return LastErrorCode();
    }
}

Semaphore::~Semaphore()
{
    CloseQuietly(m_handle);
}

result_t Semaphore::Create()
{
    win32::Handle handle = win32::CreateSemaphore(0, 0x7FFFFFFF);
    const result_t code = handle != nullptr ? sOK : LastErrorCode();
    CloseQuietly(m_handle);
    m_handle = handle;
    return code;
}

Event::~Event()
{
    CloseQuietly(m_handle);
}

result_t Event::Create()
{
    win32::Handle handle = win32::CreateEvent(false, false);
    const result_t code = handle != nullptr ? sOK : LastErrorCode();
    CloseQuietly(m_handle);
    m_handle = handle;
    return code;
}

} // namespace pyx
