// Events: interfaces whose methods are notifications.
//
// A source calls a notification on a dispatcher, which forwards it to every
// sink that subscribed (EventDispatcher). A listener that must not be kept
// alive by its subscriptions hands the sources the sinks of an embedded
// subscriber part instead of itself (EventSubscriber).
//
// A subscription interface has two methods, Subscribe(sink) at slot 3 and
// Unsubscribe(sink) at slot 4, whose sink is a pointer to its events
// interface:
//     class IGreeterEvents : public pyx::IEvents
//     {
//     public:
//         static constexpr pyx::iid_t IID = 0x...u;
//         virtual pyx::result_t OnGreeted(const pyx::types::string8_t& name) = 0;
//     protected:
//         ~IGreeterEvents() = default;
//     };
//     class IGreeterEventsSubscription : public pyx::IObject
//     {
//     public:
//         static constexpr pyx::iid_t IID = 0x...u;
//         virtual pyx::result_t Subscribe(IGreeterEvents* sink) = 0;
//         virtual pyx::result_t Unsubscribe(IGreeterEvents* sink) = 0;
//     protected:
//         ~IGreeterEventsSubscription() = default;
//     };
#pragma once

#include <pyx/guarded.h>
#include <pyx/iservicelocator.h>
#include <pyx/objclient.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/results.h>
#include <pyx/vector.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

namespace pyx {

// The root of every events interface; adds nothing to IObject and is never
// asked for by id.
class IEvents : public IObject
{
protected:
    ~IEvents() = default;
};

namespace detail {

template <class T> struct NonDeduced
{
    using type = T;
};

// The events interface of a subscription interface, read from Subscribe.
template <class S, class E> E* SubscribedEventsOf(result_t (S::*)(E*));
template <class Subscription>
using SubscriptionEvents =
    std::remove_pointer_t<decltype(SubscribedEventsOf(&Subscription::Subscribe))>;

// The subscriber list of a dispatcher: a counted vector of sinks, each entry
// owning one reference. A list with count 1 is the dispatcher's alone and
// may change in place under the dispatcher's lock; a list with a higher
// count is a snapshot that a running notification reads and is never
// changed.
template <class Events> class EventSinkList
{
public:
    using Sinks = types::vector_t<Events*>;

    EventSinkList() = default;
    EventSinkList(const EventSinkList&) = delete;
    EventSinkList& operator=(const EventSinkList&) = delete;

    void AddRef() noexcept { m_count.Increment(); }
    // At 0 releases every sink in list order and frees the list.
    void Release() noexcept
    {
        if (m_count.Decrement() == 0)
            delete this;
    }
    bool IsShared() const noexcept { return m_count.Value() != 1; }

    Sinks& sinks() noexcept { return m_sinks; }
    const Sinks& sinks() const noexcept { return m_sinks; }

private:
    ~EventSinkList()
    {
        for (Events* sink : m_sinks)
            sink->Release();
    }

    detail::RefCount m_count;
    Sinks m_sinks;
};

} // namespace detail

// The dispatcher of one events interface: answers Events (interface id 0)
// and Subscription, and forwards every notification to the sinks subscribed
// at the moment it starts, in subscription order, outside any lock.
// Subscribing or unsubscribing during a notification makes a new list; the
// running notification finishes over its snapshot.
//
// A dispatcher class implements each notification of Events with Notify:
//     class GreeterEventsDispatcher
//         : public pyx::EventDispatcher<IGreeterEventsSubscription, IGreeterEvents>
//     {
//     public:
//         using EventDispatcher::EventDispatcher;
//         pyx::result_t OnGreeted(const pyx::types::string8_t& name) override
//         {
//             return Notify(&IGreeterEvents::OnGreeted, name);
//         }
//     };
// and is created as pyx::Object<GreeterEventsDispatcher, pyx::LocatorObjectFactory>.
template <class Subscription, class Events, class S = StandardServiceStrategy>
class EventDispatcher : public ObjectRootEx<S>, public Events, public Subscription
{
    static_assert(std::is_same<detail::SubscriptionEvents<Subscription>, Events>::value,
                  "Subscription's sinks are Events");

public:
    using Interfaces = InterfaceList<Events, Subscription>;

