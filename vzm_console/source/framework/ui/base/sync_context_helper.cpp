#include "framework/ui/base/sync_context_helper.h"

#include <pyx/tsan_order.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QtCore/private/qobject_p.h>
#include <QtCore/private/qthread_p.h>

#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <pthread.h>

namespace framework {
namespace synccontext {

const char* const kSyncContextMessageName = "wd.vzm.plugin.sync.context";

namespace {

class SyncContext;

// True while Qt delivers an event or runs an event loop on the calling
// thread.
bool InQtEventProcessing()
{
    // Through the thread object's QObject part: QThreadPrivate's type
    // information is not exported.
    const QThreadData* data =
        QObjectPrivate::get(QThread::currentThread())->threadData.loadRelaxed();
    return data->scopeLevel > 0 || data->loopLevel > 0;
}

// The calling thread's processing through ProcessEventsOnce: its depth,
// whether the outermost one began outside Qt's event processing, and the
// work that waits for the outermost one to return. Plain values, so that
// no thread-local destructor ties the module to the host's threads.
thread_local int t_pumpDepth = 0;
thread_local bool t_pumpOutermostOutside = false;
thread_local std::vector<std::function<void()>>* t_afterPump = nullptr;

void RunAfterPump() noexcept
{
    while (std::vector<std::function<void()>>* tasks = t_afterPump) {
        t_afterPump = nullptr;
        for (const auto& task : *tasks)
            task();
        delete tasks;
    }
}

// Processes the calling thread's pending Qt events once; true when
// something was processed.
bool ProcessEventsOnce()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr) {
        // Once the application object is gone no event reaches a receiver.
        if (QCoreApplication::instance() == nullptr)
            return false;
        // A thread that never ran an event loop gets its dispatcher here.
        QEventLoop ensureDispatcher;
        dispatcher = QAbstractEventDispatcher::instance();
        if (dispatcher == nullptr)
            return false;
    }
    struct Depth
    {
        const bool outermost = t_pumpDepth == 0;
        Depth()
        {
            if (outermost)
                t_pumpOutermostOutside = !InQtEventProcessing();
            ++t_pumpDepth;
        }
        ~Depth()
        {
            if (--t_pumpDepth == 0) {
                t_pumpOutermostOutside = false;
                RunAfterPump();
            }
        }
    } depth;
    return dispatcher->processEvents(QEventLoop::AllEvents);
}

class Task final : public ITask
{
public:
    Task(ISyncContext::Function function, std::thread::id owner)
        : m_function(std::move(function)), m_owner(owner)
    {
    }
    // A task that nobody ran is cancelled, so that its waiters return.
    ~Task() override { Cancel(); }

    void Run()
    {
        try {
            if (!IsCancelled()) {
                if (!m_function)
                    throw std::bad_function_call();
                m_function();
            }
            Finish(nullptr);
        } catch (const std::exception& e) {
            Finish(e.what());
        } catch (...) {
            Finish("unknown exception");
        }
    }

    void Wait() override
    {
        const bool ownThread = std::this_thread::get_id() == m_owner;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (m_completed || m_cancelled)
                    return;
                if (!ownThread) {
                    m_done.wait(lock, [this] { return m_completed || m_cancelled; });
                    return;
                }
            }
            // On the context's own thread the posted task runs in here.
            ProcessEventsOnce();
            std::unique_lock<std::mutex> lock(m_mutex);
            m_done.wait_for(lock, std::chrono::milliseconds(50),
                            [this] { return m_completed || m_cancelled; });
        }
    }

    void Cancel() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_completed || m_cancelled)
            return;
        m_cancelled = true;
        m_done.notify_all();
    }
    bool IsCancelled() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_cancelled;
    }
    bool IsCompleted() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_completed;
    }
    bool HasError() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failed;
    }
    std::runtime_error GetError() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_error;
    }

private:
    // Marks the task completed (failed with `error` unless it is null) and
    // wakes the waiters last.
    void Finish(const char* error) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_completed = true;
        if (error != nullptr) {
            m_failed = true;
            try {
                m_error = std::runtime_error(error);
            } catch (...) {
                // Memory ran out for the text: the task still reads failed.
            }
        }
        m_done.notify_all();
    }

    ISyncContext::Function m_function;
    const std::thread::id m_owner;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_cancelled = false;
    bool m_completed = false;
    bool m_failed = false;
    std::runtime_error m_error{""};
};

