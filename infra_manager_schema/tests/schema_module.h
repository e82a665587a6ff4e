// The module under test, loaded once for the whole test program the way the
// service manager loads it, and its registry created through its factory.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/module.h>
#include <pyx/objptr.h>
#include <pyx/results.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/meta_info.h>

#include <win32/module.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace schema_test {

constexpr pyx::clsid_t kRegistryClassId = 0x3C765326u;
constexpr pyx::clsid_t kProxyStubFactoryClassId = 0xB61846D0u;

// Stays loaded until the program ends: descriptors and helper objects handed
// out by the module are used by every test.
struct SchemaModule
{
    win32::ModuleHandle handle = nullptr;
    pyx::GetObjectFactoryFunction getFactory = nullptr;
    pyx::CanUnloadModuleFunction canUnload = nullptr;

    static const SchemaModule& Get()
    {
        static const SchemaModule module = Load();
        return module;
    }

private:
    static SchemaModule Load()
    {
        SchemaModule module;
        module.handle = win32::LoadModule(INFRA_MANAGER_SCHEMA_MODULE_PATH);
        if (module.handle) {
            module.getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
                win32::GetProcAddress(module.handle, "pyxGetObjectFactory"));
            module.canUnload = reinterpret_cast<pyx::CanUnloadModuleFunction>(
                win32::GetProcAddress(module.handle, "pyxCanUnloadModule"));
        }
        return module;
    }
};

// A new object of class `clsid` of the module, created for `locator`, as
// interface I; null (with a test failure) when anything fails.
template <class I>
pyx::objptr_t<I> CreateModuleObject(pyx::IServiceLocator* locator, pyx::clsid_t clsid)
{
    pyx::objptr_t<I> object;
    const SchemaModule& module = SchemaModule::Get();
    EXPECT_NE(module.getFactory, nullptr) << INFRA_MANAGER_SCHEMA_MODULE_PATH;
    if (!module.getFactory)
        return object;
    pyx::objptr_t<pyx::IObjectFactory> factory;
    EXPECT_EQ(module.getFactory(locator, clsid, factory.Ref()), pyx::sOK);
    if (!factory)
        return object;
    EXPECT_EQ(factory->CreateInstance(locator, I::IID, object.Ref()), pyx::sOK);
    return object;
}

// The module's descriptor of `typeId`, or null. The registry made for the
// look-up is released again: descriptors are static data of the module and
// outlive it, and no module lock stays behind.
inline const pyx::SerObjDescriptorEntry* ModuleDescriptor(pyx::types::serid_t typeId)
{
    testsupport::CountingAllocator allocator;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    const pyx::objptr_t<pyx::IMetaInfoProvider> provider =
        CreateModuleObject<pyx::IMetaInfoProvider>(&locator, kRegistryClassId);
    const pyx::SerObjDescriptorEntry* entry = nullptr;
    if (provider)
        provider->GetMetaInfo(typeId, &entry);
    return entry;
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
