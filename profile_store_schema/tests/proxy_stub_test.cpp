// The proxies and stubs of the three profile interfaces, driven through the
// host's loopback connection: each method travels under its index with its
// arguments in their directions, reaches a local object through the stub,
// and its results come back; and the factory's answers for what it lacks.
#include "schema_module.h"

#include <profile_store/iprofile_provider.h>
#include <profile_store/iprotection_policy_manager.h>

#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/remoting.h>
#include <pyx/results.h>
#include <pyx/storage_serializer.h>

#include <pyx_host/remoting_loopback.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/meta_info.h>
#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace vzm::profile_store;
using pyx::objptr_t;
using pyx::result_t;
using pyx::types::string16_t;
using pyx::types::string8_t;
using schema_test::S16;
using schema_test::S8;

// Method ids that a stub does not serve get this code. The dispatch test below checks both for it
// and for its absence.
constexpr result_t kMethodNotFound = static_cast<result_t>(0x80000057u);

// The serving side: one object behind all three interfaces, counting its
// references without deleting itself, recording what each call saw.
class ProfileService final : public IProtectionPolicyManager,
                             public ITenantsProtectionPolicyManager,
                             public IProfileProvider
{
public:
    // The count never frees the object, so tests can keep the service on the stack. It must then
    // outlive every proxy and stub that refers to it, which is why the tests declare it in the
    // outermost scope.
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    // Each of the three bases has its own subobject and its own method table. The pointer must
    // therefore be cast to the requested interface before it is stored as void*; storing plain
    // this would make callers go through the wrong table.
    result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        // Id 0 shares the branch of IProtectionPolicyManager, so both questions are answered with
        // the same pointer.
        if (iid == 0 || iid == IProtectionPolicyManager::IID)
            *out = static_cast<IProtectionPolicyManager*>(this);
        else if (iid == ITenantsProtectionPolicyManager::IID)
            *out = static_cast<ITenantsProtectionPolicyManager*>(this);
        else if (iid == IProfileProvider::IID)
            *out = static_cast<IProfileProvider*>(this);
        else {
            *out = nullptr;
            // Returning here skips the AddRef below, so a refused query leaves the count as it was
            // and the caller has nothing to release.
            return pyx::eInterfaceNotSupported;
        }
        AddRef();
        return pyx::sOK;
    }

    // IProtectionPolicyManager
    result_t SetProtectionPolicy(const ProtectionPolicy& policy) override
    {
        calls.push_back("SetProtectionPolicy");
        received = policy;
        // The policy and settings methods return 1 to 5, a different number each. A test that sees
        // 3 knows that the result of SetTenantProtectionPolicy itself came back, not a general
        // success code.
        return 1;
    }
    result_t GetProtectionPolicy(ProtectionPolicy& policy) override
    {
        calls.push_back("GetProtectionPolicy");
        // The caller's value has to be saved before the next line overwrites it. In the opposite
        // order the record would hold the tenant of stored, and the inward half of the in/out
        // argument would go unchecked.
        tenantOnEntry = policy.tenantId;
        policy = stored;
        return 2;
    }

    // ITenantsProtectionPolicyManager
    result_t SetTenantProtectionPolicy(const string16_t& tenantId,
                                       const ProtectionPolicy& policy) override
    {
        // The tenant id and the policy are recorded separately, so a test can tell whether either
        // argument was lost or mixed up on the way.
        calls.push_back("SetTenantProtectionPolicy");
        tenant = tenantId;
        received = policy;
        return 3;
    }
    result_t GetTenantProtectionPolicy(const string16_t& tenantId,
                                       ProtectionPolicy& policy) override
    {
        calls.push_back("GetTenantProtectionPolicy");
        tenant = tenantId;
        // This is the tenant inside the policy structure, not the tenantId argument. The tests
        // give the two different values.
        tenantOnEntry = policy.tenantId;
        policy = stored;
        return 4;
    }

    // IProfileProvider
    result_t GetProfileSettings(const string8_t& profileId, ProfileSettings& settings) override
    {
        calls.push_back("GetProfileSettings");
        id = profileId;
        // Read before the assignment below, since the sample profile brings a scan level of its
        // own.
        levelOnEntry = settings.protectionSettings.scanLevel;
        // SampleProfile yields a Profile, which derives from ProfileSettings. The assignment
        // copies the ProfileSettings part alone, and that is the part the caller later compares.
        settings = schema_test::SampleProfile();
        return 5;
    }
    result_t GetProfileDisplayName(const string8_t& profileId, string16_t& name) override
    {
        calls.push_back("GetProfileDisplayName");
        id = profileId;
        // Saved first for the same reason as the tenant and the level: the next line replaces the
        // caller's name.
        nameOnEntry = name;
        name = S16(u"Servers");
        return 0;
    }
    result_t QueryProfile(const string8_t& profileId) override
    {
        calls.push_back("QueryProfile");
        id = profileId;
        // MainProfile is the one id this service knows. Any other gives eNotFound, which lets a
        // test send a failure code across the connection.
        return profileId == S8("MainProfile") ? pyx::sOK : pyx::eNotFound;
    }

    // A fresh service reads 1, its own initial reference. Tests expect 1 again at the end, which
    // proves that stubs and proxies gave back whatever references they took.
    uint32_t Refs() const { return m_refs.Value(); }

    std::vector<std::string> calls;
    ProtectionPolicy received;
    // Get calls answer with this policy. A test may change it beforehand so that the reply differs
    // from what the caller sent.
    ProtectionPolicy stored = schema_test::SamplePolicy();
    string16_t tenant, tenantOnEntry, nameOnEntry;
    string8_t id;
    // Starts at 0, so the 2 that the profile test expects can only have been written by a call.
    uint32_t levelOnEntry = 0;

