// A timer service for facade tests: forwards to the host's timer service
// and keeps the delay of every one-shot schedule, optionally refusing one.
#pragma once

#include <pyx_host/thread_services.h>

#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/results.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace facadetest {

class RecordingTimer final : public pyx::ITimerService
{
    // Stands in for a scheduled runnable so that overlapping runs show.
    class CountingRunnable final : public pyx::IRunnable
    {
    public:
        CountingRunnable(pyx::IRunnable* inner, RecordingTimer* owner)
            : m_inner(inner), m_owner(owner)
        {
        }
        uint32_t AddRef() override { return 2; }
        uint32_t Release() override { return 1; }
        pyx::result_t QueryInterface(pyx::iid_t, void**) override
        {
            return pyx::eInterfaceNotSupported;
        }
        pyx::result_t Run() override
        {
            const int now = ++m_owner->m_inside;
            int seen = m_owner->m_most.load();
            while (now > seen && !m_owner->m_most.compare_exchange_weak(seen, now)) {
            }
            const pyx::result_t result = m_inner->Run();
            --m_owner->m_inside;
            return result;
        }

    private:
        pyx::IRunnable* m_inner;
        RecordingTimer* m_owner;
    };

public:
    RecordingTimer()
    {
        pyx_host::TestableTimerService* timer = nullptr;
        pyx_host::CreateTimerService(&timer);
        m_timer.Attach(timer);
    }
    // Ends the host timer while the runnables still exist.
    void Stop() { m_timer.reset(); }

    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        *out = static_cast<ITimerService*>(this);
        AddRef();
        return pyx::sOK;
    }

    pyx::result_t ScheduleOnce(pyx::IRunnable* runnable, uint32_t delayMs) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_runnable = runnable;
            m_delays.push_back(delayMs);
            if (m_failAt && m_delays.size() == m_failAt) {
                m_changed.notify_all();
                return pyx::eInvalidState;
            }
        }
        // Runs wait for FireNow, except the first of each Construct.
        const pyx::result_t result =
            m_timer->ScheduleOnce(Wrap(runnable), delayMs == 0 ? 0 : 0x7FFFFFFF);
        m_changed.notify_all();
        return result;
    }
    pyx::result_t Reserved4() override { return pyx::eNotImplemented; }
    pyx::result_t Schedule(pyx::IRunnable* runnable, uint32_t periodMs) override
    {
        return m_timer->Schedule(Wrap(runnable), periodMs);
    }
    pyx::result_t Reserved6() override { return pyx::eNotImplemented; }
    pyx::result_t Unschedule(pyx::IRunnable* runnable) override
    {
        return m_timer->Unschedule(Wrap(runnable));
    }

    // Waits until `count` one-shot schedules were asked for.
    bool WaitForSchedules(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return m_delays.size() >= count; });
    }
    // Runs the pending schedule now and waits for the run's own schedule.
    bool RunNext()
    {
        size_t before;
        pyx::IRunnable* runnable;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            before = m_delays.size();
            runnable = m_runnable;
        }
        if (PYX_FAILED(m_timer->FireNow(Wrap(runnable))))
            return false;
        return WaitForSchedules(before + 1);
    }
    std::vector<uint32_t> Delays()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_delays;
    }
    // The most runs that were in progress at once.
    int MostAtOnce() const { return m_most.load(); }
    // The nth one-shot schedule (1 = the first) fails with 0x8000006A.
    void FailAt(size_t n) { m_failAt = n; }

private:
    CountingRunnable* Wrap(pyx::IRunnable* runnable)
    {
        std::lock_guard<std::mutex> lock(m_wrapMutex);
        auto& wrapper = m_wrappers[runnable];
        if (!wrapper)
            wrapper = std::make_unique<CountingRunnable>(runnable, this);
        return wrapper.get();
    }

    std::atomic<int> m_inside{0}, m_most{0};
    std::mutex m_wrapMutex;
    std::map<pyx::IRunnable*, std::unique_ptr<CountingRunnable>> m_wrappers;
    pyx::detail::RefCount m_refs;
    pyx::objptr_t<pyx_host::TestableTimerService> m_timer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint32_t> m_delays;
    pyx::IRunnable* m_runnable = nullptr;
    size_t m_failAt = 0;
};

} // namespace facadetest
