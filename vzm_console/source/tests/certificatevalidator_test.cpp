/*
 * Runs the validator on generated chains and checks what it asks its validity logic, what it
 * answers and what it records. A scripted logic stands in for the decision: it keeps the faults,
 * host, name and installed thumbprint it was given and returns a preset verdict. The verdict
 * decides about acceptance and about two records, a temporary one and an installed one in the user
 * settings, which the fixture reads back under a key made from server and port. Many tests destroy
 * the validator before reading the records, so only what outlives it counts. The last test covers
 * the process-wide controller.
 */
#include "certificatevalidator.h"

#include "detail/tests/certificate_storage_fixture.h"
#include "tests/certificate_test_support.h"

#include <pyx/exceptions.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using certtest::CertificateList;
using services::CertificateValidateResults;
using services::CertificateValidator;
using services::CertificateValidityLogicResult;
using R = services::CertificateValidateResult;

// A logic that answers what it is told and keeps what it was asked.
class ScriptedLogic : public services::ICertificateValidityLogic
{
public:
    // Takes a plain int so that a test can also return values such as -1, which CheckValidity
    // casts to the result type unchecked.
    explicit ScriptedLogic(int answer) : answer(answer) {}
    CertificateValidityLogicResult::Type
    CheckValidity(const CertificateValidateResults& results, const pyx::types::string16_t& host,
                  const pyx::types::string16_t& commonName,
                  const services::CertificateHolder& certificate,
                  const pyx::types::vector_t<uint8_t>& installedThumbprint) override
    {
        // Counting and recording come before the throw, so a call that ends in an exception is
        // still counted and its arguments are kept.
        ++calls;
        faults = results;
        this->host = hosttest::U8(host);
        this->commonName = hosttest::U8(commonName);
        holderHasCertificate = certificate.GetCertificate() != nullptr;
        installed = certtest::ToBytes(installedThumbprint);
        if (throws)
            throw std::runtime_error("logic failed");
        // The faults play no part in the answer, which lets a test combine any verdict with any
        // chain.
        return static_cast<CertificateValidityLogicResult::Type>(answer);
    }
    void Cancel() override {}

    int answer;
    bool throws = false;
    int calls = 0;
    CertificateValidateResults faults;
    std::string host;
    std::string commonName;
    bool holderHasCertificate = false;
    certtest::Bytes installed;
};

class CertificateValidatorTest : public certtest::CertificateStorageFixture
{
protected:
    // Generating the certificates also sets the trust file variable. Doing it in the constructor
    // puts it before any validator that a test body makes; later calls return the same set.
    CertificateValidatorTest() { certtest::Certificates(); }

    std::unique_ptr<CertificateValidator>
    MakeValidator(boost::shared_ptr<services::ICertificateValidityLogic> defaultLogic =
                      services::CreateFailValidityLogic())
    {
        // The validator gets the address of the fixture's locator and must not outlive the
        // fixture. The default logic refuses unless a test passes another one, so an acceptance
        // must come from the logic set by the test or from an installed record.
        return std::make_unique<CertificateValidator>(&services.locator, defaultLogic);
    }
    // What a new temporary storage finds for the server.
    certtest::Bytes Ignored(const char16_t* key = u"CAStorage\\localhost:8443")
    {
        // A fresh storage object is opened on each call, so a thumbprint found here was kept
        // outside the validator that recorded it. An empty result means no record.
        services::detail::TemporaryCertificateStorage storage(&services.locator);
        return certtest::ToBytes(storage.FindThumbprint(key));
    }
    // Despite its name, the parameter takes the whole key with the CAStorage prefix, as Ignored
    // does. A server without the prefix would look in another place.
    bool Installed(const char16_t* server = u"CAStorage\\localhost:8443")
    {
        pyx::types::vector_t<uint8_t> thumbprint;
        // The thumbprint stays empty when nothing is stored, and that is how a missing record is
        // told from an installed one.
        environment.service->GetEncryptedUserSettingsStorage(server)->GetBinary(
            thumbprint, u"Thumbprint", nullptr);
        return !thumbprint.empty();
    }
    // Computes the thumbprint through the holder, whose result the holder tests compare with the
    // openssl command.
    certtest::Bytes ThumbprintOf(const char* name)
    {
        return certtest::ToBytes(
            services::CertificateHolder(certtest::MakeChain({name})).GetThumbprint());
    }
};