private:
    pyx::detail::RefCount m_refs;
};

// The services every proxy and stub takes from the locator, and the module's
// registry (the remoting serializer finds nested structures through it).
class Services : public ::testing::Test
{
protected:
    // The allocator and the tracer have to be served before the first module object is created,
    // because creation is handed nothing but the locator to find them through.
    void SetUp() override
    {
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
        registry = schema_test::CreateModuleObject<pyx::IMetaInfoProvider>(
            &locator, schema_test::kRegistryClassId);
        // A fatal check, since the raw pointer of this object is given to the locator on the next
        // line.
        ASSERT_TRUE(registry);
        locator.Serve(pyx::IMetaInfoProvider::IID, registry.get());
        factory = schema_test::CreateModuleObject<pyx::IProxyStubFactory>(
            &locator, schema_test::kProxyStubFactoryClassId);
        ASSERT_TRUE(factory);
    }

    // Members are destroyed in reverse order of declaration. The factory and the registry are thus
    // released while the locator, the tracer and the allocator they were created with still exist,
    // so keep the object pointers last.
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    objptr_t<pyx::IMetaInfoProvider> registry;
    objptr_t<pyx::IProxyStubFactory> factory;
};

// --- the map -------------------------------------------------------------------------

using ProxyStubMap = Services;

TEST_F(ProxyStubMap, ListsTheThreeInterfacesInMapOrder)
{
    objptr_t<pyx::IPSFactoryRegistry2> psRegistry;
    // The factory object itself answers for the registry interface, so the list read below
    // describes the same object that makes the proxies and stubs.
    ASSERT_EQ(factory->QueryInterface(pyx::IPSFactoryRegistry2::IID,
                                      reinterpret_cast<void**>(psRegistry.Ref().get())),
              pyx::sOK);
    pyx::types::vector_t<uint32_t> ids;
    ASSERT_EQ(psRegistry->GetInterfaceIds(ids), pyx::sOK);
    // The ids are written out as numbers and only then compared with the headers. A changed header
    // constant and a changed map therefore fail on different lines.
    const std::vector<uint32_t> expected = {0x1fdbb837u, 0xa82529fau, 0x92fcd466u};
    EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()), expected);
    EXPECT_EQ(expected[0], IProtectionPolicyManager::IID);
    EXPECT_EQ(expected[1], IProfileProvider::IID);
    EXPECT_EQ(expected[2], ITenantsProtectionPolicyManager::IID);

    objptr_t<pyx::IPSFactory> one;
    EXPECT_EQ(psRegistry->GetFactory(IProfileProvider::IID, one.Ref()), pyx::sOK);
    EXPECT_TRUE(one);
    // A raw pointer that starts null: the check after the lookup shows that an unknown id leaves
    // no factory behind.
    pyx::IPSFactory* none = nullptr;
    EXPECT_EQ(psRegistry->GetFactory(0x7BD7A217u, &none), pyx::eNotFound);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(psRegistry->Reserved3(), pyx::eNotSupported);
    EXPECT_EQ(psRegistry->Reserved4(), pyx::eNotSupported);
}

