/*
 * Joins four settings view models into one page over a single policy profile. The constructor
 * hands the same profile to every child, so they load from and write to one policy. The life-cycle
 * overrides walk the list that Children() builds, which also fixes the order of loading and
 * writing back. Changes travel the other way: a child's DataIsChanged() is relayed as the page's
 * own.
 */
#include <qt/viewmodels/networkprotectionsettings/network_protection_settings_view_model.h>

#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

namespace ui {

// The page is the Qt parent of the four children and deletes them with itself; the QPointer
// members only watch them.
NetworkProtectionSettingsViewModel::NetworkProtectionSettingsViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<PolicyProfile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent),
      m_attackBlocker(new AttackBlockerSettingsViewModel(creationParameters, profile, this)),
      m_activityScanner(new ActivityScannerSettingsViewModel(creationParameters, profile, this)),
      m_networkFilter(new NetworkFilterSettingsViewModel(creationParameters, profile, this)),
      m_packetCapture(new NetworkPacketCaptureSettingsViewModel(creationParameters, profile, this)),
      m_profile(CONTRACT_REQUIRE_NOT_NULL(profile))
{
}

NetworkProtectionSettingsViewModel::~NetworkProtectionSettingsViewModel() = default;

framework::ui::BaseViewModel* NetworkProtectionSettingsViewModel::GetAttackBlockerSettings()
{
    return m_attackBlocker.data();
}

framework::ui::BaseViewModel* NetworkProtectionSettingsViewModel::GetActivityScannerSettings()
{
    return m_activityScanner.data();
}

framework::ui::BaseViewModel* NetworkProtectionSettingsViewModel::GetNetworkFilterSettings()
{
    return m_networkFilter.data();
}

framework::ui::BaseViewModel* NetworkProtectionSettingsViewModel::GetNetworkPacketCaptureSettings()
{
    return m_packetCapture.data();
}

// Built anew at each call. A child that has been destroyed breaks the invariant here, whereas the
// getters above answer null for it.
QList<framework::ui::BaseViewModel*> NetworkProtectionSettingsViewModel::Children() const
{
    return {CONTRACT_INVARIANT_NOT_NULL(m_attackBlocker.data()),
            CONTRACT_INVARIANT_NOT_NULL(m_activityScanner.data()),
            CONTRACT_INVARIANT_NOT_NULL(m_networkFilter.data()),
            CONTRACT_INVARIANT_NOT_NULL(m_packetCapture.data())};
}

void NetworkProtectionSettingsViewModel::OnInitDataImpl()
{
    for (framework::ui::BaseViewModel* child : Children())
        child->OnUpdateData();
}

void NetworkProtectionSettingsViewModel::OnUpdateDataImpl()
{
    for (framework::ui::BaseViewModel* child : Children())
        child->OnUpdateData();
}

void NetworkProtectionSettingsViewModel::OnInitConnectionsImpl()
{
    // Signal is connected to signal, so a child's change reaches the page's watchers without a
    // slot in between.
    for (framework::ui::BaseViewModel* child : Children())
        framework::ui::ConnectChecked(child, SIGNAL(DataIsChanged()), this,
                                      SIGNAL(DataIsChanged()));
}

void NetworkProtectionSettingsViewModel::OnSyncDataImpl()
{
    for (framework::ui::BaseViewModel* child : Children())
        child->OnSyncData();
}

} // namespace ui
