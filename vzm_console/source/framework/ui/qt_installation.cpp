#include "framework/ui/qt_installation.h"

#include "framework/ui/base/qt_trace.h"
#include "framework/ui/base/sync_context_helper.h"
#include "framework/ui/views/qt_message_processors.h"

#include <framework/sync_context.h>
#include <pyx/exceptions.h>
#include <pyx/results.h>
#include <pyx/results_text.h>
#include <win32/last_error.h>
#include <win32/module.h>
#include <win32/named_mutex.h>
#include <win32/sync.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QScriptEngine>
#include <QThread>
#include <QVariantList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

namespace framework {

const char16_t* const kQtInitLockName = u"Local\\vzm.wd_plugin.vzm_console.qtinit.lock";

namespace {

// The source file named by the installation's failed checks.
const char* const kQtLibSource = "source\\framework\\ui\\base\\common\\qt_lib";

const char* const kSharedObjectProperty = "vzm_console_6_0_SharedObject";
// Set on the application object when this family created it.
const char* const kOwnedApplicationProperty = "vzm_console_6_0_ApplicationCreated";
const char* const kOutputCallbacks = "qtMsgOutputCallback";
const char* const kOutputProcessors = "qtMsgOutputProcessor";
const char* const kFilterCallbacks = "qtMsgEventFilterCallback";
const char* const kFilterProcessors = "qtMsgEventFilterProcessor";

// The per-process lock: the lock's fixed name followed by the process id, so that
// processes never share it.
win32::NamedMutex* Lock()
{
    static win32::NamedMutex* mutex = [] {
        const std::string pid = std::to_string(::getpid());
        std::u16string name = kQtInitLockName;
        name.append(pid.begin(), pid.end());
        return win32::CreateNamedMutex(name.c_str());
    }();
    return mutex;
}

class ScopedLock
{
public:
    ScopedLock()
    {
        const uint32_t result = win32::LockNamedMutex(Lock());
        if (result == win32::kWaitAbandoned)
            throw pyx::ResultCodeException(__FILE__, __LINE__, pyx::eWaitAbandoned, {});
        if (result != win32::kWaitObject0)
            throw pyx::ResultCodeException(__FILE__, __LINE__,
                                           pyx::ResultFromWin32Error(win32::GetLastError()), {});
    }
    ~ScopedLock() { win32::UnlockNamedMutex(Lock()); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
};

[[noreturn]] void FailCheck(int line, const char* message = nullptr)
{
    pyx::CheckFailedException failure(kQtLibSource, line);
    if (message != nullptr)
        failure << message;
    throw failure;
}

// The built-in processors: Qt's messages into the trace, and the window
// messages that Qt widgets answer as native controls.
QtMsgOutputProcessor g_outputProcessor = &ui::TraceQtMessage;
QtMsgEventFilterProcessor g_filterProcessor = &ui::ProcessNativeEvent;

void QtMsgOutputCallback(QtMsgType type, const QMessageLogContext& context, const QString& text);
bool QtMsgEventFilterCallback(void* message, long* result);

// This copy's native event filter: Qt calls the newest copy's one.
class EventFilter final : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray&, void* message, long* result) override
    {
        return QtMsgEventFilterCallback(message, result);
    }
};

EventFilter g_eventFilter;

void* AsEntry(QtMessageHandler handler)
{
    return reinterpret_cast<void*>(handler);
}

QVariantList ListOf(QObject* shared, const char* name)
{
    return shared->property(name).toList();
}

void Prepend(QObject* shared, const char* name, void* entry)
{
    QVariantList list = ListOf(shared, name);
    list.prepend(QVariant::fromValue(entry));
    shared->setProperty(name, list);
}

void RemoveFirst(QObject* shared, const char* name, void* entry)
{
    QVariantList list = ListOf(shared, name);
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).value<void*>() == entry) {
            list.removeAt(i);
            break;
        }
    shared->setProperty(name, list);
}

void* FirstOf(QObject* shared, const char* name)
{
    const QVariantList list = ListOf(shared, name);
    return list.isEmpty() ? nullptr : list.first().value<void*>();
}

// Qt gets the newest copy's handler and filter.
void InstallFirstEntries(QObject* shared)
{
    qInstallMessageHandler(reinterpret_cast<QtMessageHandler>(FirstOf(shared, kOutputCallbacks)));
    QCoreApplication* application = QCoreApplication::instance();
    for (const QVariant& entry : ListOf(shared, kFilterCallbacks))
        application->removeNativeEventFilter(
            static_cast<QAbstractNativeEventFilter*>(entry.value<void*>()));
    application->removeNativeEventFilter(&g_eventFilter);
    if (void* first = FirstOf(shared, kFilterCallbacks))
        application->installNativeEventFilter(static_cast<QAbstractNativeEventFilter*>(first));
}

QObject* GlobalSharedObject()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        FailCheck(__LINE__, "GlobalSharedObject: invalid state");
    QObject* shared = application->property(kSharedObjectProperty).value<QObject*>();
    if (shared == nullptr) {
        shared = new QObject(application);
        application->setProperty(kSharedObjectProperty, QVariant::fromValue(shared));
    }
    shared->setParent(nullptr);
    return shared;
}

