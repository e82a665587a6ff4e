// The default policy and the policy converter reached through
// vzm_policy_schema's proxies and stubs over the loopback connection: the
// same results and lines as the direct calls.
#include "converter_fixture.h"

#include <testsupport/policy_samples.h>
#include <testsupport/schema_remoting.h>

namespace {

using namespace vzm_policy_test;

// Adds a loopback connection on top of the converter fixture, so one test can call the same
// objects directly and through proxies and compare the outcome.
class PolicyThroughRemoting : public ConverterTest
{
protected:
    void SetUp() override
    {
        ConverterTest::SetUp();
        // The schemas have to be in the loopback's registry before the connection is opened and
        // interfaces are passed through it.
        ASSERT_EQ("",
                  testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, loopback.services.registry));
        ASSERT_EQ(loopback.Open(testsupport::SchemaModule::Get(std::string(VZM_PLUGIN_DIR) +
                                                               "/vzm_policy_schema.so"),
                                0x5A0105ADu, 0),
                  pyx::sOK);
    }
    void TearDown() override
    {
        // Closed first, in reverse of SetUp, so the connection is gone before the base fixture
        // takes down the services behind it.
        loopback.Close();
        ConverterTest::TearDown();
    }

    testsupport::SchemaLoopback loopback;
};

TEST_F(PolicyThroughRemoting, GivesTheSameDefaultsAndConversions)
{
    pyx::objptr_t<vzm::IDefaultVzmPolicyProvider> provider;
    ASSERT_EQ(serviceLocator.GetInterface(vzm::IDefaultVzmPolicyProvider::IID, 0, provider.Ref()),
              pyx::sOK);
    // Both proxies stand in front of the very objects that are called directly, so a difference
    // can only come from the transport.
    auto remoteProvider = loopback.Connect<vzm::IDefaultVzmPolicyProvider>(provider.get());
    auto remoteConverter = loopback.Connect<vzm::IVzmPolicyConverter>(Converter());
    ASSERT_TRUE(remoteProvider && remoteConverter);

    vzm::VzmPolicy direct, remote;
    ASSERT_EQ(provider->GetDefaultPolicyForGui(direct), pyx::sOK);
    ASSERT_EQ(remoteProvider->GetDefaultPolicyForGui(remote), pyx::sOK);
    EXPECT_TRUE(policy_samples::Same(direct, remote));

    // A version-0 policy with corrections in every step.
    vzm::VzmPolicy stored;
    // A wildcard path makes the folder path step act as well, besides the corrections a version 0
    // policy needs.
    stored.protectionPolicy.profiles.mainProfile.fileFilter.paths.push_back(
        vzm::profile_store::FileFilterPath{true, U16("C:\\Logs\\*.log")});
    // Copied before the direct call, which changes stored itself; otherwise the proxy would
    // receive a policy that is already converted.
    vzm::VzmPolicy viaProxy = stored;
    pyx::types::vector_t<pyx::types::string16_t> directLines, remoteLines;
    // The list travels both ways: the existing entry must reach the converter's side and come back
    // in front of the new lines.
    remoteLines.push_back(U16("earlier"));
    directLines.push_back(U16("earlier"));
    ASSERT_EQ(Converter()->UpgradePolicyWithMessages(stored, directLines), pyx::sOK);
    ASSERT_EQ(remoteConverter->UpgradePolicyWithMessages(viaProxy, remoteLines), pyx::sOK);
    EXPECT_TRUE(policy_samples::Same(stored, viaProxy));
    EXPECT_EQ(Narrow(remoteLines), Narrow(directLines));
    // Keeps the comparison above from passing on two nearly empty lists: besides "earlier" there
    // must be at least five correction lines.
    EXPECT_GT(directLines.size(), 5u);

    // Refusals travel as their codes.
    vzm::VzmPolicy unknown;
    // Version 6 is one the converter refuses. The proxy must hand back the same error code and
    // leave the caller's policy as it was.
    unknown.version = 6;
    EXPECT_EQ(remoteConverter->UpgradePolicy(unknown), pyx::eInvalidVersion);
    EXPECT_EQ(remoteConverter->SetCurrentVersion(unknown), pyx::eInvalidVersion);
    EXPECT_EQ(unknown.version, 6u);
    // Reuses the default policy fetched through the proxy earlier; the six product names show that
    // saving returns the changed policy over the connection and not just the result code.
    remote.version = 8;
    EXPECT_EQ(remoteConverter->SetCurrentVersion(remote), pyx::sOK);
    EXPECT_EQ(remote.productInfo.productName.size(), 6u);
}

} // namespace
