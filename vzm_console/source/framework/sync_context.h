// Synchronisation contexts: a per-thread queue of work that other threads
// hand over to the context's own thread. Everything that touches the user
// interface runs on the GUI thread; work that arises elsewhere is posted to
// the GUI thread's context and runs there when that thread next processes
// its messages.
#pragma once

#include <framework/idisposable.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace framework {

// One posted piece of work: pending, then running, then completed (possibly
// failed); or cancelled before it ran. It runs at most once.
class ITask : public IDisposable
{
public:
    // Returns when the task is completed or cancelled. The wait keeps the
    // calling thread's own message queue moving, so a thread may wait for a
    // task it posted to its own context.
    virtual void Wait() = 0;
    // Cancels a task that has not completed; a completed or already
    // cancelled task is left as it is.
    virtual void Cancel() = 0;
    virtual bool IsCancelled() = 0;
    virtual bool IsCompleted() = 0;
    // True when the task's function threw a standard exception (an empty
    // function counts as one).
    virtual bool HasError() = 0;
    // A copy of the exception the function threw, with its message text;
    // an empty error when HasError is false.
    virtual std::runtime_error GetError() = 0;
};

class ISyncContext : public IDisposable
{
public:
    using Function = std::function<void()>;
    using Predicate = std::function<bool()>;

    // Thread-safe. Queues `task` to run on the context's thread when that
    // thread next processes its messages, and answers its handle, which the
    // caller may drop without waiting. Tasks of one context run in the
    // order they were posted.
    virtual boost::shared_ptr<ITask> Post(const Function& task) = 0;
    // Runs on the calling thread: tests `predicate` and, until it holds,
    // processes one message of the calling thread's queue every 50 ms.
    // `timeoutMs` 0 waits without limit (at most 2147483). True when the
    // predicate held, false when the time ran out. An empty predicate
    // throws std::bad_function_call.
    virtual bool Wait(const Predicate& predicate, uint32_t timeoutMs) = 0;
    // Takes at most one message of the calling thread's queue and
    // dispatches it: the dispatch's result, or 0 when none was waiting.
    virtual intptr_t ProcessMessage() = 0;
};

// The GUI thread's context: empty before the GUI part has started and after
// it was freed. Safe to call from any thread.
boost::shared_ptr<ISyncContext> GetGuiSyncContext();

// Installs the GUI thread's context (empty: none); the GUI start-up calls it
// on the GUI thread and the teardown empties it. Answers the context that
// was installed before.
boost::shared_ptr<ISyncContext> SetGuiSyncContext(const boost::shared_ptr<ISyncContext>& context);

} // namespace framework
