/*
 * Exercises WinWidget inside a small tree of native windows and checks the Qt side, the window
 * layer's state and the traces together. The fixture builds the windows, BuildPage fills a page
 * and embeds it, and each test then drives it by window messages, Qt calls or direct calls to the
 * handlers TestPage exposes. Two tests use a Qt host widget as the page window instead. Many
 * checks look up trace texts, so a reworded trace in the widget fails here, and base.Clear() drops
 * earlier traces where a lookup must only see new ones.
 */
#include "framework/ui/views/win_widget.h"

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/views/tests/views_test_support.h"

#include <win32/qt_window.h>
#include <win32/theme.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <thread>

namespace {

using framework::ui::WinWidget;

// A page whose read-only hook takes the mode and records it.
class TestPage : public WinWidget
{
public:
    // No Qt parent: whatever parent the page has later comes from embedding.
    TestPage() : WinWidget(nullptr) {}
    // Returning true is what makes the message handler answer 1; the base class returns false.
    bool SetReadOnly(bool readOnly) override
    {
        readOnlyMode = readOnly;
        ++readOnlyCalls;
        return true;
    }
    // The mode is set by a direct call before the lock, so readOnlyMode is already true when a
    // later message tries to clear it.
    void LockReadOnly()
    {
        SetReadOnly(true);
        SetReadOnlyLocked(true);
    }
    using WinWidget::focusNextPrevChild;
    using WinWidget::nativeEvent;

    bool readOnlyMode = false;
    // Tells a refused message from an accepted one that left readOnlyMode at the value it already
    // had.
    int readOnlyCalls = 0;
};

// Counts matching events that reach the object it is installed on. It has to be installed before
// the action under test, since it sees nothing earlier.
class EventCounter : public QObject
{
public:
    // Key 0 counts events of the type whatever their key; another value may be given only with a
    // key event type, because the event is then cast to QKeyEvent.
    EventCounter(QEvent::Type type, int key = 0) : m_type(type), m_key(key) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The type is compared first, so the cast is reached only for events of the requested
        // type.
        if (event->type() == m_type &&
            (m_key == 0 || static_cast<QKeyEvent*>(event)->key() == m_key))
            ++count;
        // False lets the event go on to the other filters and the object, so counting does not
        // change the behaviour under test.
        return false;
    }
    int count = 0;

private:
    QEvent::Type m_type;
    int m_key;
};

// The origin is off zero on purpose: Rect(400, 300) has right 410 and bottom 320, so code that
// took those for the size instead of the differences would fail the geometry checks.
win32::RECT Rect(int width, int height)
{
    win32::RECT rect;
    rect.left = 10;
    rect.top = 20;
    rect.right = 10 + width;
    rect.bottom = 20 + height;
    return rect;
}

// The Windows arrangement: a console frame (disabled), its sheet and the
// sheet's page window, none of them Qt widgets.
class WinWidgetTest : public ::testing::Test
{
protected:
    WinWidgetTest()
    {
        frame = win32::CreateWindowEx(0, nullptr, Rect(800, 600), {});
        // Disabled from the start, so the modal tests can check that closing a dialog does not
        // enable a window that was disabled before it opened.
        win32::EnableWindow(frame, false);
        sheet = win32::CreateWindowEx(0, frame, Rect(500, 400), {});
        pageWindow = win32::CreateWindowEx(win32::WS_CHILD, sheet, Rect(400, 300), {});
        // Key state outlives a single test; a Tab or Shift left down would turn a plain focus
        // message into a Tab arrival.
        win32::ResetKeyState();
    }
    ~WinWidgetTest() override
    {
        win32::ResetKeyState();
        // The sheet and the page window hang below the frame. This runs before the members are
        // destroyed, so the event filter and the services still exist.
        win32::DestroyWindow(frame);
    }

    // A page of three line edits, embedded and shown as the active window.
    void BuildPage(TestPage& page)
    {
        // The name is the first part of the traced widget paths, as in "page\first".
        page.setObjectName("page");
        auto* layout = new QVBoxLayout(&page);
        for (const char* name : {"first", "middle", "last"}) {
            auto* edit = new QLineEdit(&page);
            edit->setObjectName(name);
            layout->addWidget(edit);
        }
        // The edits exist by now, so embedding finds them when it installs the event filters.
        // Showing comes last because changing the window flags hides a widget.
        page.EmbedIntoWindow(pageWindow);
        page.show();
        // QApplication::focusWidget() reports a widget only in the active window, so the focus
        // checks depend on this.
        QApplication::setActiveWindow(&page);
    }

