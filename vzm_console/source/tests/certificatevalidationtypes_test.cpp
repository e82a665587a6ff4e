/*
 * Checks three conversions with fixed tables and one holder type. An OpenSSL verify error becomes
 * a bit of a chain status, and a chain status becomes a set of faults; the two steps are tested
 * apart, with the same bit values in both tables. The holder tests wrap generated chains and
 * compare thumbprint and common name with what the openssl command prints for the same
 * certificate. The last test pins ids, names, flags, sizes and offsets of the serialization
 * descriptors to the structures they describe.
 */
#include "certificatevalidationtypes.h"

#include "framework/tests/service_host_fixture.h"
#include "tests/certificate_test_support.h"
#include <testsupport/host_fakes.h>

#include <gtest/gtest.h>

#include <pyx/serializable_vector.h>

#include <cctype>
#include <cstddef>

#include <openssl/x509_vfy.h>

namespace {

using services::CertificateHolder;
using services::CertificateValidateResults;
using services::detail::ChainStatusFromVerifyError;
using services::detail::FaultsFromChainStatus;
using R = services::CertificateValidateResult;

// Each status bit is first converted alone, then all of them together, so a bit that yields an
// extra fault, or two bits that share one, show up as a wrong set.
TEST(ChainStatusFaults, EveryBitGivesItsFault)
{
    const struct
    {
        uint32_t bit;
        R::Type fault;
    } rows[] = {
        {0x1, R::NotTimeValid},
        {0x2, R::NotTimeNested},
        {0x4, R::Revoked},
        {0x8, R::NotSignatureValid},
        {0x10, R::NotValidForUsage},
        {0x20, R::UntrustedRoot},
        {0x40, R::RevocationStatusUnknown},
        {0x80, R::Cyclic},
        {0x100, R::InvalidExtension},
        {0x200, R::InvalidPolicyConstraints},
        {0x400, R::InvalidBasicConstraints},
        {0x800, R::InvalidNameConstraints},
        {0x1000, R::HasNotSupportedNameConstraint},
        {0x2000, R::HasNotDefinedNameConstraint},
        {0x4000, R::HasNotPermittedNameConstraint},
        {0x8000, R::HasExcludedNameConstraint},
        {0x10000, R::PartialChain},
        {0x20000, R::CtlNotTimeValid},
        {0x40000, R::CtlNotSignatureValid},
        {0x80000, R::CtlNotValidForUsage},
        {0x01000000, R::OfflineRevocation},
        {0x02000000, R::NoIssuanceChainPolicy},
    };
    // Collects the bits of the table while the rows are checked, so the combined checks below
    // follow the table when a row is added.
    uint32_t all = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(FaultsFromChainStatus(row.bit), CertificateValidateResults{row.fault}) << row.bit;
        all |= row.bit;
    }
    // The result is a set, so 22 rows give 22 entries only if no two bits map to the same fault.
    EXPECT_EQ(FaultsFromChainStatus(all).size(), 22u);
    // Two bits outside the table are added here, and together they add the single fault
    // OtherError. The expected set is built by casting 1 to 22, so this also fixes the numeric
    // values of the named faults as a range without gaps.
    EXPECT_EQ(FaultsFromChainStatus(all | 0x04000000 | 0x80000000), [] {
        CertificateValidateResults every;
        for (int v = 1; v <= 22; ++v)
            every.insert(static_cast<R::Type>(v));
        every.insert(R::OtherError);
        return every;
    }());
}

TEST(ChainStatusFaults, PartExamples)
{
    // 0x60 is 0x20 plus 0x40, so two faults are expected.
    EXPECT_EQ(FaultsFromChainStatus(0x60),
              (CertificateValidateResults{R::UntrustedRoot, R::RevocationStatusUnknown}));
    EXPECT_EQ(FaultsFromChainStatus(0x04000000), CertificateValidateResults{R::OtherError});
    // A known and an unknown bit in one status: 0x1 still gives its own fault, and 0x08000000 adds
    // OtherError instead of replacing it.
    EXPECT_EQ(FaultsFromChainStatus(0x08000001),
              (CertificateValidateResults{R::NotTimeValid, R::OtherError}));
    // Status zero gives an empty set, not a fault that means success.
    EXPECT_EQ(FaultsFromChainStatus(0), CertificateValidateResults{});
    EXPECT_EQ(FaultsFromChainStatus(services::detail::chain_status::OtherVerifyError),
              CertificateValidateResults{R::OtherError});
}

