// The proxy/stub factory of vzm_policy_schema and its proxies and stubs,
// driven through the loopback connection: every method of the three
// interfaces, argument directions, dispatch on the method id and the remote
// interface query.
#include "schema_modules.h"
#include <testsupport/policy_samples.h>

#include <vzm_policy/idefault_vzm_policy_provider.h>
#include <vzm_policy/inmr_settings_converter.h>
#include <vzm_policy/ivzm_policy_converter.h>

#include <pyx_host/remoting_loopback.h>

#include <testsupport/schema_remoting.h>

#include <pyx/refcount.h>
#include <pyx/remoting.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pyx::objptr_t;
using pyx::result_t;
using pyx::types::string16_t;
using pyx::types::vector_t;
using pyx_host::remoting::LoopbackConnection;
using vzm::IDefaultVzmPolicyProvider;
using vzm::INmrSettingsConverter;
using vzm::IVzmPolicyConverter;
using vzm::VzmPolicy;
using Messages = vector_t<string16_t>;

// Written as literals so that the expected list does not follow a changed IID constant. The order
// counts too, because the ids are compared position by position.
constexpr pyx::iid_t kInterfaces[] = {0x2171e171u, 0x58027b33u, 0x448b0f10u};

// The policy module's three interfaces on one stack object; each method
// records its index and leaves a mark in its in/out arguments.
class PolicyModule final : public IDefaultVzmPolicyProvider,
                           public IVzmPolicyConverter,
                           public INmrSettingsConverter
{
public:
    // Counting never deletes the object, which is a member of the fixture. The count is there for
    // TearDown(), which expects it to be back at 1.
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        // Id 0 gets the same pointer as the provider interface. The casts matter: the three bases
        // are separate subobjects with their own addresses, and a void pointer to the wrong one
        // would call the wrong methods.
        if (iid == 0 || iid == IDefaultVzmPolicyProvider::IID)
            *out = static_cast<IDefaultVzmPolicyProvider*>(this);
        else if (iid == IVzmPolicyConverter::IID)
            *out = static_cast<IVzmPolicyConverter*>(this);
        else if (iid == INmrSettingsConverter::IID)
            *out = static_cast<INmrSettingsConverter*>(this);
        else {
            *out = nullptr;
            // A refused query clears the output and takes no reference, so the caller has nothing
            // to release.
            return pyx::eInterfaceNotSupported;
        }
        // The reference belongs to the caller, who has to release the pointer it was given.
        AddRef();
        return pyx::sOK;
    }

    // IDefaultVzmPolicyProvider: method N sets version 100 + N, answers N.
    result_t GetDefaultPolicyForGui(VzmPolicy& policy) override { return Mark(0, policy); }
    result_t GetDefaultPolicyForSvm(VzmPolicy& policy) override { return Mark(1, policy); }
    result_t GetBaseDefaultPolicyForGui(VzmPolicy& policy) override { return Mark(2, policy); }
    result_t GetBaseDefaultPolicyForSvm(VzmPolicy& policy) override { return Mark(3, policy); }

    // IVzmPolicyConverter: method N sets version 200 + N; the message forms
    // append one message.
    result_t UpgradePolicy(VzmPolicy& policy) override { return Mark(0, policy, 200); }
    result_t UpgradePolicyWithMessages(VzmPolicy& policy, Messages& messages) override
    {
        // Recorded before the new message is appended, so received shows what arrived: one message
        // in the test, while the caller gets two back.
        received = messages;
        messages.push_back(u"Действие исправлено");
        return Mark(1, policy, 200);
    }
    result_t SetCurrentVersion(VzmPolicy& policy) override { return Mark(2, policy, 200); }
    result_t SetCurrentVersionWithMessages(VzmPolicy& policy, Messages& messages) override
    {
        // Adds no message, so the caller's list must return with the length it was sent with.
        received = messages;
        return Mark(3, policy, 200);
    }

    // INmrSettingsConverter
    result_t BuildNmrPolicySettings(const vzm::NmrSwitchSettings_5_0& switches,
                                    const vzm::AcceptedNmrAgreementsInfo& agreements,
                                    vzm::NmrPolicySettings& settings) override
    {
        last = 0;
        settings.agreementsInfo = agreements;
        // Makes the switches present whatever state the settings arrived in.
        settings.settings_5_0.set(switches);
        return 0;
    }
    result_t ExtractNmrSwitchSettings(const vzm::NmrPolicySettings& settings,
                                      vzm::NmrSwitchSettings_5_0& switches,
                                      vzm::nmr_settings_compatibility::Enum& compatibility) override
    {
        last = 1;
        // Must be saved before it is overwritten below; otherwise the test could not tell whether
        // the caller's value was sent at all.
        compatibilityIn = compatibility;
        // Without switches in the settings the argument is left as it arrived, which the test with
        // absent switches depends on.
        if (settings.settings_5_0.has_value())
            switches = settings.settings_5_0.get();
        // The number of agreements stands in for a verdict, so the answer depends on the settings
        // that were sent: two agreements give 2, none gives 0.
        compatibility = static_cast<vzm::nmr_settings_compatibility::Enum>(
            settings.agreementsInfo.acceptedAgreements.size());
        return 1;
    }

    uint32_t Refs() const { return m_refs.Value(); }

    int last = -1;
    uint32_t seenVersion = 0;
    Messages received;
    uint32_t compatibilityIn = 0;

