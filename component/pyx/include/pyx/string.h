// The framework string: a small-buffer string whose heap block comes from the
// allocator handle it carries. Length and capacity are 32-bit; the largest
// size is 0xFFFFFFFE narrow characters or 0x7FFFFFFF UTF-16 units.
//
// Instantiations: types::string8_t (char, 8-bit text of the caller's
// encoding) and string16_t (char16_t, UTF-16 units). Their out-of-line
// operations are compiled once in the runtime library.
#pragma once

#include <pyx/alloc.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace pyx {

// Character operations of the framework string. Narrow characters compare as
// signed 8-bit values, UTF-16 units as unsigned 16-bit values.
template <class T> struct char_traits
{
    using char_type = T;

    // Length of a zero-terminated text; a null pointer has length 0.
    static uint32_t length(const T* text) noexcept
    {
        if (!text)
            return 0;
        const T* p = text;
        while (*p != T())
            ++p;
        return static_cast<uint32_t>(p - text);
    }
    static bool eq(T a, T b) noexcept { return a == b; }
    static bool lt(T a, T b) noexcept
    {
        using ordered = typename std::conditional<sizeof(T) == 1, signed char, uint16_t>::type;
        return static_cast<ordered>(a) < static_cast<ordered>(b);
    }
    // First occurrence of c within n characters, or null.
    static const T* find(const T* p, uint32_t n, T c) noexcept
    {
        for (uint32_t i = 0; i < n; ++i)
            if (p[i] == c)
                return p + i;
        return nullptr;
    }
    // Overlapping copy.
    static T* move(T* to, const T* from, uint32_t n) noexcept
    {
        if (n)
            std::memmove(to, from, n * sizeof(T));
        return to;
    }
    static T* copy(T* to, const T* from, uint32_t n) noexcept
    {
        if (n)
            std::memcpy(to, from, n * sizeof(T));
        return to;
    }
    static T* assign(T* to, uint32_t n, T c) noexcept
    {
        for (uint32_t i = 0; i < n; ++i)
            to[i] = c;
        return to;
    }
};

namespace types {

// Selects the constructor that only reserves room.
struct reserve_tag_t
{
    explicit reserve_tag_t() = default;
};
inline constexpr reserve_tag_t reserve_tag{};

template <class T, class Traits = pyx::char_traits<T>, class Alloc = pyx::Allocator<T>>
class basic_string_t
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2, "narrow or UTF-16 characters only");

