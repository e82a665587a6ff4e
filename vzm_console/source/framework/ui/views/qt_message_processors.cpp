/*
 * Answers native window messages on behalf of Qt widgets and forwards Qt's own messages to the
 * trace. ProcessNativeEvent finds the widget of the message's window handle, looks the message up
 * in MessageTable and runs its handler. A handler that returns true has settled the message with
 * *result; one that returns false lets Qt process it too, even if the handler has already acted on
 * it. The answer for the Tab key rests on NeedToFreeTabFocus, which walks Qt's focus chain.
 */
#include "framework/ui/views/qt_message_processors.h"

#include "framework/ui/base/qt_trace.h"
#include "framework/ui/widget_path.h"

#include <win32/qt_window.h>
#include <win32/window.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <map>

namespace framework {
namespace ui {
namespace {

using win32::LPARAM;
using win32::MSG;
using win32::WPARAM;

using Handler = bool (*)(QWidget* widget, const MSG& message, long* result);

// A widget without an echoMode property, such as a label, counts as normal, so only fields with
// another echo mode lose their text.
bool IsNormalEcho(const QWidget* widget)
{
    const QVariant echo = widget->property("echoMode");
    return !echo.isValid() || echo.toInt() == QLineEdit::Normal;
}

// The text that WM_GETTEXT answers for a child widget. Password fields (any
// echo mode but Normal) give their object name alone: their text is not
// handed to other windows.
QString WidgetText(const QWidget* widget)
{
    // Windows give an empty string, which makes CopyText and TextLength return false and leaves
    // them to Qt.
    if (widget == nullptr || widget->isWindow())
        return QString();
    QString text;
    if (IsNormalEcho(widget)) {
        // The first non-empty value wins, and a property the widget lacks reads as an empty
        // string. A group box, for example, has no text property and falls through to title.
        for (const char* name : {"text", "plainText", "currentText", "title", "windowTitle"}) {
            text = widget->property(name).toString();
            if (!text.isEmpty())
                break;
        }
    }
    const QString name = widget->objectName();
    if (name.isEmpty())
        return text;
    if (text.isEmpty())
        return name;
    // A button named okButton with the text OK gives "okButton|OK"; without a name it gives "OK",
    // without a text "okButton".
    return name + QLatin1Char('|') + text;
}

// Qt's focus follows the native focus, and Qt still gets the message. A window is passed over, so
// that the focus is not taken from a widget inside it.
bool FollowFocus(QWidget* widget, const MSG&, long*)
{
    if (!widget->isWindow())
        widget->setFocus();
    return false;
}

bool CopyText(QWidget* widget, const MSG& message, long* result)
{
    // The size counts characters including the terminator, so 1 leaves no room for text. With size
    // 5 and a text of 8 units, 4 units are copied, the terminator goes to index 4 and the result
    // is 4.
    const WPARAM size = message.wParam;
    if (size <= 1 || message.lParam == 0)
        return false;
    *result = 0;
    const QString text = WidgetText(widget);
    if (text.isEmpty())
        return false;
    size_t count = std::min<size_t>(static_cast<size_t>(text.size()), size - 1);
    if (win32::IsWindowUnicode(message.hwnd)) {
        // A cut between the halves of a surrogate pair would leave half a
        // character: one unit fewer is copied then.
        if (count < static_cast<size_t>(text.size()) && count > 0 &&
            text.at(int(count) - 1).isHighSurrogate())
            --count;
        auto* buffer = reinterpret_cast<char16_t*>(message.lParam);
        std::memcpy(buffer, text.utf16(), count * sizeof(char16_t));
        buffer[count] = 0;
    } else {
        const QByteArray bytes = text.toLatin1();
        // The length is taken again from the converted bytes, because these are what memcpy reads
        // here.
        count = std::min<size_t>(static_cast<size_t>(bytes.size()), size - 1);
        auto* buffer = reinterpret_cast<char*>(message.lParam);
        std::memcpy(buffer, bytes.constData(), count);
        buffer[count] = 0;
    }
    *result = static_cast<long>(count);
    // The count can end at 0 although there is text: a size of 2 allows one unit, and if that is
    // the first half of a surrogate pair it is dropped. The message then goes on to Qt.
    return *result > 0;
}

// Measures the same string that CopyText copies, without the terminator, so a caller must allocate
// one character more than the answer.
bool TextLength(QWidget* widget, const MSG&, long* result)
{
    *result = WidgetText(widget).size();
    return *result > 0;
}

// Answering 0 tells accessibility clients that the window offers no object, and Qt's own handling
// of WM_GETOBJECT is not reached.
bool RefuseObject(QWidget*, const MSG&, long* result)
{
    *result = 0;
    return true;
}

// The answers are 0 unchecked, 1 checked and 2 partially checked. Check boxes are asked first,
// because the bool property "checked" cannot express the third state.
bool CheckState(QWidget* widget, const MSG&, long* result)
{
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        *result = box->checkState() == Qt::Checked            ? 1
                  : box->checkState() == Qt::PartiallyChecked ? 2
                                                              : 0;
        return true;
    }
    // Push buttons have both properties even when they cannot be toggled, so checkable must be
    // true before checked means anything.
    const QVariant checkable = widget->property("checkable");
    const QVariant checked = widget->property("checked");
    if (checkable.isValid() && checkable.toBool() && checked.isValid()) {
        *result = checked.toBool() ? 1 : 0;
        return true;
    }
    return false;
}

bool EnabledState(QWidget* widget, const MSG&, long* result)
{
    *result = widget == nullptr ? -1 : widget->isEnabled() ? 1 : 0;
    return true;
}

// False means that there is no bool property of that name, and *readOnly is then left untouched.
bool ReadOnlyProperty(const QWidget* widget, const char* name, bool* readOnly)
{
    const QVariant value = widget->property(name);
    if (value.type() != QVariant::Bool)
        return false;
    *readOnly = value.toBool();
    return true;
}

bool IsEditableText(const QWidget* widget)
{
    if (widget == nullptr || widget->isWindow() || !widget->isEnabled())
        return false;
    bool readOnly = false;
    if (ReadOnlyProperty(widget, "readOnly", &readOnly) ||
        ReadOnlyProperty(widget, "isReadOnly", &readOnly)) {
        if (readOnly)
            return false;
    }
    // Line and date edits have no such property and are therefore accepted by their class below.
    const QVariant flags = widget->property("textInteractionFlags");
    if (flags.isValid() && (flags.toInt() & Qt::TextEditable) != 0)
        return true;
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QDateEdit*>(widget) != nullptr;
}

bool IsDefaultButton(const QWidget* widget)
{
    return widget->property("default").toBool() || widget->property("autoDefault").toBool();
}

bool IsKeyboardLinkLabel(const QWidget* widget)
{
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label != nullptr && (label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard) != 0;
}

// The focus widget lies inside an item view whose current index can be
// edited: the view, not the dialog, wants every key.
bool EditingInItemView()
{
    // Climbs through the parents because the focus may sit in an editor inside the view rather
    // than in the view itself.
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr;
         widget = widget->parentWidget()) {
        auto* view = qobject_cast<QAbstractItemView*>(widget);
        if (view == nullptr)
            continue;
        const QModelIndex current = view->currentIndex();
        if (current.isValid() && (current.flags() & Qt::ItemIsEditable) != 0)
            return true;
    }
    return false;
}

// lParam carries the key message in question; without one the query is left to Qt. Arrows, Tab and
// characters are claimed by default. Tab is given back when the focus has to leave the Qt widgets,
// and all keys are claimed when Return means something to the widget itself.
bool DialogCodes(QWidget* widget, const MSG& message, long* result)
{
    if (message.lParam == 0)
        return false;
    const auto& key = *reinterpret_cast<const MSG*>(message.lParam);
    *result = win32::DLGC_WANTARROWS | win32::DLGC_WANTTAB | win32::DLGC_WANTCHARS;
    if (QApplication::activePopupWidget() != nullptr || EditingInItemView()) {
        *result |= win32::DLGC_WANTALLKEYS;
        return true;
    }
    if (key.message != win32::WM_KEYDOWN)
        return true;
    if (key.wParam == static_cast<WPARAM>(win32::VK_TAB)) {
        // GetKeyState is negative while the key is down, so >= 0 means that Shift is up and the
        // move goes forward. A result of 0 lets the native dialog handling move the focus on.
        if (NeedToFreeTabFocus(win32::GetKeyState(win32::VK_SHIFT) >= 0))
            *result = 0;
        return true;
    }
    if (key.wParam == static_cast<WPARAM>(win32::VK_RETURN)) {
        if (IsDefaultButton(widget) || IsEditableText(widget) || IsKeyboardLinkLabel(widget))
            *result |= win32::DLGC_WANTALLKEYS;
    }
    return true;
}

// The size guard: a window never grows beyond 4096 in either direction
// through a position change.
bool WinMsgProcessor(QWidget*, const MSG& message, long*)
{
    if (message.message != win32::WM_WINDOWPOSCHANGING) {
        qWarning("WinMsgProcessor: WM_WINDOWPOSCHANGING unexpected.");
        return false;
    }
    auto* position = reinterpret_cast<win32::WINDOWPOS*>(message.lParam);
    if (position == nullptr) {
        qWarning("WinMsgProcessor: WM_WINDOWPOSCHANGING unexpected. Windowpos is NULL.");
        return false;
    }
    // An oversized request is not clamped: with cx = 5000 the whole size change is dropped, height
    // included, while a move in the same request still happens. 4096 itself passes.
    if ((position->cx > 4096 || position->cy > 4096) &&
        (position->flags & win32::SWP_NOSIZE) == 0) {
        qWarning() << "WinMsgProcessor: WM_WINDOWPOSCHANGING changed: width =" << position->cx
                   << ", height =" << position->cy;
        position->flags |= win32::SWP_NOSIZE;
    }
    return false;
}

const std::map<uint32_t, Handler>& MessageTable()
{
    // Filled on first use, since the id of the enabled-state message is known only after its
    // registration at run time.
    static const std::map<uint32_t, Handler> table = {
        {win32::WM_SETFOCUS, &FollowFocus},
        {win32::WM_GETTEXT, &CopyText},
        {win32::WM_GETTEXTLENGTH, &TextLength},
        {win32::WM_GETOBJECT, &RefuseObject},
        {win32::WM_WINDOWPOSCHANGING, &WinMsgProcessor},
        {win32::WM_GETDLGCODE, &DialogCodes},
        {win32::BM_GETCHECK, &CheckState},
        {EnabledStateMessage(), &EnabledState},
    };
    return table;
}

// The next widget that Tab (forward) or Shift+Tab would focus after `from`,
// or null when the search reaches a window first.
QWidget* NextFocusable(QWidget* from, bool forward)
{
    auto step = [forward](QWidget* widget) {
        return forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
    };
    QWidget* widget = from;
    // The focus chain is a ring; one turn is enough.
    for (int guard = 0; guard < 100000 && widget != nullptr; ++guard) {
        // Widgets with a usable focus proxy are skipped below, as the proxy takes the focus in
        // their place. The comparison with from ends that inner loop after one turn, which guard
        // does not count.
        widget = step(widget);
        while (widget != nullptr && widget->focusProxy() != nullptr &&
               widget->focusProxy()->isVisible() && widget->focusProxy()->isEnabled() &&
               widget != from)
            widget = step(widget);
        if (widget == nullptr || widget->isWindow())
            return nullptr;
        if (widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) != 0)
            return widget;
        // Stands after the focusable check, so a start widget that can take the focus is itself
        // returned after a full turn; NeedToFreeTabFocus compares for that case.
        if (widget == from)
            return nullptr;
    }
    return nullptr;
}

} // namespace

