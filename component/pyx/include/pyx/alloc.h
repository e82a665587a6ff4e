// Allocation helpers and the allocator handle carried by every container.
//
// A container's memory comes from its pyx::IAllocator, or from the process
// heap when it has none. On this platform the process heap is the C run
// time's malloc/free. One consequence: free() cannot reject a block, so
// ProcessHeapFree always reports success and ProcessHeapFreeResult and
// HeapFreeOn cannot detect a bad block of the process heap (freeing a block
// that did not come from it is undefined behaviour, as with free()). Only a
// heap handle that is not the process heap is refused.
#pragma once

#include <pyx/iallocator.h>

#include <cstdint>

namespace pyx {

// Counted handle to the allocator that owns a container's blocks; null means
// the process heap. Copying calls AddRef, destruction calls Release. T only
// types the handle: all sizes handed to the helpers below are byte counts.
template <class T> class Allocator
{
public:
    using value_type = T;

    Allocator() noexcept = default;
    // Takes a reference of its own on a non-null allocator.
    explicit Allocator(IAllocator* allocator) noexcept : m_allocator(allocator)
    {
        if (m_allocator)
            m_allocator->AddRef();
    }
    Allocator(const Allocator& other) noexcept : Allocator(other.m_allocator) {}
    template <class U> Allocator(const Allocator<U>& other) noexcept : Allocator(other.get()) {}
    Allocator(Allocator&& other) noexcept : m_allocator(other.m_allocator)
    {
        other.m_allocator = nullptr;
    }
    Allocator& operator=(const Allocator& other) noexcept
    {
        Allocator copy(other);
        swap(copy);
        return *this;
    }
    Allocator& operator=(Allocator&& other) noexcept
    {
        Allocator moved(static_cast<Allocator&&>(other));
        swap(moved);
        return *this;
    }
    ~Allocator()
    {
        if (m_allocator)
            m_allocator->Release();
    }

    // Not counted for the caller; null = process heap.
    IAllocator* get() const noexcept { return m_allocator; }
    void swap(Allocator& other) noexcept
    {
        IAllocator* held = m_allocator;
        m_allocator = other.m_allocator;
        other.m_allocator = held;
    }

    // Two handles denote the same allocator when their pointers are equal
    // (two null handles included).
    template <class U> bool operator==(const Allocator<U>& other) const noexcept
    {
        return m_allocator == other.get();
    }
    template <class U> bool operator!=(const Allocator<U>& other) const noexcept
    {
        return m_allocator != other.get();
    }

private:
    IAllocator* m_allocator = nullptr;
};

namespace detail {

// A block of `size` bytes from `allocator` (null: process heap). Never
// returns null: throws std::bad_alloc after one refused request, without
// retrying. The size is passed on unchanged (0 included).
void* AllocateBytes(IAllocator* allocator, uint32_t size);
// Returns a non-null block to `allocator` (null: process heap). Nothing is
// reported; an exception escaping the allocator's Free ends the process.
void FreeBytes(IAllocator* allocator, void* block) noexcept;
// Undoes an Alloc of a non-null allocator when constructing the object placed
// in the block throws.
void AllocatorFree(void* block, IAllocator* allocator) noexcept;

// Opaque heap handle; only the process heap exists here.
using HeapHandle = void*;
HeapHandle GetProcessHeapHandle() noexcept;

// Process-heap helpers for objects placed there without any allocator. None
// of them throws.
void* ProcessHeapAlloc(uint32_t size) noexcept;       // the block or null
bool ProcessHeapFree(void* block) noexcept;           // true on success
result_t ProcessHeapFreeResult(void* block) noexcept; // 0, or 0x8000004B
// Null, or 0x8000004B, for any heap other than the process heap.
void* HeapAllocOn(HeapHandle heap, uint32_t size) noexcept;
result_t HeapFreeOn(HeapHandle heap, void* block, uint32_t flags) noexcept;

// A block owned together with the handle that allocated it. The destructor
// frees a non-null block through that handle, then releases the handle.
class AllocatorBuffer
{
public:
    AllocatorBuffer() noexcept = default;
    // Allocates `size` bytes through `allocator`; throws std::bad_alloc.
    AllocatorBuffer(const Allocator<char>& allocator, uint32_t size)
        : m_allocator(allocator), m_block(AllocateBytes(allocator.get(), size))
    {
    }
    // Takes ownership of a block that `allocator` gave.
    AllocatorBuffer(const Allocator<char>& allocator, void* block) noexcept
        : m_allocator(allocator), m_block(block)
    {
    }
    AllocatorBuffer(const AllocatorBuffer&) = delete;
    AllocatorBuffer& operator=(const AllocatorBuffer&) = delete;
    AllocatorBuffer(AllocatorBuffer&& other) noexcept
        : m_allocator(static_cast<Allocator<char>&&>(other.m_allocator)), m_block(other.m_block)
    {
        other.m_block = nullptr;
    }
    ~AllocatorBuffer()
    {
        if (m_block)
            FreeBytes(m_allocator.get(), m_block);
    }

    void* get() const noexcept { return m_block; }
    const Allocator<char>& allocator() const noexcept { return m_allocator; }
    // Gives up ownership; the caller frees the block through allocator().
    void* release() noexcept
    {
        void* block = m_block;
        m_block = nullptr;
        return block;
    }

private:
    Allocator<char> m_allocator;
    void* m_block = nullptr;
};

} // namespace detail
} // namespace pyx