// Several verify errors fold into one bit, such as not yet valid and expired into 0x1, so the
// original error can't be recovered from the status. Errors without a bit of their own get
// 0x80000000. A revoked certificate is among them: it does not get 0x4, the bit that the fault
// table turns into Revoked.
TEST(ChainStatusFaults, VerifyErrorsToStatusBits)
{
    const struct
    {
        int error;
        uint32_t bit;
    } rows[] = {
        {X509_V_OK, 0},
        {X509_V_ERR_CERT_NOT_YET_VALID, 0x1},
        {X509_V_ERR_CERT_HAS_EXPIRED, 0x1},
        {X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD, 0x1},
        {X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD, 0x1},
        {X509_V_ERR_CERT_SIGNATURE_FAILURE, 0x8},
        {X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE, 0x8},
        {X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY, 0x8},
        {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, 0x20},
        {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, 0x20},
        {X509_V_ERR_CERT_UNTRUSTED, 0x20},
        {X509_V_ERR_CERT_REJECTED, 0x20},
        {X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION, 0x100},
        {X509_V_ERR_INVALID_POLICY_EXTENSION, 0x200},
        {X509_V_ERR_NO_EXPLICIT_POLICY, 0x200},
        {X509_V_ERR_INVALID_CA, 0x400},
        {X509_V_ERR_INVALID_NON_CA, 0x400},
        {X509_V_ERR_PATH_LENGTH_EXCEEDED, 0x400},
        {X509_V_ERR_UNSUPPORTED_CONSTRAINT_TYPE, 0x1000},
        {X509_V_ERR_UNSUPPORTED_CONSTRAINT_SYNTAX, 0x1000},
        {X509_V_ERR_UNSUPPORTED_NAME_SYNTAX, 0x1000},
        {X509_V_ERR_SUBTREE_MINMAX, 0x1000},
        {X509_V_ERR_PERMITTED_VIOLATION, 0x4000},
        {X509_V_ERR_EXCLUDED_VIOLATION, 0x8000},
        {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, 0x10000},
        {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, 0x10000},
        {X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE, 0x10000},
        {X509_V_ERR_CERT_REVOKED, 0x80000000u},
        {X509_V_ERR_HOSTNAME_MISMATCH, 0x80000000u},
        {X509_V_ERR_OUT_OF_MEM, 0x80000000u},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ChainStatusFromVerifyError(row.error), row.bit) << row.error;
}

class CertificateHolderTest : public ::testing::Test
{
protected:
    // Declared before the base services, so it is built first and destroyed last.
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
};

TEST_F(CertificateHolderTest, DefaultHolderHasNothing)
{
    const CertificateHolder holder;
    EXPECT_EQ(holder.GetCertificate(), nullptr);
    EXPECT_TRUE(holder.GetThumbprint().empty());
    EXPECT_TRUE(holder.GetCommonName().empty());
    // Three getters were called on the holder above, yet exactly one trace is expected. The search
    // runs before the second holder is made, so that holder can't add to the count.
    const auto traced =
        base.Find("UI\tFailed to get INTERNET_CERTIFICATE_INFO from internet request...");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].level, 300u);
    // A chain without certificates is no better.
    const CertificateHolder empty(certtest::MakeChain({}));
    EXPECT_EQ(empty.GetCertificate(), nullptr);
    EXPECT_TRUE(empty.GetThumbprint().empty());
}

TEST_F(CertificateHolderTest, ThumbprintAndNameMatchTheOpensslCommand)
{
    const auto& certs = certtest::Certificates();
    for (const char* name : {"leaf", "wildcard", "intermediate"}) {
        SCOPED_TRACE(name);
        // The chain has one certificate, so the one the holder reports can only be the named one.
        const CertificateHolder holder(certtest::MakeChain({name}));
        ASSERT_NE(holder.GetCertificate(), nullptr);
        // "SHA1 Fingerprint=AB:CD:..."
        std::string fingerprint =
            certs.Openssl("x509 -in " + certs.Pem(name) + " -noout -fingerprint -sha1");
        // Keeps what follows the equals sign. The newline at the end of the command's output is
        // still there and is cut off in the comparison.
        fingerprint = fingerprint.substr(fingerprint.find('=') + 1);
        std::string ours;
        for (uint8_t b : holder.GetThumbprint()) {
            // Two hex digits, the colon and the terminating zero fill the four bytes exactly.
            char hex[4];
            snprintf(hex, sizeof hex, "%02X:", b);
            ours += hex;
        }
        EXPECT_EQ(holder.GetThumbprint().size(), 20u);
        // The loop leaves a colon after the last byte, and openssl prints none there. For 20
        // bytes, 60 characters become 59.
        EXPECT_EQ(ours.substr(0, ours.size() - 1), fingerprint.substr(0, fingerprint.find('\n')));
        // "subject=CN = localhost"
        std::string subject = certs.Openssl("x509 -in " + certs.Pem(name) + " -noout -subject");
        // The 5 is the length of "CN = ", blanks included, so this depends on the openssl command
        // printing blanks around the equals sign.
        subject = subject.substr(subject.find("CN = ") + 5);
        subject = subject.substr(0, subject.find('\n'));
        EXPECT_EQ(hosttest::U8(holder.GetCommonName()), subject);
    }
    EXPECT_FALSE(base.Traced("INTERNET_CERTIFICATE_INFO"));
}

