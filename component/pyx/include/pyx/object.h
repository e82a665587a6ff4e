// The object model: reference-counted wrappers around plain implementation
// classes, the service strategies that give an object the allocator, tracer
// and service locator it was created for, the module lock count, and the
// lighter self-counting base.
//
// An implementation class declares the interfaces it answers (the first one
// is what interface id 0 answers), derives from a service base, and may
// define `pyx::result_t FinalConstruct()` and `void FinalRelease()`:
//
//     class Greeter : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
//                     public IGreeter, public IShutdown
//     {
//     public:
//         using Interfaces = pyx::InterfaceList<IGreeter, IShutdown>;
//         explicit Greeter(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}
//         pyx::result_t FinalConstruct(); // optional
//         ...
//     };
//
// The runtime wraps it into pyx::Object<Greeter, pyx::LocatorObjectFactory>,
// which adds the count, QueryInterface over the list, the module lock unit,
// creation and destruction. The wrapper is the only place an instance is
// created or destroyed.
#pragma once

#include <pyx/guarded.h>
#include <pyx/iallocator.h>
#include <pyx/iobject.h>
#include <pyx/iservicelocator.h>
#include <pyx/itracer.h>
#include <pyx/objclient.h>
#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/results.h>

#include <atomic>
#include <cassert>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace pyx {

// Creates objects of one class by class id (slot 3). The locator is the one
// the new object is created for; on success *out holds one reference to the
// wanted interface.
class IObjectFactory : public IObject
{
public:
    static constexpr iid_t IID = 0x80077A33u;

    virtual result_t CreateInstance(IServiceLocator* locator, iid_t iid, void** out) = 0;

protected:
    ~IObjectFactory() = default;
};

// ---------------------------------------------------------------------------
// Module lock count

namespace detail {

// One counter per module (the runtime is linked into each module with hidden
// visibility, so every module has its own). Zero at load; every live counted
// object and factory of the module holds one unit. Changed by atomic
// read-modify-write only.
void ModuleLockIncrement() noexcept;
void ModuleLockDecrement() noexcept;
// A plain read: the answer may be stale by the time the caller acts on it.
int32_t ModuleLockCount() noexcept;

} // namespace detail

// Holds one unit of the module lock count from construction to destruction.
// T only names the unit (the class it is counted for); it has no fields. A
// copy is a unit of its own.
template <class T> class ObjectModuleAutoLockTyped
{
public:
    ObjectModuleAutoLockTyped() noexcept { detail::ModuleLockIncrement(); }
    ObjectModuleAutoLockTyped(const ObjectModuleAutoLockTyped&) noexcept
    {
        detail::ModuleLockIncrement();
    }
    ObjectModuleAutoLockTyped& operator=(const ObjectModuleAutoLockTyped&) noexcept
    {
        return *this;
    }
    ~ObjectModuleAutoLockTyped() { detail::ModuleLockDecrement(); }
};

// ---------------------------------------------------------------------------
// Interface lists

// The ordered interface list of an implementation class; interface id 0
// answers the first entry. Entries are interface types with an IID that the
// class converts to unambiguously.
template <class... Interfaces> struct InterfaceList
{
};

namespace detail {

template <class List> struct InterfaceTable;

template <class First, class... Rest> struct InterfaceTable<InterfaceList<First, Rest...>>
{
    using FirstInterface = First;

    // The address of the interface `iid` of `self`, or null when the list
    // does not hold it. Counts nothing.
    template <class D> static void* Find(D* self, iid_t iid) noexcept
    {
        if (iid == 0)
            return static_cast<First*>(self);
        return FindListed<D, First, Rest...>(self, iid);
    }

private:
    template <class D, class I, class... More> static void* FindListed(D* self, iid_t iid) noexcept
    {
        if (iid == InterfaceId<I>::value)
            return static_cast<I*>(self);
        if constexpr (sizeof...(More) > 0)
            return FindListed<D, More...>(self, iid);
        else
            return nullptr;
    }
};

// T's list: T::Interfaces.
template <class T> using InterfacesOf = InterfaceTable<typename T::Interfaces>;

// The object's own IObject, reached through its first interface.
template <class T> IObject* AsObject(T* self) noexcept
{
    return static_cast<typename InterfacesOf<T>::FirstInterface*>(self);
}

// Optional hooks of an implementation class.
template <class T, class = void> struct HasFinalConstruct : std::false_type
{
};
template <class T>
struct HasFinalConstruct<T, std::void_t<decltype(std::declval<T&>().FinalConstruct())>>
    : std::true_type
{
};
template <class T, class = void> struct HasFinalRelease : std::false_type
{
};
template <class T>
struct HasFinalRelease<T, std::void_t<decltype(std::declval<T&>().FinalRelease())>> : std::true_type
{
};

// Classes derived from pyx::EventSubscriber replace the wrapper's Release
// (events.h).
struct EventSubscriberTag
{
};

// Exception in flight during construction to result code, traced through
// the locator's tracer (when it has one) with the construction prefix.
result_t TraceConstructionFailure(IServiceLocator* locator) noexcept;

// The text that starts every trace of a failed construction.
extern const char* const kConstructionFailurePrefix;

} // namespace detail