// One row of the chain table: certificate names in the order they are handed over, the address to
// validate against, and the exact set of faults the logic must receive.
struct ChainCase
{
    std::vector<const char*> chain;
    const char16_t* address;
    CertificateValidateResults faults;
};

class ValidatorChainTest : public CertificateValidatorTest,
                           public ::testing::WithParamInterface<ChainCase>
{
};

// The scripted logic accepts everything, so Validate returns true even for a faulty chain, and the
// faults are compared in what the logic recorded. An empty set still means one call: a chain
// without faults is put to the logic too.
TEST_P(ValidatorChainTest, LogicGetsTheChainsFaults)
{
    const ChainCase& c = GetParam();
    auto logic = boost::make_shared<ScriptedLogic>(CertificateValidityLogicResult::Ok);
    auto validator = MakeValidator();
    validator->SetValidityLogic(logic);
    pyx::types::vector_t<X509*> certificates;
    // Keeps the pointers for the release at the end, while the second list is the type that
    // Validate takes. The checks in between are EXPECT and not ASSERT, because a failed ASSERT
    // would return before the release loop.
    std::vector<X509*> owned;
    for (const char* name : c.chain)
        owned.push_back(certtest::Decode(certtest::Certificates().Der(name)));
    for (X509* x : owned)
        certificates.push_back(x);
    EXPECT_TRUE(validator->Validate(c.address, certificates));
    EXPECT_EQ(logic->calls, 1);
    // Compares whole sets, so an unexpected additional fault fails as well as a missing one.
    EXPECT_EQ(logic->faults, c.faults);
    EXPECT_TRUE(logic->holderHasCertificate);
    for (X509* x : owned)
        X509_free(x);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, ValidatorChainTest,
    ::testing::Values(
        ChainCase{{"leaf", "intermediate", "root"}, u"localhost", {}},
        ChainCase{{"leaf", "intermediate"}, u"https://localhost:8443/sdk", {}},
        ChainCase{{"selfsigned"}, u"localhost", {R::UntrustedRoot}},
        ChainCase{{"expired", "intermediate"}, u"localhost", {R::NotTimeValid}},
        ChainCase{{"notyetvalid", "intermediate"}, u"localhost", {R::NotTimeValid}},
        ChainCase{{"expiredselfsigned"}, u"localhost", {R::NotTimeValid, R::UntrustedRoot}},
        ChainCase{{"leaf"}, u"localhost", {R::PartialChain}},
        ChainCase{{"unknownleaf", "unknownroot"}, u"localhost", {R::UntrustedRoot}},
        ChainCase{{"unknownleaf"}, u"localhost", {R::PartialChain}},
        ChainCase{{"clientauth", "intermediate"}, u"localhost", {R::NotValidForUsage}},
        ChainCase{{"sgc", "intermediate"}, u"localhost", {}},
        ChainCase{{"noeku", "intermediate"}, u"localhost", {}},
        ChainCase{{"critical", "intermediate"}, u"localhost", {R::InvalidExtension}},
        ChainCase{{"pathleaf", "pathintermediate"}, u"localhost", {R::InvalidBasicConstraints}},
        ChainCase{{"ncleaf"}, u"localhost", {R::HasNotPermittedNameConstraint}},
        ChainCase{{"wronghost", "intermediate"}, u"localhost", {R::RemoteCertificateNameMismatch}},
        ChainCase{{"iponly", "intermediate"}, u"127.0.0.1", {}},
        ChainCase{{"iponly", "intermediate"}, u"127.0.0.2", {R::RemoteCertificateNameMismatch}},
        ChainCase{{"leaf", "intermediate"}, u"https://127.0.0.1:8443", {}},
        ChainCase{{"leaf", "intermediate"}, u"[::1]", {R::RemoteCertificateNameMismatch}},
        ChainCase{{"wildcard", "intermediate"}, u"a.example.com", {}},
        ChainCase{
            {"wildcard", "intermediate"}, u"a.b.example.com", {R::RemoteCertificateNameMismatch}},
        // A repeated certificate is taken once and validated normally.
        ChainCase{{"leaf", "intermediate", "intermediate", "leaf"}, u"localhost", {}}));

