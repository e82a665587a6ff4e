// Vector helpers: constant objects through which code that knows a vector
// member only by its address counts, resizes and walks it, and learns the
// element size and the element structure's descriptor. The vector fields of
// a descriptor point at the helper of their vector type:
//
//     {0x12345678, "items", pyx::serflags::StructVector, offsetof(Vm, items),
//      sizeof(Vm::items), nullptr, 0,
//      pyx::SerVectorHelperImpl<pyx::types::vector_t<Item>>::Instance(), 0},
//
// No operation throws; each answers a result code.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/results.h>
#include <pyx/vector.h>

#include <cstddef>
#include <cstdint>

namespace pyx {

class SerVectorHelper
{
public:
    // The vector holds `count` elements afterwards: elements behind it are
    // destroyed, new ones are default-constructed. 0x80000046 for a null
    // vector; an exception while resizing becomes its result code.
    virtual result_t Resize(void* vector, uint32_t count) const = 0;
    // 0x80000046 when either pointer is null.
    virtual result_t GetCount(const void* vector, uint32_t* count) const = 0;
    // The address of element `index`; 0x80000046 when a pointer is null or
    // the index is not below the count (*element then untouched).
    virtual result_t GetElement(void* vector, uint32_t index, void** element) const = 0;
    // The element structure's descriptor; 0x8000004C (and null stored) when
    // the element type has none; 0x80000046 for a null out pointer.
    virtual result_t GetElementDescriptor(const SerObjDescriptorEntry** descriptor) const = 0;
    // sizeof one element; 0x80000046 for a null out pointer.
    virtual result_t GetElementSize(uint32_t* size) const = 0;

protected:
    ~SerVectorHelper() = default;
};

template <class V> class SerVectorHelperImpl;

// The helper of pyx::types::vector_t<T>. The element descriptor is T's
// module-wide descriptor pointer (SerObjDescriptorPointer<T>).
template <class T>
class SerVectorHelperImpl<types::vector_t<T, Allocator<T>>> final : public SerVectorHelper
{
    using vector_type = types::vector_t<T, Allocator<T>>;

public:
    result_t Resize(void* vector, uint32_t count) const override
    {
        if (!vector)
            return eInvalidArgument;
        const result_t guarded = Guarded([&]() -> result_t {
            static_cast<vector_type*>(vector)->resize(count);
            return sOK;
        });
        if (guarded != sOK)
            return guarded;
        return sOK;
    }
    result_t GetCount(const void* vector, uint32_t* count) const override
    {
        if (!vector || !count)
            return eInvalidArgument;
        *count = static_cast<const vector_type*>(vector)->size();
        return sOK;
    }
    result_t GetElement(void* vector, uint32_t index, void** element) const override
    {
        if (!vector || !element)
            return eInvalidArgument;
        vector_type& v = *static_cast<vector_type*>(vector);
        if (index >= v.size())
            return eInvalidArgument;
        *element = v.data() + index;
        return sOK;
    }
    result_t GetElementDescriptor(const SerObjDescriptorEntry** descriptor) const override
    {
        if (!descriptor)
            return eInvalidArgument;
        *descriptor = SerObjDescriptorPointer<T>::value;
        return *descriptor ? sOK : eNotFound;
    }
    result_t GetElementSize(uint32_t* size) const override
    {
        if (!size)
            return eInvalidArgument;
        *size = static_cast<uint32_t>(sizeof(T));
        return sOK;
    }

    static const SerVectorHelperImpl* Instance() noexcept
    {
        static const SerVectorHelperImpl helper;
        return &helper;
    }
};

// The helper of a fixed array T[N] (fixed-array fields of structures). Its
// count is always N; resizing to n <= N resets the elements from n on to
// default values, so that a shorter stored array leaves no stale elements;
// a count above N answers 0x8000005C.
template <class T, std::size_t N> class SerVectorHelperImpl<T[N]> final : public SerVectorHelper
{
public:
    result_t Resize(void* vector, uint32_t count) const override
    {
        if (!vector)
            return eInvalidArgument;
        if (count > N)
            return eInvalidSize;
        const result_t guarded = Guarded([&]() -> result_t {
            T* elements = static_cast<T*>(vector);
            for (uint32_t i = count; i < N; ++i)
                elements[i] = T();
            return sOK;
        });
        if (guarded != sOK)
            return guarded;
        return sOK;
    }
    result_t GetCount(const void* vector, uint32_t* count) const override
    {
        if (!vector || !count)
            return eInvalidArgument;
        *count = static_cast<uint32_t>(N);
        return sOK;
    }
    result_t GetElement(void* vector, uint32_t index, void** element) const override
    {
        if (!vector || !element || index >= N)
            return eInvalidArgument;
        *element = static_cast<T*>(vector) + index;
        return sOK;
    }
    result_t GetElementDescriptor(const SerObjDescriptorEntry** descriptor) const override
    {
        if (!descriptor)
            return eInvalidArgument;
        *descriptor = SerObjDescriptorPointer<T>::value;
        return *descriptor ? sOK : eNotFound;
    }
    result_t GetElementSize(uint32_t* size) const override
    {
        if (!size)
            return eInvalidArgument;
        *size = static_cast<uint32_t>(sizeof(T));
        return sOK;
    }

    static const SerVectorHelperImpl* Instance() noexcept
    {
        static const SerVectorHelperImpl helper;
        return &helper;
    }
};

template <class T = void> class NoSerVectorHelperImpl;

// The null helper: every operation answers 0x80000042 and touches nothing.
template <> class NoSerVectorHelperImpl<void> final : public SerVectorHelper
{
public:
    result_t Resize(void*, uint32_t) const override { return eNotSupported; }
    result_t GetCount(const void*, uint32_t*) const override { return eNotSupported; }
    result_t GetElement(void*, uint32_t, void**) const override { return eNotSupported; }
    result_t GetElementDescriptor(const SerObjDescriptorEntry**) const override
    {
        return eNotSupported;
    }
    result_t GetElementSize(uint32_t*) const override { return eNotSupported; }

    static const NoSerVectorHelperImpl* Instance() noexcept
    {
        static const NoSerVectorHelperImpl helper;
        return &helper;
    }
};

} // namespace pyx