    EventDispatcher() : m_list(new List) {}
    explicit EventDispatcher(IServiceLocator* locator) : ObjectRootEx<S>(locator), m_list(new List)
    {
    }
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    // Releases the list, and with it every sink no running notification
    // still holds.
    ~EventDispatcher() { m_list->Release(); }

    // Adds the sink at the end of the list; the same sink may stand in it
    // more than once. A null sink is refused with 0x80000046. A list that
    // cannot grow gives its mapped code (0x80000041) and stays as it was.
    result_t Subscribe(Events* sink) override
    {
        if (!sink)
            return eInvalidArgument;
        objptr_t<Events> hold(sink);
        List* replaced = nullptr;
        const result_t guarded = Guarded([&]() -> result_t {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_list->IsShared()) {
                m_list->sinks().push_back(sink);
                sink->AddRef();
            } else {
                List* fresh = Copy(*m_list, m_list->sinks().size() + 1, nullptr);
                fresh->sinks().push_back(sink);
                sink->AddRef();
                replaced = m_list;
                m_list = fresh;
            }
            return sOK;
        });
        if (guarded != sOK)
            return guarded;
        if (replaced)
            replaced->Release();
        return sOK;
    }

    // Removes the first entry equal to the sink; 0x8000004C when there is
    // none.
    result_t Unsubscribe(Events* sink) override
    {
        objptr_t<Events> hold(sink);
        List* replaced = nullptr;
        Events* removed = nullptr;
        const result_t guarded = Guarded([&]() -> result_t {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto& sinks = m_list->sinks();
            uint32_t at = 0;
            while (at < sinks.size() && sinks[at] != sink)
                ++at;
            if (at == sinks.size())
                return eNotFound;
            if (!m_list->IsShared()) {
                removed = sinks[at];
                std::memmove(sinks.data() + at, sinks.data() + at + 1,
                             (sinks.size() - at - 1) * sizeof(Events*));
                sinks.resize(sinks.size() - 1);
            } else {
                List* fresh = Copy(*m_list, sinks.size() - 1, sinks.data() + at);
                replaced = m_list;
                m_list = fresh;
            }
            return sOK;
        });
        if (guarded != sOK)
            return guarded;
        // Outside the lock: a sink's Release may run anything.
        if (removed)
            removed->Release();
        if (replaced)
            replaced->Release();
        return sOK;
    }

protected:
    // Calls `method` with `args` (passed on as received, references as
    // references) on every sink of the current list, outside the lock.
    // Results of the sinks are ignored, and a sink that throws does not stop
    // the others. Always 0.
    template <class... P>
    result_t Notify(result_t (Events::*method)(P...),
                    typename detail::NonDeduced<P>::type... args) noexcept
    {
        List* snapshot;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            snapshot = m_list;
            snapshot->AddRef();
        }
        for (Events* sink : snapshot->sinks()) {
            try {
                (sink->*method)(args...);
            } catch (...) {
                // An exception must not cross an interface border; it counts
                // as a failed notification of this sink alone.
            }
        }
        snapshot->Release();
        return sOK;
    }

private:
    using List = detail::EventSinkList<Events>;

    // A new list with room for exactly `capacity` entries holding the
    // entries of `source` except `skip` (null: none), each with a
    // reference of its own.
    static List* Copy(const List& source, uint32_t capacity, Events* const* skip)
    {
        List* fresh = new List;
        try {
            fresh->sinks().reserve(capacity);
        } catch (...) {
            fresh->Release();
            throw;
        }
        for (Events* const* it = source.sinks().begin(); it != source.sinks().end(); ++it) {
            if (it == skip)
                continue;
            fresh->sinks().push_back(*it); // within the reserved room: no throw
            (*it)->AddRef();
        }
        return fresh;
    }

    List* m_list;
    std::mutex m_mutex;
};

