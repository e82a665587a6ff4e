#include <qt/viewmodels/nodessettings/policynodes_vm_tree/policynodesvmtreeviewmodel.h>

#include <qt/viewmodels/nodessettings/nsx_to_wdx_profile_assign_list/nsxtowdxprofileassignlistviewmodel.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <inventory_schema/mob_info.h>
#include <od/detail/product_services.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/profiles/profile_templates.h>
#include <qt/common/text/utf16_text.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/common/node_type_images.h>
#include <qt/viewmodels/profiles/profile_dialog_parameters.h>

#include <pyx/contracts.h>

namespace ui {

namespace ps = vzm::profile_store;
using framework::ui::GuardSlot;
using framework::ui::TraceUi;

namespace {

bool IsTenant()
{
    return product_detail::initialization::IsTenantEdition();
}

QByteArray ToBytes(const pyx::types::string8_t& text)
{
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

pyx::types::string8_t ToString8(const QByteArray& bytes)
{
    return pyx::types::string8_t(bytes.constData(), static_cast<uint32_t>(bytes.size()));
}

QString FromUtf16(const pyx::string16_t& text)
{
    return framework::utils::Utf16ToQString(std::u16string(text.data(), text.size()));
}

// Commands catch what fails inside them: the page stays usable.
template <class Action> void TraceFailure(Action&& action) noexcept
{
    GuardSlot("", [&] { action(); });
}

} // namespace

PolicyNodesVmTreeViewModel::PolicyNodesVmTreeViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<PolicyProfile>& profile, ServerConnectionViewModel* connectionModel,
    QObject* parent)
    : BaseNodesViewModel(creationParameters, connectionModel, parent),
      m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_mainProfileId(
          detail::ProfileIdToQString(detail::RequireDefaultSettings()->GetMainProfileId())),
      m_mainProfileName(
          framework::utils::Utf16ToQString(detail::RequireDefaultSettings()->GetMainProfileName())),
      m_unassignedProfileId(
          detail::ProfileIdToQString(detail::RequireDefaultSettings()->GetUnassignedProfileId())),
      m_unassignedProfileName(framework::utils::Utf16ToQString(
          detail::RequireDefaultSettings()->GetUnassignedProfileName()))
{
    if (connectionModel) {
        connectionModel->setParent(this);
        connectionModel->SetIsPolicy(true);
    }
}

framework::ui::ITreeModel& PolicyNodesVmTreeViewModel::NodesTree() const
{
    return *CONTRACT_INVARIANT_NOT_NULL(m_tree);
}

void PolicyNodesVmTreeViewModel::OnInitDataImpl()
{
    m_tree = framework::ui::CreateTreeModel(this);
    InstallNodesTreeModel(m_tree->GetTreeModel());
    BaseNodesViewModel::OnInitDataImpl();
    UpdateDataValidity();
}

void PolicyNodesVmTreeViewModel::OnUpdateDataImpl()
{
    GetConnectionModel()->OnUpdateData();
    BaseNodesViewModel::OnUpdateDataImpl();
    UpdateDataValidity();
}

void PolicyNodesVmTreeViewModel::OnInitConnectionsImpl()
{
    BaseNodesViewModel::OnInitConnectionsImpl();
    QObject* tree = m_tree->GetItemModel();
    framework::ui::ConnectChecked(tree, SIGNAL(InsertRequest()), this, SLOT(OnEditNodeInfo()));
    framework::ui::ConnectChecked(tree, SIGNAL(OnEditRequest(QModelIndex)), this,
                                  SLOT(OnEditNodeInfo()));
    framework::ui::ConnectChecked(GetConnectionModel(), SIGNAL(IsDataValidChanged()), this,
                                  SLOT(UpdateDataValidity()));
    framework::ui::ConnectChecked(this, SIGNAL(DataIsChanged()), this, SLOT(UpdateDataValidity()));
}

// Settings ------------------------------------------------------------------

void PolicyNodesVmTreeViewModel::LoadNodesFromSettings()
{
    LoadProfileNames();
    ResetAssignments();
    LoadAssignments();
}

void PolicyNodesVmTreeViewModel::LoadProfileNames()
{
    m_profileNames.clear();
    m_profileNames.insert(m_mainProfileId, m_mainProfileName);
    m_profileNames.insert(m_unassignedProfileId, m_unassignedProfileName);
    for (const ps::Profile& profile : m_profile->Get()->protectionPolicy.profiles.profiles)
        m_profileNames.insert(detail::ProfileIdToQString(profile.id),
                              detail::ProfileNameToQString(profile.name));
}

void PolicyNodesVmTreeViewModel::ResetAssignments()
{
    m_intaroRootProfileId.clear();
    m_tenantRootProfileId.clear();
    m_assignments.clear();
}

void PolicyNodesVmTreeViewModel::LoadAssignments()
{
    const ps::ProfileAssignmentContainer& stored =
        m_profile->Get()->protectionPolicy.profileAssignments;
    const QString rootProfile = detail::ProfileIdToQString(stored.profileAssignedToIntaro);
    if (IsTenant())
        m_tenantRootProfileId = rootProfile;
    else
        m_intaroRootProfileId = rootProfile;
    for (const ps::InfrastructureProfileAssignment& entry :
         stored.profilesAssignedToInfrastructures) {
        // Loading has no infrastructure to give such an element.
        if (entry.infrastructureId.empty())
            continue;
        NodeAssignments nodes;
        for (const ps::ManagedObjectProfileAssignment& assignment : entry.profileAssignments)
            nodes.insert(ToBytes(assignment.objectId),
                         detail::ProfileIdToQString(assignment.profileId));
        m_assignments.insert(detail::ProfileIdToQString(entry.infrastructureId), nodes);
    }
}

void PolicyNodesVmTreeViewModel::OnInfrastructureAssignmentAboutToChange()
{
    ResetAssignments();
}

void PolicyNodesVmTreeViewModel::OnInfrastructureAssignmentChanged()
{
    if (IsTenant()) {
        TraceUi(300, "OnInfrastructureAssignmentChanged: ", "not supported under tenant.");
        return;
    }
    ResetAssignments();
    if (GetConnectionModel()->GetIsIntaroMode()) {
        m_intaroRootProfileId = m_unassignedProfileId;
        return;
    }
    if (!GetAssignedInventory()) {
        TraceUi(500, "OnInfrastructureAssignmentChanged: ", "No inventory has been found.");
        return;
    }
    m_assignments[GetConnectionModel()->GetInfrastructureId()].insert(
        ToBytes(GetVCenterRootMobId()), m_mainProfileId);
}

void PolicyNodesVmTreeViewModel::OnSyncDataImpl()
{
    ps::ProfileAssignmentContainer& stored = m_profile->Get()->protectionPolicy.profileAssignments;
    pyx::types::vector_t<ps::InfrastructureProfileAssignment> list;
    if (IsTenant() || GetConnectionModel()->GetIsIntaroMode()) {
        stored.profileAssignedToIntaro =
            detail::ToUtf8String(IsTenant() ? m_tenantRootProfileId : m_intaroRootProfileId);
        for (auto it = m_assignments.constBegin(); it != m_assignments.constEnd(); ++it) {
            // Each element keeps what this tree does not edit, as in
            // vCenter mode: its NSX assignments.
            ps::InfrastructureProfileAssignment kept;
            if (detail::TryFindInfrastructureProfileAssignment(
                    detail::ToUtf8String(it.key()), stored.profilesAssignedToInfrastructures, kept))
                list.push_back(kept);
            SyncProfileAssingnment(it.key(), it.value(), list);
        }
    } else {
        // The Intaro root is neither shown nor edited in this mode: what was
        // loaded goes back as it was, and a change of attachment, which
        // resets the assignments, empties it.
        stored.profileAssignedToIntaro = detail::ToUtf8String(m_intaroRootProfileId);
        const QString infrastructureId = GetConnectionModel()->GetInfrastructureId();
        // The current element keeps what this tree does not edit: its
        // assignment type and its NSX assignments.
        ps::InfrastructureProfileAssignment current;
        if (detail::TryFindInfrastructureProfileAssignment(detail::ToUtf8String(infrastructureId),
                                                           stored.profilesAssignedToInfrastructures,
                                                           current))
            list.push_back(current);
        const auto found = m_assignments.constFind(infrastructureId);
        if (found != m_assignments.constEnd())
            SyncProfileAssingnment(found.key(), found.value(), list);
    }
    stored.profilesAssignedToInfrastructures.swap(list);
}

void PolicyNodesVmTreeViewModel::SyncProfileAssingnment(
    const QString& infrastructureId, const NodeAssignments& nodes,
    pyx::types::vector_t<ps::InfrastructureProfileAssignment>& list)
{
    pyx::types::vector_t<ps::ManagedObjectProfileAssignment> taken;
    taken.reserve(static_cast<uint32_t>(nodes.size()));
    for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it) {
        if (!IsValidAssignment(infrastructureId, it.key(), it.value())) {
            TraceUi(500, "SyncProfileAssingnment: Skip adding assingnment for ",
                    "InfrastructureId=", infrastructureId, ", mobId=", it.key(),
                    ", profileId=", it.value());
            continue;
        }
        ps::ManagedObjectProfileAssignment assignment;
        assignment.objectId = ToString8(it.key());
        assignment.profileId = detail::ToUtf8String(it.value());
        taken.push_back(assignment);
    }
    detail::GetOrAddInfrastructureProfileAssignment(detail::ToUtf8String(infrastructureId), list)
        .profileAssignments.swap(taken);
}

