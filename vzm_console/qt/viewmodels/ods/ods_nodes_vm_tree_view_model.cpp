/*
 * Keeps a sparse map of include and exclude decisions and carries it between the task's settings
 * and the rows of the tree. Loading fills the map from the settings, filling a row copies its
 * decision onto the data object, a change notice from the tree writes the row's state back, and
 * storing turns the map into the two id lists. The whole-infrastructure choice is held as a
 * decision on the root node under an empty infrastructure id. A second table remembers each row's
 * key so that change notices need not read it from properties. Initialization must come first,
 * because it creates the tree that the change handling walks.
 */
#include <qt/viewmodels/ods/ods_nodes_vm_tree_view_model.h>

#include <qt/viewmodels/ods/iods_nodes_tree_model.h>

#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <od/detail/product_services.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/common/node_type_images.h>
#include <qt/viewmodels/common/pyx_strings.h>

#include <inventory_schema/mob_info.h>

#include <pyx/contracts.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QVariant>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::TraceUi;
using framework::utils::FromUtf8;
using framework::utils::ToUtf8;
using pyx::types::string8_t;
namespace task = vzm::vm_list_scanner_task;
namespace selection = ods_node_selection;

bool IsTenant()
{
    return product_detail::initialization::IsTenantEdition();
}

const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

} // namespace

OdsNodesVmTreeViewModel::OdsNodesVmTreeViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<Profile>& profile, ServerConnectionViewModel* connectionModel,
    QObject* parent)
    : BaseNodesViewModel(creationParameters, connectionModel, parent),
      m_profile(CONTRACT_REQUIRE_NOT_NULL(profile))
{
    // The connection model comes from outside and is shared with the page's other picker, so this
    // setting holds for both.
    GetConnectionModel()->SetIsOds(true);
}

OdsNodesVmTreeViewModel::~OdsNodesVmTreeViewModel()
{
    // The tree is a child and outlives the members: its signals must not
    // reach the key table once it is gone.
    if (m_odsTree)
        QObject::disconnect(m_odsTree->Tree().GetItemModel(), nullptr, this, nullptr);
}

// The tenant edition counts as valid without looking at any inventory; elsewhere the assigned
// inventory of the connection decides.
bool OdsNodesVmTreeViewModel::GetIsValidInventory()
{
    if (IsTenant())
        return true;
    return ServerConnectionViewModel::GetIsValidInventory(GetAssignedInventory());
}

// Erasing the last decision of an infrastructure leaves its empty inner map behind, so each inner
// map is looked at; testing only whether the outer map is empty would report a selection that is
// gone.
bool OdsNodesVmTreeViewModel::GetNodesIsSelected()
{
    for (const auto& infrastructure : m_nodeMap)
        if (!infrastructure.second.empty())
            return true;
    return false;
}

void OdsNodesVmTreeViewModel::OnInitDataImpl()
{
    ServerConnectionViewModel* connection = GetConnectionModel();
    // The mode is settled before the tree is created and before the base initializes, since
    // loading and storing both branch on it.
    connection->SetIsIntaroModeSupported(false);
    connection->SetIsIntaroMode(false);
    m_odsTree = CreateOdsNodesTreeModel(this);
    // The base gets the tree before its own initialization runs below.
    InstallNodesTreeModel(m_odsTree->Tree().GetTreeModel());
    QAbstractItemModel* model = m_odsTree->Tree().GetItemModel();
    // Rows removed or reset take their data objects with them; their keys
    // would only take room.
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { m_rowKeys.clear(); });
    // Clearing also drops the keys of rows that are still there; KeyOf rebuilds such a key from
    // the row's properties when it is next needed.
    QObject::connect(model, &QAbstractItemModel::modelReset, this, [this] { m_rowKeys.clear(); });
    BaseNodesViewModel::OnInitDataImpl();
}

void OdsNodesVmTreeViewModel::OnInitConnectionsImpl()
{
    BaseNodesViewModel::OnInitConnectionsImpl();
    // Signal to signal: the validity is computed on each read, so loaded infrastructure data only
    // has to be announced for bound views to read it again.
    ConnectChecked(GetConnectionModel(), SIGNAL(RaiseIntaroInfrastructureDataLoaded(bool)), this,
                   SIGNAL(IsValidInventoryChanged()));
}

void OdsNodesVmTreeViewModel::OnUpdateDataImpl()
{
    BaseNodesViewModel::OnUpdateDataImpl();
}

