#include <qt/viewmodels/avprotection/threat_types_view_model.h>

#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/avprotection/detect_filter.h>

#include <pyx/contracts.h>

#include <cstdint>

namespace ui {

using framework::ui::ConnectChecked;
using framework::ui::SetPropertyValue;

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

void ThreatTypesViewModel::OnInitDataImpl()
{
    const vzm::profile_store::AvScanSettings& settings =
        CONTRACT_INVARIANT_NOT_NULL(m_profile->Get())->scanSettings;
    const uint8_t filter = settings.detectFilter;
    SetVirware((filter & detect_filter::kVirware) != 0);
    SetTrojware((filter & detect_filter::kTrojware) != 0);
    SetMalware((filter & detect_filter::kMalware) != 0);
    SetAdware((filter & detect_filter::kAdware) != 0);
    SetDialers((filter & detect_filter::kDialers) != 0);
    SetOther((filter & detect_filter::kOther) != 0);
    SetTreatMultiplePackedAsMalware(settings.treatMultiplePackedAsMalware);
}

void ThreatTypesViewModel::OnInitConnectionsImpl()
{
    for (const char* signal :
         {SIGNAL(VirwareChanged(bool)), SIGNAL(TrojwareChanged(bool)), SIGNAL(MalwareChanged(bool)),
          SIGNAL(AdwareChanged(bool)), SIGNAL(DialersChanged(bool)), SIGNAL(OtherChanged(bool)),
          SIGNAL(TreatMultiplePackedAsMalwareChanged(bool))})
        ConnectChecked(this, signal, this, SIGNAL(DataIsChanged()));
}

void ThreatTypesViewModel::OnSyncDataImpl()
{
    vzm::profile_store::AvScanSettings& settings =
        CONTRACT_INVARIANT_NOT_NULL(m_profile->Get())->scanSettings;
    settings.detectFilter = static_cast<uint8_t>(
        (m_other ? detect_filter::kOther : 0) | (m_dialers ? detect_filter::kDialers : 0) |
        (m_adware ? detect_filter::kAdware : 0) | (m_malware ? detect_filter::kMalware : 0) |
        (m_trojware ? detect_filter::kTrojware : 0) | (m_virware ? detect_filter::kVirware : 0) |
        (settings.detectFilter & detect_filter::kUnnamed));
    settings.treatMultiplePackedAsMalware = m_treatMultiplePackedAsMalware;
}

} // namespace ui
