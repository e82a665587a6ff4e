/*
 * Keeps a tree of inventory nodes in step with the infrastructures a connection model delivers.
 * Incoming data is stored as a list sorted by id plus one assigned entry, and then merged into the
 * rows by one of three walks: tenant, Intaro or single vCenter. The walks compare ids with the
 * rows already there, so a matching row is refreshed in place while others are inserted or
 * removed. The Intaro and tenant walks also use the assigned entry as their working entry and
 * empty it at the end. Until a tree model is installed, data is stored but no rows are built.
 */
#include <qt/viewmodels/basenodesviewmodel.h>

#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <framework/ui/base/queued_call.h>
#include <od/detail/product_services.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <qt/viewmodels/common/pyx_strings.h>

#include <inventory_schema/mob_info.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/results.h>
#include <pyx/variant.h>

#include <QtCore/QVariant>

#include <algorithm>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::GuardSlot;
using framework::ui::TraceCaught;
using framework::ui::TraceUi;
using framework::utils::FromUtf8;
using framework::utils::ToUtf8;
using pyx::types::string8_t;
using services::intaro::InfrastructureData;
using services::intaro::InfrastructureDataList;

// FillNodeEx puts these two ids on an item as dynamic properties, and the walks read them back to
// decide whether a row still matches. Together they are the key of a row.
constexpr const char kMobIdProperty[] = "BaseNodes_CustomProperty_mobId";
constexpr const char kInfrastructureIdProperty[] = "BaseNodes_CustomProperty_InfrasructureId";
// The two fixed ids are accepted by IsMobIdInInventory through plain comparison, without asking an
// inventory: this one in Intaro mode outside the tenant edition, the next one in the tenant
// edition.
constexpr const char kIntegrationServerMobId[] = "{0A182C6D-43EB-468D-84E4-CCAAB699C239}";
constexpr const char kTenantMobId[] = "{FF31ED35-F321-432C-BDF2-97D67375C0C9}";
constexpr uint32_t kMobInfoPropertyId = 0xcc263b4cu;

// The item must not be null. A property that was not set reads as an empty string, which sorts
// before the other ids, so UpdateChildren treats such a row as stale.
string8_t ReadProperty(const QObject* item, const char* name)
{
    return ToUtf8(item->property(name).toString());
}

// The cast is not checked at run time, so the holder must be filled with a record derived from
// MobInfoBase; GetMobInfo turns an empty holder into an error before it gets here. The returned
// reference is valid as long as the record is.
const string8_t& MobIdOf(const pyx::anydescrptr_holder_t<void>& mobInfo)
{
    return static_cast<const vzm::inventory::MobInfoBase*>(mobInfo.get())->mobId;
}

// The root of `entry`'s inventory, its id and record, for the rows of the
// Intaro and tenant trees; a failure is traced and answers false, and the
// entry is left out.
bool ReadInventoryRoot(const InfrastructureData& entry, string8_t& rootId,
                       pyx::anydescrptr_holder_t<void>& rootInfo)
{
    // Both walks that call this skip entries without an inventory first, so the pointer can be
    // used directly.
    if (PYX_FAILED(entry.inventory->GetRootMobId(rootId))) {
        TraceUi(300, "Failed to get root mobId for vcenter name ",
                framework::utils::PyxStringToQString(entry.serverName));
        return false;
    }
    if (PYX_FAILED(BaseNodesViewModel::GetMobInfo(*entry.inventory, rootId, rootInfo))) {
        TraceUi(300, "BaseNodesViewModel: Failed to get root node for tree");
        return false;
    }
    return true;
}

} // namespace

// A null connection model is accepted here and is reported by GetConnectionModel when it is first
// needed.
BaseNodesViewModel::BaseNodesViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    ServerConnectionViewModel* connectionModel, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_ConnectionModel(connectionModel)
{
}

BaseNodesViewModel::~BaseNodesViewModel()
{
    m_nodesTree.clear();
    m_ConnectionModel.clear();
}

void BaseNodesViewModel::ForwardOwnAnswers(services::intaro::IIntaroService& service,
                                           const boost::shared_ptr<QObject>& held,
                                           BaseNodesViewModel* nodes)
{
    CONTRACT_REQUIRE_NOT_NULL(nodes);
    factory_kit::ForwardTracked(
        service.GetInfrastructureRequestAnsweredSignal(), held,
        [nodes](uint64_t request, int result, const InfrastructureDataList& list) {
            // Runs on the service's thread while `held` keeps the tree; the
            // call is posted to the tree (dropped with it) and asks its
            // connection model there, which may be gone by then.
            framework::ui::PostQueuedCall(nodes, [nodes, request, result, list] {
                // The request number, the result and the list were copied into this call, because
                // it runs after the service's callback has returned.
                ServerConnectionViewModel* connection = nodes->m_ConnectionModel.data();
                // The request number separates the answers to this tree's own connection from
                // those meant for others. The signal emitted here goes on to the same connection
                // through the link made in OnInitConnectionsImpl.
                if (connection && connection->TakeOwnAnswer(request))
                    emit nodes->OnIntaroInfoListLoadedSignal(result, list);
            });
        });
}

