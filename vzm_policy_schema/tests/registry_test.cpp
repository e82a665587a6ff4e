// The registry and the entry of vzm_policy_schema: what it lists, in which
// order, what it does not know, and which classes it serves.
#include "schema_modules.h"

#include <pyx/remoting.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using policy_test::PolicySchema;
using pyx::objptr_t;
using pyx::SerObjDescriptorEntry;
using pyx::types::serid_t;

// The look-up table, in its fixed order.
const std::vector<std::pair<serid_t, const char*>> kListed = {
    {0xf8320701u, "InfrastructureAttachmentInfo"},
    {0x452a9493u, "VzmPolicy"},
    {0x4b111360u, "UiSettings"},
    {0x465f3667u, "LocalizedProductName"},
    {0x7c70ce6au, "VzmProductInfo"},
    {0x09cc3a8au, "AccessControlListItem"},
    {0xfab0d4f2u, "AccessControlListSettings"},
    {0x6a157940u, "SnmpSettings"},
    {0xa710ff0au, "NetworkPacketCaptureSettings"},
    {0x7c4473e1u, "NetworkAddressInfo"},
    {0x8cb78eafu, "NetworkFilterExcludeSettings"},
    {0x34751eb4u, "NetworkFilterSettings"},
    {0xd457cc6cu, "AttackBlockerSettings"},
    {0xa298b854u, "RuleExcludeItem"},
    {0x94b8c123u, "ActivityScannerSettings"},
    {0x47c75ed9u, "AcceptedNmrAgreementsInfo"},
    {0x42b1c6d0u, "NmrSwitchSettings_5_0"},
    {0x1b74810fu, "NmrPolicySettings"},
};

class Registry : public testsupport::SchemaRegistryTest
{
protected:
    void SetUp() override
    {
        Open(policy_test::PolicySchema(), policy_test::kPolicyRegistryClassId);
    }
};

TEST_F(Registry, ListsEighteenStructuresInTableOrder)
{
    pyx::types::vector_t<serid_t> ids;
    ids.push_back(7u); // appended behind what the caller holds
    ASSERT_EQ(registry->GetStructIds(ids), pyx::sOK);
    ASSERT_EQ(ids.size(), 1u + kListed.size());
    EXPECT_EQ(ids[0], 7u);
    for (size_t i = 0; i < kListed.size(); ++i) {
        SCOPED_TRACE(kListed[i].second);
        EXPECT_EQ(ids[1 + i], kListed[i].first);
        const SerObjDescriptorEntry* viaRegistry = nullptr;
        ASSERT_NO_FATAL_FAILURE(ExpectListed(kListed[i].first, &viaRegistry));
        EXPECT_STREQ(viaRegistry->name, kListed[i].second);
    }
}

TEST_F(Registry, StructIdsThatCannotGrowReportOutOfMemory)
{
    testsupport::CountingAllocator vectorMemory;
    pyx::types::vector_t<serid_t> ids{pyx::Allocator<serid_t>(&vectorMemory)};
    vectorMemory.FailAt(1);
    EXPECT_EQ(registry->GetStructIds(ids), pyx::eOutOfMemory);
    EXPECT_EQ(ids.size(), 0u);
}

TEST_F(Registry, UnlistedAndForeignIdsAreNotFound)
{
    const serid_t unknown[] = {
        0x5b65bf03u, // NetworkFilterBlockerSettings: described, not listed
        0xa616e882u, // NetworkFilterExcludeItem: described, not listed
        0xec019108u, // ProtectionPolicy: profile_store_schema's
        0xd55e8681u, // QBSettings: vzm_external_schema's
        0xc5f6f958u, // NetUrlFilterSettings: vzm_external_schema's
        0u,          0xFFFFFFFFu,
    };
    ExpectNotFound(unknown, pyx::eNotFound);
}

TEST_F(Registry, RefusesRegistrationsAndReservedSlots)
{
    const SerObjDescriptorEntry* policy = nullptr;
    ASSERT_EQ(provider->GetMetaInfo(0x452a9493u, &policy), pyx::sOK);
    const SerObjDescriptorEntry offered{0x12345678u, "Offered", 4, policy->fields, nullptr};
    EXPECT_EQ(provider->RegisterMetaInfo(offered.typeId, &offered), pyx::eNotImplemented);
    const SerObjDescriptorEntry* out = nullptr;
    EXPECT_EQ(provider->GetMetaInfo(offered.typeId, &out), pyx::eNotFound);
    EXPECT_EQ(provider->Reserved4(), pyx::eNotImplemented);
    EXPECT_EQ(registry->Reserved5(), pyx::eNotImplemented);
    EXPECT_EQ(registry->Reserved6(), pyx::eNotImplemented);
}

TEST_F(Registry, QueryInterfaceAnswersItsTwoInterfacesOnly)
{
    void* out = nullptr;
    for (const pyx::iid_t iid : {0u, pyx::IStructMetaInfoRegistry::IID}) {
        ASSERT_EQ(registry->QueryInterface(iid, &out), pyx::sOK);
        EXPECT_EQ(out, static_cast<void*>(registry.get()));
        static_cast<pyx::IObject*>(out)->Release();
    }
    ASSERT_EQ(registry->QueryInterface(pyx::IMetaInfoProvider::IID, &out), pyx::sOK);
    EXPECT_EQ(out, static_cast<void*>(provider.get()));
    static_cast<pyx::IObject*>(out)->Release();

    for (const pyx::iid_t iid : {pyx::IObjectFactory::IID, pyx::IProxyStubFactory::IID,
                                 pyx::IAllocator::IID, 0xFFFFFFFFu}) {
        SCOPED_TRACE(iid);
        out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(registry->QueryInterface(iid, &out), pyx::eInterfaceNotSupported);
        EXPECT_EQ(out, nullptr);
    }
}

TEST(PolicySchemaEntry, ServesRegistryAndProxyStubFactoryAndHoldsTheModuleWhileTheyLive)
{
    const testsupport::SchemaModule& module = PolicySchema();
    ASSERT_TRUE(module.IsLoaded()) << module.Path();
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    locator.Serve(pyx::ITracer::IID, &tracer);

    EXPECT_EQ(module.CanUnload(), 0);
    {
        objptr_t<pyx::IStructMetaInfoRegistry> registry =
            policy_test::CreatePolicyObject<pyx::IStructMetaInfoRegistry>(
                &locator, policy_test::kPolicyRegistryClassId);
        objptr_t<pyx::IProxyStubFactory> factory =
            policy_test::CreatePolicyObject<pyx::IProxyStubFactory>(
                &locator, policy_test::kPolicyProxyStubFactoryClassId);
        ASSERT_TRUE(registry);
        ASSERT_TRUE(factory);
        EXPECT_EQ(module.CanUnload(), 1);
        EXPECT_EQ(allocator.LiveBlocks(), 2u);
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(module.CanUnload(), 0);

    // The other schema modules' class ids belong to them.
    const pyx::clsid_t unknown[] = {0u,          0xD06F105Cu, 0xFED7BB5Eu, 0x74B9AEA8u,
                                    0xD30FE579u, 0x5961F08Fu, 0x3D0CAFE5u, 0xFFFFFFFFu};
    for (const pyx::clsid_t clsid : unknown) {
        SCOPED_TRACE(clsid);
        pyx::IObjectFactory* out = reinterpret_cast<pyx::IObjectFactory*>(0x1);
        EXPECT_EQ(module.GetObjectFactory(&locator, clsid, &out), pyx::eNotImplemented);
        EXPECT_EQ(out, nullptr);
    }
}

} // namespace
