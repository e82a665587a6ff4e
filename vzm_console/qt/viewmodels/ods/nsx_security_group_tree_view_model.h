// The NSX security groups of the scan task's infrastructure as a flat list
// with a check box per group, on which the administrator picks the groups
// whose machines the task scans. The groups come with the infrastructure
// data of the scope page's connection model; the picks are the task's
// infraNsxGroupsToScan entry of its infrastructure. Groups read from the
// settings that no loaded group matches yet are pending: shown as absent,
// and written back unchanged until a group list of that infrastructure has
// been merged, so that a task saved while the server was unreachable keeps
// its scope.
//
// Group ids are UTF-8 in the settings and the infrastructure data. The list
// is kept in ascending byte order of the ids (the merge walk pairs rows by
// it), whatever order the service delivers.
//
// The tenant edition has no NSX scope: the view model connects, loads and
// writes nothing there. GUI thread only. The order of signals, slots and
// properties is a contract.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <services/intaro/infrastructure_data.h>

#include <vzm_external_schema/structures.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QModelIndex>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <boost/shared_ptr.hpp>

namespace framework {
namespace ui {
class ITreeModel;
class TreeModelBase;
} // namespace ui
} // namespace framework

namespace ui {

class ServerConnectionViewModel;

class NsxSecurityGroupTreeViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* ConnectionModel READ GetConnectionModelObject CONSTANT)
    Q_PROPERTY(QObject* NodesTree READ GetNodesTreeObject CONSTANT)
    Q_PROPERTY(int NsxGroupCount READ GetNsxGroupCount NOTIFY NsxGroupDataChanged)
    Q_PROPERTY(int SelectedNsxGroupCount READ GetSelectedNsxGroupCount NOTIFY NsxGroupDataChanged)
    Q_PROPERTY(QStringList AbsentNsxSecurityGroups READ GetAbsentNsxSecurityGroups NOTIFY
                   NsxGroupDataChanged)

public:
    using Settings = vzm::vm_list_scanner_task::VmListScannerTaskSettings;
    using Profile = framework::CProfile<Settings>;

    // Neither `profile` (precondition "profile") nor `connectionViewModel`
    // (precondition "connectionViewModel") may be null; the connection
    // model is the page's and outlives this view model.
    NsxSecurityGroupTreeViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<Profile>& profile, ServerConnectionViewModel* connectionViewModel,
        QObject* parent);
    ~NsxSecurityGroupTreeViewModel() override;

signals:
    void NsxGroupDataChanged();

public slots:
    ServerConnectionViewModel* GetConnectionModel();
    framework::ui::TreeModelBase* GetNodesTree();
    const framework::ui::TreeModelBase* GetNodesTree() const;
    void OnIntaroInfrastructureDataLoaded(bool isNewInfrastructureSelected);
    // Every row of the range: a check box changed there.
    void OnTreeDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    int GetNsxGroupCount();
    int GetSelectedNsxGroupCount();
    // In the order the settings list them.
    QStringList GetAbsentNsxSecurityGroups();
    // Moves the pending ids that a loaded group has to the selected set.
    void InvalidateNsxGroupSelection();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    using Groups = pyx::types::vector_t<services::intaro::NsxSecurityGroupInfo>;

    QObject* GetConnectionModelObject();
    QObject* GetNodesTreeObject();

    // The merge of `list`'s entry `id` into the tree; a new infrastructure
    // clears the picks first. Throws pyx::CheckFailedException when `id`
    // is not in `list`.
    void SetNewInfrastructureData(bool isNew, const QString& id,
                                  const services::intaro::InfrastructureDataList& list);

    void ClearSelection();
    void LoadSelectionFromSettings();
    void ReloadSelection();
    void UpdateNsxSecurityGroupData(QObject* data,
                                    const services::intaro::NsxSecurityGroupInfo& group);
    QObject* NewGroupData(const services::intaro::NsxSecurityGroupInfo& group);
    void FillNodesTree();
    void UpdateNodesTree();
    void MergeGroups(const Groups& groups);
    // The entry of the connection model's current infrastructure, or null
    // (traced with `skipped`).
    const services::intaro::InfrastructureData*
    FindCurrentData(services::intaro::InfrastructureDataList& list, QString& id,
                    const char* skipped) const;
    bool IsChecked(const QString& id) const;

    boost::shared_ptr<Profile> m_profile;
    framework::ui::ITreeModel* m_tree = nullptr;
    QPointer<QAbstractItemModel> m_nodesTree;
    QPointer<ServerConnectionViewModel> m_connectionModel;
    Groups m_groups;
    QSet<QString> m_selected;
    QSet<QString> m_pending;
    // The ids of the settings in their order: the order of the absent ids.
    QStringList m_storedOrder;
    // The infrastructure whose group list was last merged into the tree;
    // until there is one for the settings' infrastructure, store keeps the
    // pending ids.
    QString m_mergedInfrastructureId;
    bool m_hasMerged = false;
};

} // namespace ui
