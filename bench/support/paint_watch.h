// The first paint of a window, for the benchmarks that time a page up to
// the moment it is on the screen. GUI thread.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>

#include <chrono>

namespace benchsupport {

// The first paint of a widget named `name` or inside one.
class PaintWatch : public QObject
{
public:
    using Clock = std::chrono::steady_clock;

    explicit PaintWatch(const char* name) : m_name(QString::fromLatin1(name))
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    // Processes events until the paint came; false after five seconds.
    bool Wait()
    {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (!m_painted && Clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return m_painted;
    }
    Clock::time_point At() const { return m_at; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_painted && event->type() == QEvent::Paint)
            for (QObject* object = watched; object; object = object->parent())
                if (object->objectName() == m_name) {
                    m_painted = true;
                    m_at = Clock::now();
                    break;
                }
        return false;
    }

private:
    QString m_name;
    bool m_painted = false;
    Clock::time_point m_at;
};

} // namespace benchsupport
