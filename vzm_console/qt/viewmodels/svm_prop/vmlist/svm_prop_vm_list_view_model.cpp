/*
 * Asks the service for the machine list, merges the result into the rows of a tree model and turns
 * request states into a model state and a long-operation flag. A query shows Requesting at once;
 * its outcome arrives later through a signal with two queued slots, the first merging the list and
 * the second setting the state from the merged m_vmItems. The merge walks the held list and the
 * new one side by side, so m_vmItems must match the rows one for one whenever a merge starts.
 * Exceptions from requests and merges end in GuardSlot, which traces them.
 */
#include <qt/viewmodels/svm_prop/vmlist/svm_prop_vm_list_view_model.h>

#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/svm_prop/svm_prop_state.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QSignalBlocker>
#include <QtCore/QVariantList>

namespace ui {

namespace {

// Covers the same eight fields that UpdateVmData writes. A field added there has to be added here
// too, or a change in it alone would not reach a row that stays.
bool SameFields(const services::SvmPropVmStateListItem& a,
                const services::SvmPropVmStateListItem& b)
{
    return a.vmId == b.vmId && a.vmName == b.vmName && a.vmPath == b.vmPath &&
           a.osName == b.osName && a.tenantId == b.tenantId && a.tenantName == b.tenantName &&
           a.platformType == b.platformType && a.ipAddress == b.ipAddress;
}

using framework::ui::GuardSlot;
using framework::ui::TraceUi;
using State = services::ISvmPropService::StateType;

constexpr uint32_t kWarning = 500;
constexpr uint32_t kStep = 800;

// The size is passed along, so a null character inside the text does not cut it short.
QString Text(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<int>(text.size()));
}

// Inside a catch block: what the exception in flight says.
QString CurrentErrorText()
{
    // Rethrows to find the type. Without an exception in flight this would end the process, so it
    // may be called only from a catch block.
    try {
        throw;
    } catch (const pyx::Exception& error) {
        const pyx::string16_t text = error.GetDisplayText();
        return QString::fromUtf16(text.data(), static_cast<int>(text.size()));
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace

SvmPropVmListViewModel::SvmPropVmListViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<services::ISvmPropService>& service, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_service(service)
{
    CONTRACT_REQUIRE_NOT_NULL(service);
    m_vmList = framework::ui::CreateTreeModel(this);
    // m_vmList is a bare interface pointer that cannot tell when its object is gone; this QPointer
    // to the Qt model stands guard for it.
    m_vmListObject = m_vmList->GetItemModel();
}

SvmPropVmListViewModel::~SvmPropVmListViewModel() = default;

framework::ui::ITreeModel& SvmPropVmListViewModel::Tree() const
{
    // A destroyed model turns into a null here and so into a broken invariant, not into a call
    // through a dangling pointer.
    return *CONTRACT_INVARIANT_NOT_NULL(m_vmListObject ? m_vmList : nullptr);
}

QObject* SvmPropVmListViewModel::GetVmListObject()
{
    // Unlike GetVmList, this gives null for a destroyed model and does not raise the invariant, so
    // reading the property stays harmless.
    return m_vmListObject.data();
}

framework::ui::TreeModelBase* SvmPropVmListViewModel::GetVmList()
{
    return Tree().GetTreeModel();
}

const framework::ui::TreeModelBase* SvmPropVmListViewModel::GetVmList() const
{
    return Tree().GetTreeModel();
}

ResultCode::Type SvmPropVmListViewModel::GetModelState()
{
    return m_modelState;
}

void SvmPropVmListViewModel::SetModelState(ResultCode::Type value)
{
    const ResultCode::Type stored =
        value == ResultCode::Ok || value == ResultCode::Fail || value == ResultCode::NotFound
            ? value
            : ResultCode::Fail;
    // Compares the value after the replacement: two different unknown values in a row are both
    // Fail and notify once at most.
    framework::ui::SetPropertyValue(m_modelState, stored, [this] { emit ModelStateChanged(); });
}

void SvmPropVmListViewModel::UpdateVmData(QObject* node, int, const Item& item)
{
    // The local name is the one that the broken precondition reports.
    QObject* const data = node;
    CONTRACT_REQUIRE_NOT_NULL(data);
    // These are dynamic properties that forms look up by name. A misspelt name would silently
    // create another property.
    data->setProperty("name", Text(item.vmName));
    data->setProperty("path", Text(item.vmPath));
    data->setProperty("vmId", Text(item.vmId));
    data->setProperty("ip", Text(item.ipAddress));
    data->setProperty("os", Text(item.osName));
    data->setProperty("tenantId", Text(item.tenantId));
    data->setProperty("tenantName", Text(item.tenantName));
    data->setProperty("platform",
                      static_cast<int>(framework::mappers::ToUiPlatformType(item.platformType)));
}

QObject* SvmPropVmListViewModel::CreateVmNode(int index, const Item& item)
{
    // The view model is the parent, so a node that never reaches the tree is still freed with it.
    auto* node = new QObject(this);
    try {
        UpdateVmData(node, index, item);
    } catch (...) {
        // Without this a half-filled node would stay until the view model is destroyed.
        delete node;
        throw;
    }
    return node;
}

void SvmPropVmListViewModel::OnInitDataImpl()
{
    TraceUi(kStep, "VMList: Initing...");
    // When the request fails, the page stays without rows; it shows the
    // list once it is asked for again.
    if (!GuardSlot("ViewModel: Failed to init data: ", false, [&] {
            RequestVmList();
            return true;
        }))
        return;
    // At first m_vmItems is empty, so this installs an empty root for the merge to insert under.
    // UpdateData then takes what the service already holds, without waiting for the request just
    // sent.
    m_vmItems = FillVmList(m_vmItems);
    UpdateData();
}

void SvmPropVmListViewModel::OnInitConnectionsImpl()
{
    // Queued arguments are copied by their registered type, so this has to come before the
    // connections.
    svm_prop::RegisterStateType();
    framework::ui::ConnectQueuedChecked(
        this, SIGNAL(OnVmStateListServiceStateChangedSignal(services::ISvmPropService::StateType)),
        this, SLOT(OnVmStateListServiceStateChanged(services::ISvmPropService::StateType)));
    // Must stay second: slots run in the order of connection, and UpdateModelState reads the
    // m_vmItems that the first slot has just merged.
    framework::ui::ConnectQueuedChecked(
        this, SIGNAL(OnVmStateListServiceStateChangedSignal(services::ISvmPropService::StateType)),
        this, SLOT(UpdateModelState(services::ISvmPropService::StateType)));
}

// Empty, as the rows change through the initial load, the service's states and
// UpdateDataFromServer.
void SvmPropVmListViewModel::OnUpdateDataImpl() {}

void SvmPropVmListViewModel::OnFinishActivityImpl()
{
    TraceUi(kStep, "VMList: FinishActivity...");
    m_service->Stop();
}

void SvmPropVmListViewModel::RequestVmList()
{
    TraceUi(kStep, "VMList: Update VM list request processing...");
    const pyx::result_t result = m_service->QueryVmStateList();
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
            << "VMList: Failed in quering VM list";
    // Called directly, so the flag is up when the request returns. A completion from the worker is
    // queued and handled after this, even if the job has already ended.
    UpdateModelState(services::ISvmPropService::Requesting);
}

void SvmPropVmListViewModel::UpdateVmList()
{
    TraceUi(kStep, "VMList: User update VM list request...");
    // The guard keeps the exception, so the closing trace below is written for a refused request
    // as well.
    GuardSlot("VMList: Failed to run update VM list: ", [&] { RequestVmList(); });
    TraceUi(kStep, "VMList: update VM list request ends...");
}

void SvmPropVmListViewModel::OnVmStateListServiceStateChanged(
    services::ISvmPropService::StateType state)
{
    TraceUi(kStep, "VMList: VMState list ServiceState changed: ", svm_prop::StateName(state));
    // Other states leave the rows as they are; after a failed request the last list stays visible.
    if (state == services::ISvmPropService::RequestIsCompleted)
        UpdateData();
}

void SvmPropVmListViewModel::UpdateModelState(services::ISvmPropService::StateType state)
{
    switch (state) {
    case services::ISvmPropService::Undefined:
        SetModelState(ResultCode::Ok);
        break;
    case services::ISvmPropService::Requesting:
        SetProcessLongOperation(true);
        SetModelState(ResultCode::Ok);
        break;
    case services::ISvmPropService::RequestIsFailed:
        SetProcessLongOperation(false);
        SetModelState(ResultCode::Fail);
        break;
    case services::ISvmPropService::RequestIsCompleted:
        // The flag goes down after the model state is set, so whoever waits for the end of the
        // operation finds the final state.
        SetModelState(m_vmItems.empty() ? ResultCode::NotFound : ResultCode::Ok);
        SetProcessLongOperation(false);
        break;
    default:
        break;
    }
}

void SvmPropVmListViewModel::UpdateData()
{
    TraceUi(kStep, "VMList: Updating...");
    if (TryMergeFromServer())
        TraceUi(kStep, "VMList: Updated...");
}

void SvmPropVmListViewModel::UpdateDataFromServer()
{
    TryMergeFromServer();
}

bool SvmPropVmListViewModel::TryMergeFromServer()
{
    // The false is what the guard returns when the merge throws.
    return GuardSlot("VMList: Failed to update VM list: ", false, [&] {
        MergeFromServer();
        return true;
    });
}

void SvmPropVmListViewModel::MergeFromServer()
{
    // Silences this view model's own signals until the scope ends, also on an exception. The list
    // model is another object, so its row signals still reach the views.
    const QSignalBlocker blocker(this);
    Items fresh;
    // Fetched into a local list: a failure here leaves both the rows and m_vmItems untouched.
    const pyx::result_t copied = m_service->GetVmStateList(fresh);
    if (PYX_FAILED(copied))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, copied)
            << "VMList: Failed to get VM list";
    try {
        MergeRows(fresh);
    } catch (...) {
        // The rows may be partly merged: they are built anew from the new
        // list, so that the next merge walks the rows it compares.
        m_vmItems = FillVmList(fresh);
        throw;
    }
    // Only after the walk, because MergeRows compares with m_vmItems all the way through.
    m_vmItems.swap(fresh);
}

// Each turn advances `next`, `kept` or both, so the loop ends after at most as many turns as both
// lists have items. Sorted lists give the fewest changes; with another order the rows still come
// out as in `fresh`, but moved machines are removed and inserted again.
void SvmPropVmListViewModel::MergeRows(const Items& fresh)
{
    framework::ui::ITreeModel& tree = Tree();
    QAbstractItemModel& model = *tree.GetItemModel();
    const Items& held = m_vmItems;
    size_t next = 0;
    size_t kept = 0;
    int row = 0;
    // The rows before `row` equal fresh[0, next), those from `row` on
    // held[kept, end).
    while (next < fresh.size()) {
        // Once the held list is used up, -1 makes the remaining new items insertions. A prefix
        // sorts first: vm-1 comes before vm-10.
        const int order = kept < held.size() ? fresh[next].vmId.compare(held[kept].vmId) : -1;
        if (order < 0) {
            QObject* node = CreateVmNode(static_cast<int>(next), fresh[next]);
            if (!tree.InsertData(node, row, QModelIndex()).isValid()) {
                // The tree did not take the node, so it is freed here.
                delete node;
                throw pyx::CheckFailedException(__FILE__, __LINE__)
                    << "VMList: Failed to insert row " << row;
            }
            ++next;
            ++row;
        } else if (order > 0) {
            // `row` stays, since the next held row moves up into its place.
            if (!model.removeRow(row))
                throw pyx::CheckFailedException(__FILE__, __LINE__)
                    << "VMList: Failed to remove row " << row;
            ++kept;
        } else {
            const QModelIndex index = model.index(row, 0);
            QObject* node = tree.GetData(index);
            if (!index.isValid() || node == nullptr)
                throw pyx::CheckFailedException(__FILE__, __LINE__)
                    << "VMList: No row " << row << " to refill";
            // A machine whose fields are all as before keeps its row's
            // values; the views are still told that the row was refilled.
            if (!SameFields(fresh[next], held[kept]))
                UpdateVmData(node, static_cast<int>(next), fresh[next]);
            tree.ReplaceData(index, node);
            ++next;
            ++kept;
            ++row;
        }
    }
    // What is left belongs to machines missing from the new list and goes in one call: three held
    // rows and an empty list give removeRows(0, 3).
    const int rest = model.rowCount() - row;
    if (kept < held.size() && rest > 0 && !model.removeRows(row, rest))
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "VMList: Failed to remove rows from " << row;
}

SvmPropVmListViewModel::Items SvmPropVmListViewModel::FillVmList(const Items& items)
{
    TraceUi(kStep, "VMList: Filling VM list...");
    auto* root = new QObject(this);
    QVariantList children;
    children.reserve(static_cast<int>(items.size()));
    // Collects only the items that got a row. If b fails among a, b and c, the rows are a and c
    // and so is the result, which the caller must store as m_vmItems.
    Items shown;
    shown.reserve(items.size());
    int index = 0;
    for (const Item& item : items) {
        try {
            children.append(QVariant::fromValue(CreateVmNode(index, item)));
            shown.push_back(item);
        } catch (...) {
            // One machine that cannot be shown costs its own row and not the whole list.
            TraceUi(kWarning, "VMList: Failed add VM: ", "\"", Text(item.vmName), "\"",
                    " to list: ", CurrentErrorText());
        }
        ++index;
    }
    root->setProperty("children", children);
    Tree().SetRootData(root);
    return shown;
}

} // namespace ui