private:
    // The base separates the two policy interfaces, whose method indexes are both 0 to 3. Index 3
    // leaves version 103 when called through the provider and 203 through the converter. The
    // incoming version is noted first, because the next statement replaces it.
    result_t Mark(int index, VzmPolicy& policy, uint32_t base = 100)
    {
        last = index;
        seenVersion = policy.version;
        policy.version = base + static_cast<uint32_t>(index);
        return index;
    }

    pyx::detail::RefCount m_refs;
};

class PolicyRemoting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The descriptors are registered before the loopback is opened, so the registry is already
        // filled when the first call has a policy to serialize.
        ASSERT_TRUE(policy_test::RegisterModules(loopback.services.registry));
        ASSERT_EQ(loopback.Open(policy_test::PolicySchema(),
                                policy_test::kPolicyProxyStubFactoryClassId, 0),
                  pyx::sOK);
        // A borrowed pointer that must not be used after loopback.Close(). A test that closes the
        // loopback itself has to set it to null.
        connection = loopback.connection.get();
    }
    void TearDown() override
    {
        // The smart pointers of a test body are gone by now, so a handle still alive means that a
        // proxy was not released. The pointer is null when SetUp() failed early or the test has
        // closed the connection.
        if (connection) {
            EXPECT_EQ(connection->LiveHandles(), 0u);
        }
        loopback.Close();
        // Checked after Close(), since stubs that go with the connection may hold references to
        // the object until then.
        EXPECT_EQ(local.Refs(), 1u);
    }

    // The cast picks the subobject of the requested interface. ASSERT macros cannot be used in a
    // function that returns a value, so a failure is only recorded here and the callers assert on
    // the result again.
    template <class I> objptr_t<I> Connect()
    {
        objptr_t<I> remote = loopback.Connect<I>(static_cast<I*>(&local));
        EXPECT_TRUE(remote);
        return remote;
    }

    // Returns a copy, so that the bytes of one call can be compared with those of a later one.
    std::vector<unsigned char> LastRequest() const
    {
        const auto sent = connection->LastRequest();
        return std::vector<unsigned char>(sent.begin(), sent.end());
    }
    std::string LastTrace() const { return loopback.services.tracer.LastText(); }

    testsupport::SchemaLoopback loopback;
    LoopbackConnection* connection = nullptr;
    // Declared after loopback and therefore destroyed before it. This is why TearDown() closes the
    // loopback while the object still exists.
    PolicyModule local;
};

