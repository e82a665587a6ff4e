// The connection model of the pages that show infrastructure trees (the
// protected nodes of a policy, the scan scope of a scan task): it drives the
// connection (initial load, update, change of assignment), takes the lists
// that the Intaro service loads, checks them, lets the administrator choose
// an infrastructure when the assigned one is missing or another is asked
// for, keeps the loaded list and the assigned infrastructure (name, id,
// inventory root) and tells the node tree through
// RaiseIntaroInfrastructureDataLoaded whether a new infrastructure was
// selected or the same one got fresh data.
//
// Infrastructure ids are UTF-8 on the service's side and QString here; every
// conversion goes through UTF-8, so an id that leaves as text comes back as
// the same bytes.
//
// GUI thread only: the service's answers arrive through the queued
// connection of OnIntaroInfoListLoadedSignal. The order of signals, slots
// and properties is a contract.
#pragma once

#include <qt/viewmodels/baseserverconnectionviewmodel.h>
#include <services/intaro/infrastructure_data.h>

#include <pyx/base.h>
#include <pyx/string.h>

#include <QtCore/QString>

#include <optional>
#include <utility>

namespace ui {

// The spelling of the result code in the signatures that carry it.
using result_t = pyx::result_t;

class ServerConnectionViewModel : public BaseServerConnectionViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString InfrastructureName READ GetInfrastructureName WRITE SetInfrastructureName
                   NOTIFY InfrastructureNameChanged)
    Q_PROPERTY(QString InfrastructureId READ GetInfrastructureId WRITE SetInfrastructureId NOTIFY
                   InfrastructureIdChanged)
    Q_PROPERTY(QString IntaroName READ GetIntaroName WRITE SetIntaroName NOTIFY IntaroNameChanged)

public:
    ServerConnectionViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<services::intaro::IIntaroService>& intaroService, QObject* parent);
    ~ServerConnectionViewModel() override;

    const services::intaro::InfrastructureDataList& GetInfrastructureDataList() const;
    // The first entry of `list` whose id has the UTF-8 bytes of `id`; null
    // for an empty id or none.
    static const services::intaro::InfrastructureData*
    FindInfrastructureData(const services::intaro::InfrastructureDataList& list, const QString& id);
    pyx::types::string8_t GetRootMobId() const;
    // Takes the service's current list and selects the assigned
    // infrastructure in it again; throws when that infrastructure is not in
    // the list (list and assignment stay as they were then).
    void RefreshFromService();
    // The infrastructure the edited settings name, as they were loaded: the
    // properties change (and say so) without making the page's data changed,
    // which an edit of the infrastructure does.
    void TakeInfrastructureFromSettings(const QString& name, const QString& id);
    // Whether `inventory` has a readable infrastructure root; a failure is
    // traced at level 300.
    static bool GetIsValidInventory(const pyx::objptr_t<vzm::inventory::IInventory>& inventory);
    // The types of the queued answers under the names their signatures
    // spell; any thread, again harmless.
    static void RegisterMetaTypes();

signals:
    void InfrastructureNameChanged();
    void InfrastructureIdChanged();
    void IntaroNameChanged();
    void OnIntaroInfoListLoadedSignal(result_t result, services::intaro::InfrastructureDataList);
    void CallLaterSetConnection();
    void CallLaterInitialConnect();
    void CallLaterUpdateConnection();
    // Declared for the pages; this class never emits them.
    void OnInfrastructureAssignmentAboutToChange();
    void OnInfrastructureAssignmentChanged();
    void RaiseIntaroInfrastructureDataLoaded(bool isNewInfrastructureSelected);

public slots:
    void SetConnection();
    void InitialConnect();
    void UpdateConnection();
    QString GetInfrastructureName();
    void SetInfrastructureName(QString value);
    QString GetInfrastructureId();
    void SetInfrastructureId(QString value);
    QString GetIntaroName();
    void SetIntaroName(QString value);

protected slots:
    void OnIntaroInfoListLoaded(result_t result, services::intaro::InfrastructureDataList);

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnUpdateDataImpl() override;

    // Whether the list is to be processed; a failure moves the state to
    // Failed (and offers the login dialog where that helps).
    bool HandleLoadResult(ResultCode::Type code,
                          const services::intaro::InfrastructureDataList& list);
    ResultCode::Type CheckLoadedData(bool isIntaroMode, const QString& id,
                                     const services::intaro::InfrastructureDataList& list);
    // The infrastructure (id) or Intaro mode (true) to apply. Cancelling the
    // list keeps the current choice when the list has it; none (nothing
    // chosen) when it has not, and when a read-only page, which cannot
    // choose, has no valid choice. Throws pyx::CheckResultFailedException
    // when the list fails.
    std::optional<std::pair<QString, bool>>
    ChooseInfrastructure(const services::intaro::InfrastructureDataList& list);
    // Nothing was chosen: not connected to an infrastructure when none is
    // assigned, failed (InfrastructureNotFound) when the assigned one is
    // missing.
    void LeaveUnchosen();
    bool ShowNoInfrastructureHasBeenFoundMessageBox(const QString& name);
    bool HasSelectionChanged(bool isIntaroMode, const QString& id);
    void ApplyLoadedData(bool isIntaroMode, const QString& id,
                         const services::intaro::InfrastructureDataList& list);

private:
    void Connect(IntaroConnectionRequestReason::Type reason);
    void OnTenantListLoaded(ResultCode::Type code,
                            const services::intaro::InfrastructureDataList& list);
    void ProcessIntaroModeInfoListLoaded(ResultCode::Type code,
                                         const services::intaro::InfrastructureDataList& list);
    void
    ProcessIntaroInfrastructureInfoListLoaded(ResultCode::Type code,
                                              const services::intaro::InfrastructureDataList& list);
    void OnInventoryLoaded(ResultCode::Type code,
                           const services::intaro::InfrastructureDataList& list);
    void ApplyTenantData(const services::intaro::InfrastructureDataList& list);
    void ApplyAssignment(bool isIntaroMode, const QString& id,
                         const services::intaro::InfrastructureDataList& list);
    void SetAssignedInfrastructureData(const services::intaro::InfrastructureDataList& list,
                                       const QString& currentId);
    void SetAssignedInfrastructure(const services::intaro::InfrastructureData& entry);
    void ResetAssignedInfrastructure();
    void SetInfrastructureList(const services::intaro::InfrastructureDataList& list);

    services::intaro::InfrastructureDataList m_infrastructureList;
    services::intaro::InfrastructureData m_assignedInfrastructureData;
    QString m_infrastructureName;
    QString m_infrastructureId;
    QString m_intaroName;
    pyx::types::string8_t m_rootMobId;
};

} // namespace ui
