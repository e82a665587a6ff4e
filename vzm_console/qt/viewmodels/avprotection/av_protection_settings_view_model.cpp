#include <qt/viewmodels/avprotection/av_protection_settings_view_model.h>

#include <qt/viewmodels/avprotection/detect_filter.h>

#include <framework/ui/base/qt_trace.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/profiles/profile_templates.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

#include <cstdint>

namespace ui {

using framework::ui::ConnectChecked;
using framework::ui::SetPropertyValue;
namespace mappers = framework::mappers;

AvProtectionSettingsViewModel::AvProtectionSettingsViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
    const boost::shared_ptr<Profile>& profile, QObject* parent)
    : BaseViewModel(parameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile))
{
}

AvScanLevelType::Type AvProtectionSettingsViewModel::GetScanLevel()
{
    return m_scanLevel;
}

void AvProtectionSettingsViewModel::SetScanLevel(AvScanLevelType::Type value)
{
    SetPropertyValue(m_scanLevel, value, [&] { emit ScanLevelChanged(value); });
}

bool AvProtectionSettingsViewModel::GetScanArchives()
{
    return m_scanArchives;
}

void AvProtectionSettingsViewModel::SetScanArchives(bool value)
{
    SetPropertyValue(m_scanArchives, value, [&] { emit ScanArchivesChanged(value); });
}

bool AvProtectionSettingsViewModel::GetTryDeleteContainer()
{
    return m_tryDeleteContainer;
}

void AvProtectionSettingsViewModel::SetTryDeleteContainer(bool value)
{
    SetPropertyValue(m_tryDeleteContainer, value, [&] { emit TryDeleteContainerChanged(value); });
}

bool AvProtectionSettingsViewModel::GetScanSfx()
{
    return m_scanSfx;
}

void AvProtectionSettingsViewModel::SetScanSfx(bool value)
{
    SetPropertyValue(m_scanSfx, value, [&] { emit ScanSfxChanged(value); });
}

bool AvProtectionSettingsViewModel::GetScanPacked()
{
    return m_scanPacked;
}

void AvProtectionSettingsViewModel::SetScanPacked(bool value)
{
    SetPropertyValue(m_scanPacked, value, [&] { emit ScanPackedChanged(value); });
}

bool AvProtectionSettingsViewModel::GetScanMailBases()
{
    return m_scanMailBases;
}

void AvProtectionSettingsViewModel::SetScanMailBases(bool value)
{
    SetPropertyValue(m_scanMailBases, value, [&] { emit ScanMailBasesChanged(value); });
}

bool AvProtectionSettingsViewModel::GetScanPlainMail()
{
    return m_scanPlainMail;
}

void AvProtectionSettingsViewModel::SetScanPlainMail(bool value)
{
    SetPropertyValue(m_scanPlainMail, value, [&] { emit ScanPlainMailChanged(value); });
}

bool AvProtectionSettingsViewModel::GetScanOLE()
{
    return m_scanOLE;
}

void AvProtectionSettingsViewModel::SetScanOLE(bool value)
{
    SetPropertyValue(m_scanOLE, value, [&] { emit ScanOLEChanged(value); });
}

bool AvProtectionSettingsViewModel::GetTreatMultiplePackedAsMalware()
{
    return m_treatMultiplePackedAsMalware;
}

void AvProtectionSettingsViewModel::SetTreatMultiplePackedAsMalware(bool value)
{
    SetPropertyValue(m_treatMultiplePackedAsMalware, value,
                     [&] { emit TreatMultiplePackedAsMalwareChanged(value); });
}

bool AvProtectionSettingsViewModel::GetEnablePackedObjectsSizeLimit()
{
    return m_enablePackedObjectsSizeLimit;
}

void AvProtectionSettingsViewModel::SetEnablePackedObjectsSizeLimit(bool value)
{
    SetPropertyValue(m_enablePackedObjectsSizeLimit, value,
                     [&] { emit EnablePackedObjectsSizeLimitChanged(value); });
}