public:
    using value_type = T;
    using traits_type = Traits;
    using allocator_type = Alloc;
    using size_type = uint32_t;
    using iterator = T*;
    using const_iterator = const T*;

    static constexpr size_type npos = 0xFFFFFFFFu;
    // 16 inline bytes: 15 narrow or 7 UTF-16 characters plus the terminator.
    static constexpr size_type inline_capacity = 16 / sizeof(T) - 1;

    static constexpr size_type max_size() noexcept
    {
        return sizeof(T) == 1 ? 0xFFFFFFFEu : 0x7FFFFFFFu;
    }

    // Keeps a heap block that a growth step replaced alive until the caller
    // has finished reading from it, then frees it through the string's handle.
    class ScopedBuffer
    {
    public:
        ScopedBuffer() noexcept = default;
        ScopedBuffer(const ScopedBuffer&) = delete;
        ScopedBuffer& operator=(const ScopedBuffer&) = delete;
        ~ScopedBuffer()
        {
            if (m_block && m_allocator)
                detail::FreeBytes(m_allocator->get(), m_block);
        }

    private:
        friend class basic_string_t;
        T* m_block = nullptr;
        const Alloc* m_allocator = nullptr;
        size_type m_count = 0; // old capacity + 1
    };

    // --- construction -----------------------------------------------------

    basic_string_t() noexcept { init_inline(); }
    explicit basic_string_t(const Alloc& allocator) noexcept : m_allocator(allocator)
    {
        init_inline();
    }
    // A null text gives an empty string.
    basic_string_t(const T* text, const Alloc& allocator = Alloc()) : basic_string_t(allocator)
    {
        append(text, Traits::length(text));
    }
    // Throws std::length_error "pyx::basic_string_t constructor" when n is
    // above max_size().
    basic_string_t(const T* text, size_type n, const Alloc& allocator = Alloc());
    // Exactly n characters of room (n above the inline capacity allocates a
    // block of capacity n at once); size 0.
    basic_string_t(reserve_tag_t, size_type n, const Alloc& allocator = Alloc());
    // n copies of c. Throws std::length_error "pyx::basic_string_t fill
    // constructor" when n is above max_size().
    basic_string_t(size_type n, T c, const Alloc& allocator = Alloc());
    // Random-access ranges are sized once; single-pass ranges grow one
    // character at a time.
    template <class It, class Category = typename std::iterator_traits<It>::iterator_category>
    basic_string_t(It first, It last, const Alloc& allocator = Alloc()) : basic_string_t(allocator)
    {
        if constexpr (std::is_base_of<std::random_access_iterator_tag, Category>::value) {
            const auto count = last - first;
            reserve_extra(static_cast<size_type>(count));
            for (; first != last; ++first)
                m_data[m_size++] = static_cast<T>(*first);
        } else {
            for (; first != last; ++first) {
                reserve_extra(1);
                m_data[m_size++] = static_cast<T>(*first);
            }
        }
        m_data[m_size] = T();
    }
    // Keeps the source's allocator.
    basic_string_t(const basic_string_t& source);
    // Takes a copy of the source's allocator handle (the source keeps its
    // own) and the source's contents; the source is left empty and usable.
    basic_string_t(basic_string_t&& source) noexcept;
    ~basic_string_t()
    {
        if (owns_block())
            detail::FreeBytes(m_allocator.get(), m_data);
    }

    // Same allocator: assigned in place, keeping a large enough block.
    // Different allocators: afterwards this string uses the source's.
    basic_string_t& operator=(const basic_string_t& source);
    // Afterwards this string uses the source's allocator and contents; the
    // source is left empty on its own allocator.
    basic_string_t& operator=(basic_string_t&& source) noexcept
    {
        if (this != &source) {
            basic_string_t moved(static_cast<basic_string_t&&>(source));
            swap(moved);
        }
        return *this;
    }
    basic_string_t& operator=(const T* text) { return assign(text); }

    // --- access -----------------------------------------------------------

    const T* c_str() const noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    T* data() noexcept { return m_data; }
    size_type size() const noexcept { return m_size; }
    size_type length() const noexcept { return m_size; }
    size_type capacity() const noexcept { return m_capacity; }
    bool empty() const noexcept { return m_size == 0; }
    T& operator[](size_type i) noexcept { return m_data[i]; }
    const T& operator[](size_type i) const noexcept { return m_data[i]; }
    iterator begin() noexcept { return m_data; }
    iterator end() noexcept { return m_data + m_size; }
    const_iterator begin() const noexcept { return m_data; }
    const_iterator end() const noexcept { return m_data + m_size; }
    const Alloc& get_allocator() const noexcept { return m_allocator; }

    // --- changing the contents --------------------------------------------

    // n characters that may lie inside this string itself.
    basic_string_t& append(const T* text, size_type n)
    {
        if (n <= room()) {
            Traits::move(m_data + m_size, text, n);
            m_size += n;
            m_data[m_size] = T();
        } else {
            append_grow(text, n);
        }
        return *this;
    }
    basic_string_t& append(const T* text) { return append(text, Traits::length(text)); }
    basic_string_t& append(const basic_string_t& other)
    {
        return append(other.m_data, other.m_size);
    }
    // Throws std::out_of_range "pyx::basic_string_t::append()" when pos is
    // beyond other's end.
    basic_string_t& append(const basic_string_t& other, size_type pos, size_type count);
    void push_back(T c)
    {
        if (m_size < m_capacity) {
            m_data[m_size] = c;
            m_data[++m_size] = T();
        } else {
            append_grow(&c, 1);
        }
    }
    basic_string_t& operator+=(T c)
    {
        push_back(c);
        return *this;
    }
    basic_string_t& operator+=(const T* text) { return append(text); }
    basic_string_t& operator+=(const basic_string_t& other) { return append(other); }

    // The string becomes exactly these characters (which may lie inside it).
    basic_string_t& assign(const T* text, size_type n);
    basic_string_t& assign(const T* text) { return assign(text, Traits::length(text)); }

    // Inserts n characters (which may lie inside this string) at pos.
    // Throws std::out_of_range "pyx::basic_string_t::insert" when pos is
    // beyond the end, std::length_error "pyx::basic_string_t::insert" when
    // the result would reach max_size().
    basic_string_t& insert(size_type pos, const T* text, size_type n);
    basic_string_t& insert(size_type pos, const T* text)
    {
        return insert(pos, text, Traits::length(text));
    }
    basic_string_t& insert(size_type pos, const basic_string_t& other)
    {
        return insert(pos, other.m_data, other.m_size);
    }

    // Removes up to count characters at pos. Throws std::out_of_range
    // "pyx::basic_string_t::erase_impl" when pos is beyond the end.
    void erase_impl(size_type pos, size_type count);
    basic_string_t& erase(size_type pos = 0, size_type count = npos)
    {
        erase_impl(pos, count);
        return *this;
    }
    void clear() noexcept
    {
        m_size = 0;
        m_data[0] = T();
    }

    // Room for n characters; never shrinks.
    void reserve(size_type n);
    // New positions get the fill character; shrinking only moves the
    // terminator.
    void resize(size_type n, T fill = T());

    // Growth primitives. reserve_extra makes room for n more characters
    // (size and terminator are the caller's). resize_extra_at makes the
    // string `extra` characters longer so that replaced + extra characters
    // can be written at pos; their contents are unspecified until written.
    // A given ScopedBuffer receives the replaced heap block instead of it
    // being freed at once.
    void reserve_extra(size_type n, ScopedBuffer* buffer = nullptr);
    void resize_extra_at(ScopedBuffer* buffer, size_type extra, size_type pos, size_type replaced);

    // Takes the source's heap block, or copies its inline characters; the
    // source is left empty and inline. This string must own no block.
    void TakeContents(basic_string_t& source) noexcept;

    // Exchanges allocators and contents; never allocates, never throws.
    void swap(basic_string_t& other) noexcept;

    // -1, 0 or 1; a proper prefix is smaller.
    int compare(const T* text, size_type n) const noexcept;
    int compare(const basic_string_t& other) const noexcept
    {
        return compare(other.m_data, other.m_size);
    }
    int compare(const T* text) const noexcept { return compare(text, Traits::length(text)); }

    friend bool operator==(const basic_string_t& a, const basic_string_t& b) noexcept
    {
        return a.compare(b) == 0;
    }
    friend bool operator!=(const basic_string_t& a, const basic_string_t& b) noexcept
    {
        return a.compare(b) != 0;
    }
    friend bool operator<(const basic_string_t& a, const basic_string_t& b) noexcept
    {
        return a.compare(b) < 0;
    }
    friend bool operator==(const basic_string_t& a, const T* b) noexcept
    {
        return a.compare(b) == 0;
    }
    friend bool operator!=(const basic_string_t& a, const T* b) noexcept
    {
        return a.compare(b) != 0;
    }
    friend bool operator==(const T* a, const basic_string_t& b) noexcept
    {
        return b.compare(a) == 0;
    }
    friend bool operator!=(const T* a, const basic_string_t& b) noexcept
    {
        return b.compare(a) != 0;
    }