// A wrong host name shows in the policy status trace even though the logic accepts it. Both calls
// return true, so only the traces tell them apart. The accumulated traces need no clearing,
// because the two status texts differ.
TEST_F(CertificateValidatorTest, NameCheckTracesThePolicyStatus)
{
    auto validator = MakeValidator(services::CreateNotProtectValidityLogic());
    CertificateList good({"leaf", "intermediate"});
    CertificateList wrong({"wronghost", "intermediate"});
    EXPECT_TRUE(validator->Validate(u"localhost", good.Get()));
    EXPECT_TRUE(base.Traced("UI\tPolicyStatus 0x0 returned."));
    EXPECT_TRUE(validator->Validate(u"localhost", wrong.Get()));
    EXPECT_TRUE(base.Traced("UI\tPolicyStatus 0x800b010f returned."));
    EXPECT_TRUE(base.Traced("UI\tCertificateValidator: Validation result = 0"));
}

TEST_F(CertificateValidatorTest, EmptyListIsRefusedSilently)
{
    auto logic = boost::make_shared<ScriptedLogic>(CertificateValidityLogicResult::Ok);
    auto validator = MakeValidator();
    validator->SetValidityLogic(logic);
    // Drops whatever building the validator has traced, so that the check for no traces covers
    // Validate alone.
    base.Clear();
    EXPECT_FALSE(validator->Validate(u"localhost", {}));
    EXPECT_EQ(logic->calls, 0);
    EXPECT_TRUE(base.Traces().empty());
}

// A chain without faults is not accepted by itself; the logic has the last word. A refusal also
// leaves neither record, for the trusted chain as for the self-signed one.
TEST_F(CertificateValidatorTest, DefaultFailLogicRefusesEvenATrustedChain)
{
    CertificateList good({"leaf", "intermediate"});
    CertificateList selfSigned({"selfsigned"});
    {
        auto validator = MakeValidator();
        EXPECT_FALSE(validator->Validate(u"localhost:8443", good.Get()));
        EXPECT_FALSE(validator->Validate(u"localhost:8443", selfSigned.Get()));
    }
    EXPECT_TRUE(Ignored().empty());
    EXPECT_FALSE(Installed());
}

// Verdict 0 accepts and records nothing, 1 accepts with a temporary record, and 2 accepts with
// both records. The other values tried, 3, 4, 5 and -1, refuse and leave no record, so a number
// the validator doesn't know is not taken as consent.
TEST_F(CertificateValidatorTest, VerdictsDecideAndRecord)
{
    CertificateList selfSigned({"selfsigned"});
    const struct
    {
        int verdict;
        bool accepted;
        bool ignored;
        bool installed;
    } rows[] = {
        {0, true, false, false},   {1, true, true, false},   {2, true, true, true},
        {3, false, false, false},  {4, false, false, false}, {5, false, false, false},
        {-1, false, false, false},
    };
    // Raised before use, so the rows run on ports 9001 to 9007. With a port of its own, no row
    // finds a record left by an earlier one; an installed record would keep the logic from being
    // asked.
    int port = 9000;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.verdict);
        const std::string digits = std::to_string(++port);
        // Widens the digits one by one, which is enough for ASCII: 9001 becomes localhost:9001.
        const std::u16string server = u"localhost:" + std::u16string(digits.begin(), digits.end());
        const std::u16string key = u"CAStorage\\" + server;
        auto logic = boost::make_shared<ScriptedLogic>(row.verdict);
        {
            auto validator = MakeValidator();
            validator->SetValidityLogic(logic);
            EXPECT_EQ(validator->Validate(server.c_str(), selfSigned.Get()), row.accepted);
        }
        EXPECT_EQ(logic->calls, 1);
        // The logic gets the host without the port, while the records are kept under server and
        // port.
        EXPECT_EQ(logic->host, "localhost");
        EXPECT_EQ(logic->commonName, "localhost");
        EXPECT_TRUE(logic->installed.empty());
        // Both records are read after the validator's block has ended, through the key with prefix
        // and port.
        EXPECT_EQ(!Ignored(key.c_str()).empty(), row.ignored);
        EXPECT_EQ(Installed(key.c_str()), row.installed);
        EXPECT_TRUE(base.Traced("CertificateValidator: Validation result = " +
                                std::to_string(row.verdict)));
    }
    EXPECT_TRUE(base.Traced("UI\tCertificateValidator: Certificate has been installed..."));
}

