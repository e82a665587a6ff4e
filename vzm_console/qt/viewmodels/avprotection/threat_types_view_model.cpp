#include <qt/viewmodels/avprotection/threat_types_view_model.h>

#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/avprotection/detect_filter.h>

#include <pyx/contracts.h>

namespace ui {

using framework::ui::SetPropertyValue;
namespace fields = framework::ui::fields;

ThreatTypesViewModel::ThreatTypesViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
    const boost::shared_ptr<Profile>& profile, QObject* parent)
    : BaseViewModel(parameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile))
{
}

bool ThreatTypesViewModel::GetVirware()
{
    return m_virware;
}

void ThreatTypesViewModel::SetVirware(bool value)
{
    SetPropertyValue(m_virware, value, [&] { emit VirwareChanged(value); });
}

bool ThreatTypesViewModel::GetTrojware()
{
    return m_trojware;
}

void ThreatTypesViewModel::SetTrojware(bool value)
{
    SetPropertyValue(m_trojware, value, [&] { emit TrojwareChanged(value); });
}

bool ThreatTypesViewModel::GetMalware()
{
    return m_malware;
}

void ThreatTypesViewModel::SetMalware(bool value)
{
    SetPropertyValue(m_malware, value, [&] { emit MalwareChanged(value); });
}

bool ThreatTypesViewModel::GetAdware()
{
    return m_adware;
}

void ThreatTypesViewModel::SetAdware(bool value)
{
    SetPropertyValue(m_adware, value, [&] { emit AdwareChanged(value); });
}

bool ThreatTypesViewModel::GetDialers()
{
    return m_dialers;
}

void ThreatTypesViewModel::SetDialers(bool value)
{
    SetPropertyValue(m_dialers, value, [&] { emit DialersChanged(value); });
}

bool ThreatTypesViewModel::GetOther()
{
    return m_other;
}

void ThreatTypesViewModel::SetOther(bool value)
{
    SetPropertyValue(m_other, value, [&] { emit OtherChanged(value); });
}

bool ThreatTypesViewModel::GetTreatMultiplePackedAsMalware()
{
    return m_treatMultiplePackedAsMalware;
}

void ThreatTypesViewModel::SetTreatMultiplePackedAsMalware(bool value)
{
    SetPropertyValue(m_treatMultiplePackedAsMalware, value,
                     [&] { emit TreatMultiplePackedAsMalwareChanged(value); });
}

// The six kinds are bits of detectFilter; the bits 64 and 128, which no
// kind shows, stay as they are.
const framework::ui::FieldTable<ThreatTypesViewModel, vzm::profile_store::AvProtectionSettings>&
ThreatTypesViewModel::Fields()
{
    using Page = ThreatTypesViewModel;
    using Stored = vzm::profile_store::AvProtectionSettings;
    using Scan = vzm::profile_store::AvScanSettings;
    static const framework::ui::FieldTable<Page, Stored> table{
        fields::Flag(&Page::GetVirware, &Page::SetVirware, &Page::VirwareChanged,
                     detect_filter::kVirware, &Stored::scanSettings, &Scan::detectFilter),
        fields::Flag(&Page::GetTrojware, &Page::SetTrojware, &Page::TrojwareChanged,
                     detect_filter::kTrojware, &Stored::scanSettings, &Scan::detectFilter),
        fields::Flag(&Page::GetMalware, &Page::SetMalware, &Page::MalwareChanged,
                     detect_filter::kMalware, &Stored::scanSettings, &Scan::detectFilter),
        fields::Flag(&Page::GetAdware, &Page::SetAdware, &Page::AdwareChanged,
                     detect_filter::kAdware, &Stored::scanSettings, &Scan::detectFilter),
        fields::Flag(&Page::GetDialers, &Page::SetDialers, &Page::DialersChanged,
                     detect_filter::kDialers, &Stored::scanSettings, &Scan::detectFilter),
        fields::Flag(&Page::GetOther, &Page::SetOther, &Page::OtherChanged, detect_filter::kOther,
                     &Stored::scanSettings, &Scan::detectFilter),
        fields::Plain(&Page::GetTreatMultiplePackedAsMalware,
                      &Page::SetTreatMultiplePackedAsMalware,
                      &Page::TreatMultiplePackedAsMalwareChanged, &Stored::scanSettings,
                      &Scan::treatMultiplePackedAsMalware),
    };
    return table;
}

void ThreatTypesViewModel::OnInitDataImpl()
{
    Fields().Load(*this, *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get()));
}

void ThreatTypesViewModel::OnInitConnectionsImpl()
{
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
}

void ThreatTypesViewModel::OnSyncDataImpl()
{
    Fields().Store(*this, *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get()));
}

} // namespace ui
