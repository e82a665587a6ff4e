// The registry of profile_store_schema and the module's entry.
#include "schema_module.h"

#include <profile_store_schema/structures.h>

#include <pyx/objptr.h>
#include <pyx/remoting.h>
#include <pyx/results.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vzm::profile_store;
using pyx::objptr_t;
using pyx::SerObjDescriptorEntry;
using pyx::types::serid_t;
using schema_test::kId;

// The listed structures, in registry order.
const std::vector<serid_t>& Listed()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The order matters, because the tests compare whole lists.
    static const std::vector<serid_t> ids = {
        0x96ef2ae9u, 0xc4c83803u, 0x4c388e5fu, 0xaed60540u, 0x4e449682u, 0xea396561u, 0xca319b6du,
        0x6d929bf5u, 0x01c129bbu, 0xd22e287eu, 0x4d3e86cbu, 0x4e2abc1fu, 0x0b0e3bdbu, 0xd428ebebu,
        0x76681cb9u, 0x7d25f59eu, 0xec019108u, 0x34d9244eu, 0x372a7b7au,
    };
    return ids;
}

class Registry : public testsupport::SchemaRegistryTest
{
protected:
    // Opens the registry class of the loaded module for every test. The provider and registry
    // pointers used below come from the base fixture.
    void SetUp() override { Open(schema_test::Module(), schema_test::kRegistryClassId); }
};

TEST_F(Registry, EnumeratesTheNineteenListedIdsInTableOrder)
{
    // The header's type ids are the table's.
    const std::vector<serid_t> fromHeader = {
        kId<AvScanSettings>,
        kId<AvProtectionActions>,
        kId<AvProtectionSettings>,
        kId<AdvancedAvSettings>,
        kId<MonitorAvSettings>,
        kId<ScannerAvSettings>,
        kId<GlobalAvSettings>,
        kId<FileFilterPath>,
        kId<FileFilterProfile>,
        kId<ScanArea>,
        kId<Profile>,
        kId<ProfileSettings>,
        kId<ProfileAssignmentContainer>,
        kId<InfrastructureProfileAssignment>,
        kId<ManagedObjectProfileAssignment>,
        kId<ProfilesContainer>,
        kId<ProtectionPolicy>,
        kId<ScanTargetItem>,
        kId<ScanTarget>,
    };
    // Ties the header's ids to the literal list first, so the comparison with the module's answer
    // below checks the module alone.
    EXPECT_EQ(fromHeader, Listed());

    pyx::types::vector_t<serid_t> ids;
    ASSERT_EQ(registry->GetStructIds(ids), pyx::sOK);
    EXPECT_EQ(std::vector<serid_t>(ids.begin(), ids.end()), Listed());

    // Appended behind what the vector holds.
    pyx::types::vector_t<serid_t> held;
    // One foreign value in front of the 19 ids makes 20 elements: the 7 stays at index 0 and the
    // table fills indexes 1 to 19.
    held.push_back(7u);
    ASSERT_EQ(registry->GetStructIds(held), pyx::sOK);
    ASSERT_EQ(held.size(), 20u);
    EXPECT_EQ(held[0], 7u);
    EXPECT_EQ(held[1], 0x96ef2ae9u);
    EXPECT_EQ(held[19], 0x372a7b7au);

    // The vector gets an allocator of its own, so the failure set up below hits the vector's
    // memory and not the module's.
    testsupport::CountingAllocator vectorMemory;
    pyx::types::vector_t<serid_t> failing{pyx::Allocator<serid_t>(&vectorMemory)};
    // The first allocation already fails, so the call must report it and leave the vector empty
    // instead of partly filled.
    vectorMemory.FailAt(1);
    EXPECT_EQ(registry->GetStructIds(failing), pyx::eOutOfMemory);
    EXPECT_TRUE(failing.empty());
}

