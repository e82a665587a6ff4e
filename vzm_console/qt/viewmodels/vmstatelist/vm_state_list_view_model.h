// The page that lists the cluster's virtual machines with their protection
// state. It keeps the last list its service delivered, shows it through the
// VM list model and the protection-state filter, takes a new list whenever
// the service completes a reading pass, opens the extended table in the
// modal window "VmStateListEx" over the same service, and exports the shown
// rows to a CSV or XML file.
//
// Threads: the view model, its model and filter live on the GUI thread. The
// service signals on its worker; the factory forwards that signal to
// OnVmStateListServiceStateChangedSignal, which reaches the page through a
// queued connection. The order of signals, slots and properties is a
// contract.
#pragma once

#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <services/vmlist/ivmstatelistservice.h>

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <boost/shared_ptr.hpp>

#include <vector>

class QAbstractItemModel;

namespace framework {
namespace ui {
class IViewModelFactory;
} // namespace ui
} // namespace framework

namespace ui {

class IVmListTreeModel;
class VmListTreeModel;

namespace vmlist_detail {
class VmProtectionStateFilter;
} // namespace vmlist_detail

class VmStateListViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* VmList READ GetVmListObject CONSTANT)
    Q_PROPERTY(bool VmListExportEnabled READ GetVmListExportEnabled WRITE SetVmListExportEnabled
                   NOTIFY VmListExportEnabledChanged)
    Q_PROPERTY(bool ExtentTableEnabled READ GetExtentTableEnabled WRITE SetExtentTableEnabled NOTIFY
                   ExtentTableEnabledChanged)
    Q_PROPERTY(ProtectionType::Type ProtectionType READ GetProtectionType WRITE SetProtectionType
                   NOTIFY ProtectionTypeChanged)

public:
    // `service` must not be empty (precondition "service"). The filter is
    // this view model's child and outlives the model, which is made over it
    // as a child too.
    VmStateListViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<services::IVmStateListService>& service, QObject* parent = nullptr);
    ~VmStateListViewModel() override;

    // The last list taken from the service, in the service's order.
    const services::VmStateList& GetVmStateList() const { return m_vmStateList; }
    // The filter behind the page's check boxes; null once it is gone.
    vmlist_detail::VmProtectionStateFilter* GetProtectionStateFilter() const;

signals:
    void VmListExportEnabledChanged();
    void ExtentTableEnabledChanged();
    void ProtectionTypeChanged();
    // Emitted by the factory's forwarding on the service's worker thread.
    void OnVmStateListServiceStateChangedSignal(services::IVmStateListService::StateType state);

public slots:
    // Takes the service's list when its last pass completed; otherwise (or
    // when the service refuses the list) keeps the rows.
    void UpdateDataFromServer();
    VmListTreeModel* GetVmList();
    const VmListTreeModel* GetVmList() const;
    void OnVmListSelectionChanged();
    // The user's refresh: asks the service for a new pass. Failures are
    // traced; the page keeps its rows.
    void UpdateVmList();
    // Writes the shown rows, in display order, to `filePath` (a name ending
    // in ".csv" in any case: CSV, else XML); answers the key of the
    // ResultCode ("Ok" for an empty path, which writes nothing).
    QString ExportVmList(QString filePath);
    void SetVmListExportEnabled(bool value);
    bool GetVmListExportEnabled();
    void SetExtentTableEnabled(bool value);
    bool GetExtentTableEnabled();
    void SetProtectionType(ProtectionType::Type value);
    ProtectionType::Type GetProtectionType();
    // The extended table over this page's service; a new pass follows when
    // it closes.
    void ShowExtendendVmListTable();
    void UpdateButtonsState();
    void UpdateVmListState();

protected slots:
    void OnVmStateListServiceStateChanged(services::IVmStateListService::StateType state);

public slots:
    // The service's state now, as the number of its StateType: a page that
    // opens after a pass ended (failed, or found no machine) hears of no
    // state signal, so its state line starts from this. After the slots
    // above, so that their places in the meta-object stay.
    int GetServiceState();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnUpdateDataImpl() override;
    void OnFinishActivityImpl() override;

private:
    QObject* GetVmListObject() const;
    IVmListTreeModel& List() const;
    void FillVmList();
    void RefreshVmList();
    void FollowServiceActivity();
    std::vector<services::VmStateListItem> ToVmStateList() const;
    const services::VmStateListItem& ToVmStateListItem(int itemIndex) const;
    ::ResultCode::Type ExportToFile(const QString& filePath,
                                    const std::vector<services::VmStateListItem>& records);

    // The model's face; the model is this view model's child.
    IVmListTreeModel* m_model = nullptr;
    QPointer<QAbstractItemModel> m_vmList;
    services::VmStateList m_vmStateList;
    boost::shared_ptr<services::IVmStateListService> m_vmStateListService;
    bool m_VmListExportEnabled = false;
    bool m_ExtentTableEnabled = false;
    ProtectionType::Type m_ProtectionType = ProtectionType::File;
    // This view model's child, made before the model and freed after it.
    QPointer<vmlist_detail::VmProtectionStateFilter> m_VmProtectionStateFilter;
};

// The factory registered under "VmStateList": the view model over the
// service of the creation parameters, with the service's state signal
// forwarded for as long as the view model lives. Parameters without a
// service are refused before anything is made.
boost::shared_ptr<framework::ui::IViewModelFactory> MakeVmStateListViewModelFactory();

} // namespace ui
