/*
 * Checks that a certificate holder put into creation parameters comes out sharing the same chain,
 * and that parameters without a certificate give an empty holder. Both tests run in a fixture that
 * first sets up the environment service and the base services; the second test also looks up the
 * message that the empty holder leaves in the trace.
 */
#include "certificateviews/certificatelogiccreationparameters.h"

#include "framework/tests/service_host_fixture.h"
#include "tests/certificate_test_support.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using framework::ui::CreationParameters;
using services::CertificateHolder;
using services::CertificateLogicCreationParameters;

class CertificateLogicCreationParametersTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so the environment is there for
    // the whole life of `base`.
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
};

TEST_F(CertificateLogicCreationParametersTest, CarryTheHolderTheyAreMadeWith)
{
    boost::shared_ptr<CreationParameters> parameters;
    X509* leaf = nullptr;
    std::vector<uint8_t> thumbprint;
    {
        // This holder dies with the block while `leaf` stays a raw pointer, so the comparisons
        // further down depend on the parameters sharing ownership of the chain.
        const CertificateHolder holder(certtest::MakeChain({"leaf", "intermediate"}));
        leaf = holder.GetCertificate();
        const auto digest = holder.GetThumbprint();
        thumbprint.assign(digest.begin(), digest.end());
        parameters = services::MakeCertificateLogicCreationParameters(holder);
    }
    // The parameters keep the chain alive; what comes out shares it.
    const CertificateHolder taken = services::GetCertificateHolder(parameters);
    // Without this check a null `leaf` would let the next comparison pass for an empty holder.
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(taken.GetCertificate(), leaf);
    EXPECT_EQ(sk_X509_num(taken.GetChain()->certificates), 2);
    const auto digest = taken.GetThumbprint();
    EXPECT_EQ(std::vector<uint8_t>(digest.begin(), digest.end()), thumbprint);
    EXPECT_EQ(thumbprint.size(), 20u);

    // The base part is a default one, which windows fill as usual.
    EXPECT_TRUE(parameters->m_context.isEmpty());
    EXPECT_TRUE(parameters->m_properties.isEmpty());
    EXPECT_TRUE(parameters->m_extraProperties.isEmpty());
    EXPECT_FALSE(parameters->GetProfile());
    EXPECT_FALSE(parameters->m_isInitialCreation);

    // A copy of the parameters shares the same chain too.
    const auto copy = boost::make_shared<CertificateLogicCreationParameters>(
        static_cast<const CertificateLogicCreationParameters&>(*parameters));
    parameters.reset();
    EXPECT_EQ(services::GetCertificateHolder(copy).GetCertificate(), leaf);
}

TEST_F(CertificateLogicCreationParametersTest, AnythingElseGivesAnEmptyHolder)
{
    const struct
    {
        const char* what;
        boost::shared_ptr<CreationParameters> parameters;
    } cases[] = {
        {"plain parameters", boost::make_shared<CreationParameters>()},
        {"no parameters", nullptr},
        {"parameters made without a certificate",
         boost::make_shared<CertificateLogicCreationParameters>()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the recorded traces in each round makes the message found below belong to the
        // current case.
        base.Clear();
        const CertificateHolder holder = services::GetCertificateHolder(c.parameters);
        EXPECT_EQ(holder.GetCertificate(), nullptr);
        EXPECT_EQ(holder.GetChain(), nullptr);
        EXPECT_TRUE(holder.GetThumbprint().empty());
        EXPECT_TRUE(holder.GetCommonName().empty());
        const auto traced =
            base.Find("UI\tFailed to get INTERNET_CERTIFICATE_INFO from internet request...");
        // The assertion ends the test unless there is exactly one match, so the next line never
        // indexes an empty result.
        ASSERT_EQ(traced.size(), 1u);
        EXPECT_EQ(traced[0].level, 300u);
    }
}

} // namespace