bool PolicyNodesVmTreeViewModel::IsValidAssignment(const QString& infrastructureId,
                                                   const QByteArray& mobId,
                                                   const QString& profileId)
{
    if (!m_profileNames.contains(profileId)) {
        TraceUi(500, "Wrong profile id in assingment: profileId = ", profileId);
        return false;
    }
    if (GetConnectionModel()->GetConnectionState() != ConnectionStatusType::Connected) {
        TraceUi(800,
                "Skip validating mob id in assingment (inventory not exists): mobId = ", mobId);
        return true;
    }
    if (IsMobIdInInventory(infrastructureId, ToString8(mobId)))
        return true;
    TraceUi(500, "Wrong mob id in assingment: mobId = ", mobId);
    return false;
}

// Items -----------------------------------------------------------------------

QObject* PolicyNodesVmTreeViewModel::ItemAt(const QModelIndex& index) const
{
    QObject* item = NodesTree().GetData(index);
    // The model answers its root object for an invalid index.
    CONTRACT_INVARIANT_NOT_NULL(item);
    return item;
}

QByteArray PolicyNodesVmTreeViewModel::GetMobId(const QModelIndex& index) const
{
    return ReadMobIdProperty(ItemAt(index));
}

QByteArray PolicyNodesVmTreeViewModel::ReadMobIdProperty(QObject* item)
{
    return item->property("mobId").toString().toUtf8();
}

