/*
 * Keeps one process-wide table of windows and answers Win32-style window calls from it. A window
 * is either plain, with a procedure and a stored rectangle, or backed, with a WindowBackend that
 * answers for a widget. Handles are looked up under the table's mutex, while procedures and
 * backends are called after it is released, since they may call back in; of a backend's methods,
 * IsAlive alone runs under the lock. Failures leave a code in a thread-local that
 * GetWindowLastError reads. Message names, key states and the theme switch are process-wide too,
 * each behind its own lock or atomics.
 */
#include "win32/window.h"

#include "win32/theme.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace win32 {
namespace {

// Set by calls that fail and left alone by calls that succeed, so it means something only right
// after a failure on the same thread.
thread_local uint32_t t_lastError = 0;
// Innermost first: whether each message this thread is dispatching was sent
// from this thread.
thread_local std::vector<bool> t_sends;

// The kernel's thread id. It is stored in a window at creation and compared in SendMessageW, which
// lets only the creating thread send.
uint32_t CurrentThread()
{
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

// Returning false lets a bool call record its error and fail in one statement; in GetWindowLongA
// and SetWindowLongA the false becomes a LONG of 0.
bool Fail(uint32_t error)
{
    t_lastError = error;
    return false;
}

// A plain window has no backend. A backed one has no procedure, and its rect stays unused, since
// GetWindowRect asks the backend and MoveWindow refuses.
struct Window
{
    WindowProcedure procedure;
    std::shared_ptr<WindowBackend> backend;
    bool host = false;
    uint32_t thread = 0;
    // May be HWND_MESSAGE, which is no entry of the table; GetParent reports it as null.
    HWND parent = nullptr;
    LONG style = 0;
    bool enabled = true;
    RECT rect;
};

// The mutex is not recursive, so nothing that takes it, such as IsWindow, may be called while it
// is held. A pointer from Find is good only under the lock, as another thread may erase the entry
// afterwards.
class WindowTable
{
public:
    std::mutex mutex;
    std::map<uintptr_t, Window> windows;
    uintptr_t nextHandle = 0x10000;
    uint32_t creations = 0;
    // These three may still name a window whose widget is gone, so the readers pass them through
    // Find first. As handles are not reused, a stale one cannot come to mean a newer window.
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND top = nullptr;

    // Under the lock. A backed window whose widget is gone counts as destroyed.
    Window* Find(HWND handle)
    {
        auto found = windows.find(reinterpret_cast<uintptr_t>(handle));
        if (found == windows.end())
            return nullptr;
        // Runs with the mutex held, so a backend has to answer IsAlive without calling the window
        // layer.
        if (found->second.backend && !found->second.backend->IsAlive())
            return nullptr;
        return &found->second;
    }

    // Under the lock: forgets the windows whose widgets are gone, every so
    // many creations, handing their backends to `released` so that they go
    // after the lock.
    void Sweep(std::vector<std::shared_ptr<WindowBackend>>& released)
    {
        // Only backed windows are counted: creations 1 to 63 return here, the 64th walks the whole
        // table, and so does the 128th.
        if (++creations % 64 != 0)
            return;
        for (auto entry = windows.begin(); entry != windows.end();) {
            if (entry->second.backend && !entry->second.backend->IsAlive()) {
                // Moved out before the erase, which could otherwise run the backend's destructor
                // under the lock.
                released.push_back(std::move(entry->second.backend));
                entry = windows.erase(entry);
            } else {
                ++entry;
            }
        }
    }

    HWND Add(Window window)
    {
        const uintptr_t handle = nextHandle;
        // Handles stay unique while the process runs; steps of 4 keep them
        // looking like pointers.
        nextHandle += 4;
        windows.emplace(handle, std::move(window));
        return reinterpret_cast<HWND>(handle);
    }
};

WindowTable& Table()
{
    // Never destroyed: windows may be touched while statics go away.
    static WindowTable* table = new WindowTable;
    return *table;
}

// Lowers A to Z and the Latin-1 capitals, which lie 0x20 below their small letters: 0x41 becomes
// 0x61, 0xC9 becomes 0xE9. 0xD7 is left out because it is the multiplication sign, and adding 0x20
// would make it the division sign. Characters above 0xDE stay as they are, so names that differ
// there in case stay different.
char16_t Fold(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 0x20);
    return c;
}

struct AtomTable
{
    std::mutex mutex;
    std::map<std::u16string, UINT> ids;
    UINT next = 0xC000;
};

AtomTable& Atoms()
{
    static AtomTable* atoms = new AtomTable;
    return *atoms;
}

// Both RegisterWindowMessage forms end here, and the name is folded before the lookup, so one name
// has one id whatever its form or case. Ids are not given back.
UINT Register(std::u16string name)
{
    if (name.empty()) {
        t_lastError = 87;
        return 0;
    }
    for (char16_t& c : name)
        c = Fold(c);
    AtomTable& atoms = Atoms();
    std::lock_guard<std::mutex> lock(atoms.mutex);
    auto found = atoms.ids.find(name);
    if (found != atoms.ids.end())
        return found->second;
    // Ids run from 0xC000 to 0xFFFF, 16384 in all. Once they are used up, names registered earlier
    // are still found above and only new ones fail.
    if (atoms.next > 0xFFFF) {
        t_lastError = 8;
        return 0;
    }
    const UINT id = atoms.next++;
    atoms.ids.emplace(std::move(name), id);
    return id;
}

// Atomics do instead of a lock because each key stands alone. The braces start all 256 keys as up.
struct KeyTable
{
    std::array<std::atomic<bool>, 256> down{};
};

KeyTable& Keys()
{
    static KeyTable* keys = new KeyTable;
    return *keys;
}

std::atomic<bool> g_themesEnabled{true};
// An address to compare with, not to read through; it is the one theme handle that OpenThemeData
// gives out.
ThemeTag* const kWizardTheme = reinterpret_cast<ThemeTag*>(static_cast<uintptr_t>(0x7E3E0000));

} // namespace

