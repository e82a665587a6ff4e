// One loaded localization dictionary.
#pragma once

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {

class ITextCatalog : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xC8918407u;

    // The text of `key`; 0x8000004C when the dictionary lacks it.
    virtual pyx::result_t GetString(const pyx::string16_t& key, pyx::string16_t& value) = 0;
    // The text of `key` formatted with the named parameters (`names[i]` has
    // `values[i]`). `dictionary` may name a second dictionary of the same
    // module that takes part in the formatting; null means this one alone.
    virtual pyx::result_t
    GetStringWithNamedParams(const pyx::string16_t& key, pyx::string16_t& result,
                             const pyx::types::vector_t<pyx::string16_t>& names,
                             const pyx::types::vector_t<pyx::string16_t>& values,
                             ITextCatalog* dictionary) = 0;

protected:
    ~ITextCatalog() = default;
};

} // namespace vzm