QByteArray PolicyNodesVmTreeViewModel::TopNodeMobId()
{
    if (IsTenant())
        return ToBytes(GetTenantRootMobId());
    if (GetConnectionModel()->GetIsIntaroMode())
        return ToBytes(GetIntegrationServerRootMobId());
    return ToBytes(GetVCenterRootMobId());
}

QString PolicyNodesVmTreeViewModel::GetAssignedProfileId(const QByteArray& mobId,
                                                         const QModelIndex& index)
{
    return AssignedProfileIdOf(ItemAt(index), mobId, nullptr);
}

QString PolicyNodesVmTreeViewModel::AssignedProfileIdOf(QObject* item, const QByteArray& mobId,
                                                        const QByteArray* topNodeMobId)
{
    const QString infrastructureId = ReadInfrastructureIdProperty(item);
    const bool tenant = IsTenant();
    const bool intaro = !tenant && GetConnectionModel()->GetIsIntaroMode();
    QString result;
    if (!infrastructureId.isEmpty()) {
        const auto nodes = m_assignments.constFind(infrastructureId);
        if (nodes != m_assignments.constEnd())
            result = nodes->value(mobId);
    } else if (tenant && mobId == ToBytes(GetTenantRootMobId())) {
        result = m_tenantRootProfileId;
    } else if (intaro && mobId == ToBytes(GetIntegrationServerRootMobId())) {
        result = m_intaroRootProfileId;
    }
    if (!result.isEmpty())
        return result;
    if (mobId != (topNodeMobId ? *topNodeMobId : TopNodeMobId()))
        return QString();
    return tenant || intaro ? m_unassignedProfileId : m_mainProfileId;
}

