// Checks shared by the schema modules' tests: objects created through a
// loaded module's factory with every step checked, and the registry that
// each module serves opened through both of its interfaces. The expected
// tables stay with each module's tests; only the code that runs them is
// here.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/iallocator.h>
#include <pyx/objptr.h>
#include <pyx/results.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/schema_module.h>

#include <gtest/gtest.h>

namespace testsupport {

// A new object of `module`'s class `classId`, created for `locator`, as
// interface I; null (with a test failure) when any step fails.
template <class I>
pyx::objptr_t<I> CreateModuleObject(const SchemaModule& module, pyx::IServiceLocator* locator,
                                    pyx::clsid_t classId)
{
    pyx::objptr_t<I> object;
    EXPECT_TRUE(module.IsLoaded()) << module.Path();
    if (!module.IsLoaded())
        return object;
    pyx::objptr_t<pyx::IObjectFactory> factory;
    EXPECT_EQ(module.GetObjectFactory(locator, classId, factory.Ref()), pyx::sOK);
    if (!factory)
        return object;
    EXPECT_EQ(factory->CreateInstance(locator, I::IID, object.Ref()), pyx::sOK);
    return object;
}

// The descriptor of `typeId` that the registry of class `registryClassId`
// answers through IMetaInfoProvider, or null. The registry made for the
// look-up is released again: descriptors are static data of the module and
// outlive it, and no module lock stays behind.
inline const pyx::SerObjDescriptorEntry* ModuleDescriptor(const SchemaModule& module,
                                                          pyx::clsid_t registryClassId,
                                                          pyx::types::serid_t typeId)
{
    CountingAllocator allocator;
    FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    const pyx::objptr_t<pyx::IMetaInfoProvider> provider =
        CreateModuleObject<pyx::IMetaInfoProvider>(module, &locator, registryClassId);
    const pyx::SerObjDescriptorEntry* entry = nullptr;
    if (provider)
        provider->GetMetaInfo(typeId, &entry);
    return entry;
}

// A module's registry over a locator that serves only an allocator (the
// registry needs nothing else), held as both of its interfaces. A fixture
// derives from it and calls Open from its SetUp.
class SchemaRegistryTest : public ::testing::Test
{
protected:
    void Open(const SchemaModule& module, pyx::clsid_t registryClassId)
    {
        locator.Serve(pyx::IAllocator::IID, &allocator);
        registry =
            CreateModuleObject<pyx::IStructMetaInfoRegistry>(module, &locator, registryClassId);
        ASSERT_TRUE(registry);
        ASSERT_EQ(registry->QueryInterface(pyx::IMetaInfoProvider::IID, provider.Ref()), pyx::sOK);
    }

    // Both interfaces answer `id` with the same entry, whose type id is `id`;
    // that entry in *entry. Call it under ASSERT_NO_FATAL_FAILURE.
    void ExpectListed(pyx::types::serid_t id, const pyx::SerObjDescriptorEntry** entry = nullptr)
    {
        const pyx::SerObjDescriptorEntry* viaRegistry = nullptr;
        const pyx::SerObjDescriptorEntry* viaProvider = nullptr;
        ASSERT_EQ(registry->LookupStructMetaInfo(id, &viaRegistry), pyx::sOK);
        ASSERT_EQ(provider->GetMetaInfo(id, &viaProvider), pyx::sOK);
        ASSERT_NE(viaRegistry, nullptr);
        EXPECT_EQ(viaRegistry, viaProvider);
        EXPECT_EQ(viaRegistry->typeId, id);
        if (entry)
            *entry = viaRegistry;
    }

    // Neither interface finds any of `ids`: each answers `notFound` and
    // leaves its out-argument as it was.
    template <class Ids> void ExpectNotFound(const Ids& ids, pyx::result_t notFound)
    {
        const pyx::SerObjDescriptorEntry* const sentinel =
            reinterpret_cast<const pyx::SerObjDescriptorEntry*>(0x5A5A);
        for (const pyx::types::serid_t id : ids) {
            SCOPED_TRACE(id);
            const pyx::SerObjDescriptorEntry* out = sentinel;
            EXPECT_EQ(registry->LookupStructMetaInfo(id, &out), notFound);
            EXPECT_EQ(out, sentinel);
            EXPECT_EQ(provider->GetMetaInfo(id, &out), notFound);
            EXPECT_EQ(out, sentinel);
        }
    }

    CountingAllocator allocator;
    FakeLocator locator;
    pyx::objptr_t<pyx::IStructMetaInfoRegistry> registry;
    pyx::objptr_t<pyx::IMetaInfoProvider> provider;
};

} // namespace testsupport