TEST_F(Registry, EveryListedIdAnswersItsEntryThroughBothInterfaces)
{
    for (const serid_t id : Listed()) {
        SCOPED_TRACE(id);
        // A fatal check inside the helper only leaves the helper. This wrapper ends the test as
        // well, so the first bad id stops the loop.
        ASSERT_NO_FATAL_FAILURE(ExpectListed(id));
    }
    // One entry is looked at in detail: its size must equal the compiler's sizeof, or code working
    // from the descriptor would misjudge the structure's extent.
    const SerObjDescriptorEntry* policy = nullptr;
    ASSERT_EQ(provider->GetMetaInfo(0xec019108u, &policy), pyx::sOK);
    EXPECT_STREQ(policy->name, "ProtectionPolicy");
    EXPECT_EQ(policy->size, sizeof(ProtectionPolicy));
}

TEST_F(Registry, UnlistedAndForeignIdsAreNotFound)
{
    // The NSX assignments are described but unlisted; the others belong to
    // other modules (the scan task, the group policy, the product
    // information).
    const serid_t unknown[] = {0xa7e23182u, 0xf92adc12u, 0xbf226371u, 0x452a9493u,
                               0x7c70ce6au, 0u,          0xFFFFFFFFu};
    // Both ends of the id range, 0 and 0xFFFFFFFF, are asked for along with the foreign ids.
    ExpectNotFound(unknown, static_cast<pyx::result_t>(0x8000004Cu));
    // A valid descriptor is offered, so the refusal concerns registration itself: entries cannot
    // be added from outside.
    EXPECT_EQ(provider->RegisterMetaInfo(0xa7e23182u, schema_test::ModuleDescriptor<ScanArea>()),
              pyx::eNotImplemented);
    EXPECT_EQ(provider->Reserved4(), pyx::eNotImplemented);
    EXPECT_EQ(registry->Reserved5(), pyx::eNotImplemented);
    EXPECT_EQ(registry->Reserved6(), pyx::eNotImplemented);
}

TEST(SchemaModuleEntry, ServesTheRegistryAndTheProxyStubFactoryOnly)
{
    const testsupport::SchemaModule& module = schema_test::Module();
    ASSERT_TRUE(module.IsLoaded()) << module.Path();
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    locator.Serve(pyx::ITracer::IID, &tracer);

    // Answers 0 while no object of the module exists, so this test relies on earlier tests having
    // released theirs.
    EXPECT_EQ(module.CanUnload(), 0);
    {
        objptr_t<pyx::IMetaInfoProvider> registry =
            schema_test::CreateModuleObject<pyx::IMetaInfoProvider>(&locator,
                                                                    schema_test::kRegistryClassId);
        ASSERT_TRUE(registry);
        objptr_t<pyx::IProxyStubFactory> factory =
            schema_test::CreateModuleObject<pyx::IProxyStubFactory>(
                &locator, schema_test::kProxyStubFactoryClassId);
        ASSERT_TRUE(factory);
        // Two objects are alive and the answer is 1, so the value is a yes-or-no state and not a
        // count of objects.
        EXPECT_EQ(module.CanUnload(), 1);
        // Both objects live in the locator's allocator.
        EXPECT_EQ(allocator.LiveBlocks(), 2u);
    }
    // Leaving the block released both objects. Their memory must be returned and the module must
    // be unloadable again.
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(module.CanUnload(), 0);

    // The other schema modules' class ids, and neighbours of this one's.
    const pyx::clsid_t unknown[] = {0u,          0xD30FE578u, 0x5961F090u, 0x3D0CAFE5u,
                                    0xD06F105Bu, 0x5A0105ADu, 0xFFFFFFFFu};
    for (const pyx::clsid_t clsid : unknown) {
        SCOPED_TRACE(clsid);
        // Starts as a non-null marker that is never dereferenced. Finding null afterwards proves
        // that the module cleared the pointer itself when it refused the class id.
        pyx::IObjectFactory* out = reinterpret_cast<pyx::IObjectFactory*>(0x1);
        EXPECT_EQ(module.GetObjectFactory(&locator, clsid, &out),
                  static_cast<pyx::result_t>(0x80000043u));
        EXPECT_EQ(out, nullptr);
    }
}

} // namespace