QObject* RootObjectInstance()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        FailCheck(__LINE__, "RootObjectInstance: invalid state");
    return new QObject(application);
}

class InstallationHelper
{
public:
    InstallationHelper(const QString& path, bool nativeWindows) : m_path(path)
    {
        bool created = false;
        if (QCoreApplication::instance() == nullptr) {
            // QApplication keeps the count by reference and the vector: both
            // live as long as the process.
            static int argc = 0;
            static char* argv[] = {nullptr};
            if (nativeWindows)
                QCoreApplication::setAttribute(Qt::AA_NativeWindows);
            new QApplication(argc, argv);
            created = true;
        }
        if (!IsGuiThread())
            FailCheck(__LINE__);
        m_application = QCoreApplication::instance();
        if (created)
            m_application->setProperty(kOwnedApplicationProperty, true);
        m_sharedObject = GlobalSharedObject();
        m_rootObject = RootObjectInstance();
        m_context = synccontext::SyncContextHelper::Instance().GetCurrentSyncContext();
        SetGuiSyncContext(m_context);
        if (!m_path.isEmpty()) {
            QCoreApplication::addLibraryPath(m_path);
            QCoreApplication::addLibraryPath(m_path + QStringLiteral("/plugins"));
        }
        Prepend(m_sharedObject, kOutputCallbacks, AsEntry(&QtMsgOutputCallback));
        Prepend(m_sharedObject, kOutputProcessors, reinterpret_cast<void*>(g_outputProcessor));
        Prepend(m_sharedObject, kFilterCallbacks, &g_eventFilter);
        Prepend(m_sharedObject, kFilterProcessors, reinterpret_cast<void*>(g_filterProcessor));
        // Qt's logging filter is the process's: every plug-in's messages,
        // and the application's own, pass it before any processor sees them.
        // It stays as the application set it; the plug-in spares itself the
        // building of debug messages its trace drops where it builds them.
        InstallFirstEntries(m_sharedObject);
        m_outputProcessor = g_outputProcessor;
        m_filterProcessor = g_filterProcessor;
    }

    // The GUI context goes first, so that pending tasks are cancelled and
    // its receiver goes while Qt still runs; then the clean-up, on the GUI
    // thread (posted and waited for from another thread).
    ~InstallationHelper()
    {
        try {
            boost::shared_ptr<ISyncContext> context = std::move(m_context);
            if (context && !IsGuiThread()) {
                const auto task = context->Post([this] {
                    SetGuiSyncContext({});
                    CleanUp();
                });
                context.reset();
                task->Wait();
                if (!task->IsCompleted())
                    ui::TraceUi(300, "~InstallationHelper: the clean-up did not run");
                // The clean-up has run (the task's end publishes what it
                // set); the application may still have to go.
                if (m_applicationGone)
                    m_applicationGone->Wait();
            } else {
                SetGuiSyncContext({});
                context.reset();
                CleanUp();
            }
        } catch (...) {
            pyx::detail::TraceError(::GetTracer(), "~InstallationHelper: ");
        }
        m_path.clear();
    }

    QObject* RootObject() const { return m_rootObject; }

private:
    void CleanUp()
    {
        bool lastOfFamily = false;
        try {
            {
                ScopedLock lock;
                RemoveFirst(m_sharedObject, kOutputCallbacks, AsEntry(&QtMsgOutputCallback));
                RemoveFirst(m_sharedObject, kOutputProcessors,
                            reinterpret_cast<void*>(m_outputProcessor));
                RemoveFirst(m_sharedObject, kFilterCallbacks, &g_eventFilter);
                RemoveFirst(m_sharedObject, kFilterProcessors,
                            reinterpret_cast<void*>(m_filterProcessor));
                InstallFirstEntries(m_sharedObject);
                lastOfFamily = ListOf(m_sharedObject, kOutputCallbacks).isEmpty();
            }
            try {
                QtMsgOutputCallback(QtDebugMsg, QMessageLogContext(),
                                    QStringLiteral("UninstallQtProcessingObjects"));
                QtMsgEventFilterCallback(nullptr, nullptr);
            } catch (...) {
                pyx::detail::TraceError(::GetTracer(), "FixCall_ProcessEmptyCallbacks: ");
            }
        } catch (...) {
            pyx::detail::TraceError(::GetTracer(), "UninstallQtProcessingObjects");
        }
        delete m_rootObject;
        m_rootObject = nullptr;
        if (lastOfFamily) {
            const bool owned = m_application->property(kOwnedApplicationProperty).toBool();
            m_application->setProperty(kSharedObjectProperty, QVariant());
            delete m_sharedObject;
            if (owned)
                DestroyApplication();
        }
        m_sharedObject = nullptr;
        m_application = nullptr;
    }

