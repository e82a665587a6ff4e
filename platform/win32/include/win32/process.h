// Processes by id.
#pragma once

#include <cstdint>

namespace win32 {

uint32_t GetCurrentProcessId() noexcept;

// Whether a process with the id `processId` runs now, whoever owns it. An
// id that a process which ended has left may be reused by a new process,
// which then counts as running. False for 0 and for ids out of the system's
// range.
bool IsProcessRunning(uint32_t processId) noexcept;

} // namespace win32
