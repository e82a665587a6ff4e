// The value types that structures and interfaces are made of beyond the
// basic ones: enumerations in a fixed representation and 16-byte
// identifiers. Their descriptor records and remote forms are in
// pyx/schema_frame.h; a header that only names these types includes this one.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace pyx {

// An enumeration value kept in a fixed representation R, so that a
// structure's layout and its stored form do not depend on the compiler's
// choice of enumeration size. Default-constructed it holds `Default`.
template <class E, class R = uint32_t, R Default = 0> class enum_value_t
{
    static_assert(std::is_enum<E>::value, "enum_value_t holds an enumeration");
    static_assert(std::is_integral<R>::value, "the representation is an integer");

public:
    using enum_type = E;
    using value_type = R;

    constexpr enum_value_t() noexcept = default;
    constexpr enum_value_t(E value) noexcept : m_value(static_cast<R>(value)) {}

    // A stored number taken as it is, whether or not E names it.
    static constexpr enum_value_t FromValue(R value) noexcept
    {
        enum_value_t result;
        result.m_value = value;
        return result;
    }

    constexpr E get() const noexcept { return static_cast<E>(m_value); }
    constexpr operator E() const noexcept { return get(); }
    constexpr R value() const noexcept { return m_value; }

    friend constexpr bool operator==(enum_value_t a, enum_value_t b) noexcept
    {
        return a.m_value == b.m_value;
    }
    friend constexpr bool operator!=(enum_value_t a, enum_value_t b) noexcept
    {
        return a.m_value != b.m_value;
    }
    friend constexpr bool operator==(enum_value_t a, E b) noexcept
    {
        return a.m_value == static_cast<R>(b);
    }
    friend constexpr bool operator!=(enum_value_t a, E b) noexcept { return !(a == b); }
    friend constexpr bool operator==(E a, enum_value_t b) noexcept { return b == a; }
    friend constexpr bool operator!=(E a, enum_value_t b) noexcept { return !(b == a); }

private:
    R m_value = Default;
};

// A 16-byte identifier in the layout of a Windows GUID (the first three
// parts in the machine's byte order). All zero by default. Described as a
// raw run of 16 bytes.
struct guid_t
{
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    friend bool operator==(const guid_t& a, const guid_t& b) noexcept
    {
        return std::memcmp(&a, &b, sizeof(guid_t)) == 0;
    }
    friend bool operator!=(const guid_t& a, const guid_t& b) noexcept { return !(a == b); }
};
static_assert(sizeof(guid_t) == 16, "a guid is 16 bytes without padding");

} // namespace pyx
