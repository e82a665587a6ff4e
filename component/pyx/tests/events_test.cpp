#include <pyx/events.h>

#include "test_module/test_module_interfaces.h"

#include <pyx/objclient.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using pyx_test_module::ITestEvents;
using pyx_test_module::ITestEventsSubscription;
using testsupport::CountingAllocator;
using testsupport::FakeLocator;
using testsupport::RecordingTracer;

class TestDispatcher : public pyx::EventDispatcher<ITestEventsSubscription, ITestEvents>
{
public:
    using EventDispatcher::EventDispatcher;
    pyx::result_t OnText(const pyx::types::string8_t& text) override
    {
        return Notify(&ITestEvents::OnText, text);
    }
    pyx::result_t OnNumber(int32_t value) override { return Notify(&ITestEvents::OnNumber, value); }
};
using DispatcherObject = pyx::Object<TestDispatcher, pyx::LocatorObjectFactory>;

// A sink that writes "name:value" into a shared log and may run an action
// from inside the notification.
class LogSink final : public ITestEvents
{
public:
    LogSink(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name))
    {
    }

    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    pyx::result_t QueryInterface(pyx::iid_t, void**) override
    {
        return pyx::eInterfaceNotSupported;
    }
    pyx::result_t OnText(const pyx::types::string8_t& text) override
    {
        lastText = &text;
        m_log->push_back(m_name + ":text");
        return pyx::eUnexpected; // ignored by the dispatcher
    }
    pyx::result_t OnNumber(int32_t value) override
    {
        m_log->push_back(m_name + ":" + std::to_string(value));
        if (action) {
            auto run = action;
            if (once)
                action = nullptr;
            run();
        }
        return pyx::eUnexpected;
    }

    std::function<void()> action;
    bool once = true;
    std::atomic<uint32_t> refs{1}; // released from notifying threads too
    const pyx::types::string8_t* lastText = nullptr;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class EventDispatcherTest : public ::testing::Test
{
protected:
    EventDispatcherTest() : a(&log, "a"), b(&log, "b"), c(&log, "c")
    {
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
        DispatcherObject* object = nullptr;
        EXPECT_EQ(DispatcherObject::CreateObject(&locator, &object), pyx::sOK);
        dispatcher.Attach(object);
        events = dispatcher.get();
        subscription = dispatcher.get();
    }
    ~EventDispatcherTest() override
    {
        dispatcher.reset();
        events = nullptr;
        subscription = nullptr;
    }

    std::vector<std::string> Notify(int32_t value)
    {
        log.clear();
        EXPECT_EQ(events->OnNumber(value), pyx::sOK);
        return log;
    }

    CountingAllocator allocator;
    RecordingTracer tracer;
    FakeLocator locator;
    std::vector<std::string> log;
    LogSink a, b, c;
    pyx::objptr_t<DispatcherObject> dispatcher;
    ITestEvents* events = nullptr;
    ITestEventsSubscription* subscription = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(EventDispatcherTest, AnswersEventsFirstThenSubscription)
{
    void* byZero = nullptr;
    void* bySubscription = nullptr;
    ASSERT_EQ(dispatcher->QueryInterface(0, &byZero), pyx::sOK);
    ASSERT_EQ(dispatcher->QueryInterface(ITestEventsSubscription::IID, &bySubscription), pyx::sOK);
    EXPECT_EQ(byZero, static_cast<void*>(events));
    EXPECT_EQ(bySubscription, static_cast<void*>(subscription));
    events->Release();
    subscription->Release();
}

TEST_F(EventDispatcherTest, SubscribeAndUnsubscribeResults)
{
    EXPECT_EQ(Notify(1), Log{});
    EXPECT_EQ(subscription->Unsubscribe(&a), pyx::eNotFound);
    EXPECT_EQ(subscription->Subscribe(nullptr), pyx::eInvalidArgument);
    EXPECT_EQ(Notify(1), Log{}); // the refused null sink is not notified

    ASSERT_EQ(subscription->Subscribe(&a), pyx::sOK);
    ASSERT_EQ(subscription->Subscribe(&b), pyx::sOK);
    ASSERT_EQ(subscription->Subscribe(&c), pyx::sOK);
    EXPECT_EQ(a.refs, 2u);
    EXPECT_EQ(Notify(7), (Log{"a:7", "b:7", "c:7"}));

    ASSERT_EQ(subscription->Unsubscribe(&b), pyx::sOK);
    EXPECT_EQ(b.refs, 1u);
    EXPECT_EQ(Notify(8), (Log{"a:8", "c:8"}));
}

TEST_F(EventDispatcherTest, DuplicatesReceiveEachNotificationPerEntry)
{
    ASSERT_EQ(subscription->Subscribe(&a), pyx::sOK);
    ASSERT_EQ(subscription->Subscribe(&b), pyx::sOK);
    ASSERT_EQ(subscription->Subscribe(&a), pyx::sOK);
    EXPECT_EQ(Notify(1), (Log{"a:1", "b:1", "a:1"}));
    ASSERT_EQ(subscription->Unsubscribe(&a), pyx::sOK); // the first entry
    EXPECT_EQ(Notify(2), (Log{"b:2", "a:2"}));
    EXPECT_EQ(a.refs, 2u);
}

TEST_F(EventDispatcherTest, ArgumentsArePassedByTheSameReference)
{
    ASSERT_EQ(subscription->Subscribe(&a), pyx::sOK);
    ASSERT_EQ(subscription->Subscribe(&b), pyx::sOK);
    const pyx::types::string8_t text("payload");
    EXPECT_EQ(events->OnText(text), pyx::sOK); // the sinks' failures are ignored
    EXPECT_EQ(a.lastText, &text);
    EXPECT_EQ(b.lastText, &text);
}

TEST_F(EventDispatcherTest, SinkUnsubscribingItselfStillLetsLaterSinksRun)
{
    ASSERT_EQ(subscription->Subscribe(&a), pyx::sOK);
    ASSERT_EQ(subscription->Subscribe(&b), pyx::sOK);
    ASSERT_EQ(subscription->Subscribe(&c), pyx::sOK);
    // b removes itself and c, which comes later in the running snapshot.
    b.action = [this] {
        EXPECT_EQ(subscription->Unsubscribe(&b), pyx::sOK);
        EXPECT_EQ(subscription->Unsubscribe(&c), pyx::sOK);
    };
    EXPECT_EQ(Notify(1), (Log{"a:1", "b:1", "c:1"}));
    EXPECT_EQ(Notify(2), (Log{"a:2"}));
    // The snapshot's references went with it.
    EXPECT_EQ(b.refs, 1u);
    EXPECT_EQ(c.refs, 1u);
}

TEST_F(EventDispatcherTest, SinkSubscribedDuringANotificationGetsOnlyTheNext)
{
    ASSERT_EQ(subscription->Subscribe(&a), pyx::sOK);
    a.action = [this] { EXPECT_EQ(subscription->Subscribe(&b), pyx::sOK); };
    EXPECT_EQ(Notify(1), (Log{"a:1"}));
    EXPECT_EQ(Notify(2), (Log{"a:2", "b:2"}));
}

TEST_F(EventDispatcherTest, NoLockIsHeldWhileASinkRuns)
{
    ASSERT_EQ(subscription->Subscribe(&a), pyx::sOK);
    // From inside the notification another thread subscribes, unsubscribes
    // and notifies; with the lock held it would wait forever.
    std::vector<std::string> otherLog;
    LogSink other(&otherLog, "other");
    a.action = [&] {
        auto done = std::async(std::launch::async, [&] {
            EXPECT_EQ(subscription->Subscribe(&other), pyx::sOK);
            EXPECT_EQ(events->OnNumber(99), pyx::sOK);
            EXPECT_EQ(subscription->Unsubscribe(&other), pyx::sOK);
        });
        EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    };
    EXPECT_EQ(Notify(1), (Log{"a:1", "a:99"}));
    EXPECT_EQ(otherLog, (Log{"other:99"}));
    EXPECT_EQ(other.refs, 1u);
}

TEST_F(EventDispatcherTest, DestroyingTheDispatcherReleasesItsSinks)
{
    ASSERT_EQ(subscription->Subscribe(&a), pyx::sOK);
    ASSERT_EQ(subscription->Subscribe(&a), pyx::sOK);
    ASSERT_EQ(a.refs, 3u);
    dispatcher.reset();
    EXPECT_EQ(a.refs, 1u);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

TEST_F(EventDispatcherTest, ConcurrentSubscribersAndNotifiersKeepTheCounts)
{
    std::vector<std::string> logs[4];
    std::vector<std::unique_ptr<LogSink>> sinks;
    for (auto& sinkLog : logs)
        sinks.push_back(std::make_unique<LogSink>(&sinkLog, "s"));
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (auto& sink : sinks)
        threads.emplace_back([&, s = sink.get()] {
            for (int i = 0; i < 2000; ++i) {
                EXPECT_EQ(subscription->Subscribe(s), pyx::sOK);
                EXPECT_EQ(subscription->Unsubscribe(s), pyx::sOK);
            }
        });
    // A notifier whose sinks do nothing but count; the logs are per sink.
    std::thread notifier([&] {
        while (!stop.load())
            events->OnText(pyx::types::string8_t());
    });
    for (auto& thread : threads)
        thread.join();
    stop = true;
    notifier.join();
    for (auto& sink : sinks)
        EXPECT_EQ(sink->refs, 1u);
}

// ---------------------------------------------------------------------------
// Subscribers

// A second events interface with its subscription.
class IOtherEvents : public pyx::IEvents
{
public:
    static constexpr pyx::iid_t IID = 0x0E7E0001u;
    virtual pyx::result_t OnOther(int32_t value) = 0;

protected:
    ~IOtherEvents() = default;
};

class IOtherEventsSubscription : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x0E7E0002u;
    virtual pyx::result_t Subscribe(IOtherEvents* sink) = 0;
    virtual pyx::result_t Unsubscribe(IOtherEvents* sink) = 0;

protected:
    ~IOtherEventsSubscription() = default;
};

class OtherDispatcher : public pyx::EventDispatcher<IOtherEventsSubscription, IOtherEvents>
{
public:
    using EventDispatcher::EventDispatcher;
    pyx::result_t OnOther(int32_t value) override { return Notify(&IOtherEvents::OnOther, value); }
};

} // namespace

