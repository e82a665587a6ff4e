#include <qt/viewmodels/baseserverconnectionviewmodel.h>

#include <certificatevaliditylogic.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/qt_trace.h>
#include <framework/ui/base/queued_call.h>
#include <framework/ui/base/to_qdatetime.h>
#include <od/detail/product_services.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/viewmodel/connection_prompts.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <qt/viewmodels/connectionsettings/connection_settings_view_model.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/results.h>

#include <QtCore/QMetaEnum>
#include <QtCore/QVariant>

#include <boost/make_shared.hpp>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::SetPropertyValue;
using framework::ui::TraceUi;

constexpr const char kTracePrefix[] = "ServerConnection: ";

const char* StateName(ConnectionStatusType::Type value)
{
    const QMetaObject& meta = ConnectionStatusType::staticMetaObject;
    const char* key = meta.enumerator(meta.indexOfEnumerator("Type")).valueToKey(value);
    return key ? key : "unknown";
}

ResultCode::Type NormalizeConnectionError(ResultCode::Type value)
{
    switch (value) {
    case ResultCode::Ok:
    case ResultCode::False:
    case ResultCode::AccessDenied:
    case ResultCode::InvalidArgument:
    case ResultCode::NotFound:
    case ResultCode::OperationCanceled:
    case ResultCode::MediaError:
    case ResultCode::Prohibited:
        return value;
    default:
        return value >= ResultCode::InvalidSslCertificatesPath &&
                       value <= ResultCode::NotUnderTenant
                   ? value
                   : ResultCode::InternalError;
    }
}

// Inside a catch block: the failure traced at level 300; its code.
pyx::result_t TraceFailure(const char* operation) noexcept
{
    return framework::ui::TraceCaught(std::string(kTracePrefix) + operation + ": ");
}

} // namespace

BaseServerConnectionViewModel::BaseServerConnectionViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<services::intaro::IIntaroService>& intaroService, QObject* parent)
    : BaseViewModel(creationParameters, parent),
      m_intaroService(CONTRACT_REQUIRE_NOT_NULL(intaroService)),
      m_connectionSettingsModel(CONTRACT_REQUIRE_NOT_NULL(new ConnectionSettingsViewModel(
          creationParameters, intaroService->GetConnectionSettings(), this)))
{
}

BaseServerConnectionViewModel::~BaseServerConnectionViewModel()
{
    m_certificatePrompt.reset();
    m_connectionSettingsModel.clear();
    m_intaroService.reset();
}

void BaseServerConnectionViewModel::ForwardOwnAnswers(services::intaro::IIntaroService& service,
                                                      const boost::shared_ptr<QObject>& held,
                                                      BaseServerConnectionViewModel* model,
                                                      AnswerHandler deliver)
{
    CONTRACT_REQUIRE_NOT_NULL(model);
    factory_kit::ForwardTracked(
        service.GetInfrastructureRequestAnsweredSignal(), held,
        [model, deliver](uint64_t request, int result,
                         const services::intaro::InfrastructureDataList& list) {
            // Runs on the service's thread while `held` keeps the model;
            // the call is posted to the model and dropped with it.
            framework::ui::PostQueuedCall(model, [model, deliver, request, result, list] {
                if (model->TakeOwnAnswer(request))
                    deliver(result, list);
            });
        });
}

bool BaseServerConnectionViewModel::TakeOwnAnswer(uint64_t requestNumber)
{
    if (m_requestOutstanding && requestNumber == m_requestNumber) {
        m_requestOutstanding = false;
        return true;
    }
    TraceUi(800, "ServerConnection: the answer to request ", requestNumber,
            " is not this page's: ignored");
    return false;
}

ConnectionSettingsViewModel& BaseServerConnectionViewModel::Settings()
{
    return *CONTRACT_INVARIANT_NOT_NULL(m_connectionSettingsModel.data());
}

// --- properties ------------------------------------------------------------------------

ConnectionStatusType::Type BaseServerConnectionViewModel::GetConnectionState()
{
    return m_connectionState;
}

ResultCode::Type BaseServerConnectionViewModel::GetConnectionError()
{
    return m_connectionError;
}

