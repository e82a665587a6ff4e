// Subscribes sinks to the inventory's events.
#pragma once

#include <inventory/iinventory_events.h>

#include <pyx/iobject.h>

namespace vzm {
namespace inventory {

class IInventoryEventsSubscription : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x1C0D61F8u;

    virtual pyx::result_t Subscribe(IInventoryEvents* events) = 0;
    virtual pyx::result_t Unsubscribe(IInventoryEvents* events) = 0;

protected:
    ~IInventoryEventsSubscription() = default;
};

} // namespace inventory
} // namespace vzm
