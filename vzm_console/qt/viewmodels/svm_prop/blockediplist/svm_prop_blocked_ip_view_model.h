// The blocked-IP page of one security VM (SVM), view-model id
// "SvmProperties_BlockedIp": the addresses the SVM blocks, as its child list
// view model shows them. The page holds no list of its own; it hands the
// states of the service's blocked-list and unblock jobs from the service's
// worker thread to its child on the GUI thread. GUI thread only, apart from
// the emission of OnBlockedIpListServiceStateChangedSignal.
//
// The order of signals, slots and properties is a contract.
#pragma once

#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/iview_model_registry.h>
#include <qt/viewmodels/svm_prop/blockediplist/svm_prop_blocked_ip_list_view_model.h>
#include <services/svm_prop/isvmpropservice.h>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <boost/shared_ptr.hpp>

namespace ui {

class SvmPropBlockedIpViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* BlockedIpList READ GetBlockedIpListObject CONSTANT)

public:
    // `service` must not be empty (precondition "service"). The child list
    // view model is created here, with this view model as its Qt parent.
    SvmPropBlockedIpViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<services::ISvmPropService>& service, QObject* parent = nullptr);
    ~SvmPropBlockedIpViewModel() override;

signals:
    // Emitted on the service's worker thread; queued to the child.
    void OnBlockedIpListServiceStateChangedSignal(services::ISvmPropService::StateType state);

public slots:
    SvmPropBlockedIpListViewModel* GetBlockedIpList();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnUpdateDataImpl() override;
    void OnFinishActivityImpl() override;

private:
    QObject* GetBlockedIpListObject();
    void UpdateData();

    QPointer<SvmPropBlockedIpListViewModel> m_blockedIpList;
    boost::shared_ptr<services::ISvmPropService> m_service;
};

// Registered under "SvmProperties_BlockedIp": the page over the service of
// the creation parameters, whose blocked-list and unblock states it
// forwards, in that order, for as long as the page lives. Parameters
// without a service are refused ("SvmProperties_BlockedIp: the view
// model's service is missing").
class SvmPropBlockedIpViewModelFactory final : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override;
    static boost::shared_ptr<framework::ui::IViewModelFactory> Make();
};

} // namespace ui