UINT RegisterWindowMessageA(const char* name)
{
    if (name == nullptr) {
        t_lastError = 87;
        return 0;
    }
    // Each byte is one Latin-1 character, as in the ANSI code page.
    std::u16string wide;
    // The cast keeps a byte such as 0xE9 as U+00E9. A signed char would be extended to 0xFFE9 and
    // no longer match the wide form of the name.
    for (const char* c = name; *c != 0; ++c)
        wide.push_back(static_cast<unsigned char>(*c));
    return Register(std::move(wide));
}

UINT RegisterWindowMessageW(const char16_t* name)
{
    if (name == nullptr) {
        t_lastError = 87;
        return 0;
    }
    return Register(name);
}

// The parent has to be null, HWND_MESSAGE or a live window. The check and the Add share one lock,
// so the parent cannot be destroyed between them.
HWND CreateWindowEx(LONG style, HWND parent, const RECT& rect, WindowProcedure procedure)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (parent != nullptr && parent != HWND_MESSAGE && table.Find(parent) == nullptr) {
        t_lastError = kErrorInvalidWindowHandle;
        return nullptr;
    }
    Window window;
    window.procedure = std::move(procedure);
    window.thread = CurrentThread();
    window.parent = parent;
    window.style = style;
    window.rect = rect;
    return table.Add(std::move(window));
}

HWND CreateBackedWindow(std::shared_ptr<WindowBackend> backend, bool host)
{
    if (!backend) {
        t_lastError = 87;
        return nullptr;
    }
    // Declared before the lock so that it is destroyed after it: locals go in reverse order, and
    // the swept backends' destructors then find the mutex free.
    std::vector<std::shared_ptr<WindowBackend>> released;
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.Sweep(released);
    Window window;
    window.backend = std::move(backend);
    window.host = host;
    window.thread = CurrentThread();
    return table.Add(std::move(window));
}