TEST_F(PolicyRemoting, FactoryServesExactlyTheThreeInterfacesInMapOrder)
{
    objptr_t<pyx::IPSFactoryRegistry2> registry;
    ASSERT_EQ(loopback.factory->QueryInterface(pyx::IPSFactoryRegistry2::IID, registry.Ref()),
              pyx::sOK);
    vector_t<uint32_t> ids;
    ASSERT_EQ(registry->GetInterfaceIds(ids), pyx::sOK);
    // Compared as whole vectors, so an extra id, a missing one or another order fails.
    EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()),
              std::vector<uint32_t>(std::begin(kInterfaces), std::end(kInterfaces)));
    for (const pyx::iid_t iid : kInterfaces) {
        SCOPED_TRACE(iid);
        objptr_t<pyx::IPSFactory> single;
        EXPECT_EQ(registry->GetFactory(iid, single.Ref()), pyx::sOK);
        EXPECT_TRUE(single);
    }
    objptr_t<pyx::IPSFactory> none;
    // An id outside the map is refused by the registry here and by Connect() further down with the
    // same code.
    EXPECT_EQ(registry->GetFactory(0x7BD7A217u, none.Ref()), pyx::eNotFound);
    EXPECT_EQ(registry->Reserved3(), pyx::eNotSupported);

    objptr_t<pyx::detail::IProxyStubFactoryExplorer> explorer;
    ASSERT_EQ(loopback.factory->QueryInterface(pyx::detail::IProxyStubFactoryExplorer::IID,
                                               explorer.Ref()),
              pyx::sOK);
    // A second way to the same list: the records must name the same ids in the same order.
    vector_t<pyx::detail::ProxyStubFactoryRecord> records;
    ASSERT_EQ(explorer->EnumerateFactories(records), pyx::sOK);
    ASSERT_EQ(records.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(records[i].iid, kInterfaces[i]);

    // An interface outside the map, and a context of the wrong kind.
    pyx::IObject* proxy = reinterpret_cast<pyx::IObject*>(0x1);
    EXPECT_EQ(
        connection->Connect(0x7BD7A217u, static_cast<IDefaultVzmPolicyProvider*>(&local), &proxy),
        pyx::eNotFound);
    // The pointer was preset to a dummy address that must not be dereferenced; finding null shows
    // that a failed Connect() clears its output.
    EXPECT_EQ(proxy, nullptr);
    const pyx::remoting::ProxyStubContext context{};
    // The interface id used with this reference is one the factory serves, so the refusals below
    // come from the second field and not from the id.
    const pyx::remoting::ProxyStubContextRef wrong{&context, 0x12345678u};
    pyx::IObject* out = nullptr;
    EXPECT_EQ(loopback.factory->CreateProxy(IVzmPolicyConverter::IID, wrong, 1, &out),
              pyx::eInvalidVersion);
    EXPECT_EQ(loopback.factory->CreateStub(IVzmPolicyConverter::IID, wrong,
                                           static_cast<IVzmPolicyConverter*>(&local), &out),
              pyx::eInvalidVersion);
}

// A filled policy without the two kinds of list elements that no registry
// lists (see the next test).
VzmPolicy ListedOnlyPolicy()
{
    VzmPolicy policy;
    policy_samples::FillPolicy(policy);
    // The rest of the sample stays filled, so most members are still exercised. If only the next
    // test fails, the cause lies with these lists.
    policy.netFilterSettings.excludeSettings.excludesList.clear();
    // Taken by reference, because clearing the items of a copy would leave the policy unchanged.
    for (auto& infrastructure :
         policy.protectionPolicy.profileAssignments.profilesAssignedToInfrastructures)
        infrastructure.nsxProfileAssignments.items.clear();
    return policy;
}

TEST_F(PolicyRemoting, DefaultProviderMethodsReachTheirIndexAndReturnThePolicy)
{
    using Call = result_t (*)(IDefaultVzmPolicyProvider*, VzmPolicy&);
    // Lambdas without captures convert to plain function pointers, so the methods can be called by
    // number. Their order has to be that of the interface, as the position is compared with the
    // index that arrives.
    const Call methods[] = {
        [](IDefaultVzmPolicyProvider* p, VzmPolicy& v) { return p->GetDefaultPolicyForGui(v); },
        [](IDefaultVzmPolicyProvider* p, VzmPolicy& v) { return p->GetDefaultPolicyForSvm(v); },
        [](IDefaultVzmPolicyProvider* p, VzmPolicy& v) { return p->GetBaseDefaultPolicyForGui(v); },
        [](IDefaultVzmPolicyProvider* p, VzmPolicy& v) { return p->GetBaseDefaultPolicyForSvm(v); },
    };
    objptr_t<IDefaultVzmPolicyProvider> remote = Connect<IDefaultVzmPolicyProvider>();
    ASSERT_TRUE(remote);
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        VzmPolicy policy = ListedOnlyPolicy();
        // The policy goes both ways and is overwritten by the call, so the original is kept for
        // the comparison.
        const VzmPolicy sent = policy;
        EXPECT_EQ(methods[index](remote.get(), policy), index) << LastTrace();
        EXPECT_EQ(local.last, index);
        EXPECT_EQ(local.seenVersion, 8u) << "the policy was sent";
        // The whole method word is compared, so for these calls no bits are set above the index.
        EXPECT_EQ(connection->LastMethodWord(), static_cast<uint32_t>(index));
        EXPECT_EQ(policy.version, 100u + index) << "and came back";
        // The version is the one member the called object changes. For index 2 it comes back as
        // 102 and is set to 8 again, after which both policies must be equal.
        policy.version = sent.version;
        EXPECT_TRUE(policy_samples::Same(policy, sent)) << "every member made the trip";
    }
}

