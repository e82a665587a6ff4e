// The service's threads together: requests, stops and getters while passes
// run, listeners that come and go while the worker emits, and a listener
// that lets go of the last share inside the signal. Also built with
// ThreadSanitizer (tests/tsan).
#include "vmstatelist_fixture.h"

#include <atomic>
#include <memory>
#include <thread>

namespace {

using namespace vmstatelisttest;

// Advances the clock by a pause now and then, so that passes follow each
// other as fast as they run, until the object goes.
class Repeater
{
public:
    explicit Repeater(ManualClock& clock)
        : m_thread([this, &clock] {
              while (!m_done) {
                  clock.Advance(300000);
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          })
    {
    }
    ~Repeater()
    {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// The service's current count of references to the server views.
long References(VDSTD::VDBaseQI& object)
{
    object.AddRef();
    return object.Release();
}

TEST_F(VmStateListTest, RequestsStopsAndGettersWhilePassesRun)
{
    SetRecords(PlainRecords(1200));
    auto service = MakeService();
    std::atomic<bool> done{false};
    std::atomic<uint32_t> lists{0};
    std::atomic<uint32_t> partial{0};
    std::atomic<uint32_t> badStates{0};
    std::thread getters([&] {
        while (!done) {
            const auto state = service->GetState();
            if (state < IVmStateListService::Requesting || state > kCompleted)
                ++badStates;
            services::VmStateList list;
            if (service->GetVmStateList(list) == 0) {
                ++lists;
                if (list.size() != 1200)
                    ++partial;
            }
        }
    });
    {
        Repeater repeater(*clock);
        // Some passes end, others are cut short by the next request or a stop.
        for (int i = 0; i < 40; ++i) {
            EXPECT_EQ(service->RequestVmStateListAsynk(), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * (i % 4)));
            if (i % 7 == 0)
                service->Stop();
        }
    }
    // A last request whose pass ends, with no further pass to cut.
    EXPECT_EQ(service->RequestVmStateListAsynk(), 0);
    EXPECT_TRUE(clock->WaitUntilWaiting());
    testsupport::WaitUntil([&] { return lists.load() > 0; });
    done = true;
    getters.join();
    EXPECT_EQ(badStates.load(), 0u);
    EXPECT_EQ(partial.load(), 0u);
    EXPECT_GT(lists.load(), 0u);
    service->Stop();
    EXPECT_EQ(ListOf(*service).size(), 1200u);
}

TEST_F(VmStateListTest, ListenersComeAndGoWhileTheWorkerEmits)
{
    SetRecords(PlainRecords(2));
    auto service = MakeService();
    std::atomic<uint32_t> heard{0};
    {
        Repeater repeater(*clock);
        // At least 2000 listeners, and more until one has heard the worker,
        // whose passes a busy machine may start late (for a minute at most).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (int i = 0;
             i < 2000 || (heard.load() == 0 && std::chrono::steady_clock::now() < deadline); ++i) {
            boost::signals2::scoped_connection connection(service->GetStateChangedSignal().connect(
                [&heard](IVmStateListService::StateType) { ++heard; }));
            if (i % 100 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    service->Stop();
    EXPECT_GT(heard.load(), 0u);
    EXPECT_EQ(service->GetStateChangedSignal().num_slots(), 0u);
}

TEST_F(VmStateListTest, AListenerThatLetsGoOfTheLastShareEndsTheServiceOnItsWorker)
{
    SetRecords(PlainRecords(3));
    const long before = References(*views);
    views->ScriptChunk(0, VDSRV::ChunkOutcome::Hold);
    auto service = MakeService();
    ASSERT_TRUE(views->WaitHeld(5000));
    // The service's own reference, and its open reading's.
    EXPECT_EQ(References(*views), before + 2);

    // The listener holds the only share once the test has let go of its own.
    auto share = std::make_shared<boost::shared_ptr<IVmStateListService>>(service);
    std::atomic<bool> heard{false};
    std::thread::id listenerThread;
    service->GetStateChangedSignal().connect(
        [share, &heard, &listenerThread](IVmStateListService::StateType) {
            listenerThread = std::this_thread::get_id();
            share->reset();
            heard = true;
        });
    service.reset();
    views->ReleaseHeld();

    // The service goes once its worker has ended, without waiting for itself.
    testsupport::WaitUntil([&] { return References(*views) == before; });
    EXPECT_TRUE(heard.load());
    EXPECT_EQ(References(*views), before);
    EXPECT_NE(listenerThread, std::this_thread::get_id());
    EXPECT_GE(factory->StopCalls(), 1u);
    EXPECT_FALSE(clock->Waiting());
}

} // namespace
