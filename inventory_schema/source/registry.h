// The type-descriptor registry and the proxy/stub map of inventory_schema.
#pragma once

#include <pyx/metamodule.h>
#include <pyx/remoting.h>

namespace vzm {
namespace inventory {
namespace SDMapNamespace {

// The module's look-up table: the 17 inventory structures in their fixed
// order. Complete once the module is loaded.
struct RegistryTable
{
    static const pyx::StructRegistryTable& Get() noexcept;
};

class TypeDescriptorStaticRegistry : public pyx::TypeDescriptorStaticRegistryImpl<RegistryTable>
{
public:
    using TypeDescriptorStaticRegistryImpl::TypeDescriptorStaticRegistryImpl;

protected:
    ~TypeDescriptorStaticRegistry() = default;
};

} // namespace SDMapNamespace

namespace proxy_factory_PSMap {

// The proxies and stubs of the inventory's ten interfaces, in map order.
struct Parameters
{
    static const pyx::remoting::ProxyStubMap kMap;
};

} // namespace proxy_factory_PSMap
} // namespace inventory
} // namespace vzm