// Answers whether an id may be kept, rejecting it only when an inventory is at hand to prove it
// absent. Not connected, or connected with an unreadable inventory, gives true for every id;
// connected with a readable one, the lookup in the inventory decides. Both loading and storing go
// through here, so a stale id is neither shown nor written back.
bool OdsNodesVmTreeViewModel::IsMobIdAccepted(const QString& infrastructureId,
                                              const string8_t& mobId, InventoryChecks& checks)
{
    ServerConnectionViewModel* connection = GetConnectionModel();
    bool checked = connection->GetConnectionState() == ConnectionStatusType::Connected;
    // An empty infrastructure id has no inventory entry of its own to look up, so while connected
    // such an id goes straight to the inventory check.
    if (checked && !infrastructureId.isEmpty()) {
        // Connected, but without a readable inventory of this
        // infrastructure nothing can tell a stale id from a good one.
        auto found = checks.find(infrastructureId);
        // The verdict is kept in the caller's map, a negative one too, so a list of 500 ids of one
        // infrastructure searches the infrastructure list once.
        if (found == checks.end()) {
            const services::intaro::InfrastructureData* entry =
                ServerConnectionViewModel::FindInfrastructureData(
                    connection->GetInfrastructureDataList(), infrastructureId);
            const bool readable =
                entry && ServerConnectionViewModel::GetIsValidInventory(entry->inventory);
            found = checks.emplace(infrastructureId, readable).first;
        }
        checked = found->second;
    }
    if (!checked) {
        TraceUi(800, "Skip validating mob id in assingment (inventory not exists): mobId = ",
                FromUtf8(mobId));
        return true;
    }
    if (IsMobIdInInventory(infrastructureId, mobId))
        return true;
    TraceUi(500, "Wrong mob id in assingment: mobId = ", FromUtf8(mobId));
    return false;
}

void OdsNodesVmTreeViewModel::LoadInfrastructureFromSettings()
{
    const Settings& settings = *m_profile->Get();
    GetConnectionModel()->TakeInfrastructureFromSettings(
        framework::utils::PyxStringToQString(settings.infrastructureName),
        FromUtf8(settings.infrastructureId));
}

// Adds the accepted ids as decisions of one kind. An id already in the map is overwritten, and
// callers pass the ids to scan before those to exclude, so an id found in both lists ends up
// Excluded.
void OdsNodesVmTreeViewModel::FillNodeMapIncludedFromSettings(
    const QString& infrastructureId, const pyx::types::vector_t<string8_t>& mobIds, bool include,
    InventoryChecks& checks)
{
    for (const string8_t& mobId : mobIds) {
        if (IsMobIdAccepted(infrastructureId, mobId, checks)) {
            m_nodeMap[infrastructureId][mobId] =
                include ? selection::Included : selection::Excluded;
        } else {
            TraceUi(500, "FillNodeMapIncludedFromSettings: Skip adding assingnment for ",
                    "mobId=", FromUtf8(mobId), ", doInclude= ", TrueFalse(include));
        }
    }
}

void OdsNodesVmTreeViewModel::LoadNodesFromSettings()
{
    // Announced while empty as well as after the fill, so a listener that reads NodesIsSelected at
    // this point gets false and not the previous selection.
    m_nodeMap.clear();
    emit NodesIsSelectedChanged();
    const Settings& settings = *m_profile->Get();
    InventoryChecks checks;
    bool allAssignments = true;
    if (IsTenant()) {
        // The flag becomes a decision on the root node, which the rows below inherit. It is stored
        // under the empty infrastructure id, the key that OnSyncDataImpl reads it back from, and
        // is not checked against the inventory.
        if (settings.scanAllIntaro)
            m_nodeMap[QString()][GetTenantRootMobId()] = selection::Included;
    } else if (GetConnectionModel()->GetIsIntaroMode()) {
        if (settings.scanAllIntaro)
            m_nodeMap[QString()][GetIntegrationServerRootMobId()] = selection::Included;
    } else {
        // Outside the tenant edition and Intaro mode the tree covers a single infrastructure, so
        // only the lists of the one named in the settings are read.
        allAssignments = false;
    }
    if (allAssignments) {
        for (const task::InfrastructureMobIdsAssignment& entry : settings.infraObjectsToScan)
            FillNodeMapIncludedFromSettings(FromUtf8(entry.infrastructureId), entry.mobIds, true,
                                            checks);
        for (const task::InfrastructureMobIdsAssignment& entry : settings.infraObjectsToExclude)
            FillNodeMapIncludedFromSettings(FromUtf8(entry.infrastructureId), entry.mobIds, false,
                                            checks);
    } else {
        const QString id = FromUtf8(settings.infrastructureId);
        // Only the first entry with the matching id counts here, whereas the branch above merges
        // the entries of every infrastructure.
        for (const task::InfrastructureMobIdsAssignment& entry : settings.infraObjectsToScan)
            if (entry.infrastructureId == settings.infrastructureId) {
                FillNodeMapIncludedFromSettings(id, entry.mobIds, true, checks);
                break;
            }
        for (const task::InfrastructureMobIdsAssignment& entry : settings.infraObjectsToExclude)
            if (entry.infrastructureId == settings.infrastructureId) {
                FillNodeMapIncludedFromSettings(id, entry.mobIds, false, checks);
                break;
            }
    }
    emit NodesIsSelectedChanged();
}

