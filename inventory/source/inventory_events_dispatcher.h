// The events dispatcher of the inventory store: one list of subscribers for
// every publisher of IInventoryEvents, registered as the service of both
// IInventoryEvents and IInventoryEventsSubscription.
#pragma once

#include <inventory/iinventory_events.h>
#include <inventory/iinventory_events_subscription.h>

#include <pyx/events.h>

namespace vzm {
namespace inventory {

class InventoryEventsDispatcher
    : public pyx::EventDispatcher<IInventoryEventsSubscription, IInventoryEvents>
{
public:
    using EventDispatcher::EventDispatcher;

    pyx::result_t OnInventoryChanged(IInventory* inventory) override
    {
        return Notify(&IInventoryEvents::OnInventoryChanged, inventory);
    }
    pyx::result_t
    OnInventoryUpdated(IInventory* inventory,
                       const pyx::types::vector_t<pyx::types::string8_t>& added,
                       const pyx::types::vector_t<pyx::types::string8_t>& removed,
                       const pyx::types::vector_t<pyx::types::string8_t>& changed) override
    {
        return Notify(&IInventoryEvents::OnInventoryUpdated, inventory, added, removed, changed);
    }
    pyx::result_t OnValidityChanged(IInventory* inventory, validity_t oldValidity,
                                    validity_t newValidity) override
    {
        return Notify(&IInventoryEvents::OnValidityChanged, inventory, oldValidity, newValidity);
    }
};

} // namespace inventory
} // namespace vzm
