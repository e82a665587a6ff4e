#include <qt/viewmodels/avprotection/scan_area_view_model.h>

#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

namespace ui {

ScanAreaViewModel::ScanAreaViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
    const boost::shared_ptr<Profile>& profile, QObject* parent)
    : BaseViewModel(parameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile))
{
}

bool ScanAreaViewModel::GetNetworkDisks()
{
    return m_networkDisks;
}

void ScanAreaViewModel::SetNetworkDisks(bool value)
{
    framework::ui::SetPropertyValue(m_networkDisks, value,
                                    [&] { emit NetworkDisksChanged(value); });
}

void ScanAreaViewModel::Load()
{
    SetNetworkDisks(CONTRACT_INVARIANT_NOT_NULL(m_profile->Get())->networkDisks);
}

void ScanAreaViewModel::OnInitDataImpl()
{
    Load();
}

void ScanAreaViewModel::OnInitConnectionsImpl()
{
    framework::ui::ConnectChecked(this, SIGNAL(NetworkDisksChanged(bool)), this,
                                  SIGNAL(DataIsChanged()));
}

void ScanAreaViewModel::OnSyncDataImpl()
{
    CONTRACT_INVARIANT_NOT_NULL(m_profile->Get())->networkDisks = m_networkDisks;
}

void ScanAreaViewModel::OnUpdateDataImpl()
{
    Load();
}

} // namespace ui