QString PolicyNodesVmTreeViewModel::GetUsedProfileId(const QByteArray& mobId,
                                                     const QModelIndex& index)
{
    const QString own = GetAssignedProfileId(mobId, index);
    return own.isEmpty() ? GetInheritedProfileId(mobId, index) : own;
}

QString PolicyNodesVmTreeViewModel::GetInheritedProfileId(const QByteArray& mobId,
                                                          const QModelIndex& index)
{
    (void)mobId;
    const QModelIndex parent = index.parent();
    if (!parent.isValid())
        return QString();
    return GetUsedProfileId(GetMobId(parent), parent);
}

QString PolicyNodesVmTreeViewModel::ProfileName(const QString& id) const
{
    return m_profileNames.value(id);
}

void PolicyNodesVmTreeViewModel::SetNodeProperties(QObject* item, const QByteArray& mobId,
                                                   int nodeType, const QString& name,
                                                   const QString& own, const QString& used)
{
    item->setProperty("name", name);
    item->setProperty("nodeType", nodeType);
    // Templates are not shown in this tree, so the type alone picks the image.
    item->setProperty("nodeImage", NodeTypeImage(static_cast<MobType::Type>(nodeType)));
    item->setProperty("mobId", QString::fromUtf8(mobId));
    SetProfileProperties(item, own, used);
}

void PolicyNodesVmTreeViewModel::SetProfileProperties(QObject* item, const QString& own,
                                                      const QString& used)
{
    if (!own.isEmpty()) {
        const QString name = ProfileName(own);
        item->setProperty("profileName", name);
        item->setProperty("usedProfileName", name);
        item->setProperty("usedProfileId", own);
    } else if (!used.isEmpty()) {
        item->setProperty("profileName", QString());
        item->setProperty("usedProfileName", ProfileName(used));
        item->setProperty("usedProfileId", used);
    }
}

void PolicyNodesVmTreeViewModel::FillNode(QObject* item,
                                          const pyx::anydescrptr_holder_t<void>& mobInfo,
                                          const QModelIndex& index)
{
    const auto* record = static_cast<const vzm::inventory::MobInfoBase*>(mobInfo.get());
    const QByteArray mobId = ToBytes(record->mobId);
    // The own profile is read before the item shows the mob id, so it is
    // looked up by the record's id.
    SetNodeProperties(item, mobId, framework::mappers::ToUiMobType(record->mobType),
                      FromUtf16(record->name), GetAssignedProfileId(mobId, index),
                      GetUsedProfileId(mobId, index));
}

void PolicyNodesVmTreeViewModel::FillIntegrationServerNode(QObject* item, const QModelIndex& index)
{
    const QByteArray mobId = ToBytes(GetIntegrationServerRootMobId());
    SetNodeProperties(item, mobId, MobType::IntegrationServer,
                      GetConnectionModel()->GetIntaroName(), GetAssignedProfileId(mobId, index),
                      GetUsedProfileId(mobId, index));
}

void PolicyNodesVmTreeViewModel::FillTenantNode(QObject* item, const QModelIndex& index)
{
    const QByteArray mobId = ToBytes(GetTenantRootMobId());
    SetNodeProperties(item, mobId, MobType::Tenant, GetConnectionModel()->GetIntaroName(),
                      GetAssignedProfileId(mobId, index), GetUsedProfileId(mobId, index));
}

bool PolicyNodesVmTreeViewModel::AcceptsNode(const pyx::anydescrptr_holder_t<void>& mobInfo)
{
    const auto* record = static_cast<const vzm::inventory::MobInfoBase*>(mobInfo.get());
    if (!record || record->mobType.value() != vzm::inventory::mob_type::VirtualMachine)
        return true;
    const auto* vm = static_cast<const vzm::inventory::mob_info::VirtualMachine*>(record);
    return !vm->isSVM && !vm->isManaged && !vm->isTemplate;
}