template <> struct pyx::InterfaceDelegator<ITestEvents>
{
    template <class Root> class Impl : public Root
    {
    public:
        using Root::Root;
        pyx::result_t OnText(const pyx::types::string8_t& text) override
        {
            return this->Forward(&ITestEvents::OnText, text);
        }
        pyx::result_t OnNumber(int32_t value) override
        {
            return this->Forward(&ITestEvents::OnNumber, value);
        }
    };
};

template <> struct pyx::InterfaceDelegator<IOtherEvents>
{
    template <class Root> class Impl : public Root
    {
    public:
        using Root::Root;
        pyx::result_t OnOther(int32_t value) override
        {
            return this->Forward(&IOtherEvents::OnOther, value);
        }
    };
};

namespace {

struct ListenerState
{
    bool destroyed = false;
    std::vector<std::string> received;
    const pyx::types::string8_t* lastText = nullptr;
};

// Listens to both dispatchers through its subscriber part.
class Listener
    : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
      public ITestEvents,
      public IOtherEvents,
      public pyx::EventSubscriber<Listener, ITestEventsSubscription, IOtherEventsSubscription>
{
public:
    using Interfaces = pyx::InterfaceList<ITestEvents, IOtherEvents>;

    explicit Listener(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}
    ~Listener() { state->destroyed = true; }

    pyx::result_t OnText(const pyx::types::string8_t& text) override
    {
        state->lastText = &text;
        state->received.push_back("text");
        return 0x1234;
    }
    pyx::result_t OnNumber(int32_t value) override
    {
        state->received.push_back("number:" + std::to_string(value));
        return value;
    }
    pyx::result_t OnOther(int32_t value) override
    {
        state->received.push_back("other:" + std::to_string(value));
        return pyx::sOK;
    }

    static ListenerState* state;
};
ListenerState* Listener::state = nullptr;
using ListenerObject = pyx::Object<Listener, pyx::LocatorObjectFactory>;

// Subscribes in its final construction step, failing the creation when a
// subscription fails.
class SelfSubscribingListener : public Listener
{
public:
    using Listener::Listener;
    pyx::result_t FinalConstruct()
    {
        SetSubscriberLink();
        return SubscribeAll(GetServiceLocator());
    }
};
using SelfSubscribingObject = pyx::Object<SelfSubscribingListener, pyx::LocatorObjectFactory>;

// A subscription that refuses to subscribe or to unsubscribe on demand.
class RefusingSubscription final : public IOtherEventsSubscription
{
public:
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    pyx::result_t QueryInterface(pyx::iid_t, void**) override
    {
        return pyx::eInterfaceNotSupported;
    }
    pyx::result_t Subscribe(IOtherEvents* sink) override
    {
        if (subscribeResult != pyx::sOK)
            return subscribeResult;
        sink->AddRef();
        held = sink;
        return pyx::sOK;
    }
    pyx::result_t Unsubscribe(IOtherEvents*) override { return unsubscribeResult; }

