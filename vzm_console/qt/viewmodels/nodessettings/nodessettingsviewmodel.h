// The protected-nodes page of a group policy: the on-access switch under its
// lock, the infrastructure type, and three children that edit the rest:
// the connection model (the policy's attachment to the integration server
// or to one infrastructure), the node tree with its profile assignments and
// the NSX service-profile list. The page moves the attachment into the
// connection model on load and back on commit, and keeps the assignment
// list consistent when the administrator switches between Intaro mode and
// one infrastructure. GUI thread only.
#pragma once

#include <qt/viewmodels/nodessettings/nsx_to_wdx_profile_assign_list/nsxtowdxprofileassignlistviewmodel.h>
#include <qt/viewmodels/nodessettings/policynodes_vm_tree/policynodesvmtreeviewmodel.h>
#include <qt/viewmodels/serverconnectionviewmodel.h>

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/iview_model_registry.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/lockfield/qlockfielddata.h>
#include <services/intaro/infrastructure_data.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <QtCore/QPointer>

#include <boost/shared_ptr.hpp>

namespace services {
namespace intaro {
class IIntaroService;
}
} // namespace services

namespace ui {

class NodesSettingsViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* VmTree READ GetVmTreeObject CONSTANT)
    Q_PROPERTY(QObject* NsxProfileAssignmentTree READ GetNsxProfileAssignmentTreeObject CONSTANT)
    Q_PROPERTY(InfrastructureType::Type InfrastructureType READ GetInfrastructureType WRITE
                   SetInfrastructureType NOTIFY InfrastructureTypeChanged)
    Q_PROPERTY(QObject* ConnectionModel READ GetConnectionModelObject CONSTANT)
    Q_PROPERTY(
        bool IsOasEnabled READ GetIsOasEnabled WRITE SetIsOasEnabled NOTIFY IsOasEnabledChanged)
    Q_PROPERTY(QObject* IsOasEnabledLock READ GetIsOasEnabledLockObject CONSTANT)

public:
    using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;

    // `profile` must not be null. Throws when no default settings service
    // is installed.
    NodesSettingsViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<PolicyProfile>& profile,
        const boost::shared_ptr<services::intaro::IIntaroService>& intaroService, QObject* parent);
    ~NodesSettingsViewModel() override;

signals:
    void OnIntaroInfoListLoadedSignal(result_t result, services::intaro::InfrastructureDataList);
    void IsOasEnabledChanged(bool);
    void InfrastructureTypeChanged();

public slots:
    PolicyNodesVmTreeViewModel* GetVmTree();
    NsxToWdxProfileAssignListViewModel* GetNsxProfileAssignmentTree();
    ServerConnectionViewModel* GetConnectionModel();
    InfrastructureType::Type GetInfrastructureType();
    void SetInfrastructureType(InfrastructureType::Type value);
    void ResetDataValidity();
    void UpdateDataValidity();
    bool GetIsOasEnabled();
    void SetIsOasEnabled(bool value);
    QLockFieldData* GetIsOasEnabledLock();
    void OnIntaroModeChanged();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    QObject* GetVmTreeObject();
    QObject* GetNsxProfileAssignmentTreeObject();
    QObject* GetConnectionModelObject();
    QObject* GetIsOasEnabledLockObject();

    void LoadFromProfile();
    void LoadOasSettings();
    void LoadInfrastructureAttachment();
    void LoadInfrastructureType();
    void SaveOasSettings();
    void SaveInfrastructureAttachment();
    void SaveAssignmentTypes();
    void KeepLoadedAssignments();
    void KeepCommittedAssignments();
    void RestoreAfterIntaroMode();
    vzm::VzmPolicy& Policy() const;

    boost::shared_ptr<PolicyProfile> m_profile;
    QPointer<ServerConnectionViewModel> m_connectionModel;
    QPointer<PolicyNodesVmTreeViewModel> m_vmTree;
    QPointer<NsxToWdxProfileAssignListViewModel> m_nsxProfileAssignmentTree;
    bool m_isOasEnabled = false;
    QLockFieldData* m_isOasEnabledLock = nullptr;
    InfrastructureType::Type m_infrastructureType = InfrastructureType::HostsAndClusters;
    // The assignment list as the policy was loaded, each element replaced
    // by the one last committed for its infrastructure. A switch to Intaro
    // mode prunes the policy's list at once (and an apply in Intaro mode
    // stores it empty); switching back takes the current infrastructure's
    // element from here, so a round trip loses nothing.
    pyx::types::vector_t<vzm::profile_store::InfrastructureProfileAssignment> m_loadedAssignments;
    bool m_switchingMode = false;
    // Intaro mode was left before the connection model named the
    // infrastructure: its element is restored once the assignment arrives.
    bool m_restorePending = false;
};

// Makes the page over the process-wide Intaro service and forwards the
// service's answers to the page's own requests to its connection model,
// for as long as the page lives.
class NodesSettingsViewModelFactory final : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override;
    static boost::shared_ptr<framework::ui::IViewModelFactory> Make();
};

} // namespace ui