// ---------------------------------------------------------------------------
// Service strategies

// No services: for factory objects and small internal objects.
struct NoServiceStrategy
{
    NoServiceStrategy() noexcept = default;
    explicit NoServiceStrategy(IServiceLocator*) noexcept {}
};

// The allocator service of the locator; throws GetInterfaceException when
// the locator has none.
class AllocatorProvider
{
public:
    explicit AllocatorProvider(IServiceLocator* locator)
        : m_allocator(GetInterface<IAllocator>(locator))
    {
    }
    // Not counted for the caller; never null.
    IAllocator* GetAllocator() const noexcept { return m_allocator.get(); }

private:
    objptr_t<IAllocator> m_allocator;
};

// The tracer service of the locator; throws GetInterfaceException when the
// locator has none.
class TracerProvider
{
public:
    explicit TracerProvider(IServiceLocator* locator) : m_tracer(GetInterface<ITracer>(locator)) {}
    // Not counted for the caller; never null.
    ITracer* GetTracer() const noexcept { return m_tracer.get(); }

private:
    objptr_t<ITracer> m_tracer;
};

// Keeps one reference to the locator the object was created for.
class ServiceLocatorProvider
{
public:
    explicit ServiceLocatorProvider(IServiceLocator* locator) noexcept : m_locator(locator) {}
    // Not counted for the caller.
    IServiceLocator* GetServiceLocator() const noexcept { return m_locator.get(); }

private:
    objptr_t<IServiceLocator> m_locator;
};

// Makes a provider a strategy (constructed from the locator).
template <class Provider> struct ServiceStrategyAdapter : Provider
{
    explicit ServiceStrategyAdapter(IServiceLocator* locator) : Provider(locator) {}
};

// Two strategies in one: A is built (and takes its services) before B and
// released after it.
template <class A, class B> struct CompositeServiceStrategy : A, B
{
    explicit CompositeServiceStrategy(IServiceLocator* locator) : A(locator), B(locator) {}
};
template <class A> struct CompositeServiceStrategy<A, NoServiceStrategy> : A
{
    explicit CompositeServiceStrategy(IServiceLocator* locator) : A(locator) {}
};
template <class B> struct CompositeServiceStrategy<NoServiceStrategy, B> : B
{
    explicit CompositeServiceStrategy(IServiceLocator* locator) : B(locator) {}
};
template <>
struct CompositeServiceStrategy<NoServiceStrategy, NoServiceStrategy> : NoServiceStrategy
{
    CompositeServiceStrategy() noexcept = default;
    explicit CompositeServiceStrategy(IServiceLocator* locator) noexcept
        : NoServiceStrategy(locator)
    {
    }
};

// Up to five strategies, taken in order (their fields lie in this order).
template <class S1, class S2 = NoServiceStrategy, class S3 = NoServiceStrategy,
          class S4 = NoServiceStrategy, class S5 = NoServiceStrategy>
struct CompositeServiceStrategyHelper
    : CompositeServiceStrategy<
          S1, CompositeServiceStrategy<
                  S2, CompositeServiceStrategy<S3, CompositeServiceStrategy<S4, S5>>>>
{
    using Base = CompositeServiceStrategy<
        S1, CompositeServiceStrategy<
                S2, CompositeServiceStrategy<S3, CompositeServiceStrategy<S4, S5>>>>;
    explicit CompositeServiceStrategyHelper(IServiceLocator* locator) : Base(locator) {}
};

// The strategy of every class that a module factory creates: allocator,
// tracer and locator, in this order.
using StandardServiceStrategy = CompositeServiceStrategyHelper<
    ServiceStrategyAdapter<AllocatorProvider>, ServiceStrategyAdapter<TracerProvider>,
    ServiceStrategyAdapter<ServiceLocatorProvider>, NoServiceStrategy, NoServiceStrategy>;

