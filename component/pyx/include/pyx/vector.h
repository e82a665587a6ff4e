// The framework vector: a dynamic array whose block comes from the allocator
// handle it carries. The largest element count is 0xFFFFFFFF / sizeof(T), so
// the byte count of a block always fits 32 bits.
//
// Trivially copyable elements are relocated with memory copies; others are
// copied, moved and destroyed through their own operations. Relocation must
// not throw: an exception there ends the process.
#pragma once

#include <pyx/alloc.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace pyx {
namespace types {

template <class T, class Alloc = pyx::Allocator<T>> class vector_t
{
public:
    using value_type = T;
    using allocator_type = Alloc;
    using size_type = uint32_t;
    using iterator = T*;
    using const_iterator = const T*;

    static constexpr size_type max_size() noexcept
    {
        return static_cast<size_type>(0xFFFFFFFFu / sizeof(T));
    }

    vector_t() noexcept = default;
    explicit vector_t(const Alloc& allocator) noexcept : m_allocator(allocator) {}
    // A block for exactly n elements (none for 0); size 0. Throws
    // std::length_error "construct" when n is above max_size().
    vector_t(const Alloc& allocator, size_type n) : m_allocator(allocator)
    {
        if (n > max_size())
            throw std::length_error("construct");
        if (n) {
            m_begin = m_end = allocate(n);
            m_capEnd = m_begin + n;
        }
    }
    // Keeps the source's allocator; a block for exactly the source's size.
    vector_t(const vector_t& source) : m_allocator(source.m_allocator)
    {
        const size_type n = source.size();
        if (n == 0)
            return;
        m_begin = m_end = allocate(n);
        m_capEnd = m_begin + n;
        // On a throwing copy the destructor takes back what was built.
        for (const T* p = source.m_begin; p != source.m_end; ++p, ++m_end)
            ::new (static_cast<void*>(m_end)) T(*p);
    }
    // Takes a copy of the source's allocator handle (the source keeps its own)
    // and the source's block; the source is left without a block and usable.
    vector_t(vector_t&& source) noexcept
        : m_begin(source.m_begin), m_end(source.m_end), m_capEnd(source.m_capEnd),
          m_allocator(source.m_allocator)
    {
        source.m_begin = source.m_end = source.m_capEnd = nullptr;
    }
    ~vector_t()
    {
        destroy(m_begin, m_end);
        m_end = m_begin;
        if (m_begin)
            detail::FreeBytes(m_allocator.get(), m_begin);
    }

    // Afterwards this vector uses the source's allocator.
    vector_t& operator=(const vector_t& source)
    {
        if (this != &source) {
            vector_t copy(source);
            swap(copy);
        }
        return *this;
    }
    vector_t& operator=(vector_t&& source) noexcept
    {
        if (this != &source) {
            vector_t moved(std::move(source));
            swap(moved);
        }
        return *this;
    }

    void swap(vector_t& other) noexcept
    {
        std::swap(m_begin, other.m_begin);
        std::swap(m_end, other.m_end);
        std::swap(m_capEnd, other.m_capEnd);
        m_allocator.swap(other.m_allocator);
    }

    // --- access -----------------------------------------------------------

    size_type size() const noexcept { return static_cast<size_type>(m_end - m_begin); }
    size_type capacity() const noexcept { return static_cast<size_type>(m_capEnd - m_begin); }
    bool empty() const noexcept { return m_begin == m_end; }
    iterator begin() noexcept { return m_begin; }
    iterator end() noexcept { return m_end; }
    const_iterator begin() const noexcept { return m_begin; }
    const_iterator end() const noexcept { return m_end; }
    T* data() noexcept { return m_begin; }
    const T* data() const noexcept { return m_begin; }
    T& operator[](size_type i) noexcept { return m_begin[i]; }
    const T& operator[](size_type i) const noexcept { return m_begin[i]; }
    T& front() noexcept { return *m_begin; }
    T& back() noexcept { return m_end[-1]; }
    const T& front() const noexcept { return *m_begin; }
    const T& back() const noexcept { return m_end[-1]; }
    const Alloc& get_allocator() const noexcept { return m_allocator; }

    // --- growth -------------------------------------------------------------

    // One element (which may live in this vector). Growth: the larger of
    // 2 * size and size + 1.
    void append(const T& value) { append_one(value); }
    void append(T&& value) { append_one(std::move(value)); }
    void push_back(const T& value) { append_one(value); }
    void push_back(T&& value) { append_one(std::move(value)); }

    // n elements copied from first (which may lie in this vector).
    void append(const T* first, size_type n)
    {
        append_n(n, [first](T* at, size_type i) { ::new (static_cast<void*>(at)) T(first[i]); });
    }
    // n copies of value (which may live in this vector).
    void append(size_type n, const T& value)
    {
        append_n(n, [&value](T* at, size_type) { ::new (static_cast<void*>(at)) T(value); });
    }

    // A block for exactly n elements when the capacity is smaller. Throws
    // std::length_error "vector::reserve" when n is above max_size().
    void reserve(size_type n)
    {
        if (capacity() >= n)
            return;
        if (n > max_size())
            throw std::length_error("vector::reserve");
        T* block = allocate(n);
        const size_type count = size();
        relocate(m_begin, m_end, block);
        install(block, count, n);
    }

    // Shrinking destroys the elements behind n and keeps the block; growing
    // value-initialises the new elements.
    void resize(size_type n)
    {
        const size_type count = size();
        if (n < count) {
            destroy(m_begin + n, m_end);
            m_end = m_begin + n;
        } else if (n > count) {
            append_n(n - count, [](T* at, size_type) { ::new (static_cast<void*>(at)) T(); });
        }
    }

    // Inserts before pos (begin() <= pos <= end()); returns the position of
    // the first inserted element. Throws std::length_error "vector::insert"
    // when the count would pass max_size().
    iterator insert(const_iterator pos, const T& value)
    {
        return insert_n(
            pos, 1, [&value](T* at, size_type) { ::new (static_cast<void*>(at)) T(value); },
            &value);
    }
    iterator insert(const_iterator pos, const T* first, size_type n)
    {
        return insert_n(
            pos, n, [first](T* at, size_type i) { ::new (static_cast<void*>(at)) T(first[i]); },
            first);
    }

    // Destroys the elements and keeps the block.
    void clear() noexcept
    {
        destroy(m_begin, m_end);
        m_end = m_begin;
    }

private:
    static constexpr bool kTrivial = std::is_trivially_copyable<T>::value;

    T* allocate(size_type n) const
    {
        return static_cast<T*>(
            detail::AllocateBytes(m_allocator.get(), static_cast<uint32_t>(n * sizeof(T))));
    }
    void free_block(T* block) const noexcept
    {
        if (block)
            detail::FreeBytes(m_allocator.get(), block);
    }
    // The larger of 2 * size and need, at most max_size() (need is).
    size_type grown_capacity(size_type need) const noexcept
    {
        const uint64_t doubled = 2ull * size();
        uint64_t wanted = doubled > need ? doubled : need;
        if (wanted > max_size())
            wanted = max_size();
        return static_cast<size_type>(wanted);
    }
    void install(T* block, size_type count, size_type capacity) noexcept
    {
        free_block(m_begin);
        m_begin = block;
        m_end = block + count;
        m_capEnd = block + capacity;
    }

    static void destroy(T* first, T* last) noexcept
    {
        if constexpr (!std::is_trivially_destructible<T>::value) {
            while (last != first)
                (--last)->~T();
        } else {
            (void)first;
            (void)last;
        }
    }
    // Moves [first, last) to raw memory at `to`; the sources end destroyed.
    static void relocate(T* first, T* last, T* to) noexcept
    {
        if constexpr (kTrivial) {
            // memmove: also used to close a gap within one block.
            if (first != last)
                std::memmove(static_cast<void*>(to), static_cast<const void*>(first),
                             static_cast<size_t>(last - first) * sizeof(T));
        } else {
            for (; first != last; ++first, ++to) {
                ::new (static_cast<void*>(to)) T(std::move(*first));
                first->~T();
            }
        }
    }
    // As relocate, from the back: for moving up within one block.
    static void relocate_up(T* first, T* last, T* to) noexcept
    {
        if constexpr (kTrivial) {
            if (first != last)
                std::memmove(static_cast<void*>(to), static_cast<const void*>(first),
                             static_cast<size_t>(last - first) * sizeof(T));
        } else {
            T* dest = to + (last - first);
            while (last != first) {
                --last;
                --dest;
                ::new (static_cast<void*>(dest)) T(std::move(*last));
                last->~T();
            }
        }
    }
    // Builds n elements at `at` with make(slot, i); on a throw destroys the
    // ones built in reverse and passes the exception on.
    template <class Make> static void construct_n(T* at, size_type n, Make& make)
    {
        size_type built = 0;
        try {
            for (; built < n; ++built)
                make(at + built, built);
        } catch (...) {
            destroy(at, at + built);
            throw;
        }
    }

    template <class U> void append_one(U&& value)
    {
        if (m_end != m_capEnd) {
            ::new (static_cast<void*>(m_end)) T(std::forward<U>(value));
            ++m_end;
            return;
        }
        const size_type count = size();
        if (max_size() - count < 1)
            throw std::length_error("vector::append");
        const size_type capacity = grown_capacity(count + 1);
        T* block = allocate(capacity);
        // The new element first: the value may live in the old block.
        try {
            ::new (static_cast<void*>(block + count)) T(std::forward<U>(value));
        } catch (...) {
            free_block(block);
            throw;
        }
        relocate(m_begin, m_end, block);
        install(block, count + 1, capacity);
    }

    template <class Make> void append_n(size_type n, Make make)
    {
        if (n == 0)
            return;
        const size_type count = size();
        if (n <= static_cast<size_type>(m_capEnd - m_end)) {
            construct_n(m_end, n, make);
            m_end += n;
            return;
        }
        if (n > max_size() - count)
            throw std::length_error("vector::append");
        const size_type capacity = grown_capacity(count + n);
        T* block = allocate(capacity);
        try {
            construct_n(block + count, n, make);
        } catch (...) {
            free_block(block);
            throw;
        }
        relocate(m_begin, m_end, block);
        install(block, count + n, capacity);
    }

    template <class Make>
    iterator insert_n(const_iterator pos, size_type n, Make make, const T* source)
    {
        const size_type at = static_cast<size_type>(pos - m_begin);
        const size_type count = size();
        if (n == 0)
            return m_begin + at;
        if (n <= static_cast<size_type>(m_capEnd - m_end)) {
            // In place. Elements of this vector that are being inserted would
            // be moved by the shift: build them apart first.
            if (source && overlaps(source, n)) {
                vector_t copy(m_allocator, n);
                copy.append_n(n, make);
                auto take = [&copy](T* slot, size_type i) {
                    ::new (static_cast<void*>(slot)) T(std::move(copy[i]));
                };
                insert_in_place(at, n, take);
            } else {
                insert_in_place(at, n, make);
            }
            return m_begin + at;
        }
        if (n > max_size() - count)
            throw std::length_error("vector::insert");
        const size_type capacity = grown_capacity(count + n);
        T* block = allocate(capacity);
        try {
            construct_n(block + at, n, make);
        } catch (...) {
            free_block(block);
            throw;
        }
        relocate(m_begin + at, m_end, block + at + n);
        relocate(m_begin, m_begin + at, block);
        install(block, count + n, capacity);
        return m_begin + at;
    }

    // Whether [p, p + n) lies in the elements; compared as addresses, since
    // the range may belong to any object.
    bool overlaps(const T* p, size_type n) const noexcept
    {
        const auto first = reinterpret_cast<uintptr_t>(p);
        const auto last = first + static_cast<uintptr_t>(n) * sizeof(T);
        return first < reinterpret_cast<uintptr_t>(m_end) &&
               reinterpret_cast<uintptr_t>(m_begin) < last;
    }

    // Shifts [at, end) up by n within the block and builds the new elements
    // in the gap; a throw moves the shifted elements back.
    template <class Make> void insert_in_place(size_type at, size_type n, Make& make)
    {
        relocate_up(m_begin + at, m_end, m_begin + at + n);
        try {
            construct_n(m_begin + at, n, make);
        } catch (...) {
            relocate(m_begin + at + n, m_end + n, m_begin + at);
            throw;
        }
        m_end += n;
    }

    T* m_begin = nullptr;
    T* m_end = nullptr;
    T* m_capEnd = nullptr;
    Alloc m_allocator;
};

} // namespace types
} // namespace pyx
