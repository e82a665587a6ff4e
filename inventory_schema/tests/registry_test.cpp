// The entry of inventory_schema and its type-descriptor registry.
#include "inventory_module.h"

#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/vector.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using inventory_test::Module;
using pyx::objptr_t;
using pyx::SerObjDescriptorEntry;
using pyx::types::serid_t;

// The look-up table in its fixed order, which is the order of enumeration.
const std::vector<serid_t> kTableOrder = {
    0xF64EC5A0u, 0xC0705793u, 0x5D09D3F0u, 0x2877BF1Bu, 0x6B8268ABu, 0x29FEA260u,
    0xCC9187ECu, 0x02E32190u, 0x8508542Au, 0xECC7C0D6u, 0xC374273Au, 0xD5479AA1u,
    0x05BC1764u, 0xCC83B885u, 0x42921C4Au, 0xD0017E50u, 0xB0A0BB8Au,
};

class ModuleEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Module().IsLoaded()) << Module().Path();
        locator.Serve(pyx::IAllocator::IID, &allocator);
    }

    testsupport::CountingAllocator allocator;
    testsupport::FakeLocator locator;
};

TEST_F(ModuleEntry, ServesItsTwoClassesAndRefusesOthers)
{
    EXPECT_EQ(Module().CanUnload(), 0);
    for (pyx::clsid_t clsid :
         {inventory_test::kRegistryClassId, inventory_test::kProxyStubFactoryClassId}) {
        objptr_t<pyx::IObjectFactory> factory;
        EXPECT_EQ(Module().GetObjectFactory(&locator, clsid, factory.Ref()), pyx::sOK) << clsid;
        EXPECT_TRUE(factory);
        EXPECT_EQ(Module().CanUnload(), 1) << "a live factory holds the module";
    }
    EXPECT_EQ(Module().CanUnload(), 0);

    // Class id 0, the registry id of another schema module, and a neighbour.
    for (pyx::clsid_t clsid : {0u, 0x3C765326u, 0xFED7BB5Fu}) {
        pyx::IObjectFactory* factory = reinterpret_cast<pyx::IObjectFactory*>(&locator);
        EXPECT_EQ(Module().GetObjectFactory(&locator, clsid, &factory), pyx::eNotImplemented)
            << clsid;
        EXPECT_EQ(factory, nullptr);
    }
}

#ifndef NDEBUG
TEST_F(ModuleEntry, ReservedClassIdEndsTheProcessInADebugBuild)
{
    EXPECT_DEATH(
        {
            objptr_t<pyx::IObjectFactory> factory;
            Module().GetObjectFactory(&locator, 0xBAD1BAD1u, factory.Ref());
        },
        "");
}
#else
TEST_F(ModuleEntry, ReservedClassIdIsAnUnknownClassInAReleaseBuild)
{
    objptr_t<pyx::IObjectFactory> factory;
    EXPECT_EQ(Module().GetObjectFactory(&locator, 0xBAD1BAD1u, factory.Ref()),
              pyx::eNotImplemented);
    EXPECT_FALSE(factory);
}
#endif

class Registry : public ModuleEntry
{
protected:
    void SetUp() override
    {
        ModuleEntry::SetUp();
        registry = Module().Create<pyx::IStructMetaInfoRegistry>(&locator,
                                                                 inventory_test::kRegistryClassId);
        ASSERT_TRUE(registry);
        ASSERT_EQ(registry->QueryInterface(pyx::IMetaInfoProvider::IID, provider.Ref()), pyx::sOK);
    }

    objptr_t<pyx::IStructMetaInfoRegistry> registry;
    objptr_t<pyx::IMetaInfoProvider> provider;
};

