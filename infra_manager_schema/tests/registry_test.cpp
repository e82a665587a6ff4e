// The registry of infra_manager_schema and the module's entry.
#include "schema_module.h"

#include <infra_manager_schema/structures.h>

#include <pyx/objptr.h>
#include <pyx/results.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>

#include <gtest/gtest.h>

#include <vector>

namespace schema_test {

template <class T> StructureInfo Info(const char* name)
{
    return StructureInfo{pyx::SerObjId_Unqualified<T>::eIID, name, sizeof(T)};
}

const std::vector<StructureInfo>& Structures()
{
    namespace vc = vzm::vcenter::mob_info;
    namespace nsx = vzm::vcenter::facade::nsx;
    static const std::vector<StructureInfo> structures = {
        Info<vzm::vcenter::VcCustomField>("VcCustomField"),
        Info<vzm::vcenter::VcPrivilegePolicy>("VcPrivilegePolicy"),
        Info<vc::ComputeResource>("ComputeResource"),
        Info<vc::DataCenter>("DataCenter"),
        Info<vc::Folder>("Folder"),
        Info<vc::Host>("Host"),
        Info<vc::ResourcePool>("ResourcePool"),
        Info<vc::VApp>("VApp"),
        Info<vc::VCenter>("VCenter"),
        Info<vc::DataStoreUrlPair>("DataStoreUrlPair"),
        Info<vc::VirtualMachine>("VirtualMachine"),
        Info<vzm::vcenter::VcCustomFieldDefinition>("VcCustomFieldDefinition"),
        Info<vzm::vcenter::facade::VcFacadeSettings>("VcFacadeSettings"),
        Info<vzm::vcenter::facade::VcFacadeSettingsCrypto>("VcFacadeSettingsCrypto"),
        Info<vzm::VmProtectionInfo>("VmProtectionInfo"),
        Info<vzm::InfrastructureInfo>("InfrastructureInfo"),
        Info<vzm::InfrastructureListItem>("InfrastructureListItem"),
        Info<vzm::InfrastructureConnectionStatus>("InfrastructureConnectionStatus"),
        Info<nsx::NsxSecurityGroupInfo>("NsxSecurityGroupInfo"),
        Info<nsx::MobIdNameTuple>("MobIdNameTuple"),
        Info<nsx::NsxServiceProfileVirtualMachine>("NsxServiceProfileVirtualMachine"),
        Info<nsx::NsxServiceProfile>("NsxServiceProfile"),
    };
    return structures;
}

} // namespace schema_test

