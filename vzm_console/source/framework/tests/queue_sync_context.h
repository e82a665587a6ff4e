// A synchronisation context for tests: posted tasks wait in a queue until
// the test drains it on the context's thread (the thread that created it,
// standing in for the GUI thread).
#pragma once

#include "framework/sync_context.h"

#include <boost/make_shared.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vzm_test {

class QueueSyncContext;

class QueueTask final : public framework::ITask
{
public:
    explicit QueueTask(framework::ISyncContext::Function function, std::thread::id owner)
        : m_function(std::move(function)), m_owner(owner)
    {
    }

    // Runs the function unless cancelled; marks the task completed.
    void Run()
    {
        if (!IsCancelled()) {
            try {
                if (!m_function)
                    throw std::bad_function_call();
                m_function();
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_failed = true;
                m_error = std::runtime_error(e.what());
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_completed = true;
        m_changed.notify_all();
    }

    // On the owner thread the queue is drained while waiting, as the real
    // context dispatches the caller's own messages.
    void Wait() override;

    void Cancel() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_completed || m_cancelled)
            return;
        m_cancelled = true;
        m_changed.notify_all();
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

    void SetContext(QueueSyncContext* context) { m_context = context; }

private:
    framework::ISyncContext::Function m_function;
    std::thread::id m_owner;
    QueueSyncContext* m_context = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_cancelled = false;
    bool m_completed = false;
    bool m_failed = false;
    std::runtime_error m_error{""};
};

class QueueSyncContext final : public framework::ISyncContext
{
public:
    QueueSyncContext() : m_owner(std::this_thread::get_id()) {}
    // Pending tasks are cancelled, so that their waiters return.
    ~QueueSyncContext() override { CancelPending(); }

    // Cancels every task still queued, as the context's end does, for a
    // test whose waiters keep the context itself alive.
    void CancelPending()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& task : m_queue)
            task->Cancel();
    }

    boost::shared_ptr<framework::ITask> Post(const Function& function) override
    {
        auto task = boost::make_shared<QueueTask>(function, m_owner);
        task->SetContext(this);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(task);
        ++m_posted;
        m_changed.notify_all();
        return task;
    }

    bool Wait(const Predicate& predicate, uint32_t timeoutMs) override
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (!predicate)
                throw std::bad_function_call();
            if (predicate())
                return true;
            if (timeoutMs != 0 && std::chrono::steady_clock::now() > deadline)
                return false;
            ProcessMessage();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    intptr_t ProcessMessage() override { return RunOne() ? 1 : 0; }

    // Runs the oldest pending task on the calling thread; false when none.
    bool RunOne()
    {
        boost::shared_ptr<QueueTask> task;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queue.empty())
                return false;
            task = m_queue.front();
            m_queue.pop_front();
        }
        task->Run();
        return true;
    }
    // Runs every pending task, also those posted while draining; answers
    // how many ran.
    size_t RunAll()
    {
        size_t count = 0;
        while (RunOne())
            ++count;
        return count;
    }
    // Waits up to `timeout` until at least `count` tasks were posted in all.
    bool WaitForPosted(size_t count, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_posted >= count; });
    }
    size_t Pending() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue.size();
    }
    size_t Posted() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_posted;
    }
    std::thread::id Owner() const { return m_owner; }

private:
    const std::thread::id m_owner;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<boost::shared_ptr<QueueTask>> m_queue;
    size_t m_posted = 0;
};

inline void QueueTask::Wait()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_completed || m_cancelled)
                return;
            if (std::this_thread::get_id() != m_owner) {
                m_changed.wait_for(lock, std::chrono::milliseconds(50));
                continue;
            }
        }
        if (!m_context || !m_context->RunOne())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Installs a fresh queue context as the GUI context for one scope and puts
// the previous one back afterwards.
class ScopedGuiContext
{
public:
    ScopedGuiContext()
        : m_context(boost::make_shared<QueueSyncContext>()),
          m_previous(framework::SetGuiSyncContext(m_context))
    {
    }
    ScopedGuiContext(const ScopedGuiContext&) = delete;
    ScopedGuiContext& operator=(const ScopedGuiContext&) = delete;
    ~ScopedGuiContext() { framework::SetGuiSyncContext(m_previous); }

    QueueSyncContext& operator*() const { return *m_context; }
    QueueSyncContext* operator->() const { return m_context.get(); }
    const boost::shared_ptr<QueueSyncContext>& Get() const { return m_context; }

private:
    boost::shared_ptr<QueueSyncContext> m_context;
    boost::shared_ptr<framework::ISyncContext> m_previous;
};

} // namespace vzm_test
