// The connection page of a policy and of an on-demand scan task
// ("vCenterLogin", "vCenterLoginTenant"): the administrator connects to the
// Intaro integration server and chooses the infrastructure the policy or
// task is attached to, or, for a policy, the integration server as a whole
// (Intaro mode). The page reads the attachment from the edited settings
// when it starts and writes it back on commit, only once it is Connected.
//
// Answers are taken only for the page's own request; an inventory answer is
// taken only when its single entry is the infrastructure asked for, so that
// a stray answer can never be written into the settings. Infrastructure ids
// are UTF-8 on the service's side and QString here; every conversion goes
// through UTF-8.
//
// GUI thread only, except OnIntaroInfoListLoadedFromService. The order of
// signals, slots and properties is a contract.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/iview_model_registry.h>
#include <qt/viewmodels/baseserverconnectionviewmodel.h>
#include <services/intaro/infrastructure_data.h>
#include <vzm_external_schema/structures.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/base.h>

#include <QtCore/QString>

namespace ui {

class VCenterViewModel : public BaseServerConnectionViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString SelectedInfrastructureId READ GetSelectedInfrastructureId WRITE
                   SetSelectedInfrastructureId NOTIFY SelectedInfrastructureIdChanged)

public:
    using result_t = pyx::result_t;
    using TaskSettings = vzm::vm_list_scanner_task::VmListScannerTaskSettings;

    // `settings` is the service's login data as the factory took them; the
    // base reads its own from the service.
    VCenterViewModel(const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
                     const boost::shared_ptr<services::intaro::IIntaroService>& intaroService,
                     const services::ConnectionSettings& settings, QObject* parent);
    ~VCenterViewModel() override;

    // Any thread: hands the answer to the GUI thread through the queued
    // OnIntaroInfoListLoadedSignal.
    void OnIntaroInfoListLoadedFromService(result_t result,
                                           const services::intaro::InfrastructureDataList& list);
    const services::intaro::InfrastructureDataList& GetInfrastructureDataList() const;
    // The types of the queued answers under the names their signatures
    // spell; any thread, again harmless.
    static void RegisterMetaTypes();

signals:
    void OnIntaroInfoListLoadedSignal(result_t result, services::intaro::InfrastructureDataList);
    void SelectedInfrastructureIdChanged();

public slots:
    void OnValidateInputData();
    void SetSelectedInfrastructureId(QString value);
    QString GetSelectedInfrastructureId();

protected slots:
    void OnIntaroInfoListLoaded(result_t result, services::intaro::InfrastructureDataList);
    void UpdateValidityState();

public slots:
    // After the slots above, whose order is kept, for the form: the selected
    // infrastructure's name, from the loaded list, else the name stored with
    // the attachment; empty in Intaro mode or when neither knows it. A new
    // list is always followed by a change of the connection state.
    QString GetInfrastructureName();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;

private:
    void OnTenantListLoaded(ResultCode::Type code,
                            const services::intaro::InfrastructureDataList& list);
    void
    ProcessIntaroInfrastructureListLoaded(ResultCode::Type code,
                                          const services::intaro::InfrastructureDataList& list);
    void OnInventoryLoaded(ResultCode::Type code,
                           const services::intaro::InfrastructureDataList& list);
    void SetInfrastructureList(const services::intaro::InfrastructureDataList& list);
    bool HoldsAnswer();
    const services::intaro::InfrastructureData& TheLoadedInfrastructure() const;
    void SyncPolicy(vzm::VzmPolicy& policy);
    void SyncTask(TaskSettings& task, const TaskSettings& saved);

    services::intaro::InfrastructureDataList m_infrastructureList;
    QString m_selectedInfrastructureId;
    // The attachment as the edited settings held it when the page started.
    QString m_storedInfrastructureId;
    QString m_storedInfrastructureName;
    // The id whose inventory was asked for while the page is Loading.
    pyx::types::string8_t m_requestedInventoryId;
    // The name the list answer gives the infrastructure chosen from it,
    // shown while its inventory loads.
    QString m_requestedInfrastructureName;
    // Whether the list the page holds is an answer it was given (the
    // service's state alone can make a page connected).
    bool m_answerHeld = false;
    // Whether a commit of this page emptied the task's target lists, which
    // another page of the sheet may have filled since.
    bool m_emptiedTaskTargets = false;
};

class VCenterViewModelFactory final : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override;
    static boost::shared_ptr<framework::ui::IViewModelFactory> Make();
};

} // namespace ui
