// The type-descriptor registry of text_catalog_schema.
#pragma once

#include <pyx/metamodule.h>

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
} // namespace text_catalog
} // namespace vzm
