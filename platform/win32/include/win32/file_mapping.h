// Named shared memory of the current user, as Windows code asks for a named
// mapping backed by the paging file, over POSIX shared-memory objects.
//
// The object's name is "/" + $VZM_SHM_PREFIX + "vzm" + the effective user id
// + "-" + the mapping's name (UTF-8), so two users never share an object and
// tests (which set VZM_SHM_PREFIX) never meet each other's. The prefix is
// read at each call.
//
// Objects are created with mode 0600. Every open checks the object: one that
// belongs to another user, or has any group or other permission bit set, is
// refused with 5 (access denied) and nothing is mapped, so that no other
// local user can plant contents for us. A view that would reach past the end
// of the object is refused with 5 as well, never mapped (reading it would
// raise SIGBUS).
//
// Objects outlive the process that created them: they stay until they are
// removed (RemoveFileMapping) or the machine restarts; systemd-logind may
// remove a user's objects at the user's last logout.
//
// Failures answer null or false and set the thread's last error
// (win32/last_error.h). A mapping handle is a win32::Handle, closed with
// CloseHandle (win32/sync.h); it cannot be waited on.
#pragma once

#include "win32/sync.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace win32 {

// Page protection of CreateFileMapping; only read/write is offered.
constexpr uint32_t kPageReadWrite = 0x04;
// Access of OpenFileMapping and MapViewOfFile.
constexpr uint32_t kFileMapWrite = 0x0002;
constexpr uint32_t kFileMapRead = 0x0004;
constexpr uint32_t kFileMapAllAccess = 0x000F001Fu;

// Creates the named mapping of `sizeLow` + 2^32 `sizeHigh` bytes, filled with
// zeros. When the object exists already, answers a handle to it with the
// last error 183 (kErrorAlreadyExists), after the checks of an open, which
// here also refuse an object smaller than the size asked for; otherwise the
// last error is 0. Fails with 87 for another protection, a size of 0 or an
// empty name, 123 for a name holding "/".
Handle CreateFileMapping(uint32_t protect, uint32_t sizeHigh, uint32_t sizeLow,
                         const char16_t* name);

// Opens an existing mapping for `access` (kFileMapRead: read only). Fails
// with 2 when there is none, 5 when the checks above refuse it.
Handle OpenFileMapping(uint32_t access, bool inheritHandle, const char16_t* name);

// Maps `bytes` bytes of the mapping from the offset (a multiple of the page
// size). `bytes` 0 maps from the offset to the end. Fails with 6 for a handle
// that is not a mapping, 5 for a write view of a read-only handle or a view
// past the end of the object, 87 for an unaligned offset.
void* MapViewOfFile(Handle mapping, uint32_t access, uint32_t offsetHigh, uint32_t offsetLow,
                    size_t bytes);

// Unmaps a view that MapViewOfFile answered; 487 for any other address.
bool UnmapViewOfFile(const void* view);

// An advisory lock over the mapping's object, shared by every process that
// opened it: `exclusive` for writers, shared for readers. Waits until it is
// granted; a handle holds at most one lock, and closing it releases the lock.
bool LockFileMapping(Handle mapping, bool exclusive);
bool UnlockFileMapping(Handle mapping);

// Removes the named object (the contents go when the last view and handle
// are gone); 2 when there is none.
bool RemoveFileMapping(const char16_t* name);

// The POSIX name of the mapping's object, as described above; empty for a
// name that is not allowed.
std::string FileMappingObjectName(const char16_t* name);

} // namespace win32
