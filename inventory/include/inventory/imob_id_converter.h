// Converts mob ids between the inventory's form and another form.
#pragma once

#include <pyx/iobject.h>
#include <pyx/string.h>

namespace vzm {
namespace inventory {

class IMobIdConverter : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x99E8D56Du;

    virtual pyx::result_t ConvertMobId(const pyx::types::string8_t& mobId,
                                       pyx::types::string8_t& convertedMobId) = 0;
    virtual pyx::result_t ConvertMobIdBack(const pyx::types::string8_t& mobId,
                                           pyx::types::string8_t& convertedMobId) = 0;

protected:
    ~IMobIdConverter() = default;
};

} // namespace inventory
} // namespace vzm