TEST_F(Registry, AnswersItsTwoInterfacesAndRefusesOthers)
{
    struct Case
    {
        pyx::iid_t iid;
        pyx::result_t result;
        const void* expected;
    };
    const Case cases[] = {
        {0u, pyx::sOK, static_cast<pyx::IObject*>(registry.get())},
        {pyx::IStructMetaInfoRegistry::IID, pyx::sOK, static_cast<pyx::IObject*>(registry.get())},
        {pyx::IMetaInfoProvider::IID, pyx::sOK, static_cast<pyx::IObject*>(provider.get())},
        {0x0CB0DB9Cu, pyx::eInterfaceNotSupported, nullptr},
    };
    for (const Case& c : cases) {
        void* out = &locator;
        EXPECT_EQ(registry->QueryInterface(c.iid, &out), c.result) << std::hex << c.iid;
        EXPECT_EQ(out, c.expected) << std::hex << c.iid;
        if (out)
            static_cast<pyx::IObject*>(out)->Release();
    }
    EXPECT_EQ(Module().CanUnload(), 1) << "the registry holds the module";
}

TEST_F(Registry, EnumeratesTheSeventeenIdsInTableOrderBehindWhatTheVectorHeld)
{
    pyx::types::vector_t<serid_t> ids;
    ASSERT_EQ(registry->GetStructIds(ids), pyx::sOK);
    EXPECT_EQ(std::vector<serid_t>(ids.begin(), ids.end()), kTableOrder);

    pyx::types::vector_t<serid_t> held;
    for (serid_t id : {1u, 2u, 3u})
        held.push_back(id);
    ASSERT_EQ(registry->GetStructIds(held), pyx::sOK);
    std::vector<serid_t> expected = {1u, 2u, 3u};
    expected.insert(expected.end(), kTableOrder.begin(), kTableOrder.end());
    EXPECT_EQ(std::vector<serid_t>(held.begin(), held.end()), expected);
}

TEST_F(Registry, EnumerationThatCannotGrowAnswersOutOfMemory)
{
    testsupport::CountingAllocator failing;
    {
        pyx::types::vector_t<serid_t> ids{pyx::Allocator<serid_t>(&failing)};
        failing.FailAll(true);
        EXPECT_EQ(registry->GetStructIds(ids), pyx::eOutOfMemory);
        EXPECT_TRUE(ids.empty());
        failing.FailAll(false);
    }
    EXPECT_EQ(failing.LiveBlocks(), 0u);
}

TEST_F(Registry, BothInterfacesFindEveryIdAndMissTheOthers)
{
    for (serid_t id : kTableOrder) {
        const SerObjDescriptorEntry* fromRegistry = nullptr;
        const SerObjDescriptorEntry* fromProvider = nullptr;
        ASSERT_EQ(registry->LookupStructMetaInfo(id, &fromRegistry), pyx::sOK) << std::hex << id;
        ASSERT_EQ(provider->GetMetaInfo(id, &fromProvider), pyx::sOK) << std::hex << id;
        ASSERT_NE(fromRegistry, nullptr);
        EXPECT_EQ(fromRegistry, fromProvider);
        EXPECT_EQ(fromRegistry->typeId, id);
    }

    // A vCenter structure of infra_manager_schema, the text catalog's
    // settings, and 0: registered by other modules or by none.
    const SerObjDescriptorEntry sentinel{};
    for (serid_t id : {0x780C695Fu, 0x88B06FF9u, 0xD7CA2335u, 0u}) {
        const SerObjDescriptorEntry* out = &sentinel;
        EXPECT_EQ(registry->LookupStructMetaInfo(id, &out), pyx::eNotFound) << std::hex << id;
        EXPECT_EQ(provider->GetMetaInfo(id, &out), pyx::eNotFound) << std::hex << id;
        EXPECT_EQ(out, &sentinel) << "a miss leaves the out argument untouched";
    }
}

TEST_F(Registry, ReservedSlotsAndRegistrationAreNotImplemented)
{
    EXPECT_EQ(registry->Reserved5(), pyx::eNotImplemented);
    EXPECT_EQ(registry->Reserved6(), pyx::eNotImplemented);
    EXPECT_EQ(provider->Reserved4(), pyx::eNotImplemented);

    const SerObjDescriptorEntry offered{0x7E57AB1Eu, "Offered", 4, nullptr, nullptr};
    EXPECT_EQ(provider->RegisterMetaInfo(offered.typeId, &offered), pyx::eNotImplemented);
    const SerObjDescriptorEntry* out = nullptr;
    EXPECT_EQ(provider->GetMetaInfo(offered.typeId, &out), pyx::eNotFound);
}

} // namespace
