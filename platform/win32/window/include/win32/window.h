// The window layer: native windows as the console and the plug-in meet
// them, by handle and by registered message. One instance per process (this
// library is a shared object of its own), so that every module sees the
// same window table, message atoms, focus and key state.
//
// A window has a procedure (or a backend that answers for a Qt widget), an
// owning thread, a parent, a style, an enabled flag and a rectangle.
// Handles are opaque, pointer-sized and never reused while the process runs.
//
// Every function may be called from any thread; the tables are guarded, and
// no lock is held while a window procedure or backend runs. Failing calls
// set this layer's last error, read with GetWindowLastError().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#define WIN32_WINDOW_API __attribute__((visibility("default")))

namespace win32 {

struct WindowHandleTag;
using HWND = WindowHandleTag*;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG = int32_t;

struct RECT
{
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

struct POINT
{
    LONG x = 0;
    LONG y = 0;
};

struct MSG
{
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t time = 0;
    POINT pt;
};

struct WINDOWPOS
{
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
};

// Message numbers.
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_GETOBJECT = 0x003D;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT WM_THEMECHANGED = 0x031A;
constexpr UINT WM_USER = 0x0400;

// Dialog codes answered to WM_GETDLGCODE.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

constexpr UINT SWP_NOSIZE = 0x0001;

constexpr LONG WS_TABSTOP = 0x00010000;
constexpr LONG WS_CHILD = 0x40000000;
constexpr int GWL_STYLE = -16;

// Virtual keys.
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_F1 = 0x70;

// The parent of message-only windows.
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<intptr_t>(-3));

// InSendMessageEx answers.
constexpr uint32_t ISMEX_NOSEND = 0x00000000;
constexpr uint32_t ISMEX_SEND = 0x00000001;
// Ours: the message being dispatched was sent with SendMessage from this
// very thread. Windows answers ISMEX_NOSEND then, which cannot tell such a
// send from a message that was not sent at all (posted, or delivered to the
// widget by other means); a receiver that writes through a pointer in the
// message needs to know that the sender is waiting on this thread.
constexpr uint32_t ISMEX_SAME_THREAD = 0x00000100;

// Last errors of this layer.
constexpr uint32_t kErrorInvalidWindowHandle = 1400;
constexpr uint32_t kErrorCrossThreadSend = 5;

using WindowProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// What a window backed by a widget of a toolkit answers. Called without the
// layer's lock, on the thread that made the call.
class WindowBackend
{
public:
    virtual ~WindowBackend() = default;
    // False once the widget is gone: the window then counts as destroyed.
    virtual bool IsAlive() const = 0;
    // The message handling of the widget; answers the message result.
    virtual LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The widget's frame in screen coordinates.
    virtual RECT GetRect() const = 0;
    // Told after the layer's enabled flag of the window changed.
    virtual void EnabledChanged(bool enabled) = 0;
    // Told after SetParent gave the window `parent` (a window that may have
    // a backend of its own, or none).
    virtual void ParentChanged(HWND parent, WindowBackend* parentBackend) = 0;
    // Told when SetFocus gives the window the focus.
    virtual void FocusGiven() = 0;
    // The toolkit's object behind the window (a QWidget for the Qt adapter),
    // null once it is gone.
    virtual void* Object() const = 0;
};

// --- Registered messages ------------------------------------------------------

// One atom table per process: ids 0xC000 to 0xFFFF. A name gets the same id
// in both forms and in every module; names compare without regard to case
// (ASCII and Latin-1 letters). Null or empty names and a full table answer 0
// (last error 87, 8).
WIN32_WINDOW_API UINT RegisterWindowMessageA(const char* name);
WIN32_WINDOW_API UINT RegisterWindowMessageW(const char16_t* name);

// --- Windows --------------------------------------------------------------------

// A window without widget, owned by the calling thread: `procedure` answers
// its messages (DefWindowProc when empty). `parent` may be null,
// HWND_MESSAGE or a window; a parent that is not a window fails (1400).
WIN32_WINDOW_API HWND CreateWindowEx(LONG style, HWND parent, const RECT& rect,
                                     WindowProcedure procedure);
// A window backed by a widget, owned by the calling thread. `host` marks the
// windows of a host (its sheet and page windows) apart from the plug-in's.
WIN32_WINDOW_API HWND CreateBackedWindow(std::shared_ptr<WindowBackend> backend, bool host);
// Forgets a backed window whose widget is gone, and destroys its backend,
// at once. A backend is code of the module that made it; left in the table,
// it would be destroyed by a later creation, perhaps after that module was
// unloaded. A window whose widget lives, a plain window or an unknown handle
// is left as it is; the last error is not touched.
WIN32_WINDOW_API void ForgetWindow(HWND window);

WIN32_WINDOW_API bool IsWindow(HWND window);
// The toolkit object of a backed window; null for other handles.
WIN32_WINDOW_API void* GetWindowObject(HWND window);
// True for host windows made by CreateBackedWindow(..., true).
WIN32_WINDOW_API bool IsHostWindow(HWND window);
// Destroys the window and, first, its child windows. Fails (1400) for a
// handle that is not a window.
WIN32_WINDOW_API bool DestroyWindow(HWND window);

WIN32_WINDOW_API HWND GetParent(HWND window);
// Answers the previous parent, or null with last error 1400.
WIN32_WINDOW_API HWND SetParent(HWND window, HWND parent);
// Only GWL_STYLE is kept (the style is recorded, never applied to a
// display); other indexes fail with 87. Set answers the previous style.
WIN32_WINDOW_API LONG GetWindowLongA(HWND window, int index);
WIN32_WINDOW_API LONG SetWindowLongA(HWND window, int index, LONG value);
WIN32_WINDOW_API bool GetWindowRect(HWND window, RECT* rect);
// A window without widget moves to `rect`; a backed window fails (50): its
// widget's geometry is the toolkit's.
WIN32_WINDOW_API bool MoveWindow(HWND window, const RECT& rect);

// Answers true when the window was disabled before, as Windows does.
WIN32_WINDOW_API bool EnableWindow(HWND window, bool enable);
WIN32_WINDOW_API bool IsWindowEnabled(HWND window);
// Always true: every window of this layer takes UTF-16 text.
WIN32_WINDOW_API bool IsWindowUnicode(HWND window);

// The focus window of the process. SetFocus answers the previous one.
WIN32_WINDOW_API HWND SetFocus(HWND window);
WIN32_WINDOW_API HWND GetFocus();
WIN32_WINDOW_API HWND SetActiveWindow(HWND window);
WIN32_WINDOW_API HWND GetActiveWindow();
// Recorded as the window most recently brought to the top.
WIN32_WINDOW_API bool BringWindowToTop(HWND window);
WIN32_WINDOW_API HWND GetTopWindow();

WIN32_WINDOW_API uint32_t GetWindowThreadProcessId(HWND window, uint32_t* processId);

// --- Messages -------------------------------------------------------------------

// Synchronous: runs the window's procedure (or backend) on the calling
// thread when that thread owns the window. A handle that is not a window
// answers 0 (1400). A send from another thread than the owner's is refused:
// it answers 0 with last error 5 (nothing here needs cross-thread sends).
WIN32_WINDOW_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WIN32_WINDOW_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// ISMEX_SAME_THREAD while this thread dispatches a message that SendMessage
// sent from this thread (the innermost one), ISMEX_NOSEND otherwise.
WIN32_WINDOW_API uint32_t InSendMessageEx(void* reserved);
// The default answer: 0 for every message.
WIN32_WINDOW_API LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// --- Keys -----------------------------------------------------------------------

// Negative while the key is down, from one table per process. Hosts keep it
// up to date from their key events; tests set it directly.
WIN32_WINDOW_API short GetKeyState(int virtualKey);
WIN32_WINDOW_API void SetKeyState(int virtualKey, bool down);
// All keys up.
WIN32_WINDOW_API void ResetKeyState();

WIN32_WINDOW_API uint32_t GetWindowLastError();

} // namespace win32
