// Tables between product values (schema enumerations, service enumerations,
// result codes, language codes) and the UI enumerations of the forms.
//
// A ValueMapper is a one-way table with a strict add and a strict lookup;
// MapperPair holds both directions of one list of one-to-one rows, and
// OneWayMapper only product to UI. MapOrDefault is the lookup that never
// fails: a missing key is traced at level 300 and answered with the
// direction's default. Tables are filled once and read-only afterwards, so
// lookups take no lock.
#pragma once

#include <pyx/string.h>
#include <pyx/value_types.h>

#include <boost/core/demangle.hpp>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace framework {
namespace detail {

// Ordering and text of a key: plain enumerations and int as signed 32-bit
// numbers, enum_value_t by its stored value written unsigned (the 8-bit kind
// as a number, not a character), strings by their bytes.
template <class T, class = void> struct MapperKey
{
    static_assert(std::is_enum<T>::value || std::is_integral<T>::value,
                  "a mapper key is an enumeration, an integer, an enum_value_t or a string");
    static bool Less(const T& a, const T& b) noexcept
    {
        return static_cast<int64_t>(a) < static_cast<int64_t>(b);
    }
    static void Write(std::ostream& out, const T& key) { out << static_cast<int32_t>(key); }
};

template <class E, class R, R D> struct MapperKey<pyx::enum_value_t<E, R, D>>
{
    using Key = pyx::enum_value_t<E, R, D>;
    static bool Less(const Key& a, const Key& b) noexcept { return a.value() < b.value(); }
    static void Write(std::ostream& out, const Key& key)
    {
        out << static_cast<unsigned long long>(key.value());
    }
};

template <class T, class Tr, class A> struct MapperKey<pyx::types::basic_string_t<T, Tr, A>>
{
    using Key = pyx::types::basic_string_t<T, Tr, A>;
    static bool Less(const Key& a, const Key& b) noexcept { return a < b; }
    static void Write(std::ostream& out, const Key& key) { out.write(key.data(), key.size()); }
};

template <class T> struct MapperKeyLess
{
    bool operator()(const T& a, const T& b) const noexcept { return MapperKey<T>::Less(a, b); }
};

} // namespace detail

template <class From, class To> class ValueMapper
{
public:
    // Throws std::logic_error "Mapping already defined for value <key> in
    // <type>" when the key is present; the table is then unchanged.
    void AddMapping(const From& key, const To& value)
    {
        if (!m_map.emplace(key, value).second)
            throw std::logic_error(Text("Mapping already defined for value ", key, " in "));
    }

    // Throws std::logic_error "Mapping for value <key> is not defined in
    // <type>" when the key is absent.
    const To& Map(const From& key) const
    {
        const To* found = Find(key);
        if (!found)
            throw std::logic_error(Text("Mapping for value ", key, " is not defined in "));
        return *found;
    }

    // The mapped value, or null when the key is absent.
    const To* Find(const From& key) const noexcept
    {
        const auto found = m_map.find(key);
        return found == m_map.end() ? nullptr : &found->second;
    }

    // The run-time name of this instance, naming the key and value types.
    static std::string TypeName() { return boost::core::demangle(typeid(ValueMapper).name()); }

private:
    static std::string Text(const char* before, const From& key, const char* after)
    {
        std::ostringstream out;
        out << before;
        detail::MapperKey<From>::Write(out, key);
        out << after << TypeName();
        return out.str();
    }

    std::map<From, To, detail::MapperKeyLess<From>> m_map;
};

namespace detail {
// "UI\tMappers: " and the text, at level 300, when the process tracer takes
// the record.
void TraceMapperMiss(const std::exception& error) noexcept;
} // namespace detail

// The mapped value, or `defaultValue` after one trace line when the lookup
// raises a standard exception. Never throws for a missing key.
template <class From, class To>
To MapOrDefault(const ValueMapper<From, To>& mapper, const From& key, const To& defaultValue)
{
    try {
        return mapper.Map(key);
    } catch (const std::exception& error) {
        detail::TraceMapperMiss(error);
    }
    return defaultValue;
}

// Both directions of one list of one-to-one rows (UI value, product value).
template <class Ui, class Product> class MapperPair
{
public:
    using Row = std::pair<Ui, Product>;

    // Throws the "Mapping already defined" error of the first repeated key
    // in either direction.
    MapperPair(std::initializer_list<Row> rows, Ui uiDefault, Product productDefault)
        : m_uiDefault(std::move(uiDefault)), m_productDefault(std::move(productDefault))
    {
        for (const Row& row : rows) {
            m_fromUi.AddMapping(row.first, row.second);
            m_toUi.AddMapping(row.second, row.first);
        }
    }

    Ui ToUi(const Product& value) const { return MapOrDefault(m_toUi, value, m_uiDefault); }
    Product FromUi(const Ui& value) const
    {
        return MapOrDefault(m_fromUi, value, m_productDefault);
    }
    // The product value to write back for `value` over the stored one: the
    // stored value stays when the UI shows it as `value` (so a stored value
    // without a row survives an unchanged page) and when `value` has no row;
    // otherwise the row's product value. Traces nothing.
    Product FromUiKeeping(const Ui& value, const Product& stored) const
    {
        const Ui* shown = m_toUi.Find(stored);
        if ((shown ? *shown : m_uiDefault) == value)
            return stored;
        const Product* product = m_fromUi.Find(value);
        return product ? *product : stored;
    }

    const ValueMapper<Ui, Product>& FromUiTable() const noexcept { return m_fromUi; }
    const ValueMapper<Product, Ui>& ToUiTable() const noexcept { return m_toUi; }

private:
    ValueMapper<Ui, Product> m_fromUi;
    ValueMapper<Product, Ui> m_toUi;
    Ui m_uiDefault;
    Product m_productDefault;
};

// Product to UI only; several product values may share a UI value.
template <class Product, class Ui> class OneWayMapper
{
public:
    using Row = std::pair<Product, Ui>;

    OneWayMapper(std::initializer_list<Row> rows, Ui uiDefault) : m_uiDefault(std::move(uiDefault))
    {
        for (const Row& row : rows)
            m_toUi.AddMapping(row.first, row.second);
    }

    Ui ToUi(const Product& value) const { return MapOrDefault(m_toUi, value, m_uiDefault); }
    const ValueMapper<Product, Ui>& ToUiTable() const noexcept { return m_toUi; }

private:
    ValueMapper<Product, Ui> m_toUi;
    Ui m_uiDefault;
};

} // namespace framework