// Erases a backed window only once its backend says it is gone, which is why the Qt side marks the
// backend destroyed before it calls. Plain windows, live ones and unknown handles stay as they
// are, and no error is set.
void ForgetWindow(HWND window)
{
    std::shared_ptr<WindowBackend> released;
    {
        WindowTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto found = table.windows.find(reinterpret_cast<uintptr_t>(window));
        if (found == table.windows.end() || !found->second.backend ||
            found->second.backend->IsAlive())
            return;
        // The backend goes after the lock: its destruction may call back.
        released = std::move(found->second.backend);
        table.windows.erase(found);
        for (HWND* kept : {&table.focus, &table.active, &table.top})
            if (*kept == window)
                *kept = nullptr;
    }
}

bool IsWindow(HWND window)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.Find(window) != nullptr;
}

void* GetWindowObject(HWND window)
{
    std::shared_ptr<WindowBackend> backend;
    {
        WindowTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        const Window* found = table.Find(window);
        if (found == nullptr || !found->backend)
            return nullptr;
        // The copy keeps the backend alive for the call below, even if the window is destroyed as
        // soon as the lock is released.
        backend = found->backend;
    }
    return backend->Object();
}

bool IsHostWindow(HWND window)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    const Window* found = table.Find(window);
    return found != nullptr && found->host;
}

bool DestroyWindow(HWND window)
{
    std::vector<std::shared_ptr<WindowBackend>> released;
    {
        WindowTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        // Asks the raw table and not Find, so that a window whose widget is gone but which was not
        // swept yet can still be destroyed.
        if (table.windows.count(reinterpret_cast<uintptr_t>(window)) == 0)
            return Fail(kErrorInvalidWindowHandle);
        // The list grows while it is walked, which gathers children, then their children. For a
        // sheet, its page and a child of the page, step 0 adds the page, step 1 the child and step
        // 2 nothing.
        std::vector<uintptr_t> doomed{reinterpret_cast<uintptr_t>(window)};
        for (size_t at = 0; at < doomed.size(); ++at)
            for (const auto& entry : table.windows)
                if (reinterpret_cast<uintptr_t>(entry.second.parent) == doomed[at])
                    doomed.push_back(entry.first);
        for (uintptr_t handle : doomed) {
            auto found = table.windows.find(handle);
            if (found == table.windows.end())
                continue;
            // Backends go after the lock: their destruction may call back.
            released.push_back(std::move(found->second.backend));
            table.windows.erase(found);
            for (HWND* kept : {&table.focus, &table.active, &table.top})
                if (reinterpret_cast<uintptr_t>(*kept) == handle)
                    *kept = nullptr;
        }
    }
    return true;
}

HWND GetParent(HWND window)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    const Window* found = table.Find(window);
    if (found == nullptr) {
        t_lastError = kErrorInvalidWindowHandle;
        return nullptr;
    }
    return found->parent == HWND_MESSAGE ? nullptr : found->parent;
}

// A null answer means either a failure or that there was no parent before. A window cannot be its
// own parent.
HWND SetParent(HWND window, HWND parent)
{
    std::shared_ptr<WindowBackend> backend;
    std::shared_ptr<WindowBackend> parentBackend;
    HWND previous = nullptr;
    {
        WindowTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        Window* found = table.Find(window);
        Window* newParent =
            parent != nullptr && parent != HWND_MESSAGE ? table.Find(parent) : nullptr;
        if (found == nullptr ||
            (parent != nullptr && parent != HWND_MESSAGE && newParent == nullptr) ||
            parent == window) {
            t_lastError = kErrorInvalidWindowHandle;
            return nullptr;
        }
        previous = found->parent;
        found->parent = parent;
        backend = found->backend;
        if (newParent != nullptr)
            parentBackend = newParent->backend;
    }
    // Called without the lock because the widget backend's ParentChanged calls IsHostWindow, which
    // takes the same mutex. The two copies keep both backends alive meanwhile; a plain or null
    // parent gives a null backend pointer.
    if (backend)
        backend->ParentChanged(parent, parentBackend.get());
    return previous;
}