int AvProtectionSettingsViewModel::GetPackedObjectsSizeLimit()
{
    return m_packedObjectsSizeLimit;
}

void AvProtectionSettingsViewModel::SetPackedObjectsSizeLimit(int value)
{
    SetPropertyValue(m_packedObjectsSizeLimit, value,
                     [&] { emit PackedObjectsSizeLimitChanged(value); });
}

bool AvProtectionSettingsViewModel::GetEnableHeuristic()
{
    return m_enableHeuristic;
}

void AvProtectionSettingsViewModel::SetEnableHeuristic(bool value)
{
    SetPropertyValue(m_enableHeuristic, value, [&] { emit EnableHeuristicChanged(value); });
}

HeuristicLevelType::Type AvProtectionSettingsViewModel::GetHeuristicLevel()
{
    return m_heuristicLevel;
}

void AvProtectionSettingsViewModel::SetHeuristicLevel(HeuristicLevelType::Type value)
{
    SetPropertyValue(m_heuristicLevel, value, [&] { emit HeuristicLevelChanged(value); });
}

bool AvProtectionSettingsViewModel::GetEnableObjectScanTimeLimit()
{
    return m_enableObjectScanTimeLimit;
}

void AvProtectionSettingsViewModel::SetEnableObjectScanTimeLimit(bool value)
{
    SetPropertyValue(m_enableObjectScanTimeLimit, value,
                     [&] { emit EnableObjectScanTimeLimitChanged(value); });
}

int AvProtectionSettingsViewModel::GetObjectScanTimeLimit()
{
    return m_objectScanTimeLimit;
}

void AvProtectionSettingsViewModel::SetObjectScanTimeLimit(int value)
{
    SetPropertyValue(m_objectScanTimeLimit, value, [&] { emit ObjectScanTimeLimitChanged(value); });
}

int AvProtectionSettingsViewModel::GetMaxRecursionDepth()
{
    return m_maxRecursionDepth;
}

void AvProtectionSettingsViewModel::SetMaxRecursionDepth(int value)
{
    SetPropertyValue(m_maxRecursionDepth, value, [&] { emit MaxRecursionDepthChanged(value); });
}

bool AvProtectionSettingsViewModel::GetStopProcessingOnFirstDetect()
{
    return m_stopProcessingOnFirstDetect;
}

void AvProtectionSettingsViewModel::SetStopProcessingOnFirstDetect(bool value)
{
    SetPropertyValue(m_stopProcessingOnFirstDetect, value,
                     [&] { emit StopProcessingOnFirstDetectChanged(value); });
}

int AvProtectionSettingsViewModel::GetDetectFilter()
{
    return m_detectFilter;
}

void AvProtectionSettingsViewModel::SetDetectFilter(int value)
{
    SetPropertyValue(m_detectFilter, value, [&] { emit DetectFilterChanged(); });
    if ((m_detectFilter & detect_filter::kAlwaysDetected) != detect_filter::kAlwaysDetected) {
        SetDetectFilter(value | detect_filter::kAlwaysDetected);
        emit DataIsChanged();
    }
}

void AvProtectionSettingsViewModel::EditThreatTypes()
{
    try {
        OnSyncData();
        const boost::shared_ptr<Profile> clone = framework::CloneProfile(m_profile);
        const auto parameters = framework::MakeCreationParameters(clone);
        parameters->SetProperty(QStringLiteral("IsReadOnly"), GetIsReadOnly());
        if (DoModalDialog(QStringLiteral("ThreatTypes"), parameters) !=
            framework::ui::DialogResult::Accepted)
            return;
        if (framework::UpdateProfile(clone, m_profile))
            Load();
    } catch (...) {
        framework::ui::detail::TraceCurrentError(
            "UI: AvProtectionSettingsViewModel: EditThreatTypes: failed: ");
    }
}

ActionForInfectedType::Type AvProtectionSettingsViewModel::GetActionForInfected()
{
    return m_actionForInfected;
}

