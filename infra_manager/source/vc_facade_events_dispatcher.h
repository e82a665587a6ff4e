// The dispatchers of infra_manager: one subscriber list per events
// interface, registered as the service of both the events interface and its
// subscription.
#pragma once

#include <infra_manager/ivc_facade.h>
#include <infra_manager/ivc_manager_events.h>
#include <infra_manager/ivm_protection_info.h>

#include <pyx/events.h>

namespace vzm {
namespace vcenter {
namespace facade {

class VcFacadeEventsDispatcher
    : public pyx::EventDispatcher<IVcFacadeEventsSubscription, IVcFacadeEvents>
{
public:
    using EventDispatcher::EventDispatcher;

    pyx::result_t OnConnected(const pyx::types::string8_t& context) override
    {
        return Notify(&IVcFacadeEvents::OnConnected, context);
    }
    pyx::result_t OnDisconnected(const pyx::types::string8_t& context) override
    {
        return Notify(&IVcFacadeEvents::OnDisconnected, context);
    }
    pyx::result_t OnConnectionError(const pyx::types::string8_t& context) override
    {
        return Notify(&IVcFacadeEvents::OnConnectionError, context);
    }
    pyx::result_t OnAccessDenied(const pyx::types::string8_t& context) override
    {
        return Notify(&IVcFacadeEvents::OnAccessDenied, context);
    }
    pyx::result_t OnCertificateError(const pyx::types::string8_t& context) override
    {
        return Notify(&IVcFacadeEvents::OnCertificateError, context);
    }
    pyx::result_t OnCertificateErrorIgnored(const pyx::types::string8_t& context) override
    {
        return Notify(&IVcFacadeEvents::OnCertificateErrorIgnored, context);
    }
    pyx::result_t OnNotFound(const pyx::types::string8_t& context) override
    {
        return Notify(&IVcFacadeEvents::OnNotFound, context);
    }
    pyx::result_t OnNotification(const pyx::types::string8_t& context,
                                 const pyx::types::string8_t& first,
                                 const pyx::types::string8_t& second) override
    {
        return Notify(&IVcFacadeEvents::OnNotification, context, first, second);
    }
};

} // namespace facade

class VcManagerEventsDispatcher
    : public pyx::EventDispatcher<IVcManagerEventsSubscription, IVcManagerEvents>
{
public:
    using EventDispatcher::EventDispatcher;

    pyx::result_t OnServerAdded(const pyx::types::string8_t& mobId) override
    {
        return Notify(&IVcManagerEvents::OnServerAdded, mobId);
    }
};

} // namespace vcenter

class VmProtectionInfoEventsDispatcher
    : public pyx::EventDispatcher<IVmProtectionInfoEventsSubscription, IVmProtectionInfoEvents>
{
public:
    using EventDispatcher::EventDispatcher;

    pyx::result_t OnVmProtectionInfoChanged(const pyx::types::string8_t& mobId) override
    {
        return Notify(&IVmProtectionInfoEvents::OnVmProtectionInfoChanged, mobId);
    }
};

} // namespace vzm
