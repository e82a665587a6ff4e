// The login data of the integration server: its address, and a user name
// with password or the console user's own account (domain authentication).
// Every connection view model holds one as its child, with the data of its
// connection; the login dialog ("vCenterLoginDlg", "vCenterLoginTenantDlg")
// shows a second instance of its own, filled from the dialog's creation
// parameters and read back by the opener when the dialog is accepted.
//
// The password lives only here, in the dialog's parameters and results and
// in the ConnectionSettings handed to the service; it is never traced. GUI
// thread only; the order of signals, slots and properties is a contract.
#pragma once

#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/iview_model_registry.h>
#include <qt/common/enums/scriptable_enums.h>
#include <services/intaro/iintaroservice.h>

#include <QtCore/QObject>
#include <QtCore/QString>

#include <boost/shared_ptr.hpp>

namespace ui {

class ConnectionSettingsViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString Address READ GetAddress WRITE SetAddress NOTIFY AddressChanged)
    Q_PROPERTY(QString Login READ GetLogin WRITE SetLogin NOTIFY LoginChanged)
    Q_PROPERTY(QString Password READ GetPassword WRITE SetPassword NOTIFY PasswordChanged)
    Q_PROPERTY(
        bool SavePassword READ GetSavePassword WRITE SetSavePassword NOTIFY SavePasswordChanged)
    Q_PROPERTY(
        bool UseDomainAuth READ GetUseDomainAuth WRITE SetUseDomainAuth NOTIFY UseDomainAuthChanged)
    Q_PROPERTY(QString DomainName READ GetDomainName WRITE SetDomainName NOTIFY DomainNameChanged)
    Q_PROPERTY(QString UserName READ GetUserName WRITE SetUserName NOTIFY UserNameChanged)
    Q_PROPERTY(bool UseDomainAuthEnabled READ GetUseDomainAuthEnabled WRITE SetUseDomainAuthEnabled
                   NOTIFY UseDomainAuthEnabledChanged)
    Q_PROPERTY(bool IsConnectionEnabled READ GetIsConnectionEnabled WRITE SetIsConnectionEnabled
                   NOTIFY IsConnectionEnabledChanged)
    Q_PROPERTY(bool IsPolicy READ GetIsPolicy WRITE SetIsPolicy NOTIFY IsPolicyChanged)
    Q_PROPERTY(bool IsOds READ GetIsOds WRITE SetIsOds NOTIFY IsOdsChanged)
    Q_PROPERTY(bool IsTenant READ GetIsTenant CONSTANT)
    Q_PROPERTY(bool IsUnderTenant READ GetIsUnderTenant CONSTANT)
    Q_PROPERTY(
        IntaroConnectionRequestReason::Type ConnectionRequestReason READ GetConnectionRequestReason
            WRITE SetConnectionRequestReason NOTIFY ConnectionRequestReasonChanged)
    Q_PROPERTY(QString AddressFault READ GetAddressFault NOTIFY AddressFaultChanged)

public:
    // The child of a connection view model, over the service's current
    // login data (texts UTF-8).
    ConnectionSettingsViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const services::ConnectionSettings& settings, QObject* parent);
    // The dialog's instance, empty until its creation parameters arrive.
    ConnectionSettingsViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        QObject* parent);

signals:
    void AddressChanged(QString value);
    void LoginChanged(QString value);
    void PasswordChanged();
    void IsConnectionEnabledChanged(bool);
    void SavePasswordChanged(bool);
    void UseDomainAuthChanged(bool);
    void IsPolicyChanged(bool);
    void IsOdsChanged(bool);
    void ConnectionRequestReasonChanged(IntaroConnectionRequestReason::Type);
    void DomainNameChanged();
    void UserNameChanged();
    void UseDomainAuthEnabledChanged(bool);
    // Declared for the forms; never emitted.
    void LastConnectionTimeChanged();
    // After the listed ones, so that their places stay.
    void AddressFaultChanged();

public slots:
    void SetAddress(QString value);
    void SetLogin(QString value);
    void SetPassword(QString value);
    QString GetAddress();
    QString GetLogin();
    QString GetPassword();
    void SetIsConnectionEnabled(bool value);
    bool GetIsConnectionEnabled();
    // Whether the data suffice to connect: an address with something else
    // than blanks that the client can use (AddressFault empty), and either
    // domain authentication or a user name with something else than blanks
    // and a password (blanks count); in the tenant edition the address
    // alone.
    void UpdateDataValidity();
    void SetSavePassword(bool value);
    bool GetSavePassword();
    void SetUseDomainAuth(bool value);
    bool GetUseDomainAuth();
    void SetIsPolicy(bool value);
    bool GetIsPolicy();
    void SetIsOds(bool value);
    bool GetIsOds();
    // The tenant edition of the product configuration.
    bool GetIsTenant();
    // Whether the console works under a tenant (the process-wide Intaro
    // service); false, traced, when there is no service.
    bool GetIsUnderTenant();
    void SetConnectionRequestReason(IntaroConnectionRequestReason::Type value);
    IntaroConnectionRequestReason::Type GetConnectionRequestReason();
    void SetDomainName(QString value);
    QString GetDomainName();
    void SetUserName(QString value);
    QString GetUserName();
    void SetUseDomainAuthEnabled(bool value);
    bool GetUseDomainAuthEnabled();
    // The data as the service takes them: the address and the user name
    // without leading and trailing white space, the password as typed;
    // with domain authentication no user name, no password and no saved
    // password.
    services::ConnectionSettings GetConnectionSettings();

public slots:
    // What is wrong with the address, for the dialog to say: "Scheme",
    // "Character", "Host" or "Port" (vzm_common::ServerAddressFault); empty
    // for a usable address and for none (which the dialog asks for anyway).
    // After the slots above, so that their places stay.
    QString GetAddressFault();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnUpdateDataImpl() override;

private:
    // The console user's domain and name, and whether the computer is in a
    // domain; outside one, domain authentication is switched off.
    void LoadDomainInfo();

    QString m_address;
    QString m_login;
    QString m_password;
    bool m_savePassword = false;
    bool m_useDomainAuth = false;
    bool m_isPolicy = false;
    bool m_isOds = false;
    IntaroConnectionRequestReason::Type m_connectionRequestReason =
        IntaroConnectionRequestReason::InitialLoading;
    QString m_domainName;
    QString m_userName;
    bool m_useDomainAuthEnabled = false;
    bool m_isConnectionEnabled = false;
    QString m_addressFault;
};

// Registered under "vCenterLoginDlg" and "vCenterLoginTenantDlg": the
// dialog's instance over the creation parameters, without parent.
class ConnectionSettingsViewModelFactory final : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override;
    static boost::shared_ptr<framework::ui::IViewModelFactory> Make();
};

} // namespace ui