LONG GetWindowLongA(HWND window, int index)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    const Window* found = table.Find(window);
    if (found == nullptr)
        return Fail(kErrorInvalidWindowHandle);
    // Only the style is kept. A refused index answers 0, just as a window without style bits does.
    if (index != GWL_STYLE)
        return Fail(87);
    return found->style;
}

LONG SetWindowLongA(HWND window, int index, LONG value)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    Window* found = table.Find(window);
    if (found == nullptr)
        return Fail(kErrorInvalidWindowHandle);
    if (index != GWL_STYLE)
        return Fail(87);
    const LONG previous = found->style;
    found->style = value;
    return previous;
}

bool GetWindowRect(HWND window, RECT* rect)
{
    if (rect == nullptr)
        return Fail(87);
    std::shared_ptr<WindowBackend> backend;
    {
        WindowTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        const Window* found = table.Find(window);
        if (found == nullptr)
            return Fail(kErrorInvalidWindowHandle);
        if (!found->backend) {
            *rect = found->rect;
            return true;
        }
        backend = found->backend;
    }
    *rect = backend->GetRect();
    return true;
}

bool MoveWindow(HWND window, const RECT& rect)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    Window* found = table.Find(window);
    if (found == nullptr)
        return Fail(kErrorInvalidWindowHandle);
    // A backed window's geometry comes from its backend, and a rectangle stored here would not be
    // read, so the move is refused.
    if (found->backend)
        return Fail(50);
    found->rect = rect;
    return true;
}

// Answers whether the window was disabled before, not whether the call worked; an unknown handle
// gives false as well.
bool EnableWindow(HWND window, bool enable)
{
    std::shared_ptr<WindowBackend> backend;
    bool wasDisabled = false;
    {
        WindowTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        Window* found = table.Find(window);
        if (found == nullptr)
            return Fail(kErrorInvalidWindowHandle);
        wasDisabled = !found->enabled;
        // Without a change the backend is not told, so EnabledChanged comes once for each real
        // change.
        if (found->enabled == enable)
            return wasDisabled;
        found->enabled = enable;
        backend = found->backend;
    }
    if (backend)
        backend->EnabledChanged(enable);
    return wasDisabled;
}

bool IsWindowEnabled(HWND window)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    const Window* found = table.Find(window);
    return found != nullptr && found->enabled;
}

bool IsWindowUnicode(HWND window)
{
    return IsWindow(window);
}

// Null is allowed and clears the focus; no backend is told then, not even that of the window
// losing it.
HWND SetFocus(HWND window)
{
    std::shared_ptr<WindowBackend> backend;
    HWND previous = nullptr;
    {
        WindowTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        Window* found = table.Find(window);
        if (window != nullptr && found == nullptr) {
            t_lastError = kErrorInvalidWindowHandle;
            return nullptr;
        }
        previous = table.Find(table.focus) != nullptr ? table.focus : nullptr;
        table.focus = window;
        if (found != nullptr)
            backend = found->backend;
    }
    if (backend)
        backend->FocusGiven();
    return previous;
}

HWND GetFocus()
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.Find(table.focus) != nullptr ? table.focus : nullptr;
}

HWND SetActiveWindow(HWND window)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    // Null is refused here, unlike in SetFocus, because Find has no entry for it; the active
    // window stays as it was.
    if (table.Find(window) == nullptr) {
        t_lastError = kErrorInvalidWindowHandle;
        return nullptr;
    }
    HWND previous = table.Find(table.active) != nullptr ? table.active : nullptr;
    table.active = window;
    return previous;
}

HWND GetActiveWindow()
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.Find(table.active) != nullptr ? table.active : nullptr;
}

bool BringWindowToTop(HWND window)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (table.Find(window) == nullptr)
        return Fail(kErrorInvalidWindowHandle);
    table.top = window;
    return true;
}

HWND GetTopWindow()
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.Find(table.top) != nullptr ? table.top : nullptr;
}

