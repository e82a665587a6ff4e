/*
 * Supplies the service's times and its timed wait from the standard library, through one stateless
 * object.
 */
#include <services/vmlist/vmstatelist_clock.h>

#include <boost/make_shared.hpp>

#include <chrono>

namespace services {

namespace {

class SystemClock final : public IVmStateListClock
{
public:
    int64_t NowUtcSeconds() override
    {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    uint64_t SteadyMs() override
    {
        // The steady clock, so that setting the computer's date neither stretches nor cuts a
        // pause.
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
    void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, uint32_t ms,
                 const std::function<bool()>& stopped) override
    {
        // With a predicate the wait returns at once if `stopped` already holds, and it goes back
        // to waiting after a spurious wake-up.
        wake.wait_for(lock, std::chrono::milliseconds(ms), stopped);
    }
};

} // namespace

boost::shared_ptr<IVmStateListClock> SystemVmStateListClock()
{
    static const boost::shared_ptr<IVmStateListClock> clock = boost::make_shared<SystemClock>();
    return clock;
}

} // namespace services
