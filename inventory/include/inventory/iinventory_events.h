// The inventory's events, implemented by subscribers and raised by the
// inventory with the inventory concerned.
#pragma once

#include <inventory/iinventory.h>
#include <inventory/validity.h>

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {
namespace inventory {

class IInventoryEvents : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xA338AA38u;

    virtual pyx::result_t OnInventoryChanged(IInventory* inventory) = 0;
    virtual pyx::result_t
    OnInventoryUpdated(IInventory* inventory,
                       const pyx::types::vector_t<pyx::types::string8_t>& added,
                       const pyx::types::vector_t<pyx::types::string8_t>& removed,
                       const pyx::types::vector_t<pyx::types::string8_t>& changed) = 0;
    virtual pyx::result_t OnValidityChanged(IInventory* inventory, validity_t oldValidity,
                                            validity_t newValidity) = 0;

protected:
    ~IInventoryEvents() = default;
};

} // namespace inventory
} // namespace vzm
