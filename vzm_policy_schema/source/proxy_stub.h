// The proxy/stub map of vzm_policy_schema: the three interfaces of the
// policy module, in their fixed order.
#pragma once

#include <pyx/remoting.h>

namespace vzm {
namespace vzm_policy {
namespace proxy_factory_PSMap {

struct Parameters
{
    static const pyx::remoting::ProxyStubMap kMap;
};

} // namespace proxy_factory_PSMap

using ProxyStubFactory =
    pyx::remoting::detail::ProxyStubStaticFactoryImpl<proxy_factory_PSMap::Parameters>;

} // namespace vzm_policy
} // namespace vzm