// Splits one infrastructure's decisions into an entry for each list. With a = Included and b =
// Excluded, the scan entry holds a and the exclude entry holds b. Both entries are appended even
// when they hold no ids, so the two lists stay parallel. Ids come out in the map's byte order, so
// the same decisions give the same lists.
void OdsNodesVmTreeViewModel::AddEntries(
    const QString& infrastructureId, const Decisions& decisions,
    pyx::types::vector_t<task::InfrastructureMobIdsAssignment>& toScan,
    pyx::types::vector_t<task::InfrastructureMobIdsAssignment>& toExclude, InventoryChecks& checks)
{
    // The root's decision is kept under the empty id and travels as the scanAllIntaro flag, not as
    // a list entry.
    if (infrastructureId.isEmpty())
        return;
    task::InfrastructureMobIdsAssignment scan;
    scan.infrastructureId = ToUtf8(infrastructureId);
    task::InfrastructureMobIdsAssignment exclude;
    exclude.infrastructureId = scan.infrastructureId;
    for (const auto& decision : decisions) {
        // A rejected id is left out of the task only; its decision stays in the map.
        if (!IsMobIdAccepted(infrastructureId, decision.first, checks))
            continue;
        if (decision.second == selection::Included)
            scan.mobIds.push_back(decision.first);
        else if (decision.second == selection::Excluded)
            exclude.mobIds.push_back(decision.first);
    }
    toScan.push_back(scan);
    toExclude.push_back(exclude);
}

// Builds both lists in local variables and replaces the task's lists at the end, so an exception
// while collecting leaves the old lists in place.
void OdsNodesVmTreeViewModel::OnSyncDataImpl()
{
    Settings& settings = *m_profile->Get();
    pyx::types::vector_t<task::InfrastructureMobIdsAssignment> toScan;
    pyx::types::vector_t<task::InfrastructureMobIdsAssignment> toExclude;
    InventoryChecks checks;
    ServerConnectionViewModel* connection = GetConnectionModel();
    const bool tenant = IsTenant();
    if (tenant || connection->GetIsIntaroMode()) {
        if (tenant) {
            settings.infrastructureName.clear();
            settings.infrastructureId.clear();
        }
        const string8_t root = tenant ? GetTenantRootMobId() : GetIntegrationServerRootMobId();
        // Only an Included root sets the flag; an Excluded root and one without a decision both
        // store false.
        settings.scanAllIntaro = Decision(QString(), root) == selection::Included;
        for (const auto& infrastructure : m_nodeMap)
            AddEntries(infrastructure.first, infrastructure.second, toScan, toExclude, checks);
    } else {
        const QString id = connection->GetInfrastructureId();
        settings.infrastructureId = ToUtf8(id);
        settings.infrastructureName =
            framework::utils::QStringToPyxString(connection->GetInfrastructureName());
        // Looked up with find so that storing does not add an empty inner map. An infrastructure
        // without decisions still gets its two empty entries, and an empty id leaves both lists
        // empty.
        const auto found = m_nodeMap.find(id);
        AddEntries(id, found == m_nodeMap.end() ? Decisions() : found->second, toScan, toExclude,
                   checks);
    }
    settings.infraObjectsToScan = toScan;
    settings.infraObjectsToExclude = toExclude;
}

