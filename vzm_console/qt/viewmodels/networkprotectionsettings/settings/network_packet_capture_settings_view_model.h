// Whether a group policy captures network packets. A child of the network
// protection page, without a lock of its own. GUI thread only.
//
// The order of signals, slots and properties is a contract.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/viewmodel/field_table.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <QtCore/QObject>

#include <boost/shared_ptr.hpp>

namespace ui {

class NetworkPacketCaptureSettingsViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ GetEnabled WRITE SetEnabled NOTIFY EnabledChanged)

public:
    using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;

    // `profile` must not be empty (precondition "profile").
    NetworkPacketCaptureSettingsViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<PolicyProfile>& profile, QObject* parent);
    ~NetworkPacketCaptureSettingsViewModel() override;

signals:
    void EnabledChanged();

public slots:
    bool GetEnabled();
    void SetEnabled(bool value);

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    static const framework::ui::FieldTable<NetworkPacketCaptureSettingsViewModel, vzm::VzmPolicy>&
    Fields();
    vzm::VzmPolicy& Policy() const;

    bool m_enabled = false;
    const boost::shared_ptr<PolicyProfile> m_profile;
};

} // namespace ui
