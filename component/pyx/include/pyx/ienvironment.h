// Expansion of %name% references from the process environment.
#pragma once

#include <pyx/iobject.h>
#include <pyx/string.h>

namespace pyx {

class IEnvironment : public IObject
{
public:
    static constexpr iid_t IID = 0x6DD4BCBBu;

    // `text` is NUL-terminated UTF-16 and may be null (an empty text). Each
    // %name% is replaced by the variable's value; an unknown name is copied
    // back as written, percent signs included. Returns 0 with the result in
    // *out, or 0x8000004C for an unterminated reference (*out unchanged).
    virtual result_t ExpandEnvironmentVars(const char16_t* text, string16_t* out) = 0;

protected:
    ~IEnvironment() = default;
};

} // namespace pyx
