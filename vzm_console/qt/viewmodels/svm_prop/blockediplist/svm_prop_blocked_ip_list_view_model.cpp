#include <qt/viewmodels/svm_prop/blockediplist/svm_prop_blocked_ip_list_view_model.h>

#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/svm_prop/blockediplist/isvm_prop_blocked_ip_list_tree_model.h>
#include <qt/viewmodels/svm_prop/svm_prop_state.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/results.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QSignalBlocker>

namespace ui {

namespace {

using framework::ui::GuardSlot;
using framework::ui::TraceUi;

constexpr uint32_t kWarning = 500;
constexpr uint32_t kStep = 800;

} // namespace

const char SvmPropBlockedIpListViewModel::kUnblockBusyWindow[] = "SvmPropUnblockIsBusyWarning";

SvmPropBlockedIpListViewModel::SvmPropBlockedIpListViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<services::ISvmPropService>& service, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_service(service)
{
    CONTRACT_REQUIRE_NOT_NULL(service);
    m_blockedIpList = CreateSvmPropBlockedIpListTreeModel(this);
    m_blockedIpListObject = m_blockedIpList->Tree().GetItemModel();
}

SvmPropBlockedIpListViewModel::~SvmPropBlockedIpListViewModel() = default;

ISvmPropBlockedIpListTreeModel& SvmPropBlockedIpListViewModel::Model() const
{
    return *CONTRACT_INVARIANT_NOT_NULL(m_blockedIpListObject ? m_blockedIpList : nullptr);
}

QObject* SvmPropBlockedIpListViewModel::GetBlockedIpListObject()
{
    return m_blockedIpListObject.data();
}

SvmPropBlockedIpListTreeModel* SvmPropBlockedIpListViewModel::GetBlockedIpList()
{
    return Model().GetModel();
}

const SvmPropBlockedIpListTreeModel* SvmPropBlockedIpListViewModel::GetBlockedIpList() const
{
    return Model().GetModel();
}

ResultCode::Type SvmPropBlockedIpListViewModel::GetModelState()
{
    return m_modelState;
}

void SvmPropBlockedIpListViewModel::SetModelState(ResultCode::Type value)
{
    const ResultCode::Type stored =
        value == ResultCode::Ok || value == ResultCode::NotSupported || value == ResultCode::Fail
            ? value
            : ResultCode::Fail;
    framework::ui::SetPropertyValue(m_modelState, stored, [this] { emit ModelStateChanged(); });
}

bool SvmPropBlockedIpListViewModel::GetIsUnblockIpListSelectedItemsEnabled()
{
    if (GetIsReadOnly())
        return false;
    if (m_modelState != ResultCode::Ok)
        return false;
    if (GetProcessLongOperation())
        return false;
    return m_blockedIpListObject && !Model().Tree().GetSelectedIndexes().isEmpty();
}

void SvmPropBlockedIpListViewModel::OnInitDataImpl()
{
    TraceUi(kStep, "BlockedIpList: Initing...");
    UpdateBlockedIpList();
    UpdateData();
}

void SvmPropBlockedIpListViewModel::OnInitConnectionsImpl()
{
    using framework::ui::ConnectChecked;
    using framework::ui::ConnectQueuedChecked;
    svm_prop::RegisterStateType();
    ConnectQueuedChecked(
        this,
        SIGNAL(OnBlockedIpListServiceStateChangedSignal(services::ISvmPropService::StateType)),
        this, SLOT(OnBlockedIpListServiceStateChanged(services::ISvmPropService::StateType)));
    ConnectQueuedChecked(
        this,
        SIGNAL(OnBlockedIpListServiceStateChangedSignal(services::ISvmPropService::StateType)),
        this, SLOT(UpdateModelState(services::ISvmPropService::StateType)));
    ConnectChecked(this, SIGNAL(ModelStateChanged()), this,
                   SIGNAL(IsUnblockIpListSelectedItemsEnabledChanged()));
    ConnectChecked(this, SIGNAL(ProcessLongOperationChanged()), this,
                   SIGNAL(IsUnblockIpListSelectedItemsEnabledChanged()));
    ConnectChecked(Model().Tree().GetItemModel(), SIGNAL(SelectionChanged()), this,
                   SIGNAL(IsUnblockIpListSelectedItemsEnabledChanged()));
}

void SvmPropBlockedIpListViewModel::OnUpdateDataImpl() {}

void SvmPropBlockedIpListViewModel::OnFinishActivityImpl()
{
    TraceUi(kStep, "BlockedIpList: FinishActivity...");
    m_service->Stop();
}

void SvmPropBlockedIpListViewModel::UpdateData()
{
    TraceUi(kStep, "BlockedIpList: Updating...");
    if (TryReloadFromServer())
        TraceUi(kStep, "BlockedIpList: Updated...");
}

void SvmPropBlockedIpListViewModel::UpdateDataFromServer()
{
    TryReloadFromServer();
}

bool SvmPropBlockedIpListViewModel::TryReloadFromServer()
{
    return GuardSlot("BlockedIpList: Failed to update blocked ip list: ", false, [&] {
        ReloadFromServer();
        return true;
    });
}

void SvmPropBlockedIpListViewModel::ReloadFromServer()
{
    const QSignalBlocker blocker(this);
    BlockedIpRows items;
    const pyx::result_t copied = m_service->GetBlockedIpItems(items);
    if (PYX_FAILED(copied))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, copied)
            << "BlockedIpList: Failed to get blocked ip list";
    Model().UpdateTree(items);
}