// Gives the node's own decision, not the inherited one: FollowsParent means that nothing is stored
// for it. InheritedDecision supplies the ancestors' part.
int OdsNodesVmTreeViewModel::Decision(const QString& infrastructureId, const string8_t& mobId) const
{
    const auto infrastructure = m_nodeMap.find(infrastructureId);
    if (infrastructure == m_nodeMap.end())
        return selection::FollowsParent;
    const auto decision = infrastructure->second.find(mobId);
    return decision == infrastructure->second.end() ? selection::FollowsParent : decision->second;
}

void OdsNodesVmTreeViewModel::FillNode(QObject* item,
                                       const pyx::anydescrptr_holder_t<void>& mobInfo,
                                       const QModelIndex&)
{
    // The holder is untyped, so the cast relies on the tree passing inventory records derived from
    // MobInfoBase; a null one is refused by the contract below.
    const auto* record = static_cast<const vzm::inventory::MobInfoBase*>(mobInfo.get());
    CONTRACT_REQUIRE_NOT_NULL(record);
    // The base has set the row's infrastructure before this call.
    const int stored = Decision(ReadInfrastructureIdProperty(item), record->mobId);
    item->setProperty("name", framework::utils::PyxStringToQString(record->name));
    const MobType::Type type = framework::mappers::ToUiMobType(record->mobType);
    bool isTemplate = false;
    // Only a virtual machine's record has the template flag, so the type is tested before the cast
    // to the larger structure.
    if (record->mobType == vzm::inventory::mob_type::VirtualMachine)
        isTemplate =
            static_cast<const vzm::inventory::mob_info::VirtualMachine*>(record)->isTemplate;
    item->setProperty("nodeType", static_cast<int>(type));
    item->setProperty("mobId", FromUtf8(record->mobId));
    RememberKey(item, ReadInfrastructureIdProperty(item), record->mobId);
    item->setProperty(kOdsNodeSelectionProperty, stored);
    // After the state, which every check-state read looks up by name.
    item->setProperty("nodeImage", NodeTypeImage(type, isTemplate));
}

// Fills a root row that has no inventory record behind it. Its decision is read under the empty
// infrastructure id, where loading puts the whole-infrastructure choice.
void OdsNodesVmTreeViewModel::FillSynthetic(QObject* item, const QString& name, int nodeType,
                                            const string8_t& mobId)
{
    item->setProperty("name", name);
    item->setProperty("nodeType", nodeType);
    item->setProperty("nodeImage", NodeTypeImage(static_cast<MobType::Type>(nodeType)));
    item->setProperty("mobId", FromUtf8(mobId));
    RememberKey(item, ReadInfrastructureIdProperty(item), mobId);
    item->setProperty(kOdsNodeSelectionProperty, Decision(QString(), mobId));
}

// Overwrites an existing entry in place. The tracked pointer is set anew each time, so an object
// created at a reused address gets a valid entry of its own.
void OdsNodesVmTreeViewModel::RememberKey(QObject* item, const QString& infrastructureId,
                                          const string8_t& mobId)
{
    RowKey& key = m_rowKeys[item];
    key.item = item;
    key.infrastructureId = infrastructureId;
    key.mobId = mobId;
}

// Returns the remembered key, or rebuilds it from the row's properties when it is absent or its
// object has gone. The reference survives the adding of other keys, because an unordered_map does
// not move its elements when it grows, but not the clearing done when rows are removed or the
// model is reset.
const OdsNodesVmTreeViewModel::RowKey& OdsNodesVmTreeViewModel::KeyOf(QObject* item)
{
    const auto found = m_rowKeys.find(item);
    if (found != m_rowKeys.end() && found->second.item == item)
        return found->second;
    RememberKey(item, ReadInfrastructureIdProperty(item),
                ToUtf8(item->property("mobId").toString()));
    return m_rowKeys.find(item)->second;
}

void OdsNodesVmTreeViewModel::FillIntegrationServerNode(QObject* item, const QModelIndex&)
{
    FillSynthetic(item, GetConnectionModel()->GetIntaroName(), MobType::IntegrationServer,
                  GetIntegrationServerRootMobId());
}

void OdsNodesVmTreeViewModel::FillTenantNode(QObject* item, const QModelIndex&)
{
    FillSynthetic(item, GetConnectionModel()->GetIntaroName(), MobType::Tenant,
                  GetTenantRootMobId());
}