// The service base of an implementation class.
template <class S> class ObjectRootEx : public S
{
public:
    using ServiceStrategy = S;

    ObjectRootEx() = default;
    explicit ObjectRootEx(IServiceLocator* locator) : S(locator) {}
};

// ---------------------------------------------------------------------------
// Counted wrappers

// Memory from the allocator service of the locator the object is created
// for; T is constructed with that locator.
struct LocatorObjectFactory
{
};
// Memory from the process heap; T is constructed without a locator.
struct SimpleObjectFactory
{
};

template <class T, class Policy> class Object;

namespace detail {

// The count, AddRef, QueryInterface and Release of both wrappers. Derived is
// the wrapper; Derived::Destroy() ends the object.
template <class T, class Derived> class ObjectCore : public ObjectModuleAutoLockTyped<T>, public T
{
public:
    uint32_t AddRef() override { return m_refCount.Increment(); }

    uint32_t Release() override;

    // Listed interface: stores it in *out with one more reference. Not
    // listed: stores null and returns 0x80000001.
    result_t QueryInterface(iid_t iid, void** out) override
    {
        void* found = InterfacesOf<T>::Find(static_cast<T*>(this), iid);
        *out = found;
        if (!found)
            return eInterfaceNotSupported;
        AddRef();
        return sOK;
    }

protected:
    template <class... Args>
    explicit ObjectCore(Args&&... args)
        : ObjectModuleAutoLockTyped<T>(), T(std::forward<Args>(args)...)
    {
    }
    ~ObjectCore() = default;

    // The final construction step: T's FinalConstruct where it has one. A
    // failure releases the object (destroying it) and is returned.
    result_t RunFinalConstruct() noexcept
    {
        if constexpr (HasFinalConstruct<T>::value) {
            result_t code;
            try {
                code = T::FinalConstruct();
            } catch (...) {
                code = ResultFromCurrentException();
            }
            if (PYX_FAILED(code)) {
                Release();
                return code;
            }
        }
        return sOK;
    }

    void RunFinalRelease() noexcept
    {
        if constexpr (HasFinalRelease<T>::value)
            T::FinalRelease();
    }

private:
    uint32_t PlainRelease() noexcept
    {
        const uint32_t count = m_refCount.Decrement();
        if (count == 0)
            static_cast<Derived*>(this)->Destroy();
        return count;
    }

    RefCount m_refCount;
};

} // namespace detail

// A counted T whose memory comes from the locator's allocator service. T must
// have the allocator strategy (GetAllocator): the object's block goes back to
// the allocator it was taken from, not to whatever the locator serves later.
template <class T>
class Object<T, LocatorObjectFactory> final
    : public detail::ObjectCore<T, Object<T, LocatorObjectFactory>>
{
    using Core = detail::ObjectCore<T, Object<T, LocatorObjectFactory>>;

public:
    // Creates one object for `locator` with count 1 in *out (left untouched
    // on failure):
    // - the locator's result when it has no allocator service (untraced);
    // - 0x80000041 when the allocator gives no block;
    // - the mapped exception when T or its services cannot be constructed,
    //   traced at level 300 through the locator's tracer when it has one;
    // - FinalConstruct's result when that fails (the object is destroyed).
    // A null locator or out pointer answers 0x80000046.
    static result_t CreateObject(IServiceLocator* locator, Object** out) noexcept
    {
        if (!locator || !out)
            return eInvalidArgument;
        objptr_t<IAllocator> allocator;
        const result_t found = GetInterface(locator, allocator.Ref());
        if (PYX_FAILED(found))
            return found;

        Object* object = nullptr;
        try {
            void* block = allocator->Alloc(static_cast<uint32_t>(sizeof(Object)));
            if (!block)
                throw std::bad_alloc();
            try {
                object = ::new (block) Object(locator);
            } catch (...) {
                allocator->Free(block);
                throw;
            }
        } catch (...) {
            return detail::TraceConstructionFailure(locator);
        }
        allocator.reset();

        const result_t finished = object->RunFinalConstruct();
        if (PYX_FAILED(finished))
            return finished;
        *out = object;
        return sOK;
    }

private:
    static_assert(alignof(T) <= alignof(std::max_align_t), "allocator blocks are malloc-aligned");

    explicit Object(IServiceLocator* locator) : Core(locator) {}
    ~Object() = default;

    void Destroy() noexcept
    {
        // The strategy releases its allocator with the other services; the
        // block goes back to that same allocator afterwards.
        objptr_t<IAllocator> allocator(this->GetAllocator());
        this->RunFinalRelease();
        void* block = this;
        this->~Object();
        allocator->Free(block);
    }

    friend Core;
};

