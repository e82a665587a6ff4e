// Named mutexes with the semantics the callers rely on: one object per name
// for the current user, shared by every module of the process and by
// processes that open the same name; recursive for the thread that owns it;
// and robust, so that an owner that ended without releasing it does not
// block the next one forever.
//
// The object is a POSIX shared-memory object whose name carries the user's
// id, mode 0600. It is removed when its last handle in the last module is
// closed. Failures set the thread's last error (win32/last_error.h).
#pragma once

#include <cstdint>

namespace win32 {

class NamedMutex;

// Opens the mutex `name` (not owned), creating it when it does not exist.
// Null with the last error set: 123 for an empty name or one holding "/",
// otherwise the error of the shared-memory call.
NamedMutex* CreateNamedMutex(const char16_t* name);

// Waits without limit until the calling thread owns the mutex (again, when
// it owns it already): kWaitObject0 (win32/sync.h). When the previous owner
// ended while holding it, the mutex is repaired and released again and the
// wait answers kWaitAbandoned without ownership: the next wait succeeds.
// kWaitFailed with the last error for a null handle (6) or another failure.
uint32_t LockNamedMutex(NamedMutex* mutex);

// Releases one level of ownership; false with 288 when the calling thread
// does not own it, 6 for a null handle.
bool UnlockNamedMutex(NamedMutex* mutex);

// Closes the handle; null is ignored.
void CloseNamedMutex(NamedMutex* mutex);

} // namespace win32
