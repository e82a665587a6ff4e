// Waiting for a state that another thread brings about, for tests that have
// no event loop to wait in.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// Asks `ready` every millisecond until it holds or `timeout` has passed;
// its last answer.
inline bool WaitUntil(const std::function<bool()>& ready,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return ready();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace testsupport