// ---------------------------------------------------------------------------
// Subscribers

// The delegator of an events interface: each events interface that a class
// listens to through EventSubscriber specialises it with an Impl<Root> that
// overrides every notification by forwarding it:
//     template <> struct pyx::InterfaceDelegator<IGreeterEvents>
//     {
//         template <class Root> class Impl : public Root
//         {
//         public:
//             using Root::Root;
//             pyx::result_t OnGreeted(const pyx::types::string8_t& name) override
//             {
//                 return this->Forward(&IGreeterEvents::OnGreeted, name);
//             }
//         };
//     };
template <class Events> struct InterfaceDelegator;

namespace detail {

// What the sinks of a subscriber part share: the part's count and the link,
// the one reference to the listening object T that the part holds while it
// is linked.
template <class T> class EventSubscriberLinkHolder
{
public:
    T* Link() const noexcept { return m_link.load(std::memory_order_acquire); }
    bool IsLinked() const noexcept { return Link() != nullptr; }

    // Takes a reference to `object` and makes it the link, releasing a
    // previous one.
    void SetLink(T* object) noexcept
    {
        AsObject(object)->AddRef();
        T* old = m_link.exchange(object, std::memory_order_acq_rel);
        if (old)
            AsObject(old)->Release();
    }
    // Takes the link out and releases it (which may destroy T).
    void DropLink() noexcept
    {
        T* old = m_link.exchange(nullptr, std::memory_order_acq_rel);
        if (old)
            AsObject(old)->Release();
    }
    // Forgets the link without releasing it (its reference is gone already).
    void ForgetLink() noexcept { m_link.store(nullptr, std::memory_order_release); }

    uint32_t AddRefPart() noexcept
    {
        return static_cast<uint32_t>(m_count.fetch_add(1, std::memory_order_relaxed) + 1);
    }
    // When the sources have released every sink, the link is dropped.
    uint32_t ReleasePart() noexcept
    {
        const int32_t count = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            DropLink();
        return static_cast<uint32_t>(count < 0 ? 0 : count);
    }

    virtual result_t QueryPart(iid_t iid, void** out) noexcept = 0;

protected:
    EventSubscriberLinkHolder() = default;
    ~EventSubscriberLinkHolder() = default;

private:
    std::atomic<int32_t> m_count{0};
    std::atomic<T*> m_link{nullptr};
};

// The IObject side of one sink: counts on the part, answers the part's
// QueryInterface, and forwards notifications to T through the link.
template <class T, class Events> class EventSubscriberProxyRoot : public Events
{
public:
    explicit EventSubscriberProxyRoot(EventSubscriberLinkHolder<T>* part) noexcept : m_part(part) {}

    uint32_t AddRef() override { return m_part->AddRefPart(); }
    uint32_t Release() override { return m_part->ReleasePart(); }
    result_t QueryInterface(iid_t iid, void** out) override { return m_part->QueryPart(iid, out); }

protected:
    ~EventSubscriberProxyRoot() = default;

    // T's implementation of the notification, with the same arguments;
    // T's result. A notification that arrives after the link was dropped
    // reaches nobody and answers 0x80000040.
    template <class... P>
    result_t Forward(result_t (Events::*method)(P...), typename NonDeduced<P>::type... args)
    {
        T* target = m_part->Link();
        if (!target)
            return eUnexpected;
        return (static_cast<Events*>(target)->*method)(args...);
    }

private:
    EventSubscriberLinkHolder<T>* m_part;
};

// One subscription: the sink, and the subscription interface while
// subscribed (owning one reference).
template <class T, class Subscription>
class EventSubscriberProxy
    : public InterfaceDelegator<SubscriptionEvents<Subscription>>::template Impl<
          EventSubscriberProxyRoot<T, SubscriptionEvents<Subscription>>>
{
    using Events = SubscriptionEvents<Subscription>;
    using Base =
        typename InterfaceDelegator<Events>::template Impl<EventSubscriberProxyRoot<T, Events>>;

public:
    explicit EventSubscriberProxy(EventSubscriberLinkHolder<T>* part) noexcept : Base(part) {}
    EventSubscriberProxy(const EventSubscriberProxy&) = delete;
    EventSubscriberProxy& operator=(const EventSubscriberProxy&) = delete;
    ~EventSubscriberProxy()
    {
        if (m_subscription)
            m_subscription->Release();
    }

    Events* Sink() noexcept { return this; }

    // Looks the subscription interface up and subscribes the sink. The
    // interface is kept whenever the lookup succeeded, so that a failed
    // Subscribe is cancelled with the others.
    result_t Subscribe(IServiceLocator* locator) noexcept
    {
        objptr_t<Subscription> subscription;
        const result_t found = GetInterface(locator, subscription.Ref());
        if (subscription)
            Store(subscription);
        if (found != sOK)
            return found;
        return m_subscription->Subscribe(Sink());
    }

    // 1 when not subscribed; otherwise Unsubscribe's result, the interface
    // given up in every case.
    result_t Cancel() noexcept
    {
        Subscription* subscription = m_subscription;
        if (!subscription)
            return sFalse;
        m_subscription = nullptr;
        const result_t result = subscription->Unsubscribe(Sink());
        subscription->Release();
        return result;
    }

private:
    void Store(objptr_t<Subscription>& subscription) noexcept
    {
        if (m_subscription)
            m_subscription->Release();
        m_subscription = subscription.Detach();
    }

    Subscription* m_subscription = nullptr;
};

template <class T, class... Subscriptions>
class EventSubscriberImpl : public EventSubscriberLinkHolder<T>,
                            public EventSubscriberProxy<T, Subscriptions>...
{
public:
    EventSubscriberImpl() noexcept : EventSubscriberProxy<T, Subscriptions>(this)... {}
    EventSubscriberImpl(const EventSubscriberImpl&) = delete;
    EventSubscriberImpl& operator=(const EventSubscriberImpl&) = delete;
    // The link is null by then; subscription interfaces still held are
    // released by their proxies.
    ~EventSubscriberImpl() { this->DropLink(); }

    // Interface id 0: the part itself; each events id: its sink. Anything
    // else: 0x80000001 with *out untouched.
    result_t QueryPart(iid_t iid, void** out) noexcept override
    {
        void* found = iid == 0 ? static_cast<void*>(PartObject()) : FindSink<Subscriptions...>(iid);
        if (!found)
            return eInterfaceNotSupported;
        *out = found;
        this->AddRefPart();
        return sOK;
    }

    // Subscribes in declaration order. The first result other than 0 stops
    // it: every subscription stored so far, the failing one included, is
    // cancelled in reverse order and that result is returned.
    result_t SubscribeAll(IServiceLocator* locator) noexcept
    {
        using Step = result_t (EventSubscriberImpl::*)(IServiceLocator*);
        constexpr Step steps[] = {&EventSubscriberImpl::SubscribeOne<Subscriptions>...};
        for (Step step : steps) {
            const result_t result = (this->*step)(locator);
            if (result != sOK) {
                CancelAll();
                return result;
            }
        }
        return sOK;
    }

    // Cancels every subscription in reverse declaration order; true when at
    // least one Unsubscribe answered 0.
    bool CancelAll() noexcept
    {
        using Step = result_t (EventSubscriberImpl::*)();
        constexpr Step steps[] = {&EventSubscriberImpl::CancelOne<Subscriptions>...};
        bool cancelled = false;
        for (size_t i = sizeof...(Subscriptions); i-- > 0;)
            cancelled = ((this->*steps[i])() == sOK) || cancelled;
        return cancelled;
    }

    template <class S> EventSubscriberProxy<T, S>& Proxy() noexcept { return *this; }

    template <class S> result_t SubscribeOne(IServiceLocator* locator) noexcept
    {
        return Proxy<S>().Subscribe(locator);
    }
    template <class S> result_t CancelOne() noexcept { return Proxy<S>().Cancel(); }

    // The part's own IObject: the sink of the first subscription answers for
    // it (every sink counts on the part).
    IObject* PartObject() noexcept
    {
        return Proxy<typename FirstType<Subscriptions...>::type>().Sink();
    }

private:
    template <class First, class...> struct FirstType
    {
        using type = First;
    };

    template <class S, class... More> void* FindSink(iid_t iid) noexcept
    {
        if (iid == InterfaceId<SubscriptionEvents<S>>::value)
            return Proxy<S>().Sink();
        if constexpr (sizeof...(More) > 0)
            return FindSink<More...>(iid);
        else
            return nullptr;
    }
};

} // namespace detail

