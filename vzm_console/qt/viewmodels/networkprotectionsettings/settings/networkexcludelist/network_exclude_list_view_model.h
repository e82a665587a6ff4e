// The network filter's exclusion list of a group policy as an editable
// list: one row per exclusion with its address mask as text ("address
// [novlan | vlan <tag> | vlan *]"), its action and its comment. Every row's
// address is checked with the network address parser; the list is written
// only when every row holds a valid mask. A child of the network filter's
// view model, over the same policy; rows are edited in place. GUI thread
// only.
//
// The order of signals, slots and properties is a contract.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/viewmodels/networkprotectionsettings/settings/checked_rows.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <QtCore/QModelIndex>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <boost/shared_ptr.hpp>

#include <optional>

namespace ui {

class NetworkExcludeListViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* AddressList READ GetAddressListObject CONSTANT)
    Q_PROPERTY(
        ResultCode::Type ModelState READ GetModelState WRITE SetModelState NOTIFY ModelStateChanged)
    Q_PROPERTY(int Count READ GetCount CONSTANT)

public:
    using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;
    using Exclusions = pyx::types::vector_t<vzm::network_protection::NetworkFilterExcludeItem>;

    // `profile` must not be empty (precondition "profile").
    NetworkExcludeListViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<PolicyProfile>& profile, QObject* parent);
    ~NetworkExcludeListViewModel() override;

signals:
    void ModelStateChanged();

public slots:
    framework::ui::TreeModelBase* GetAddressList();
    ResultCode::Type GetModelState();
    // The entries of the policy's list at the time of the call, not the
    // rows shown.
    int GetCount();
    void SetModelState(ResultCode::Type value);
    void OnSelectionChanged();
    void AddItem();
    void EditItem();
    void RemoveItem();
    void UpdateModelState();
    void UpdateDataValidity();
    void OnTreeDataChanged(QModelIndex index);

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    // Writes the exclusions of the rows shown. A row without a valid mask
    // refuses the write as a failed validation does (the page stays
    // modified and invalid, the first bad row current) and throws, so that
    // the page is not taken as synchronised.
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    QObject* GetAddressListObject();
    Exclusions& PolicyExclusions() const;
    void FillList();
    QObject* CreateAddressListData();
    void UpdateAddressListData(QObject* data, const QString& address, const QString& comment,
                               NetworkFilterExcludeAction::Type action,
                               ResultCode::Type status) const;
    // The check of one row: its status set, and on Ok the exclusion it
    // describes.
    ResultCode::Type CheckRow(QObject* data,
                              vzm::network_protection::NetworkFilterExcludeItem* item) const;
    // Checks every row and answers the indexes of the failing ones;
    // `items` receives the rows' exclusions only when there are none.
    QModelIndexList Collect(Exclusions& items) const;

    const boost::shared_ptr<PolicyProfile> m_profile;
    // The list model; its commands trace it as m_AddressList.
    detail::CheckedRows m_rows;
    ResultCode::Type m_modelState = ResultCode::Ok;
    // What the last successful validation collected, and the list's change
    // count then: the write back takes it while the list is unchanged
    // since, and collects the rows shown otherwise.
    Exclusions m_collected;
    std::optional<quint64> m_collectedAt;
};

} // namespace ui
