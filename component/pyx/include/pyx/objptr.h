// The counted interface pointer through which client code holds pyx objects,
// and the small AddRef/Release helpers for code that must not let a result
// escape as an exception.
//
// A non-null objptr_t always owns exactly one reference. Out-parameters are
// filled through Ref(), which empties the pointer first so that the reference
// the callee stores is owned at once:
//     pyx::objptr_t<pyx::ITracer> tracer;
//     locator->GetInterface(pyx::ITracer::IID, 0, tracer.Ref());
#pragma once

#include <pyx/iobject.h>

#include <cstddef>
#include <type_traits>

namespace pyx {

namespace detail {

// Release and AddRef that cannot throw: an exception escaping either ends the
// process. Both return the count the object reports after the change.
template <class T> uint32_t ReleaseObject(T* object) noexcept
{
    return object->Release();
}
template <class T> uint32_t AddRef(T* object) noexcept
{
    return object->AddRef();
}

// The interface id of an interface type: T::IID, or 0 for pyx::IObject.
template <class T, class = void> struct InterfaceId
{
    static constexpr iid_t value = 0;
    static_assert(std::is_same<T, IObject>::value, "an interface type declares its IID");
};
template <class T> struct InterfaceId<T, std::void_t<decltype(T::IID)>>
{
    static constexpr iid_t value = T::IID;
};

// The address of an objptr_t's field, handed to a callee that stores one
// counted reference there. It converts to T** and to void**, and carries T's
// interface id for the object-client helpers.
template <class T> class OutRef
{
public:
    explicit OutRef(T** address) noexcept : m_address(address) {}

    T** get() const noexcept { return m_address; }
    operator T**() const noexcept { return m_address; }
    operator void**() const noexcept { return reinterpret_cast<void**>(m_address); }

private:
    T** m_address;
};

} // namespace detail

template <class T> class objptr_t
{
public:
    using element_type = T;

    objptr_t() noexcept = default;
    objptr_t(std::nullptr_t) noexcept {}
    // Adds a reference of its own to a non-null pointer.
    objptr_t(T* object) noexcept : m_object(object)
    {
        if (m_object)
            detail::AddRef(m_object);
    }
    objptr_t(const objptr_t& other) noexcept : objptr_t(other.m_object) {}
    template <class U, std::enable_if_t<std::is_convertible<U*, T*>::value, int> = 0>
    objptr_t(const objptr_t<U>& other) noexcept : objptr_t(static_cast<T*>(other.get()))
    {
    }
    objptr_t(objptr_t&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    ~objptr_t()
    {
        if (m_object)
            detail::ReleaseObject(m_object);
    }

    // The new pointer is AddRef'd before the old one is released, so that
    // assigning an object to a pointer that holds its last reference keeps it
    // alive.
    objptr_t& operator=(T* object) noexcept
    {
        if (object)
            detail::AddRef(object);
        T* old = m_object;
        m_object = object;
        if (old)
            detail::ReleaseObject(old);
        return *this;
    }
    objptr_t& operator=(const objptr_t& other) noexcept { return *this = other.m_object; }
    objptr_t& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }
    // Moving a pointer into itself changes nothing.
    objptr_t& operator=(objptr_t&& other) noexcept
    {
        if (&other == this)
            return *this;
        T* old = m_object;
        m_object = other.m_object;
        other.m_object = nullptr;
        if (old)
            detail::ReleaseObject(old);
        return *this;
    }

    // Takes over the caller's reference: the old pointer is released, the new
    // one is stored without AddRef.
    void Attach(T* object) noexcept
    {
        T* old = m_object;
        m_object = object;
        if (old)
            detail::ReleaseObject(old);
    }
    // Hands the reference to the caller and leaves the pointer null.
    T* Detach() noexcept
    {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }
    // Releases the pointer and leaves it null.
    void reset() noexcept { Attach(nullptr); }
    void swap(objptr_t& other) noexcept
    {
        T* held = m_object;
        m_object = other.m_object;
        other.m_object = held;
    }

    // Releases the held pointer and returns the address of the now null
    // field for a callee that stores one counted reference in it.
    detail::OutRef<T> Ref() noexcept
    {
        reset();
        return detail::OutRef<T>(&m_object);
    }

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    bool operator!() const noexcept { return m_object == nullptr; }

private:
    T* m_object = nullptr;
};

template <class T, class U> bool operator==(const objptr_t<T>& a, const objptr_t<U>& b) noexcept
{
    return a.get() == b.get();
}
template <class T, class U> bool operator!=(const objptr_t<T>& a, const objptr_t<U>& b) noexcept
{
    return a.get() != b.get();
}
template <class T> bool operator==(const objptr_t<T>& a, const T* b) noexcept
{
    return a.get() == b;
}
template <class T> bool operator!=(const objptr_t<T>& a, const T* b) noexcept
{
    return a.get() != b;
}
template <class T> bool operator==(const objptr_t<T>& a, std::nullptr_t) noexcept
{
    return !a;
}
template <class T> bool operator!=(const objptr_t<T>& a, std::nullptr_t) noexcept
{
    return static_cast<bool>(a);
}

template <class T> void swap(objptr_t<T>& a, objptr_t<T>& b) noexcept
{
    a.swap(b);
}

} // namespace pyx
