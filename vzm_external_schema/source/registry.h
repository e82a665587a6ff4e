// The type-descriptor registry of vzm_external_schema.
#pragma once

#include <pyx/metamodule.h>

namespace vzm {
namespace vzm_od_plugin {
namespace SDMapNamespace {

// The module's registry table: 18 of its 21 structures in their fixed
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
} // namespace vzm_od_plugin
} // namespace vzm
