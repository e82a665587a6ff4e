// A recorder of a service's state signal for the services' tests: the
// states it carried and the threads it fired on, with a bounded wait for
// the next ones. `Service` names its signal StateChangedSignal and what it
// carries StateType.
#pragma once

#include <boost/signals2/connection.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

template <class Service> class StateRecorder
{
public:
    using StateType = typename Service::StateType;

    explicit StateRecorder(typename Service::StateChangedSignal& signal)
        : m_connection(signal.connect([this](StateType state) {
              std::lock_guard<std::mutex> lock(m_mutex);
              m_states.push_back(state);
              m_threads.push_back(std::this_thread::get_id());
              m_changed.notify_all();
          }))
    {
    }
    // Waits for `count` states (up to a minute, which only a fault takes).
    bool Wait(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return m_states.size() >= count; });
    }
    std::vector<StateType> States()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_states;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<StateType> m_states;
    std::vector<std::thread::id> m_threads;
    boost::signals2::scoped_connection m_connection;
};

} // namespace testsupport
