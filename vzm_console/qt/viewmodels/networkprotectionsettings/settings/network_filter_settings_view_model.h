// The network filter of a group policy: how long a blocked source stays
// blocked, the locks of its two parts, and its exclusion list as a child
// view model, which the window "NetworkExcludeListSettings" also edits as a
// dialog over a copy of the policy. A child of the network protection page.
// GUI thread only; the dialog runs a nested event loop inside its slot.
//
// The order of signals, slots and properties is a contract.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/lockfield/qlockfielddata.h>
#include <qt/common/viewmodel/field_table.h>
#include <qt/viewmodels/networkprotectionsettings/settings/networkexcludelist/network_exclude_list_view_model.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <boost/shared_ptr.hpp>

namespace ui {

class NetworkFilterSettingsViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    // Seconds, the whole unsigned 32-bit range of the stored field.
    Q_PROPERTY(
        uint BlockTimeout READ GetBlockTimeout WRITE SetBlockTimeout NOTIFY BlockTimeoutChanged)
    Q_PROPERTY(QObject* ExcludeSettingsList READ GetExcludeSettingsList CONSTANT)
    Q_PROPERTY(
        QObject* NetworkFilterBlockerSettingsLock READ GetNetworkFilterBlockerSettingsLock CONSTANT)
    Q_PROPERTY(
        QObject* NetworkFilterExcludeSettingsLock READ GetNetworkFilterExcludeSettingsLock CONSTANT)

public:
    using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;

    // `profile` must not be empty (precondition "profile").
    NetworkFilterSettingsViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<PolicyProfile>& profile, QObject* parent);
    ~NetworkFilterSettingsViewModel() override;

signals:
    void BlockTimeoutChanged();

public slots:
    uint GetBlockTimeout();
    void SetBlockTimeout(uint value);
    NetworkExcludeListViewModel* GetExcludeSettingsList();
    // Edits the exclusion list in the window "NetworkExcludeListSettings"
    // over a copy of the policy (read-only on a read-only page); an accepted
    // window that changed the list hands it back. Rows of the page's list
    // that cannot be written keep the window closed. Failures are traced.
    void OnExcludeSettingsListSettings();
    QLockFieldData* GetNetworkFilterBlockerSettingsLock();
    QLockFieldData* GetNetworkFilterExcludeSettingsLock();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    static const framework::ui::FieldTable<NetworkFilterSettingsViewModel, vzm::VzmPolicy>&
    Fields();
    vzm::VzmPolicy& Policy() const;
    NetworkExcludeListViewModel& ExcludeList() const;
    void Load();

    const boost::shared_ptr<PolicyProfile> m_profile;
    uint m_blockTimeout = 0;
    QPointer<NetworkExcludeListViewModel> m_ExcludeSettingsList;
    framework::ui::FieldLocks m_locks;
};

} // namespace ui
