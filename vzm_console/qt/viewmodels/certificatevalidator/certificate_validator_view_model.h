// The server-certificate warnings ("SSLCertificateWarning",
// "SSLNoCertificateWarning"): what the certificate prompt found about the
// integration server's certificate, the server's address, the certificate
// itself, and the administrator's verdict, which the prompt reads back. The
// prompt also passes "CnName", "Thumbprint" and "InstalledThumbprint", which
// the forms read as they are. The certificate can be shown in the window
// "CertificateDetails". GUI thread only; the order of signals, slots and
// properties is a contract.
#pragma once

#include <certificatevalidationtypes.h>
#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/iview_model_registry.h>
#include <qt/common/enums/scriptable_enums.h>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <boost/shared_ptr.hpp>

namespace ui {

class CertificateValidatorViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(CertificateValidationResult::Type ValidationResult READ GetValidationResult WRITE
                   SetValidationResult NOTIFY ValidationResultChanged)
    Q_PROPERTY(QVariantList ValidationResults READ GetValidationResults WRITE SetValidationResults
                   NOTIFY ValidationResultsChanged)
    Q_PROPERTY(CertificateValidationVerdict::Type ValidationVerdict READ GetValidationVerdict WRITE
                   SetValidationVerdict NOTIFY ValidationVerdictChanged)
    Q_PROPERTY(QString ServerAddress READ GetServerAddress WRITE SetServerAddress NOTIFY
                   ServerAddressChanged)
    Q_PROPERTY(bool DoInstallCertificate READ GetDoInstallCertificate WRITE SetDoInstallCertificate
                   NOTIFY DoInstallCertificateChanged)

public:
    // `certificate` may be empty (no certificate to show); it must not be
    // null (precondition).
    CertificateValidatorViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<services::CertificateHolder>& certificate, QObject* parent);

signals:
    void ValidationResultChanged();
    void ValidationResultsChanged();
    void ValidationVerdictChanged();
    void ServerAddressChanged();
    void DoInstallCertificateChanged();

public slots:
    CertificateValidationResult::Type GetValidationResult();
    void SetValidationResult(CertificateValidationResult::Type value);
    QVariantList GetValidationResults();
    void SetValidationResults(QVariantList value);
    CertificateValidationVerdict::Type GetValidationVerdict();
    void SetValidationVerdict(CertificateValidationVerdict::Type value);
    QString GetServerAddress();
    void SetServerAddress(QString value);
    bool GetDoInstallCertificate();
    void SetDoInstallCertificate(bool value);
    // Opens "CertificateDetails" modally over the warning with the
    // certificate's fields; without a certificate it opens nothing and
    // traces at level 500.
    void ShowCertificate();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;

private:
    CertificateValidationResult::Type m_validationResult =
        CertificateValidationResult::InvalidCertificate;
    QVariantList m_validationResults;
    CertificateValidationVerdict::Type m_validationVerdict = CertificateValidationVerdict::Cancel;
    boost::shared_ptr<services::CertificateHolder> m_certificate;
    QString m_serverAddress;
    bool m_doInstallCertificate = false;
};

// Registered under "CertificateValidator": the view model over the
// certificate holder that certificate creation parameters carry (a new empty
// one for other parameters), without parent.
class CertificateValidatorViewModelFactory final : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override;
    static boost::shared_ptr<framework::ui::IViewModelFactory> Make();
};

} // namespace ui
