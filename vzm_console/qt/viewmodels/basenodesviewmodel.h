// The common base of the view models that show a tree of virtual-
// infrastructure nodes on a page (the protected nodes of a policy, the scan
// targets of a scan task). A derived class makes the tree model and installs
// it; the base fills it from the inventories that the connection model holds
// and keeps it in step whenever the connection model reports new data,
// calling the derived class at fixed points: to fill and filter nodes, to
// load its settings, and around every change of the assigned infrastructure.
//
// The tree has one of three shapes, chosen anew on every update: vCenter
// mode (the root of the assigned infrastructure's inventory), Intaro mode
// (the integration-server row over one row per infrastructure root) and the
// tenant edition (the tenant row over the children of every infrastructure
// root). Every row made from an inventory carries its mob id and
// infrastructure id as dynamic properties. Rows, infrastructure lists and
// child lists all follow the framework's narrow string order (bytes as
// signed values); the update is a merge that touches the tree only where
// rows differ, so views keep their expansion and selection, and a first list
// or a new selection is built inside one model reset.
//
// GUI thread only. The order of signals, slots and properties is a contract.
#pragma once

#include <qt/viewmodels/serverconnectionviewmodel.h>

#include <framework/ui/base/base_view_model.h>
#include <services/intaro/infrastructure_data.h>

#include <pyx/anydescrptr.h>
#include <pyx/objptr.h>
#include <pyx/string.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QModelIndex>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <boost/shared_ptr.hpp>

namespace framework {
namespace ui {
class ITreeModel;
class TreeModelBase;
} // namespace ui
} // namespace framework

namespace ui {

class BaseNodesViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* NodesTree READ GetNodesTreeObject CONSTANT)
    Q_PROPERTY(QObject* ConnectionModel READ GetConnectionModelObject CONSTANT)
    Q_PROPERTY(
        int InfrastructureCount READ GetInfrastructureCount NOTIFY InfrastructureCountChanged)

public:
    // `connectionModel` is the page's; this view model neither owns nor
    // deletes it.
    BaseNodesViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        ServerConnectionViewModel* connectionModel, QObject* parent);
    ~BaseNodesViewModel() override;

    // For the pages' factories: every answer of `service` to a request of
    // the connection model of `nodes` is emitted as the
    // OnIntaroInfoListLoadedSignal of `nodes` on its thread while `held`
    // keeps `nodes`; answers to other requests, and answers that arrive
    // after the tree or its connection model is gone, are dropped.
    static void ForwardOwnAnswers(services::intaro::IIntaroService& service,
                                  const boost::shared_ptr<QObject>& held,
                                  BaseNodesViewModel* nodes);

    static pyx::types::string8_t GetTenantRootMobId();
    static pyx::types::string8_t GetIntegrationServerRootMobId();
    // The node's mob-info record (property 0xcc263b4c) into `mobInfo`; the
    // inventory's negative result unchanged.
    static pyx::result_t GetMobInfo(vzm::inventory::IInventory& inventory,
                                    const pyx::types::string8_t& mobId,
                                    pyx::anydescrptr_holder_t<void>& mobInfo);

signals:
    void OnIntaroInfoListLoadedSignal(result_t result, services::intaro::InfrastructureDataList);
    void SetConnection();
    void InitialConnect();
    void UpdateConnection();
    void CallLaterSetConnection();
    void CallLaterInitialConnect();
    void CallLaterUpdateConnection();
    void InfrastructureCountChanged();

