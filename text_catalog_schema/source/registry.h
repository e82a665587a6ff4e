// The type-descriptor registry and the proxy/stub map of text_catalog_schema.
#pragma once

#include <pyx/metamodule.h>
#include <pyx/remoting.h>

namespace vzm {
namespace text_catalog {
namespace SDMapNamespace {

// The module's look-up table: the provider settings only. Complete once the
// module is loaded.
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

// The proxies and stubs of the dictionary and of the provider, in this
// order.
struct Parameters
{
    static const pyx::remoting::ProxyStubMap kMap;
};

} // namespace proxy_factory_PSMap
} // namespace text_catalog
} // namespace vzm
