/*
 * Drives the list page from the state of one list service. A completed request or a user refresh
 * leads to RefreshVmList, which pulls the service's list, hands it to the tree model, keeps a copy
 * in m_vmStateList and then recomputes the button flags and the protection type. The model and
 * m_vmStateList have to hold the same records in the same order, because the export turns the
 * model's visible row indexes back into records by position. The factory at the end binds a page
 * to its service and moves the service's signal to the page's thread.
 */
#include <qt/viewmodels/vmstatelist/vm_state_list_view_model.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/iview_model_registry.h>
#include <framework/ui/base/qt_trace.h>
#include <framework/ui/base/queued_call.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <qt/viewmodels/common/pyx_strings.h>
#include <qt/viewmodels/common/result_texts.h>
#include <qt/viewmodels/vmstatelist/ivm_list_tree_model.h>
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_protection_state_filter.h>
#include <services/exportimport/vm_list_export.h>
#include <services/vmlist/vmstatelistservice.h>

#include <base_services.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/itracer.h>

#include <QtCore/QAbstractItemModel>

#include <boost/make_shared.hpp>

#include <exception>
#include <utility>

namespace ui {

namespace {

namespace trace_level = pyx::trace_level;
using framework::ui::ConnectChecked;
using framework::ui::ConnectQueuedChecked;
using framework::ui::SetPropertyValue;
using framework::ui::TraceCaught;
using framework::ui::TraceUi;
using framework::ui::Untagged;
using services::IVmStateListService;

const char kViewModelId[] = "VmStateList";
// Spelled with its full scope, exactly as in the SIGNAL and SLOT strings of the state change,
// because Qt's meta-type system finds an argument type by this text.
const char kStateTypeName[] = "services::IVmStateListService::StateType";
// Known to the meta-type system as soon as the class is: the state signal
// is queued from the service's worker, and the name holds no function of
// this module, so that registering it early keeps nothing of the module in
// Qt's registry.
const int kStateTypeId = framework::ui::RegisterEnumTypeName(kStateTypeName);

// Takes an int so that a value outside the four named states still gets a text. The result is used
// for tracing only.
const char* StateName(int state)
{
    switch (state) {
    case IVmStateListService::Undefined:
        return "Undefined";
    case IVmStateListService::Requesting:
        return "Requesting";
    case IVmStateListService::RequestIsFailed:
        return "RequestIsFailed";
    case IVmStateListService::RequestIsCompleted:
        return "RequestIsCompleted";
    default:
        return "Failed state";
    }
}

// Copies the UTF-16 units one by one without converting them. Going by iterators keeps the whole
// length, even if the text holds a null unit.
pyx::string16_t Pyx(const std::u16string& text)
{
    return pyx::string16_t(text.begin(), text.end());
}

// Flattens the nested file and network states into one export row. Where both protections have a
// field of the same kind, the plain name takes the file value and the name starting with "network"
// takes the network value; power state and machine type come from the file part.
services::export_import::VmListExportItem ToExportItem(const services::VmStateListItem& item)
{
    const services::VmFileProtectionState& file = item.fileProtection;
    const services::VmNetworkProtectionState& network = item.networkProtection;
    services::export_import::VmListExportItem row;
    row.vmId = Pyx(item.vmId);
    row.vmName = Pyx(item.vmName);
    row.vmPath = Pyx(item.vmPath);
    row.protectionState = file.protectionState;
    row.powerState = file.powerState;
    row.protectionProfileType = file.protectionProfileType;
    row.protectionProfileName = Pyx(file.protectionProfileName);
    row.vmType = static_cast<uint32_t>(file.vmType);
    row.platformType = file.platformType;
    row.lastUpdateTime = file.lastUpdateTime;
    row.basesDate = file.basesDate;
    row.lastScanTime = file.lastScanTime;
    row.nsxProtectableStatus = file.nsxProtectableStatus;
    row.networkNsxProtectableStatus = network.nsxProtectableStatus;
    row.networkProtectionStatus = network.protectionStatus;
    row.networkProtectionMode = network.protectionMode;
    row.availabilityStatus = file.availabilityStatus;
    row.networkAvailabilityStatus = network.availabilityStatus;
    row.tenantId = Pyx(item.tenantId);
    row.tenantName = Pyx(item.tenantName);
    return row;
}

} // namespace

// The service is checked in the initializer list, before the filter and model are made. The filter
// has to exist before the model, which receives it on creation.
VmStateListViewModel::VmStateListViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<services::IVmStateListService>& service, QObject* parent)
    : BaseViewModel(creationParameters, parent),
      m_vmStateListService(CONTRACT_REQUIRE_NOT_NULL(service))
{
    // The filter is ours, not the model's: the model only watches it.
    m_VmProtectionStateFilter = new vmlist_detail::VmProtectionStateFilter(this);
    m_model = CONTRACT_INVARIANT_NOT_NULL(CreateVmListTreeModel(m_VmProtectionStateFilter, this));
    // m_model is a raw pointer and cannot tell when the model is gone. This QPointer clears
    // itself, so List() and GetVmList() test it before they touch m_model.
    m_vmList = m_model->Tree().GetItemModel();
    // The model has to watch this very filter; with another one, the page's check boxes would not
    // affect the rows.
    CONTRACT_INVARIANT(m_model->GetProtectionStateFilter() == m_VmProtectionStateFilter.data());
}

