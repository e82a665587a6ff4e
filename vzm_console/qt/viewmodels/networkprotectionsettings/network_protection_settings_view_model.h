// The network protection settings of a group policy, the view model of the
// windows "NetworkIpsIdsGeneralSettings", "PolicyOtherSettings",
// "NetworkExcludeListSettings" and "NetworkProtectionScanActivitiesSettings":
// a container of four child view models, one per block of settings (attack
// blocker, activity scanner, network filter, packet capture), which the
// forms bind through its four properties. It forwards load, reload and
// write back to them and reports their changes as its own. GUI thread only.
//
// The order of signals, slots and properties is a contract.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <qt/viewmodels/networkprotectionsettings/settings/activity_scanner_settings_view_model.h>
#include <qt/viewmodels/networkprotectionsettings/settings/attack_blocker_settings_view_model.h>
#include <qt/viewmodels/networkprotectionsettings/settings/network_filter_settings_view_model.h>
#include <qt/viewmodels/networkprotectionsettings/settings/network_packet_capture_settings_view_model.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <boost/shared_ptr.hpp>

namespace ui {

class NetworkProtectionSettingsViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* AttackBlockerSettings READ GetAttackBlockerSettings CONSTANT)
    Q_PROPERTY(QObject* ActivityScannerSettings READ GetActivityScannerSettings CONSTANT)
    Q_PROPERTY(QObject* NetworkFilterSettings READ GetNetworkFilterSettings CONSTANT)
    Q_PROPERTY(QObject* NetworkPacketCaptureSettings READ GetNetworkPacketCaptureSettings CONSTANT)

public:
    using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;

    // `profile` must not be empty: each child refuses an empty one
    // (precondition "profile").
    NetworkProtectionSettingsViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<PolicyProfile>& profile, QObject* parent);
    ~NetworkProtectionSettingsViewModel() override;

public slots:
    framework::ui::BaseViewModel* GetAttackBlockerSettings();
    framework::ui::BaseViewModel* GetActivityScannerSettings();
    framework::ui::BaseViewModel* GetNetworkFilterSettings();
    framework::ui::BaseViewModel* GetNetworkPacketCaptureSettings();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    // The four children in the order they load and write back: attack
    // blocker, activity scanner, network filter, packet capture.
    QList<framework::ui::BaseViewModel*> Children() const;

    QPointer<AttackBlockerSettingsViewModel> m_attackBlocker;
    QPointer<ActivityScannerSettingsViewModel> m_activityScanner;
    QPointer<NetworkFilterSettingsViewModel> m_networkFilter;
    QPointer<NetworkPacketCaptureSettingsViewModel> m_packetCapture;
    const boost::shared_ptr<PolicyProfile> m_profile;
};

// Registered under "NetworkProtectionSettings": the view model over the
// creation parameters' profile as CProfile<VzmPolicy>, without parent.
using NetworkProtectionSettingsViewModelFactory =
    factory_kit::ProfileViewModelFactory<NetworkProtectionSettingsViewModel, vzm::VzmPolicy>;

} // namespace ui
