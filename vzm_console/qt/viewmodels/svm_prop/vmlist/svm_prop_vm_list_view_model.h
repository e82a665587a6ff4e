// The virtual machines that one SVM serves, as its properties page shows
// them: the list the SVM properties service fetched last, as a flat list
// model whose rows are plain objects with one dynamic property per field
// ("name", "path", "vmId", "ip", "os", "tenantId", "tenantName",
// "platform"). A new list is merged into the rows: machines that stay keep
// their rows, refilled in place; only those that come or go are inserted or
// removed. GUI thread only; the service's states arrive through the page's
// queued signal.
//
// The child of the "SvmProperties" page view model. The order of signals,
// slots and properties is a contract.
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

namespace framework {
namespace ui {
class ITreeModel;
class TreeModelBase;
} // namespace ui
} // namespace framework

namespace ui {

class SvmPropVmListViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* VmList READ GetVmListObject CONSTANT)
    Q_PROPERTY(
        ResultCode::Type ModelState READ GetModelState WRITE SetModelState NOTIFY ModelStateChanged)

public:
    using Item = services::SvmPropVmStateListItem;
    using Items = pyx::types::vector_t<Item>;

    // `service` must not be empty (precondition "service").
    SvmPropVmListViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<services::ISvmPropService>& service, QObject* parent = nullptr);
    ~SvmPropVmListViewModel() override;

    // Sets the row properties of `item` on `node`; `index` is not used. A
    // null node is a broken precondition ("data").
    void UpdateVmData(QObject* node, int index, const Item& item);
    // A new row object of `item`, owned by this view model.
    QObject* CreateVmNode(int index, const Item& item);
    // The list the rows show, row for row.
    const Items& GetVmItems() const { return m_vmItems; }

signals:
    void OnVmStateListServiceStateChangedSignal(services::ISvmPropService::StateType state);
    void ModelStateChanged();

public slots:
    // Merges the service's current list into the rows; failures are traced.
    void UpdateDataFromServer();
    framework::ui::TreeModelBase* GetVmList();
    const framework::ui::TreeModelBase* GetVmList() const;
    // The administrator's request for a fresh list; a refusal is traced.
    void UpdateVmList();
    ResultCode::Type GetModelState();
    // Ok, Fail and NotFound are stored as they are, anything else as Fail.
    void SetModelState(ResultCode::Type value);

protected slots:
    void OnVmStateListServiceStateChanged(services::ISvmPropService::StateType state);
    void UpdateModelState(services::ISvmPropService::StateType state);

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnUpdateDataImpl() override;
    void OnFinishActivityImpl() override;

private:
    QObject* GetVmListObject();
    framework::ui::ITreeModel& Tree() const;
    // Throws pyx::CheckResultFailedException for a refused query.
    void RequestVmList();
    void UpdateData();
    // The merge, its failure traced: false when it failed.
    bool TryMergeFromServer();
    // The merge; throws what fails. After a failure the rows are built
    // anew from the new list, so that they stay equal to m_vmItems.
    void MergeFromServer();
    void MergeRows(const Items& fresh);
    // Installs a new root with a row for every item that can be shown; the
    // items shown, in order.
    Items FillVmList(const Items& items);

    // The list model, a child of this view model; the guard reads null once
    // it is destroyed.
    framework::ui::ITreeModel* m_vmList = nullptr;
    QPointer<QAbstractItemModel> m_vmListObject;
    Items m_vmItems;
    boost::shared_ptr<services::ISvmPropService> m_service;
    ResultCode::Type m_modelState = ResultCode::Ok;
};

} // namespace ui