TEST_F(ProxyStubMap, RefusesOtherInterfacesAndForeignContexts)
{
    ProfileService local;
    const pyx::remoting::ProxyStubContext context{&locator, &allocator, &tracer, nullptr,
                                                  nullptr,  nullptr,    nullptr, 0};
    // The reference pairs the context's address with a tag. It points at the context rather than
    // containing it, so the context must stay alive while the reference is used.
    const pyx::remoting::ProxyStubContextRef good{&context, pyx::remoting::kProxyStubContextTag};
    // Same context, different tag. Nothing else differs from the good reference, so the
    // eInvalidVersion expected below can only be due to the tag.
    const pyx::remoting::ProxyStubContextRef foreign{&context, 0x069B45D6u};

    // Interfaces of the policy module and of infra_manager, and id 0.
    for (const uint32_t iid : {0u, 0x3519B31Bu, 0x12345678u}) {
        SCOPED_TRACE(iid);
        // Declared inside the loop so that each id starts with a null result. The reference is the
        // good one here, so the refusal is about the id.
        pyx::IObject* out = nullptr;
        EXPECT_EQ(factory->CreateStub(iid, good, static_cast<IProfileProvider*>(&local), &out),
                  pyx::eNotFound);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(factory->CreateProxy(iid, good, 1, &out), pyx::eNotFound);
        EXPECT_EQ(out, nullptr);
    }
    pyx::IObject* out = nullptr;
    // Here the interface id is a served one and the tag is wrong, the reverse of the loop above.
    EXPECT_EQ(factory->CreateStub(IProfileProvider::IID, foreign,
                                  static_cast<IProfileProvider*>(&local), &out),
              pyx::eInvalidVersion);
    EXPECT_EQ(factory->CreateProxy(IProfileProvider::IID, foreign, 1, &out), pyx::eInvalidVersion);
    EXPECT_EQ(out, nullptr);
    // Refused creations must not hold on to the object they were offered.
    EXPECT_EQ(local.Refs(), 1u);
}

// The stubs dispatch on the low twelve bits: ids past the interface's
// methods answer "method not found"; 1000 is the engine's own.
TEST_F(ProxyStubMap, StubsServeExactlyTheirMethodIds)
{
    ProfileService local;
    const pyx::remoting::ProxyStubContext context{&locator, &allocator, &tracer, nullptr,
                                                  nullptr,  nullptr,    nullptr, 0};
    const pyx::remoting::ProxyStubContextRef reference{&context,
                                                       pyx::remoting::kProxyStubContextTag};
    struct Row
    {
        // The interface to make a stub for, with the number of its methods. Ids count from 0, so
        // the number of methods is also the first id that is not served.
        pyx::iid_t iid;
        uint32_t methods;
    };
    for (const Row row : {Row{IProtectionPolicyManager::IID, 2}, Row{IProfileProvider::IID, 3},
                          Row{ITenantsProtectionPolicyManager::IID, 2}}) {
        SCOPED_TRACE(row.iid);
        objptr_t<pyx::IObject> made;
        // The same IProfileProvider pointer is passed for all three rows, so the factory has to
        // cope with a pointer to an interface other than the one the stub is for.
        ASSERT_EQ(factory->CreateStub(row.iid, reference, static_cast<IProfileProvider*>(&local),
                                      made.Ref()),
                  pyx::sOK);
        objptr_t<pyx::IObjectStub2> stub;
        ASSERT_EQ(made->QueryInterface(pyx::IObjectStub2::IID,
                                       reinterpret_cast<void**>(stub.Ref().get())),
                  pyx::sOK);
        pyx::types::vector_t<unsigned char> reply;
        // With two methods the served ids are 0 and 1, and this asks for 2. The next call sends
        // 0x8002, whose low twelve bits are again 2, so it must get the same answer.
        EXPECT_EQ(stub->Dispatch(row.methods, nullptr, 0, reply, nullptr), kMethodNotFound);
        // Bits above the twelve of the method id do not change it.
        EXPECT_EQ(stub->Dispatch(0x8000u | row.methods, nullptr, 0, reply, nullptr),
                  kMethodNotFound);
        // 999 and 1001 are the neighbours of the special id 1000. They show that it is matched
        // exactly and not as part of a range.
        EXPECT_EQ(stub->Dispatch(999, nullptr, 0, reply, nullptr), kMethodNotFound);
        EXPECT_EQ(stub->Dispatch(1001, nullptr, 0, reply, nullptr), kMethodNotFound);
        // A refused call writes nothing into the reply.
        EXPECT_TRUE(reply.empty());
        // The last served id and the special id reach the engine, which wants
        // a request.
        EXPECT_NE(stub->Dispatch(row.methods - 1, nullptr, 0, reply, nullptr), kMethodNotFound);
        // Only the absence of "method not found" is checked. Which error the empty request earns
        // is left open on purpose of the comparison, so the engine may change that code without
        // failing this test.
        EXPECT_NE(stub->Dispatch(1000, nullptr, 0, reply, nullptr), kMethodNotFound);
    }
    // No dispatch above carried a request, so none may have reached the service, not even those
    // with a served id.
    EXPECT_TRUE(local.calls.empty());
    // The stub pointers go out of scope at the end of each round, so by now their references must
    // have been returned.
    EXPECT_EQ(local.Refs(), 1u);
}

