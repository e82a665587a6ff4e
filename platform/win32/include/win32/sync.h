// Waitable objects with Windows semantics: events (auto-reset and
// manual-reset), semaphores and threads (win32/thread.h) share one handle
// type, one close and one wait.
//
// Objects are unnamed and live in this process only. A handle is the object
// itself, counted: closing it drops the caller's reference, and an object
// lives until its last reference is gone (a thread's own run holds one).
// Failures set the thread's last error (win32/last_error.h).
#pragma once

#include <cstdint>

namespace win32 {

class KernelObject;
using Handle = KernelObject*;

// Results of WaitForSingleObject.
constexpr uint32_t kWaitObject0 = 0;
// Windows reports this for a mutex whose owner ended without releasing it.
// WaitForSingleObject never returns it (its objects have no owner);
// LockNamedMutex (win32/named_mutex.h) does.
constexpr uint32_t kWaitAbandoned = 0x80;
constexpr uint32_t kWaitTimeout = 258;
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;

// Time-out that never ends.
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Drops the caller's reference. Fails with 6 for a null handle. Closing a
// handle that another thread is waiting on is not allowed.
bool CloseHandle(Handle handle);

// Waits until the object is signalled or timeoutMs milliseconds have passed
// (kInfinite: no limit; 0: only look). A signalled auto-reset event is reset
// and a semaphore's count decreased by the wait that succeeds; a thread
// stays signalled once it has ended. Returns kWaitObject0, kWaitTimeout, or
// kWaitFailed with the last error set (6 for a null handle). The wait cannot
// be interrupted by queued calls (it is never alertable).
uint32_t WaitForSingleObject(Handle handle, uint32_t timeoutMs);

// An event. An auto-reset event releases exactly one waiter per signal and
// resets itself as it does; a manual-reset event releases every waiter and
// stays signalled until ResetEvent. Returns null only when memory runs out
// (last error 8).
Handle CreateEvent(bool manualReset, bool initiallySignalled);
// Fail with 6 for a null handle or one that is not an event.
bool SetEvent(Handle event);
bool ResetEvent(Handle event);

// A semaphore with a count from 0 to maximumCount; every successful wait
// takes one unit. Fails with 87 when maximumCount < 1 or initialCount is not
// within 0 to maximumCount.
Handle CreateSemaphore(int32_t initialCount, int32_t maximumCount);

// Adds releaseCount units and, when previousCount is not null, stores the
// count before the release there. Fails with 87 when releaseCount < 1, with
// 298 (count unchanged) when the count would exceed the maximum, with 6 for
// a null handle or one that is not a semaphore.
bool ReleaseSemaphore(Handle semaphore, int32_t releaseCount, int32_t* previousCount);

} // namespace win32
