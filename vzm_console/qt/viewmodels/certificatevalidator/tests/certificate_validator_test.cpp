// The certificate warning's view model: its start, which changes mark the
// data changed, the certificate its factory takes, and the details window
// of the certificate, whose fields read as the openssl tool prints them.
#include <qt/viewmodels/certificatevalidator/certificate_validator_view_model.h>

#include <qt/viewmodels/tests/connection_test_support.h>

#include <certificateviews/certificate_details.h>
#include <certificateviews/certificatelogiccreationparameters.h>
#include <testsupport/test_certificates.h>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtTest/QSignalSpy>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using connectiontest::ConnectionTest;
using testsupport::TestCertificates;
using ui::CertificateValidatorViewModel;

// A holder of the certificate in `pemFile`.
services::CertificateHolder HolderOf(const std::string& pemFile)
{
    FILE* file = std::fopen(pemFile.c_str(), "r");
    EXPECT_NE(file, nullptr) << pemFile;
    // EXPECT_NE records a failure but lets the function go on, so a null file has to be handled
    // here and again before fclose.
    X509* certificate = file ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
    if (file)
        std::fclose(file);
    auto* chain = new services::detail::CertificateChainContext();
    chain->certificates = sk_X509_new_null();
    // The stack stores the pointer without adding a reference, so the reference from PEM_read_X509
    // passes to the chain. Freeing the certificate here would leave the chain with a dangling
    // pointer. If nothing was read, the stack stays empty.
    if (certificate)
        sk_X509_push(chain->certificates, certificate);
    return services::CertificateHolder(chain);
}

// Returns what the shell command writes to standard output. A failing command fails the test
// through EXPECT, but the output read so far still goes back to the caller.
std::string Run(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (!pipe)
        return output;
    char buffer[4096];
    size_t read;
    // Appends by the count read, since the buffer has no terminator: 5000 bytes arrive as 4096,
    // then 904, then 0, which ends the loop.
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, read);
    // pclose waits for the command to end, so the pipe is drained first; a command blocked on a
    // full pipe would never finish. Zero means it exited normally with code 0.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