// A counted T on the process heap.
template <class T>
class Object<T, SimpleObjectFactory> final
    : public detail::ObjectCore<T, Object<T, SimpleObjectFactory>>
{
    using Core = detail::ObjectCore<T, Object<T, SimpleObjectFactory>>;

public:
    // Creates one object with count 1 in *out (left untouched on failure), T
    // constructed from `args`. An exception during construction becomes its
    // mapped result code, untraced (there is no locator to find a tracer
    // through); a failing FinalConstruct destroys the object and is returned.
    // A null out pointer answers 0x80000046.
    template <class... Args> static result_t CreateObject(Object** out, Args&&... args) noexcept
    {
        if (!out)
            return eInvalidArgument;
        Object* object = nullptr;
        const result_t guarded = Guarded([&]() -> result_t {
            object = new Object(std::forward<Args>(args)...);
            return sOK;
        });
        if (guarded != sOK)
            return guarded;
        const result_t finished = object->RunFinalConstruct();
        if (PYX_FAILED(finished))
            return finished;
        *out = object;
        return sOK;
    }

    // For owners that create the object themselves: count 1, owned by the
    // caller; release it, never delete it.
    template <class... Args> explicit Object(Args&&... args) : Core(std::forward<Args>(args)...) {}

private:
    ~Object() = default;

    void Destroy() noexcept
    {
        this->RunFinalRelease();
        delete this;
    }

    friend Core;
};

// ---------------------------------------------------------------------------
// Self-counting objects

namespace detail {

// The list of a self-counting class, naming its module lock unit.
template <class... Interfaces> struct ObjectBaseInterfaces
{
    using List = InterfaceList<Interfaces...>;
};

// One interface of a self-counting class (keeps each base distinct).
template <class I> struct IFaceWrapper : I
{
protected:
    ~IFaceWrapper() = default;
};

template <class... Interfaces> struct SimpleObjectBaseInterfaceImpl : IFaceWrapper<Interfaces>...
{
protected:
    ~SimpleObjectBaseInterfaceImpl() = default;
};

} // namespace detail

// A base for classes that their owner creates with operator new and that
// count themselves: the count starts at 0, the creator's first AddRef
// (normally by keeping the object in an objptr_t) makes it 1, and the
// Release that reaches 0 deletes the object through its virtual destructor.
// QueryInterface answers 0 and the listed ids; anything else returns
// 0x80000001 without touching *out. The module lock unit is given back after
// the derived class's members are destroyed and before the strategy releases
// its services.
template <class S, class... Is>
class SimpleObjectBase : public S,
                         public ObjectModuleAutoLockTyped<detail::ObjectBaseInterfaces<Is...>>,
                         public detail::SimpleObjectBaseInterfaceImpl<Is...>
{
public:
    using Interfaces = InterfaceList<Is...>;

    uint32_t AddRef() override { return m_refCount.Increment(); }
    uint32_t Release() override
    {
        const uint32_t count = m_refCount.Decrement();
        if (count == 0)
            delete this;
        return count;
    }
    result_t QueryInterface(iid_t iid, void** out) override
    {
        void* found = detail::InterfaceTable<Interfaces>::Find(this, iid);
        if (!found)
            return eInterfaceNotSupported;
        *out = found;
        AddRef();
        return sOK;
    }

protected:
    SimpleObjectBase() = default;
    explicit SimpleObjectBase(IServiceLocator* locator) : S(locator) {}
    virtual ~SimpleObjectBase() = default;

private:
    detail::RefCount m_refCount{0};
};

// ---------------------------------------------------------------------------

template <class T, class Derived> uint32_t detail::ObjectCore<T, Derived>::Release()
{
    if constexpr (std::is_base_of<EventSubscriberTag, T>::value) {
        if (T::IsEventSubscriberLinked())
            return T::ReleaseLinked(m_refCount,
                                    [this]() noexcept { static_cast<Derived*>(this)->Destroy(); });
    }
    return PlainRelease();
}

} // namespace pyx