    QWidget* Child(QWidget& page, const char* name) { return page.findChild<QWidget*>(name); }

    // Declared first, so it is constructed before the services and the windows and destroyed after
    // them.
    viewtest::ScopedProcessorFilter filter;
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    win32::HWND frame = nullptr;
    win32::HWND sheet = nullptr;
    win32::HWND pageWindow = nullptr;
};

TEST_F(WinWidgetTest, AHandleThatIsNoWindowChangesNothing)
{
    TestPage page;
    const Qt::WindowFlags flags = page.windowFlags();
    // A handle that was valid once and is destroyed again; together with the null handle it covers
    // both ways to fail the IsWindow check.
    win32::HWND gone = win32::CreateWindowEx(0, nullptr, Rect(1, 1), {});
    win32::DestroyWindow(gone);
    page.EmbedIntoWindow(gone);
    page.EmbedIntoWindow(nullptr);
    EXPECT_EQ(page.windowFlags(), flags);
    EXPECT_EQ(page.NativeParent(), nullptr);
    EXPECT_EQ(win32::GetParent(page.NativeWindow()), nullptr);
    // Style 0 and the missing button show that embedding returned before its first change, not
    // halfway.
    EXPECT_EQ(win32::GetWindowLongA(page.NativeWindow(), win32::GWL_STYLE), 0);
    EXPECT_TRUE(page.findChildren<QPushButton*>().isEmpty());
}

