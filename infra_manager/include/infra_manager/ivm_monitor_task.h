// The VM monitor task's news of the virtual machines it watches on this SVM:
// a VM became protected or unprotected. Subscribers register through
// IVmMonitorTaskEventsSubscription.
#pragma once

#include <pyx/iobject.h>
#include <pyx/string.h>

namespace vzm {
namespace vm_monitor_task {

class IVmMonitorTaskEvents : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xE7A27323u;

    // `mobId` is the VM's inventory id.
    virtual pyx::result_t OnProtectionStateChanged(const pyx::types::string8_t& mobId,
                                                   bool isVmProtected) = 0;

protected:
    ~IVmMonitorTaskEvents() = default;
};

class IVmMonitorTaskEventsSubscription : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x4062B41Fu;

    virtual pyx::result_t Subscribe(IVmMonitorTaskEvents* sink) = 0;
    virtual pyx::result_t Unsubscribe(IVmMonitorTaskEvents* sink) = 0;

protected:
    ~IVmMonitorTaskEventsSubscription() = default;
};

} // namespace vm_monitor_task
} // namespace vzm
