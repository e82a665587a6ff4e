// Context help display. The system's help files are compiled HTML help,
// which no viewer here can show, so a display request is checked and
// recorded instead: the help file must exist as a regular file, and each
// accepted request (file, topic) is appended to a log that tests and hosts
// can read, and handed to a hook when one is set.
//
// The functions may be called from any thread; the log and the hook are
// guarded. The last help error is kept per thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace win32 {

struct HelpDisplayRecord
{
    std::u16string file;
    uint32_t topic = 0;
};

// Shows topic `topic` of help file `file` for the owner window `owner` (may
// be null). Answers true when the request was accepted and recorded. On
// failure answers false, records nothing and sets the thread's last error
// and last help error: kErrorInvalidParameter for a null file,
// kErrorNoUnicodeTranslation for a name that is not valid UTF-16,
// kErrorFileNotFound for a missing file or folder, kErrorAccessDenied for a
// folder given as the file, other errno-based numbers otherwise.
bool ShowHelpTopic(void* owner, const char16_t* file, uint32_t topic);

// The outcome of this thread's last ShowHelpTopic: result 0 and no
// description after success; after a failure the Windows error as an
// HRESULT (0x80070000 | error) and a description naming the file.
struct HelpError
{
    int32_t result = 0;
    std::u16string description;
};
HelpError GetLastHelpError();

// Every accepted request since the start or the last ClearHelpDisplayLog, in
// order.
std::vector<HelpDisplayRecord> GetHelpDisplayLog();
void ClearHelpDisplayLog();

// Called, on the requesting thread and without any lock held, for every
// accepted request after it was logged. An empty hook removes it. Answers the
// hook that was set before.
using HelpDisplayHook = std::function<void(const HelpDisplayRecord&)>;
HelpDisplayHook SetHelpDisplayHook(HelpDisplayHook hook);

} // namespace win32