TEST_F(WinWidgetTest, EmbeddingFillsTheNativeParent)
{
    TestPage page;
    // Installed ahead of BuildPage because the event is sent synchronously during embedding.
    EventCounter embedding(QEvent::EmbeddingControl);
    page.installEventFilter(&embedding);
    BuildPage(page);
    // The page window spans 10 to 410 and 20 to 320; the page takes its size, 400 by 300, but
    // starts at 0, 0.
    EXPECT_EQ(page.geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(page.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    EXPECT_EQ(win32::GetWindowLongA(page.NativeWindow(), win32::GWL_STYLE),
              win32::WS_CHILD | win32::WS_TABSTOP);
    EXPECT_EQ(win32::GetParent(page.NativeWindow()), pageWindow);
    EXPECT_EQ(page.NativeParent(), pageWindow);
    EXPECT_EQ(embedding.count, 1);
    const auto buttons = page.findChildren<QPushButton*>();
    // An assertion, because the lines below index the list.
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_TRUE(buttons[0]->isDefault());
    EXPECT_TRUE(buttons[0]->isHidden());
    EXPECT_EQ(buttons[0]->focusPolicy(), Qt::NoFocus);
}

TEST_F(WinWidgetTest, WizardBackgroundFollowsTheTheme)
{
    TestPage page;
    BuildPage(page);
    EXPECT_EQ(page.palette().color(QPalette::Window), QColor(255, 255, 255));

    // The switch reaches beyond this page, so the test turns themes on again before it ends. The
    // page itself notices only through the message.
    win32::SetThemesEnabled(false);
    win32::SendMessageW(page.NativeWindow(), win32::WM_THEMECHANGED, 0, 0);
    const QColor plain = QDialog().palette().color(QPalette::Window);
    EXPECT_EQ(page.palette().color(QPalette::Window), plain);
    // If the plain dialog colour were white too, the comparison above would prove nothing.
    EXPECT_NE(plain, QColor(255, 255, 255));

    win32::SetThemesEnabled(true);
    win32::SendMessageW(page.NativeWindow(), win32::WM_THEMECHANGED, 0, 0);
    EXPECT_EQ(page.palette().color(QPalette::Window), QColor(255, 255, 255));
}

TEST_F(WinWidgetTest, ModalWindowsDisableTheEnabledAncestorsUntilTheLastCloses)
{
    TestPage page;
    BuildPage(page);
    auto* first = new QDialog(&page);
    first->setWindowModality(Qt::ApplicationModal);
    first->show();
    // The whole chain above the page is disabled, not just its direct parent.
    EXPECT_FALSE(win32::IsWindowEnabled(pageWindow));
    EXPECT_FALSE(win32::IsWindowEnabled(sheet));
    EXPECT_FALSE(win32::IsWindowEnabled(frame));

    // The second dialog must not record the ancestors again: they are disabled now, and a second
    // record would say they had been so all along.
    auto* second = new QDialog(&page);
    second->setWindowModality(Qt::WindowModal);
    second->show();
    second->hide();
    // Hiding the second leaves the first in the page's set of modal windows, so nothing is
    // restored yet.
    EXPECT_FALSE(win32::IsWindowEnabled(sheet)) << "a modal window is still open";

    first->hide();
    EXPECT_TRUE(win32::IsWindowEnabled(pageWindow));
    EXPECT_TRUE(win32::IsWindowEnabled(sheet));
    EXPECT_FALSE(win32::IsWindowEnabled(frame)) << "it was disabled before";
    // Hiding a window of the page also raises the native parent.
    EXPECT_EQ(win32::GetTopWindow(), pageWindow);
}

TEST_F(WinWidgetTest, APageDestroyedWithAModalWindowOpenRestoresTheAncestors)
{
    {
        TestPage page;
        BuildPage(page);
        auto* dialog = new QDialog(&page);
        dialog->setWindowModality(Qt::ApplicationModal);
        // Left open on purpose, so the page's destructor is what has to restore the windows.
        dialog->show();
        EXPECT_FALSE(win32::IsWindowEnabled(sheet));
    }
    EXPECT_TRUE(win32::IsWindowEnabled(pageWindow));
    EXPECT_TRUE(win32::IsWindowEnabled(sheet));
    // The frame's own earlier state comes back here too, not simply "enabled".
    EXPECT_FALSE(win32::IsWindowEnabled(frame));
}

TEST_F(WinWidgetTest, ReadOnlyMessage)
{
    TestPage page;
    BuildPage(page);
    const win32::UINT message = WinWidget::ReadOnlyMessage();
    // Registering the same name again yields the same id, which is how a sender and the page agree
    // on it.
    EXPECT_EQ(message, win32::RegisterWindowMessageW(u"RWM_VDODCON_PPN_SET_READONLY"));
    // Neither 0 nor 1, so an answer that was never written can be told from a refusal.
    int32_t answer = -1;
    // The send itself returns 0 even when the mode is taken; the outcome travels only through the
    // answer pointer.
    EXPECT_EQ(win32::SendMessageW(page.NativeWindow(), message, 1,
                                  reinterpret_cast<win32::LPARAM>(&answer)),
              0);
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(page.readOnlyMode);
    answer = -1;
    win32::SendMessageW(page.NativeWindow(), message, 0, reinterpret_cast<win32::LPARAM>(&answer));
    EXPECT_EQ(answer, 1);
    EXPECT_FALSE(page.readOnlyMode);
    // No answer pointer: the mode still changes, nothing is written.
    win32::SendMessageW(page.NativeWindow(), message, 1, 0);
    EXPECT_TRUE(page.readOnlyMode);
    win32::SendMessageW(page.NativeWindow(), message, 0, 0);

    // A page without a view does not take the mode.
    WinWidget plain(nullptr);
    // Without embedding the message would go to QDialog and never reach the read-only handling.
    plain.EmbedIntoWindow(pageWindow);
    answer = -1;
    win32::SendMessageW(plain.NativeWindow(), message, 1, reinterpret_cast<win32::LPARAM>(&answer));
    // The base hook returns false, so 0 is written over the -1.
    EXPECT_EQ(answer, 0);
}

TEST_F(WinWidgetTest, ReadOnlyMessageNotSentFromThisThreadWritesNothing)
{
    TestPage page;
    BuildPage(page);
    const win32::UINT message = WinWidget::ReadOnlyMessage();
    int32_t answer = -1;
    // Delivered other than by a send from this thread.
    win32::MSG delivered;
    // Handing the message straight to nativeEvent means no send is in progress, so lParam must not
    // be followed.
    delivered.hwnd = page.NativeWindow();
    delivered.message = message;
    delivered.wParam = 1;
    delivered.lParam = reinterpret_cast<win32::LPARAM>(&answer);
    long result = -1;
    // True although nothing was done: the message is consumed and does not go on to Qt.
    EXPECT_TRUE(page.nativeEvent("windows_generic_MSG", &delivered, &result));
    EXPECT_EQ(answer, -1);
    // readOnlyMode starts out false, so only the call count shows that the hook was left alone.
    EXPECT_EQ(page.readOnlyCalls, 0);
    const auto traced = base.Find("read-only message not sent from the page's thread");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].level, 500u);

    // A send from another thread is refused by the layer.
    std::thread other([&] {
        win32::SendMessageW(page.NativeWindow(), message, 1,
                            reinterpret_cast<win32::LPARAM>(&answer));
    });
    // Joined before answer is read, so the two threads never touch it at the same time.
    other.join();
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(page.readOnlyCalls, 0);
}

