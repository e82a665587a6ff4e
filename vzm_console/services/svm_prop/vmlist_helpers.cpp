/*
 * Turns loosely typed console input into values the VM list code can use: a string getter that
 * falls back to the caller's default, and a platform table that throws for numbers it does not
 * hold.
 */
#include <services/svm_prop/vmlist_helpers.h>

#include <stdexcept>

namespace services {
namespace vmlist {

std::u16string GetParamsString(const VDPAR::Params* params, const char16_t* name,
                               const std::u16string& defaultValue)
{
    if (!params || !name)
        return defaultValue;
    VDPAR::Value* found = nullptr;
    if (!params->TryGetValue(name, &found) || !found)
        return defaultValue;
    // The value is owned from here on, so the early return for a wrong type releases it too.
    VDSTD::CAutoPtr<VDPAR::Value> value(found);
    if (value->GetType() != VDPAR::Value::STRING_T)
        return defaultValue;
    const char16_t* text = value->GetString();
    return text ? std::u16string(text) : std::u16string();
}

const PlatformTypeMapper& PlatformTypeMapper::Instance()
{
    // The language makes concurrent first callers wait until the table is built; afterwards Map
    // only reads it.
    static const PlatformTypeMapper mapper;
    return mapper;
}

PlatformTypeMapper::PlatformTypeMapper()
    : m_table{{0, PlatformType::Undefined}, {1, PlatformType::Desktop}, {2, PlatformType::Server}}
{
}

PlatformType::Type PlatformTypeMapper::Map(int64_t value) const
{
    auto found = m_table.find(value);
    if (found == m_table.end())
        throw std::logic_error(std::to_string(value) +
                               " is not defined in services::PlatformType::Type");
    return found->second;
}

} // namespace vmlist
} // namespace services