private:
    void init_inline() noexcept
    {
        std::memset(m_inline, 0, sizeof(m_inline));
        m_data = m_inline;
        m_size = 0;
        m_capacity = inline_capacity;
    }
    bool owns_block() const noexcept { return m_capacity != 0 && m_data != m_inline; }
    size_type room() const noexcept { return m_capacity > m_size ? m_capacity - m_size : 0; }
    void append_grow(const T* text, size_type n);
    size_type grown_capacity(size_type need) const noexcept;
    T* allocate_block(size_type capacity) const;
    void release_block(ScopedBuffer* buffer) noexcept;

    T* m_data;
    size_type m_size;
    size_type m_capacity;
    Alloc m_allocator;
    T m_inline[16 / sizeof(T)];
};

extern template class basic_string_t<char>;
extern template class basic_string_t<char16_t>;

using string8_t = basic_string_t<char>;
using string16_t = basic_string_t<char16_t>;

// The text is appended to the copy, which is then moved into the result.
inline string16_t operator+(string16_t left, const char16_t* right)
{
    left.append(right);
    return left;
}

// The first element of [first, last) equal to value, or last.
template <class It, class T, class Traits, class Alloc>
It find_string(It first, It last, const basic_string_t<T, Traits, Alloc>& value) noexcept
{
    for (; first != last; ++first)
        if (first->compare(value) == 0)
            return first;
    return last;
}

} // namespace types

using string16_t = types::string16_t;

} // namespace pyx
