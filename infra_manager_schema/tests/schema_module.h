// The module under test, loaded once for the whole test program the way the
// service manager loads it, and its registry created through its factory.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/objptr.h>
#include <pyx/results.h>

#include <testsupport/schema_checks.h>
#include <testsupport/schema_module.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace schema_test {

constexpr pyx::clsid_t kRegistryClassId = 0x3C765326u;
constexpr pyx::clsid_t kProxyStubFactoryClassId = 0xB61846D0u;

inline const testsupport::SchemaModule& Module()
{
    return testsupport::SchemaModule::Get(INFRA_MANAGER_SCHEMA_MODULE_PATH);
}

// A new object of class `clsid` of the module, created for `locator`, as
// interface I; null (with a test failure) when anything fails.
template <class I>
pyx::objptr_t<I> CreateModuleObject(pyx::IServiceLocator* locator, pyx::clsid_t clsid)
{
    return testsupport::CreateModuleObject<I>(Module(), locator, clsid);
}

// The module's descriptor of `typeId`, or null.
inline const pyx::SerObjDescriptorEntry* ModuleDescriptor(pyx::types::serid_t typeId)
{
    return testsupport::ModuleDescriptor(Module(), kRegistryClassId, typeId);
}

// The 22 structures of the module in registry order.
struct StructureInfo
{
    pyx::types::serid_t typeId;
    const char* name;
    uint32_t size;
};
const std::vector<StructureInfo>& Structures();

} // namespace schema_test
