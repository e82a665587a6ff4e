#include <qt/viewmodels/networkprotectionsettings/settings/network_packet_capture_settings_view_model.h>

#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

namespace ui {

NetworkPacketCaptureSettingsViewModel::NetworkPacketCaptureSettingsViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<PolicyProfile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile))
{
}

NetworkPacketCaptureSettingsViewModel::~NetworkPacketCaptureSettingsViewModel() = default;

bool NetworkPacketCaptureSettingsViewModel::GetEnabled()
{
    return m_enabled;
}

void NetworkPacketCaptureSettingsViewModel::SetEnabled(bool value)
{
    framework::ui::SetPropertyValue(m_enabled, value, [this] { emit EnabledChanged(); });
}

const framework::ui::FieldTable<NetworkPacketCaptureSettingsViewModel, vzm::VzmPolicy>&
NetworkPacketCaptureSettingsViewModel::Fields()
{
    using Page = NetworkPacketCaptureSettingsViewModel;
    static const framework::ui::FieldTable<Page, vzm::VzmPolicy> table{
        framework::ui::fields::Plain(
            &Page::GetEnabled, &Page::SetEnabled, &Page::EnabledChanged,
            &vzm::VzmPolicy::netPacketCaptureSettings,
            &vzm::network_protection::NetworkPacketCaptureSettings::enabled),
    };
    return table;
}

vzm::VzmPolicy& NetworkPacketCaptureSettingsViewModel::Policy() const
{
    return *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get());
}

void NetworkPacketCaptureSettingsViewModel::OnInitDataImpl()
{
    Fields().Load(*this, Policy());
}

void NetworkPacketCaptureSettingsViewModel::OnUpdateDataImpl()
{
    Fields().Load(*this, Policy());
}

void NetworkPacketCaptureSettingsViewModel::OnInitConnectionsImpl()
{
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
}

void NetworkPacketCaptureSettingsViewModel::OnSyncDataImpl()
{
    Fields().Store(*this, Policy());
}

} // namespace ui
