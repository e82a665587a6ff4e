// Finds the mob id of a virtual machine by what the machine knows of itself.
#pragma once

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/value_types.h>

namespace vzm {
namespace inventory {

class IMobIdFinder : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xB65E081Cu;

    // By the machine's UUID text and its configuration file.
    virtual pyx::result_t FindMobId(const pyx::string16_t& machineUuid,
                                    const pyx::string16_t& configFile,
                                    pyx::types::string8_t& mobId) = 0;
    virtual pyx::result_t FindMobIdByUuid(pyx::guid_t uuid, pyx::types::string8_t& mobId) = 0;
    virtual pyx::result_t FindMobIdByInstanceUuid(pyx::guid_t instanceUuid,
                                                  pyx::types::string8_t& mobId) = 0;

protected:
    ~IMobIdFinder() = default;
};

} // namespace inventory
} // namespace vzm
