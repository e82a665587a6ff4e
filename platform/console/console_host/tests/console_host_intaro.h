// What the page runs against the integration server's stand-in share: the
// server's TLS set-up over the test certificates and the answer to the
// login dialog.
#pragma once

#include "console_host_support.h"

#include <intaro_server/intaro_server.h>
#include <testsupport/test_certificates.h>

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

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
