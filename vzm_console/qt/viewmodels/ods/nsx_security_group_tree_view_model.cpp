/*
 * Keeps three things in step: the tree's rows, m_groups as the list behind those rows, and the
 * picks, split between m_selected and m_pending. Settings load into m_pending, and
 * InvalidateNsxGroupSelection moves an id to m_selected once a loaded group matches it. Group
 * lists enter through FillNodesTree or MergeGroups, check box changes through OnTreeDataChanged,
 * and OnSyncDataImpl writes the picks back and reloads them. A row takes its check mark from both
 * sets, so the sets must be filled before rows are built or merged.
 */
#include <qt/viewmodels/ods/nsx_security_group_tree_view_model.h>

#include <qt/viewmodels/serverconnectionviewmodel.h>

#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <od/detail/product_services.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/common/pyx_strings.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <QtCore/QVariant>
#include <QtCore/QVariantList>

#include <algorithm>
#include <cstring>
#include <exception>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::GuardSlot;
using framework::ui::TraceUi;
using framework::ui::Untagged;
using framework::utils::FromUtf8;
using framework::utils::ToUtf8;
using services::intaro::NsxSecurityGroupInfo;
namespace task = vzm::vm_list_scanner_task;

// Ascending unsigned byte order of the ids: the order the merge walk needs.
int CompareIds(const pyx::types::string8_t& left, const pyx::types::string8_t& right)
{
    // Only the shared prefix goes to memcmp, and an empty one skips the call, so no data pointer
    // of an empty string is passed. Bytes decide, not numbers: "group-10" sorts before "group-9"
    // because '1' is less than '9'.
    const size_t common = std::min(left.size(), right.size());
    const int result = common == 0 ? 0 : std::memcmp(left.data(), right.data(), common);
    if (result != 0)
        return result;
    // With equal prefixes the shorter id comes first, so 0 means identical ids and nothing else.
    return left.size() < right.size() ? -1 : (left.size() > right.size() ? 1 : 0);
}

pyx::types::vector_t<NsxSecurityGroupInfo>
SortedById(const pyx::types::vector_t<NsxSecurityGroupInfo>& groups)
{
    pyx::types::vector_t<NsxSecurityGroupInfo> sorted(groups);
    // Stable, so entries that share an id keep the order in which they were delivered.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const NsxSecurityGroupInfo& left, const NsxSecurityGroupInfo& right) {
                         return CompareIds(left.id, right.id) < 0;
                     });
    return sorted;
}

bool IsTenant()
{
    return product_detail::initialization::IsTenantEdition();
}

} // namespace

// Both pointers are checked in the initializer list, before the body dereferences the connection
// model. The tree wrapper is created with this object as parent, and its item model is kept
// separately for row operations and connections.
NsxSecurityGroupTreeViewModel::NsxSecurityGroupTreeViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<Profile>& profile, ServerConnectionViewModel* connectionViewModel,
    QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_connectionModel(CONTRACT_REQUIRE_NOT_NULL(connectionViewModel))
{
    m_tree = framework::ui::CreateTreeModel(this);
    m_nodesTree = m_tree->GetItemModel();
    m_connectionModel->SetIsOds(true);
}

NsxSecurityGroupTreeViewModel::~NsxSecurityGroupTreeViewModel() = default;

ServerConnectionViewModel* NsxSecurityGroupTreeViewModel::GetConnectionModel()
{
    return m_connectionModel.data();
}

// m_tree is a raw pointer, while m_nodesTree is a QPointer that turns null when the item model is
// destroyed. Testing the latter first avoids asking the wrapper for a model that no longer exists.
framework::ui::TreeModelBase* NsxSecurityGroupTreeViewModel::GetNodesTree()
{
    return m_nodesTree ? m_tree->GetTreeModel() : nullptr;
}

const framework::ui::TreeModelBase* NsxSecurityGroupTreeViewModel::GetNodesTree() const
{
    return m_nodesTree ? m_tree->GetTreeModel() : nullptr;
}