// Left to QObject, the children would be deleted in the order they were added, the filter before
// the model. Deleting them here reverses that; each takes itself off the parent's child list, so
// none is freed twice, and a QPointer that is already null makes its delete do nothing.
VmStateListViewModel::~VmStateListViewModel()
{
    // The model first: it watches the filter until it is gone.
    delete m_vmList.data();
    delete m_VmProtectionStateFilter.data();
}

vmlist_detail::VmProtectionStateFilter* VmStateListViewModel::GetProtectionStateFilter() const
{
    return m_VmProtectionStateFilter.data();
}

QObject* VmStateListViewModel::GetVmListObject() const
{
    return m_vmList.data();
}

IVmListTreeModel& VmStateListViewModel::List() const
{
    // Callers get a reference, so a model that is already gone has to stop here. GetVmList()
    // answers null in that case instead.
    CONTRACT_INVARIANT_NOT_NULL(m_vmList.data());
    return *m_model;
}

VmListTreeModel* VmStateListViewModel::GetVmList()
{
    return m_vmList ? m_model->Model() : nullptr;
}

const VmListTreeModel* VmStateListViewModel::GetVmList() const
{
    // In a const method m_model still points to a non-const object, so the cast is what selects
    // the const overload of Model().
    return m_vmList ? static_cast<const IVmListTreeModel*>(m_model)->Model() : nullptr;
}

// Does nothing but has to exist, because OnInitConnectionsImpl connects the list's
// SelectionChanged to it by name.
void VmStateListViewModel::OnVmListSelectionChanged() {}

// Life cycle.

void VmStateListViewModel::OnInitDataImpl()
{
    TraceUi(trace_level::Detail, "VMList: Initing...");
    // Shows the kept records first, so the tree is filled once (with an empty list on a new page)
    // even when RefreshVmList finds no completed request.
    FillVmList();
    RefreshVmList();
}

