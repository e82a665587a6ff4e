// The virtual infrastructure of a scan task as a tree with a check box per
// node, on which the administrator includes or excludes containers and
// single machines; a node without a decision follows its nearest decided
// ancestor. The decisions are kept per infrastructure and mob id, only
// where they differ from what the node would inherit, and written into the
// task as its lists of mob ids to scan and to exclude.
//
// Mob ids are checked against the connected inventory on load and store;
// while not connected, or while the infrastructure's inventory is missing
// or cannot be read, they are kept unchecked, so that a task opened without
// its inventory keeps its scope.
//
// Security machines and managed machines are not offered; templates are.
// GUI thread only. The order of signals, slots and properties is a
// contract.
#pragma once

#include <qt/viewmodels/basenodesviewmodel.h>

#include <framework/profile/profile.h>

#include <vzm_external_schema/structures.h>

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <boost/shared_ptr.hpp>

#include <cstring>
#include <map>
#include <unordered_map>

namespace ui {

class IOdsNodesTreeModel;

class OdsNodesVmTreeViewModel : public BaseNodesViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool IsValidInventory READ GetIsValidInventory NOTIFY IsValidInventoryChanged)
    Q_PROPERTY(bool NodesIsSelected READ GetNodesIsSelected NOTIFY NodesIsSelectedChanged)

public:
    using Settings = vzm::vm_list_scanner_task::VmListScannerTaskSettings;
    using Profile = framework::CProfile<Settings>;

    // Ascending unsigned byte order of the mob ids.
    struct ByteLess
    {
        bool operator()(const pyx::types::string8_t& left, const pyx::types::string8_t& right) const
        {
            const size_t common = left.size() < right.size() ? left.size() : right.size();
            const int order = common == 0 ? 0 : std::memcmp(left.data(), right.data(), common);
            return order != 0 ? order < 0 : left.size() < right.size();
        }
    };
    // Per infrastructure id (empty: the root node's), the decisions by mob
    // id: Included (2) or Excluded (0).
    using Decisions = std::map<pyx::types::string8_t, int, ByteLess>;
    using NodeMap = std::map<QString, Decisions>;

    // `profile` must not be null (precondition "profile").
    OdsNodesVmTreeViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<Profile>& profile, ServerConnectionViewModel* connectionModel,
        QObject* parent);
    ~OdsNodesVmTreeViewModel() override;

    const NodeMap& GetNodeMap() const { return m_nodeMap; }
    IOdsNodesTreeModel* GetOdsNodesTree() const { return m_odsTree; }

signals:
    void IsValidInventoryChanged();
    void NodesIsSelectedChanged();

public slots:
    bool GetIsValidInventory();
    bool GetNodesIsSelected();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;
    void LoadNodesFromSettings() override;
    void LoadInfrastructureFromSettings() override;
    void FillNode(QObject* item, const pyx::anydescrptr_holder_t<void>& mobInfo,
                  const QModelIndex& index) override;
    void FillIntegrationServerNode(QObject* item, const QModelIndex& index) override;
    void FillTenantNode(QObject* item, const QModelIndex& index) override;
    bool AcceptsNode(const pyx::anydescrptr_holder_t<void>& mobInfo) override;
    // Every row of the range: the tree model announces a subtree as one
    // range per parent.
    void OnTreeDataChangedImpl(const QModelIndex& topLeft, const QModelIndex& bottomRight) override;
    void OnInfrastructureAssignmentAboutToChange() override;
    void OnInfrastructureAssignmentChanged() override;

private:
    // Whether the ids of `infrastructureId` are checked against an
    // inventory, once per load or store and infrastructure.
    using InventoryChecks = std::map<QString, bool>;
    bool IsMobIdAccepted(const QString& infrastructureId, const pyx::types::string8_t& mobId,
                         InventoryChecks& checks);
    void FillNodeMapIncludedFromSettings(const QString& infrastructureId,
                                         const pyx::types::vector_t<pyx::types::string8_t>& mobIds,
                                         bool include, InventoryChecks& checks);
    void AddEntries(
        const QString& infrastructureId, const Decisions& decisions,
        pyx::types::vector_t<vzm::vm_list_scanner_task::InfrastructureMobIdsAssignment>& toScan,
        pyx::types::vector_t<vzm::vm_list_scanner_task::InfrastructureMobIdsAssignment>& toExclude,
        InventoryChecks& checks);
    int Decision(const QString& infrastructureId, const pyx::types::string8_t& mobId) const;
    void FillSynthetic(QObject* item, const QString& name, int nodeType,
                       const pyx::types::string8_t& mobId);

    // What a row's decisions are kept under, as its fill wrote it: every
    // announced row and each ancestor of a changed one needs it, and
    // reading it back through the properties costs most of a change.
    struct RowKey
    {
        QPointer<QObject> item; // null once the data object is gone
        QString infrastructureId;
        pyx::types::string8_t mobId;
    };
    const RowKey& KeyOf(QObject* item);
    void RememberKey(QObject* item, const QString& infrastructureId,
                     const pyx::types::string8_t& mobId);
    int InheritedDecision(const QModelIndex& parent);

    boost::shared_ptr<Profile> m_profile;
    NodeMap m_nodeMap;
    IOdsNodesTreeModel* m_odsTree = nullptr;
    // By data object; an entry whose object has gone is read afresh, so an
    // address taken again by a new object never answers the old key.
    std::unordered_map<const QObject*, RowKey> m_rowKeys;
};

} // namespace ui