// The event that carries a task's identity to the context's thread. Qt's
// queue orders its post before its delivery and its deletion with a lock
// that ThreadSanitizer cannot see: the event tells it (released by Post,
// acquired wherever the event is read or deleted).
class TaskEvent final : public QEvent
{
public:
    TaskEvent(int type, const ITask* task) : QEvent(static_cast<QEvent::Type>(type)), m_task(task)
    {
    }
    // Deleted by Qt once delivered, or undelivered with its receiver.
    ~TaskEvent() override { pyx::TsanAcquire(this); }
    TaskEvent(const TaskEvent&) = delete;
    TaskEvent& operator=(const TaskEvent&) = delete;

    const ITask* Identity() const { return m_task; }

private:
    const ITask* const m_task;
};

// Lives on the context's thread and runs the tasks whose events reach it.
std::atomic<int> g_receivers{0};

class Receiver final : public QObject
{
public:
    explicit Receiver(int eventType) : m_eventType(eventType) { ++g_receivers; }
    ~Receiver() override { --g_receivers; }
    bool event(QEvent* e) override;
    // Inside event(): the receiver must not be deleted directly; an
    // orphaned receiver deletes itself when its event is done.
    int busy = 0;
    bool orphaned = false;
    // The context whose tasks reach this receiver; set on the owning thread
    // right after both are made, read there only. A receiver outliving its
    // context (waiting for its deferred delete) finds it expired.
    boost::weak_ptr<SyncContext> context;

private:
    const int m_eventType;
};

// The per-thread table: each thread's receiver and weak context.
struct TableEntry
{
    const Receiver* receiver = nullptr; // identity only
    boost::weak_ptr<SyncContext> context;
};

std::mutex g_tableLock;
std::map<std::thread::id, TableEntry>& Table()
{
    static auto* table = new std::map<std::thread::id, TableEntry>();
    return *table;
}

TableEntry Lookup(std::thread::id thread)
{
    std::lock_guard<std::mutex> lock(g_tableLock);
    const auto found = Table().find(thread);
    return found == Table().end() ? TableEntry() : found->second;
}

class SyncContext final : public ISyncContext, public boost::enable_shared_from_this<SyncContext>
{
public:
    SyncContext(int eventType, Receiver* receiver)
        : m_eventType(eventType), m_owner(std::this_thread::get_id()), m_receiver(receiver)
    {
    }

    ~SyncContext() override
    {
        std::list<boost::shared_ptr<Task>> pending;
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            pending.swap(m_pending);
            m_ended = true;
        }
        for (const auto& task : pending)
            task->Cancel();
        {
            std::lock_guard<std::mutex> lock(g_tableLock);
            const auto found = Table().find(m_owner);
            if (found != Table().end() && found->second.receiver == m_receiver)
                Table().erase(found);
        }
        DestroyReceiver();
    }

    boost::shared_ptr<ITask> Post(const Function& function) override
    {
        auto task = boost::make_shared<Task>(function, m_owner);
        auto event = std::make_unique<TaskEvent>(m_eventType, task.get());
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            if (m_ended) {
                // Nothing would ever run it: its waiters return at once.
                task->Cancel();
                return task;
            }
            m_pending.push_back(task);
        }
        // Posted outside the context lock: Qt's own queue lock and the wake-up
        // of the owning thread would otherwise keep the other posters and the
        // running task waiting. A poster holds the context, so the receiver
        // lives; the events of one poster keep its order. Should the owning
        // thread end meanwhile, the task was cancelled and its event finds
        // nothing to run.
        pyx::TsanRelease(event.get());
        QCoreApplication::postEvent(m_receiver, event.release());
        return task;
    }

    bool Wait(const Predicate& predicate, uint32_t timeoutMs) override
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(timeoutMs));
        for (;;) {
            if (!predicate)
                throw std::bad_function_call();
            if (predicate())
                return true;
            if (timeoutMs != 0 && Clock::now() > deadline)
                return false;
            ProcessMessage();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    intptr_t ProcessMessage() override { return ProcessEventsOnce() ? 1 : 0; }

    // Runs the pending task `identity` outside the context lock, so that
    // other threads can post meanwhile; an identity that is no longer
    // pending is ignored.
    void ExecuteTask(const ITask* identity)
    {
        boost::shared_ptr<Task> task;
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                if (it->get() == identity) {
                    task = *it;
                    m_pending.erase(it);
                    break;
                }
            }
        }
        if (task)
            task->Run();
    }

    // The owning thread ends: nothing will run the pending tasks.
    void ThreadEnded()
    {
        std::list<boost::shared_ptr<Task>> pending;
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            m_ended = true;
            pending.swap(m_pending);
        }
        for (const auto& task : pending)
            task->Cancel();
    }

private:
    // On its own thread the receiver goes at once (at the end of the event
    // it is delivering, when it is); from another thread it is handed back
    // to its thread's event loop. A thread that has ended can no longer
    // delete it.
    void DestroyReceiver()
    {
        Receiver* receiver = m_receiver;
        if (std::this_thread::get_id() == m_owner) {
            if (receiver->busy == 0)
                delete receiver;
            else
                receiver->orphaned = true;
        } else if (m_threadGone) {
            delete receiver;
        } else {
            receiver->deleteLater();
        }
    }