// --- calls through the loopback connection -------------------------------------------

class Remoting : public Services
{
protected:
    void SetUp() override
    {
        // The base has to run first: the registry, the factory and the locator used below are set
        // up there.
        Services::SetUp();
        // The host's remoting serializer looks the elements of a structure
        // list up by type id, not through the list's vector helper; the two
        // NSX assignment structures, which the module describes without
        // listing them, are therefore added to the provider beside the
        // module's own entries.
        pyx::types::vector_t<pyx::types::serid_t> ids;
        objptr_t<pyx::IStructMetaInfoRegistry> listing;
        ASSERT_EQ(registry->QueryInterface(pyx::IStructMetaInfoRegistry::IID,
                                           reinterpret_cast<void**>(listing.Ref().get())),
                  pyx::sOK);
        ASSERT_EQ(listing->GetStructIds(ids), pyx::sOK);
        for (const pyx::types::serid_t id : ids)
            everything.Register(schema_test::ModuleDescriptor(id));
        everything.Register(schema_test::UnlistedDescriptor(0xa7e23182u));
        everything.Register(schema_test::UnlistedDescriptor(0xf92adc12u));
        // Served under the id that the base gave to the module's registry, and before the
        // serializer is created, so the serializer is built with the extended set of descriptions
        // available.
        locator.Serve(pyx::IMetaInfoProvider::IID,
                      static_cast<pyx::IMetaInfoProvider*>(&everything));

        ASSERT_EQ(pyx_host::remoting::CreateRemotingSerializer(&locator, serializer.Ref()),
                  pyx::sOK);
        // The connection is created from the same locator on the next line, so the serializer has
        // to be in place by then.
        locator.Serve(pyx::remoting::IRemotingSerializer::IID, serializer.get());
        ASSERT_EQ(pyx_host::remoting::LoopbackConnection::Create(
                      &locator, factory.get(), pyx::remoting::kOptionNullFlags, connection.Ref()),
                  pyx::sOK);
        compare = new pyx::StorageSerializer(&locator);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp stopped at a fatal check, so the connection may
        // still be null here.
        if (connection) {
            // Test bodies must drop their proxies before they end; one that is still held shows up
            // in this count.
            EXPECT_EQ(connection->LiveHandles(), 0u) << "every proxy was released";
            // The failed-send test has already shut the connection down, so this can be the second
            // call on the same connection.
            connection->Shutdown();
        }
        connection.reset();
        // Everything that holds the provider lets go of it before it goes.
        compare.reset();
        // Withdrawn before the reset on the next line, so the locator does not keep a pointer to a
        // serializer that may be gone.
        locator.Withdraw(pyx::remoting::IRemotingSerializer::IID);
        serializer.reset();
        // The provider is a member of this class and is destroyed before the locator, which
        // belongs to the base. Withdrawing it keeps the locator from outliving what it serves.
        locator.Withdraw(pyx::IMetaInfoProvider::IID);
    }