void PolicyNodesVmTreeViewModel::UpdateProfileOnIndex(const QModelIndex& index,
                                                      const QString& profileId)
{
    if (!index.isValid()) {
        TraceUi(300, "Wrong module index");
        return;
    }
    const ValidityBatch batch(*this);
    const QByteArray top = TopNodeMobId();
    ShowProfileBelow(index, profileId, top);
}

void PolicyNodesVmTreeViewModel::ShowProfileBelow(const QModelIndex& index,
                                                  const QString& profileId,
                                                  const QByteArray& topNodeMobId)
{
    QObject* item = ItemAt(index);
    const QString own = AssignedProfileIdOf(item, ReadMobIdProperty(item), &topNodeMobId);
    const QString used = own.isEmpty() ? profileId : own;
    // Only the profile changes here: the row's name, type, image and mob id
    // stay as they were filled.
    SetProfileProperties(item, own, used);
    NodesTree().ReplaceData(index, item);
    QAbstractItemModel* model = NodesTree().GetItemModel();
    const int rows = model->rowCount(index);
    for (int row = 0; row < rows; ++row)
        ShowProfileBelow(model->index(row, 0, index), used, topNodeMobId);
}

// Selection and commands ------------------------------------------------------

QModelIndexList PolicyNodesVmTreeViewModel::SelectedRows() const
{
    QModelIndexList rows;
    if (!m_tree)
        return rows;
    for (const QModelIndex& index : m_tree->GetSelectedIndexes())
        if (index.isValid() && index.column() == 0)
            rows.append(index);
    return rows;
}

bool PolicyNodesVmTreeViewModel::HasTreeSelection()
{
    return m_tree && IsNodesTreeEditable() && !SelectedRows().isEmpty();
}

void PolicyNodesVmTreeViewModel::OnSelectionChangedImpl()
{
    BaseNodesViewModel::OnSelectionChangedImpl();
    UpdateSetProfileEnabled();
    UpdateRemoveProtectionEnabled();
}

PolicyNodesVmTreeViewModel::ValidityBatch::ValidityBatch(PolicyNodesVmTreeViewModel& tree)
    : m_tree(tree)
{
    ++m_tree.m_validityBatches;
}

PolicyNodesVmTreeViewModel::ValidityBatch::~ValidityBatch()
{
    if (--m_tree.m_validityBatches == 0 && m_tree.m_validityPending) {
        m_tree.m_validityPending = false;
        TraceFailure([this] { m_tree.UpdateDataValidity(); });
    }
}

void PolicyNodesVmTreeViewModel::UpdateDataValidity()
{
    // Every row a command shows again reports a data change; the command
    // states depend only on the selection and the read-only state, which
    // the command does not change, so they are recomputed once at its end.
    if (m_validityBatches > 0) {
        m_validityPending = true;
        return;
    }
    UpdateSetProfileEnabled();
    UpdateRemoveProtectionEnabled();
}

void PolicyNodesVmTreeViewModel::UpdateSetProfileEnabled()
{
    SetSetProfileEnabled(HasTreeSelection());
}

void PolicyNodesVmTreeViewModel::UpdateRemoveProtectionEnabled()
{
    SetRemoveProtectionEnabled(HasTreeSelection());
}

bool PolicyNodesVmTreeViewModel::ContainsRootNodeOnSelectedNodes()
{
    const QByteArray top = TopNodeMobId();
    for (const QModelIndex& index : SelectedRows())
        if (GetMobId(index) == top)
            return true;
    return false;
}

bool PolicyNodesVmTreeViewModel::HasAssignedProfilesOnChildNode(const QModelIndex& index)
{
    if (!index.isValid())
        return false;
    QAbstractItemModel* model = NodesTree().GetItemModel();
    const int rows = model->rowCount(index);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex childIndex = model->index(row, 0, index);
        QObject* child = childIndex.isValid() ? NodesTree().GetData(childIndex) : nullptr;
        CONTRACT_INVARIANT_NOT_NULL(child);
        if (!GetAssignedProfileId(ReadMobIdProperty(child), childIndex).isEmpty() ||
            HasAssignedProfilesOnChildNode(childIndex))
            return true;
    }
    return false;
}

