// A dictionary engine filled from file text, and a parameter source over a
// map, for the formatter's tests.
#pragma once

#include "describe.h"
#include "loc_dict_impl.h"

#include <map>
#include <string>

namespace loc_dict_test {

class MapParams final : public loc_dict::LocDictParams
{
public:
    MapParams() = default;
    MapParams(std::initializer_list<std::pair<const std::u16string, std::u16string>> values)
        : m_values(values)
    {
    }
    bool Get(const std::u16string& name, std::u16string& value) const override
    {
        auto found = m_values.find(name);
        if (found == m_values.end())
            return false;
        value = found->second;
        return true;
    }

private:
    std::map<std::u16string, std::u16string> m_values;
};

// Loads UTF-8 file text into `engine`.
inline void Load(loc_dict::detail::LocDictImpl& engine, const std::string& fileText)
{
    engine.ParseStream(fileText.data(), fileText.size(), "test.conf", nullptr);
}

// The formatted entry, "<missing>" for an absent key, "<error>" for a parse
// error.
inline std::string Format(loc_dict::detail::LocDictImpl& engine, const std::u16string& key,
                          const MapParams& params = {})
{
    std::u16string out;
    try {
        if (!engine.GetFormattedString(params, engine, key, out))
            return "<missing>";
    } catch (const loc_dict::ExpectationFailure&) {
        return "<error>";
    }
    return Narrow(out);
}

} // namespace loc_dict_test