    template <class I> objptr_t<I> Connect(I* local)
    {
        objptr_t<pyx::IObject> proxy;
        // The cast to IObject starts from I*, where it is unambiguous. ProfileService itself
        // contains one IObject for each of its three interfaces and could not be converted
        // directly.
        EXPECT_EQ(connection->Connect(I::IID, static_cast<pyx::IObject*>(local), proxy.Ref()),
                  pyx::sOK);
        objptr_t<I> typed;
        // Detach and Attach move the one reference from the untyped pointer to the typed one. The
        // count does not change, so the proxy is released exactly once.
        typed.Attach(static_cast<I*>(proxy.Detach()));
        return typed;
    }
    // Keeps the low twelve bits, the part of the method word that selects the method, and drops
    // whatever the word carries above them.
    uint32_t LastMethodId() const { return connection->LastMethodWord() & 0xFFFu; }
    // Compares through the module's descriptor, so the fields it describes decide equality. It
    // needs the comparer made in SetUp.
    bool Same(const ProtectionPolicy& a, const ProtectionPolicy& b)
    {
        return compare->CompareStruct(schema_test::ModuleDescriptor<ProtectionPolicy>(), &a, &b) ==
               pyx::sOK;
    }

    testsupport::MetaInfoRegistry everything;
    objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    objptr_t<pyx_host::remoting::LoopbackConnection> connection;
    objptr_t<pyx::StorageSerializer> compare;
};

TEST_F(Remoting, ProtectionPolicyManager)
{
    ProfileService local;
    {
        // The inner block ends the proxy's life before the reference count is checked at the end
        // of the test.
        objptr_t<IProtectionPolicyManager> proxy = Connect<IProtectionPolicyManager>(&local);
        ASSERT_TRUE(proxy);
        // A proxy equal to the local object would make every later check pass without anything
        // being sent.
        EXPECT_NE(static_cast<void*>(proxy.get()),
                  static_cast<void*>(static_cast<IProtectionPolicyManager*>(&local)));

        // In: the service gets the policy, the caller's stays as it was.
        const ProtectionPolicy sent = schema_test::SamplePolicy();
        EXPECT_EQ(proxy->SetProtectionPolicy(sent), 1);
        EXPECT_EQ(LastMethodId(), 0u);
        EXPECT_TRUE(Same(local.received, sent));

        // In/out: the service sees the caller's value and fills it.
        ProtectionPolicy policy;
        // The two tenants differ, so each direction is checked by itself: the service must see
        // "before" and the caller must end up with "after".
        policy.tenantId = S16(u"before");
        local.stored.tenantId = S16(u"after");
        EXPECT_EQ(proxy->GetProtectionPolicy(policy), 2);
        EXPECT_EQ(LastMethodId(), 1u);
        EXPECT_TRUE(local.tenantOnEntry == S16(u"before"));
        EXPECT_TRUE(Same(policy, local.stored));
    }
    // The whole list is compared, so a call that arrived twice or in another order would fail too.
    const std::vector<std::string> expected = {"SetProtectionPolicy", "GetProtectionPolicy"};
    EXPECT_EQ(local.calls, expected);
    EXPECT_EQ(local.Refs(), 1u);
}

TEST_F(Remoting, TenantsProtectionPolicyManager)
{
    ProfileService local;
    {
        objptr_t<ITenantsProtectionPolicyManager> proxy =
            Connect<ITenantsProtectionPolicyManager>(&local);
        ASSERT_TRUE(proxy);
        const ProtectionPolicy sent = schema_test::SamplePolicy();
        EXPECT_EQ(proxy->SetTenantProtectionPolicy(S16(u"tenant-1"), sent), 3);
        // Method ids are counted within each interface, so this is 0 again although the other
        // policy interface also has a method 0.
        EXPECT_EQ(LastMethodId(), 0u);
        EXPECT_TRUE(local.tenant == S16(u"tenant-1"));
        EXPECT_TRUE(Same(local.received, sent));

        ProtectionPolicy policy;
        // Three different tenant names are in play. If "mine" and "tenant-2" were equal, swapping
        // the argument with the field of the structure would go unnoticed.
        policy.tenantId = S16(u"mine");
        EXPECT_EQ(proxy->GetTenantProtectionPolicy(S16(u"tenant-2"), policy), 4);
        EXPECT_EQ(LastMethodId(), 1u);
        // The earlier call left "tenant-1" in this record, so a second call that failed to deliver
        // its argument would be caught.
        EXPECT_TRUE(local.tenant == S16(u"tenant-2"));
        EXPECT_TRUE(local.tenantOnEntry == S16(u"mine"));
        EXPECT_TRUE(Same(policy, local.stored));
    }
    EXPECT_EQ(local.Refs(), 1u);
}