void AvProtectionSettingsViewModel::SetActionForInfected(ActionForInfectedType::Type value)
{
    SetPropertyValue(m_actionForInfected, value, [&] { emit ActionForInfectedChanged(value); });
}

ActionForInfectedType::Type AvProtectionSettingsViewModel::GetActionForInfectedOffline()
{
    return m_actionForInfectedOffline;
}

void AvProtectionSettingsViewModel::SetActionForInfectedOffline(ActionForInfectedType::Type value)
{
    SetPropertyValue(m_actionForInfectedOffline, value,
                     [&] { emit ActionForInfectedOfflineChanged(value); });
}

bool AvProtectionSettingsViewModel::GetVirwareDetectFilter()
{
    return (m_detectFilter & detect_filter::kVirware) != 0;
}

bool AvProtectionSettingsViewModel::GetTrojwareDetectFilter()
{
    return (m_detectFilter & detect_filter::kTrojware) != 0;
}

bool AvProtectionSettingsViewModel::GetMalwareDetectFilter()
{
    return (m_detectFilter & detect_filter::kMalware) != 0;
}

bool AvProtectionSettingsViewModel::GetAdwareDetectFilter()
{
    return (m_detectFilter & detect_filter::kAdware) != 0;
}

bool AvProtectionSettingsViewModel::GetDialersDetectFilter()
{
    return (m_detectFilter & detect_filter::kDialers) != 0;
}

bool AvProtectionSettingsViewModel::GetOtherDetectFilter()
{
    return (m_detectFilter & detect_filter::kOther) != 0;
}

void AvProtectionSettingsViewModel::Load()
{
    const vzm::profile_store::AvProtectionSettings& stored =
        *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get());
    const vzm::profile_store::AvScanSettings& scan = stored.scanSettings;
    SetScanLevel(mappers::ToUiAvScanLevel(mappers::AvScanLevelValue::FromValue(stored.scanLevel)));
    SetScanArchives(scan.scanArchives);
    SetTryDeleteContainer(scan.tryDeleteContainer);
    SetScanSfx(scan.scanSfx);
    SetScanPacked(scan.scanPacked);
    SetScanMailBases(scan.scanMailBases);
    SetScanPlainMail(scan.scanPlainMail);
    SetScanOLE(scan.scanOLE);
    SetTreatMultiplePackedAsMalware(scan.treatMultiplePackedAsMalware);
    SetEnablePackedObjectsSizeLimit(scan.enablePackedObjectsSizeLimit);
    SetPackedObjectsSizeLimit(static_cast<int>(scan.packedObjectsSizeLimit));
    SetEnableHeuristic(scan.enableHeuristic);
    SetHeuristicLevel(
        mappers::ToUiHeuristicLevel(mappers::HeuristicLevelValue::FromValue(scan.heuristicLevel)));
    SetEnableObjectScanTimeLimit(scan.enableObjectScanTimeLimit);
    SetObjectScanTimeLimit(static_cast<int>(scan.objectScanTimeLimit));
    SetMaxRecursionDepth(static_cast<int>(scan.maxRecursionDepth));
    SetStopProcessingOnFirstDetect(scan.stopProcessingOnFirstDetect);
    SetDetectFilter(scan.detectFilter);
    SetActionForInfected(mappers::ToUiActionForInfected(
        mappers::ActionForInfectedValue::FromValue(stored.actions.forInfected)));
    SetActionForInfectedOffline(mappers::ToUiActionForInfected(
        mappers::ActionForInfectedValue::FromValue(stored.actions.forInfectedOffline)));
}