// Network-filter exclusion entries and NSX assignment items are listed by no
// registry: they are reached only through the vector helpers of their lists,
// so the remoting serializer must take the element descriptor from the field.
TEST_F(PolicyRemoting, WholePolicyWithEveryListTravels)
{
    objptr_t<IDefaultVzmPolicyProvider> remote = Connect<IDefaultVzmPolicyProvider>();
    ASSERT_TRUE(remote);
    VzmPolicy policy;
    policy_samples::FillPolicy(policy);
    const VzmPolicy sent = policy;
    const result_t answer = remote->GetDefaultPolicyForSvm(policy);
    // Stops here on failure, since comparing a policy that did not make the trip would only add
    // noise. The 1 is the index of the method and not an error.
    ASSERT_EQ(answer, 1) << LastTrace();
    EXPECT_EQ(policy.version, 101u);
    policy.version = sent.version;
    EXPECT_TRUE(policy_samples::Same(policy, sent));
}

TEST_F(PolicyRemoting, ConverterSendsTheMessagesOnlyWithTheMessageForms)
{
    objptr_t<IVzmPolicyConverter> remote = Connect<IVzmPolicyConverter>();
    ASSERT_TRUE(remote);
    VzmPolicy policy;
    policy.version = 4;

    EXPECT_EQ(remote->UpgradePolicy(policy), 0);
    EXPECT_EQ(policy.version, 200u);
    const std::vector<unsigned char> policyOnly = LastRequest();

    // Set back to 4 because the previous call left 200. The two requests can be equal byte for
    // byte only if the policies sent are equal.
    policy.version = 4;
    EXPECT_EQ(remote->SetCurrentVersion(policy), 2);
    EXPECT_EQ(policy.version, 202u);
    EXPECT_EQ(LastRequest(), policyOnly) << "methods 0 and 2 send the same: the policy alone";

    policy.version = 4;
    Messages messages;
    messages.push_back(u"первое");
    EXPECT_EQ(remote->UpgradePolicyWithMessages(policy, messages), 1);
    EXPECT_EQ(connection->LastMethodWord(), 1u);
    const std::vector<unsigned char> withMessages = LastRequest();
    // Has to hold before the comparison below, which reads as many bytes from withMessages as
    // policyOnly contains.
    ASSERT_GT(withMessages.size(), policyOnly.size());
    EXPECT_TRUE(std::equal(policyOnly.begin(), policyOnly.end(), withMessages.begin()))
        << "the policy first, then the message list";
    ASSERT_EQ(local.received.size(), 1u);
    EXPECT_EQ(local.received[0], string16_t(u"первое"));
    // One message was sent and two came back. The returned list replaces the caller's; appending
    // to it would have left three.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], string16_t(u"Действие исправлено"));
    EXPECT_EQ(policy.version, 201u);

    EXPECT_EQ(remote->SetCurrentVersionWithMessages(policy, messages), 3);
    EXPECT_EQ(connection->LastMethodWord(), 3u);
    // Both messages from the call before are sent again, and as this method adds none, the list
    // stays at two.
    EXPECT_EQ(local.received.size(), 2u);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(policy.version, 203u);
}

TEST_F(PolicyRemoting, NmrConverterPassesStructuresAndTheCompatibility)
{
    objptr_t<INmrSettingsConverter> remote = Connect<INmrSettingsConverter>();
    ASSERT_TRUE(remote);

    vzm::AcceptedNmrAgreementsInfo agreements;
    agreements.acceptedIn = policy_samples::SampleProductInfo();
    agreements.acceptedAgreements.push_back("nmr-basic-2019");
    agreements.acceptedAgreements.push_back("nmr-local");
    vzm::NmrPolicySettings settings;
    EXPECT_EQ(remote->BuildNmrPolicySettings({true, false, true}, agreements, settings), 0);
    EXPECT_EQ(local.last, 0);
    ASSERT_TRUE(settings.settings_5_0.has_value());
    EXPECT_TRUE(policy_samples::Same(settings.settings_5_0.get(), {true, false, true}));
    EXPECT_TRUE(policy_samples::Same(settings.agreementsInfo, agreements));

    vzm::NmrSwitchSettings_5_0 switches;
    // The 7 differs from the answer 2, which comes from the two agreements, so one call shows both
    // directions.
    auto compatibility = static_cast<vzm::nmr_settings_compatibility::Enum>(7);
    EXPECT_EQ(remote->ExtractNmrSwitchSettings(settings, switches, compatibility), 1);
    EXPECT_EQ(local.last, 1);
    EXPECT_EQ(local.compatibilityIn, 7u) << "the compatibility is sent";
    EXPECT_EQ(static_cast<uint32_t>(compatibility), 2u) << "and comes back";
    EXPECT_TRUE(policy_samples::Same(switches, {true, false, true}));

    // Absent switches travel as absent.
    vzm::NmrPolicySettings withoutSwitches;
    vzm::NmrSwitchSettings_5_0 untouched{false, true, false};
    EXPECT_EQ(remote->ExtractNmrSwitchSettings(withoutSwitches, untouched, compatibility), 1);
    EXPECT_TRUE(policy_samples::Same(untouched, {false, true, false}));
    // The variable still held 2 from the call before, so the 0 for settings without agreements was
    // really written.
    EXPECT_EQ(static_cast<uint32_t>(compatibility), 0u);
}