bool PolicyNodesVmTreeViewModel::MayHaveOwnAssignmentsBelowTop()
{
    // Only rows of the top level can be the top node or a fixed root, so
    // below any row an own assignment is an entry of m_assignments; in
    // vCenter mode the entry of the top node does not count.
    const bool vCenter = !IsTenant() && !GetConnectionModel()->GetIsIntaroMode();
    const QString current = vCenter ? GetConnectionModel()->GetInfrastructureId() : QString();
    const QByteArray top = vCenter ? ToBytes(GetVCenterRootMobId()) : QByteArray();
    for (auto it = m_assignments.constBegin(); it != m_assignments.constEnd(); ++it) {
        const NodeAssignments& nodes = it.value();
        if (nodes.size() > 1 || (nodes.size() == 1 && !(vCenter && it.key() == current &&
                                                        nodes.constBegin().key() == top)))
            return true;
    }
    return false;
}

bool PolicyNodesVmTreeViewModel::HasAssignedProfilesOnSelectedNodes()
{
    if (!MayHaveOwnAssignmentsBelowTop())
        return false;
    for (const QModelIndex& index : SelectedRows())
        if (HasAssignedProfilesOnChildNode(index))
            return true;
    return false;
}

void PolicyNodesVmTreeViewModel::SetProfileAssignment(const QModelIndex& index,
                                                      const QString& profileId)
{
    if (!m_setProfileEnabled) {
        TraceUi(500, "SetProfileAssignment prohibited");
        return;
    }
    if (!index.isValid()) {
        TraceUi(300, "Wrong module index");
        return;
    }
    QObject* item = ItemAt(index);
    const QByteArray mobId = ReadMobIdProperty(item);
    const QString infrastructureId = ReadInfrastructureIdProperty(item);
    if (IsTenant()) {
        if (mobId == ToBytes(GetTenantRootMobId()))
            m_tenantRootProfileId = profileId;
    } else if (mobId == ToBytes(GetIntegrationServerRootMobId())) {
        m_intaroRootProfileId = profileId;
    }
    // The fixed roots have no infrastructure: their profiles travel in
    // profileAssignedToIntaro, never as an element without infrastructure.
    if (!infrastructureId.isEmpty() && !mobId.isEmpty())
        m_assignments[infrastructureId].insert(mobId, profileId);
}

void PolicyNodesVmTreeViewModel::RemoveProfileAssignment(const QModelIndex& index, bool force)
{
    if (!m_removeProtectionEnabled) {
        TraceUi(500, "RemoveProfileAssignment prohibited");
        return;
    }
    if (!index.isValid()) {
        TraceUi(300, "Wrong module index");
        return;
    }
    QObject* item = ItemAt(index);
    const auto nodes = m_assignments.find(ReadInfrastructureIdProperty(item));
    if (nodes != m_assignments.end())
        nodes->remove(ReadMobIdProperty(item));
    // Nothing is left to remove below once every map is empty.
    if (!force || !HasNodeAssignments())
        return;
    QAbstractItemModel* model = NodesTree().GetItemModel();
    const int rows = model->rowCount(index);
    for (int row = 0; row < rows; ++row)
        RemoveProfileAssignment(model->index(row, 0, index), true);
}

bool PolicyNodesVmTreeViewModel::HasNodeAssignments() const
{
    for (const NodeAssignments& nodes : m_assignments)
        if (!nodes.isEmpty())
            return true;
    return false;
}

void PolicyNodesVmTreeViewModel::AssignProfileToSelectedNodes(const QString& profileId, bool force)
{
    const ValidityBatch batch(*this);
    TraceFailure([&] {
        for (const QModelIndex& index : SelectedRows()) {
            RemoveProfileAssignment(index, force);
            SetProfileAssignment(index, profileId);
            UpdateProfileOnIndex(index, profileId);
        }
    });
}

