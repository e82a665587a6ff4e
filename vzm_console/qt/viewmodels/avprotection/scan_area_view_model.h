// The scan area of a protection profile: whether network disks are
// scanned. A child of the profile settings page over its own profile of the
// ScanArea member, or the view model of a window that names "ScanArea".
// GUI thread only.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/viewmodel/field_table.h>
#include <qt/common/viewmodel/view_model_registrations.h>

#include <profile_store_schema/structures.h>

#include <boost/shared_ptr.hpp>

namespace ui {

class ScanAreaViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(
        bool NetworkDisks READ GetNetworkDisks WRITE SetNetworkDisks NOTIFY NetworkDisksChanged)

public:
    using Profile = framework::CProfile<vzm::profile_store::ScanArea>;

    // `profile` must not be empty (precondition "profile").
    ScanAreaViewModel(const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
                      const boost::shared_ptr<Profile>& profile, QObject* parent);

signals:
    void NetworkDisksChanged(bool);

public slots:
    bool GetNetworkDisks();
    void SetNetworkDisks(bool value);

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    // Reloads from the profile, so that a page that replaced the structure
    // (a reload of its settings) does not get the old value written back
    // by the next sync.
    void OnUpdateDataImpl() override;

private:
    static const framework::ui::FieldTable<ScanAreaViewModel, vzm::profile_store::ScanArea>&
    Fields();
    void Load();

    boost::shared_ptr<Profile> m_profile;
    bool m_networkDisks = false;
};

// Registered under "ScanArea".
using ScanAreaViewModelFactory =
    factory_kit::ProfileViewModelFactory<ScanAreaViewModel, vzm::profile_store::ScanArea>;

} // namespace ui