TEST_F(WinWidgetTest, ReadOnlyMessageCannotLiftTheLockedMode)
{
    TestPage page;
    BuildPage(page);
    page.LockReadOnly();
    const win32::UINT message = WinWidget::ReadOnlyMessage();
    int32_t answer = -1;
    win32::SendMessageW(page.NativeWindow(), message, 0, reinterpret_cast<win32::LPARAM>(&answer));
    // The refusal is reported as 0, and the hook is not called with false.
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(page.readOnlyMode);
    // Setting the mode again is accepted while locked; only clearing it is refused.
    win32::SendMessageW(page.NativeWindow(), message, 1, reinterpret_cast<win32::LPARAM>(&answer));
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(page.readOnlyMode);
}

TEST_F(WinWidgetTest, TabFromANativeControlLandsAtThePageEnds)
{
    TestPage page;
    BuildPage(page);
    // A window of this process to name as the one losing the focus. The page treats the message as
    // a Tab arrival only for such a window.
    win32::HWND console = win32::CreateWindowEx(0, sheet, Rect(10, 10), {});
    win32::SetKeyState(win32::VK_TAB, true);
    EXPECT_EQ(win32::SendMessageW(page.NativeWindow(), win32::WM_SETFOCUS,
                                  reinterpret_cast<win32::WPARAM>(console), 0),
              0);
    EXPECT_EQ(QApplication::focusWidget(), Child(page, "first"));
    EXPECT_TRUE(base.Traced("WinWidget: Set focus for: page\\first"));

    // Tab is still down from above, so this makes it Shift+Tab.
    win32::SetKeyState(win32::VK_SHIFT, true);
    win32::SendMessageW(page.NativeWindow(), win32::WM_SETFOCUS,
                        reinterpret_cast<win32::WPARAM>(console), 0);
    // The page focuses its first candidate and then steps back once, which wraps round to the last
    // edit.
    EXPECT_EQ(QApplication::focusWidget(), Child(page, "last"));
}

TEST_F(WinWidgetTest, TabDoesNotWrapAtThePageEnds)
{
    TestPage page;
    BuildPage(page);
    Child(page, "last")->setFocus();
    // False means the page has no further widget that way, and the focus must stay where it was.
    EXPECT_FALSE(page.focusNextPrevChild(true));
    EXPECT_EQ(QApplication::focusWidget(), Child(page, "last"));
    // Going back from the last edit is an ordinary step: first and middle still lie before it.
    EXPECT_TRUE(page.focusNextPrevChild(false));
    EXPECT_EQ(QApplication::focusWidget(), Child(page, "middle"));

    Child(page, "first")->setFocus();
    EXPECT_FALSE(page.focusNextPrevChild(false));
    EXPECT_EQ(QApplication::focusWidget(), Child(page, "first"));
    EXPECT_TRUE(page.focusNextPrevChild(true));
    EXPECT_EQ(QApplication::focusWidget(), Child(page, "middle"));
}