void VmStateListViewModel::OnInitConnectionsImpl()
{
    QObject* list = List().Tree().GetItemModel();
    ConnectChecked(list, SIGNAL(SelectionChanged()), this, SLOT(OnVmListSelectionChanged()));
    ConnectChecked(this, SIGNAL(DataIsChanged()), this, SLOT(UpdateButtonsState()));
    // The export flag depends on the visible rows, so it is recomputed both when the list's data
    // changes and when its layout does.
    ConnectChecked(list, SIGNAL(DataIsChanged()), this, SLOT(UpdateButtonsState()));
    ConnectChecked(list, SIGNAL(layoutChanged()), this, SLOT(UpdateButtonsState()));
    // Qt calls directly connected slots in the order of connection. UpdateVmListState therefore
    // gives the filter and model the new type before InvalidateData, connected next, makes the
    // list work with it.
    ConnectChecked(this, SIGNAL(ProtectionTypeChanged()), this, SLOT(UpdateVmListState()));
    ConnectChecked(this, SIGNAL(ProtectionTypeChanged()), list, SLOT(InvalidateData()));
    ConnectChecked(m_VmProtectionStateFilter.data(), SIGNAL(ProtectionStateFilterChanged()), list,
                   SLOT(OnVmProtectionStateFilterChanged()));
    ConnectChecked(m_VmProtectionStateFilter.data(), SIGNAL(ProtectionTypeChanged()), list,
                   SLOT(OnVmProtectionStateFilterChanged()));
    // Registering the name again has to give the id obtained when the module's constants were set
    // up; another id would mean that the name no longer stands for the same registration.
    CONTRACT_INVARIANT(framework::ui::RegisterEnumTypeName(kStateTypeName) == kStateTypeId);
    // The service's state reaches this signal on the GUI thread (the
    // factory hands it over): connected first and directly, the page takes
    // a completed pass's list before the form's script, connected later,
    // reads whether it holds one.
    ConnectChecked(
        this,
        SIGNAL(OnVmStateListServiceStateChangedSignal(services::IVmStateListService::StateType)),
        this, SLOT(OnVmStateListServiceStateChanged(services::IVmStateListService::StateType)));
}

void VmStateListViewModel::OnUpdateDataImpl()
{
    FollowServiceActivity();
}

void VmStateListViewModel::OnFinishActivityImpl()
{
    TraceUi(trace_level::Detail, "VMList: FinishActivity...");
    // The service is stopped before the busy flag is cleared. The flag is then set outright and
    // not read from the service's state, as FollowServiceActivity would do.
    m_vmStateListService->Stop();
    // The page receives nothing more: it is not busy while it closes.
    SetProcessLongOperation(false);
}

void VmStateListViewModel::FillVmList()
{
    TraceUi(trace_level::Detail, "VMList: Filling VM list...");
    List().UpdateTree(m_vmStateList);
}

// The list comes first, since the button flags are worked out from the rows and records it leaves.
// The later steps run even when no new list was taken.
void VmStateListViewModel::RefreshVmList()
{
    TraceUi(trace_level::Detail, "VMList: Updating...");
    UpdateDataFromServer();
    UpdateButtonsState();
    UpdateVmListState();
    TraceUi(trace_level::Detail, "VMList: Updated...");
}

// Busy while the service receives a list, as the other pages over a list
// service are: the console then waits before it counts the page as shown.
// Later passes run while the page shows the list of the last one and keep
// it idle. From the first show on (its update), when the view follows the
// flag: a flag set while the page is made reaches no view.
void VmStateListViewModel::FollowServiceActivity()
{
    // Works in both directions: each state other than Requesting, a failed request included,
    // clears the flag.
    SetProcessLongOperation(m_vmStateListService->GetState() == IVmStateListService::Requesting);
}

void VmStateListViewModel::UpdateDataFromServer()
{
    if (m_vmStateListService->GetState() != IVmStateListService::RequestIsCompleted) {
        TraceUi(trace_level::Detail, "VMList: Updating skipped. Request is not complete");
        return;
    }
    // A new request may have begun since the state was read: the service
    // then refuses the list, and the rows shown stay.
    services::VmStateList list;
    // Read into a local list, so that a refusal leaves m_vmStateList as it was. Any nonzero code
    // counts as a refusal here, not just a negative one.
    const pyx::result_t taken = m_vmStateListService->GetVmStateList(list);
    if (taken != 0) {
        TraceUi(trace_level::Detail, "VMList: Updating skipped. Request is not complete");
        return;
    }
    // The tree has to be updated before the move, which gives the contents of the local list away.
    // Afterwards row index i of the model and m_vmStateList[i] mean the same machine.
    List().UpdateTree(list);
    m_vmStateList = std::move(list);
}

