// Changes an existing inventory tree; nothing is visible before Commit.
// Shares its first slots with IInventoryBuilder but not slots 4 and 5.
#pragma once

#include <inventory/iinventory.h>
#include <inventory/imob_id_converter.h>

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/variant.h>

#include <cstdint>

namespace vzm {
namespace inventory {

class IInventoryUpdater : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x8CB48C4Bu;

    virtual pyx::result_t GetInventory(IInventory** inventory) = 0;
    virtual pyx::result_t GetMobIdConverter(IMobIdConverter** converter) = 0;
    virtual pyx::result_t Commit() = 0;
    virtual pyx::result_t AddMobId(const pyx::types::string8_t& mobId) = 0;
    virtual pyx::result_t DelMobId(const pyx::types::string8_t& mobId) = 0;
    virtual pyx::result_t SetParent(const pyx::types::string8_t& mobId,
                                    const pyx::types::string8_t& parentMobId) = 0;
    virtual pyx::result_t SetData(const pyx::types::string8_t& mobId, uint32_t propId,
                                  const pyx::types::variant_t& value) = 0;

protected:
    ~IInventoryUpdater() = default;
};

} // namespace inventory
} // namespace vzm