// The stub side, driven with the connection's own request bytes.
TEST_F(PolicyRemoting, StubDispatchesOnTheLowTwelveBitsAndRefusesUnknownIds)
{
    objptr_t<INmrSettingsConverter> remote = Connect<INmrSettingsConverter>();
    ASSERT_TRUE(remote);
    vzm::NmrPolicySettings settings;
    settings.settings_5_0.set({true, true, true});
    vzm::NmrSwitchSettings_5_0 switches;
    auto compatibility = static_cast<vzm::nmr_settings_compatibility::Enum>(0);
    ASSERT_EQ(remote->ExtractNmrSwitchSettings(settings, switches, compatibility), 1);
    // These bytes are a valid request for method 1. Sending them again under other method words
    // varies the dispatch and nothing else.
    const auto request = connection->LastRequest();
    // Drops the proxy, so that the stub marshalled by hand below is the one this test works with.
    remote.reset();

    const uint64_t handle =
        loopback.Marshal(INmrSettingsConverter::IID, static_cast<INmrSettingsConverter*>(&local));
    ASSERT_NE(handle, 0u);
    // Returns the outcome of the dispatch, not the method's own answer: ExtractNmrSwitchSettings
    // answers 1, yet a successful send is sOK.
    const auto send = [&](uint32_t methodWord) {
        vector_t<unsigned char> reply;
        return loopback.Send(handle, methodWord, request, reply);
    };
    local.last = -1;
    // 0x7001 with the upper bits masked off is 1, the index of ExtractNmrSwitchSettings.
    EXPECT_EQ(send(0x7000u | 1u), pyx::sOK);
    EXPECT_EQ(local.last, 1) << "bits above the low twelve do not count";

    local.last = -1;
    // The ids sit at the edges: 2 and 3 follow the interface's two methods, 999 and 1001 surround
    // the 1000 of the remote interface query, 0x0FFF is the largest twelve-bit value, and 0x1002
    // masks down to the unknown 2.
    for (const uint32_t unknown : {2u, 3u, 999u, 1001u, 0x0FFFu, 0x1002u}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(send(unknown), pyx::eMethodNotFound);
    }
    // Still the preset value, so none of the refused ids reached the object.
    EXPECT_EQ(local.last, -1);
    loopback.Close(); // the stub made by hand goes with the connection
    // Makes TearDown() skip its handle check, which would go through a pointer that is no longer
    // valid. TearDown() calls Close() a second time, so Close() has to accept that.
    connection = nullptr;
}

TEST_F(PolicyRemoting, RemoteQueryServesTheObjectsOtherInterfaces)
{
    objptr_t<INmrSettingsConverter> remote = Connect<INmrSettingsConverter>();
    ASSERT_TRUE(remote);
    IVzmPolicyConverter* converter = nullptr;
    ASSERT_EQ(
        remote->QueryInterface(IVzmPolicyConverter::IID, reinterpret_cast<void**>(&converter)),
        pyx::sOK);
    // The query went over the connection as method 1000, so it was put to the remote object and
    // not settled in the proxy.
    EXPECT_EQ(connection->LastMethodWord() & 0xFFFu, 1000u);
    ASSERT_NE(converter, nullptr);
    VzmPolicy policy;
    // Calling through the new pointer shows that it leads to the converter: index 2 gives version
    // 202, a mark the settings converter does not leave.
    EXPECT_EQ(converter->SetCurrentVersion(policy), 2);
    EXPECT_EQ(policy.version, 202u);
    // The raw pointer owns a reference that no smart pointer releases. Without this line
    // TearDown() would find a live handle.
    converter->Release();
}

} // namespace
