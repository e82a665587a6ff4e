// The Intaro service's two threads: the load thread that runs one load at a
// time, and the thread that cancels the facade for a stop while the load
// thread still waits on it.
#pragma once

#include <services/intaro/intaro_trace.h>

#include <pyx/thread.h>

#include <functional>
#include <memory>

namespace services {
namespace intaro {

class LoadThread
{
public:
    explicit LoadThread(IntaroTrace trace) : m_trace(trace) {}

    // Runs `body` on a new load thread; the thread's start result. Join the
    // previous one first.
    pyx::result_t Start(std::function<int()> body);
    // Waits for the load thread to end, if one was started, processing the
    // calling thread's messages meanwhile: the load may be waiting for work
    // it handed to the GUI thread.
    void Join();
    // Runs `cancel` on the cancel thread. When an earlier cancel still runs
    // after 10 ms more, or the thread does not start, that is traced and
    // nothing else happens.
    void StartCancel(std::function<int()> cancel);
    // Waits for both threads.
    void Finish();

private:
    const IntaroTrace m_trace;
    std::unique_ptr<pyx::Thread> m_load;
    std::unique_ptr<pyx::Thread> m_cancel;
};

} // namespace intaro
} // namespace services
