// Threads with Windows semantics: started with a routine and one argument,
// identified by a 32-bit id, waited on through their handle (win32/sync.h),
// ending with the routine's result as exit code; plus Sleep, yielding, the
// processor count and the current thread id.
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

} // namespace win32