QDateTime BaseServerConnectionViewModel::GetLastConnectionTime()
{
    return framework::utils::ToQDateTime(m_intaroService->GetLastConnectionTime());
}

bool BaseServerConnectionViewModel::GetHasLastConnectionTime()
{
    return !m_intaroService->GetLastConnectionTime().is_not_a_date_time();
}

void BaseServerConnectionViewModel::SetConnectionError(ResultCode::Type value)
{
    SetPropertyValue(m_connectionError, NormalizeConnectionError(value),
                     [&] { emit ConnectionErrorChanged(); });
}

ConnectionSettingsViewModel* BaseServerConnectionViewModel::GetConnectionSettingsModel()
{
    return m_connectionSettingsModel.data();
}

QObject* BaseServerConnectionViewModel::GetConnectionSettingsObject()
{
    return m_connectionSettingsModel.data();
}

void BaseServerConnectionViewModel::SetConnectionState(ConnectionStatusType::Type value)
{
    if (value != m_connectionState) {
        TraceUi(800, "SetConnectionState: ", StateName(value));
        m_connectionState = value;
        emit LastConnectionTimeChanged();
        emit ConnectionErrorChanged();
        emit ConnectionStateChanged();
        UpdateModelState();
    }
    // Also for a state held already: the prompts follow the state, not its
    // change.
    switch (m_connectionState) {
    case ConnectionStatusType::Connecting:
    case ConnectionStatusType::Loading:
        InstallUserPrompts();
        break;
    case ConnectionStatusType::Failed:
    case ConnectionStatusType::Connected:
        RemoveUserPrompts();
        break;
    default:
        break;
    }
}

void BaseServerConnectionViewModel::SetConnectionStateEx(ConnectionStatusType::Type value,
                                                         ResultCode::Type result)
{
    SetConnectionError(result);
    SetConnectionState(value);
}

void BaseServerConnectionViewModel::SetConnectionStateEx(ConnectionStatusType::Type value)
{
    SetConnectionStateEx(value, ResultCode::Ok);
}

bool BaseServerConnectionViewModel::GetIsIntaroMode()
{
    return m_isIntaroMode;
}

void BaseServerConnectionViewModel::SetIsIntaroMode(bool value)
{
    SetPropertyValue(m_isIntaroMode, value, [&] { emit IsIntaroModeChanged(); });
}

void BaseServerConnectionViewModel::SetIsIntaroModeSupported(bool value)
{
    SetPropertyValue(m_isIntaroModeSupported, value, [&] { emit IsIntaroModeSupportedChanged(); });
}

bool BaseServerConnectionViewModel::GetIsIntaroModeSupported()
{
    return m_isIntaroModeSupported;
}

bool BaseServerConnectionViewModel::GetIsPolicy()
{
    return Settings().GetIsPolicy();
}

void BaseServerConnectionViewModel::SetIsPolicy(bool value)
{
    Settings().SetIsPolicy(value);
}

bool BaseServerConnectionViewModel::GetIsOds()
{
    return Settings().GetIsOds();
}

void BaseServerConnectionViewModel::SetIsOds(bool value)
{
    Settings().SetIsOds(value);
}

bool BaseServerConnectionViewModel::GetIsTenant()
{
    return Settings().GetIsTenant();
}

bool BaseServerConnectionViewModel::GetIsUnderTenant()
{
    return Settings().GetIsUnderTenant();
}

void BaseServerConnectionViewModel::SetConnectionRequestReason(
    IntaroConnectionRequestReason::Type value)
{
    Settings().SetConnectionRequestReason(value);
}

IntaroConnectionRequestReason::Type BaseServerConnectionViewModel::GetConnectionRequestReason()
{
    return Settings().GetConnectionRequestReason();
}

bool BaseServerConnectionViewModel::GetIsSilentRequestAttempt()
{
    return m_isSilentRequestAttempt;
}

boost::shared_ptr<services::intaro::IIntaroService>
BaseServerConnectionViewModel::GetIntaroService() const
{
    return m_intaroService;
}