// Filters virtual machines only: one flagged as SVM or as managed is left out, while containers,
// other node types and a missing record are accepted.
bool OdsNodesVmTreeViewModel::AcceptsNode(const pyx::anydescrptr_holder_t<void>& mobInfo)
{
    const auto* record = static_cast<const vzm::inventory::MobInfoBase*>(mobInfo.get());
    if (!record || record->mobType != vzm::inventory::mob_type::VirtualMachine)
        return true;
    const auto* vm = static_cast<const vzm::inventory::mob_info::VirtualMachine*>(record);
    return !vm->isSVM && !vm->isManaged;
}

// Climbs from the given parent to the root and returns the first decision found, so the nearest
// one wins: under an Included host in an Excluded cluster the answer is Included. It reads the
// decision map and not the shown states, so an ancestor's change counts once its own notice has
// been recorded. With no decided ancestor, or an invalid parent, the result is FollowsParent.
int OdsNodesVmTreeViewModel::InheritedDecision(const QModelIndex& parent)
{
    framework::ui::ITreeModel& tree = m_odsTree->Tree();
    for (QModelIndex index = parent; index.isValid(); index = index.parent()) {
        QObject* item = tree.GetData(index);
        if (!item)
            continue;
        const RowKey& key = KeyOf(item);
        const int decision = Decision(key.infrastructureId, key.mobId);
        if (decision != selection::FollowsParent)
            return decision;
    }
    return selection::FollowsParent;
}

// Records the states of the announced rows, storing a decision only where it differs from the
// inherited one. Clearing a machine under an Included cluster gives Excluded against Included,
// which is stored; ticking it again gives Included on both sides, so the entry is erased.
void OdsNodesVmTreeViewModel::OnTreeDataChangedImpl(const QModelIndex& topLeft,
                                                    const QModelIndex& bottomRight)
{
    // An ancestor re-announced for its shown state has kept its stored one.
    if (!topLeft.isValid() || !m_odsTree || m_odsTree->IsAnnouncingAncestors())
        return;
    // One row, the usual notice, needs no look at its parent.
    const int last =
        bottomRight != topLeft && bottomRight.isValid() && bottomRight.parent() == topLeft.parent()
            ? bottomRight.row()
            : topLeft.row();
    framework::ui::ITreeModel& tree = m_odsTree->Tree();
    // The rows of one range share their parent: its inherited decision is
    // walked once, and only when a row needs it.
    bool haveInherited = false;
    int inherited = selection::FollowsParent;
    bool changed = false;
    for (int row = topLeft.row(); row <= last; ++row) {
        // The data object is taken through column 0, whichever column the notice named.
        const QModelIndex index = topLeft.sibling(row, 0);
        QObject* item = tree.GetData(index);
        if (!item)
            continue;
        // Keys added by the walk of the ancestors below leave this one in
        // place.
        const RowKey& key = KeyOf(item);
        const string8_t& mobId = key.mobId;
        const QString& infrastructureId = key.infrastructureId;
        int state = selection::FollowsParent;
        // Before the form has set its columns up no column reads the state:
        // the node's own property holds it.
        if (!m_odsTree->GetRowStoredState(index, state))
            state = item->property(kOdsNodeSelectionProperty).toInt();
        // Notices that leave the decision as it is, such as those for a row just filled from the
        // map, end here and raise no signal.
        if (state == Decision(infrastructureId, mobId))
            continue;
        if (state == selection::FollowsParent) {
            // Follows its parent again: no signal of its own, as the change
            // of the parent that caused it has given one.
            m_nodeMap.find(infrastructureId)->second.erase(mobId);
            continue;
        }
        if (!haveInherited) {
            inherited = InheritedDecision(index.parent());
            haveInherited = true;
        }
        if (state == inherited) {
            // The infrastructure may have no decisions yet, so it is looked up instead of indexed,
            // which would add an empty inner map.
            const auto infrastructure = m_nodeMap.find(infrastructureId);
            if (infrastructure != m_nodeMap.end())
                infrastructure->second.erase(mobId);
        } else {
            m_nodeMap[infrastructureId][mobId] = state;
        }
        changed = true;
    }
    // One signal covers the whole range, however many of its rows changed.
    if (changed)
        emit NodesIsSelectedChanged();
}

// Drops the decisions made for the assignment being left, so that they cannot be stored under the
// next one. No signal is given here; LoadNodesFromSettings announces the selection when it fills
// the map again.
void OdsNodesVmTreeViewModel::OnInfrastructureAssignmentAboutToChange()
{
    m_nodeMap.clear();
}

void OdsNodesVmTreeViewModel::OnInfrastructureAssignmentChanged() {}

} // namespace ui
