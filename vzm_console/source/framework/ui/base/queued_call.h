// A call handed from any thread to the thread of a QObject, as a queued
// QMetaObject::invokeMethod does: it runs there when that thread processes
// its events, and it is dropped, never run, when the object goes first.
//
// Qt's event queue orders the hand-over with its own lock, inside the Qt
// library where ThreadSanitizer cannot see it; the call travels in an event
// of our own (queued_call.cpp), which tells the sanitizer the ordering at
// its post, its run and its deletion (pyx/tsan_order.h), at the event's own
// address: code that reads posted events before their receiver (an
// application's event filter) acquires there too. What the posting thread
// did before the post is seen as done before the call; what either thread
// does after the post is checked as usual.
#pragma once

#include <QObject>
#include <QThread>

#include <functional>
#include <utility>

namespace framework {
namespace ui {

// Posts `function` to run on the thread of `target`.
void PostQueuedCall(QObject* target, std::function<void()> function);

// Runs `function` at once when the calling thread is that of `target`,
// otherwise as PostQueuedCall does.
template <typename Function> void CallOnThreadOf(QObject* target, Function function)
{
    if (QThread::currentThread() == target->thread())
        function();
    else
        PostQueuedCall(target, std::move(function));
}

} // namespace ui
} // namespace framework
