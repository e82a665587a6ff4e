/*
 * Tests the window layer without Qt: registered messages, plain windows, key state, the theme
 * calls, and backed windows through a fake backend. The tests share the process-wide tables, so
 * they destroy the windows they make and put switches back. Since 0 or null is often both an
 * answer and a failure, they also check GetWindowLastError or the state that follows.
 */
#include "win32/theme.h"
#include "win32/window.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>
#include <vector>

namespace {

using namespace win32;

RECT Rect(LONG left, LONG top, LONG right, LONG bottom)
{
    RECT rect;
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return rect;
}

TEST(RegisteredMessages, OneIdForEveryFormCaseAndModule)
{
    const UINT id = RegisterWindowMessageA("RWM_TEST_SAME_NAME");
    ASSERT_GE(id, 0xC000u);
    ASSERT_LE(id, 0xFFFFu);
    EXPECT_EQ(id, RegisterWindowMessageW(u"RWM_TEST_SAME_NAME"));
    EXPECT_EQ(id, RegisterWindowMessageA("rwm_test_same_name"));
    EXPECT_EQ(id, RegisterWindowMessageW(u"Rwm_Test_Same_Name"));
    EXPECT_NE(id, RegisterWindowMessageA("RWM_TEST_OTHER_NAME"));

    // RTLD_LOCAL keeps the module's symbols out of the global scope, so its function is reached
    // through dlsym.
    void* module = dlopen(WIN32_WINDOW_FIXTURE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto registerMessage =
        reinterpret_cast<uint32_t (*)(const char*)>(dlsym(module, "FixtureRegisterMessage"));
    ASSERT_NE(registerMessage, nullptr);
    EXPECT_EQ(id, registerMessage("RWM_TEST_SAME_NAME"));
    // The stronger of the two module checks. With a table of its own, the module could give the
    // first name 0xC000 just as the test did, but this second one would get 0xC001, which the
    // test's table has already given to RWM_TEST_OTHER_NAME.
    const UINT fromModule = registerMessage("RWM_TEST_FIRST_IN_MODULE");
    EXPECT_EQ(fromModule, RegisterWindowMessageW(u"rwm_test_first_in_module"));
    dlclose(module);
}

TEST(RegisteredMessages, EmptyNamesAreRefused)
{
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
    EXPECT_EQ(GetWindowLastError(), 87u);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

TEST(Windows, DestroyedWindowIsGoneWithItsChildren)
{
    int calls = 0;
    // Answers 7 because DefWindowProc answers 0, so the result shows that the procedure ran.
    HWND parent = CreateWindowEx(0, nullptr, Rect(0, 0, 10, 10), [&](HWND, UINT, WPARAM, LPARAM) {
        ++calls;
        return LRESULT(7);
    });
    HWND child = CreateWindowEx(WS_CHILD, parent, Rect(0, 0, 5, 5), {});
    ASSERT_TRUE(IsWindow(parent));
    EXPECT_EQ(SendMessageW(parent, WM_USER, 0, 0), 7);
    EXPECT_EQ(GetParent(child), parent);

    EXPECT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    // A 0 could also come from DefWindowProc, so the error code and the call count below show that
    // nothing was dispatched.
    EXPECT_EQ(SendMessageW(parent, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetWindowLastError(), kErrorInvalidWindowHandle);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(DestroyWindow(parent));

    // Handles are never reused.
    HWND next = CreateWindowEx(0, nullptr, RECT(), {});
    EXPECT_NE(next, parent);
    EXPECT_NE(next, child);
    DestroyWindow(next);
}

TEST(Windows, EnableAnswersThePreviousState)
{
    HWND window = CreateWindowEx(0, nullptr, RECT(), {});
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_FALSE(EnableWindow(window, false)); // was enabled
    EXPECT_FALSE(IsWindowEnabled(window));
    // Disabling twice changes nothing the second time but still reports the disabled state.
    EXPECT_TRUE(EnableWindow(window, false)); // was disabled
    EXPECT_TRUE(EnableWindow(window, true));
    EXPECT_TRUE(IsWindowEnabled(window));
    DestroyWindow(window);
}

TEST(Windows, ParentStyleAndRectangleRoundTrips)
{
    HWND sheet = CreateWindowEx(0, nullptr, Rect(100, 50, 500, 350), {});
    HWND page = CreateWindowEx(0, nullptr, Rect(0, 0, 1, 1), {});
    EXPECT_EQ(GetParent(page), nullptr);
    // Null because the page had no parent, not because of a failure; the next line shows that the
    // new parent was taken.
    EXPECT_EQ(SetParent(page, sheet), nullptr);
    EXPECT_EQ(GetParent(page), sheet);
    EXPECT_EQ(SetParent(page, nullptr), sheet);
    // A window as its own parent is refused, with the same error as an unknown handle.
    EXPECT_EQ(SetParent(page, page), nullptr);
    EXPECT_EQ(GetWindowLastError(), kErrorInvalidWindowHandle);

    EXPECT_EQ(SetWindowLongA(page, GWL_STYLE, WS_CHILD | WS_TABSTOP), 0);
    EXPECT_EQ(GetWindowLongA(page, GWL_STYLE), WS_CHILD | WS_TABSTOP);
    // Any index other than GWL_STYLE is refused, and only the error tells this 0 from an empty
    // style.
    EXPECT_EQ(GetWindowLongA(page, -20), 0);
    EXPECT_EQ(GetWindowLastError(), 87u);

    RECT rect;
    ASSERT_TRUE(GetWindowRect(sheet, &rect));
    // 500 - 100 is 400 and 350 - 50 is 300: right and bottom lie just past the window.
    EXPECT_EQ(rect.right - rect.left, 400);
    EXPECT_EQ(rect.bottom - rect.top, 300);
    EXPECT_TRUE(IsWindowUnicode(sheet));

    HWND messageOnly = CreateWindowEx(0, HWND_MESSAGE, RECT(), {});
    EXPECT_TRUE(IsWindow(messageOnly));
    // The message-only parent is stored but reported as no parent.
    EXPECT_EQ(GetParent(messageOnly), nullptr);
    for (HWND window : {sheet, page, messageOnly})
        DestroyWindow(window);
}

TEST(Windows, SendIsSynchronousOnTheOwnerThreadAndRefusedFromOthers)
{
    std::vector<uint32_t> seen;
    HWND window = CreateWindowEx(0, nullptr, RECT(), [&](HWND, UINT, WPARAM, LPARAM) {
        // Asked inside the procedure, since the answer falls back to ISMEX_NOSEND once the send
        // returns.
        seen.push_back(InSendMessageEx(nullptr));
        return LRESULT(1);
    });
    EXPECT_EQ(InSendMessageEx(nullptr), ISMEX_NOSEND);
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], ISMEX_SAME_THREAD);

    LRESULT fromOther = -1;
    uint32_t otherError = 0;
    std::thread other([&] {
        fromOther = SendMessageW(window, WM_USER, 0, 0);
        // Read on the sending thread, because the error is thread-local and the main thread would
        // not see it.
        otherError = GetWindowLastError();
    });
    other.join();
    EXPECT_EQ(fromOther, 0);
    EXPECT_EQ(otherError, kErrorCrossThreadSend);
    // Still one entry: the refused send did not reach the procedure.
    EXPECT_EQ(seen.size(), 1u);
    DestroyWindow(window);
}

TEST(Windows, FocusActiveAndTopAreRecorded)
{
    HWND a = CreateWindowEx(0, nullptr, RECT(), {});
    HWND b = CreateWindowEx(0, nullptr, RECT(), {});
    SetFocus(a);
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    SetActiveWindow(a);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_TRUE(BringWindowToTop(b));
    EXPECT_EQ(GetTopWindow(), b);
    DestroyWindow(b);
    // Destroying b clears the focus and the top window, which both named it, without falling back
    // to a.
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetTopWindow(), nullptr);
    DestroyWindow(a);
}

TEST(Keys, StateIsPerProcess)
{
    // Key state outlives a test, so start with every key up.
    ResetKeyState();
    EXPECT_EQ(GetKeyState(VK_TAB), 0);
    SetKeyState(VK_TAB, true);
    // Down shows as the sign bit, hence the test for a negative value.
    EXPECT_LT(GetKeyState(VK_TAB), 0);
    short fromOther = 0;
    std::thread other([&] { fromOther = GetKeyState(VK_TAB); });
    other.join();
    EXPECT_LT(fromOther, 0);
    SetKeyState(VK_TAB, false);
    EXPECT_EQ(GetKeyState(VK_TAB), 0);
    EXPECT_EQ(GetKeyState(-1), 0);
}

TEST(Theme, WizardColourAndSwitch)
{
    HTHEME theme = OpenThemeData(nullptr, u"AeroWizard");
    ASSERT_NE(theme, nullptr);
    COLORREF colour = 0;
    EXPECT_EQ(GetThemeColor(theme, 3, 1, 3821, &colour), kThemeOk);
    EXPECT_EQ(colour, 0x00FFFFFFu);
    // State 2 has no colour, and the handle itself is valid, so the answer is not found and not
    // invalid argument.
    EXPECT_EQ(GetThemeColor(theme, 3, 2, 3821, &colour), kThemeElementNotFound);
    EXPECT_EQ(CloseThemeData(theme), kThemeOk);
    EXPECT_EQ(OpenThemeData(nullptr, u"Button"), nullptr);
    // The wizard class is found behind another name and in other case.
    EXPECT_NE(OpenThemeData(nullptr, u"Button;aerowizard"), nullptr);

    SetThemesEnabled(false);
    EXPECT_EQ(OpenThemeData(nullptr, u"AeroWizard"), nullptr);
    // The switch holds for the whole process, so later tests need it back on.
    SetThemesEnabled(true);
}

} // namespace

