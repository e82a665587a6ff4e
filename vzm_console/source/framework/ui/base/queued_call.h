// A call handed from any thread to the thread of a QObject, as a queued
// QMetaObject::invokeMethod does: it runs there when that thread processes
// its events, and it is dropped, never run, when the object goes first.
//
// Qt's event queue orders the hand-over with its own lock, inside the Qt
// library where ThreadSanitizer cannot see it; the call is our own event,
// so that it tells the sanitizer the ordering at its post, its run and its
// deletion (pyx/tsan_order.h), at the event's own address: code that
// reads posted events before their receiver (an application's event filter)
// acquires there too. What the posting thread did before the post is seen
// as done before the call; what either thread does after the post is
// checked as usual.
#pragma once

#include <pyx/tsan_order.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QtCore/private/qobject_p.h>

#include <utility>

namespace framework {
namespace ui {

namespace detail {

template <typename Function> class QueuedCallEvent final : public QAbstractMetaCallEvent
{
public:
    explicit QueuedCallEvent(Function function)
        : QAbstractMetaCallEvent(nullptr, -1), m_function(std::move(function))
    {
    }
    // Deleted by Qt once run, or unrun with its object or its thread.
    ~QueuedCallEvent() override { pyx::TsanAcquire(this); }
    QueuedCallEvent(const QueuedCallEvent&) = delete;
    QueuedCallEvent& operator=(const QueuedCallEvent&) = delete;

    void placeMetaCall(QObject*) override
    {
        pyx::TsanAcquire(this);
        m_function();
    }

private:
    Function m_function;
};

} // namespace detail

// Posts `function` to run on the thread of `target`.
template <typename Function> void PostQueuedCall(QObject* target, Function function)
{
    auto* event = new detail::QueuedCallEvent<Function>(std::move(function));
    pyx::TsanRelease(event);
    QCoreApplication::postEvent(target, event);
}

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
