// The VM state list service as the page sees it, with every answer
// scripted, for the page's tests and benchmarks: a pass ends on a worker
// thread of its own, which sets the state and signals it, as the real
// service's worker does.
#pragma once

#include <services/vmlist/ivmstatelistservice.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace testsupport {

// What the service answers to a list asked for while no pass is complete.
inline const pyx::result_t kNotComplete = static_cast<pyx::result_t>(0x8000006Au);

// The service as the page sees it, with every answer scripted; a pass ends
// on a worker thread of its own, which sets the state and signals it.
class StandInService final : public services::IVmStateListService
{
public:
    pyx::result_t GetVmStateList(services::VmStateList& out) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++listCalls;
        if (refuseNextList) {
            refuseNextList = false;
            state = Requesting;
        }
        if (state != RequestIsCompleted)
            return kNotComplete;
        out = list;
        return 0;
    }
    pyx::result_t RequestVmStateListAsynk() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++requests;
        if (requestAnswer >= 0)
            state = Requesting;
        return requestAnswer;
    }
    void Stop() override { ++stops; }
    StateType GetState() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return state;
    }
    StateChangedSignal& GetStateChangedSignal() override { return signal; }

    void Set(StateType value, services::VmStateList rows = {})
    {
        std::lock_guard<std::mutex> lock(mutex);
        state = value;
        if (value == RequestIsCompleted)
            list = std::move(rows);
    }
    // A pass that ends with `value` on a worker thread.
    void Finish(StateType value, services::VmStateList rows = {})
    {
        std::thread worker([&] {
            Set(value, std::move(rows));
            signal(value);
        });
        worker.join();
    }

    std::mutex mutex;
    StateType state = Undefined;
    services::VmStateList list;
    pyx::result_t requestAnswer = 0;
    // A new request begins inside the next GetVmStateList, after the page
    // has read the state.
    bool refuseNextList = false;
    int listCalls = 0;
    int requests = 0;
    std::atomic<int> stops{0};
    StateChangedSignal signal;
};

} // namespace testsupport