std::string Trim(const std::string& text)
{
    // Blank text gives npos and must be caught before substr, which would throw on it. For "  ab "
    // first is 2 and the last kept index is 3, so the length is 3 - 2 + 1 = 2.
    const size_t first = text.find_first_not_of(" \t\n");
    return first == std::string::npos
               ? std::string()
               : text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The openssl tool's own account of the certificate, field by field.
std::map<std::string, std::string> OpensslFields(const std::string& pemFile)
{
    const std::string text =
        Run("openssl x509 -noout -text -fingerprint -serial -in '" + pemFile + "'");
    // A second run, because the first prints only the default SHA-1 fingerprint.
    const std::string sha256 =
        Run("openssl x509 -noout -fingerprint -sha256 -in '" + pemFile + "'");
    std::map<std::string, std::string> fields;
    std::istringstream lines(text + sha256);
    std::string line, previous;
    // The key must occur in the line, which each branch below checks first. The first match
    // counts, so "serial=01AB" with the key "=" gives "01AB".
    auto after = [](const std::string& in, const std::string& key) {
        return Trim(in.substr(in.find(key) + key.size()));
    };
    while (std::getline(lines, line)) {
        // The colon and space are part of the match, which keeps out "Subject Public Key Info:"
        // and the subject extensions.
        if (line.find("Subject: ") != std::string::npos)
            fields["Subject"] = after(line, "Subject: ");
        else if (line.find("Issuer: ") != std::string::npos)
            fields["Issuer"] = after(line, "Issuer: ");
        else if (line.find("Not Before: ") != std::string::npos)
            fields["NotBefore"] = after(line, "Not Before: ");
        else if (line.find("Not After : ") != std::string::npos)
            fields["NotAfter"] = after(line, "Not After : ");
        else if (line.rfind("SHA1 Fingerprint=", 0) == 0)
            fields["Sha1Fingerprint"] = after(line, "=");
        else if (line.rfind("sha256 Fingerprint=", 0) == 0 ||
                 line.rfind("SHA256 Fingerprint=", 0) == 0)
            fields["Sha256Fingerprint"] = after(line, "=");
        else if (line.rfind("serial=", 0) == 0)
            fields["Serial"] = after(line, "=");
        // The tool prints an extension's value on the line below its heading, so the heading is
        // looked for in the previous line. This works only while `previous` is updated last in the
        // loop.
        if (previous.find("X509v3 Subject Alternative Name") != std::string::npos)
            fields["AlternativeNames"] = Trim(line);
        if (previous.find("X509v3 Key Usage") != std::string::npos)
            fields["KeyUsage"] = Trim(line);
        previous = line;
    }
    return fields;
}

// "Jan  1 00:00:00 2024 GMT" as the local time the window shows.
QString LocalOf(const std::string& opensslTime)
{
    // The tool pads one-digit days with a second space; collapsing it turns "Jan  1" into "Jan 1",
    // which fits the "d" of the format below.
    QString text = QString::fromStdString(opensslTime).simplified();
    text.chop(4); // " GMT"
    // The C locale reads the English month names whatever the machine's language is.
    QDateTime utc = QLocale::c().toDateTime(text, QStringLiteral("MMM d HH:mm:ss yyyy"));
    // Relabels the parsed time as UTC without moving the clock; the conversion below does the
    // shift. At two hours ahead of UTC, "Jan  1 00:00:00 2024 GMT" becomes "2024-01-01 02:00:00".
    utc.setTimeSpec(Qt::UTC);
    EXPECT_TRUE(utc.isValid()) << opensslTime;
    return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class CertificateValidatorTest : public ConnectionTest
{
protected:
    std::unique_ptr<CertificateValidatorViewModel>
    Make(const services::CertificateHolder& holder = services::CertificateHolder())
    {
        auto model = std::make_unique<CertificateValidatorViewModel>(
            boost::make_shared<framework::ui::CreationParameters>(),
            boost::make_shared<services::CertificateHolder>(holder), nullptr);
        // Initialize comes before any property is set, since the links to DataIsChanged are made
        // during initialisation.
        model->Initialize();
        Attach(*model);
        return model;
    }
    const TestCertificates& certificates = TestCertificates::Shared();
};

TEST_F(CertificateValidatorTest, StartsAsAnUndecidedInvalidCertificate)
{
    auto model = Make();
    EXPECT_EQ(model->GetValidationResult(), CertificateValidationResult::InvalidCertificate);
    EXPECT_TRUE(model->GetValidationResults().isEmpty());
    // The prompt reads the verdict back, so a warning closed without a choice has to count as
    // Cancel.
    EXPECT_EQ(model->GetValidationVerdict(), CertificateValidationVerdict::Cancel);
    EXPECT_TRUE(model->GetServerAddress().isEmpty());
    EXPECT_FALSE(model->GetDoInstallCertificate());
    EXPECT_FALSE(model->GetDataIsDirty());
}

TEST_F(CertificateValidatorTest, OnlyTheVerdictAndTheInstallFlagChangeTheData)
{
    auto model = Make();
    QSignalSpy changed(model.get(), SIGNAL(DataIsChanged()));
    QSignalSpy results(model.get(), SIGNAL(ValidationResultsChanged()));
    model->SetValidationResults(QVariantList{3, 10});
    model->SetValidationResult(CertificateValidationResult::UntrustedRoot);
    model->SetServerAddress(QStringLiteral("intaro.lab:7271"));
    // Three properties have changed by now, and none of them may reach DataIsChanged.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(results.count(), 1);
    model->SetValidationResults(QVariantList{3, 10}); // an equal list
    EXPECT_EQ(results.count(), 1);
    model->SetValidationVerdict(CertificateValidationVerdict::Ignore);
    model->SetDoInstallCertificate(true);
    model->SetDoInstallCertificate(true);
    // One signal for the verdict and one for the first setting of the flag; repeating true adds
    // none.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(CertificateValidatorTest, TheFactoryTakesTheCertificateOfItsParameters)
{
    ASSERT_TRUE(certificates.Ok());
    const services::CertificateHolder holder = HolderOf(certificates.CertificateFile("leaf"));
    boost::shared_ptr<QObject> made;
    ui::CertificateValidatorViewModelFactory::Make()->Create(
        made, services::MakeCertificateLogicCreationParameters(holder));
    auto* model = qobject_cast<CertificateValidatorViewModel*>(made.get());
    ASSERT_NE(model, nullptr);
    model->Initialize();
    Attach(*model);
    model->ShowCertificate();
    EXPECT_EQ(opened, std::vector<std::string>{"CertificateDetails"});

    // Plain parameters carry no certificate: nothing to show.
    ui::CertificateValidatorViewModelFactory::Make()->Create(
        made, boost::make_shared<framework::ui::CreationParameters>());
    // `made` now holds the second view model and has let go of the first, so the old `model`
    // pointer must not be used again.
    model = qobject_cast<CertificateValidatorViewModel*>(made.get());
    model->Initialize();
    model->ShowCertificate();
    // Still the one window from the first view model.
    EXPECT_EQ(opened.size(), 1u);
    const auto warnings = TracesAt(500);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("ShowCertificate: there is no certificate to show"),
              std::string::npos);
}

TEST_F(CertificateValidatorTest, TheDetailsReadAsTheOpensslToolPrintsThem)
{
    ASSERT_TRUE(certificates.Ok());
    for (const char* leaf : {TestCertificates::kLeaf, TestCertificates::kSelfSigned}) {
        SCOPED_TRACE(leaf);
        const std::string file = certificates.CertificateFile(leaf);
        auto model = Make(HolderOf(file));
        model->ShowCertificate();
        ASSERT_EQ(openedWith.size(), 1u);
        // The properties are copied before the record is cleared; clearing lets the size check
        // expect exactly one window in every round.
        const QVariantMap shown = openedWith.back()->m_properties;
        openedWith.clear();
        // A field the tool did not print has no entry, so at() below throws and the test fails
        // instead of comparing with an empty string.
        const std::map<std::string, std::string> tool = OpensslFields(file);
        auto field = [&shown](const char* name) {
            return shown.value(QLatin1String(name)).toString().toStdString();
        };
        EXPECT_EQ(field("Subject"), tool.at("Subject"));
        EXPECT_EQ(field("Issuer"), tool.at("Issuer"));
        // The window separates the serial's bytes with colons and the tool does not: "01:AB" is
        // compared as "01AB".
        EXPECT_EQ(QString::fromStdString(field("SerialNumber")).remove(QLatin1Char(':')),
                  QString::fromStdString(tool.at("Serial")));
        EXPECT_EQ(shown.value("ValidFrom").toString(), LocalOf(tool.at("NotBefore")));
        EXPECT_EQ(shown.value("ValidTo").toString(), LocalOf(tool.at("NotAfter")));
        EXPECT_EQ(field("Sha1Fingerprint"), tool.at("Sha1Fingerprint"));
        EXPECT_EQ(field("Sha256Fingerprint"), tool.at("Sha256Fingerprint"));
        EXPECT_EQ(field("AlternativeNames"), tool.at("AlternativeNames"));
        EXPECT_EQ(field("KeyUsage"), tool.at("KeyUsage"));
        std::ifstream pem(file);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::string written((std::istreambuf_iterator<char>(pem)),
                                  std::istreambuf_iterator<char>());
        // Compares the whole text, line breaks included, so the file may hold nothing besides this
        // one certificate.
        EXPECT_EQ(field("Pem"), written);
    }
}

} // namespace
