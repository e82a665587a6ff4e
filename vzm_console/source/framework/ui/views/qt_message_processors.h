// The two process-wide hooks between Qt and the console's window messages:
// Qt's own messages into the trace, and the standard window messages that
// Qt widgets answer as native controls would (text, check and enabled
// state, dialog codes, a guard against oversized positions). The plug-in
// registers them with framework::SetQtProcessors before InstallQt.
#pragma once

#include <QtGlobal>

namespace framework {
namespace ui {

// One trace line "UI\t", "QT: " and the text ("(null)" for a null text), at
// 800 for debug, 500 for warning, 300 for critical, 200 for fatal and 1000
// for any other type.
void TraceQtMessage(QtMsgType type, const char* text);

// `message` is a win32::MSG. True when a handler answered it, with the
// answer in *result (0 otherwise). Messages to handles without a Qt widget
// and messages no handler answers are left to Qt (false).
bool ProcessNativeEvent(void* message, long* result);

// Whether Tab (forward) or Shift+Tab (backward) must leave the Qt widgets of
// the active window: true when the next focusable widget lies beyond the
// window, or is the focus widget itself.
bool NeedToFreeTabFocus(bool forward);

// The id of the registered enabled-state message
// "VD.QT_COMPATIBILITY.MSG_GEISENABLED".
unsigned int EnabledStateMessage();

} // namespace ui
} // namespace framework