unsigned int EnabledStateMessage()
{
    // Windows gives the same id to every process that registers this string, so another program
    // can send the message.
    static const unsigned int id =
        win32::RegisterWindowMessageA("VD.QT_COMPATIBILITY.MSG_GEISENABLED");
    return id;
}

void TraceQtMessage(QtMsgType type, const char* text)
{
    // Types without a case of their own, such as QtInfoMsg, keep this level.
    uint32_t level = 1000;
    switch (type) {
    case QtDebugMsg:
        level = 800;
        break;
    case QtWarningMsg:
        level = 500;
        break;
    case QtCriticalMsg:
        level = 300;
        break;
    case QtFatalMsg:
        level = 200;
        break;
    default:
        break;
    }
    TraceUi(level, "QT: ", text != nullptr ? text : "(null)");
}

bool ProcessNativeEvent(void* message, long* result)
{
    if (message == nullptr || result == nullptr)
        return false;
    *result = 0;
    const auto& msg = *static_cast<const MSG*>(message);
    QWidget* widget = win32::qt::FindWidget(msg.hwnd);
    // Qt 5 has no application-wide filter to hand the rest to: they go on to
    // Qt's own handling.
    if (widget == nullptr)
        return false;
    const auto& table = MessageTable();
    auto found = table.find(msg.message);
    return found != table.end() && found->second(widget, msg, result);
}

bool NeedToFreeTabFocus(bool forward)
{
    QWidget* current = QApplication::focusWidget();
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr && current != nullptr)
        window = current->window();
    // Without a focus widget the search starts at the window and finds its first or last widget.
    // With neither, next stays null and the answer is true.
    QWidget* start = current != nullptr ? current : window;
    QWidget* next = start != nullptr ? NextFocusable(start, forward) : nullptr;
    // Serves the trace alone and plays no part in the answer.
    QWidget* edge = window != nullptr ? NextFocusable(window, forward) : nullptr;
    TraceUi(800, "WinWidget: ", "Current focus is: ", WidgetPath(current));
    TraceUi(800, "WinWidget: ", forward ? "First" : "Last", " focus is: ", WidgetPath(edge));
    TraceUi(800, "WinWidget: ", forward ? "Next" : "Previous", " focus is: ", WidgetPath(next));
    const bool answer = next == nullptr || next == current;
    TraceUi(800, "WinWidget: NeedToFreeTabFocus return ", answer ? 1 : 0);
    return answer;
}

} // namespace ui
} // namespace framework