    // The application object deletes its event dispatcher with it, so it
    // must not go under that dispatcher's processEvents: when the clean-up
    // runs inside an event (posted from a worker and delivered while the
    // GUI thread pumps its context), it goes once that processing has
    // returned, and the uninstalling worker waits for it. Inside a loop of
    // someone else's no such moment can be seen: the application stays, as
    // one that the host created would, and a later installation takes it
    // up again.
    void DestroyApplication()
    {
        QCoreApplication* application = m_application;
        auto gone = std::make_shared<Signal>();
        const bool destroyed = synccontext::RunOutsideEventProcessing([application, gone] {
            delete application;
            gone->Set();
        });
        if (!destroyed) {
            ui::TraceUi(500, "~InstallationHelper: the application object stays: the GUI "
                             "thread processes Qt's events in a loop of its own");
            return;
        }
        m_applicationGone = std::move(gone);
    }

    // Set once, waited for by the uninstalling thread.
    class Signal
    {
    public:
        void Set()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_set = true;
            m_changed.notify_all();
        }
        void Wait()
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_set; });
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        bool m_set = false;
    };

    QString m_path;
    QCoreApplication* m_application = nullptr;
    QObject* m_sharedObject = nullptr;
    QObject* m_rootObject = nullptr;
    boost::shared_ptr<ISyncContext> m_context;
    QtMsgOutputProcessor m_outputProcessor = nullptr;
    QtMsgEventFilterProcessor m_filterProcessor = nullptr;
    // Set by the clean-up when the application goes after it.
    std::shared_ptr<Signal> m_applicationGone;
};

// Touched only under the lock.
std::unique_ptr<InstallationHelper> g_helper;

QObject* SharedObjectOrNull()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr ? application->property(kSharedObjectProperty).value<QObject*>()
                                  : nullptr;
}

// A message from another thread is traced and dropped before the lock is
// taken: a GUI-thread processor that waits for that thread must not wait
// for the lock as well.
void QtMsgOutputCallback(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    try {
        if (QCoreApplication::instance() == nullptr || !IsGuiThread())
            FailCheck(__LINE__);
        ScopedLock lock;
        QObject* shared = SharedObjectOrNull();
        if (!g_helper || shared == nullptr)
            FailCheck(__LINE__);
        const QByteArray utf8 = text.toUtf8();
        for (const QVariant& entry : ListOf(shared, kOutputProcessors)) {
            try {
                if (auto processor = reinterpret_cast<QtMsgOutputProcessor>(entry.value<void*>()))
                    processor(type, utf8.constData());
            } catch (...) {
                pyx::detail::TraceError(::GetTracer(),
                                        "QtMessageOutputCalllback: handler processing failed: ");
            }
        }
    } catch (...) {
        pyx::detail::TraceError(::GetTracer(), "QtMessageOutputCalllback: ");
    }
}

bool QtMsgEventFilterCallback(void* message, long* result)
{
    try {
        ScopedLock lock;
        QObject* shared = SharedObjectOrNull();
        if (!g_helper || shared == nullptr || QCoreApplication::instance() == nullptr ||
            !IsGuiThread() || message == nullptr)
            FailCheck(__LINE__);
        for (const QVariant& entry : ListOf(shared, kFilterProcessors)) {
            try {
                auto processor = reinterpret_cast<QtMsgEventFilterProcessor>(entry.value<void*>());
                if (processor != nullptr && processor(message, result))
                    return true;
            } catch (...) {
                pyx::detail::TraceError(::GetTracer(),
                                        "QtEventFilterCallback: handler processing failed: ");
            }
        }
    } catch (...) {
        pyx::detail::TraceError(::GetTracer(), "QtEventFilterCallback: ");
    }
    return false;
}

} // namespace

void SetQtProcessors(QtMsgOutputProcessor output, QtMsgEventFilterProcessor eventFilter)
{
    g_outputProcessor = output != nullptr ? output : &ui::TraceQtMessage;
    g_filterProcessor = eventFilter != nullptr ? eventFilter : &ui::ProcessNativeEvent;
}

void InstallQt(const QString& pluginFolder, bool nativeWindows)
{
    ScopedLock lock;
    if (g_helper)
        FailCheck(__LINE__, "InstallationHelper: created");
    // Qt's script library keeps per-thread data that the console's
    // application destroys when it ends, calling into the library; the
    // plug-in may be unloaded long before, so the library stays mapped.
    win32::PinModule(&QScriptEngine::staticMetaObject);
    g_helper = std::make_unique<InstallationHelper>(pluginFolder, nativeWindows);
}

void UninstallQt()
{
    std::unique_ptr<InstallationHelper> helper;
    {
        ScopedLock lock;
        helper = std::move(g_helper);
    }
    // Destroyed without the lock: its clean-up on the GUI thread takes it.
    helper.reset();
}

QObject* GetQtRootObject()
{
    ScopedLock lock;
    return g_helper ? g_helper->RootObject() : nullptr;
}

bool IsGuiThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        FailCheck(__LINE__, "CheckIsValidThread: Gui not initialized: ");
    return application->thread() == QThread::currentThread();
}

} // namespace framework
