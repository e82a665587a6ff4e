// The type-descriptor registry of infra_manager_schema.
#pragma once

#include <pyx/metamodule.h>

namespace vzm {
namespace vcenter {
namespace SDMapNamespace {

// The module's registry table: the 22 structures of infra_manager in their
// fixed order. Complete once the module is loaded.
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
} // namespace vcenter
} // namespace vzm
