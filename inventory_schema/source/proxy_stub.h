// The proxy/stub map of inventory_schema.
#pragma once

#include <pyx/remoting.h>

namespace vzm {
namespace inventory {
namespace proxy_factory_PSMap {

// The proxies and stubs of the inventory's ten interfaces, in map order.
struct Parameters
{
    static const pyx::remoting::ProxyStubMap kMap;
};

} // namespace proxy_factory_PSMap
} // namespace inventory
} // namespace vzm
