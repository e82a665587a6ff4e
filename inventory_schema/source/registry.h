// The type-descriptor registry of inventory_schema.
#pragma once

#include <pyx/metamodule.h>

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
} // namespace inventory
} // namespace vzm