public:
    std::atomic<bool> m_threadGone{false};

private:
    const int m_eventType;
    const std::thread::id m_owner;
    Receiver* const m_receiver; // deleted by the context only
    std::recursive_mutex m_lock;
    // In posting order; tasks run mostly in that order, so the search for
    // the task to run ends at the front.
    std::list<boost::shared_ptr<Task>> m_pending;
    bool m_ended = false;
};

bool Receiver::event(QEvent* e)
{
    // Before the event is read: a task's event was released by its Post.
    pyx::TsanAcquire(e);
    if (e->type() != m_eventType)
        return QObject::event(e);
    ++busy;
    {
        if (const boost::shared_ptr<SyncContext> owner = context.lock())
            owner->ExecuteTask(static_cast<TaskEvent*>(e)->Identity());
    }
    // The context went while this event ran: the receiver goes now.
    if (--busy == 0 && orphaned)
        delete this;
    return true;
}

// Tells the contexts of a thread that it ends.
struct ThreadWatch
{
    std::vector<boost::weak_ptr<SyncContext>> contexts;
    ~ThreadWatch()
    {
        for (const auto& weak : contexts)
            if (const auto context = weak.lock()) {
                context->m_threadGone = true;
                context->ThreadEnded();
            }
    }
};

// Each thread's watch hangs on a thread key, not on a thread-local object:
// a thread-local object with a destructor keeps its module loaded until its
// thread ends, and the GUI thread is the host's, which outlives the plug-in.
// The key goes with the module; watches of threads still running then are
// not told any more.
class ThreadWatchKey
{
public:
    ThreadWatchKey() { m_created = ::pthread_key_create(&m_key, &Destroy) == 0; }
    ~ThreadWatchKey()
    {
        if (!m_created)
            return;
        // Deleting the key frees no value: the watch of the thread that lets
        // the module go (usually the GUI thread) would be lost with it. It is
        // freed here without telling its contexts, which go with the module.
        if (auto* watch = static_cast<ThreadWatch*>(::pthread_getspecific(m_key))) {
            ::pthread_setspecific(m_key, nullptr);
            watch->contexts.clear();
            delete watch;
        }
        ::pthread_key_delete(m_key);
    }
    ThreadWatchKey(const ThreadWatchKey&) = delete;
    ThreadWatchKey& operator=(const ThreadWatchKey&) = delete;

    ThreadWatch& Current()
    {
        if (!m_created)
            throw std::runtime_error("SyncContextHelper: no thread key");
        auto* watch = static_cast<ThreadWatch*>(::pthread_getspecific(m_key));
        if (!watch) {
            auto owned = std::make_unique<ThreadWatch>();
            if (::pthread_setspecific(m_key, owned.get()) != 0)
                throw std::runtime_error("SyncContextHelper: thread key not set");
            watch = owned.release();
        }
        return *watch;
    }

private:
    static void Destroy(void* watch) { delete static_cast<ThreadWatch*>(watch); }

    pthread_key_t m_key{};
    bool m_created = false;
};

ThreadWatchKey& WatchKey()
{
    static ThreadWatchKey key;
    return key;
}

} // namespace

bool RunOutsideEventProcessing(std::function<void()> task)
{
    if (!InQtEventProcessing()) {
        task();
        return true;
    }
    if (t_pumpDepth == 0 || !t_pumpOutermostOutside)
        return false;
    if (t_afterPump == nullptr)
        t_afterPump = new std::vector<std::function<void()>>();
    t_afterPump->push_back(std::move(task));
    return true;
}

SyncContextHelper& SyncContextHelper::Instance()
{
    static SyncContextHelper helper;
    return helper;
}

SyncContextHelper::SyncContextHelper() : m_eventType(QEvent::registerEventType()) {}

SyncContextHelper::~SyncContextHelper() = default;

int SyncContextHelper::ReceiverCount() const
{
    return g_receivers.load();
}

boost::shared_ptr<ISyncContext> SyncContextHelper::GetCurrentSyncContext()
{
    const std::thread::id self = std::this_thread::get_id();
    if (const auto alive = Lookup(self).context.lock())
        return alive;
    auto* receiver = new Receiver(m_eventType);
    auto context = boost::make_shared<SyncContext>(m_eventType, receiver);
    receiver->context = context;
    {
        std::lock_guard<std::mutex> lock(g_tableLock);
        Table()[self] = TableEntry{receiver, context};
    }
    WatchKey().Current().contexts.push_back(context);
    return context;
}

} // namespace synccontext
} // namespace framework
