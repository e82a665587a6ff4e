// Qt inside the console process: the plug-in brings Qt up once, shares the
// application object with the other plug-ins of its family in the process,
// and takes it down when the last one leaves. The family meets on a shared
// QObject stored as the application's dynamic property
// "vzm_console_6_0_SharedObject"; its four lists hold every plug-in copy's
// message handler and native event filter and their processors, newest
// first. Qt's message handler and native event filter are always the
// newest copy's, and forward to the processors of all copies.
//
// Installation, uninstallation, the getters and the callbacks are
// serialised by one named mutex per process.
#pragma once

#include <QString>
#include <QtGlobal>

class QObject;

namespace framework {

// A plug-in's handler of Qt messages: the message type and its UTF-8 text.
using QtMsgOutputProcessor = void (*)(QtMsgType type, const char* message);
// A plug-in's handler of native window messages: true when it consumed the
// message (and set *result).
using QtMsgEventFilterProcessor = bool (*)(void* message, long* result);

// The processors this plug-in copy registers at its next InstallQt; null
// keeps the built-in ones (framework::ui::TraceQtMessage and
// framework::ui::ProcessNativeEvent).
void SetQtProcessors(QtMsgOutputProcessor output, QtMsgEventFilterProcessor eventFilter);

// Called on the thread that becomes the GUI thread: creates the application
// object when none exists (argument count and vector kept for its
// lifetime), the shared object, this copy's root object and the GUI
// thread's synchronisation context (installed for GetGuiSyncContext); adds
// `pluginFolder` and its "plugins" folder to Qt's library paths when it is
// not empty; registers the callbacks. A second installation throws
// pyx::CheckFailedException "InstallationHelper: created"; a thread other
// than the application's throws it without a message. A failed lock throws
// pyx::ResultCodeException (0x80010106 for an abandoned mutex).
void InstallQt(const QString& pluginFolder, bool nativeWindows);

// Takes the installation down: on the GUI thread directly, from another
// thread through the GUI context (the caller waits). The application
// object goes with the last copy of the family, and only when the family
// created it. Nothing happens when Qt is not installed.
void UninstallQt();

// The root of this copy's Qt objects; null before installation.
QObject* GetQtRootObject();

// True on the application object's thread; pyx::CheckFailedException
// "CheckIsValidThread: Gui not initialized: " without an application.
bool IsGuiThread();

// The name of the named initialisation lock (before the process id).
extern const char16_t* const kQtInitLockName;

} // namespace framework