// Makes T a listener whose subscriptions do not keep it alive. T derives
// from EventSubscriber<T, S1, S2, ...> (subscription interfaces, subscribed
// in this order), implements and lists the events interface of each Sk
// itself, and in its FinalConstruct calls SetSubscriberLink() and then
// SubscribeAll(locator). The part embedded here hands the sources its own
// sinks, which forward to T; it holds one reference to T (the link) until the
// sources have let go of every sink.
//
// While linked, Release reports T's count without the link, and the outside
// holder's last Release cancels the subscriptions; T is destroyed when the
// sources have released every sink (at once when none holds one).
template <class T, class... Subscriptions> class EventSubscriber : public detail::EventSubscriberTag
{
    static_assert(sizeof...(Subscriptions) > 0, "at least one subscription");

public:
    // Call before subscribing: the part takes a reference to T.
    void SetSubscriberLink() noexcept { m_subscriber.SetLink(static_cast<T*>(this)); }
    // Takes the link out and releases it (which may destroy T).
    void DropSubscriberLink() noexcept { m_subscriber.DropLink(); }

    // Looks each subscription interface up through `locator` (service id 0)
    // and subscribes its sink, in declaration order. The first result other
    // than 0 (a positive one too) cancels what was stored so far, in reverse
    // order, and is returned.
    result_t SubscribeAll(IServiceLocator* locator) noexcept
    {
        return m_subscriber.SubscribeAll(locator);
    }

    // 1 when S is not subscribed; otherwise the result of its Unsubscribe.
    template <class S> result_t CancelSubscription() noexcept
    {
        return m_subscriber.template CancelOne<S>();
    }

    // The sink handed to the source of S.
    template <class S> detail::SubscriptionEvents<S>* SubscriberSink() noexcept
    {
        return m_subscriber.template Proxy<S>().Sink();
    }

protected:
    EventSubscriber() noexcept = default;
    EventSubscriber(const EventSubscriber&) = delete;
    EventSubscriber& operator=(const EventSubscriber&) = delete;
    ~EventSubscriber() = default;

    // Called by the object wrapper in place of its plain Release.
    bool IsEventSubscriberLinked() const noexcept { return m_subscriber.IsLinked(); }

    template <class Destroy>
    uint32_t ReleaseLinked(detail::RefCount& refCount, Destroy destroy) noexcept
    {
        const uint32_t count = refCount.Decrement();
        if (count == 1) {
            // Only the link is left: cancel. Holding the part keeps its
            // count from reaching zero (dropping the link and destroying T)
            // in the middle of the cancellations. Releasing the hold drops
            // the link once no source holds a sink any more; a source that
            // refused to unsubscribe and keeps its sink keeps T alive until
            // it lets go, as its sink lives inside T. Nothing of T is read
            // after the hold is released.
            Part& part = m_subscriber;
            part.AddRefPart();
            part.CancelAll();
            part.ReleasePart();
            return 0;
        }
        if (count == 0) {
            // The link's reference was given up without the link: forget it.
            m_subscriber.ForgetLink();
            destroy();
            return 0;
        }
        return count - 1;
    }

private:
    using Part = detail::EventSubscriberImpl<T, Subscriptions...>;

    Part m_subscriber;
};

} // namespace pyx