// The first validator installs the certificate and the second must accept it without calling its
// logic, which would refuse.
TEST_F(CertificateValidatorTest, InstalledCertificateIsAcceptedWithoutAsking)
{
    CertificateList selfSigned({"selfsigned"});
    {
        auto validator = MakeValidator();
        validator->SetValidityLogic(boost::make_shared<ScriptedLogic>(2));
        // Verdict 2 writes the temporary record as well. That one is removed next, since it could
        // otherwise explain the acceptance below.
        ASSERT_TRUE(validator->Validate(u"localhost:8443", selfSigned.Get()));
    }
    // Only the installed record is left.
    ASSERT_TRUE(win32::RemoveFileMapping(services::detail::kTemporaryStorageMappingName));
    // The traces of the first validation would otherwise be searched too.
    base.Clear();
    auto logic = boost::make_shared<ScriptedLogic>(CertificateValidityLogicResult::Failed);
    {
        auto validator = MakeValidator();
        validator->SetValidityLogic(logic);
        EXPECT_TRUE(validator->Validate(u"localhost:8443", selfSigned.Get()));
        // Another server is asked, with nothing installed for it.
        EXPECT_FALSE(validator->Validate(u"localhost:8444", selfSigned.Get()));
    }
    // The single call belongs to port 8444. The same certificate on the same host is asked about
    // again there, so an installation counts for one server and port.
    EXPECT_EQ(logic->calls, 1);
    const auto traces = base.Traces();
    // Starts one past the last index to mean not found. The assertion after the loop then fails,
    // as it also does when the message is the last trace and has no successor to compare.
    size_t installed = traces.size();
    for (size_t i = 0; i < traces.size(); ++i)
        if (traces[i].text ==
            "UI\tCertificateValidator: Certificate is installed. Ignore all errors...")
            installed = i;
    ASSERT_LT(installed + 1, traces.size());
    // The result must follow directly. It is 1, the verdict that accepts with a temporary record,
    // although no logic returned it.
    EXPECT_EQ(traces[installed + 1].text, "UI\tCertificateValidator: Validation result = 1");
    // The temporary storage was removed above, so this record was written again by accepting the
    // installed certificate.
    EXPECT_EQ(Ignored(), ThumbprintOf("selfsigned"));
}

// When a server presents another certificate than the installed one, the logic is asked and
// receives the installed thumbprint, not that of the certificate at hand.
TEST_F(CertificateValidatorTest, LogicSeesTheInstalledThumbprint)
{
    CertificateList selfSigned({"selfsigned"});
    CertificateList other({"expiredselfsigned"});
    auto logic = boost::make_shared<ScriptedLogic>(CertificateValidityLogicResult::Cancel);
    {
        auto validator = MakeValidator();
        validator->SetValidityLogic(boost::make_shared<ScriptedLogic>(2));
        ASSERT_TRUE(validator->Validate(u"localhost:8443", selfSigned.Get()));
        // Replaces the logic on the same validator, so the installing logic can't answer the
        // second call.
        validator->SetValidityLogic(logic);
        EXPECT_FALSE(validator->Validate(u"localhost:8443", other.Get()));
    }
    EXPECT_EQ(logic->installed, ThumbprintOf("selfsigned"));
}

TEST_F(CertificateValidatorTest, FailedInstallStillAccepts)
{
    CertificateList selfSigned({"selfsigned"});
    // Names the value that the settings fake is to fail on, the same one that Installed reads.
    environment.service->failing = u"Thumbprint";
    auto validator = MakeValidator();
    validator->SetValidityLogic(boost::make_shared<ScriptedLogic>(2));
    // Verdict 2 asks for an installation that can't be stored, and the connection is still
    // accepted; the failure shows only as a trace. The address also has a scheme and a path, which
    // the traced server name leaves out.
    EXPECT_TRUE(validator->Validate(u"https://localhost:8443/x", selfSigned.Get()));
    const auto traced =
        base.Find("UI\tCertificateValidator: Failed to install certificate for \"localhost:8443\"");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].level, 300u);
}

// Four addresses yield no host: a scheme other than https, an encoded backslash, a plain backslash
// and an empty string. The backslash matters because it also separates the prefix from the server
// in the storage key. The chain and the logic would both allow acceptance, so the refusal is due
// to the address.
TEST_F(CertificateValidatorTest, AddressWithoutHostIsRefusedUnasked)
{
    CertificateList good({"leaf", "intermediate"});
    auto logic = boost::make_shared<ScriptedLogic>(CertificateValidityLogicResult::Ok);
    {
        auto validator = MakeValidator();
        validator->SetValidityLogic(logic);
        for (const char16_t* address : {u"ftp://localhost", u"local%5Chost", u"a\\b", u""})
            EXPECT_FALSE(validator->Validate(address, good.Get()));
    }
    EXPECT_EQ(logic->calls, 0);
    const auto traced = base.Find("CertificateValidator: The server address has no host");
    ASSERT_EQ(traced.size(), 4u);
    EXPECT_EQ(traced[0].level, 300u);
    // Looks under the key that an empty server name would produce, to show that nothing was
    // recorded there.
    EXPECT_TRUE(Ignored(u"CAStorage\\").empty());
}

