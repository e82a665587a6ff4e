// An optional value laid out as the "_initialized" companion of a structure
// descriptor expects it: the value's storage first, then a one-byte presence
// flag. The value is a live object only while the flag is set, so generic
// code that knows the member only through its descriptor constructs and
// destroys it through the value type's helper as it sets and clears the flag.
//
// Describe a member of this type with kind 0x25 and a type record whose
// flags carry serflags::Initialized and whose size is kFlagOffset
// (pyx/metamodule.h builds that record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace pyx {
namespace types {

template <class T> class optional_t
{
public:
    // Where the presence flag lies, counted from the start of the member.
    static constexpr uint32_t kFlagOffset = static_cast<uint32_t>(sizeof(T));

    // Absent: no value is constructed.
    optional_t() noexcept {}
    explicit optional_t(const T& value) { emplace(value); }
    optional_t(const optional_t& other)
    {
        if (other.m_engaged)
            emplace(other.get());
    }
    optional_t& operator=(const optional_t& other)
    {
        if (this == &other)
            return *this;
        if (other.m_engaged)
            set(other.get());
        else
            reset();
        return *this;
    }
    ~optional_t() { reset(); }

    bool has_value() const noexcept { return m_engaged != 0; }
    explicit operator bool() const noexcept { return has_value(); }

    // Only while has_value().
    T& get() noexcept { return *std::launder(reinterpret_cast<T*>(m_storage)); }
    const T& get() const noexcept { return *std::launder(reinterpret_cast<const T*>(m_storage)); }

    // Assigns to a present value, constructs an absent one.
    void set(const T& value)
    {
        if (m_engaged)
            get() = value;
        else
            emplace(value);
    }
    void reset() noexcept
    {
        if (m_engaged) {
            get().~T();
            m_engaged = 0;
        }
    }

private:
    template <class... Args> void emplace(Args&&... args)
    {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
        m_engaged = 1;
    }

    alignas(T) unsigned char m_storage[sizeof(T)];
    // One byte: 0 absent, 1 present.
    unsigned char m_engaged = 0;
};

} // namespace types
} // namespace pyx