void PolicyNodesVmTreeViewModel::ApplyParentProfileToSelectedNodes(bool force)
{
    const ValidityBatch batch(*this);
    TraceFailure([&] {
        for (const QModelIndex& index : SelectedRows()) {
            RemoveProfileAssignment(index, force);
            const QString used = GetUsedProfileId(GetMobId(index), index);
            UpdateProfileOnIndex(index, used.isEmpty() ? m_mainProfileId : used);
        }
    });
}

void PolicyNodesVmTreeViewModel::OnEditNodeInfo()
{
    if (!m_setProfileEnabled)
        return;
    TraceFailure([&] {
        const boost::shared_ptr<framework::ui::CreationParameters> parameters =
            framework::MakeCreationParameters(framework::CloneProfile<vzm::VzmPolicy>(m_profile));
        const QModelIndexList selected = SelectedRows();
        if (selected.size() == 1) {
            const QModelIndex index = selected.front();
            const QByteArray mobId = GetMobId(index);
            const QString own = GetAssignedProfileId(mobId, index);
            if (!own.isEmpty())
                parameters->SetContextValue("profileId", own);
            const QString inherited = GetInheritedProfileId(mobId, index);
            if (!inherited.isEmpty())
                parameters->SetContextValue("parentProfileId", inherited);
        }
        parameters->SetProperty("ForceApplyOnChildNodesEnabled",
                                HasAssignedProfilesOnSelectedNodes());
        parameters->SetProperty("IsRootNodeSelected", ContainsRootNodeOnSelectedNodes());
        ResultsMap results("IsParentProfileIdSelected, SelectedProfileId, "
                           "IsUnassignedProfileIdSelected, ForceApplyOnChildNodes");
        if (DoModalDialog("SelectProfile", parameters, results) !=
            framework::ui::DialogResult::Accepted)
            return;
        const bool force = results.value("ForceApplyOnChildNodes").toBool();
        if (results.value("IsParentProfileIdSelected").toBool())
            ApplyParentProfileToSelectedNodes(force);
        else if (results.value("IsUnassignedProfileIdSelected").toBool())
            AssignProfileToSelectedNodes(m_unassignedProfileId, force);
        else if (results.value("SelectedProfileId").isValid())
            AssignProfileToSelectedNodes(results.value("SelectedProfileId").toString(), force);
    });
}

bool PolicyNodesVmTreeViewModel::AskSetProfileConfirmation()
{
    return DoModalDialog("SetProfileConfirmation",
                         boost::make_shared<framework::ui::CreationParameters>()) ==
           framework::ui::DialogResult::Accepted;
}

void PolicyNodesVmTreeViewModel::OnRemoveProtection()
{
    if (!m_removeProtectionEnabled)
        return;
    TraceFailure([&] {
        bool force = false;
        if (HasAssignedProfilesOnSelectedNodes())
            force = AskSetProfileConfirmation();
        AssignProfileToSelectedNodes(m_unassignedProfileId, force);
    });
}

// Properties -------------------------------------------------------------------

bool PolicyNodesVmTreeViewModel::GetSetProfileEnabled()
{
    return m_setProfileEnabled;
}

void PolicyNodesVmTreeViewModel::SetSetProfileEnabled(bool value)
{
    framework::ui::SetPropertyValue(m_setProfileEnabled, value,
                                    [this] { emit SetProfileEnabledChanged(m_setProfileEnabled); });
}

bool PolicyNodesVmTreeViewModel::GetRemoveProtectionEnabled()
{
    return m_removeProtectionEnabled;
}

void PolicyNodesVmTreeViewModel::SetRemoveProtectionEnabled(bool value)
{
    framework::ui::SetPropertyValue(m_removeProtectionEnabled, value, [this] {
        emit RemoveProtectionEnabledChanged(m_removeProtectionEnabled);
    });
}

QString PolicyNodesVmTreeViewModel::GetMainProfileId()
{
    return m_mainProfileId;
}

QString PolicyNodesVmTreeViewModel::GetMainProfileName()
{
    return m_mainProfileName;
}

QString PolicyNodesVmTreeViewModel::GetUnassignedProfileId()
{
    return m_unassignedProfileId;
}

QString PolicyNodesVmTreeViewModel::GetUnassignedProfileName()
{
    return m_unassignedProfileName;
}

} // namespace ui