QObject* NsxSecurityGroupTreeViewModel::GetConnectionModelObject()
{
    return m_connectionModel.data();
}

QObject* NsxSecurityGroupTreeViewModel::GetNodesTreeObject()
{
    return m_nodesTree.data();
}

int NsxSecurityGroupTreeViewModel::GetNsxGroupCount()
{
    return static_cast<int>(m_groups.size());
}

// Counts resolved picks only; ids still pending are reported by GetAbsentNsxSecurityGroups
// instead.
int NsxSecurityGroupTreeViewModel::GetSelectedNsxGroupCount()
{
    return m_selected.size();
}

QStringList NsxSecurityGroupTreeViewModel::GetAbsentNsxSecurityGroups()
{
    // A QSet has no usable order, so the stored list is walked and the set only filters it. An id
    // stored twice is reported once.
    QStringList absent;
    for (const QString& id : m_storedOrder)
        if (m_pending.contains(id) && !absent.contains(id))
            absent.append(id);
    return absent;
}

void NsxSecurityGroupTreeViewModel::InvalidateNsxGroupSelection()
{
    for (const NsxSecurityGroupInfo& group : m_groups) {
        const QString id = FromUtf8(group.id);
        // remove() answers true only if the id was pending, so a group that was never picked is
        // not selected here. Ids without a loaded group stay pending. No signal is sent; the
        // callers in this class emit it afterwards.
        if (m_pending.remove(id))
            m_selected.insert(id);
    }
}

void NsxSecurityGroupTreeViewModel::OnInitConnectionsImpl()
{
    if (IsTenant())
        return;
    ConnectChecked(m_connectionModel, SIGNAL(RaiseIntaroInfrastructureDataLoaded(bool)), this,
                   SLOT(OnIntaroInfrastructureDataLoaded(bool)));
    ConnectChecked(m_nodesTree, SIGNAL(dataChanged(const QModelIndex&, const QModelIndex&)), this,
                   SLOT(OnTreeDataChanged(const QModelIndex&, const QModelIndex&)));
}

void NsxSecurityGroupTreeViewModel::OnInitDataImpl()
{
    if (IsTenant())
        return;
    TraceUi(800, "NsxSecurityGroupTreeViewModel: Initing...");
    // The selection comes first because FillNodesTree asks IsChecked for each group while it
    // builds the rows.
    ReloadSelection();
    FillNodesTree();
}

void NsxSecurityGroupTreeViewModel::OnUpdateDataImpl()
{
    if (IsTenant())
        return;
    TraceUi(800, "NsxSecurityGroupTreeViewModel: Initing...");
    ReloadSelection();
    // Unlike the initial fill, an update merges into the existing rows, so groups that are still
    // present keep their row and data object.
    UpdateNodesTree();
}

void NsxSecurityGroupTreeViewModel::ClearSelection()
{
    m_selected.clear();
    m_pending.clear();
    m_storedOrder.clear();
    emit NsxGroupDataChanged();
}

// Adds to the pending ids without clearing them, so callers run ClearSelection first. Everything
// starts as pending, even ids whose group is already loaded; InvalidateNsxGroupSelection has to
// follow to sort them out.
void NsxSecurityGroupTreeViewModel::LoadSelectionFromSettings()
{
    const Settings& settings = *m_profile->Get();
    if (settings.infrastructureId.empty())
        return;
    for (const task::InfrastructureNsxGroupsAssignment& assignment :
         settings.infraNsxGroupsToScan) {
        if (assignment.infrastructureId != settings.infrastructureId)
            continue;
        for (const pyx::types::string8_t& group : assignment.nsxGroups) {
            const QString id = FromUtf8(group);
            m_pending.insert(id);
            m_storedOrder.append(id);
        }
        // The first assignment for the infrastructure is used and later ones with the same id are
        // not read.
        return;
    }
}

void NsxSecurityGroupTreeViewModel::ReloadSelection()
{
    TraceUi(800, "NsxSecurityGroupTreeViewModel: Updating...");
    ClearSelection();
    LoadSelectionFromSettings();
    InvalidateNsxGroupSelection();
    emit NsxGroupDataChanged();
    TraceUi(800, "NsxSecurityGroupTreeViewModel: Updated...");
}

