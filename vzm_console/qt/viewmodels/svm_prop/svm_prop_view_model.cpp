#include <qt/viewmodels/svm_prop/svm_prop_view_model.h>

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

SvmPropViewModel::SvmPropViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<services::ISvmPropService>& service, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_service(service)
{
    CONTRACT_REQUIRE_NOT_NULL(service);
    m_vmList = new SvmPropVmListViewModel(creationParameters, service, this);
    // Connected before anything is initialised: the child asks for the list
    // while it is initialised, before this view model is, and a state
    // emitted before the connection exists would be lost.
    svm_prop::RegisterStateType();
    framework::ui::ConnectQueuedChecked(
        this, SIGNAL(OnVmStateListServiceStateChangedSignal(services::ISvmPropService::StateType)),
        m_vmList.data(),
        SIGNAL(OnVmStateListServiceStateChangedSignal(services::ISvmPropService::StateType)));
}

SvmPropViewModel::~SvmPropViewModel() = default;

SvmPropVmListViewModel* SvmPropViewModel::GetVmList()
{
    return m_vmList.data();
}

QObject* SvmPropViewModel::GetVmListObject()
{
    return m_vmList.data();
}

void SvmPropViewModel::OnInitConnectionsImpl()
{
    // The forwarding to the child is made with the child.
    svm_prop::RegisterStateType();
}

void SvmPropViewModel::OnInitDataImpl()
{
    TraceUi(kStep, "SvmPropViewModel: Initing...");
    UpdateData();
}

void SvmPropViewModel::OnUpdateDataImpl()
{
    TraceUi(kStep, "SvmPropViewModel: Updating...");
    UpdateData();
}

void SvmPropViewModel::UpdateData()
{
    TraceUi(kStep, "SvmPropViewModel: Updating...");
    CONTRACT_INVARIANT_NOT_NULL(GetVmList())->OnUpdateData();
    TraceUi(kStep, "SvmPropViewModel: Updated...");
}

void SvmPropViewModel::OnFinishActivityImpl()
{
    TraceUi(kStep, "VMList: FinishActivity...");
    m_service->Stop();
}

void SvmPropViewModelFactory::Create(
    boost::shared_ptr<QObject>& viewModel,
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    const boost::shared_ptr<services::ISvmPropService> service =
        factory_kit::RequireService(services::GetSvmPropService(parameters), "SvmProperties");
    auto* page = new SvmPropViewModel(parameters, service, nullptr);
    boost::shared_ptr<QObject> held = factory_kit::AdoptViewModel(page);
    factory_kit::ForwardTracked(service->VmStateListStateChanged(), held,
                                [page](services::ISvmPropService::StateType state) {
                                    framework::ui::CallOnThreadOf(page, [page, state] {
                                        emit page->OnVmStateListServiceStateChangedSignal(state);
                                    });
                                });
    viewModel = held;
}

boost::shared_ptr<framework::ui::IViewModelFactory> SvmPropViewModelFactory::Make()
{
    return boost::make_shared<SvmPropViewModelFactory>();
}

} // namespace ui