TEST_F(WinWidgetTest, SystemKeysOtherThanArrowsStayOutOfQt)
{
    TestPage page;
    BuildPage(page);
    win32::MSG key;
    key.hwnd = page.NativeWindow();
    key.message = win32::WM_SYSKEYDOWN;
    long result = 0;
    // Two letters and a function key, none of them in the arrow range.
    for (int letter : {int('F'), int('X'), win32::VK_F1}) {
        key.wParam = static_cast<win32::WPARAM>(letter);
        result = 0;
        EXPECT_TRUE(page.nativeEvent("windows_generic_MSG", &key, &result)) << letter;
        EXPECT_EQ(result, 1);
        // The same key sent through the window layer: the 1 set by the handler is what the sender
        // gets back.
        EXPECT_EQ(win32::SendMessageW(page.NativeWindow(), win32::WM_SYSKEYDOWN, key.wParam, 0), 1);
    }
    for (int arrow : {win32::VK_LEFT, win32::VK_UP, win32::VK_RIGHT, win32::VK_DOWN}) {
        key.wParam = static_cast<win32::WPARAM>(arrow);
        // False hands the arrow to Qt, unlike the keys above.
        EXPECT_FALSE(page.nativeEvent("windows_generic_MSG", &key, &result)) << arrow;
    }
}

TEST_F(WinWidgetTest, TabIntoALabelWithKeyboardLinksPassesTheKeyOn)
{
    TestPage page;
    auto* label = new QLabel("<a href=\"x\">link</a>", &page);
    label->setObjectName("link");
    label->setTextInteractionFlags(Qt::LinksAccessibleByKeyboard);
    BuildPage(page);
    EventCounter tabs(QEvent::KeyPress, Qt::Key_Tab);
    EventCounter backtabs(QEvent::KeyPress, Qt::Key_Backtab);
    // Counts the key presses the page sends to the label in answer to the focus events below.
    label->installEventFilter(&tabs);
    label->installEventFilter(&backtabs);
    QFocusEvent byTab(QEvent::FocusIn, Qt::TabFocusReason);
    // Sent directly, so the reason is under control and the label need not hold the focus.
    QCoreApplication::sendEvent(label, &byTab);
    EXPECT_EQ(tabs.count, 1);
    QFocusEvent byBacktab(QEvent::FocusIn, Qt::BacktabFocusReason);
    QCoreApplication::sendEvent(label, &byBacktab);
    EXPECT_EQ(backtabs.count, 1);
    QFocusEvent byMouse(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(label, &byMouse);
    // Still one of each: a focus reason other than Tab or Backtab adds no key press.
    EXPECT_EQ(tabs.count + backtabs.count, 2);
}

TEST_F(WinWidgetTest, ReenablingTheSavedFocusWidgetGivesItTheFocusBack)
{
    TestPage page;
    BuildPage(page);
    QWidget* middle = Child(page, "middle");
    middle->setFocus();
    // Stores the focused edit, which the page needs to recognise it when it is enabled again.
    win32::SendMessageW(page.NativeWindow(), win32::WM_KILLFOCUS, 0, 0); // saves it
    middle->setEnabled(false);
    // Disabling a focused widget takes its focus away. Otherwise the last check would pass without
    // any restoring.
    ASSERT_NE(QApplication::focusWidget(), middle);
    base.Clear();
    middle->setEnabled(true);
    EXPECT_EQ(QApplication::focusWidget(), middle);
    EXPECT_TRUE(
        base.Traced("WinWidget: reset focus by EnabledChange for: middle, processed in page"));
}

} // namespace

namespace {

// The console host's arrangement: the page window is a Qt widget of the
// host, the page becomes its child widget.
TEST_F(WinWidgetTest, InsideAHostThePageIsAChildAndTheHostIsToldToDisable)
{
    QWidget hostSheet;
    hostSheet.resize(500, 400);
    auto* hostPage = new QWidget(&hostSheet);
    hostPage->setGeometry(10, 10, 420, 320);
    std::vector<bool> told;
    // The callback records what the host is told each time its window is enabled or disabled.
    win32::HWND sheetWindow =
        win32::qt::RegisterHostWidget(&hostSheet, [&](bool enabled) { told.push_back(enabled); });
    win32::HWND hostPageWindow = win32::qt::RegisterHostWidget(hostPage, {});
    // Links the two host windows in the window layer, so the walk up from the page reaches the
    // sheet.
    win32::SetParent(hostPageWindow, sheetWindow);
    hostSheet.show();

    // Declared after hostSheet, so it is destroyed first. It becomes a Qt child of hostPage, which
    // would otherwise delete an object on the stack.
    TestPage page;
    page.EmbedIntoWindow(hostPageWindow);
    EXPECT_EQ(page.parentWidget(), hostPage);
    // As a plain child widget the page is no window of its own, although its window flags were set
    // during embedding.
    EXPECT_FALSE(page.isWindow());
    EXPECT_EQ(page.geometry(), QRect(0, 0, 420, 320));
    EXPECT_EQ(win32::qt::FindWidget(hostPageWindow), hostPage);

    auto* dialog = new QDialog(&page);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    EXPECT_FALSE(win32::IsWindowEnabled(sheetWindow));
    // Told once: the walk up from the page meets the sheet a single time.
    EXPECT_EQ(told, std::vector<bool>{false});
    // The Qt enabled state is separate from the window layer's and stays as it was.
    EXPECT_TRUE(hostSheet.isEnabled()) << "the host disables its own controls";
    EXPECT_TRUE(dialog->isEnabled());
    dialog->hide();
    EXPECT_TRUE(win32::IsWindowEnabled(sheetWindow));
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
}

} // namespace