// --- properties and small operations ---------------------------------------------------

QObject* BaseNodesViewModel::GetNodesTreeObject()
{
    return m_nodesTree.data();
}

QObject* BaseNodesViewModel::GetConnectionModelObject()
{
    return m_ConnectionModel.data();
}

// For code that cannot go on without the connection: a missing one is a contract violation here,
// where GetConnectionModelObject returns null.
ServerConnectionViewModel* BaseNodesViewModel::GetConnectionModel()
{
    return CONTRACT_INVARIANT_NOT_NULL(m_ConnectionModel.data());
}

int BaseNodesViewModel::GetInfrastructureCount()
{
    return static_cast<int>(m_infrastructureList.size());
}

framework::ui::TreeModelBase* BaseNodesViewModel::GetNodesTree()
{
    // m_tree is the interface of the model held in m_nodesTree, so it is used after m_nodesTree
    // has been found set.
    return m_nodesTree ? m_tree->GetTreeModel() : nullptr;
}

framework::ui::ITreeModel& BaseNodesViewModel::Tree() const
{
    CONTRACT_INVARIANT_NOT_NULL(m_nodesTree.data());
    return *m_tree;
}

// Connects a tree model to this page and may succeed once. The two members are set last: if a null
// tree or a tree without the interface throws, the page still counts as having no tree and can be
// given another.
void BaseNodesViewModel::InstallNodesTreeModel(framework::ui::TreeModelBase* tree)
{
    if (m_tree)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "InstallNodesTreeModel: nodesTree already initialised";
    framework::ui::ITreeModel* face =
        CONTRACT_REQUIRE_NOT_NULL(framework::ui::GetTreeModelFace(CONTRACT_REQUIRE_NOT_NULL(tree)));
    QAbstractItemModel* model = face->GetItemModel();
    ConnectChecked(model, SIGNAL(SelectionChanged()), this, SLOT(OnSelectionChanged()));
    // Signal to signal: while UpdateNodesTree blocks this object's signals, the changes made by a
    // rebuild are not passed on as DataIsChanged. The two slots connected here still run during a
    // rebuild, since blocking stops sending and not receiving.
    ConnectChecked(model, SIGNAL(DataIsChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(model, SIGNAL(dataChanged(QModelIndex, QModelIndex)), this,
                   SLOT(OnTreeDataChanged(QModelIndex, QModelIndex)));
    m_tree = face;
    m_nodesTree = model;
}

// A row without an item is a contract violation here, whereas ReadInfrastructureIdProperty accepts
// null and answers with an empty string.
QString BaseNodesViewModel::ExtractInfrastructureId(const QModelIndex& index) const
{
    return ReadInfrastructureIdProperty(CONTRACT_INVARIANT_NOT_NULL(Tree().GetData(index)));
}

QString BaseNodesViewModel::ReadInfrastructureIdProperty(QObject* item)
{
    return item ? item->property(kInfrastructureIdProperty).toString() : QString();
}

string8_t BaseNodesViewModel::GetVCenterRootMobId()
{
    return GetConnectionModel()->GetRootMobId();
}

string8_t BaseNodesViewModel::GetTenantRootMobId()
{
    return string8_t(kTenantMobId);
}

string8_t BaseNodesViewModel::GetIntegrationServerRootMobId()
{
    return string8_t(kIntegrationServerMobId);
}

// Points at the member itself. What the caller sees through it changes with the next assignment,
// and also while an Intaro or tenant walk runs.
InfrastructureData* BaseNodesViewModel::GetAssignedInfrastructureData()
{
    return &m_assignedInfrastructureData;
}

pyx::objptr_t<vzm::inventory::IInventory> BaseNodesViewModel::GetAssignedInventory() const
{
    return m_assignedInfrastructureData.inventory;
}

pyx::result_t BaseNodesViewModel::GetMobInfo(vzm::inventory::IInventory& inventory,
                                             const string8_t& mobId,
                                             pyx::anydescrptr_holder_t<void>& mobInfo)
{
    pyx::types::variant_t value;
    const pyx::result_t result = inventory.GetData(mobId, kMobInfoPropertyId, value);
    if (PYX_FAILED(result))
        return result;
    // A successful call with a value of another type or an empty record becomes an error, so
    // callers that see success can use the record without a further check.
    if (!value.Is<pyx::anydescrptr_holder_t<void>>() ||
        !value.Get<pyx::anydescrptr_holder_t<void>>())
        return pyx::eInvalidResult;
    // The swap takes the record out of the local variant without copying it. On the failure paths
    // above, mobInfo keeps what it held.
    mobInfo.swap(value.Get<pyx::anydescrptr_holder_t<void>>());
    return result;
}

bool BaseNodesViewModel::IsMobIdInInventory(const QString& infrastructureId, const string8_t& mobId)
{
    // An unknown infrastructure id is no failure yet, because the fixed root ids below are
    // accepted without an inventory.
    pyx::objptr_t<vzm::inventory::IInventory> inventory;
    if (const InfrastructureData* entry = ServerConnectionViewModel::FindInfrastructureData(
            m_infrastructureList, infrastructureId))
        inventory = entry->inventory;
    // The edition is asked before the mode: in the tenant edition the fixed Intaro id gets no
    // special treatment and has to be found in the inventory.
    if (product_detail::initialization::IsTenantEdition()) {
        if (mobId == GetTenantRootMobId())
            return true;
    } else if (GetConnectionModel()->GetIsIntaroMode() &&
               mobId == GetIntegrationServerRootMobId()) {
        return true;
    }
    if (!inventory)
        return false;
    // A node with a parent is in the inventory; asking for its parent is
    // cheap, where reading its record copies the whole record. The root,
    // and inventories that keep no parents, answer through the record.
    string8_t parent;
    if (PYX_SUCCEEDED(inventory->GetParentId(mobId, parent)))
        return true;
    pyx::anydescrptr_holder_t<void> mobInfo;
    return PYX_SUCCEEDED(GetMobInfo(*inventory, mobId, mobInfo));
}

// --- hooks -----------------------------------------------------------------------------

void BaseNodesViewModel::LoadNodesFromSettings() {}
// A reload runs this before the connection refresh and before LoadNodesFromSettings. An exception
// from it marks the data invalid and ends the reload.
void BaseNodesViewModel::LoadInfrastructureFromSettings() {}
// Both id properties are already on the item when this runs, so they can be read from it.
void BaseNodesViewModel::FillNode(QObject*, const pyx::anydescrptr_holder_t<void>&,
                                  const QModelIndex&)
{
}
// The top rows of the Intaro and tenant trees have no inventory record, so these two hooks get
// just the item and its index.
void BaseNodesViewModel::FillIntegrationServerNode(QObject*, const QModelIndex&) {}
void BaseNodesViewModel::FillTenantNode(QObject*, const QModelIndex&) {}
// A refused node is left out with its whole subtree, since UpdateChildren skips it before going
// deeper. The rows the three walks place themselves, such as a vCenter root, are not put to this
// question.
bool BaseNodesViewModel::AcceptsNode(const pyx::anydescrptr_holder_t<void>&)
{
    return true;
}
bool BaseNodesViewModel::IsNodesTreeEditable()
{
    // A read-only page or a read-only tree is enough to refuse editing. With no tree installed the
    // page's own flag decides.
    return !GetIsReadOnly() && !(m_nodesTree && m_tree->GetIsReadOnly());
}
void BaseNodesViewModel::OnSelectionChangedImpl() {}
void BaseNodesViewModel::OnTreeDataChangedImpl(const QModelIndex&, const QModelIndex&) {}
// ApplyInfrastructureData calls these four in pairs: the assignment pair when a new infrastructure
// was selected, the data pair otherwise. The second hook of a pair sees the new list and
// assignment, but still the old rows.
void BaseNodesViewModel::OnInfrastructureAssignmentAboutToChange() {}
void BaseNodesViewModel::OnInfrastructureAssignmentChanged() {}
void BaseNodesViewModel::OnInfrastructureDataAboutToUpdate() {}
void BaseNodesViewModel::OnInfrastructureDataUpdated() {}

void BaseNodesViewModel::OnSelectionChanged()
{
    OnSelectionChangedImpl();
}

void BaseNodesViewModel::OnTreeDataChanged(const QModelIndex& topLeft,
                                           const QModelIndex& bottomRight)
{
    OnTreeDataChangedImpl(topLeft, bottomRight);
}

// --- life cycle ------------------------------------------------------------------------

void BaseNodesViewModel::OnInitConnectionsImpl()
{
    // Requests travel from this object to the connection. The last link below is the one that
    // leads back, and it ends in ApplyConnectionData.
    ServerConnectionViewModel* connection = GetConnectionModel();
    ConnectChecked(
        this,
        SIGNAL(OnIntaroInfoListLoadedSignal(result_t, services::intaro::InfrastructureDataList)),
        connection,
        SIGNAL(OnIntaroInfoListLoadedSignal(result_t, services::intaro::InfrastructureDataList)));
    ConnectChecked(this, SIGNAL(SetConnection()), connection, SLOT(SetConnection()));
    ConnectChecked(this, SIGNAL(InitialConnect()), connection, SLOT(InitialConnect()));
    ConnectChecked(this, SIGNAL(UpdateConnection()), connection, SLOT(UpdateConnection()));
    // The CallLater signals are chained to signals of the connection, not to slots, so what
    // follows depends on who listens to the connection.
    ConnectChecked(this, SIGNAL(CallLaterSetConnection()), connection,
                   SIGNAL(CallLaterSetConnection()));
    ConnectChecked(this, SIGNAL(CallLaterInitialConnect()), connection,
                   SIGNAL(CallLaterInitialConnect()));
    ConnectChecked(this, SIGNAL(CallLaterUpdateConnection()), connection,
                   SIGNAL(CallLaterUpdateConnection()));
    ConnectChecked(connection, SIGNAL(RaiseIntaroInfrastructureDataLoaded(bool)), this,
                   SLOT(OnIntaroInfrastructureDataLoaded(bool)));
}

void BaseNodesViewModel::OnInitDataImpl()
{
    // Comes first because both following steps read the connection's state.
    GetConnectionModel()->OnUpdateData();
    ReloadFromSettings();
    // False means that the data counts as an update of what is there and not as a newly selected
    // infrastructure.
    ApplyConnectionData(false);
}

void BaseNodesViewModel::OnUpdateDataImpl()
{
    // This step applies no connection data itself; the tree is brought in line with the list
    // already held.
    ReloadFromSettings();
}

void BaseNodesViewModel::OnFinishActivityImpl()
{
    // The connection may be gone at this point, so the pointer is tested instead of calling
    // GetConnectionModel, which would report a missing one as a violation. The direct call
    // finishes before this method returns.
    if (ServerConnectionViewModel* connection = m_ConnectionModel.data())
        QMetaObject::invokeMethod(connection, "OnFinishActivity", Qt::DirectConnection);
}

void BaseNodesViewModel::ReloadFromSettings()
{
    // Runs one settings hook and passes its exception on, which ends the reload before the tree is
    // touched.
    const auto runHook = [this](void (BaseNodesViewModel::*hook)()) {
        try {
            (this->*hook)();
        } catch (...) {
            // Stored settings that could not be read must not be written
            // back as empty lists by the next apply.
            m_settingsFailed = true;
            SetIsDataValid(false);
            throw;
        }
    };
    runHook(&BaseNodesViewModel::LoadInfrastructureFromSettings);
    try {
        GetConnectionModel()->RefreshFromService();
    } catch (...) {
        // The settings still load: the page must not lose them because the
        // service holds another server's list.
        TraceCaught("BaseNodesViewModel: RefreshFromService: ");
    }
    runHook(&BaseNodesViewModel::LoadNodesFromSettings);
    // Reached when both hooks have succeeded. The flag is set back to valid if an earlier failed
    // reload had cleared it; an invalid state with another cause is left alone.
    if (m_settingsFailed) {
        m_settingsFailed = false;
        SetIsDataValid(true);
    }
    // An empty tree has no expansion or selection to keep.
    UpdateNodesTree(m_nodesTree && m_nodesTree->rowCount() == 0);
}

void BaseNodesViewModel::OnIntaroInfrastructureDataLoaded(bool isNewInfrastructureSelected)
{
    ApplyConnectionData(isNewInfrastructureSelected);
}

void BaseNodesViewModel::ApplyConnectionData(bool isNew)
{
    GuardSlot("", [&] {
        ServerConnectionViewModel* connection = GetConnectionModel();
        // The id and the list are copied before anything is applied, so the hooks that run
        // meanwhile cannot change what is being applied.
        const QString id = connection->GetInfrastructureId();
        const InfrastructureDataList list = connection->GetInfrastructureDataList();
        ApplyInfrastructureData(isNew, id, list);
    });
}

void BaseNodesViewModel::ApplyInfrastructureData(bool isNew, const QString& id,
                                                 const InfrastructureDataList& list)
{
    // In Intaro mode the tree shows the whole list and no single infrastructure is assigned, so
    // the id is dropped and the lookup below is skipped.
    const QString currentId = GetConnectionModel()->GetIsIntaroMode() ? QString() : id;
    // Looked up before the first hook: a missing id calls neither hook of
    // the pair, instead of the first one alone.
    if (!currentId.isEmpty() && !list.empty() &&
        !ServerConnectionViewModel::FindInfrastructureData(list, currentId))
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "SetAssignedInfrastructureData: current infrastructure has not been found...";
    if (isNew)
        OnInfrastructureAssignmentAboutToChange();
    else
        OnInfrastructureDataAboutToUpdate();
    // Has to be worked out before the next call replaces the list. The views are reset when the
    // old list was empty or another infrastructure was selected.
    const bool resetViews = m_infrastructureList.empty() || isNew;
    // If this throws, the old list and assignment are back in place, and neither the second hook
    // nor the tree update runs.
    SetAssignedInfrastructureData(list, currentId);
    if (isNew)
        OnInfrastructureAssignmentChanged();
    else
        OnInfrastructureDataUpdated();
    // Views that are reset anyway read the tree once, built inside the
    // reset, instead of following every row.
    UpdateNodesTree(resetViews);
}

void BaseNodesViewModel::SetAssignedInfrastructureData(const InfrastructureDataList& list,
                                                       const QString& currentId)
{
    // From empty to empty nothing changes, so no count signal is sent. A list that becomes empty
    // goes on, because the held data has to be cleared.
    if (list.empty() && m_infrastructureList.empty()) {
        TraceUi(800, "SetAssignedInfrastructureData: skipped (no data)...");
        return;
    }
    // Both members are saved before the first change, so that a failure cannot leave a new
    // assignment next to an old list.
    const InfrastructureDataList savedList = m_infrastructureList;
    const InfrastructureData savedData = m_assignedInfrastructureData;
    try {
        // An id together with an empty list is no error: the data is gone and the assignment is
        // emptied with it.
        if (!currentId.isEmpty() && !list.empty()) {
            const InfrastructureData* entry =
                ServerConnectionViewModel::FindInfrastructureData(list, currentId);
            if (!entry)
                throw pyx::CheckFailedException(__FILE__, __LINE__)
                    << "SetAssignedInfrastructureData: current infrastructure has not been "
                       "found...";
            m_assignedInfrastructureData = *entry;
        } else {
            m_assignedInfrastructureData = InfrastructureData();
        }
        SetInfrastructureList(list);
    } catch (...) {
        // Restored through the same function and not by plain assignment, so that listeners who
        // were already told of the new count are told again.
        SetInfrastructureList(savedList);
        m_assignedInfrastructureData = savedData;
        throw;
    }
}

// The order by id is what the Intaro and tenant walks rely on when they compare entries with rows.
// In an unsorted list they would remove rows that still belong to a later entry and add them
// again.
void BaseNodesViewModel::SetInfrastructureList(const InfrastructureDataList& list)
{
    // Sorting a copy leaves the held list untouched until the swap.
    InfrastructureDataList sorted = list;
    std::sort(sorted.begin(), sorted.end(),
              [](const InfrastructureData& a, const InfrastructureData& b) { return a.id < b.id; });
    m_infrastructureList.swap(sorted);
    emit InfrastructureCountChanged();
}

// --- the tree --------------------------------------------------------------------------

void BaseNodesViewModel::UpdateNodesTree(bool reset)
{
    if (!m_nodesTree)
        return;
    // A rebuild is no edit by the user, so nothing this object would signal meanwhile gets out.
    // The previous state is put back on both ways out, which keeps a block set by a caller in
    // force.
    const bool blocked = blockSignals(true);
    try {
        const auto update = [this] {
            // The tenant edition takes precedence over the connection's mode, which then is not
            // asked.
            if (product_detail::initialization::IsTenantEdition())
                UpdateTenantTree();
            else if (GetConnectionModel()->GetIsIntaroMode())
                UpdateIntaroTree();
            else
                UpdateVCenterTree();
        };
        if (reset)
            Tree().BuildInReset(update);
        else
            update();
    } catch (...) {
        blockSignals(blocked);
        throw;
    }
    blockSignals(blocked);
}

// Items are bare objects whose content is kept in dynamic properties. Passing the parent row's
// item as the parent ties the new item's lifetime to it by Qt ownership.
QObject* BaseNodesViewModel::NewItem(QObject* parent)
{
    return new QObject(parent);
}

// A count of zero or less does nothing, so callers can pass a difference such as the row count
// minus the position without testing it.
void BaseNodesViewModel::RemoveRows(int row, int count, const QModelIndex& parent)
{
    if (count > 0 && !m_nodesTree->removeRows(row, count, parent))
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "BaseNodesViewModel: Failed to remove rows from tree";
}

void BaseNodesViewModel::RemoveAllRows(const QModelIndex& parent)
{
    RemoveRows(0, m_nodesTree->rowCount(parent), parent);
}

// The infrastructure id is taken from the assigned entry, not from the record. That entry must
// therefore be the one whose inventory the record was read from; otherwise the row gets a wrong
// key and the next walk fails to recognise it.
void BaseNodesViewModel::FillNodeEx(const pyx::anydescrptr_holder_t<void>& mobInfo, QObject* item,
                                    const QModelIndex& index)
{
    item->setProperty(kMobIdProperty, FromUtf8(MobIdOf(mobInfo)));
    item->setProperty(kInfrastructureIdProperty, FromUtf8(m_assignedInfrastructureData.id));
    FillNode(item, mobInfo, index);
}

void BaseNodesViewModel::RefreshNode(const QModelIndex& index,
                                     const pyx::anydescrptr_holder_t<void>& mobInfo)
{
    framework::ui::ITreeModel& tree = Tree();
    QObject* item = tree.GetData(index);
    FillNodeEx(mobInfo, item, index);
    // Setting dynamic properties sends no model signal, so the filled item is handed to the tree
    // again in its own place.
    tree.ReplaceData(index, item);
    // UpdateChildren comes back here for matching rows, so one refresh covers the whole subtree,
    // with a recursion as deep as the inventory.
    UpdateChildren(index, MobIdOf(mobInfo));
}

// Expects the row to be in place already, reads its record afresh and refreshes it with its
// subtree. A missing inventory or a record that cannot be read throws, and the calling walk ends
// there.
void BaseNodesViewModel::UpdateNode(const QModelIndex& index, const string8_t& mobId)
{
    const pyx::objptr_t<vzm::inventory::IInventory> inventory = GetAssignedInventory();
    if (!inventory)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "BaseNodesViewModel: failed to get inventory for child node: " << mobId;
    pyx::anydescrptr_holder_t<void> mobInfo;
    const pyx::result_t result = GetMobInfo(*inventory, mobId, mobInfo);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
            << "BaseNodesViewModel: failed to get data for child node: " << mobId;
    RefreshNode(index, mobInfo);
}

pyx::types::vector_t<string8_t> BaseNodesViewModel::GetSortedChildren(const string8_t& mobId)
{
    const pyx::objptr_t<vzm::inventory::IInventory> inventory = GetAssignedInventory();
    if (!inventory)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "BaseNodesViewModel: Failed getting inventory for child list for tree: " << mobId;
    pyx::types::vector_t<string8_t> children;
    const pyx::result_t result = inventory->GetChildrenList(mobId, children);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
            << "BaseNodesViewModel: Failed getting child list for tree: " << mobId;
    // UpdateChildren walks the children and the rows side by side, so the children need the same
    // string order that CountStaleRows compares with.
    std::sort(children.begin(), children.end());
    return children;
}

// Counts the rows from `row` on that have no item or an id below mobId, and stops at the first
// other one. With rows a, b, d, row 0 and mobId c, a and b count and d stops the loop, so the
// answer is 2. It is 0 when the row matches or sorts after mobId.
int BaseNodesViewModel::CountStaleRows(const QModelIndex& parent, int row, const string8_t& mobId)
{
    framework::ui::ITreeModel& tree = Tree();
    const int rows = m_nodesTree->rowCount(parent);
    int end = row;
    for (; end < rows; ++end) {
        const QObject* item = tree.GetData(m_nodesTree->index(end, 0, parent));
        if (item && !(ReadProperty(item, kMobIdProperty) < mobId))
            break;
    }
    return end - row;
}

// Merges the sorted children into the sorted rows. Rows before `position` are finished. With rows
// a, b, d and children a, c, d: a is refreshed, b is removed as stale, c is inserted in front of
// d, and d is refreshed at position 2. Rows that survive keep their items.
void BaseNodesViewModel::UpdateChildren(const QModelIndex& parent, const string8_t& parentMobId)
{
    framework::ui::ITreeModel& tree = Tree();
    QObject* parentItem = tree.GetData(parent);
    const pyx::types::vector_t<string8_t> children = GetSortedChildren(parentMobId);
    int position = 0;
    for (const string8_t& child : children) {
        const pyx::objptr_t<vzm::inventory::IInventory> inventory = GetAssignedInventory();
        if (!inventory)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "BaseNodesViewModel: failed to get inventory for child node: " << child;
        pyx::anydescrptr_holder_t<void> mobInfo;
        const pyx::result_t result = GetMobInfo(*inventory, child, mobInfo);
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
                << "BaseNodesViewModel: failed to get data for child node: " << child;
        // The position does not move for a refused child. A row it had from an earlier pass counts
        // as stale and goes with the next accepted child or with the final removal.
        if (!AcceptsNode(mobInfo))
            continue;
        // Appending, refreshing or inserting ends the loop. After a removal it goes round again,
        // because another row has moved to the position or none is left.
        for (;;) {
            if (m_nodesTree->rowCount(parent) == position) {
                const QModelIndex added = tree.AppendData(NewItem(parentItem), parent);
                if (!added.isValid())
                    throw pyx::CheckFailedException(__FILE__, __LINE__)
                        << "BaseNodesViewModel: Failed add data to tree tree: " << child;
                // Filled after it was added, so that the FillNode hook gets an index that exists
                // in the tree.
                FillNodeEx(mobInfo, tree.GetData(added), added);
                UpdateChildren(added, child);
                break;
            }
            // Rows without data and rows that sort before the child are
            // stale; a run of them goes in one removal.
            const int stale = CountStaleRows(parent, position, child);
            if (stale > 0) {
                RemoveRows(position, stale, parent);
                continue;
            }
            const QModelIndex row = m_nodesTree->index(position, 0, parent);
            // With no stale rows left, this row has an item and an id that is equal to the child's
            // or sorts after it.
            if (ReadProperty(tree.GetData(row), kMobIdProperty) == child) {
                RefreshNode(row, mobInfo);
                break;
            }
            // The row here sorts after the child and may belong to a later one, so the new row
            // goes in front of it.
            const QModelIndex inserted = tree.InsertData(NewItem(parentItem), position, parent);
            if (!inserted.isValid())
                throw pyx::CheckFailedException(__FILE__, __LINE__)
                    << "BaseNodesViewModel: Failed insert data to tree tree: " << child;
            FillNodeEx(mobInfo, tree.GetData(inserted), inserted);
            UpdateChildren(inserted, child);
            break;
        }
        ++position;
    }
    // What remains behind the last accepted child is no longer in the inventory. Without accepted
    // children the position is 0 and the parent is emptied.
    RemoveRows(position, m_nodesTree->rowCount(parent) - position, parent);
}

void BaseNodesViewModel::UpdateVCenterTree()
{
    GuardSlot("", [&] {
        framework::ui::ITreeModel& tree = Tree();
        if (m_infrastructureList.empty()) {
            RemoveAllRows(QModelIndex());
            return;
        }
        // A copy holds the id and the inventory steady for the whole walk, even if a hook changes
        // the assignment.
        const InfrastructureData assigned = m_assignedInfrastructureData;
        // No infrastructure assigned (none chosen yet, or the assignment is
        // being switched and comes next): nothing to show.
        if (assigned.id.empty()) {
            RemoveAllRows(QModelIndex());
            return;
        }
        if (!assigned.inventory)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "No vcenter inventory found for selected infrastructure: " << assigned.name;
        string8_t rootId;
        const pyx::result_t rootResult = assigned.inventory->GetRootMobId(rootId);
        if (PYX_FAILED(rootResult))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, rootResult)
                << "Failed to get root mobId for vcenter name " << assigned.serverName;
        // Drops rows from the top until the first one matches or none is left and a new root is
        // appended. With rows x, r and root r, x goes and r stays with its subtree. A pass that
        // does not end the loop removes one row, so it terminates.
        for (;;) {
            if (m_nodesTree->rowCount() == 0) {
                pyx::anydescrptr_holder_t<void> mobInfo;
                const pyx::result_t result = GetMobInfo(*assigned.inventory, rootId, mobInfo);
                if (PYX_FAILED(result))
                    throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
                        << "BaseNodesViewModel: Failed to get root node for tree";
                const QModelIndex added = tree.AppendData(NewItem(this), QModelIndex());
                if (!added.isValid())
                    throw pyx::CheckFailedException(__FILE__, __LINE__)
                        << "BaseNodesViewModel: Failed add data to tree tree: " << rootId;
                FillNodeEx(mobInfo, tree.GetData(added), added);
                break;
            }
            const QObject* top = tree.GetData(m_nodesTree->index(0, 0));
            // Both ids have to match, since equal root ids do not prove that the rows come from
            // the same infrastructure.
            if (top && ReadProperty(top, kInfrastructureIdProperty) == assigned.id &&
                ReadProperty(top, kMobIdProperty) == rootId)
                break;
            RemoveRows(0, 1, QModelIndex());
        }
        const int topRows = m_nodesTree->rowCount();
        // A root appended above is filled but has no children yet, and a kept one may be outdated.
        // This call brings either up to date with its subtree.
        UpdateNode(m_nodesTree->index(0, 0), rootId);
        // Two or more top rows mean that leftovers stand behind the matched root; this tree has a
        // single root.
        if (topRows >= 2)
            RemoveRows(1, m_nodesTree->rowCount() - 1, QModelIndex());
    });
}

// Row 0 must exist, which the callers see to. A row without an item gets one here, so the result
// can serve as the parent of new items.
QObject* BaseNodesViewModel::EnsureTopRow()
{
    framework::ui::ITreeModel& tree = Tree();
    const QModelIndex top = m_nodesTree->index(0, 0);
    QObject* item = tree.GetData(top);
    if (!item) {
        item = NewItem(this);
        tree.ReplaceData(top, item);
    }
    return item;
}

// Adds one filled row below the top row, at the end if the position is negative. It adds no
// children: the walks call UpdateNode on the row afterwards.
void BaseNodesViewModel::AddNode(const pyx::anydescrptr_holder_t<void>& mobInfo, QObject* topItem,
                                 const QModelIndex& top, int position, const string8_t& mobId)
{
    framework::ui::ITreeModel& tree = Tree();
    const bool append = position < 0;
    const QModelIndex added = append ? tree.AppendData(NewItem(topItem), top)
                                     : tree.InsertData(NewItem(topItem), position, top);
    if (!added.isValid())
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << (append ? "BaseNodesViewModel: Failed add data to tree: "
                       : "BaseNodesViewModel: Failed insert data to tree: ")
            << mobId;
    FillNodeEx(mobInfo, tree.GetData(added), added);
}

void BaseNodesViewModel::UpdateIntaroTree()
{
    // An exception ends the walk and is traced here, not passed on. The rows handled up to then
    // stay, and the cleanup below the handler still runs.
    try {
        framework::ui::ITreeModel& tree = Tree();
        if (m_infrastructureList.empty()) {
            RemoveAllRows(QModelIndex());
            return;
        }
        if (m_nodesTree->rowCount() == 0)
            tree.AppendData(NewItem(this), QModelIndex());
        QObject* topItem = EnsureTopRow();
        const QModelIndex top = m_nodesTree->index(0, 0);
        FillIntegrationServerNode(topItem, top);
        int position = 0;
        for (const InfrastructureData& entry : m_infrastructureList) {
            // A skipped entry, here or after a failed root read, does not move the position. A row
            // it had before is removed by a later entry or at the end.
            if (!entry.inventory)
                continue;
            // The entry is made the assigned one for as long as its rows are handled, because
            // FillNodeEx, UpdateNode and GetSortedChildren take the id and the inventory from that
            // member.
            m_assignedInfrastructureData = entry;
            string8_t rootId;
            pyx::anydescrptr_holder_t<void> mobInfo;
            if (!ReadInventoryRoot(entry, rootId, mobInfo))
                continue;
            bool placed = false;
            // Looks for the entry's place among the remaining rows. With rows of infrastructures A
            // and C and entries A and B, A matches row 0, B is inserted at 1 in front of C, and C
            // is removed after the last entry.
            while (position < m_nodesTree->rowCount(top)) {
                const QModelIndex row = m_nodesTree->index(position, 0, top);
                QObject* item = tree.GetData(row);
                if (!item) {
                    RemoveRows(position, 1, top);
                    continue;
                }
                const string8_t rowInfrastructure = ReadProperty(item, kInfrastructureIdProperty);
                if (rowInfrastructure == entry.id && ReadProperty(item, kMobIdProperty) == rootId) {
                    FillNodeEx(mobInfo, item, row);
                    placed = true;
                    break;
                }
                // The row belongs to an infrastructure that sorts later and may still match, so it
                // is kept. A row of the same infrastructure with another root id falls through to
                // the removal and is replaced.
                if (entry.id < rowInfrastructure) {
                    AddNode(mobInfo, topItem, top, position, rootId);
                    placed = true;
                    break;
                }
                RemoveRows(position, 1, top);
            }
            // The rows ran out, so the position equals the row count and the appended row lands
            // exactly there.
            if (!placed)
                AddNode(mobInfo, topItem, top, -1, rootId);
            UpdateNode(m_nodesTree->index(position, 0, top), rootId);
            ++position;
        }
        RemoveRows(position, m_nodesTree->rowCount(top) - position, top);
    } catch (...) {
        TraceCaught("");
    }
    // The walk used the member as its working entry. It is emptied here, also after an exception,
    // because no infrastructure is assigned in Intaro mode.
    m_assignedInfrastructureData = InfrastructureData();
}

// Puts the root's children of the listed inventories directly below one tenant row. The rows are
// ordered by infrastructure id and, within one infrastructure, by node id; the merge below depends
// on both orders.
void BaseNodesViewModel::UpdateTenantTree()
{
    try {
        framework::ui::ITreeModel& tree = Tree();
        // Anything but exactly one top row is cleared and started afresh, so row 0 can be taken as
        // the tenant row from here on.
        if (m_nodesTree->rowCount() != 1) {
            RemoveAllRows(QModelIndex());
            tree.AppendData(NewItem(this), QModelIndex());
        }
        if (m_infrastructureList.empty()) {
            RemoveAllRows(QModelIndex());
            return;
        }
        QObject* topItem = EnsureTopRow();
        const QModelIndex top = m_nodesTree->index(0, 0);
        FillTenantNode(topItem, top);
        int position = 0;
        for (const InfrastructureData& entry : m_infrastructureList) {
            if (!entry.inventory)
                continue;
            m_assignedInfrastructureData = entry;
            string8_t rootId;
            pyx::anydescrptr_holder_t<void> rootInfo;
            // The root gets no row of its own. Its id leads to the children, and reading its
            // record shows whether the inventory answers; if not, the entry is skipped.
            if (!ReadInventoryRoot(entry, rootId, rootInfo))
                continue;
            for (const string8_t& child : GetSortedChildren(rootId)) {
                pyx::anydescrptr_holder_t<void> mobInfo;
                const pyx::result_t result = GetMobInfo(*entry.inventory, child, mobInfo);
                // Unlike a root that cannot be read, a child that cannot be read ends the whole
                // walk through the handler below.
                if (PYX_FAILED(result))
                    throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
                        << "BaseNodesViewModel: Failed to mobInfo for tree";
                bool placed = false;
                const auto insertHere = [&] {
                    AddNode(mobInfo, topItem, top, position, child);
                    placed = true;
                };
                // For infrastructure B and child m, a row of A is removed, and so is row k of B.
                // Row p of B, or a row of C, stays and m is inserted in front of it.
                while (position < m_nodesTree->rowCount(top)) {
                    const QModelIndex row = m_nodesTree->index(position, 0, top);
                    QObject* item = tree.GetData(row);
                    if (!item) {
                        RemoveRows(position, 1, top);
                        continue;
                    }
                    const string8_t rowInfrastructure =
                        ReadProperty(item, kInfrastructureIdProperty);
                    if (rowInfrastructure == entry.id) {
                        const string8_t rowMobId = ReadProperty(item, kMobIdProperty);
                        if (rowMobId == child) {
                            FillNodeEx(mobInfo, item, row);
                            placed = true;
                            break;
                        }
                        // The row may match a later child of the same infrastructure, so it stays
                        // behind the new one.
                        if (child < rowMobId) {
                            insertHere();
                            break;
                        }
                        RemoveRows(position, 1, top);
                    } else if (entry.id < rowInfrastructure) {
                        insertHere();
                        break;
                    } else {
                        RemoveRows(position, 1, top);
                    }
                }
                if (!placed)
                    AddNode(mobInfo, topItem, top, -1, child);
                // Matched, inserted or appended, the child's row is now at the position, and its
                // subtree is built or refreshed here.
                UpdateNode(m_nodesTree->index(position, 0, top), child);
                ++position;
            }
        }
        // Runs after the last entry, since until then the remaining rows could still match a later
        // infrastructure.
        RemoveRows(position, m_nodesTree->rowCount(top) - position, top);
    } catch (...) {
        TraceCaught("");
    }
    m_assignedInfrastructureData = InfrastructureData();
}

} // namespace ui
