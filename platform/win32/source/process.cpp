#include "win32/process.h"

#include <cerrno>
#include <climits>

#include <signal.h>
#include <unistd.h>

namespace win32 {

uint32_t GetCurrentProcessId() noexcept
{
    return static_cast<uint32_t>(::getpid());
}

bool IsProcessRunning(uint32_t processId) noexcept
{
    if (processId == 0 || processId > static_cast<uint32_t>(INT_MAX))
        return false;
    // Signal 0 checks for the process without sending anything; a process of
    // another user answers EPERM, which still means it runs.
    if (::kill(static_cast<pid_t>(processId), 0) == 0)
        return true;
    return errno == EPERM;
}

} // namespace win32