public slots:
    void OnSelectionChanged();
    void OnTreeDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    ServerConnectionViewModel* GetConnectionModel();
    void OnIntaroInfrastructureDataLoaded(bool isNewInfrastructureSelected);
    int GetInfrastructureCount();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnUpdateDataImpl() override;
    void OnFinishActivityImpl() override;

    // The hooks of the derived classes, empty here (AcceptsNode accepts).
    virtual void LoadNodesFromSettings();
    virtual void LoadInfrastructureFromSettings();
    virtual void FillNode(QObject* item, const pyx::anydescrptr_holder_t<void>& mobInfo,
                          const QModelIndex& index);
    virtual void FillIntegrationServerNode(QObject* item, const QModelIndex& index);
    virtual void FillTenantNode(QObject* item, const QModelIndex& index);
    virtual bool AcceptsNode(const pyx::anydescrptr_holder_t<void>& mobInfo);
    virtual bool IsNodesTreeEditable();
    virtual void OnSelectionChangedImpl();
    virtual void OnTreeDataChangedImpl(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    virtual void OnInfrastructureAssignmentAboutToChange();
    virtual void OnInfrastructureAssignmentChanged();
    virtual void OnInfrastructureDataAboutToUpdate();
    virtual void OnInfrastructureDataUpdated();

    framework::ui::TreeModelBase* GetNodesTree();
    // Once, with a live TreeModelBase; a second call throws
    // pyx::CheckFailedException.
    void InstallNodesTreeModel(framework::ui::TreeModelBase* tree);
    QString ExtractInfrastructureId(const QModelIndex& index) const;
    static QString ReadInfrastructureIdProperty(QObject* item);
    bool IsMobIdInInventory(const QString& infrastructureId, const pyx::types::string8_t& mobId);
    pyx::types::string8_t GetVCenterRootMobId();
    services::intaro::InfrastructureData* GetAssignedInfrastructureData();
    pyx::objptr_t<vzm::inventory::IInventory> GetAssignedInventory() const;
    // The settings hooks, the connection model's refresh and the tree
    // update. A refresh that fails (the settings' infrastructure is not in
    // the service's list) is traced and the rest still runs, so the stored
    // settings are loaded; a hook that fails makes the data invalid until a
    // later reload succeeds, and its exception reaches the caller.
    void ReloadFromSettings();

private:
    QObject* GetNodesTreeObject();
    QObject* GetConnectionModelObject();
    framework::ui::ITreeModel& Tree() const;

    void ApplyConnectionData(bool isNew);
    void ApplyInfrastructureData(bool isNew, const QString& id,
                                 const services::intaro::InfrastructureDataList& list);
    void SetAssignedInfrastructureData(const services::intaro::InfrastructureDataList& list,
                                       const QString& currentId);
    void SetInfrastructureList(const services::intaro::InfrastructureDataList& list);
    // The update of the current shape; inside one model reset when `reset`.
    void UpdateNodesTree(bool reset = false);
    void UpdateVCenterTree();
    void UpdateIntaroTree();
    void UpdateTenantTree();

    void FillNodeEx(const pyx::anydescrptr_holder_t<void>& mobInfo, QObject* item,
                    const QModelIndex& index);
    void RefreshNode(const QModelIndex& index, const pyx::anydescrptr_holder_t<void>& mobInfo);
    void UpdateNode(const QModelIndex& index, const pyx::types::string8_t& mobId);
    pyx::types::vector_t<pyx::types::string8_t>
    GetSortedChildren(const pyx::types::string8_t& mobId);
    void UpdateChildren(const QModelIndex& parent, const pyx::types::string8_t& parentMobId);
    // The number of rows from `row` below `parent` that sort before
    // `mobId` or carry no data object: stale rows that one removal takes.
    int CountStaleRows(const QModelIndex& parent, int row, const pyx::types::string8_t& mobId);
    void RemoveRows(int row, int count, const QModelIndex& parent);
    void RemoveAllRows(const QModelIndex& parent);
    QObject* NewItem(QObject* parent);
    QObject* EnsureTopRow();
    // A new row under the top row `top` (whose item `topItem` is the new
    // item's parent) for `mobId`, filled from `mobInfo`: inserted at
    // `position`, or appended when `position` is negative.
    void AddNode(const pyx::anydescrptr_holder_t<void>& mobInfo, QObject* topItem,
                 const QModelIndex& top, int position, const pyx::types::string8_t& mobId);

    services::intaro::InfrastructureDataList m_infrastructureList;
    services::intaro::InfrastructureData m_assignedInfrastructureData;
    framework::ui::ITreeModel* m_tree = nullptr;
    QPointer<QAbstractItemModel> m_nodesTree;
    QPointer<ServerConnectionViewModel> m_ConnectionModel;
    // This view model made the data invalid after a settings hook failed.
    bool m_settingsFailed = false;
};

} // namespace ui