// The mapped fields go through the keeping conversions: a stored value the
// UI shows as the mapper's default stays as it is until another value is
// picked. nmrMode is not the page's and stays untouched.
void AvProtectionSettingsViewModel::Store()
{
    vzm::profile_store::AvProtectionSettings& stored =
        *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get());
    vzm::profile_store::AvScanSettings& scan = stored.scanSettings;
    stored.scanLevel = mappers::FromUiAvScanLevel(
                           m_scanLevel, mappers::AvScanLevelValue::FromValue(stored.scanLevel))
                           .value();
    scan.scanArchives = m_scanArchives;
    scan.tryDeleteContainer = m_tryDeleteContainer;
    scan.scanSfx = m_scanSfx;
    scan.scanPacked = m_scanPacked;
    scan.scanMailBases = m_scanMailBases;
    scan.scanPlainMail = m_scanPlainMail;
    scan.scanOLE = m_scanOLE;
    scan.treatMultiplePackedAsMalware = m_treatMultiplePackedAsMalware;
    scan.detectFilter = static_cast<uint8_t>(m_detectFilter & 0xFF);
    scan.enablePackedObjectsSizeLimit = m_enablePackedObjectsSizeLimit;
    scan.packedObjectsSizeLimit = static_cast<uint32_t>(m_packedObjectsSizeLimit);
    scan.enableObjectScanTimeLimit = m_enableObjectScanTimeLimit;
    scan.objectScanTimeLimit = static_cast<uint32_t>(m_objectScanTimeLimit);
    scan.enableHeuristic = m_enableHeuristic;
    scan.heuristicLevel =
        mappers::FromUiHeuristicLevel(m_heuristicLevel,
                                      mappers::HeuristicLevelValue::FromValue(scan.heuristicLevel))
            .value();
    scan.maxRecursionDepth = static_cast<uint32_t>(m_maxRecursionDepth);
    scan.stopProcessingOnFirstDetect = m_stopProcessingOnFirstDetect;
    stored.actions.forInfected =
        mappers::FromUiActionForInfected(
            m_actionForInfected,
            mappers::ActionForInfectedValue::FromValue(stored.actions.forInfected))
            .value();
    stored.actions.forInfectedOffline =
        mappers::FromUiActionForInfected(
            m_actionForInfectedOffline,
            mappers::ActionForInfectedValue::FromValue(stored.actions.forInfectedOffline))
            .value();
}

void AvProtectionSettingsViewModel::OnInitDataImpl()
{
    Load();
}

void AvProtectionSettingsViewModel::OnInitConnectionsImpl()
{
    for (const char* signal :
         {SIGNAL(ScanLevelChanged(AvScanLevelType::Type)),
          SIGNAL(ScanArchivesChanged(bool)),
          SIGNAL(TryDeleteContainerChanged(bool)),
          SIGNAL(ScanSfxChanged(bool)),
          SIGNAL(ScanPackedChanged(bool)),
          SIGNAL(ScanMailBasesChanged(bool)),
          SIGNAL(ScanPlainMailChanged(bool)),
          SIGNAL(ScanOLEChanged(bool)),
          SIGNAL(TreatMultiplePackedAsMalwareChanged(bool)),
          SIGNAL(EnablePackedObjectsSizeLimitChanged(bool)),
          SIGNAL(PackedObjectsSizeLimitChanged(int)),
          SIGNAL(EnableHeuristicChanged(bool)),
          SIGNAL(HeuristicLevelChanged(HeuristicLevelType::Type)),
          SIGNAL(EnableObjectScanTimeLimitChanged(bool)),
          SIGNAL(ObjectScanTimeLimitChanged(int)),
          SIGNAL(MaxRecursionDepthChanged(int)),
          SIGNAL(StopProcessingOnFirstDetectChanged(bool)),
          SIGNAL(DetectFilterChanged()),
          SIGNAL(ActionForInfectedChanged(ActionForInfectedType::Type)),
          SIGNAL(ActionForInfectedOfflineChanged(ActionForInfectedType::Type))})
        ConnectChecked(this, signal, this, SIGNAL(DataIsChanged()));
}

void AvProtectionSettingsViewModel::OnSyncDataImpl()
{
    Store();
}

void AvProtectionSettingsViewModel::OnUpdateDataImpl()
{
    Load();
}

} // namespace ui