services::intaro::InfrastructureDataList
BaseServerConnectionViewModel::GetServiceInfrastructureList() const
{
    return m_intaroService->GetInfrastructureDataList();
}

// --- life cycle ------------------------------------------------------------------------

void BaseServerConnectionViewModel::OnInitDataImpl()
{
    SyncConnectionStateFromService();
}

void BaseServerConnectionViewModel::OnInitConnectionsImpl()
{
    ConnectChecked(this, SIGNAL(ConnectionStateChanged()), this, SIGNAL(ConnectionErrorChanged()));
    ConnectChecked(&Settings(), SIGNAL(DataIsChanged()), this, SLOT(UpdateModelState()));
    KeepLoginDataOutOfChanges();
    UpdateModelState();
}

void BaseServerConnectionViewModel::KeepLoginDataOutOfChanges()
{
    // Neither the page's change signal nor the settings model's own dirty
    // flag, which the page's DataIsDirty reads through its children.
    QObject::disconnect(&Settings(), SIGNAL(DataIsChanged()), this, SIGNAL(DataIsChanged()));
    QObject::disconnect(&Settings(), SIGNAL(DataIsChanged()), &Settings(), SLOT(OnDataChanged()));
}

void BaseServerConnectionViewModel::OnUpdateDataImpl()
{
    SyncConnectionStateFromService();
    ReloadConnectionSettings();
    UpdateModelState();
}

void BaseServerConnectionViewModel::OnFinishActivityImpl()
{
    // Run by the closing page's view: nothing may escape into Qt.
    try {
        RemoveUserPrompts();
        // Only a request of this page that is still unanswered is stopped:
        // every request is started on the GUI thread, so the service's last
        // request is this page's exactly when its number is this page's.
        if (m_requestOutstanding && m_intaroService->GetLastRequestNumber() == m_requestNumber)
            m_intaroService->StopConnection();
        m_requestOutstanding = false;
        SetConnectionStateEx(ConnectionStatusType::Failed, ResultCode::InvalidState);
    } catch (...) {
        TraceFailure("OnFinishActivity");
    }
}

void BaseServerConnectionViewModel::UpdateModelState()
{
    switch (m_connectionState) {
    case ConnectionStatusType::Connecting:
        SetProcessLongOperation(true);
        break;
    case ConnectionStatusType::Failed:
    case ConnectionStatusType::Connected:
        SetProcessLongOperation(false);
        break;
    default:
        break;
    }
    SetIsDataComplete(Settings().GetIsConnectionEnabled());
}

void BaseServerConnectionViewModel::SyncConnectionStateFromService()
{
    const pyx::result_t result = m_intaroService->GetLastResult();
    if (result == pyx::eNotInitialized)
        SetConnectionState(GetHasLastConnectionTime() ? ConnectionStatusType::NotConnected
                                                      : ConnectionStatusType::NeverConnected);
    else if (PYX_FAILED(result))
        SetConnectionStateEx(ConnectionStatusType::Failed,
                             framework::mappers::ToUiResultCode(result));
    else if (!m_intaroService->GetInfrastructureDataList().empty())
        SetConnectionState(ConnectionStatusType::Connected);
}

void BaseServerConnectionViewModel::ReloadConnectionSettings()
{
    ConnectionSettingsViewModel& settings = Settings();
    settings.OnUpdateData();
    const services::ConnectionSettings stored = m_intaroService->GetConnectionSettings();
    settings.setProperty("Address", QString::fromStdString(stored.address));
    settings.setProperty("Login", QString::fromStdString(stored.login));
    settings.setProperty("Password", QString::fromStdString(stored.password));
    settings.setProperty("SavePassword", stored.savePassword);
    settings.setProperty("UseDomainAuth", stored.useDomainAuth);
}

// --- prompts ---------------------------------------------------------------------------

void BaseServerConnectionViewModel::InstallUserPrompts()
{
    const boost::shared_ptr<framework::ui::IView> dialog = GetDialog();
    IConnectionPrompts& prompts = GetConnectionPrompts();
    boost::shared_ptr<services::ICertificateValidityLogic> prompt =
        prompts.CreateCertificatePrompt(dialog);
    if (m_certificatePrompt)
        m_certificatePrompt->Cancel();
    m_certificatePrompt = std::move(prompt);
    m_intaroService->SetCertificateValidityLogic(m_certificatePrompt);
    prompts.InstallProxyPrompt(dialog);
}

