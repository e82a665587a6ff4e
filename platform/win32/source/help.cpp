/*
 * Checks that a help file exists and records the request instead of displaying anything.
 * ShowHelpTopic appends to a process-wide log and then calls the installed hook, both kept in one
 * state behind a mutex. Failure details are held per thread and read back with GetLastHelpError.
 */
#include "win32/help.h"

#include "utf.h"
#include "win32/last_error.h"

#include <cerrno>
#include <mutex>
#include <new>
#include <sys/stat.h>

namespace win32 {

namespace {

struct HelpState
{
    std::mutex mutex;
    std::vector<HelpDisplayRecord> log;
    HelpDisplayHook hook;
};

HelpState& State()
{
    // Never destroyed, so that help shown from static destructors still works.
    static HelpState* state = new HelpState;
    return *state;
}

thread_local HelpError t_lastHelpError;

// Sets the last error and the thread's HelpError together, then returns false for the caller to
// pass on. Error 5 gives the result 0x80070005.
bool Fail(uint32_t error, const std::u16string& description)
{
    SetLastError(error);
    t_lastHelpError.result = static_cast<int32_t>(0x80070000u | (error & 0xFFFFu));
    t_lastHelpError.description = description;
    return false;
}

} // namespace

bool ShowHelpTopic(void* owner, const char16_t* file, uint32_t topic)
{
    (void)owner; // nothing is displayed, so there is nothing to own
    try {
        if (file == nullptr)
            return Fail(kErrorInvalidParameter, u"No help file was given.");
        std::u16string path(file);
        std::string osPath;
        if (!detail::Utf16ToUtf8(path.c_str(), &osPath))
            return Fail(kErrorNoUnicodeTranslation, u"The help file name is not valid text.");
        struct stat st
        {
        };
        if (stat(osPath.c_str(), &st) != 0) {
            // Kept because later calls may change errno before it is tested below.
            const int err = errno;
            const uint32_t error = Win32ErrorFromErrno(err);
            if (err == ENOENT || err == ENOTDIR)
                return Fail(error, u"The help file does not exist: " + path);
            return Fail(error, u"The help file cannot be opened: " + path);
        }
        if (!S_ISREG(st.st_mode))
            return Fail(kErrorAccessDenied, u"The help file is not a file: " + path);

        HelpDisplayRecord record{path, topic};
        // The hook is copied under the lock and called after its release, so it may itself read
        // the log or replace the hook without deadlock. A hook that has been replaced can still be
        // running in another thread.
        HelpDisplayHook hook;
        {
            HelpState& state = State();
            std::lock_guard<std::mutex> lock(state.mutex);
            state.log.push_back(record);
            hook = state.hook;
        }
        t_lastHelpError = HelpError();
        if (hook)
            hook(record);
        return true;
    } catch (const std::bad_alloc&) {
        // The description is cleared rather than filled, as building a text could run out of
        // memory again.
        SetLastError(kErrorNotEnoughMemory);
        t_lastHelpError.result = static_cast<int32_t>(0x80070000u | kErrorNotEnoughMemory);
        t_lastHelpError.description.clear();
        return false;
    }
}

HelpError GetLastHelpError()
{
    return t_lastHelpError;
}

std::vector<HelpDisplayRecord> GetHelpDisplayLog()
{
    HelpState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.log;
}

void ClearHelpDisplayLog()
{
    HelpState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.log.clear();
}

HelpDisplayHook SetHelpDisplayHook(HelpDisplayHook hook)
{
    HelpState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // After the swap the parameter holds the previous hook, which the caller can put back later.
    state.hook.swap(hook);
    return hook;
}

} // namespace win32
