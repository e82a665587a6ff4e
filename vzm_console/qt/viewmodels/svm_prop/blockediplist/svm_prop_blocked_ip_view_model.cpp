#include <qt/viewmodels/svm_prop/blockediplist/svm_prop_blocked_ip_view_model.h>

#include <framework/ui/base/qt_trace.h>
#include <framework/ui/base/queued_call.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <qt/viewmodels/svm_prop/svm_prop_state.h>
#include <services/svm_prop/svmpropservice.h>

#include <pyx/contracts.h>

#include <boost/make_shared.hpp>

namespace ui {

namespace {

using framework::ui::TraceUi;

constexpr uint32_t kStep = 800;

} // namespace

SvmPropBlockedIpViewModel::SvmPropBlockedIpViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<services::ISvmPropService>& service, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_service(service)
{
    CONTRACT_REQUIRE_NOT_NULL(service);
    m_blockedIpList = new SvmPropBlockedIpListViewModel(creationParameters, service, this);
    // Connected before anything is initialised: the child asks for the list
    // while it is initialised, before this view model is, and a state
    // emitted before the connection exists would be lost.
    svm_prop::RegisterStateType();
    framework::ui::ConnectQueuedChecked(
        this,
        SIGNAL(OnBlockedIpListServiceStateChangedSignal(services::ISvmPropService::StateType)),
        m_blockedIpList.data(),
        SIGNAL(OnBlockedIpListServiceStateChangedSignal(services::ISvmPropService::StateType)));
}

SvmPropBlockedIpViewModel::~SvmPropBlockedIpViewModel() = default;

SvmPropBlockedIpListViewModel* SvmPropBlockedIpViewModel::GetBlockedIpList()
{
    return m_blockedIpList.data();
}

QObject* SvmPropBlockedIpViewModel::GetBlockedIpListObject()
{
    return m_blockedIpList.data();
}

void SvmPropBlockedIpViewModel::OnInitConnectionsImpl()
{
    // The forwarding to the child is made with the child.
    svm_prop::RegisterStateType();
}

void SvmPropBlockedIpViewModel::OnInitDataImpl()
{
    TraceUi(kStep, "SvmPropBlockedIpViewModel: Initing...");
    UpdateData();
}

void SvmPropBlockedIpViewModel::OnUpdateDataImpl()
{
    TraceUi(kStep, "SvmPropBlockedIpViewModel: Updating...");
    UpdateData();
}

void SvmPropBlockedIpViewModel::UpdateData()
{
    TraceUi(kStep, "SvmPropBlockedIpViewModel: Updating...");
    CONTRACT_INVARIANT_NOT_NULL(GetBlockedIpList())->OnUpdateData();
    TraceUi(kStep, "SvmPropBlockedIpViewModel: Updated...");
}

void SvmPropBlockedIpViewModel::OnFinishActivityImpl()
{
    TraceUi(kStep, "VMList: FinishActivity...");
    m_service->Stop();
}

void SvmPropBlockedIpViewModelFactory::Create(
    boost::shared_ptr<QObject>& viewModel,
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    const boost::shared_ptr<services::ISvmPropService> service = factory_kit::RequireService(
        services::GetSvmPropService(parameters), "SvmProperties_BlockedIp");
    auto* page = new SvmPropBlockedIpViewModel(parameters, service, nullptr);
    boost::shared_ptr<QObject> held = factory_kit::AdoptViewModel(page);
    const auto forward = [page](services::ISvmPropService::StateType state) {
        framework::ui::CallOnThreadOf(
            page, [page, state] { emit page->OnBlockedIpListServiceStateChangedSignal(state); });
    };
    factory_kit::ForwardTracked(service->BlockedIpListStateChanged(), held, forward);
    factory_kit::ForwardTracked(service->UnblockStateChanged(), held, forward);
    viewModel = held;
}

boost::shared_ptr<framework::ui::IViewModelFactory> SvmPropBlockedIpViewModelFactory::Make()
{
    return boost::make_shared<SvmPropBlockedIpViewModelFactory>();
}

} // namespace ui