namespace {

using pyx::objptr_t;
using pyx::SerObjDescriptorEntry;
using pyx::types::serid_t;
using schema_test::Structures;

class Registry : public testsupport::SchemaRegistryTest
{
protected:
    void SetUp() override { Open(schema_test::Module(), schema_test::kRegistryClassId); }
};

TEST_F(Registry, BothInterfacesAnswerEveryStructureWithItsEntry)
{
    ASSERT_EQ(Structures().size(), 22u);
    for (const schema_test::StructureInfo& expected : Structures()) {
        SCOPED_TRACE(expected.name);
        const SerObjDescriptorEntry* viaRegistry = nullptr;
        ASSERT_NO_FATAL_FAILURE(ExpectListed(expected.typeId, &viaRegistry));
        EXPECT_STREQ(viaRegistry->name, expected.name);
        EXPECT_EQ(viaRegistry->size, expected.size);
        EXPECT_NE(viaRegistry->fields, nullptr);
        EXPECT_NE(viaRegistry->helper, nullptr);
    }
}

TEST_F(Registry, UnknownIdsAreNotFoundAndLeaveTheOutArgumentAlone)
{
    // The inventory bases are registered by the module that describes them.
    const serid_t unknown[] = {0xB0A0BB8Au, 0x29FEA260u, 0xD0017E50u, 0x6B8268ABu,
                               0u,          0xFFFFFFFFu, 0x780C6960u};
    ExpectNotFound(unknown, pyx::eNotFound);
}

TEST_F(Registry, StructIdsAreAppendedInTableOrder)
{
    std::vector<serid_t> expected;
    for (const schema_test::StructureInfo& s : Structures())
        expected.push_back(s.typeId);

    pyx::types::vector_t<serid_t> ids;
    ASSERT_EQ(registry->GetStructIds(ids), pyx::sOK);
    EXPECT_EQ(std::vector<serid_t>(ids.begin(), ids.end()), expected);

    pyx::types::vector_t<serid_t> held;
    held.push_back(1u);
    held.push_back(2u);
    held.push_back(3u);
    ASSERT_EQ(registry->GetStructIds(held), pyx::sOK);
    ASSERT_EQ(held.size(), 25u);
    std::vector<serid_t> withOld = {1u, 2u, 3u};
    withOld.insert(withOld.end(), expected.begin(), expected.end());
    EXPECT_EQ(std::vector<serid_t>(held.begin(), held.end()), withOld);
}

TEST_F(Registry, StructIdsThatCannotGrowReportOutOfMemoryAndKeepWhatWasAppended)
{
    testsupport::CountingAllocator vectorMemory;
    pyx::types::vector_t<serid_t> ids{pyx::Allocator<serid_t>(&vectorMemory)};

    // The reservation itself fails: nothing is appended.
    vectorMemory.FailAt(1);
    EXPECT_EQ(registry->GetStructIds(ids), pyx::eOutOfMemory);
    EXPECT_EQ(ids.size(), 0u);

    // Room for 22 is there; the growth past it fails.
    vectorMemory.FailAt(0);
    ASSERT_EQ(registry->GetStructIds(ids), pyx::sOK);
    ASSERT_EQ(ids.size(), 22u);
    ASSERT_EQ(ids.capacity(), 22u);
    vectorMemory.FailAt(1);
    EXPECT_EQ(registry->GetStructIds(ids), pyx::eOutOfMemory);
    EXPECT_EQ(ids.size(), 22u);
    EXPECT_EQ(ids[0], 0x780C695Fu);
    EXPECT_EQ(ids[21], 0xD627F399u);
}

TEST_F(Registry, RegistrationAndReservedSlotsAreRefused)
{
    const SerObjDescriptorEntry* vcCustomField = nullptr;
    ASSERT_EQ(provider->GetMetaInfo(0x780C695Fu, &vcCustomField), pyx::sOK);
    const SerObjDescriptorEntry offered{0x12345678u, "Offered", 4, vcCustomField->fields, nullptr};

    EXPECT_EQ(provider->RegisterMetaInfo(offered.typeId, &offered), pyx::eNotImplemented);
    const SerObjDescriptorEntry* out = nullptr;
    EXPECT_EQ(provider->GetMetaInfo(offered.typeId, &out), pyx::eNotFound);
    EXPECT_EQ(registry->LookupStructMetaInfo(offered.typeId, &out), pyx::eNotFound);
    EXPECT_EQ(out, nullptr);

    EXPECT_EQ(provider->Reserved4(), pyx::eNotImplemented);
    EXPECT_EQ(registry->Reserved5(), pyx::eNotImplemented);
    EXPECT_EQ(registry->Reserved6(), pyx::eNotImplemented);
}

TEST_F(Registry, QueryInterfaceAnswersItsTwoInterfacesOnly)
{
    void* out = nullptr;
    ASSERT_EQ(registry->QueryInterface(0, &out), pyx::sOK);
    EXPECT_EQ(out, static_cast<void*>(registry.get()));
    static_cast<pyx::IObject*>(out)->Release();

    ASSERT_EQ(registry->QueryInterface(pyx::IStructMetaInfoRegistry::IID, &out), pyx::sOK);
    EXPECT_EQ(out, static_cast<void*>(registry.get()));
    static_cast<pyx::IObject*>(out)->Release();

    ASSERT_EQ(provider->QueryInterface(pyx::IMetaInfoProvider::IID, &out), pyx::sOK);
    EXPECT_EQ(out, static_cast<void*>(provider.get()));
    static_cast<pyx::IObject*>(out)->Release();

    // Each hit adds one reference, released above.
    EXPECT_EQ(registry->AddRef(), 3u);
    EXPECT_EQ(registry->Release(), 2u);

    const pyx::iid_t refused[] = {pyx::IObjectFactory::IID,
                                  pyx::IServiceLocator::IID,
                                  pyx::IAllocator::IID,
                                  0x0CB0DB9Cu /* proxy/stub factory */,
                                  0x7B28A942u /* stub */,
                                  0xA53230CAu,
                                  0xFFFFFFFFu};
    for (const pyx::iid_t iid : refused) {
        SCOPED_TRACE(iid);
        out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(registry->QueryInterface(iid, &out), pyx::eInterfaceNotSupported);
        EXPECT_EQ(out, nullptr);
        out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(provider->QueryInterface(iid, &out), pyx::eInterfaceNotSupported);
        EXPECT_EQ(out, nullptr);
    }
}

TEST(SchemaModuleEntry, ServesItsClassesAndHoldsTheModuleWhileObjectsLive)
{
    const testsupport::SchemaModule& module = schema_test::Module();
    ASSERT_TRUE(module.IsLoaded()) << module.Path();
    testsupport::CountingAllocator allocator;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);

    EXPECT_EQ(module.CanUnload(), 0);
    {
        objptr_t<pyx::IStructMetaInfoRegistry> registry =
            schema_test::CreateModuleObject<pyx::IStructMetaInfoRegistry>(
                &locator, schema_test::kRegistryClassId);
        ASSERT_TRUE(registry);
        EXPECT_EQ(module.CanUnload(), 1);
        // The registry's memory comes from the locator's allocator.
        EXPECT_EQ(allocator.LiveBlocks(), 1u);
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(module.CanUnload(), 0);

    // Both classes hand out a class factory, which holds the module too.
    for (const pyx::clsid_t clsid :
         {schema_test::kRegistryClassId, schema_test::kProxyStubFactoryClassId}) {
        SCOPED_TRACE(clsid);
        objptr_t<pyx::IObjectFactory> factory;
        ASSERT_EQ(module.GetObjectFactory(&locator, clsid, factory.Ref()), pyx::sOK);
        ASSERT_TRUE(factory);
        EXPECT_EQ(module.CanUnload(), 1);
        factory.reset();
        EXPECT_EQ(module.CanUnload(), 0);
    }

    const pyx::clsid_t unknown[] = {0u, 0x3C765327u, 0xFED7BB5Eu, 0x74B9AEA8u, 0xFFFFFFFFu};
    for (const pyx::clsid_t clsid : unknown) {
        SCOPED_TRACE(clsid);
        pyx::IObjectFactory* out = reinterpret_cast<pyx::IObjectFactory*>(0x1);
        EXPECT_EQ(module.GetObjectFactory(&locator, clsid, &out), pyx::eNotImplemented);
        EXPECT_EQ(out, nullptr);
    }
}

TEST(SchemaModuleEntry, RegistryNeedsNoTracer)
{
    testsupport::CountingAllocator allocator;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    EXPECT_TRUE(schema_test::CreateModuleObject<pyx::IMetaInfoProvider>(
        &locator, schema_test::kRegistryClassId));
}

} // namespace
