// The proxy/stub map of text_catalog_schema.
#pragma once

#include <pyx/remoting.h>

namespace vzm {
namespace text_catalog {
namespace proxy_factory_PSMap {

// The proxies and stubs of the dictionary and of the provider, in this
// order.
struct Parameters
{
    static const pyx::remoting::ProxyStubMap kMap;
};

} // namespace proxy_factory_PSMap
} // namespace text_catalog
} // namespace vzm
