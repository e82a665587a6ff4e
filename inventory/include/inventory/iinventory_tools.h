// Queries over the inventory.
#pragma once

#include <inventory_schema/mob_type.h>

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {
namespace inventory {

// Answers two lookups with mob ids: the single id that stands for the caller's own side, and the
// list of ids that have a given object type.
class IInventoryTools : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x5A94E8E7u;

    virtual pyx::result_t GetSelfMobId(pyx::types::string8_t& mobId) = 0;
    virtual pyx::result_t GetMobIdsByType(mob_type_t type,
                                          pyx::types::vector_t<pyx::types::string8_t>& mobIds) = 0;

protected:
    ~IInventoryTools() = default;
};

} // namespace inventory
} // namespace vzm
