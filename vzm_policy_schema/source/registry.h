// The type-descriptor registry of vzm_policy_schema.
#pragma once

#include <pyx/metamodule.h>

namespace vzm {
namespace vzm_policy {
namespace SDMapNamespace {

// The module's look-up table: 18 of the 20 structures it describes, in
// their fixed order. Complete once the module is loaded.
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
} // namespace vzm_policy
} // namespace vzm
