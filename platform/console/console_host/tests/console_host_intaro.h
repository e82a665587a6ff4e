// What the page runs against the integration server's stand-in share: the
// server's TLS set-up over the test certificates, a fixture that trusts a
// file of them, starts the server for each test and runs a test in each
// language, and the answer to the login dialog.
#pragma once

#include "console_host_pages.h"
#include "console_host_support.h"

#include <intaro_server/intaro_server.h>
#include <testsupport/test_certificates.h>

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace console_host_test {

// The account the stand-in asks for when it asks for one.
constexpr const char* kUser = "administrator";
constexpr const char* kPassword = "Pa55 word";

// The server presents the self-signed certificate of the test set.
inline intaro_server::ServerOptions SelfSignedTls()
{
    const testsupport::TestCertificates& certificates = testsupport::TestCertificates::Shared();
    intaro_server::ServerOptions tls;
    tls.certificateChainFile = certificates.ChainFile(testsupport::TestCertificates::kSelfSigned);
    tls.keyFile = certificates.KeyFile(testsupport::TestCertificates::kSelfSigned);
    return tls;
}

// A product plug-in's test whose pages connect to the stand-in: before each
// test the network services are pointed at the file of certificates the
// administrator trusts, and the server is started.
class ConnectingPagesTest : public ProductPluginTest
{
protected:
    void SetUp() override
    {
        ProductPluginTest::SetUp();
        ASSERT_TRUE(testsupport::TestCertificates::Shared().Ok());
        m_trust = std::make_unique<testsupport::ScopedEnv>(
            "VZM_NETWORK_SERVICES_CA_FILE", TrustFile(testsupport::TestCertificates::Shared()));
        m_server = Serve();
    }

    // The file of the certificates the administrator trusts: by default the
    // test CA, not the server's self-signed certificate, so that the page
    // has to ask.
    virtual std::string TrustFile(const testsupport::TestCertificates& certificates) const
    {
        return certificates.CaFile();
    }
    // The stand-in the test's pages connect to, started.
    virtual std::unique_ptr<intaro_server::IntaroServer> Serve() = 0;

    console_host::HostOptions Options(const std::string& language) const
    {
        console_host::HostOptions options = HostOptionsFor(m_temp / ("host-" + language), language);
        options.traceLevel = 700;
        return options;
    }

    // One language's run of a test: the host started in that language, the
    // stopper that closes its sheet and stops it when the run ends (a run
    // that stops the host itself says so there), and the files it loads.
    using LanguageRun = std::function<void(const std::string& lang, console_host::Host& host,
                                           HostStopper& stopper, console_host::ObjectFiles& files)>;

    // Runs `run` in English, then in Russian, with a host of the console's
    // read-only mode when `readOnly`; a fatal failure ends it.
    void InEachLanguage(const LanguageRun& run, bool readOnly = false)
    {
        for (const std::string lang : {"en", "ru"}) {
            SCOPED_TRACE(lang);
            console_host::HostOptions options = Options(lang);
            options.readOnly = readOnly;
            console_host::Host host(options);
            ASSERT_EQ(console_host::kExitOk, host.Start()) << host.GetReport().Text();
            HostStopper stopper{host};
            console_host::ObjectFiles files;
            run(lang, host, stopper, files);
            if (HasFatalFailure())
                return;
        }
    }

    std::unique_ptr<testsupport::ScopedEnv> m_trust;
    std::unique_ptr<intaro_server::IntaroServer> m_server;
};

// Types the address and the credentials into the login dialog as an
// administrator does. OK is left to the caller, which may grab the dialog
// first.
inline void FillLogin(QWidget* dialog, const std::string& address, const char* user,
                      const char* password)
{
    const struct
    {
        const char* name;
        QString text;
    } fields[] = {{"addressEdit", QString::fromStdString(address)},
                  {"userEdit", QString::fromUtf8(user)},
                  {"passwordEdit", QString::fromUtf8(password)}};
    for (const auto& field : fields) {
        auto* edit = Child<QLineEdit>(dialog, field.name);
        ASSERT_NE(nullptr, edit);
        edit->clear();
        QTest::keyClicks(edit, field.text);
    }
}

// Presses the enabled button `name` of `parent`.
inline void Press(QWidget* parent, const char* name)
{
    auto* button = Child<QPushButton>(parent, name);
    ASSERT_NE(nullptr, button);
    EXPECT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace console_host_test
