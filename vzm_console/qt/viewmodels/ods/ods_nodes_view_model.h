// The scan scope of an on-demand scan task: whether the task scans the
// machines picked in the infrastructure tree or those of chosen NSX
// security groups, with the two pickers and the connection model they
// share as children. The page writes the scope kind itself; each picker
// writes its own picks. The tenant edition has no NSX scope.
//
// GUI thread only, except the factory's handler of the Intaro service's
// answers, which runs on the service's thread and only posts. The order of
// signals, slots and properties is a contract.
#pragma once

#include <qt/viewmodels/serverconnectionviewmodel.h>

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <services/intaro/iintaroservice.h>
#include <services/intaro/infrastructure_data.h>

#include <vzm_external_schema/structures.h>

#include <QtCore/QPointer>

#include <boost/shared_ptr.hpp>

namespace framework {
namespace ui {
class IViewModelFactory;
} // namespace ui
} // namespace framework

namespace ui {

class OdsNodesVmTreeViewModel;
class NsxSecurityGroupTreeViewModel;

class OdsNodesViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* VmTree READ GetVmTreeObject CONSTANT)
    Q_PROPERTY(QObject* NsxSecurityGroupTree READ GetNsxSecurityGroupTreeObject CONSTANT)
    Q_PROPERTY(InfrastructureType::Type InfrastructureType READ GetInfrastructureType WRITE
                   SetInfrastructureType NOTIFY InfrastructureTypeChanged)
    Q_PROPERTY(QObject* ConnectionModel READ GetConnectionModelObject CONSTANT)

public:
    using Settings = vzm::vm_list_scanner_task::VmListScannerTaskSettings;
    using Profile = framework::CProfile<Settings>;

    // `profile` must not be null (precondition "profile").
    OdsNodesViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<Profile>& profile,
        const boost::shared_ptr<services::intaro::IIntaroService>& intaroService, QObject* parent);
    ~OdsNodesViewModel() override;

signals:
    void OnIntaroInfoListLoadedSignal(result_t result, services::intaro::InfrastructureDataList);
    void InfrastructureTypeChanged();

public slots:
    OdsNodesVmTreeViewModel* GetVmTree();
    NsxSecurityGroupTreeViewModel* GetNsxSecurityGroupTree();
    ServerConnectionViewModel* GetConnectionModel();
    InfrastructureType::Type GetInfrastructureType();
    void SetInfrastructureType(InfrastructureType::Type value);
    void ResetDataValidity();
    void UpdateDataValidity();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    QObject* GetVmTreeObject();
    QObject* GetNsxSecurityGroupTreeObject();
    QObject* GetConnectionModelObject();

    void Load();
    void UpdateScanScopeType();
    void SyncScanScopeType();

    boost::shared_ptr<Profile> m_profile;
    QPointer<ServerConnectionViewModel> m_connectionModel;
    QPointer<OdsNodesVmTreeViewModel> m_vmTree;
    QPointer<NsxSecurityGroupTreeViewModel> m_nsxTree;
    InfrastructureType::Type m_infrastructureType = InfrastructureType::HostsAndClusters;
};

// The factory of "OdsNodesTree": the page over the creation parameters'
// task profile and the process-wide Intaro service, whose answers to the
// page's own requests reach it while it lives.
boost::shared_ptr<framework::ui::IViewModelFactory> MakeOdsNodesViewModelFactory();

} // namespace ui
