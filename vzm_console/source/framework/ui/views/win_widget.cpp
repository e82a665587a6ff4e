/*
 * Makes a Qt dialog work as a page inside a native window that knows nothing of Qt. Window
 * messages come in through nativeEvent, by the callback the constructor registers, and the events
 * of the page's widgets through eventFilter, which EmbedIntoWindow and childEvent install; both do
 * their own work only while the native parent is a live window. SaveFocus and ResetFocus share
 * m_savedFocus, the widget that gets the focus back after a dialog, popup or window switch.
 * m_modalWindows and m_disabledWindows belong together: the native ancestors are recorded when the
 * first modal window opens and restored when the last one goes.
 */
#include "framework/ui/views/win_widget.h"

#include "framework/ui/base/qt_trace.h"
#include "framework/ui/widget_path.h"

#include <win32/qt_window.h>
#include <win32/theme.h>

#include <QApplication>
#include <QChildEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <unistd.h>

#include <cstdint>
#include <queue>

namespace framework {
namespace ui {
namespace {

// Whether a popup was active at the last key-down: shared by every page of
// the process, touched on the GUI thread only.
bool g_popupWasActive = false;

// Traces at the one level used for ordinary progress. The tests look up several of these texts, so
// their odd spelling and spacing matter.
template <class... Values> void Trace(const Values&... values)
{
    TraceUi(800, values...);
}

// The policy is a bit mask: Qt::StrongFocus contains the TabFocus bit and passes, Qt::ClickFocus
// does not.
bool TakesTabFocus(const QWidget* widget)
{
    return widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) != 0;
}

// GetKeyState sets the top bit of a signed short while the key is down, hence the test for a
// negative value.
bool IsShiftDown()
{
    return win32::GetKeyState(win32::VK_SHIFT) < 0;
}

} // namespace

// The id is assigned at run time and is the same for everyone who registers this name, so a sender
// needs only the text. It is looked up once and then kept.
win32::UINT WinWidget::ReadOnlyMessage()
{
    static const win32::UINT id = win32::RegisterWindowMessageA("RWM_VDODCON_PPN_SET_READONLY");
    return id;
}

WinWidget::WinWidget(QWidget* parent) : QDialog(parent)
{
    // The callback holds a bare pointer to the page, so the window must not outlive it; the
    // destructor destroys it.
    m_window = win32::qt::HandleOf(this, [this](win32::MSG* message, long* result) {
        return nativeEvent(QByteArrayLiteral("windows_generic_MSG"), message, result);
    });
}

WinWidget::~WinWidget()
{
    // Has to happen here: child dialogs are deleted later by the base destructors, when childEvent
    // no longer reaches this class and could not release the windows.
    if (!m_disabledWindows.empty())
        RestoreNativeAncestors();
    m_modalWindows.clear();
    win32::DestroyWindow(m_window);
}

// Asked anew each time, since the native parent can be destroyed while the page still exists.
bool WinWidget::IsEmbedded() const
{
    return m_nativeParent != nullptr && win32::IsWindow(m_nativeParent);
}

// A page that does not override this refuses the mode, and the sender of the read-only message
// reads 0.
bool WinWidget::SetReadOnly(bool)
{
    return false;
}

// Turns the page into a borderless child of the given window. A handle that is no window changes
// nothing. Changing the flags hides a visible page, so the caller shows it afterwards.
void WinWidget::EmbedIntoWindow(win32::HWND parent)
{
    if (!win32::IsWindow(parent))
        return;
    // Before the flags change, because hiding the page can take the focus from its widgets.
    SaveFocus();
    // Pages are embedded after their set-up: this replaces the fixed size of
    // a form that is not resizeable.
    if (layout() != nullptr)
        layout()->setSizeConstraint(QLayout::SetNoConstraint);
    setWindowFlags(Qt::FramelessWindowHint);
    setAutoFillBackground(false);
    win32::SetWindowLongA(m_window, win32::GWL_STYLE, win32::WS_CHILD | win32::WS_TABSTOP);
    win32::SetParent(m_window, parent);
    QEvent embedding(QEvent::EmbeddingControl);
    QCoreApplication::sendEvent(this, &embedding);
    // Set only now, since the next two calls depend on it: one measures this window, the other
    // does nothing unless the page is embedded.
    m_nativeParent = parent;
    FitToNativeParent();
    ApplyWizardBackground();
    ResetFocus();
    // Covers the widgets present now. The button added next, like later direct children, is picked
    // up by childEvent.
    InstallEventFilters(this);
    AddHiddenDefaultButton();
}

void WinWidget::FitToNativeParent()
{
    win32::RECT rect;
    // Only the size is taken. A parent from 10, 20 to 410, 320 gives a page of 400 by 300 at its
    // own origin.
    if (win32::GetWindowRect(m_nativeParent, &rect))
        setGeometry(0, 0, rect.right - rect.left, rect.bottom - rect.top);
}

// Runs at embedding and again on each theme change, so it must also undo an earlier themed colour.
void WinWidget::ApplyWizardBackground()
{
    if (!IsEmbedded())
        return;
    win32::HTHEME theme = win32::OpenThemeData(nullptr, u"AeroWizard");
    if (theme == nullptr) {
        // Without the theme, a fresh dialog supplies the standard palette to go back to.
        QDialog plain;
        setPalette(plain.palette());
        return;
    }
    win32::COLORREF colour = 0;
    if (win32::GetThemeColor(theme, 3, 1, 3821, &colour) == win32::kThemeOk) {
        QPalette background = palette();
        // A COLORREF keeps red in its lowest byte: 0x5A2828 gives red 40, green 40, blue 90. If
        // the lookup fails, the palette stays as it is.
        background.setColor(QPalette::Window,
                            QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
        setPalette(background);
    }
    win32::CloseThemeData(theme);
}

// Walks the object tree breadth first from root, root included. Installing the same filter twice
// is harmless, as Qt moves it to the front instead of adding it again.
void WinWidget::InstallEventFilters(QObject* root)
{
    std::queue<QObject*> pending;
    pending.push(root);
    while (!pending.empty()) {
        QObject* object = pending.front();
        pending.pop();
        // Layouts and other plain objects get no filter, but their children are still visited.
        if (auto* widget = qobject_cast<QWidget*>(object)) {
            Trace("WinWidget: Install event filter for: ", WidgetPath(widget));
            widget->installEventFilter(this);
        }
        for (QObject* child : object->children())
            pending.push(child);
    }
}

void WinWidget::AddHiddenDefaultButton()
{
    // Return in the page goes to this button, never to the console's own
    // default button.
    auto* button = new QPushButton(this);
    button->setDefault(true);
    button->hide();
    // Keeps the button out of the Tab order, so it never counts as an end of the page.
    button->setFocusPolicy(Qt::NoFocus);
}

void WinWidget::childEvent(QChildEvent* event)
{
    // A child removed while it is destroyed keeps only its QObject part: its
    // widget flag is still set, but its meta-object is QObject's, and it may
    // be used only as a QObject. It is not traced, only forgotten.
    QObject* child = event->child();
    if (child != nullptr && child->isWidgetType()) {
        QWidget* widget = child->metaObject()->inherits(&QWidget::staticMetaObject)
                              ? static_cast<QWidget*>(child)
                              : nullptr;
        if (event->added() && widget != nullptr) {
            Trace("WinWidget: Child Event: Install event Filter for: ", WidgetPath(widget));
            // The new child may bring widgets of its own, so its whole subtree is taken.
            InstallEventFilters(widget);
        } else if (event->removed()) {
            if (widget != nullptr)
                Trace("WinWidget: Child Event: Remove event Filter  for: ", WidgetPath(widget));
            child->removeEventFilter(this);
            // A modal dialog deleted while open may be the last one holding the ancestors
            // disabled. The address serves only as a key here, which is fine for a half-destroyed
            // child.
            RemoveModalWindow(child);
        }
    }
    QObject::childEvent(event);
}

// Keeps the earlier saved widget when the page has no focus widget now, so saving repeatedly does
// not lose it.
void WinWidget::SaveFocus()
{
    if (QWidget* focus = focusWidget()) {
        Trace("WinWidget: Save focus for: ", WidgetPath(focus));
        m_savedFocus = focus;
    }
}

// Gives the focus to the saved widget, or to the native parent if there is none and the page is
// embedded.
void WinWidget::ResetFocus()
{
    Trace("WinWidget: Save ResetFocus for: ", WidgetPath(m_savedFocus.data()));
    if (!m_savedFocus.isNull()) {
        m_savedFocus->setFocus();
        ActivateIfNeeded();
    } else if (IsEmbedded()) {
        win32::SetFocus(m_nativeParent);
    }
}

void WinWidget::ActivateIfNeeded()
{
    if (isVisible() && QApplication::activeWindow() != this) {
        Trace("WinWidget: Hack: setActive window");
        QApplication::setActiveWindow(this);
    }
}

void WinWidget::AddModalWindow(QWidget* window)
{
    // Only the first modal window disables the ancestors. A second pass would find them disabled
    // and record that as their original state.
    if (m_modalWindows.isEmpty())
        DisableNativeAncestors();
    m_modalWindows.insert(window, true);
}

// Also called for windows that were never added: removing them does nothing, and with no modal
// window open the list to restore is already empty.
void WinWidget::RemoveModalWindow(QObject* window)
{
    m_modalWindows.remove(window);
    if (m_modalWindows.isEmpty())
        RestoreNativeAncestors();
}

void WinWidget::DisableNativeAncestors()
{
    // Up through the Qt parents to the page's top widget; a host's window
    // that took the page in is native, so the walk stops below it.
    QWidget* top = this;
    while (QWidget* parent = top->parentWidget()) {
        if (win32::IsHostWindow(win32::qt::ExistingHandle(parent)))
            break;
        top = parent;
    }
    for (win32::HWND window = win32::GetParent(win32::qt::HandleOf(top)); window != nullptr;
         window = win32::GetParent(window)) {
        // EnableWindow returns whether the window was disabled before. A frame that was already
        // disabled is recorded as such and stays disabled after the restore.
        const bool wasDisabled = win32::EnableWindow(window, false);
        m_disabledWindows.push_back({window, !wasDisabled});
    }
}

void WinWidget::RestoreNativeAncestors()
{
    for (const DisabledWindow& record : m_disabledWindows)
        win32::EnableWindow(record.window, record.wasEnabled);
    m_disabledWindows.clear();
}

// Watches the page and its widgets but swallows nothing itself: each case falls through to
// QDialog, whose result is returned.
bool WinWidget::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && IsEmbedded()) {
        switch (event->type()) {
        case QEvent::FocusIn: {
            Trace("WinWidget: Focus in: ", widget->objectName(), ", processed in ", objectName());
            // False for a widget in a dialog of the page, and when the page is a child inside a
            // host, so neither activates the page.
            if (widget->window() == this)
                ActivateIfNeeded();
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            auto* label = qobject_cast<QLabel*>(widget);
            if (label != nullptr &&
                (label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard) != 0 &&
                (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
                // Passes on the key that brought the focus here, so the label sees the Tab or
                // Backtab itself. It is sent at once, before the label handles the focus event.
                QKeyEvent press(QEvent::KeyPress,
                                reason == Qt::TabFocusReason ? Qt::Key_Tab : Qt::Key_Backtab,
                                Qt::NoModifier, QString(), false, 1);
                QCoreApplication::sendEvent(label, &press);
            }
            break;
        }
        case QEvent::Show:
            if (widget->isWindow()) {
                Trace("WinWidget: Show: ", widget->objectName(), ", processed in ", objectName());
                // Before the new window takes the focus, so that hiding it can return there.
                SaveFocus();
                if (widget->windowModality() != Qt::NonModal)
                    AddModalWindow(widget);
            }
            break;
        case QEvent::Hide:
            if (widget->isWindow()) {
                Trace("WinWidget: Hide: ", widget->objectName(), ", processed in ", objectName());
                // The ancestors are enabled first, then raised, then given the focus, because a
                // disabled window cannot take it.
                RemoveModalWindow(widget);
                win32::BringWindowToTop(m_nativeParent);
                ResetFocus();
            }
            break;
        case QEvent::Close:
            win32::SetActiveWindow(m_nativeParent);
            break;
        case QEvent::WindowDeactivate:
            // Catches a modal window that is already hidden when it loses activation. Removing it
            // a second time has no effect.
            if (widget->windowModality() != Qt::NonModal && widget->isHidden()) {
                RemoveModalWindow(widget);
                win32::BringWindowToTop(m_nativeParent);
            }
            break;
        case QEvent::EnabledChange:
            // Disabling a widget takes its focus away. When the saved one is enabled again it gets
            // the focus back, unless it already has it.
            if (widget == m_savedFocus.data() && widget->isEnabled() && !widget->hasFocus()) {
                Trace("WinWidget: reset focus by EnabledChange for: ", widget->objectName(),
                      ", processed in ", objectName());
                ResetFocus();
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void WinWidget::ProcessReadOnlyMessage(const win32::MSG& message)
{
    // lParam points at the sender's answer, which is valid only while the
    // sender waits in a send from this very thread.
    if (win32::InSendMessageEx(nullptr) != win32::ISMEX_SAME_THREAD) {
        TraceUi(500, "WinWidget: read-only message not sent from the page's thread ignored for: ",
                WidgetPath(this));
        return;
    }
    auto* answer = reinterpret_cast<int32_t*>(message.lParam);
    bool taken = false;
    // Switching on is always tried, locked or not. Switching off while locked skips the hook, so
    // taken stays false and the answer is 0.
    if (message.wParam != 0)
        taken = SetReadOnly(true);
    else if (!m_readOnlyLocked)
        taken = SetReadOnly(false);
    if (answer != nullptr)
        *answer = taken ? 1 : 0;
}

bool WinWidget::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    // Until it is embedded the page is an ordinary dialog, and even the read-only message goes to
    // QDialog.
    if (!IsEmbedded() || message == nullptr || eventType != "windows_generic_MSG")
        return QDialog::nativeEvent(eventType, message, result);
    const auto& msg = *static_cast<const win32::MSG*>(message);
    switch (msg.message) {
    case win32::WM_SETFOCUS: {
        const auto losing = reinterpret_cast<win32::HWND>(msg.wParam);
        uint32_t process = 0;
        // wParam names the window losing the focus. With Tab down and that window in this process,
        // the user tabbed in from a neighbouring control, so the focus belongs at an end of the
        // page and not on the saved widget.
        if (win32::GetKeyState(win32::VK_TAB) < 0 && win32::IsWindow(losing) &&
            win32::GetWindowThreadProcessId(losing, &process) != 0 &&
            process == static_cast<uint32_t>(::getpid())) {
            ProcessTabFocusInEventEmbeded(IsShiftDown() ? Qt::BacktabFocusReason
                                                        : Qt::TabFocusReason);
            return true;
        }
        if (m_savedFocus.isNull()) {
            if (focusWidget() != nullptr)
                SaveFocus();
            // Without this return, ResetFocus would push the focus to the native parent and away
            // from the page.
            if (m_savedFocus.isNull())
                return QDialog::nativeEvent(eventType, message, result);
        }
        ResetFocus();
        return true;
    }
    case win32::WM_KILLFOCUS:
        SaveFocus();
        break;
    case win32::WM_KEYDOWN:
        // Remembers that a popup was open as the key went down; the key may close it before it
        // comes up again.
        if (QApplication::activePopupWidget() != nullptr) {
            g_popupWasActive = true;
            SaveFocus();
        }
        break;
    case win32::WM_KEYUP:
        // The popup closed between key-down and key-up. The focus is repaired only if this page's
        // window has it but the saved widget does not.
        if (g_popupWasActive && QApplication::activePopupWidget() == nullptr) {
            g_popupWasActive = false;
            if (win32::GetFocus() == m_window) {
                SaveFocus();
                if (!m_savedFocus.isNull() && !m_savedFocus->hasFocus())
                    ResetFocus();
            }
        }
        break;
    case win32::WM_SYSKEYDOWN:
        // The arrow codes are consecutive, 0x25 to 0x28 for left, up, right and down, so two
        // comparisons cover them. Other system keys are answered with 1 and never reach Qt.
        if (msg.wParam >= static_cast<win32::WPARAM>(win32::VK_LEFT) &&
            msg.wParam <= static_cast<win32::WPARAM>(win32::VK_DOWN))
            break;
        if (result != nullptr)
            *result = 1;
        return true;
    case win32::WM_THEMECHANGED:
        ApplyWizardBackground();
        break;
    default:
        // The id is known only at run time, so it cannot be a case label.
        if (msg.message == ReadOnlyMessage()) {
            ProcessReadOnlyMessage(msg);
            return true;
        }
        break;
    }
    return QDialog::nativeEvent(eventType, message, result);
}

// Places the focus for a Tab that comes from outside: on the first widget that accepts it, or on
// the last one for Shift+Tab.
void WinWidget::ProcessTabFocusInEventEmbeded(Qt::FocusReason reason)
{
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
        return;
    QWidget* candidate = this;
    while (!candidate->isVisible() || !candidate->isEnabled() ||
           (candidate->focusPolicy() & Qt::TabFocus) == 0) {
        candidate = candidate->nextInFocusChain();
        Trace("WinWidget: ProcessTabFocusInEventEmbeded: focusCandidate itterate for: ",
              WidgetPath(candidate));
        // Back at the page after a full turn: nothing takes the focus, and it stays where it is.
        if (candidate == nullptr || candidate == this)
            return;
    }
    Trace("WinWidget: Set focus for: ", WidgetPath(candidate));
    candidate->setFocus(reason);
    candidate->setAttribute(Qt::WA_KeyboardFocusChange);
    candidate->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    // Steps back from the first widget, which wraps to the last. QDialog's version is named
    // explicitly because the override below refuses to wrap.
    if (reason == Qt::BacktabFocusReason)
        QDialog::focusNextPrevChild(false);
}

// Stops Tab at the ends of an embedded page by returning false where QDialog would wrap. The focus
// chain is a ring that includes the window itself, so meeting a window marks the end.
bool WinWidget::focusNextPrevChild(bool next)
{
    if (!IsEmbedded())
        return QDialog::focusNextPrevChild(next);
    QWidget* start = focusWidget() != nullptr ? focusWidget() : this;
    if (next) {
        for (QWidget* widget = start->nextInFocusChain(); widget != nullptr && widget != start;
             widget = widget->nextInFocusChain()) {
            // With edges first, middle, last, the walk from last meets the page before another
            // edit and stops; from middle it meets last and moves on.
            if (widget->isWindow())
                return false;
            if (TakesTabFocus(widget)) {
                Trace("WinWidget: Set focusNextPrevChild... nextFocus: ", WidgetPath(widget));
                return QDialog::focusNextPrevChild(true);
            }
        }
        return false;
    }
    if (start->isWindow())
        return false;
    // One turn of the ring: a window met after the last focusable widget
    // lies between the start and the widget before it.
    QWidget* windowAfterLast = nullptr;
    QWidget* lastFocusable = nullptr;
    // From first the walk passes middle, last and then the page, so a window comes after the last
    // focusable widget and the step is refused. From middle it passes last, the page and then
    // first, which clears the mark, so the step back is allowed.
    for (QWidget* widget = start->nextInFocusChain(); widget != nullptr && widget != start;
         widget = widget->nextInFocusChain()) {
        if (!widget->isEnabled())
            continue;
        if (widget->isWindow()) {
            windowAfterLast = widget;
        } else if (TakesTabFocus(widget)) {
            windowAfterLast = nullptr;
            lastFocusable = widget;
        }
    }
    if (windowAfterLast != nullptr)
        return false;
    Trace("WinWidget: Set focusNextPrevChild... nextFocus: ", WidgetPath(lastFocusable));
    // The walk only decides whether to move; QDialog picks the widget and sets the focus.
    return QDialog::focusNextPrevChild(false);
}

} // namespace ui
} // namespace framework
