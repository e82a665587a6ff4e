// The synchronisation contexts over Qt: one context per thread that asks for
// one, whose tasks run on that thread when it processes its Qt events.
// Posting appends the task to the context's pending list and posts an event
// (of the type registered under "wd.vzm.plugin.sync.context") to the
// context's receiver, a QObject living on the context's thread.
//
// Waiting keeps the waiter's own events moving: a thread may post to its own
// context and wait for the task.
#pragma once

#include <framework/sync_context.h>

#include <boost/shared_ptr.hpp>

#include <functional>

namespace framework {
namespace synccontext {

class SyncContextHelper
{
public:
    // The process-wide helper; the event type is registered on first use.
    static SyncContextHelper& Instance();
    virtual ~SyncContextHelper();

    // The calling thread's context, created when none is alive. The Qt
    // application object must exist.
    boost::shared_ptr<ISyncContext> GetCurrentSyncContext();

    // The receivers not yet destroyed (diagnostics: a released context's
    // receiver goes on its own thread).
    int ReceiverCount() const;

    // The event type of posted tasks.
    int EventType() const { return m_eventType; }

private:
    SyncContextHelper();

    int m_eventType;
};

// The name under which the event type is registered.
extern const char* const kSyncContextMessageName;

// Runs `task` on the calling thread outside every event processing of Qt,
// for work that must not run under Qt's dispatcher (deleting the
// application object, which deletes the dispatcher): at once when no event
// is being delivered on the thread; when the thread is inside the event
// processing of a context's ProcessMessage or Wait that began outside Qt's,
// once that outermost processing has returned, on the same thread. False
// when neither holds, because the events are processed by a loop of
// someone else's, whose end cannot be seen: `task` is neither run nor kept.
// `task` must not throw.
bool RunOutsideEventProcessing(std::function<void()> task);

} // namespace synccontext
} // namespace framework
