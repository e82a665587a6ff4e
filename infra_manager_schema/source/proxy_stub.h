// The proxy/stub map of infra_manager_schema: one entry per interface of
// infra_manager that could be called across a process border.
#pragma once

#include <pyx/remoting.h>

namespace vzm {
namespace vcenter {
namespace proxy_factory_PSMap {

// What the module's proxy/stub factory reads: 13 entries in a fixed order,
// constant data.
struct Parameters
{
    static const pyx::remoting::ProxyStubMap kMap;
};

} // namespace proxy_factory_PSMap
} // namespace vcenter
} // namespace vzm
