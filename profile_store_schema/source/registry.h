// The type-descriptor registry of profile_store_schema.
#pragma once

#include <pyx/metamodule.h>

namespace vzm {
namespace profile_store {
namespace SDMapNamespace {

// The module's registry table: 19 of its 21 structures in their fixed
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
} // namespace profile_store
} // namespace vzm
