// The addresses one SVM blocks, as its blocked-IP page shows them: the list
// the SVM properties service fetched last, in the page's own item model
// (which sorts, filters and shows at most 100 rows), the requests for a
// fresh list and for unblocking the selected addresses, and whether
// unblocking is possible now. GUI thread only; the service's states arrive
// through the page's queued signal.
//
// The child of the "SvmProperties_BlockedIp" page view model. The order of
// signals, slots and properties is a contract.
#pragma once

#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <services/svm_prop/isvmpropservice.h>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <boost/shared_ptr.hpp>

QT_BEGIN_NAMESPACE
class QAbstractItemModel;
QT_END_NAMESPACE

namespace ui {

class ISvmPropBlockedIpListTreeModel;
class SvmPropBlockedIpListTreeModel;

class SvmPropBlockedIpListViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* BlockedIpList READ GetBlockedIpListObject CONSTANT)
    Q_PROPERTY(
        ResultCode::Type ModelState READ GetModelState WRITE SetModelState NOTIFY ModelStateChanged)
    Q_PROPERTY(bool IsUnblockIpListSelectedItemsEnabled READ GetIsUnblockIpListSelectedItemsEnabled
                   NOTIFY IsUnblockIpListSelectedItemsEnabledChanged)

public:
    // The window of the warning shown when an unblock cannot start because
    // another request of the SVM's blocked list still runs.
    static const char kUnblockBusyWindow[];

    // `service` must not be empty (precondition "service").
    SvmPropBlockedIpListViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<services::ISvmPropService>& service, QObject* parent = nullptr);
    ~SvmPropBlockedIpListViewModel() override;

    // The item model through its QtCore face.
    ISvmPropBlockedIpListTreeModel& Model() const;

signals:
    void OnBlockedIpListServiceStateChangedSignal(services::ISvmPropService::StateType state);
    void ModelStateChanged();
    void IsUnblockIpListSelectedItemsEnabledChanged();

public slots:
    // Reloads the service's stored list into the item model; failures are
    // traced.
    void UpdateDataFromServer();
    SvmPropBlockedIpListTreeModel* GetBlockedIpList();
    const SvmPropBlockedIpListTreeModel* GetBlockedIpList() const;
    // The administrator's request for a fresh list; a refusal is traced.
    void UpdateBlockedIpList();
    // The administrator's request to unblock the selected addresses. While
    // another request of the blocked list runs the service does not take
    // it: the administrator is told, and the selection stays.
    void UnblockIpListSelectedItems();
    ResultCode::Type GetModelState();
    // Not read-only, ModelState Ok, no request running, a row selected.
    bool GetIsUnblockIpListSelectedItemsEnabled();
    // Ok, NotSupported and Fail are stored as they are, anything else as
    // Fail.
    void SetModelState(ResultCode::Type value);

protected slots:
    void OnBlockedIpListServiceStateChanged(services::ISvmPropService::StateType state);
    void UpdateModelState(services::ISvmPropService::StateType state);

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnUpdateDataImpl() override;
    void OnFinishActivityImpl() override;

private:
    QObject* GetBlockedIpListObject();
    void RequestBlockedIpList();
    void RequestUnblockSelectedItems();
    void UpdateData();
    // The reload, its failure traced: false when it failed.
    bool TryReloadFromServer();
    void ReloadFromServer();

    // The item model, a child of this view model; the guard reads null once
    // it is destroyed.
    ISvmPropBlockedIpListTreeModel* m_blockedIpList = nullptr;
    QPointer<QAbstractItemModel> m_blockedIpListObject;
    boost::shared_ptr<services::ISvmPropService> m_service;
    ResultCode::Type m_modelState = ResultCode::Ok;
};

} // namespace ui
