// Answers the modal windows that a test's page opens, in order: each step
// waits for the window of its id to be the active modal widget, then runs.
// The next poll is armed before a step runs, so that a window the step
// opens from inside is answered too; the polls end with the object.
#pragma once

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace odtest {

class ModalAnswers
{
public:
    using Step = std::function<void(QWidget* window)>;
    void Expect(const std::string& windowId, Step step) { m_steps.push_back({windowId, step}); }
    // Polls on the event loop of the modal windows until every step ran.
    void Arm()
    {
        QTimer::singleShot(20, &m_polls, [this] { Poll(); });
    }
    // Every step ran to its end.
    bool Done() const { return m_steps.empty() && m_running == 0; }
    // The windows answered, in order.
    std::vector<std::string> seen;

private:
    void Poll()
    {
        if (m_steps.empty())
            return;
        QTimer::singleShot(20, &m_polls, [this] { Poll(); });
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == m_last ||
            modal->objectName().toStdString() != m_steps.front().first)
            return;
        m_last = modal;
        const auto step = m_steps.front();
        m_steps.pop_front();
        seen.push_back(step.first);
        ++m_running;
        step.second(modal);
        --m_running;
    }

    std::deque<std::pair<std::string, Step>> m_steps;
    // A window answered once; null once it is gone (a new window may take
    // its address).
    QPointer<QWidget> m_last;
    int m_running = 0;
    // The context of the pending poll: destroyed with the answers, it
    // cancels the poll.
    QObject m_polls;
};

} // namespace odtest