void BaseServerConnectionViewModel::RemoveUserPrompts()
{
    if (m_certificatePrompt)
        m_certificatePrompt->Cancel();
    m_certificatePrompt.reset();
    m_intaroService->SetCertificateValidityLogic(m_certificatePrompt);
    GetConnectionPrompts().ResetProxyPrompt();
}

// --- requests --------------------------------------------------------------------------

bool BaseServerConnectionViewModel::IsChangeBlocked()
{
    return GetIsReadOnly() &&
           GetConnectionRequestReason() == IntaroConnectionRequestReason::ChangeAssignment;
}

void BaseServerConnectionViewModel::SetConnectionSilent()
{
    try {
        if (IsChangeBlocked())
            return;
        m_isSilentRequestAttempt = true;
        StartInfrastructureQuery();
    } catch (...) {
        TraceFailure("SetConnectionSilent");
    }
}

void BaseServerConnectionViewModel::SetConnectionWithSettingRequest()
{
    try {
        if (IsChangeBlocked())
            return;
        m_isSilentRequestAttempt = false;
        if (EditConnectionSettings())
            StartInfrastructureQuery();
    } catch (...) {
        TraceFailure("SetConnectionWithSettingRequest");
    }
}

void BaseServerConnectionViewModel::StartInfrastructureQuery()
{
    if (GetIsTenant())
        QueryIntaroTenantInfrastructureList();
    else if (m_isIntaroModeSupported)
        QueryIntaroInfrastructureList();
    else
        QueryIntaroInfrastructureInfoList();
}

void BaseServerConnectionViewModel::RunRequest(
    const char* prefix, ConnectionStatusType::Type state,
    const std::function<pyx::result_t(const services::ConnectionSettings&)>& start,
    const QString* infrastructureId)
{
    GuardConnection([&] {
        ConnectionSettingsViewModel& settings = Settings();
        if (!settings.GetIsConnectionEnabled()) {
            TraceUi(500, prefix, "skipped: no data for connection...");
            return;
        }
        // The password stays out of every trace.
        const services::ConnectionSettings data = settings.GetConnectionSettings();
        if (infrastructureId)
            TraceUi(800, prefix, "address: ", data.address, ", id: ", *infrastructureId);
        else
            TraceUi(800, prefix, "address: ", data.address);
        SetConnectionState(state);
        const pyx::result_t started = start(data);
        if (PYX_FAILED(started))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, started);
        m_requestNumber = m_intaroService->GetLastRequestNumber();
        m_requestOutstanding = true;
    });
}

void BaseServerConnectionViewModel::QueryIntaroInfrastructureList()
{
    RunRequest("QueryIntaroInfrastructureList: ", ConnectionStatusType::Connecting,
               [this](const services::ConnectionSettings& data) {
                   return m_intaroService->LoadInfrastructureListAsynk(data);
               });
}

void BaseServerConnectionViewModel::QueryIntaroInfrastructureInfoList()
{
    RunRequest("QueryIntaroInfrastructureInfoList: ", ConnectionStatusType::Connecting,
               [this](const services::ConnectionSettings& data) {
                   return m_intaroService->LoadInfrastructureInfoListAsynk(data);
               });
}

void BaseServerConnectionViewModel::QueryIntaroTenantInfrastructureList()
{
    bool tenant = false;
    const bool asked = GuardConnection([&] {
        tenant = m_intaroService->IsTenant();
        if (!tenant)
            SetConnectionStateEx(ConnectionStatusType::Failed, ResultCode::NotUnderTenant);
    });
    if (!asked || !tenant)
        return;
    RunRequest("QueryIntaroTenantInfrastructureList: ", ConnectionStatusType::Connecting,
               [this](const services::ConnectionSettings& data) {
                   return m_intaroService->LoadTenantInventoryAsync(data);
               });
}

