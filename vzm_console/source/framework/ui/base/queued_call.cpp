#include "framework/ui/base/queued_call.h"

#include <pyx/tsan_order.h>

#include <QCoreApplication>
#include <QtCore/private/qobject_p.h>

namespace framework {
namespace ui {

namespace {

// A meta-call event, so that QObject::event runs it on the receiver's
// thread and Qt drops it with its receiver or that thread.
class QueuedCallEvent final : public QAbstractMetaCallEvent
{
public:
    explicit QueuedCallEvent(std::function<void()> function)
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
    std::function<void()> m_function;
};

} // namespace

void PostQueuedCall(QObject* target, std::function<void()> function)
{
    auto* event = new QueuedCallEvent(std::move(function));
    pyx::TsanRelease(event);
    QCoreApplication::postEvent(target, event);
}

} // namespace ui
} // namespace framework
