// Structures of any described type held by code that does not know the type:
// the owning holder anydescrptr_holder_t<void> and the non-owning described
// pointer anydescrptr_t<void>. Both are {object, descriptor, allocator}, in
// this order.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/iallocator.h>
#include <pyx/objptr.h>

#include <new>
#include <utility>

namespace pyx {

template <class T = void> class anydescrptr_holder_t;
template <class T = void> class anydescrptr_t;

// Owns one structure together with its descriptor and the allocator that
// owns its memory. Invariant: while it holds a structure it has an
// allocator. Copying copies the structure deeply through the descriptor.
// Used by one thread at a time.
template <> class anydescrptr_holder_t<void>
{
public:
    anydescrptr_holder_t() noexcept = default;
    // Empty, then Assign(source, allocator): a null allocator means the
    // source's.
    anydescrptr_holder_t(const anydescrptr_holder_t& source, IAllocator* allocator = nullptr)
    {
        Assign(source, allocator);
    }
    anydescrptr_holder_t& operator=(const anydescrptr_holder_t& source)
    {
        if (&source != this)
            Assign(source, nullptr);
        return *this;
    }
    ~anydescrptr_holder_t()
    {
        if (m_object)
            reset();
    }

    // Destroys the held structure through the descriptor's helper (skipped
    // without a descriptor) and frees it through the allocator. The
    // descriptor and allocator stay; a structure without an allocator is
    // neither destroyed nor freed. The holder is empty afterwards.
    void reset() noexcept
    {
        void* object = m_object;
        m_object = nullptr;
        if (!object || !m_allocator)
            return;
        if (m_descriptor && m_descriptor->helper)
            m_descriptor->helper->Destroy(object);
        m_allocator->Free(object);
    }

    // Takes over `object` as it is (no copy), with its descriptor and the
    // allocator that owns it; a structure held before is reset first.
    void Take(void* object, const SerObjDescriptorEntry* descriptor, IAllocator* allocator) noexcept
    {
        if (m_object && m_object != object)
            reset();
        m_object = object;
        m_descriptor = descriptor;
        m_allocator = allocator;
    }

    // Holds a copy of `object` (owned by someone else) made through the
    // descriptor's helper with `allocator`. Throws std::bad_alloc when there
    // is no allocator or the copy cannot be made (a missing descriptor or
    // helper included); the holder is then unchanged.
    void CopyFrom(const void* object, const SerObjDescriptorEntry* descriptor,
                  IAllocator* allocator)
    {
        if (!allocator || !descriptor || !descriptor->helper)
            throw std::bad_alloc();
        void* copy = descriptor->helper->Create(object, allocator);
        if (!copy)
            throw std::bad_alloc();
        reset();
        Take(copy, descriptor, allocator);
    }

    // A copy of the source's structure with `allocator` (null: the
    // source's); an empty source empties this holder.
    void Assign(const anydescrptr_holder_t& source, IAllocator* allocator = nullptr)
    {
        if (source.m_object)
            CopyFrom(source.m_object, source.m_descriptor,
                     allocator ? allocator : source.m_allocator.get());
        else
            reset();
    }

    // Exchanges the structures, descriptors and allocators of the two
    // holders; nothing is copied.
    void swap(anydescrptr_holder_t& other) noexcept
    {
        std::swap(m_object, other.m_object);
        std::swap(m_descriptor, other.m_descriptor);
        m_allocator.swap(other.m_allocator);
    }

    // The held structure's type id (the descriptor's first member); 0
    // without a descriptor. A holder emptied by reset keeps its descriptor
    // and still reports its type id.
    types::serid_t type_id() const noexcept { return m_descriptor ? m_descriptor->typeId : 0; }

    void* get() const noexcept { return m_object; }
    const SerObjDescriptorEntry* descriptor() const noexcept { return m_descriptor; }
    // Not counted for the caller.
    IAllocator* allocator() const noexcept { return m_allocator.get(); }
    explicit operator bool() const noexcept { return m_object != nullptr; }

private:
    void* m_object = nullptr;
    const SerObjDescriptorEntry* m_descriptor = nullptr;
    objptr_t<IAllocator> m_allocator;
};

// A structure pointer with its descriptor that owns no structure: copying
// adds a reference to the allocator, destruction only releases it; the
// structure is never destroyed or freed through it.
template <> class anydescrptr_t<void>
{
public:
    anydescrptr_t() noexcept = default;
    // Without an allocator.
    anydescrptr_t(void* object, const SerObjDescriptorEntry* descriptor) noexcept
        : m_object(object), m_descriptor(descriptor)
    {
    }
    anydescrptr_t(void* object, const SerObjDescriptorEntry* descriptor,
                  IAllocator* allocator) noexcept
        : m_object(object), m_descriptor(descriptor), m_allocator(allocator)
    {
    }
    // The holder's structure and descriptor, without an allocator.
    explicit anydescrptr_t(const anydescrptr_holder_t<void>& holder) noexcept
        : m_object(holder.get()), m_descriptor(holder.descriptor())
    {
    }
    anydescrptr_t(const anydescrptr_t&) noexcept = default;
    anydescrptr_t& operator=(const anydescrptr_t&) noexcept = default;
    anydescrptr_t(anydescrptr_t&& other) noexcept
        : m_object(other.m_object), m_descriptor(other.m_descriptor),
          m_allocator(std::move(other.m_allocator))
    {
        other.m_object = nullptr;
        other.m_descriptor = nullptr;
    }
    anydescrptr_t& operator=(anydescrptr_t&& other) noexcept
    {
        if (&other != this) {
            m_object = other.m_object;
            m_descriptor = other.m_descriptor;
            m_allocator = std::move(other.m_allocator);
            other.m_object = nullptr;
            other.m_descriptor = nullptr;
        }
        return *this;
    }
    ~anydescrptr_t() = default;

    types::serid_t type_id() const noexcept { return m_descriptor ? m_descriptor->typeId : 0; }
    void* get() const noexcept { return m_object; }
    const SerObjDescriptorEntry* descriptor() const noexcept { return m_descriptor; }
    // Not counted for the caller; may be null.
    IAllocator* allocator() const noexcept { return m_allocator.get(); }

private:
    void* m_object = nullptr;
    const SerObjDescriptorEntry* m_descriptor = nullptr;
    objptr_t<IAllocator> m_allocator;
};

static_assert(sizeof(anydescrptr_t<void>) == sizeof(anydescrptr_holder_t<void>),
              "the described pointer has the holder's layout");

} // namespace pyx
