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

    // By the machine's BIOS uuid text and the full path of its configuration
    // file (empty when unknown): the first machine in id order whose uuid
    // and configuration path both match, else the one machine with that
    // uuid. 0x8000004C when there is no such answer.
    virtual pyx::result_t FindMobId(const pyx::string16_t& machineUuid,
                                    const pyx::string16_t& configFile,
                                    pyx::types::string8_t& mobId) = 0;
    // The one machine whose BIOS uuid is `uuid`.
    virtual pyx::result_t FindMobIdByUuid(pyx::guid_t uuid, pyx::types::string8_t& mobId) = 0;
    // The one machine whose instance uuid is `instanceUuid`.
    virtual pyx::result_t FindMobIdByInstanceUuid(pyx::guid_t instanceUuid,
                                                  pyx::types::string8_t& mobId) = 0;
    // The one machine whose location id is `locationId`. Remote method index
    // 3: a peer built before it answers 0x80000057.
    virtual pyx::result_t FindMobIdByLocationId(pyx::guid_t locationId,
                                                pyx::types::string8_t& mobId) = 0;

protected:
    ~IMobIdFinder() = default;
};

} // namespace inventory
} // namespace vzm
