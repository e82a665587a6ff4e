#include <pyx/string.h>

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>

namespace pyx {
namespace types {

namespace {
// Whether [text, text + n) overlaps [begin, begin + size). Compared as
// addresses: the text may belong to any object.
template <class T> bool Overlaps(const T* text, uint32_t n, const T* begin, uint32_t size) noexcept
{
    std::less<const T*> before;
    return before(text, begin + size) && before(begin, text + n);
}
} // namespace

template <class T, class Traits, class Alloc>
basic_string_t<T, Traits, Alloc>::basic_string_t(const T* text, size_type n, const Alloc& allocator)
    : basic_string_t(reserve_tag, n, allocator)
{
    append(text, n);
}

template <class T, class Traits, class Alloc>
basic_string_t<T, Traits, Alloc>::basic_string_t(reserve_tag_t, size_type n, const Alloc& allocator)
    : basic_string_t(allocator)
{
    if (n > max_size())
        throw std::length_error("pyx::basic_string_t constructor");
    if (n > inline_capacity) {
        m_data = allocate_block(n);
        m_capacity = n;
        m_data[0] = T();
    }
}

template <class T, class Traits, class Alloc>
basic_string_t<T, Traits, Alloc>::basic_string_t(size_type n, T c, const Alloc& allocator)
    : basic_string_t(allocator)
{
    if (n > max_size())
        throw std::length_error("pyx::basic_string_t fill constructor");
    if (n > inline_capacity) {
        m_data = allocate_block(n);
        m_capacity = n;
    }
    Traits::assign(m_data, n, c);
    m_size = n;
    m_data[n] = T();
}

template <class T, class Traits, class Alloc>
basic_string_t<T, Traits, Alloc>::basic_string_t(const basic_string_t& source)
    : basic_string_t(source.m_allocator)
{
    append(source.m_data, source.m_size);
}

template <class T, class Traits, class Alloc>
basic_string_t<T, Traits, Alloc>::basic_string_t(basic_string_t&& source) noexcept
    : basic_string_t(source.m_allocator)
{
    TakeContents(source);
}

template <class T, class Traits, class Alloc>
basic_string_t<T, Traits, Alloc>&
basic_string_t<T, Traits, Alloc>::operator=(const basic_string_t& source)
{
    if (this == &source)
        return *this;
    if (m_allocator == source.m_allocator) {
        assign(source.m_data, source.m_size);
    } else {
        basic_string_t copy(source);
        swap(copy);
    }
    return *this;
}

template <class T, class Traits, class Alloc>
basic_string_t<T, Traits, Alloc>&
basic_string_t<T, Traits, Alloc>::append(const basic_string_t& other, size_type pos,
                                         size_type count)
{
    if (pos > other.m_size)
        throw std::out_of_range("pyx::basic_string_t::append()");
    const size_type left = other.m_size - pos;
    return append(other.m_data + pos, count < left ? count : left);
}

template <class T, class Traits, class Alloc>
void basic_string_t<T, Traits, Alloc>::append_grow(const T* text, size_type n)
{
    if (n == 0)
        return;
    // The old block stays readable until the characters are moved: the text
    // may lie inside it.
    ScopedBuffer old;
    reserve_extra(n, &old);
    Traits::move(m_data + m_size, text, n);
    m_size += n;
    m_data[m_size] = T();
}

template <class T, class Traits, class Alloc>
basic_string_t<T, Traits, Alloc>& basic_string_t<T, Traits, Alloc>::assign(const T* text,
                                                                           size_type n)
{
    // Resize for overwrite: a reallocation copies no old character. A text
    // inside this string is never longer than the string, so it survives.
    if (n > m_size)
        resize_extra_at(nullptr, n - m_size, 0, m_size);
    else
        m_size = n;
    Traits::move(m_data, text, n);
    m_data[n] = T();
    return *this;
}

template <class T, class Traits, class Alloc>
basic_string_t<T, Traits, Alloc>&
basic_string_t<T, Traits, Alloc>::insert(size_type pos, const T* text, size_type n)
{
    // A position past the end would make the gap computation run off the
    // block; it is refused before anything changes.
    if (pos > m_size)
        throw std::out_of_range("pyx::basic_string_t::insert");
    if (n > max_size() || m_size >= max_size() - n)
        throw std::length_error("pyx::basic_string_t::insert");
    if (n == 0)
        return *this;
    if (Overlaps(text, n, m_data, m_size)) {
        // Making room moves the characters the text points at: a copy goes in.
        const basic_string_t copy(text, n, m_allocator);
        return insert(pos, copy.m_data, n);
    }
    ScopedBuffer old;
    resize_extra_at(&old, n, pos, 0);
    Traits::copy(m_data + pos, text, n);
    return *this;
}

template <class T, class Traits, class Alloc>
void basic_string_t<T, Traits, Alloc>::erase_impl(size_type pos, size_type count)
{
    if (pos > m_size)
        throw std::out_of_range("pyx::basic_string_t::erase_impl");
    if (count == 0)
        return;
    if (count < m_size - pos) {
        Traits::move(m_data + pos, m_data + pos + count, m_size - pos - count);
        m_size -= count;
    } else {
        m_size = pos;
    }
    m_data[m_size] = T();
}

template <class T, class Traits, class Alloc>
void basic_string_t<T, Traits, Alloc>::reserve(size_type n)
{
    if (m_size < n) {
        reserve_extra(n - m_size);
        m_data[m_size] = T();
    }
}

template <class T, class Traits, class Alloc>
void basic_string_t<T, Traits, Alloc>::resize(size_type n, T fill)
{
    reserve(n);
    if (n > m_size)
        Traits::assign(m_data + m_size, n - m_size, fill);
    m_size = n;
    m_data[n] = T();
}

template <class T, class Traits, class Alloc>
typename basic_string_t<T, Traits, Alloc>::size_type
basic_string_t<T, Traits, Alloc>::grown_capacity(size_type need) const noexcept
{
    // Doubling is capped below the largest size: the caller has checked that
    // `need` stays below it, and the block's byte count must fit 32 bits.
    const uint64_t doubled = 2ull * m_capacity;
    const uint64_t cap = max_size() - 1u;
    uint64_t wanted = doubled > need ? doubled : need;
    if (wanted > cap)
        wanted = cap;
    return static_cast<size_type>(wanted);
}

template <class T, class Traits, class Alloc>
T* basic_string_t<T, Traits, Alloc>::allocate_block(size_type capacity) const
{
    const uint64_t bytes = (uint64_t(capacity) + 1u) * sizeof(T);
    if (bytes > 0xFFFFFFFFull)
        throw std::bad_alloc();
    return static_cast<T*>(detail::AllocateBytes(m_allocator.get(), static_cast<uint32_t>(bytes)));
}

template <class T, class Traits, class Alloc>
void basic_string_t<T, Traits, Alloc>::release_block(ScopedBuffer* buffer) noexcept
{
    if (!owns_block())
        return;
    if (buffer) {
        // A buffer holds one block; a second growth step in the same
        // operation frees the earlier one.
        if (buffer->m_block && buffer->m_allocator)
            detail::FreeBytes(buffer->m_allocator->get(), buffer->m_block);
        buffer->m_block = m_data;
        buffer->m_allocator = &m_allocator;
        buffer->m_count = m_capacity + 1;
    } else {
        detail::FreeBytes(m_allocator.get(), m_data);
    }
}

template <class T, class Traits, class Alloc>
void basic_string_t<T, Traits, Alloc>::reserve_extra(size_type n, ScopedBuffer* buffer)
{
    if (room() >= n)
        return;
    if (n >= max_size() - m_size)
        throw std::length_error("pyx::basic_string_t::reserve_extra()");
    const size_type capacity = grown_capacity(m_size + n);
    T* block = allocate_block(capacity);
    Traits::copy(block, m_data, m_size);
    release_block(buffer);
    m_data = block;
    m_capacity = capacity;
}

template <class T, class Traits, class Alloc>
void basic_string_t<T, Traits, Alloc>::resize_extra_at(ScopedBuffer* buffer, size_type extra,
                                                       size_type pos, size_type replaced)
{
    const size_type tail = m_size - pos - replaced;
    if (room() >= extra) {
        Traits::move(m_data + pos + replaced + extra, m_data + pos + replaced, tail);
        m_size += extra;
        m_data[m_size] = T();
        return;
    }
    if (extra >= max_size() - m_size)
        throw std::length_error("pyx::basic_string_t::resize_extra_at");
    const size_type capacity = grown_capacity(m_size + extra);
    T* block = allocate_block(capacity);
    Traits::copy(block, m_data, pos);
    Traits::copy(block + pos + replaced + extra, m_data + pos + replaced, tail);
    block[m_size + extra] = T();
    release_block(buffer);
    m_data = block;
    m_size += extra;
    m_capacity = capacity;
}

template <class T, class Traits, class Alloc>
void basic_string_t<T, Traits, Alloc>::TakeContents(basic_string_t& source) noexcept
{
    if (source.owns_block()) {
        m_data = source.m_data;
        m_size = source.m_size;
        m_capacity = source.m_capacity;
    } else {
        Traits::copy(m_inline, source.m_data, source.m_size + 1);
        m_data = m_inline;
        m_size = source.m_size;
        m_capacity = inline_capacity;
    }
    source.m_data = source.m_inline;
    source.m_size = 0;
    source.m_capacity = inline_capacity;
    source.m_inline[0] = T();
}

template <class T, class Traits, class Alloc>
void basic_string_t<T, Traits, Alloc>::swap(basic_string_t& other) noexcept
{
    if (this == &other)
        return;
    const bool mineOnHeap = owns_block();
    const bool theirsOnHeap = other.owns_block();
    m_allocator.swap(other.m_allocator);
    const size_type size = m_size;
    m_size = other.m_size;
    other.m_size = size;
    const size_type capacity = m_capacity;
    m_capacity = other.m_capacity;
    other.m_capacity = capacity;

    if (mineOnHeap && theirsOnHeap) {
        T* data = m_data;
        m_data = other.m_data;
        other.m_data = data;
    } else if (mineOnHeap) {
        // The partner's inline characters come here; its data moves to my block.
        other.m_data = m_data;
        Traits::copy(m_inline, other.m_inline, m_size + 1);
        m_data = m_inline;
        m_capacity = inline_capacity;
    } else if (theirsOnHeap) {
        m_data = other.m_data;
        Traits::copy(other.m_inline, m_inline, other.m_size + 1);
        other.m_data = other.m_inline;
        other.m_capacity = inline_capacity;
    } else {
        T held[sizeof(m_inline) / sizeof(T)];
        Traits::copy(held, m_inline, sizeof(m_inline) / sizeof(T));
        Traits::copy(m_inline, other.m_inline, sizeof(m_inline) / sizeof(T));
        Traits::copy(other.m_inline, held, sizeof(m_inline) / sizeof(T));
        m_data = m_inline;
        other.m_data = other.m_inline;
        m_capacity = inline_capacity;
        other.m_capacity = inline_capacity;
    }
}

template <class T, class Traits, class Alloc>
int basic_string_t<T, Traits, Alloc>::compare(const T* text, size_type n) const noexcept
{
    const size_type common = m_size < n ? m_size : n;
    for (size_type i = 0; i < common; ++i) {
        if (!Traits::eq(m_data[i], text[i]))
            return Traits::lt(m_data[i], text[i]) ? -1 : 1;
    }
    if (m_size < n)
        return -1;
    return m_size > n ? 1 : 0;
}

template class basic_string_t<char>;
template class basic_string_t<char16_t>;

} // namespace types
} // namespace pyx
