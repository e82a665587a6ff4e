// Threads with Windows semantics: started with a routine and one argument,
// identified by a 32-bit id, waited on through their handle (win32/sync.h),
// ending with the routine's result as exit code; plus Sleep, yielding, the
// processor count, the current thread id and the calling thread's
// priorities.
#pragma once

#include "win32/sync.h"

#include <cstdint>

namespace win32 {

// The routine a new thread runs; its result becomes the thread's exit code.
// An exception that leaves it ends the process.
using ThreadRoutine = uint32_t (*)(void* argument);

// Exit code reported while a thread is still running.
constexpr uint32_t kStillActive = 259;

// Starts a thread that runs routine(argument) at once. Returns its handle,
// which is signalled when the thread has ended entirely, and stores its id in
// *threadId when that is not null. Closing the handle does not stop the
// thread. Returns null with the last error set: 87 for a null routine, 164
// when the system cannot start another thread, 8 when memory runs out.
Handle CreateThread(ThreadRoutine routine, void* argument, uint32_t* threadId);

// The thread's exit code, or kStillActive while it runs. Fails with 6 for a
// null handle or one that is not a thread.
bool GetExitCodeThread(Handle thread, uint32_t* exitCode);

// The calling thread's id: the system's id of the thread, the same in every
// module of the process and unique among the threads alive.
uint32_t GetCurrentThreadId() noexcept;

// Suspends the calling thread for at least milliseconds. 0 gives up the rest
// of the time slice to any other ready thread; kInfinite never returns.
void Sleep(uint32_t milliseconds) noexcept;

// Gives up the rest of the time slice to another ready thread.
void SwitchToThread() noexcept;

// Number of processors this process may run on; at least 1.
uint32_t GetNumberOfProcessors() noexcept;

// --- priorities of the calling thread -------------------------------------------
//
// Scheduling priorities are the standard levels: -15 idle, -2 lowest, -1
// below normal, 0 normal, 1 above normal, 2 highest, 15 time-critical. The
// I/O priority is kIoPriorityVeryLow or kIoPriorityNormal. Raising a priority
// may be refused for want of privileges; lowering one is always allowed.
// Every function answers false when the system refused or did not answer.

constexpr int32_t kIoPriorityVeryLow = 0;
constexpr int32_t kIoPriorityNormal = 2;

// The calling thread's scheduling priority as the nearest standard level.
bool GetCurrentThreadPriority(int32_t* level) noexcept;
// Sets one of the standard levels; any other value is taken as
// time-critical.
bool SetCurrentThreadPriority(int32_t level) noexcept;
// The calling thread's I/O priority.
bool GetCurrentThreadIoPriority(int32_t* priority) noexcept;
// kIoPriorityVeryLow, or any other value for normal (the I/O priority then
// follows the scheduling priority again).
bool SetCurrentThreadIoPriority(int32_t priority) noexcept;

// The scheduling and I/O priorities exactly as the system holds them, which
// a standard level may not express: what a caller saves with the Get form
// the Set form restores unchanged.
bool GetCurrentThreadRawPriority(int32_t* raw) noexcept;
bool SetCurrentThreadRawPriority(int32_t raw) noexcept;
bool GetCurrentThreadRawIoPriority(int32_t* raw) noexcept;
bool SetCurrentThreadRawIoPriority(int32_t raw) noexcept;

} // namespace win32