    uint32_t refs = 1;
    pyx::result_t subscribeResult = pyx::sOK;
    pyx::result_t unsubscribeResult = pyx::sOK;
    IOtherEvents* held = nullptr;
};

class EventSubscriberTest : public ::testing::Test
{
protected:
    EventSubscriberTest()
    {
        Listener::state = &state;
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
        DispatcherObject* test = nullptr;
        pyx::Object<OtherDispatcher, pyx::LocatorObjectFactory>* other = nullptr;
        EXPECT_EQ(DispatcherObject::CreateObject(&locator, &test), pyx::sOK);
        EXPECT_EQ((pyx::Object<OtherDispatcher, pyx::LocatorObjectFactory>::CreateObject(&locator,
                                                                                         &other)),
                  pyx::sOK);
        testDispatcher.Attach(test);
        otherDispatcher.Attach(other);
    }
    ~EventSubscriberTest() override { Listener::state = nullptr; }

    void ServeBoth()
    {
        locator.Serve(ITestEventsSubscription::IID,
                      static_cast<ITestEventsSubscription*>(testDispatcher.get()));
        locator.Serve(IOtherEventsSubscription::IID,
                      static_cast<IOtherEventsSubscription*>(otherDispatcher.get()));
    }

    // A listener with one outside reference, linked.
    ListenerObject* CreateLinked()
    {
        ListenerObject* listener = nullptr;
        EXPECT_EQ(ListenerObject::CreateObject(&locator, &listener), pyx::sOK);
        listener->SetSubscriberLink();
        return listener;
    }

