// The module under test, loaded once for the whole test program the way the
// service manager loads it, and its objects created through its factory.
#pragma once

#include <profile_store_schema/structures.h>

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

namespace schema_test {

constexpr pyx::clsid_t kRegistryClassId = 0xD30FE579u;
constexpr pyx::clsid_t kProxyStubFactoryClassId = 0x5961F08Fu;

template <class T> constexpr pyx::types::serid_t kId = pyx::SerObjId_Unqualified<T>::eIID;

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
        module.handle = win32::LoadModule(PROFILE_STORE_SCHEMA_MODULE_PATH);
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
    EXPECT_NE(module.getFactory, nullptr) << PROFILE_STORE_SCHEMA_MODULE_PATH;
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
// look-up is released again: descriptors are static data of the module.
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
template <class T> const pyx::SerObjDescriptorEntry* ModuleDescriptor()
{
    return ModuleDescriptor(kId<T>);
}

// A descriptor that the registry does not list (the NSX assignment and its
// item), found where the engine finds it: through the type record of
// "nsxProfileAssignments" and the vector helper of its "items".
inline const pyx::SerObjDescriptorEntry* UnlistedDescriptor(pyx::types::serid_t typeId)
{
    using namespace vzm::profile_store;
    const pyx::SerObjDescriptorEntry* parent = ModuleDescriptor<InfrastructureProfileAssignment>();
    if (!parent)
        return nullptr;
    const pyx::SerObjDescriptorEntry* assignment = pyx::SerTypeRecordDescriptor(parent->fields[3]);
    if (typeId == kId<NSXProfileAssignment>)
        return assignment;
    const pyx::SerObjDescriptorEntry* item = nullptr;
    if (assignment && typeId == kId<NSXProfileAssignmentItem>)
        static_cast<const pyx::SerVectorHelper*>(assignment->fields[0].helper)
            ->GetElementDescriptor(&item);
    return item;
}

inline pyx::types::string8_t S8(const char* text)
{
    return pyx::types::string8_t(text);
}
inline pyx::types::string16_t S16(const char16_t* text)
{
    return pyx::types::string16_t(text);
}

// A protection policy with every kind of member set: nested lists of
// assignments, named profiles, exclusions and both advanced options.
vzm::profile_store::ProtectionPolicy SamplePolicy();
vzm::profile_store::Profile SampleProfile();

} // namespace schema_test