void BaseServerConnectionViewModel::QueryInfrastructureInventory(const QString& infrastructureId)
{
    const std::string id = infrastructureId.toStdString();
    RunRequest(
        "QueryInfrastructureInventory: ", ConnectionStatusType::Loading,
        [this, &id](const services::ConnectionSettings& data) {
            return m_intaroService->LoadInventoryAsynk(data, id);
        },
        &infrastructureId);
}

void BaseServerConnectionViewModel::HandleConnectionException()
{
    const pyx::result_t code = TraceFailure("request");
    SetConnectionStateEx(ConnectionStatusType::Failed, framework::mappers::ToUiResultCode(code));
}

bool BaseServerConnectionViewModel::GuardConnection(const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (...) {
        HandleConnectionException();
        return false;
    }
}

// --- dialogs ---------------------------------------------------------------------------

bool BaseServerConnectionViewModel::EditConnectionSettings()
{
    try {
        if (IsChangeBlocked())
            return false;
        ConnectionSettingsViewModel& settings = Settings();
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        ResultsMap results(QStringLiteral("Address,Login,Password,SavePassword,UseDomainAuth"));
        for (auto key = results.keyBegin(); key != results.keyEnd(); ++key)
            parameters->SetProperty(*key, settings.property(key->toUtf8().constData()));
        parameters->SetProperty(QStringLiteral("IsPolicy"), GetIsPolicy());
        parameters->SetProperty(QStringLiteral("IsOds"), GetIsOds());
        parameters->SetProperty(QStringLiteral("ConnectionRequestReason"),
                                static_cast<int>(settings.GetConnectionRequestReason()));
        const QString window = GetIsTenant() ? QStringLiteral("vCenterLoginTenantDlg")
                                             : QStringLiteral("vCenterLoginDlg");
        if (DoModalDialog(window, parameters, results) != framework::ui::DialogResult::Accepted)
            return false;
        for (auto entry = results.constBegin(); entry != results.constEnd(); ++entry)
            settings.setProperty(entry.key().toUtf8().constData(), entry.value());
        return true;
    } catch (...) {
        TraceFailure("EditConnectionSettings");
        return false;
    }
}

pyx::result_t BaseServerConnectionViewModel::SelectInfrastructure(QString& selectedInfrastructureId,
                                                                  bool& isIntaroMode)
{
    try {
        if (GetIsReadOnly())
            return pyx::eProhibited;
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        parameters->m_isInitialCreation = GetIsInitialCreation();
        ResultsMap results(
            QStringLiteral("SelectedInfrastructureId,IsIntaroModeSupported,IsIntaroMode"));
        parameters->SetProperty(QStringLiteral("OriginalInfrastructureId"),
                                selectedInfrastructureId);
        parameters->SetProperty(QStringLiteral("OriginalIsIntaroMode"), isIntaroMode);
        parameters->SetProperty(QStringLiteral("IsIntaroModeSupported"), m_isIntaroModeSupported);
        parameters->SetProperty(QStringLiteral("IsPolicy"), GetIsPolicy());
        parameters->SetProperty(QStringLiteral("IsOds"), GetIsOds());
        const QString window = m_isIntaroModeSupported
                                   ? QStringLiteral("IntaroModeSupportedInfrastructureList")
                                   : QStringLiteral("IntaroInfrastructureList");
        switch (DoModalDialog(window, parameters, results)) {
        case framework::ui::DialogResult::Rejected:
            return pyx::eOperationCancelled;
        case framework::ui::DialogResult::Accepted:
            break;
        default:
            return pyx::eUnspecifiedError;
        }
        const bool newMode =
            m_isIntaroModeSupported && results.value(QStringLiteral("IsIntaroMode")).toBool();
        const QString newId =
            newMode
                ? QString()
                : results.value(QStringLiteral("SelectedInfrastructureId")).toString().trimmed();
        if (!newMode && newId.isEmpty())
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "selectedInfrastructureId is empty";
        selectedInfrastructureId = newId;
        isIntaroMode = newMode;
        return pyx::sOK;
    } catch (...) {
        return TraceFailure("SelectInfrastructure");
    }
}

} // namespace ui