// The default accepts and the prompt refuses, so the answer shows which of them was used.
TEST_F(CertificateValidatorTest, EmptyLogicBringsTheDefaultBack)
{
    CertificateList good({"leaf", "intermediate"});
    auto validator = MakeValidator(services::CreateNotProtectValidityLogic());
    auto prompt = boost::make_shared<ScriptedLogic>(CertificateValidityLogicResult::Cancel);
    validator->SetValidityLogic(prompt);
    EXPECT_FALSE(validator->Validate(u"localhost", good.Get()));
    // An empty pointer is valid here, unlike in the constructor, which rejects an empty default
    // logic.
    validator->SetValidityLogic({});
    EXPECT_TRUE(validator->Validate(u"localhost", good.Get()));
    // Still one call after two validations, so the second did not reach the replaced logic.
    EXPECT_EQ(prompt->calls, 1);
}

// An exception from the logic passes through Validate to the caller and is not turned into a
// refusal.
TEST_F(CertificateValidatorTest, ThrowingLogicLeavesValidateWithoutAnswer)
{
    CertificateList good({"leaf", "intermediate"});
    auto logic = boost::make_shared<ScriptedLogic>(CertificateValidityLogicResult::Ok);
    logic->throws = true;
    auto validator = MakeValidator();
    validator->SetValidityLogic(logic);
    EXPECT_THROW(validator->Validate(u"localhost", good.Get()), std::runtime_error);
    // The validation lock was let go.
    logic->throws = false;
    // Uses the same validator again, because only that one could still hold the lock.
    EXPECT_TRUE(validator->Validate(u"localhost", good.Get()));
}

// Puts file, line and description of a failed check into one string, so that a test compares all
// three at once. Other exception types are not caught and fail the test. A call that doesn't throw
// gives a fixed text that matches none of the expected ones.
std::string DescriptionOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const pyx::CheckFailedException& e) {
        return std::string(e.GetFile()) + ":" + std::to_string(e.GetLine()) + " " +
               hosttest::U8(e.GetDescription());
    }
    return "(no exception)";
}

// The expected texts contain the reported line numbers 309, 310 and 438, so the test fails when a
// check reports another line, even with the same message.
TEST_F(CertificateValidatorTest, ConstructionAndControllerChecks)
{
    EXPECT_EQ(
        DescriptionOf([] { CertificateValidator(nullptr, services::CreateFailValidityLogic()); }),
        "source\\certificatevalidator:309 CertificateValidator: sl is null");
    EXPECT_EQ(
        DescriptionOf([this] { CertificateValidator(&services.locator, {}); }),
        "source\\certificatevalidator:310 CertificateValidator: defaultValidityLogic is empty");
    const std::string notInitialized =
        "source\\certificatevalidator:438 CertificateValidationController: not initialized...";
    EXPECT_EQ(DescriptionOf([] { services::CertificateValidationController(); }), notInitialized);
    // A failed initialization must leave the controller uninitialized, which the next check
    // confirms by getting the same exception as before.
    EXPECT_THROW(
        services::InitCertificateValidationController(nullptr, services::CreateFailValidityLogic()),
        pyx::CheckFailedException);
    EXPECT_EQ(DescriptionOf([] { services::CertificateValidationController(); }), notInitialized);

    CertificateList good({"leaf", "intermediate"});
    services::InitCertificateValidationController(&services.locator,
                                                  services::CreateNotProtectValidityLogic());
    const auto first = services::CertificateValidationController();
    // A second initialization neither fails nor replaces anything. The pointer stays the same, and
    // the trusted chain is still accepted, which the fail logic passed here would have refused.
    services::InitCertificateValidationController(&services.locator,
                                                  services::CreateFailValidityLogic());
    EXPECT_EQ(services::CertificateValidationController(), first);
    EXPECT_TRUE(first->Validate(u"localhost", good.Get()));
    // The controller was given the address of this fixture's locator, so it is released before the
    // fixture goes away. Afterwards, access throws again as it did before the first
    // initialization.
    services::FreeCertificateValidationController();
    EXPECT_EQ(DescriptionOf([] { services::CertificateValidationController(); }), notInitialized);
}

} // namespace
