// The manager events of the infrastructure facades: raised through their
// dispatcher, which forwards each notification to the sinks subscribed
// through IVcManagerEventsSubscription.
#pragma once

#include <pyx/iobject.h>
#include <pyx/string.h>

namespace vzm {
namespace vcenter {

class IVcManagerEvents : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x423043E8u;

    // A server virtual machine (its guest OS counts as a server system) was
    // added to the inventory; `mobId` is its inventory id. Raised after the
    // commit that added it.
    virtual pyx::result_t OnServerAdded(const pyx::types::string8_t& mobId) = 0;

protected:
    ~IVcManagerEvents() = default;
};

class IVcManagerEventsSubscription : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x22531C6Au;

    virtual pyx::result_t Subscribe(IVcManagerEvents* sink) = 0;
    virtual pyx::result_t Unsubscribe(IVcManagerEvents* sink) = 0;

protected:
    ~IVcManagerEventsSubscription() = default;
};

} // namespace vcenter
} // namespace vzm
