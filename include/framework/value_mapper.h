// A one-way table from the values of one type to those of another, built
// once (usually at start-up) and only read afterwards; reads need no lock.
//
//     framework::ValueMapper<PowerState::Type, std::string> texts("services::PowerState::Type");
//     texts.Add(PowerState::PowerOn, "On");
//     const std::string& text = texts.Get(PowerState::PowerOn);
#pragma once

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace framework {

template <class K, class V> class ValueMapper
{
public:
    // `typeName` names the table in the errors.
    explicit ValueMapper(std::string typeName) : m_typeName(std::move(typeName)) {}

    // Throws std::logic_error "Mapping already defined for value <key> in
    // <type name>" for a key that is in the table.
    void Add(const K& key, V value)
    {
        if (!m_table.emplace(key, std::move(value)).second)
            throw std::logic_error("Mapping already defined for value " + KeyText(key) + " in " +
                                   m_typeName);
    }
    // Throws std::logic_error "Mapping for value <key> is not defined in
    // <type name>" for a key that is not.
    const V& Get(const K& key) const
    {
        const auto found = m_table.find(key);
        if (found == m_table.end())
            throw std::logic_error("Mapping for value " + KeyText(key) + " is not defined in " +
                                   m_typeName);
        return found->second;
    }
    // Null for a key that is not in the table.
    const V* Find(const K& key) const noexcept
    {
        const auto found = m_table.find(key);
        return found == m_table.end() ? nullptr : &found->second;
    }
    const std::string& TypeName() const noexcept { return m_typeName; }

private:
    static std::string KeyText(const K& key)
    {
        std::ostringstream text;
        if constexpr (std::is_enum_v<K>)
            text << static_cast<long long>(key);
        else
            text << key;
        return text.str();
    }

    std::string m_typeName;
    std::map<K, V> m_table;
};

} // namespace framework
