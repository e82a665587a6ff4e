// The modules under test, loaded once for the whole test program the way the
// service manager loads them: vzm_external_schema, and profile_store_schema
// for the scan task's members. Their objects are created through their
// factories.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/module.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/serializable_vector.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>

#include <win32/module.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace schema_test {

constexpr pyx::clsid_t kRegistryClassId = 0x3D0CAFE5u;
constexpr pyx::clsid_t kProfileStoreRegistryClassId = 0xD30FE579u;

template <class T> constexpr pyx::types::serid_t kId = pyx::SerObjId_Unqualified<T>::eIID;

// Stays loaded until the program ends: descriptors and helper objects handed
// out by the module are used by every test.
struct SchemaModule
{
    std::string path;
    win32::ModuleHandle handle = nullptr;
    pyx::GetObjectFactoryFunction getFactory = nullptr;
    pyx::CanUnloadModuleFunction canUnload = nullptr;

    static const SchemaModule& External()
    {
        static const SchemaModule module = Load(VZM_EXTERNAL_SCHEMA_MODULE_PATH);
        return module;
    }
    static const SchemaModule& ProfileStore()
    {
        static const SchemaModule module = Load(PROFILE_STORE_SCHEMA_MODULE_PATH);
        return module;
    }

private:
    static SchemaModule Load(const char* path)
    {
        SchemaModule module;
        module.path = path;
        module.handle = win32::LoadModule(path);
        if (module.handle) {
            module.getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
                win32::GetProcAddress(module.handle, "pyxGetObjectFactory"));
            module.canUnload = reinterpret_cast<pyx::CanUnloadModuleFunction>(
                win32::GetProcAddress(module.handle, "pyxCanUnloadModule"));
        }
        return module;
    }
};

// A new object of class `clsid` of `module`, created for `locator`, as
// interface I; null (with a test failure) when anything fails.
template <class I>
pyx::objptr_t<I> CreateModuleObject(const SchemaModule& module, pyx::IServiceLocator* locator,
                                    pyx::clsid_t clsid)
{
    pyx::objptr_t<I> object;
    EXPECT_NE(module.getFactory, nullptr) << module.path;
    if (!module.getFactory)
        return object;
    pyx::objptr_t<pyx::IObjectFactory> factory;
    EXPECT_EQ(module.getFactory(locator, clsid, factory.Ref()), pyx::sOK);
    if (!factory)
        return object;
    EXPECT_EQ(factory->CreateInstance(locator, I::IID, object.Ref()), pyx::sOK);
    return object;
}

// The descriptor of `typeId` from `module`'s registry (class `clsid`), or
// null. Descriptors are static data of the module.
inline const pyx::SerObjDescriptorEntry*
DescriptorOf(const SchemaModule& module, pyx::clsid_t clsid, pyx::types::serid_t typeId)
{
    testsupport::CountingAllocator allocator;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    const pyx::objptr_t<pyx::IMetaInfoProvider> provider =
        CreateModuleObject<pyx::IMetaInfoProvider>(module, &locator, clsid);
    const pyx::SerObjDescriptorEntry* entry = nullptr;
    if (provider)
        provider->GetMetaInfo(typeId, &entry);
    return entry;
}
inline const pyx::SerObjDescriptorEntry* ModuleDescriptor(pyx::types::serid_t typeId)
{
    return DescriptorOf(SchemaModule::External(), kRegistryClassId, typeId);
}
template <class T> const pyx::SerObjDescriptorEntry* ModuleDescriptor()
{
    return ModuleDescriptor(kId<T>);
}
template <class T> const pyx::SerObjDescriptorEntry* ProfileStoreDescriptor()
{
    return DescriptorOf(SchemaModule::ProfileStore(), kProfileStoreRegistryClassId, kId<T>);
}

// The descriptor of an unlisted element structure, through the vector
// helper of field `index` of the listed structure `Parent`.
template <class Parent> const pyx::SerObjDescriptorEntry* ElementDescriptor(uint32_t index)
{
    const pyx::SerObjDescriptorEntry* parent = ModuleDescriptor<Parent>();
    if (!parent)
        return nullptr;
    const pyx::SerObjDescriptorEntry* element = nullptr;
    static_cast<const pyx::SerVectorHelper*>(parent->fields[index].helper)
        ->GetElementDescriptor(&element);
    return element;
}

} // namespace schema_test
