#include <qt/viewmodels/connectionsettings/connection_settings_view_model.h>

#include <environment/ienvironmentservice.h>
#include <framework/ui/base/qt_trace.h>
#include <od/detail/product_services.h>
#include <qt/common/text/utf16_text.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/common/viewmodel/view_model_registrations.h>

#include <pyx/contracts.h>
#include <vzm_common/server_address.h>

#include <boost/make_shared.hpp>

#include <exception>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::SetPropertyValue;
using framework::ui::TraceUi;

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

ConnectionSettingsViewModel::ConnectionSettingsViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const services::ConnectionSettings& settings, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_address(FromUtf8(settings.address)),
      m_login(FromUtf8(settings.login)), m_password(FromUtf8(settings.password)),
      m_savePassword(settings.savePassword), m_useDomainAuth(settings.useDomainAuth)
{
}

ConnectionSettingsViewModel::ConnectionSettingsViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters, QObject* parent)
    : BaseViewModel(creationParameters, parent)
{
}

void ConnectionSettingsViewModel::OnInitDataImpl()
{
    LoadDomainInfo();
}

void ConnectionSettingsViewModel::OnInitConnectionsImpl()
{
    ConnectChecked(this, SIGNAL(DataIsChanged()), this, SLOT(UpdateDataValidity()));
    ConnectChecked(this, SIGNAL(AddressChanged(QString)), this, SIGNAL(DataIsChanged()));
    ConnectChecked(this, SIGNAL(LoginChanged(QString)), this, SIGNAL(DataIsChanged()));
    ConnectChecked(this, SIGNAL(PasswordChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(this, SIGNAL(UseDomainAuthChanged(bool)), this, SIGNAL(DataIsChanged()));
    UpdateDataValidity();
}

void ConnectionSettingsViewModel::OnUpdateDataImpl()
{
    LoadDomainInfo();
    UpdateDataValidity();
}

void ConnectionSettingsViewModel::LoadDomainInfo()
{
    const boost::shared_ptr<framework::services::IEnvironmentService> environment =
        CONTRACT_INVARIANT_NOT_NULL(framework::services::GetEnvironmentService());
    SetDomainName(framework::utils::Utf16ToQString(environment->GetCurrentUserDomain()));
    SetUserName(framework::utils::Utf16ToQString(environment->GetCurrentUserName()));
    SetUseDomainAuthEnabled(environment->IsInDomain());
    if (!m_useDomainAuthEnabled)
        SetUseDomainAuth(false);
}

namespace {

// The name of what is wrong with `address`; empty when it is usable or
// empty.
QString AddressFaultOf(const QString& address)
{
    using vzm_common::ServerAddressFault;
    switch (vzm_common::CheckServerAddress(address.toStdU16String())) {
    case ServerAddressFault::kScheme:
        return QStringLiteral("Scheme");
    case ServerAddressFault::kCharacter:
        return QStringLiteral("Character");
    case ServerAddressFault::kHost:
        return QStringLiteral("Host");
    case ServerAddressFault::kPort:
        return QStringLiteral("Port");
    case ServerAddressFault::kNone:
    case ServerAddressFault::kEmpty:
        break;
    }
    return QString();
}

} // namespace

void ConnectionSettingsViewModel::UpdateDataValidity()
{
    const QString fault = AddressFaultOf(m_address);
    if (fault != m_addressFault) {
        m_addressFault = fault;
        emit AddressFaultChanged();
    }
    const bool hasAddress = !m_address.trimmed().isEmpty() && fault.isEmpty();
    bool enabled;
    if (GetIsTenant())
        enabled = hasAddress;
    else
        enabled = hasAddress &&
                  (m_useDomainAuth || (!m_login.trimmed().isEmpty() && !m_password.isEmpty()));
    SetIsConnectionEnabled(enabled);
}

QString ConnectionSettingsViewModel::GetAddressFault()
{
    return m_addressFault;
}

services::ConnectionSettings ConnectionSettingsViewModel::GetConnectionSettings()
{
    services::ConnectionSettings settings;
    settings.address = m_address.trimmed().toStdString();
    if (!m_useDomainAuth) {
        settings.login = m_login.trimmed().toStdString();
        // As typed: blanks around a password are part of it.
        settings.password = m_password.toStdString();
        settings.savePassword = m_savePassword;
    }
    settings.useDomainAuth = m_useDomainAuth;
    return settings;
}

void ConnectionSettingsViewModel::SetAddress(QString value)
{
    SetPropertyValue(m_address, value, [&] { emit AddressChanged(m_address); });
}

void ConnectionSettingsViewModel::SetLogin(QString value)
{
    SetPropertyValue(m_login, value, [&] { emit LoginChanged(m_login); });
}

void ConnectionSettingsViewModel::SetPassword(QString value)
{
    SetPropertyValue(m_password, value, [&] { emit PasswordChanged(); });
}

QString ConnectionSettingsViewModel::GetAddress()
{
    return m_address;
}

QString ConnectionSettingsViewModel::GetLogin()
{
    return m_login;
}

QString ConnectionSettingsViewModel::GetPassword()
{
    return m_password;
}

void ConnectionSettingsViewModel::SetIsConnectionEnabled(bool value)
{
    SetPropertyValue(m_isConnectionEnabled, value, [&] { emit IsConnectionEnabledChanged(value); });
}

bool ConnectionSettingsViewModel::GetIsConnectionEnabled()
{
    return m_isConnectionEnabled;
}

void ConnectionSettingsViewModel::SetSavePassword(bool value)
{
    SetPropertyValue(m_savePassword, value, [&] { emit SavePasswordChanged(value); });
}

bool ConnectionSettingsViewModel::GetSavePassword()
{
    return m_savePassword;
}

void ConnectionSettingsViewModel::SetUseDomainAuth(bool value)
{
    SetPropertyValue(m_useDomainAuth, value, [&] { emit UseDomainAuthChanged(value); });
}

bool ConnectionSettingsViewModel::GetUseDomainAuth()
{
    return m_useDomainAuth;
}

void ConnectionSettingsViewModel::SetIsPolicy(bool value)
{
    SetPropertyValue(m_isPolicy, value, [&] { emit IsPolicyChanged(value); });
}

bool ConnectionSettingsViewModel::GetIsPolicy()
{
    return m_isPolicy;
}

void ConnectionSettingsViewModel::SetIsOds(bool value)
{
    SetPropertyValue(m_isOds, value, [&] { emit IsOdsChanged(value); });
}

bool ConnectionSettingsViewModel::GetIsOds()
{
    return m_isOds;
}

bool ConnectionSettingsViewModel::GetIsTenant()
{
    return product_detail::initialization::IsTenantEdition();
}

bool ConnectionSettingsViewModel::GetIsUnderTenant()
{
    // A getter that forms and scripts read must not throw into Qt.
    try {
        return services::intaro::GetIntaroService()->IsTenant();
    } catch (const std::exception& error) {
        TraceUi(300, "ConnectionSettingsViewModel: GetIsUnderTenant: ", error.what());
        return false;
    }
}

void ConnectionSettingsViewModel::SetConnectionRequestReason(
    IntaroConnectionRequestReason::Type value)
{
    SetPropertyValue(m_connectionRequestReason, value,
                     [&] { emit ConnectionRequestReasonChanged(value); });
}

IntaroConnectionRequestReason::Type ConnectionSettingsViewModel::GetConnectionRequestReason()
{
    return m_connectionRequestReason;
}

void ConnectionSettingsViewModel::SetDomainName(QString value)
{
    SetPropertyValue(m_domainName, value, [&] { emit DomainNameChanged(); });
}

QString ConnectionSettingsViewModel::GetDomainName()
{
    return m_domainName;
}

void ConnectionSettingsViewModel::SetUserName(QString value)
{
    SetPropertyValue(m_userName, value, [&] { emit UserNameChanged(); });
}

QString ConnectionSettingsViewModel::GetUserName()
{
    return m_userName;
}

void ConnectionSettingsViewModel::SetUseDomainAuthEnabled(bool value)
{
    SetPropertyValue(m_useDomainAuthEnabled, value,
                     [&] { emit UseDomainAuthEnabledChanged(value); });
}

bool ConnectionSettingsViewModel::GetUseDomainAuthEnabled()
{
    return m_useDomainAuthEnabled;
}

void ConnectionSettingsViewModelFactory::Create(
    boost::shared_ptr<QObject>& viewModel,
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    viewModel = factory_kit::AdoptViewModel(new ConnectionSettingsViewModel(parameters, nullptr));
}

boost::shared_ptr<framework::ui::IViewModelFactory> ConnectionSettingsViewModelFactory::Make()
{
    return boost::make_shared<ConnectionSettingsViewModelFactory>();
}

} // namespace ui
