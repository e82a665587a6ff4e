// The proxy/stub map of vzm_policy_schema: the three interfaces of the
// policy module, in their fixed order.
#pragma once

#include <pyx/remoting.h>

namespace vzm {
namespace vzm_policy {
namespace proxy_factory_PSMap {

// What the module's proxy/stub factory reads.
struct Parameters
{
    static const pyx::remoting::ProxyStubMap kMap;
};

} // namespace proxy_factory_PSMap

} // namespace vzm_policy
} // namespace vzm