bool NsxSecurityGroupTreeViewModel::IsChecked(const QString& id) const
{
    // Pending ids count as checked because rows are created and updated before
    // InvalidateNsxGroupSelection runs. A stored pick whose group has just arrived would otherwise
    // get an unchecked row.
    return m_selected.contains(id) || m_pending.contains(id);
}

void NsxSecurityGroupTreeViewModel::UpdateNsxSecurityGroupData(QObject* data,
                                                               const NsxSecurityGroupInfo& group)
{
    CONTRACT_REQUIRE_NOT_NULL(data);
    const QString id = FromUtf8(group.id);
    data->setProperty("name", framework::utils::PyxStringToQString(group.name));
    data->setProperty("mobId", id);
    // OnTreeDataChanged reads "mobId" and "selection" back from this object and takes any nonzero
    // selection as picked.
    data->setProperty("selection", IsChecked(id) ? 2 : 0);
}

QObject* NsxSecurityGroupTreeViewModel::NewGroupData(const NsxSecurityGroupInfo& group)
{
    auto* data = new QObject(this);
    // If filling fails, the object is deleted at once; as a child of this view model it would
    // otherwise stay until the view model is destroyed.
    try {
        UpdateNsxSecurityGroupData(data, group);
    } catch (...) {
        delete data;
        throw;
    }
    return data;
}

// The caller supplies the storage for the list because the answered entry is looked up in it:
// `list` has to stay alive and unchanged while the entry is used.
const services::intaro::InfrastructureData*
NsxSecurityGroupTreeViewModel::FindCurrentData(services::intaro::InfrastructureDataList& list,
                                               QString& id, const char* skipped) const
{
    id = m_connectionModel->GetInfrastructureId();
    list = m_connectionModel->GetInfrastructureDataList();
    const services::intaro::InfrastructureData* entry =
        ServerConnectionViewModel::FindInfrastructureData(list, id);
    if (!entry)
        TraceUi(800, skipped);
    return entry;
}

void NsxSecurityGroupTreeViewModel::FillNodesTree()
{
    services::intaro::InfrastructureDataList list;
    QString id;
    const services::intaro::InfrastructureData* entry =
        FindCurrentData(list, id, "FillNodesTree: skipped...");
    if (!entry)
        return;
    TraceUi(800, "NsxSecurityGroupTreeViewModel: Filling FillNodesTree...");
    const Groups groups = SortedById(entry->nsxSecurityGroups);
    Groups shown;
    auto* root = new QObject(this);
    QVariantList children;
    // A group whose data cannot be built is traced and left out, and the rest of the list is still
    // shown.
    for (const NsxSecurityGroupInfo& group : groups) {
        try {
            children.append(QVariant::fromValue(NewGroupData(group)));
            shown.push_back(group);
        } catch (const std::exception& e) {
            TraceUi(500, "NsxSecurityGroupTreeViewModel: Failed add VM: \"",
                    framework::utils::PyxStringToQString(group.name), "\" to list: ", e.what());
        }
    }
    // The children are attached before the root is handed over, so the tree receives a complete
    // root.
    root->setProperty("children", children);
    m_tree->SetRootData(root);
    // The rows are the groups that could be filled: the merge walk pairs
    // the loaded list with the rows one to one.
    m_groups = shown;
    m_mergedInfrastructureId = id;
    m_hasMerged = true;
    // Runs after m_groups is replaced, since it matches pending ids against that list.
    InvalidateNsxGroupSelection();
    emit NsxGroupDataChanged();
}

void NsxSecurityGroupTreeViewModel::UpdateNodesTree()
{
    services::intaro::InfrastructureDataList list;
    QString id;
    const services::intaro::InfrastructureData* entry =
        FindCurrentData(list, id, "UpdateNodesTree: skipped...");
    if (!entry)
        return;
    // The merge is recorded only after MergeGroups returns. From then on OnSyncDataImpl treats ids
    // that are still pending as gone for this infrastructure.
    MergeGroups(entry->nsxSecurityGroups);
    m_mergedInfrastructureId = id;
    m_hasMerged = true;
}

