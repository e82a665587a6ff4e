// Pyx objects that live inside another object, or on a function's stack, and
// are handed out through their interfaces all the same. Their lifetime is
// their owner's: AddRef and Release do nothing, so a reference taken on one
// neither extends the owner's life nor delays its destruction. Whoever was
// given such an object must be done with it before the owner goes.
//
//     pyx::AutoObject<ObjectInfoUpdater> m_updater{locator};
#pragma once

#include <pyx/object.h>

#include <type_traits>
#include <utility>

namespace pyx {

namespace detail {

template <class S, class... Is>
std::true_type IsSimpleObjectBaseTest(const SimpleObjectBase<S, Is...>*);
std::false_type IsSimpleObjectBaseTest(...);

// True for classes built on SimpleObjectBase, whose QueryInterface leaves the
// out pointer untouched when it does not answer.
template <class T> using IsSimpleObjectBase = decltype(IsSimpleObjectBaseTest(std::declval<T*>()));

} // namespace detail

// T with an IObject that counts nothing. T declares its interface list as
// for Object (T::Interfaces). No count and no module lock unit of its own: a
// T that holds a unit (a SimpleObjectBase class) keeps holding it.
template <class T> class AutoObjectBase : public T
{
public:
    template <class... Args>
    explicit AutoObjectBase(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }
    AutoObjectBase(const AutoObjectBase&) = delete;
    AutoObjectBase& operator=(const AutoObjectBase&) = delete;

    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
    // Interface id 0 answers the first listed interface. No match returns
    // 0x80000001 and stores null, except for a SimpleObjectBase class, whose
    // rule of leaving *out untouched holds here too.
    result_t QueryInterface(iid_t iid, void** out) override
    {
        void* found = detail::InterfacesOf<T>::Find(static_cast<T*>(this), iid);
        if (found == nullptr) {
            if constexpr (!detail::IsSimpleObjectBase<T>::value)
                *out = nullptr;
            return eInterfaceNotSupported;
        }
        *out = found;
        return sOK;
    }
};

template <class T> class AutoObject final : public AutoObjectBase<T>
{
public:
    using AutoObjectBase<T>::AutoObjectBase;
};

} // namespace pyx
