// The properties page of one security VM (SVM), view-model id
// "SvmProperties": the virtual machines the SVM serves, as its child list
// view model shows them. The page holds no list of its own; it hands the
// state of the service's VM-list job from the service's worker thread to
// its child on the GUI thread. GUI thread only, apart from the emission of
// OnVmStateListServiceStateChangedSignal.
//
// The order of signals, slots and properties is a contract.
#pragma once

#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/iview_model_registry.h>
#include <qt/viewmodels/svm_prop/vmlist/svm_prop_vm_list_view_model.h>
#include <services/svm_prop/isvmpropservice.h>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <boost/shared_ptr.hpp>

namespace ui {

class SvmPropViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* VmList READ GetVmListObject CONSTANT)

public:
    // `service` must not be empty (precondition "service"). The child list
    // view model is created here, with this view model as its Qt parent.
    SvmPropViewModel(const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
                     const boost::shared_ptr<services::ISvmPropService>& service,
                     QObject* parent = nullptr);
    ~SvmPropViewModel() override;

signals:
    // Emitted on the service's worker thread; queued to the child.
    void OnVmStateListServiceStateChangedSignal(services::ISvmPropService::StateType state);

public slots:
    SvmPropVmListViewModel* GetVmList();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnUpdateDataImpl() override;
    void OnFinishActivityImpl() override;

private:
    QObject* GetVmListObject();
    void UpdateData();

    QPointer<SvmPropVmListViewModel> m_vmList;
    boost::shared_ptr<services::ISvmPropService> m_service;
};

// Registered under "SvmProperties": the page over the service of the
// creation parameters (services::SvmPropServiceCreationParameters), whose
// VM-list state it forwards for as long as the page lives. Parameters
// without a service are refused ("SvmProperties: the view model's service
// is missing").
class SvmPropViewModelFactory final : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override;
    static boost::shared_ptr<framework::ui::IViewModelFactory> Make();
};

} // namespace ui