TEST_F(Remoting, ProfileProvider)
{
    ProfileService local;
    {
        objptr_t<IProfileProvider> proxy = Connect<IProfileProvider>(&local);
        ASSERT_TRUE(proxy);

        ProfileSettings settings;
        settings.protectionSettings.scanLevel = av_scan_level::High;
        EXPECT_EQ(proxy->GetProfileSettings(S8("second"), settings), 5);
        EXPECT_EQ(LastMethodId(), 0u);
        EXPECT_TRUE(local.id == S8("second"));
        // High arrives as 2, the numeric value of the level the caller set, before the service
        // replaced the settings.
        EXPECT_EQ(local.levelOnEntry, 2u);
        // Kept as a full Profile, then narrowed to its ProfileSettings base for the comparison,
        // because the interface carries only that part.
        const Profile expected = schema_test::SampleProfile();
        EXPECT_EQ(compare->CompareStruct(schema_test::ModuleDescriptor<ProfileSettings>(),
                                         &settings, static_cast<const ProfileSettings*>(&expected)),
                  pyx::sOK);

        string16_t name = S16(u"old name");
        EXPECT_EQ(proxy->GetProfileDisplayName(S8("MainProfile"), name), 0);
        EXPECT_EQ(LastMethodId(), 1u);
        EXPECT_TRUE(local.nameOnEntry == S16(u"old name"));
        EXPECT_TRUE(name == S16(u"Servers"));

        // The answer is the result code alone, failures included.
        EXPECT_EQ(proxy->QueryProfile(S8("MainProfile")), pyx::sOK);
        EXPECT_EQ(LastMethodId(), 2u);
        // The id is different from the one before, so the record checked on the next line cannot
        // be left over from the successful query.
        EXPECT_EQ(proxy->QueryProfile(S8("nope")), pyx::eNotFound);
        EXPECT_TRUE(local.id == S8("nope"));
    }
    EXPECT_EQ(local.Refs(), 1u);
}

TEST_F(Remoting, AFailedSendReturnsTheEnginesCodeAndKeepsTheArguments)
{
    ProfileService local;
    objptr_t<IProfileProvider> proxy = Connect<IProfileProvider>(&local);
    ASSERT_TRUE(proxy);
    // The other side goes away: the request cannot be delivered.
    connection->Shutdown();

    string16_t name = S16(u"kept");
    // The proxy is still alive but its connection is shut down. The call has to come back with a
    // failure instead of blocking or reporting success.
    const result_t failed = proxy->GetProfileDisplayName(S8("MainProfile"), name);
    EXPECT_TRUE(PYX_FAILED(failed)) << std::hex << failed;
    // An in/out argument may be replaced only by a reply that arrived, so the caller still has its
    // own value.
    EXPECT_TRUE(name == S16(u"kept"));
    ProfileSettings settings;
    // Set to true first, so that settings cleared or overwritten with false by the failed call
    // would be noticed below.
    settings.fileFilter.isCaseSensitive = true;
    EXPECT_TRUE(PYX_FAILED(proxy->GetProfileSettings(S8("MainProfile"), settings)));
    EXPECT_TRUE(settings.fileFilter.isCaseSensitive);
    EXPECT_TRUE(local.calls.empty());
    // Proxy and service share one scope in this test, so the proxy has to be released by hand
    // before the count is read.
    proxy.reset();
    EXPECT_EQ(local.Refs(), 1u);
}

TEST_F(Remoting, TheSpecialMethodAnswersTheRemoteQueryInterface)
{
    ProfileService local;
    {
        objptr_t<IProtectionPolicyManager> proxy = Connect<IProtectionPolicyManager>(&local);
        ASSERT_TRUE(proxy);
        // Another interface of the same object: asked of the other side
        // under method id 1000, answered with a proxy of its own.
        objptr_t<IProfileProvider> provider;
        // The proxy was made for IProtectionPolicyManager and is asked for IProfileProvider.
        ASSERT_EQ(proxy->QueryInterface(IProfileProvider::IID,
                                        reinterpret_cast<void**>(provider.Ref().get())),
                  pyx::sOK);
        // The last method word proves that the question travelled over the connection and was not
        // answered by the proxy alone.
        EXPECT_EQ(LastMethodId(), 1000u);
        ASSERT_TRUE(provider);
        string16_t name;
        // Calling through the new proxy shows that it is usable and leads to an object that knows
        // the profile name.
        EXPECT_EQ(provider->GetProfileDisplayName(S8("MainProfile"), name), 0);
        EXPECT_TRUE(name == S16(u"Servers"));
    }
    // Both proxies ended with the block, so the references taken for either interface must be
    // back.
    EXPECT_EQ(local.Refs(), 1u);
}

} // namespace
