// Qt widgets as windows of the window layer. A widget's handle lives as
// long as the widget (the backend holds it by QPointer) and is kept on the
// widget itself, so that every module of the process finds the same one.
// GUI thread only.
#pragma once

#include "win32/window.h"

#include <functional>

class QWidget;

namespace win32 {
namespace qt {

// The widget's own handling of a native message (its nativeEvent): true
// when it answered, with the answer in *result.
using NativeHandler = std::function<bool(MSG* message, long* result)>;

// The handle of a plug-in widget, made on first use. `handler`, given when
// the widget registers itself, answers the messages that the process's
// native event filter left alone. A message sent to the handle goes to the
// event dispatcher's native event filters ("windows_generic_MSG"), then to
// the handler, then to DefWindowProc. Null for a null widget.
HWND HandleOf(QWidget* widget, NativeHandler handler = {});

// The handle of a host's window (its sheet or page window). EnableWindow on
// it records the state and calls `enabledChanged`; the widget itself is
// never disabled, so that modal dialogs of a page inside it stay usable.
// SetParent of a plug-in widget's handle to it makes the widget a
// frameless child widget of the host's widget.
HWND RegisterHostWidget(QWidget* widget, std::function<void(bool enabled)> enabledChanged);

// The handle the widget has, without making one; null when it has none.
HWND ExistingHandle(const QWidget* widget);

// The Qt widget of a handle; null when the handle is no window of a widget.
QWidget* FindWidget(HWND window);

} // namespace qt
} // namespace win32
