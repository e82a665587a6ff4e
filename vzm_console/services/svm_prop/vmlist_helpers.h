// What the SVM properties service shares with the VM state list service:
// the string getter of host context values and the platform mapping of VM
// records.
#pragma once

#include <console/vdpar.h>
#include <vmstate/vm_state_types.h>

#include <cstdint>
#include <map>
#include <string>

namespace services {

namespace vmlist {

// The text of the string value `name` of `params` (the empty text for a
// string without text), or `defaultValue` when `params` is null, the value is
// missing or it is not a string. Never raises a console error.
std::u16string GetParamsString(const VDPAR::Params* params, const char16_t* name,
                               const std::u16string& defaultValue);

// The platform values of VM records: 0, 1 and 2 map to the PlatformType of
// the same number.
class PlatformTypeMapper
{
public:
    // The one table, built at first use.
    static const PlatformTypeMapper& Instance();
    // Throws std::logic_error "<value> is not defined in
    // services::PlatformType::Type" for a value outside the table.
    PlatformType::Type Map(int64_t value) const;

private:
    PlatformTypeMapper();
    std::map<int64_t, PlatformType::Type> m_table;
};

} // namespace vmlist
} // namespace services
