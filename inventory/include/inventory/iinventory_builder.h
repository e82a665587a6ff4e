// Builds a new inventory tree; nothing is visible before Commit.
#pragma once

#include <inventory/iinventory.h>
#include <inventory/imob_id_converter.h>

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/variant.h>

#include <cstdint>

namespace vzm {
namespace inventory {

// Collects objects, parent links, a root and property values for a new tree, which Commit then
// makes visible, so it comes after the calls that describe the tree.
class IInventoryBuilder : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x68DC00A4u;

    virtual pyx::result_t GetInventory(IInventory** inventory) = 0;
    virtual pyx::result_t GetMobIdConverter(IMobIdConverter** converter) = 0;
    virtual pyx::result_t Commit() = 0;
    virtual pyx::result_t AddMobId(const pyx::types::string8_t& mobId) = 0;
    // Slot 4, counting GetInventory as 0; IInventoryUpdater has DelMobId there, so a pointer to
    // one interface cannot stand in for the other.
    virtual pyx::result_t SetParent(const pyx::types::string8_t& mobId,
                                    const pyx::types::string8_t& parentMobId) = 0;
    virtual pyx::result_t SetRoot(const pyx::types::string8_t& mobId) = 0;
    virtual pyx::result_t SetData(const pyx::types::string8_t& mobId, uint32_t propId,
                                  const pyx::types::variant_t& value) = 0;

protected:
    ~IInventoryBuilder() = default;
};

} // namespace inventory
} // namespace vzm