void NsxSecurityGroupTreeViewModel::OnIntaroInfrastructureDataLoaded(
    bool isNewInfrastructureSelected)
{
    GuardSlot(Untagged("NsxSecurityGroupTreeViewModel: OnIntaroInfrastructureDataLoaded: "), [&] {
        const QString id = m_connectionModel->GetInfrastructureId();
        const services::intaro::InfrastructureDataList list =
            m_connectionModel->GetInfrastructureDataList();
        SetNewInfrastructureData(isNewInfrastructureSelected, id, list);
    });
}

void NsxSecurityGroupTreeViewModel::SetNewInfrastructureData(
    bool isNew, const QString& id, const services::intaro::InfrastructureDataList& list)
{
    if (isNew) {
        // Picks of the previous infrastructure must go before the merge, or a group with the same
        // id would appear checked. Dropping the flag here also covers the throw below, which
        // leaves no list of the new infrastructure merged.
        ClearSelection();
        m_hasMerged = false;
    }
    // Taken before the merge, which changes the row count. An empty tree gets a full reset just as
    // a new infrastructure does.
    const bool fullRefresh = isNew || m_nodesTree->rowCount() == 0;
    const services::intaro::InfrastructureData* entry =
        ServerConnectionViewModel::FindInfrastructureData(list, id);
    if (!entry)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "SetNewInfrastructureData: current infrastructure has not been found...";
    MergeGroups(entry->nsxSecurityGroups);
    m_mergedInfrastructureId = id;
    m_hasMerged = true;
    if (fullRefresh)
        m_tree->ResetModel();
}

// Walks the new list and m_groups side by side, both in id order, and edits only the rows that
// differ. With A and C loaded and B and C arriving, A's row is removed, B is inserted at row 0,
// and C is updated in row 1. Repeated ids pair off one by one: a second A against a single loaded
// A becomes an insertion.
void NsxSecurityGroupTreeViewModel::MergeGroups(const Groups& unsorted)
{
    const Groups groups = SortedById(unsorted);
    Groups merged;
    {
        // Holds back this object's own signals, not the model's, so listeners get one
        // NsxGroupDataChanged after the walk instead of reading half-merged counts.
        const QSignalBlocker blocker(this);
        QAbstractItemModel& model = *m_nodesTree;
        // Rows before `row` match `merged`, and rows from `row` on match m_groups from `loaded`
        // on. Each branch below has to keep this true, or later steps would edit the wrong row.
        int row = 0;
        size_t next = 0;
        size_t loaded = 0;
        while (true) {
            if (next == groups.size()) {
                // The new list is used up, so whatever old rows remain have no counterpart. An
                // empty new list removes every row this way.
                if (loaded < m_groups.size())
                    model.removeRows(row, model.rowCount() - row);
                break;
            }
            const NsxSecurityGroupInfo& group = groups[next];
            // When the old list is used up, -1 sends each remaining new group to the insertion
            // branch, which appends it.
            const int order =
                loaded == m_groups.size() ? -1 : CompareIds(group.id, m_groups[loaded].id);
            if (order < 0) {
                m_tree->InsertData(NewGroupData(group), row, QModelIndex());
                merged.push_back(group);
                ++row;
                ++next;
            } else if (order > 0) {
                // `row` does not advance, because the rows below move up into the removed place.
                model.removeRows(row, 1);
                ++loaded;
            } else {
                const QModelIndex index = model.index(row, 0);
                QObject* data = m_tree->GetData(index);
                // The row's existing object is updated in place and handed back, with its check
                // mark recomputed from the current picks.
                UpdateNsxSecurityGroupData(data, group);
                m_tree->ReplaceData(index, data);
                merged.push_back(group);
                ++row;
                ++next;
                ++loaded;
            }
        }
    }
    // Replaced only after the walk, which compares against the old list; the pending ids are then
    // matched against the new one.
    m_groups = merged;
    InvalidateNsxGroupSelection();
    emit NsxGroupDataChanged();
}