    ListenerState state;
    RefusingSubscription refusing;
    CountingAllocator allocator;
    RecordingTracer tracer;
    FakeLocator locator;
    pyx::objptr_t<DispatcherObject> testDispatcher;
    pyx::objptr_t<pyx::Object<OtherDispatcher, pyx::LocatorObjectFactory>> otherDispatcher;
};

TEST_F(EventSubscriberTest, FailedFirstLookupThenLastReleaseDestroys)
{
    ListenerObject* listener = CreateLinked();
    EXPECT_EQ(listener->SubscribeAll(&locator), pyx::eInterfaceNotSupported);
    EXPECT_EQ(listener->Release(), 0u);
    EXPECT_TRUE(state.destroyed);
    EXPECT_EQ(allocator.LiveBlocks(), 2u); // the two dispatchers only
}

TEST_F(EventSubscriberTest, FailedSubscriptionInFinalConstructFailsTheCreation)
{
    locator.Serve(ITestEventsSubscription::IID,
                  static_cast<ITestEventsSubscription*>(testDispatcher.get()));
    SelfSubscribingObject* untouched = nullptr;
    EXPECT_EQ(SelfSubscribingObject::CreateObject(&locator, &untouched),
              pyx::eInterfaceNotSupported);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_TRUE(state.destroyed);
    EXPECT_EQ(testDispatcher->OnNumber(1), pyx::sOK);
    EXPECT_TRUE(state.received.empty());

    ServeBoth();
    state.destroyed = false;
    SelfSubscribingObject* listener = nullptr;
    ASSERT_EQ(SelfSubscribingObject::CreateObject(&locator, &listener), pyx::sOK);
    EXPECT_EQ(otherDispatcher->OnOther(2), pyx::sOK);
    EXPECT_EQ(state.received, (std::vector<std::string>{"other:2"}));
    EXPECT_EQ(listener->Release(), 0u);
    EXPECT_TRUE(state.destroyed);
}

TEST_F(EventSubscriberTest, LinkIsCountedByAddRefButNotReportedByRelease)
{
    ListenerObject* listener = CreateLinked();
    EXPECT_EQ(listener->AddRef(), 3u);
    EXPECT_EQ(listener->Release(), 1u);
    EXPECT_EQ(listener->Release(), 0u);
    EXPECT_TRUE(state.destroyed);
}

TEST_F(EventSubscriberTest, SubscribedListenerDiesWithItsLastOutsideReference)
{
    ServeBoth();
    ListenerObject* listener = CreateLinked();
    ASSERT_EQ(listener->SubscribeAll(&locator), pyx::sOK);

    EXPECT_EQ(testDispatcher->OnNumber(5), pyx::sOK);
    EXPECT_EQ(otherDispatcher->OnOther(6), pyx::sOK);
    EXPECT_EQ(state.received, (std::vector<std::string>{"number:5", "other:6"}));

    // The sources hold sinks, not the listener: its count is the creator's.
    EXPECT_EQ(listener->Release(), 0u);
    EXPECT_TRUE(state.destroyed);
    state.received.clear();
    EXPECT_EQ(testDispatcher->OnNumber(7), pyx::sOK);
    EXPECT_TRUE(state.received.empty());
    EXPECT_EQ(allocator.LiveBlocks(), 2u);
}

TEST_F(EventSubscriberTest, SinkForwardsArgumentsAndResultToTheListener)
{
    ServeBoth();
    ListenerObject* listener = CreateLinked();
    ASSERT_EQ(listener->SubscribeAll(&locator), pyx::sOK);

    ITestEvents* sink = listener->SubscriberSink<ITestEventsSubscription>();
    ASSERT_NE(static_cast<void*>(sink), static_cast<void*>(static_cast<ITestEvents*>(listener)));
    EXPECT_EQ(sink->OnNumber(41), 41);
    const pyx::types::string8_t text("same");
    EXPECT_EQ(sink->OnText(text), 0x1234);
    EXPECT_EQ(state.lastText, &text);

    // The part answers its events interfaces with its sinks.
    void* other = nullptr;
    ASSERT_EQ(sink->QueryInterface(IOtherEvents::IID, &other), pyx::sOK);
    EXPECT_EQ(other, listener->SubscriberSink<IOtherEventsSubscription>());
    static_cast<IOtherEvents*>(other)->Release();
    void* untouched = &other;
    EXPECT_EQ(sink->QueryInterface(0x0BADF00Du, &untouched), pyx::eInterfaceNotSupported);
    EXPECT_EQ(untouched, &other);

    listener->Release();
    EXPECT_TRUE(state.destroyed);
}

TEST_F(EventSubscriberTest, FailedSecondSubscribeCancelsTheFirst)
{
    refusing.subscribeResult = pyx::eAccessDenied;
    locator.Serve(ITestEventsSubscription::IID,
                  static_cast<ITestEventsSubscription*>(testDispatcher.get()));
    locator.Serve(IOtherEventsSubscription::IID, &refusing);

    ListenerObject* listener = CreateLinked();
    EXPECT_EQ(listener->SubscribeAll(&locator), pyx::eAccessDenied);
    EXPECT_EQ(testDispatcher->OnNumber(1), pyx::sOK);
    EXPECT_TRUE(state.received.empty()); // the first subscription was cancelled
    EXPECT_EQ(refusing.refs, 2u);        // only the locator's
    EXPECT_EQ(listener->Release(), 0u);
    EXPECT_TRUE(state.destroyed);
}

TEST_F(EventSubscriberTest, SourceThatKeepsItsSinkKeepsTheListenerAlive)
{
    refusing.unsubscribeResult = pyx::eAccessDenied;
    locator.Serve(ITestEventsSubscription::IID,
                  static_cast<ITestEventsSubscription*>(testDispatcher.get()));
    locator.Serve(IOtherEventsSubscription::IID, &refusing);
    ListenerObject* listener = CreateLinked();
    ASSERT_EQ(listener->SubscribeAll(&locator), pyx::sOK);
    ASSERT_NE(refusing.held, nullptr);

    // Nothing is cancelled when every source refuses: cancel the one that
    // would accept first, then let the last outside reference go.
    ASSERT_EQ(listener->CancelSubscription<ITestEventsSubscription>(), pyx::sOK);
    EXPECT_EQ(listener->CancelSubscription<ITestEventsSubscription>(), pyx::sFalse);
    EXPECT_EQ(listener->Release(), 0u);

    // The refusing source still holds a sink that lives inside the listener.
    EXPECT_FALSE(state.destroyed);
    EXPECT_EQ(refusing.held->OnOther(3), pyx::sOK);
    EXPECT_EQ(state.received, (std::vector<std::string>{"other:3"}));
    refusing.held->Release();
    EXPECT_TRUE(state.destroyed);
    EXPECT_EQ(allocator.LiveBlocks(), 2u);
}

} // namespace
