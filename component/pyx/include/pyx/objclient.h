// Object-client helpers: take an interface from a service locator, query an
// object for another interface, create an object of a class of this module.
//
// The throwing forms return a pyx::objptr_t that owns the one reference the
// callee handed out, and turn a failure into an exception that names the
// interface (GetInterfaceException, BadQueryInterfaceException) or carries
// the creation's result (CreateInstanceException):
//     auto allocator = pyx::GetInterface<pyx::IAllocator>(locator);
// The non-throwing forms fill an objptr_t through Ref() and return the
// callee's result; the pointer stays null on failure:
//     pyx::objptr_t<pyx::ITracer> tracer;
//     if (PYX_SUCCEEDED(pyx::GetInterface(locator, tracer.Ref()))) ...
#pragma once

#include <pyx/exceptions.h>
#include <pyx/iservicelocator.h>
#include <pyx/objptr.h>
#include <pyx/results.h>

#include <utility>

namespace pyx {

struct SimpleObjectFactory;
template <class T, class Policy> class Object;

// Asks the locator for T under `serviceId` (0: the registered service).
// Throws GetInterfaceException with T's id and the locator's result when the
// result is negative; a null locator counts as one that answers 0x80000046.
template <class T> objptr_t<T> GetInterface(IServiceLocator* locator, uint32_t serviceId = 0)
{
    objptr_t<T> result;
    const result_t code =
        locator ? locator->GetInterface(detail::InterfaceId<T>::value, serviceId, result.Ref())
                : eInvalidArgument;
    if (PYX_FAILED(code)) {
        // A locator may store something even when it fails; it is not ours.
        result.reset();
        throw GetInterfaceException(detail::InterfaceId<T>::value, detail::kObjectClientFile,
                                    detail::kGetInterfaceLine, code);
    }
    return result;
}
template <class T, class L>
objptr_t<T> GetInterface(const objptr_t<L>& locator, uint32_t serviceId = 0)
{
    return GetInterface<T>(static_cast<IServiceLocator*>(locator.get()), serviceId);
}

// Non-throwing form: the locator's result; `out` is null unless it
// succeeded. A null locator answers 0x80000046.
template <class T>
result_t GetInterface(IServiceLocator* locator, uint32_t serviceId, detail::OutRef<T> out) noexcept
{
    *out.get() = nullptr;
    if (!locator)
        return eInvalidArgument;
    const result_t code = locator->GetInterface(detail::InterfaceId<T>::value, serviceId, out);
    if (PYX_FAILED(code) && *out.get()) {
        detail::ReleaseObject(*out.get());
        *out.get() = nullptr;
    }
    return code;
}
template <class T> result_t GetInterface(IServiceLocator* locator, detail::OutRef<T> out) noexcept
{
    return GetInterface(locator, 0, out);
}

// Queries `object` for T. Throws BadQueryInterfaceException with T's id when
// the object does not answer it (or `object` is null).
template <class T, class U> objptr_t<T> QueryInterface(U* object)
{
    objptr_t<T> result;
    if (object) {
        const result_t code = object->QueryInterface(detail::InterfaceId<T>::value, result.Ref());
        if (PYX_SUCCEEDED(code))
            return result;
        // Objects that answer a failure may leave what was there before.
        result.Detach();
    }
    throw BadQueryInterfaceException(detail::InterfaceId<T>::value, detail::kObjectClientFile,
                                     detail::kQueryInterfaceLine);
}
template <class T, class U> objptr_t<T> QueryInterface(const objptr_t<U>& object)
{
    return QueryInterface<T>(object.get());
}

// Non-throwing form: the object's result; `out` is null unless it succeeded.
// A null object answers 0x80000046.
template <class T, class U> result_t QueryInterface(U* object, detail::OutRef<T> out) noexcept
{
    *out.get() = nullptr;
    if (!object)
        return eInvalidArgument;
    const result_t code = object->QueryInterface(detail::InterfaceId<T>::value, out);
    if (PYX_FAILED(code))
        *out.get() = nullptr; // never counted on failure
    return code;
}
template <class T, class U>
result_t QueryInterface(const objptr_t<U>& object, detail::OutRef<T> out) noexcept
{
    return QueryInterface(object.get(), out);
}

// Creates one T of this module on the process heap, without a service
// locator (pyx::Object<T, pyx::SimpleObjectFactory>, including T's final
// construction step). Throws CreateInstanceException with the creation's
// result when it fails. Needs <pyx/object.h>.
template <class T, class... Args>
objptr_t<Object<T, SimpleObjectFactory>> CreateInstance(Args&&... args)
{
    Object<T, SimpleObjectFactory>* created = nullptr;
    const result_t code =
        Object<T, SimpleObjectFactory>::CreateObject(&created, std::forward<Args>(args)...);
    if (PYX_FAILED(code))
        throw CreateInstanceException(code);
    objptr_t<Object<T, SimpleObjectFactory>> result;
    result.Attach(created);
    return result;
}

} // namespace pyx