void SvmPropBlockedIpListViewModel::UpdateBlockedIpList()
{
    TraceUi(kStep, "BlockedIpList: User update blocked ip list request...");
    GuardSlot("BlockedIpList: Failed to run update blocked ip list: ",
              [&] { RequestBlockedIpList(); });
    TraceUi(kStep, "BlockedIpList: update blocked ip list request ends...");
}

void SvmPropBlockedIpListViewModel::RequestBlockedIpList()
{
    TraceUi(kStep, "BlockedIpList: Update blocked ip list request processing...");
    const pyx::result_t result = m_service->QueryBlockedIpList();
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
            << "BlockedIpList: Failed in quering blocked ip list";
    UpdateModelState(services::ISvmPropService::Requesting);
}

void SvmPropBlockedIpListViewModel::UnblockIpListSelectedItems()
{
    TraceUi(kStep, "BlockedIpList: User call unblock ip list request...");
    GuardSlot("BlockedIpList: Failed to run unblock ip list: ",
              [&] { RequestUnblockSelectedItems(); });
    TraceUi(kStep, "BlockedIpList: call to unblock ip list request ends...");
}

void SvmPropBlockedIpListViewModel::RequestUnblockSelectedItems()
{
    TraceUi(kStep, "BlockedIpList: Unblock ip list request processing...");
    const BlockedIpRows items = Model().GetSelectedItems();
    if (items.empty()) {
        TraceUi(kStep, "BlockedIpList: Unblock ip list skipped, - empty");
        return;
    }
    const pyx::result_t result = m_service->UnblockBlockedIpList(items);
    if (result == pyx::eOperationTimeout) {
        // A query or an unblock of this SVM still runs and the service did
        // not take the addresses: nothing was unblocked, and the
        // administrator has to know. The selection stays for another try.
        TraceUi(kWarning, "BlockedIpList: Unblock ip list not started: another request of the "
                          "blocked ip list is in progress");
        DoModalDialog(QString::fromLatin1(kUnblockBusyWindow));
        return;
    }
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
            << "BlockedIpList: Failed in unblock ip list";
    UpdateModelState(services::ISvmPropService::Requesting);
}

void SvmPropBlockedIpListViewModel::OnBlockedIpListServiceStateChanged(
    services::ISvmPropService::StateType state)
{
    TraceUi(kStep,
            "BlockedIpList: BlockedIp list ServiceState changed: ", svm_prop::StateName(state));
    if (state == services::ISvmPropService::RequestIsCompleted)
        UpdateData();
}

void SvmPropBlockedIpListViewModel::UpdateModelState(services::ISvmPropService::StateType state)
{
    switch (state) {
    case services::ISvmPropService::Undefined:
        SetModelState(ResultCode::Ok);
        break;
    case services::ISvmPropService::Requesting:
        SetProcessLongOperation(true);
        SetModelState(ResultCode::Ok);
        break;
    case services::ISvmPropService::RequestIsFailed: {
        int32_t type = 0;
        m_service->GetSvmProtectionType(type);
        if (type == 1 || type == 3) {
            SetModelState(ResultCode::NotSupported);
        } else {
            TraceUi(kStep, "SvmPropBlockedIpListViewModel::UpdateModelState: Fail");
            SetModelState(ResultCode::Fail);
        }
        SetProcessLongOperation(false);
        break;
    }
    case services::ISvmPropService::RequestIsCompleted:
        SetProcessLongOperation(false);
        SetModelState(ResultCode::Ok);
        break;
    default:
        break;
    }
}

} // namespace ui