void VmStateListViewModel::OnVmStateListServiceStateChanged(
    services::IVmStateListService::StateType state)
{
    TraceUi(trace_level::Detail,
            "VMList: VMState list ServiceState changed: ", StateName(static_cast<int>(state)));
    // The rows are refreshed before the busy flag is brought up to date, so the new list is in
    // place when the page turns idle. Other states leave the rows alone.
    if (state == IVmStateListService::RequestIsCompleted)
        RefreshVmList();
    FollowServiceActivity();
}

void VmStateListViewModel::UpdateVmList()
{
    TraceUi(trace_level::Detail, "VMList: User update VM list request...");
    try {
        TraceUi(trace_level::Detail, "VMList: Update VM list request processing...");
        // This only starts a request; its list normally arrives later through
        // OnVmStateListServiceStateChanged. A negative code is thrown and caught below, which
        // skips the refresh and the busy flag.
        const pyx::result_t rc = m_vmStateListService->RequestVmStateListAsynk();
        if (rc < 0)
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, rc)
                << "VMList: Failed in quering VM list";
        // While the new request is still running, this keeps the old rows and only recomputes the
        // flags. If it has already completed, the list is taken at once.
        RefreshVmList();
        FollowServiceActivity();
        TraceUi(trace_level::Detail, "VMList: update VM list request ends...");
    } catch (const std::exception&) {
        TraceCaught(Untagged("VMList: Failed to run update VM list: "));
    }
}

void VmStateListViewModel::ShowExtendendVmListTable()
{
    try {
        OnSyncData();
        auto parameters = boost::make_shared<services::VmStateListCreationParameters>();
        // The dialog shares this page's service and does not get one of its own, so both follow
        // the same requests.
        parameters->vmStateListService = m_vmStateListService;
        DoModalDialog(QStringLiteral("VmStateListEx"), parameters);
    } catch (const std::exception&) {
        TraceCaught(Untagged("VMList: ShowExtendendVmListTable failed: "));
        // If the dialog could not be opened, no new request is made.
        return;
    }
    UpdateVmList();
}

// Buttons and protection type.

void VmStateListViewModel::UpdateButtonsState()
{
    // The two flags rest on different sets: export needs a row that passes the filter, the
    // extended table needs any record. With three records that are all filtered out, export is
    // disabled and the table stays enabled.
    SetVmListExportEnabled(!List().GetVisibleRowIndexes().isEmpty());
    SetExtentTableEnabled(!m_vmStateList.empty());
}

int VmStateListViewModel::GetServiceState()
{
    return static_cast<int>(m_vmStateListService->GetState());
}

void VmStateListViewModel::UpdateVmListState()
{
    // The filter and the model each keep a protection type, so both are set here to stay in step.
    if (m_VmProtectionStateFilter)
        m_VmProtectionStateFilter->SetProtectionType(m_ProtectionType);
    List().SetProtectionType(m_ProtectionType);
}

void VmStateListViewModel::SetVmListExportEnabled(bool value)
{
    SetPropertyValue(m_VmListExportEnabled, value, [this] { emit VmListExportEnabledChanged(); });
}

bool VmStateListViewModel::GetVmListExportEnabled()
{
    return m_VmListExportEnabled;
}

void VmStateListViewModel::SetExtentTableEnabled(bool value)
{
    SetPropertyValue(m_ExtentTableEnabled, value, [this] { emit ExtentTableEnabledChanged(); });
}

bool VmStateListViewModel::GetExtentTableEnabled()
{
    return m_ExtentTableEnabled;
}

void VmStateListViewModel::SetProtectionType(ProtectionType::Type value)
{
    // Only stores the type and signals. The filter and model learn of it through
    // UpdateVmListState, so a change made before the connections exist waits for the next call of
    // that slot.
    SetPropertyValue(m_ProtectionType, value, [this] { emit ProtectionTypeChanged(); });
}

ProtectionType::Type VmStateListViewModel::GetProtectionType()
{
    return m_ProtectionType;
}

// Export.

