/*
 * Shows one flag of a scan area profile as a page property and writes edits back. The flag is
 * loaded into a member on init and update, changed through the setter and stored on sync, all by
 * way of a one-entry field table.
 */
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

const framework::ui::FieldTable<ScanAreaViewModel, vzm::profile_store::ScanArea>&
ScanAreaViewModel::Fields()
{
    using Page = ScanAreaViewModel;
    using Stored = vzm::profile_store::ScanArea;
    // Shared by all pages; a further property needs an entry here to be loaded, stored and
    // reported as changed.
    static const framework::ui::FieldTable<Page, Stored> table{
        framework::ui::fields::Plain(&Page::GetNetworkDisks, &Page::SetNetworkDisks,
                                     &Page::NetworkDisksChanged, &Stored::networkDisks),
    };
    return table;
}

void ScanAreaViewModel::Load()
{
    Fields().Load(*this, *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get()));
}

void ScanAreaViewModel::OnInitDataImpl()
{
    Load();
}

void ScanAreaViewModel::OnInitConnectionsImpl()
{
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
}

// Changes the structure held by the profile in place, so fields without a table entry keep their
// values.
void ScanAreaViewModel::OnSyncDataImpl()
{
    Fields().Store(*this, *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get()));
}

void ScanAreaViewModel::OnUpdateDataImpl()
{
    Load();
}

} // namespace ui
