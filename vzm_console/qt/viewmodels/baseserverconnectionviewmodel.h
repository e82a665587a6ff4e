// The base of every view model that connects a console page to the Intaro
// integration server through the Intaro service: the connection's state and
// error as properties, the login data as the child settings model, the
// login dialog and the infrastructure list dialog, the service's requests,
// and the certificate and proxy prompts attached while a request runs.
//
// Answers reach a page only for the requests it started itself: every
// accepted request takes the service's next request number, which this
// model keeps until the answer with that number comes back; answers of
// other pages' requests are traced and dropped. A derived class's factory
// connects the service's numbered answers with ForwardOwnAnswers, and the
// derived class handles them in its OnIntaroInfoListLoaded slot. Closing the
// page stops only a request of its own that is still unanswered.
//
// GUI thread only; the order of signals, slots and properties is a
// contract.
#pragma once

#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <services/intaro/iintaroservice.h>

#include <pyx/base.h>

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>

namespace services {
class ICertificateValidityLogic;
} // namespace services

namespace ui {

class ConnectionSettingsViewModel;

class BaseServerConnectionViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(ConnectionStatusType::Type ConnectionState READ GetConnectionState WRITE
                   SetConnectionState NOTIFY ConnectionStateChanged)
    Q_PROPERTY(ResultCode::Type ConnectionError READ GetConnectionError WRITE SetConnectionError
                   NOTIFY ConnectionErrorChanged)
    Q_PROPERTY(
        QDateTime LastConnectionTime READ GetLastConnectionTime NOTIFY LastConnectionTimeChanged)
    Q_PROPERTY(bool HasLastConnectionTime READ GetHasLastConnectionTime CONSTANT)
    Q_PROPERTY(QObject* ConnectionSettings READ GetConnectionSettingsObject CONSTANT)
    Q_PROPERTY(
        bool IsIntaroMode READ GetIsIntaroMode WRITE SetIsIntaroMode NOTIFY IsIntaroModeChanged)
    Q_PROPERTY(bool IsIntaroModeSupported READ GetIsIntaroModeSupported WRITE
                   SetIsIntaroModeSupported NOTIFY IsIntaroModeSupportedChanged)
    Q_PROPERTY(bool IsTenant READ GetIsTenant CONSTANT)
    Q_PROPERTY(bool IsUnderTenant READ GetIsUnderTenant CONSTANT)

public:
    // `intaroService` must not be empty (precondition).
    BaseServerConnectionViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<services::intaro::IIntaroService>& intaroService, QObject* parent);
    ~BaseServerConnectionViewModel() override;

    // For the factories of derived classes: every answer of `service` is
    // carried to the thread of `model` (held by the factory in `held`, whose
    // end ends the connection), and there, when it answers the model's own
    // unanswered request, handed to `deliver` (which emits the derived
    // class's OnIntaroInfoListLoadedSignal); any other answer is traced at
    // level 800 and dropped.
    using AnswerHandler =
        std::function<void(int result, const services::intaro::InfrastructureDataList& list)>;
    static void ForwardOwnAnswers(services::intaro::IIntaroService& service,
                                  const boost::shared_ptr<QObject>& held,
                                  BaseServerConnectionViewModel* model, AnswerHandler deliver);
    // Whether the answer with `requestNumber` is the one this model waits
    // for; true at most once per request (it is answered then). Any other
    // answer is traced at level 800.
    bool TakeOwnAnswer(uint64_t requestNumber);

signals:
    void ConnectionStateChanged();
    void ConnectionErrorChanged();
    // Declared for the forms; never emitted.
    void IsConnectionEnabledChanged(bool);
    void LastConnectionTimeChanged();
    void IsIntaroModeChanged();
    void IsIntaroModeSupportedChanged();