QString VmStateListViewModel::ExportVmList(QString filePath)
{
    ::ResultCode::Type result = ::ResultCode::InternalError;
    try {
        // The records are gathered before the path is looked at. A bad row index or any other
        // std::exception ends as InternalError and does not reach the caller.
        result = ExportToFile(filePath, ToVmStateList());
    } catch (const std::exception&) {
        TraceCaught(Untagged("VmStateListViewModel: ExportVmList failed: "));
        result = ::ResultCode::InternalError;
    }
    return EnumToKeyText<::ResultCode>(result);
}

// The model's indexes are positions in m_vmStateList, given in display order. Indexes 2, 0 yield
// the third record and then the first, so the sorting and filtering on screen carry over to the
// export.
std::vector<services::VmStateListItem> VmStateListViewModel::ToVmStateList() const
{
    const QVector<int> shown = List().GetVisibleRowIndexes();
    std::vector<services::VmStateListItem> records;
    records.reserve(static_cast<size_t>(shown.size()));
    for (int index : shown)
        records.push_back(ToVmStateListItem(index));
    return records;
}

// Returns a reference into m_vmStateList, which holds only until the next list replaces it;
// ToVmStateList copies the record at once.
const services::VmStateListItem& VmStateListViewModel::ToVmStateListItem(int itemIndex) const
{
    // With three records, 0 to 2 pass while -1 and 3 throw. The sign is tested before the cast to
    // an unsigned type.
    if (itemIndex < 0 || static_cast<size_t>(itemIndex) >= m_vmStateList.size())
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "VMList: invalid index itemIndex ToVmStateListItem.";
    return m_vmStateList[static_cast<size_t>(itemIndex)];
}

::ResultCode::Type
VmStateListViewModel::ExportToFile(const QString& filePath,
                                   const std::vector<services::VmStateListItem>& records)
{
    const pyx::types::string16_t path = framework::utils::QStringToPyxString(filePath);
    if (path.empty()) {
        TraceUi(trace_level::Detail,
                "VmStateListViewModel: ExportVmList canceled. File path is empty.");
        return ::ResultCode::Ok;
    }
    TraceUi(trace_level::Detail, "VmStateListViewModel: Exporting vmList to file: ", filePath);
    std::vector<services::export_import::VmListExportItem> rows;
    rows.reserve(records.size());
    for (const services::VmStateListItem& record : records)
        rows.push_back(ToExportItem(record));
    // Only the end of the name decides the format: "list.CSV" is written as CSV, while
    // "list.csv.bak" or a name without an extension becomes XML. The path is passed on unchanged.
    const pyx::result_t written =
        filePath.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)
            ? services::export_import::ExportVmListToCsv(GetServiceLocator(), path, rows)
            : services::export_import::ExportVmListToXml(GetServiceLocator(), path, rows);
    return ToExportImportResult(written);
}

// The factory.

namespace {

class VmStateListViewModelFactory final : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override
    {
        const boost::shared_ptr<IVmStateListService> service =
            factory_kit::RequireService(services::GetVmStateListService(parameters), kViewModelId);
        // Made without a parent, because the shared pointer on the next line owns the page.
        auto* page = new VmStateListViewModel(parameters, service, nullptr);
        boost::shared_ptr<QObject> made = factory_kit::AdoptViewModel(page);
        // The handler holds the page as a raw pointer, since a shared one stored in the service's
        // signal would keep the page alive. The forwarding is tied to `made` instead, so it ends
        // with the page.
        factory_kit::ForwardTracked(
            service->GetStateChangedSignal(), made, [page](IVmStateListService::StateType state) {
                // The service signals on its worker, so the emission is moved to the page's
                // thread. The state is captured by value because the call may run after this
                // handler has returned.
                framework::ui::CallOnThreadOf(page, [page, state] {
                    emit page->OnVmStateListServiceStateChangedSignal(state);
                });
            });
        // Assigned last, so if an earlier step throws, the caller's pointer is left untouched.
        viewModel = std::move(made);
    }
};

} // namespace

boost::shared_ptr<framework::ui::IViewModelFactory> MakeVmStateListViewModelFactory()
{
    return boost::make_shared<VmStateListViewModelFactory>();
}

} // namespace ui