uint32_t GetWindowThreadProcessId(HWND window, uint32_t* processId)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    const Window* found = table.Find(window);
    if (found == nullptr) {
        t_lastError = kErrorInvalidWindowHandle;
        return 0;
    }
    if (processId != nullptr)
        *processId = static_cast<uint32_t>(::getpid());
    return found->thread;
}

// Answers before it returns: the backend comes first, then the procedure, then DefWindowProc.
// Sends from a thread other than the window's own are refused, not queued.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowProcedure procedure;
    std::shared_ptr<WindowBackend> backend;
    {
        WindowTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        const Window* found = table.Find(window);
        if (found == nullptr) {
            t_lastError = kErrorInvalidWindowHandle;
            return 0;
        }
        if (found->thread != CurrentThread()) {
            t_lastError = kErrorCrossThreadSend;
            return 0;
        }
        // Copies, so that a handler may destroy its own window while it runs.
        procedure = found->procedure;
        backend = found->backend;
    }
    // The destructor does the pop, so every return below, and an exception from a handler, leaves
    // the stack balanced. Nested sends hold one entry each.
    struct SendScope
    {
        SendScope() { t_sends.push_back(true); }
        ~SendScope() { t_sends.pop_back(); }
    } scope;
    if (backend)
        return backend->Dispatch(window, message, wParam, lParam);
    if (procedure)
        return procedure(window, message, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(window, message, wParam, lParam);
}

uint32_t InSendMessageEx(void*)
{
    return !t_sends.empty() && t_sends.back() ? ISMEX_SAME_THREAD : ISMEX_NOSEND;
}

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

short GetKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    // Down is the sign bit of a short, -0x8000, so callers can test for a negative value. No
    // toggle bit is reported.
    return Keys().down[static_cast<size_t>(virtualKey)].load() ? static_cast<short>(-0x8000) : 0;
}

void SetKeyState(int virtualKey, bool down)
{
    if (virtualKey >= 0 && virtualKey <= 255)
        Keys().down[static_cast<size_t>(virtualKey)].store(down);
}

void ResetKeyState()
{
    for (auto& key : Keys().down)
        key.store(false);
}

uint32_t GetWindowLastError()
{
    return t_lastError;
}

// --- Theme ------------------------------------------------------------------------

HTHEME OpenThemeData(HWND, const char16_t* classList)
{
    if (!g_themesEnabled.load() || classList == nullptr)
        return nullptr;
    // A class list holds names separated by ';'; ours is "AeroWizard".
    std::u16string list(classList);
    size_t start = 0;
    // For "Button;aerowizard" the first round takes 0 to 6, the second 7 to 17 and matches. The <=
    // allows an empty last name, as after a trailing ';', where substr at the very end is still
    // valid.
    while (start <= list.size()) {
        size_t end = list.find(u';', start);
        if (end == std::u16string::npos)
            end = list.size();
        std::u16string name = list.substr(start, end - start);
        for (char16_t& c : name)
            c = Fold(c);
        if (name == u"aerowizard")
            return kWizardTheme;
        start = end + 1;
    }
    return nullptr;
}

// Nothing is counted or freed, so the handle stays usable after a close.
int32_t CloseThemeData(HTHEME theme)
{
    return theme == kWizardTheme ? kThemeOk : kThemeInvalidArgument;
}

int32_t GetThemeColor(HTHEME theme, int part, int state, int property, COLORREF* colour)
{
    if (theme != kWizardTheme || colour == nullptr)
        return kThemeInvalidArgument;
    // One part, state and property have a colour. On any failure *colour is left untouched.
    if (part != 3 || state != 1 || property != 3821)
        return kThemeElementNotFound;
    *colour = kWizardFillColour;
    return kThemeOk;
}

// Affects later OpenThemeData calls only; a handle opened before still gives its colour.
void SetThemesEnabled(bool enabled)
{
    g_themesEnabled.store(enabled);
}

} // namespace win32