public slots:
    ConnectionStatusType::Type GetConnectionState();
    ResultCode::Type GetConnectionError();
    // The service's last successful connection in UTC; invalid when there
    // is none.
    QDateTime GetLastConnectionTime();
    bool GetHasLastConnectionTime();
    // Connects without asking for the login data.
    void SetConnectionSilent();
    // Asks for the login data first, then connects when they are accepted.
    void SetConnectionWithSettingRequest();
    // Keeps the codes a page explains (Ok, False, AccessDenied,
    // InvalidArgument, NotFound, OperationCanceled, MediaError, Prohibited,
    // 46 to 61); every other code is stored as InternalError.
    void SetConnectionError(ResultCode::Type value);
    ConnectionSettingsViewModel* GetConnectionSettingsModel();
    void SetConnectionState(ConnectionStatusType::Type value);
    void SetConnectionStateEx(ConnectionStatusType::Type value, ResultCode::Type result);
    void SetConnectionStateEx(ConnectionStatusType::Type value);
    void QueryIntaroInfrastructureList();
    void QueryIntaroInfrastructureInfoList();
    void QueryIntaroTenantInfrastructureList();
    bool GetIsIntaroMode();
    void SetIsIntaroMode(bool value);
    void SetIsIntaroModeSupported(bool value);
    bool GetIsIntaroModeSupported();
    bool GetIsPolicy();
    void SetIsPolicy(bool value);
    bool GetIsOds();
    void SetIsOds(bool value);
    bool GetIsTenant();
    bool GetIsUnderTenant();
    void SetConnectionRequestReason(IntaroConnectionRequestReason::Type value);
    IntaroConnectionRequestReason::Type GetConnectionRequestReason();
    bool GetIsSilentRequestAttempt();

protected slots:
    void UpdateModelState();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnUpdateDataImpl() override;
    void OnFinishActivityImpl() override;

    // Loads the inventory of the infrastructure `infrastructureId`.
    void QueryInfrastructureInventory(const QString& infrastructureId);
    // The infrastructure list dialog over the incoming choice; 0 with both
    // arguments set to the accepted choice, 0x80000066 on a read-only page,
    // 0x80000051 when cancelled, 0x8000004B when the window cannot be made,
    // or the code of a failure (both arguments keep their values then).
    pyx::result_t SelectInfrastructure(QString& selectedInfrastructureId, bool& isIntaroMode);
    // The login dialog; true when it was accepted (the settings model holds
    // the new data then).
    bool EditConnectionSettings();
    // The list request of this edition and mode.
    void StartInfrastructureQuery();
    boost::shared_ptr<services::intaro::IIntaroService> GetIntaroService() const;
    services::intaro::InfrastructureDataList GetServiceInfrastructureList() const;
    // Inside a catch block: traces the exception in flight and fails the
    // connection with its code.
    void HandleConnectionException();
    // Runs `body` as a step of the connection: an exception that leaves it
    // is handled so. True when `body` ran to its end.
    bool GuardConnection(const std::function<void()>& body);
    void SyncConnectionStateFromService();
    void ReloadConnectionSettings();
    void InstallUserPrompts();
    void RemoveUserPrompts();
    // The login data are the console user's, kept by the Intaro service,
    // not a part of the settings a page edits: their edits in the login
    // dialog must not mark the page changed. Undoes what the children's
    // initialisation made of the settings model's DataIsChanged: the
    // upward signal and its own dirty flag.
    void KeepLoginDataOutOfChanges();

private:
    QObject* GetConnectionSettingsObject();
    ConnectionSettingsViewModel& Settings();
    // A request of `prefix`'s kind with the settings model's data: the skip
    // trace without data, else `state`, then `start` (the service's call),
    // whose number this model keeps when the service accepts it. The
    // inventory's id, when there is one, is traced with the address.
    void RunRequest(const char* prefix, ConnectionStatusType::Type state,
                    const std::function<pyx::result_t(const services::ConnectionSettings&)>& start,
                    const QString* infrastructureId = nullptr);
    // ReadOnly with the request reason ChangeAssignment: neither connect
    // nor ask.
    bool IsChangeBlocked();

    boost::shared_ptr<services::intaro::IIntaroService> m_intaroService;
    QPointer<ConnectionSettingsViewModel> m_connectionSettingsModel;
    ConnectionStatusType::Type m_connectionState = ConnectionStatusType::NotConnected;
    ResultCode::Type m_connectionError = ResultCode::Ok;
    boost::shared_ptr<services::ICertificateValidityLogic> m_certificatePrompt;
    bool m_isIntaroMode = false;
    bool m_isIntaroModeSupported = false;
    bool m_isSilentRequestAttempt = false;
    // The number of this model's last accepted request while its answer is
    // outstanding.
    uint64_t m_requestNumber = 0;
    bool m_requestOutstanding = false;
};

} // namespace ui
