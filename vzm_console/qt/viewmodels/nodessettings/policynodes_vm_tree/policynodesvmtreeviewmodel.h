// The infrastructure tree of the protected-nodes page, on which the
// administrator assigns the policy's protection profiles to nodes. A node
// without an assignment of its own uses its nearest assigned ancestor's; the
// top node of the current mode (the tenant root, the integration-server root
// or the assigned vCenter's root) always resolves to a profile. The base
// builds the tree; this class reads the assignments from the policy, shows
// them on the items, changes them through the "SelectProfile" dialog and the
// remove-protection command, and writes them back on commit. GUI thread only.
#pragma once

#include <qt/viewmodels/basenodesviewmodel.h>

#include <framework/profile/profile.h>
#include <profile_store_schema/structures.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QModelIndex>
#include <QtCore/QString>

#include <boost/shared_ptr.hpp>

namespace ui {

class PolicyNodesVmTreeViewModel : public BaseNodesViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool SetProfileEnabled READ GetSetProfileEnabled WRITE SetSetProfileEnabled NOTIFY
                   SetProfileEnabledChanged)
    Q_PROPERTY(bool RemoveProtectionEnabled READ GetRemoveProtectionEnabled WRITE
                   SetRemoveProtectionEnabled NOTIFY RemoveProtectionEnabledChanged)
    Q_PROPERTY(QString MainProfileId READ GetMainProfileId CONSTANT)
    Q_PROPERTY(QString MainProfileName READ GetMainProfileName CONSTANT)
    Q_PROPERTY(QString UnassignedProfileId READ GetUnassignedProfileId CONSTANT)
    Q_PROPERTY(QString UnassignedProfileName READ GetUnassignedProfileName CONSTANT)

public:
    using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;
    // Own assignments of one infrastructure: mob id → profile id.
    using NodeAssignments = QMap<QByteArray, QString>;

    // `profile` must not be null. The connection model becomes this
    // object's child and a policy connection. Throws when no default
    // settings service is installed.
    PolicyNodesVmTreeViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<PolicyProfile>& profile, ServerConnectionViewModel* connectionModel,
        QObject* parent);

    // The list's face, for the page and the tests.
    framework::ui::ITreeModel& NodesTree() const;
    // The assigned profile of the row at `index` and below it, shown again
    // from the assignments (`profileId`: what the row inherits).
    void UpdateProfileOnIndex(const QModelIndex& index, const QString& profileId);

signals:
    void SetProfileEnabledChanged(bool);
    void RemoveProtectionEnabledChanged(bool);

public slots:
    void OnRemoveProtection();
    void OnEditNodeInfo();
    bool GetSetProfileEnabled();
    void SetSetProfileEnabled(bool value);
    bool GetRemoveProtectionEnabled();
    void SetRemoveProtectionEnabled(bool value);
    QString GetMainProfileId();
    QString GetMainProfileName();
    QString GetUnassignedProfileId();
    QString GetUnassignedProfileName();
    void UpdateDataValidity();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;
    void LoadNodesFromSettings() override;
    void FillNode(QObject* item, const pyx::anydescrptr_holder_t<void>& mobInfo,
                  const QModelIndex& index) override;
    void FillIntegrationServerNode(QObject* item, const QModelIndex& index) override;
    void FillTenantNode(QObject* item, const QModelIndex& index) override;
    bool AcceptsNode(const pyx::anydescrptr_holder_t<void>& mobInfo) override;
    void OnSelectionChangedImpl() override;
    void OnInfrastructureAssignmentAboutToChange() override;
    void OnInfrastructureAssignmentChanged() override;

private:
    void LoadProfileNames();
    void ResetAssignments();
    void LoadAssignments();
    void UpdateSetProfileEnabled();
    void UpdateRemoveProtectionEnabled();
    bool HasTreeSelection();

    QObject* ItemAt(const QModelIndex& index) const;
    QByteArray GetMobId(const QModelIndex& index) const;
    static QByteArray ReadMobIdProperty(QObject* item);
    QByteArray TopNodeMobId();
    QString GetAssignedProfileId(const QByteArray& mobId, const QModelIndex& index);
    // The same for the row object `item`; `topNodeMobId`, when given, is
    // TopNodeMobId() read once for many rows.
    QString AssignedProfileIdOf(QObject* item, const QByteArray& mobId,
                                const QByteArray* topNodeMobId);
    QString GetUsedProfileId(const QByteArray& mobId, const QModelIndex& index);
    QString GetInheritedProfileId(const QByteArray& mobId, const QModelIndex& index);
    bool ContainsRootNodeOnSelectedNodes();
    bool HasAssignedProfilesOnChildNode(const QModelIndex& index);
    bool HasAssignedProfilesOnSelectedNodes();
    // False when no row below the top level can have an own assignment.
    bool MayHaveOwnAssignmentsBelowTop();
    bool HasNodeAssignments() const;
    QModelIndexList SelectedRows() const;
    void SetProfileAssignment(const QModelIndex& index, const QString& profileId);
    void RemoveProfileAssignment(const QModelIndex& index, bool force);
    void AssignProfileToSelectedNodes(const QString& profileId, bool force);
    void ApplyParentProfileToSelectedNodes(bool force);
    bool AskSetProfileConfirmation();
    void SetNodeProperties(QObject* item, const QByteArray& mobId, int nodeType,
                           const QString& name, const QString& own, const QString& used);
    void SetProfileProperties(QObject* item, const QString& own, const QString& used);
    void ShowProfileBelow(const QModelIndex& index, const QString& profileId,
                          const QByteArray& topNodeMobId);
    // The name shown for a profile id; an id the policy does not know has
    // none, and looking it up leaves it unknown.
    QString ProfileName(const QString& id) const;
    void SyncProfileAssingnment(
        const QString& infrastructureId, const NodeAssignments& nodes,
        pyx::types::vector_t<vzm::profile_store::InfrastructureProfileAssignment>& list);
    bool IsValidAssignment(const QString& infrastructureId, const QByteArray& mobId,
                           const QString& profileId);

    const boost::shared_ptr<PolicyProfile> m_profile;
    const QString m_mainProfileId;
    const QString m_mainProfileName;
    const QString m_unassignedProfileId;
    const QString m_unassignedProfileName;
    QMap<QString, NodeAssignments> m_assignments;
    QString m_intaroRootProfileId;
    QString m_tenantRootProfileId;
    QMap<QString, QString> m_profileNames;
    bool m_setProfileEnabled = false;
    bool m_removeProtectionEnabled = false;
    framework::ui::ITreeModel* m_tree = nullptr;

    // Defers UpdateDataValidity to the end of the outermost command.
    class ValidityBatch
    {
    public:
        explicit ValidityBatch(PolicyNodesVmTreeViewModel& tree);
        ~ValidityBatch();
        ValidityBatch(const ValidityBatch&) = delete;
        ValidityBatch& operator=(const ValidityBatch&) = delete;

    private:
        PolicyNodesVmTreeViewModel& m_tree;
    };
    int m_validityBatches = 0;
    bool m_validityPending = false;
};

} // namespace ui