void NsxSecurityGroupTreeViewModel::OnTreeDataChanged(const QModelIndex& topLeft,
                                                      const QModelIndex& bottomRight)
{
    if (!topLeft.isValid())
        return;
    // An invalid bottom index, or one under another parent, gives no usable range, so only the top
    // row is read.
    const int last = bottomRight.isValid() && bottomRight.parent() == topLeft.parent()
                         ? bottomRight.row()
                         : topLeft.row();
    bool changed = false;
    for (int row = topLeft.row(); row <= last; ++row) {
        QObject* data = m_tree->GetData(topLeft.sibling(row, 0));
        if (!data)
            continue;
        const QString id = data->property("mobId").toString();
        if (data->property("selection").toInt() != 0)
            m_selected.insert(id);
        else
            m_selected.remove(id);
        // A change to the row settles the id either way: an unchecked group must leave the pending
        // set too, or IsChecked would still show it as picked.
        m_pending.remove(id);
        changed = true;
    }
    // One signal covers the whole range; a change over rows 2 to 4 updates three ids and notifies
    // once.
    if (changed)
        emit NsxGroupDataChanged();
}

void NsxSecurityGroupTreeViewModel::OnSyncDataImpl()
{
    if (IsTenant())
        return;
    Settings& settings = *m_profile->Get();
    if (settings.infrastructureId.empty())
        return;
    // The loaded groups' order, then picks whose group has gone from the
    // list since, then (before any list of this infrastructure was merged)
    // the pending ids in the order they were stored: the same picks always
    // write the same list.
    pyx::types::vector_t<pyx::types::string8_t> ids;
    // Ids already in the output, so that one occurring in several of the passes below is written
    // once.
    QSet<QString> written;
    for (const NsxSecurityGroupInfo& group : m_groups) {
        const QString id = FromUtf8(group.id);
        if (m_selected.contains(id) && !written.contains(id)) {
            ids.push_back(ToUtf8(id));
            written.insert(id);
        }
    }
    // Iterating a QSet gives no dependable order, so these ids are sorted before they are written.
    QStringList rest;
    for (const QString& id : m_selected)
        if (!written.contains(id))
            rest.append(id);
    std::sort(rest.begin(), rest.end(), [](const QString& left, const QString& right) {
        return CompareIds(ToUtf8(left), ToUtf8(right)) < 0;
    });
    for (const QString& id : rest) {
        ids.push_back(ToUtf8(id));
        written.insert(id);
    }
    // The flag is tested as well as the id because a new infrastructure resets only the flag, and
    // the remembered id may still be the earlier one.
    const bool merged =
        m_hasMerged && m_mergedInfrastructureId == FromUtf8(settings.infrastructureId);
    // With X and Y stored and no list merged, both are written back. Once a list holding only X
    // has been merged, X is written as a selected id and Y is dropped.
    if (!merged)
        for (const QString& id : m_storedOrder)
            if (m_pending.contains(id) && !written.contains(id)) {
                ids.push_back(ToUtf8(id));
                written.insert(id);
            }
    task::InfrastructureNsxGroupsAssignment assignment;
    assignment.infrastructureId = settings.infrastructureId;
    assignment.nsxGroups = ids;
    pyx::types::vector_t<task::InfrastructureNsxGroupsAssignment> assignments;
    assignments.push_back(assignment);
    // Replaces the whole setting with a single entry, even when no group is picked; assignments of
    // other infrastructures are not kept.
    settings.infraNsxGroupsToScan = assignments;

    // The sets are rebuilt from what was just written, so dropped ids also vanish from the absent
    // list. A pick whose group is no longer loaded comes back as pending.
    ClearSelection();
    LoadSelectionFromSettings();
    InvalidateNsxGroupSelection();
    emit NsxGroupDataChanged();
}

} // namespace ui