TEST_F(CertificateHolderTest, CopiesShareTheChain)
{
    // Declared outside the block so that it outlives the holder it is assigned from.
    CertificateHolder copy;
    X509* leaf = nullptr;
    {
        const CertificateHolder holder(certtest::MakeChain({"leaf", "intermediate"}));
        leaf = holder.GetCertificate();
        copy = holder;
    }
    // Equal pointers show that the assignment shared the certificate instead of duplicating it.
    // Reading the count afterwards needs a chain that is still alive although the first holder is
    // gone.
    EXPECT_EQ(copy.GetCertificate(), leaf);
    EXPECT_EQ(sk_X509_num(copy.GetChain()->certificates), 2);
}

// Sizes and offsets are compared with sizeof and offsetof, so a structure change that is not
// carried over to its descriptor fails here. The ids, type codes and flags are literals and must
// stay as they are.
TEST(CertificateValidationInfoDescriptors, MatchTheCompiler)
{
    using services::detail::CertificateValidationInfo;
    using services::detail::CertificateValidationInfoEntry;
    const auto& entry = services::detail::kCertificateValidationInfoEntryDescriptor;
    const auto& info = services::detail::kCertificateValidationInfoDescriptor;
    EXPECT_EQ(entry.typeId, 0x9B86B13Fu);
    EXPECT_STREQ(entry.name, "CertificateValidationInfoEntry");
    EXPECT_EQ(entry.size, sizeof(CertificateValidationInfoEntry));
    EXPECT_STREQ(entry.fields[0].name, "address");
    EXPECT_EQ(entry.fields[0].type, 0x40u);
    EXPECT_EQ(entry.fields[0].flags, 0u);
    EXPECT_EQ(entry.fields[0].offset, offsetof(CertificateValidationInfoEntry, address));
    EXPECT_STREQ(entry.fields[1].name, "thumbprint");
    EXPECT_EQ(entry.fields[1].type, 0x0Fu);
    EXPECT_EQ(entry.fields[1].flags, 0x2000u);
    EXPECT_EQ(entry.fields[1].offset, offsetof(CertificateValidationInfoEntry, thumbprint));
    EXPECT_EQ(entry.fields[1].size, sizeof(CertificateValidationInfoEntry::thumbprint));
    // The element after the two real fields has all flag bits set, type zero and no name.
    EXPECT_EQ(entry.fields[2].flags, 0xFFFFFFFFu);
    EXPECT_EQ(entry.fields[2].type, 0u);
    EXPECT_EQ(entry.fields[2].name, nullptr);
    EXPECT_EQ(info.typeId, 0x6D9E49FDu);
    EXPECT_STREQ(info.name, "CertificateValidationInfo");
    EXPECT_EQ(info.size, sizeof(CertificateValidationInfo));
    EXPECT_STREQ(info.fields[0].name, "entries");
    // The type of this field equals the typeId of the entry descriptor checked above, which ties
    // the vector to its element type.
    EXPECT_EQ(info.fields[0].type, 0x9B86B13Fu);
    EXPECT_EQ(info.fields[0].flags, 0x12000u);
    EXPECT_EQ(info.fields[0].offset, offsetof(CertificateValidationInfo, entries));
    EXPECT_EQ(info.fields[1].flags, 0xFFFFFFFFu);
    // The element descriptor is found through the module-wide pointer.
    const auto* helper = static_cast<const pyx::SerVectorHelper*>(info.fields[0].helper);
    // Starts as null, so the comparison below passes only if the call, which reports success as 0,
    // has stored the descriptor's address.
    const pyx::SerObjDescriptorEntry* element = nullptr;
    ASSERT_EQ(helper->GetElementDescriptor(&element), 0);
    EXPECT_EQ(element, &entry);
}

} // namespace
