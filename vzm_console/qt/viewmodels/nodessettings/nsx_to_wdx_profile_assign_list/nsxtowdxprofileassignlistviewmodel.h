// The NSX service profiles of the selected infrastructure on the protected
// nodes page, each with the protection profile assigned to it, and the
// infrastructure's default profile. The list keeps one assignment per NSX
// service profile the infrastructure has, each naming a profile the policy
// has; it writes them into the infrastructure's entry of the policy's
// assignment container. GUI thread only.
//
// Also the lookups of an infrastructure's entry in that container, which
// the nodes tree shares.
#pragma once

#include <qt/viewmodels/serverconnectionviewmodel.h>

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <profile_store_schema/structures.h>
#include <services/intaro/infrastructure_data.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/string.h>
#include <pyx/vector.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <boost/shared_ptr.hpp>

namespace framework {
namespace ui {
class ITreeModel;
class TreeModelBase;
} // namespace ui
} // namespace framework

namespace ui {

namespace detail {

using InfrastructureAssignments =
    pyx::types::vector_t<vzm::profile_store::InfrastructureProfileAssignment>;

// The first entry whose infrastructureId equals `id` exactly, else end.
InfrastructureAssignments::iterator
FindInfrastructureProfileAssignment(const pyx::types::string8_t& id,
                                    InfrastructureAssignments& list);
bool TryFindInfrastructureProfileAssignment(
    const pyx::types::string8_t& id, const InfrastructureAssignments& list,
    vzm::profile_store::InfrastructureProfileAssignment& entry);
// The found entry, or a new one appended with assignment type 0, the id and
// nothing else.
vzm::profile_store::InfrastructureProfileAssignment&
GetOrAddInfrastructureProfileAssignment(const pyx::types::string8_t& id,
                                        InfrastructureAssignments& list);

} // namespace detail

class NsxToWdxProfileAssignListViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* NodesTree READ GetNodesTreeObject CONSTANT)
    Q_PROPERTY(QString DefaultProfileId READ GetDefaultProfileId NOTIFY DefaultProfileChanged)
    Q_PROPERTY(QString DefaultProfileName READ GetDefaultProfileName NOTIFY DefaultProfileChanged)
    Q_PROPERTY(QString MainProfileId READ GetMainProfileId CONSTANT)
    Q_PROPERTY(QString MainProfileName READ GetMainProfileName CONSTANT)
    Q_PROPERTY(QString UnassignedProfileId READ GetUnassignedProfileId CONSTANT)
    Q_PROPERTY(QString UnassignedProfileName READ GetUnassignedProfileName CONSTANT)
    Q_PROPERTY(QObject* ConnectionModel READ GetConnectionModelObject CONSTANT)

public:
    using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;

    // `profile` and `connectionViewModel` must not be null; the connection
    // model is only observed. Throws when no default settings service is
    // installed.
    NsxToWdxProfileAssignListViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<PolicyProfile>& profile,
        ServerConnectionViewModel* connectionViewModel, QObject* parent);

    // The list's face, for the page and the tests.
    framework::ui::ITreeModel& Tree() const;

    // Row contents: the vendor id and name of the NSX profile, the assigned
    // protection profile and its display name. `row` must not be null.
    void UpdateNsxToWdxAssignData(QObject* row, const QString& nsxProfileId,
                                  const QString& nsxProfileName, const QString& wdxProfileId);
    void UpdateNsxToWdxAssignData(QObject* row, const QString& wdxProfileId);

signals:
    void DefaultProfileChanged();

public slots:
    ServerConnectionViewModel* GetConnectionModel();
    framework::ui::TreeModelBase* GetNodesTree();
    QString GetDefaultProfileId();
    QString GetDefaultProfileName();
    // The form's commands: choose the profile of the current row, or the
    // infrastructure's default, in the "SelectProfileForNsx" dialog.
    void OnChangeProfileAssignment();
    void OnSelectDefaultProfile();
    QString GetMainProfileId();
    QString GetMainProfileName();
    QString GetUnassignedProfileId();
    QString GetUnassignedProfileName();
    void OnIntaroInfrastructureDataLoaded(bool isNewInfrastructureSelected);

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    QObject* GetNodesTreeObject();
    QObject* GetConnectionModelObject();

    void ReloadAssignments();
    void ResetMaps();
    void AddBuiltInProfiles();
    void ResetDefaultProfile();
    void FillProfileMap();
    void FillNsxAssignmentMap();
    void SetDefaultProfile(const QString& id);
    void RefreshNsxProfiles();
    void FillNsxProfileMap(const pyx::types::vector_t<services::intaro::NsxProfileInfo>& profiles);
    void UpdateUnassignedNsxProfiles();
    void FillNodesTree(const pyx::types::vector_t<services::intaro::NsxProfileInfo>& profiles);
    QString GetAssignedProfileId(const QString& nsxProfileId) const;
    QString ProfileName(const QString& id) const;
    QObject* CreateRow(const QString& nsxProfileId, const QString& nsxProfileName,
                       const QString& profileId);
    // Opens "SelectProfileForNsx" over a clone of the policy; the chosen id
    // when accepted, empty otherwise. An accepted empty choice throws.
    QString SelectProfile(const QString& profileId);

    const QString m_mainProfileId;
    const QString m_mainProfileName;
    const QString m_unassignedProfileId;
    const QString m_unassignedProfileName;
    const boost::shared_ptr<PolicyProfile> m_profile;
    QMap<QString, QVariant> m_profileMap;
    QSet<QString> m_nsxProfileIds;
    QMap<QString, QVariant> m_assignmentMap;
    QString m_defaultProfileId;
    QString m_defaultProfileName;
    framework::ui::ITreeModel* m_tree = nullptr;
    QPointer<QAbstractItemModel> m_NodesTree;
    QPointer<ServerConnectionViewModel> m_connectionModel;
    // The infrastructure whose NSX profiles the list holds. Until they
    // arrive, a save keeps what the policy stores for it: the list would
    // otherwise write an empty item list over the stored one.
    QString m_loadedInfrastructureId;
    bool m_nsxProfilesLoaded = false;
};

} // namespace ui
