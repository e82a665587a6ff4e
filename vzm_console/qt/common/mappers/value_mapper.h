// Tables between product values (schema enumerations, service enumerations,
// result codes, language codes) and the UI enumerations of the forms.
//
// A ValueMapper is a one-way table with a strict add and a strict lookup;
// MapperPair holds both directions of one list of one-to-one rows, and
// OneWayMapper only product to UI. MapOrDefault is the lookup that never
// fails: a missing key is traced at level 300 and answered with the
// direction's default. Tables are filled once and read-only afterwards, so
// lookups take no lock.
//
// The rows are kept as an array sorted by key. Numeric keys that span fewer
// than 64 numbers (the small enumerations of the VM list and the settings)
// are also indexed directly, so a hit is two loads; other tables are
// searched by halving. Only a miss builds the error text.
#pragma once

#include <pyx/string.h>
#include <pyx/value_types.h>

#include <boost/core/demangle.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace framework {
namespace detail {

// Ordering and text of a key: plain enumerations and int as signed 32-bit
// numbers, enum_value_t by its stored value written unsigned (the 8-bit kind
// as a number, not a character), strings by their bytes. Numbered keys also
// give a number that differs for every two different keys, which is what
// the direct index is built on.
template <class T, class = void> struct MapperKey
{
    static_assert(std::is_enum<T>::value || std::is_integral<T>::value,
                  "a mapper key is an enumeration, an integer, an enum_value_t or a string");
    static constexpr bool kNumbered = true;
    static int64_t Number(const T& key) noexcept { return static_cast<int64_t>(key); }
    static bool Less(const T& a, const T& b) noexcept { return Number(a) < Number(b); }
    static void Write(std::ostream& out, const T& key) { out << static_cast<int32_t>(key); }
};

template <class E, class R, R D> struct MapperKey<pyx::enum_value_t<E, R, D>>
{
    using Key = pyx::enum_value_t<E, R, D>;
    static constexpr bool kNumbered = true;
    static int64_t Number(const Key& key) noexcept { return static_cast<int64_t>(key.value()); }
    static bool Less(const Key& a, const Key& b) noexcept { return a.value() < b.value(); }
    static void Write(std::ostream& out, const Key& key)
    {
        out << static_cast<unsigned long long>(key.value());
    }
};

template <class T, class Tr, class A> struct MapperKey<pyx::types::basic_string_t<T, Tr, A>>
{
    using Key = pyx::types::basic_string_t<T, Tr, A>;
    static constexpr bool kNumbered = false;
    static bool Less(const Key& a, const Key& b) noexcept { return a < b; }
    static void Write(std::ostream& out, const Key& key) { out.write(key.data(), key.size()); }
};

} // namespace detail

template <class From, class To> class ValueMapper
{
public:
    // Throws std::logic_error "Mapping already defined for value <key> in
    // <type>" when the key is present; the table is then unchanged.
    void AddMapping(const From& key, const To& value)
    {
        const auto at = LowerBound(key);
        if (at != m_map.end() && !Key::Less(key, at->first))
            throw std::logic_error(Text("Mapping already defined for value ", key, " in "));
        const auto added = m_map.emplace(at, key, value);
        try {
            Reindex();
        } catch (...) {
            m_map.erase(added);
            throw;
        }
    }

    // Throws std::logic_error "Mapping for value <key> is not defined in
    // <type>" when the key is absent.
    const To& Map(const From& key) const
    {
        const To* found = Find(key);
        if (!found)
            ThrowNotDefined(key);
        return *found;
    }

    // The mapped value, or null when the key is absent.
    const To* Find(const From& key) const noexcept
    {
        if constexpr (Key::kNumbered) {
            if (!m_index.empty()) {
                // Keys below the first indexed one wrap to large offsets.
                const uint64_t offset =
                    static_cast<uint64_t>(Key::Number(key)) - static_cast<uint64_t>(m_indexBase);
                if (offset >= m_index.size())
                    return nullptr;
                const uint8_t row = m_index[offset];
                return row ? &m_map[row - 1u].second : nullptr;
            }
        }
        const auto at = LowerBound(key);
        return at != m_map.end() && !Key::Less(key, at->first) ? &at->second : nullptr;
    }

    // The run-time name of this instance, naming the key and value types.
    static std::string TypeName() { return boost::core::demangle(typeid(ValueMapper).name()); }

private:
    using Key = detail::MapperKey<From>;
    using Row = std::pair<From, To>;

    // Numbered keys spanning fewer numbers than this get the direct index,
    // whose row numbers then fit a byte.
    static constexpr uint64_t kMaxIndexSpan = 64;

    typename std::vector<Row>::const_iterator LowerBound(const From& key) const noexcept
    {
        return std::lower_bound(m_map.begin(), m_map.end(), key, [](const Row& row, const From& k) {
            return Key::Less(row.first, k);
        });
    }

    // Rebuilds the direct index over the rows, or drops it when their keys
    // span too many numbers.
    void Reindex()
    {
        if constexpr (Key::kNumbered) {
            int64_t low = Key::Number(m_map.front().first);
            int64_t high = low;
            for (const Row& row : m_map) {
                low = std::min(low, Key::Number(row.first));
                high = std::max(high, Key::Number(row.first));
            }
            const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
            std::vector<uint8_t> index;
            if (span < kMaxIndexSpan) {
                index.assign(span + 1, 0);
                for (size_t row = 0; row < m_map.size(); ++row)
                    index[static_cast<uint64_t>(Key::Number(m_map[row].first)) -
                          static_cast<uint64_t>(low)] = static_cast<uint8_t>(row + 1);
            }
            m_index.swap(index);
            m_indexBase = low;
        }
    }

    [[noreturn, gnu::noinline, gnu::cold]] static void ThrowNotDefined(const From& key)
    {
        throw std::logic_error(Text("Mapping for value ", key, " is not defined in "));
    }

    static std::string Text(const char* before, const From& key, const char* after)
    {
        std::ostringstream out;
        out << before;
        detail::MapperKey<From>::Write(out, key);
        out << after << TypeName();
        return out.str();
    }

    // Sorted by key, one row per key.
    std::vector<Row> m_map;
    // For numbered keys: row number + 1 (0 for none) at key - m_indexBase;
    // empty when the table is searched instead.
    std::vector<uint8_t> m_index;
    int64_t m_indexBase = 0;
};

namespace detail {
// "UI\tMappers: " and the text, at level 300, when the process tracer takes
// the record.
void TraceMapperMiss(const std::exception& error) noexcept;

// The lookup of MapOrDefault with its miss handling; out of line, since for
// values whose copy cannot throw it runs only on a miss.
template <class From, class To>
[[gnu::noinline]] To MapOrTrace(const ValueMapper<From, To>& mapper, const From& key,
                                const To& defaultValue)
{
    try {
        return mapper.Map(key);
    } catch (const std::exception& error) {
        TraceMapperMiss(error);
    }
    return defaultValue;
}
} // namespace detail

// The mapped value, or `defaultValue` after one trace line when the lookup
// raises a standard exception. Never throws for a missing key.
template <class From, class To>
To MapOrDefault(const ValueMapper<From, To>& mapper, const From& key, const To& defaultValue)
{
    // A copy that may throw (a string) stays inside the lookup's catch.
    if constexpr (std::is_nothrow_copy_constructible<To>::value) {
        if (const To* found = mapper.Find(key))
            return *found;
    }
    return detail::MapOrTrace(mapper, key, defaultValue);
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