namespace {

// The page paints its wizard background inside the host's page window, and
// nowhere else.
TEST_F(WinWidgetTest, TheEmbeddedPagePaintsInsideTheHost)
{
    QWidget hostSheet;
    hostSheet.resize(300, 200);
    QPalette dark = hostSheet.palette();
    // A background far from white, so page and host pixels cannot be confused.
    dark.setColor(QPalette::Window, QColor(40, 40, 90));
    hostSheet.setPalette(dark);
    hostSheet.setAutoFillBackground(true);
    auto* hostPage = new QWidget(&hostSheet);
    // Covers x 20 to 219 and y 30 to 149 of the sheet, which fixes the sample points below.
    hostPage->setGeometry(20, 30, 200, 120);
    win32::HWND hostPageWindow = win32::qt::RegisterHostWidget(hostPage, {});
    hostSheet.show();

    TestPage page;
    new QLineEdit(&page);
    page.EmbedIntoWindow(hostPageWindow);
    page.show();
    // Renders the sheet with its child widgets, so the page appears where the host has it.
    const QImage image = hostSheet.grab().toImage();
    // An assertion, as the pixel positions below mean nothing if the page lies elsewhere.
    ASSERT_EQ(page.mapTo(&hostSheet, QPoint(0, 0)), QPoint(20, 30));
    EXPECT_EQ(page.size(), QSize(200, 120));
    const QColor white(255, 255, 255);
    // The bottom right pixel of the page, at 219, 149.
    EXPECT_EQ(image.pixelColor(20 + 199, 30 + 119), white);
    EXPECT_EQ(image.pixelColor(20 + 199, 30 + 60), white);
    // 19, 30 lies one pixel left of the page and 220, 150 one pixel past its bottom right corner,
    // so painting one pixel too far to either side shows.
    for (const QPoint outside : {QPoint(5, 5), QPoint(19, 30), QPoint(220, 150), QPoint(299, 199)})
        EXPECT_EQ(image.pixelColor(outside), QColor(40, 40, 90))
            << outside.x() << "," << outside.y();
}

} // namespace

namespace {

// Widgets added after embedding are watched as well; a removed one is let go.
TEST_F(WinWidgetTest, ChildrenAddedLaterAreWatchedAndRemovedOnesLetGo)
{
    TestPage page;
    BuildPage(page);
    base.Clear();
    // Created without a parent; adding it to the layout makes it a child of the page and raises
    // the child event.
    auto* late = new QLineEdit;
    late->setObjectName("late");
    page.layout()->addWidget(late);
    EXPECT_TRUE(base.Traced("WinWidget: Child Event: Install event Filter for: page\\late"));
    EXPECT_TRUE(base.Traced("WinWidget: Install event filter for: page\\late"));
    late->show();
    late->setFocus();
    EXPECT_TRUE(base.Traced("WinWidget: Focus in: late, processed in page"));

    // Detaching raises the removal event. The widget has no parent afterwards, so the test deletes
    // it itself.
    late->setParent(nullptr);
    EXPECT_TRUE(base.Traced("WinWidget: Child Event: Remove event Filter  for: "));
    base.Clear();
    // Now a window of its own; focusing it must no longer pass through the page's filter.
    late->show();
    late->setFocus();
    EXPECT_FALSE(base.Traced("WinWidget: Focus in: late"));
    delete late;
}

} // namespace