namespace {

// Stands in for a widget. The test shares the alive flag and clears it to play the widget's end
// while the table still owns the backend.
class FakeBackend final : public win32::WindowBackend
{
public:
    explicit FakeBackend(std::shared_ptr<bool> alive) : m_alive(std::move(alive)) {}
    bool IsAlive() const override { return *m_alive; }
    win32::LRESULT Dispatch(win32::HWND, win32::UINT message, win32::WPARAM, win32::LPARAM) override
    {
        // Echoes the message number, so a send shows that it came through the backend.
        return static_cast<win32::LRESULT>(message);
    }
    win32::RECT GetRect() const override { return win32::RECT(); }
    void EnabledChanged(bool enabled) override { enabledCalls.push_back(enabled); }
    void ParentChanged(win32::HWND, win32::WindowBackend*) override {}
    void FocusGiven() override {}
    void* Object() const override { return m_alive.get(); }

    std::vector<bool> enabledCalls;

private:
    std::shared_ptr<bool> m_alive;
};

TEST(BackedWindows, AnswerThroughTheBackendUntilTheWidgetIsGone)
{
    auto alive = std::make_shared<bool>(true);
    auto backend = std::make_shared<FakeBackend>(alive);
    std::weak_ptr<FakeBackend> watched = backend;
    win32::HWND window = win32::CreateBackedWindow(backend, true);
    // Leaves the table as the only owner, so that `watched` expires exactly when the table lets
    // go.
    backend.reset();
    EXPECT_TRUE(win32::IsHostWindow(window));
    EXPECT_EQ(win32::SendMessageW(window, win32::WM_USER + 5, 0, 0), win32::WM_USER + 5);
    EXPECT_EQ(win32::GetWindowObject(window), alive.get());
    win32::EnableWindow(window, false);
    win32::EnableWindow(window, false);
    // Two disables, one call: the second changed nothing.
    EXPECT_EQ(watched.lock()->enabledCalls, std::vector<bool>{false});

    *alive = false;
    EXPECT_FALSE(win32::IsWindow(window));
    EXPECT_EQ(win32::SendMessageW(window, win32::WM_USER, 0, 0), 0);
    EXPECT_EQ(win32::GetWindowObject(window), nullptr);
    // Windows whose widgets are gone are forgotten as new ones come.
    std::vector<win32::HWND> others;
    // Every 64th backed creation sweeps the table, so 130 in a row include at least two sweeps,
    // wherever the counter stood before.
    for (int i = 0; i < 130; ++i)
        others.push_back(win32::CreateBackedWindow(
            std::make_shared<FakeBackend>(std::make_shared<bool>(true)), false));
    EXPECT_TRUE(watched.expired());
    for (win32::HWND other : others)
        win32::DestroyWindow(other);
}

} // namespace
