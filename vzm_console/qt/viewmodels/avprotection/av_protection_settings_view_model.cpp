/*
 * Moves anti-malware scan settings between a shared profile and the Qt properties of a page. One
 * static field table pairs each editable property with its place in the stored structure; loading,
 * storing and connecting the change signals all go through that table. Data passes from the
 * profile into the members on init and update, is edited through the setters, and returns on sync.
 * The detect filter has extra rules: its setter adds two obligatory bits, six read-only flags are
 * computed from it, and a modal dialog works on a clone of the profile.
 */
#include <qt/viewmodels/avprotection/av_protection_settings_view_model.h>

#include <qt/viewmodels/avprotection/detect_filter.h>

#include <framework/ui/base/qt_trace.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/profiles/profile_templates.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

#include <cstdint>

namespace ui {

using framework::ui::GuardSlot;
using framework::ui::SetPropertyValue;
using framework::ui::Untagged;
namespace fields = framework::ui::fields;
namespace mappers = framework::mappers;

// Keeps the shared profile and reads nothing from it yet; until the first load the members hold
// the defaults given in the header.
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

// Pattern of the setters below: SetPropertyValue gets the member, the new value and a callback
// that emits the change signal. Fields() names the same signal for the property, which is how an
// edit comes to mark the page as changed.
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

// Sets the switch only. The number in m_packedObjectsSizeLimit stays as it is, so turning the
// limit off and on again brings back the same size.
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

// Example: 4 (Malware alone) is stored first; 4 & 3 is 0, not 3, so the method calls itself with 4
// | 3 = 7. That call finds both bits set and goes no deeper. A value such as 7 or 0xC3 passes the
// test at once and is kept as given.
void AvProtectionSettingsViewModel::SetDetectFilter(int value)
{
    SetPropertyValue(m_detectFilter, value, [&] { emit DetectFilterChanged(); });
    // Compared with the whole mask, not with 0, because one of the two bits is not enough: 1 & 3
    // is 1, so filter 1 becomes 3.
    if ((m_detectFilter & detect_filter::kAlwaysDetected) != detect_filter::kAlwaysDetected) {
        SetDetectFilter(value | detect_filter::kAlwaysDetected);
        // Emitted after the nested call, so receivers find the completed filter, and emitted
        // directly, so the page reports the correction even while the connections of
        // OnInitConnectionsImpl are not made yet.
        emit DataIsChanged();
    }
}

void AvProtectionSettingsViewModel::EditThreatTypes()
{
    // The steps run inside GuardSlot, so that a failure in one of them, the sync included, skips
    // the rest and does not leave the slot as an exception.
    GuardSlot(Untagged("UI: AvProtectionSettingsViewModel: EditThreatTypes: failed: "), [&] {
        // Puts the edits made on the page into m_profile before it is cloned. Without this the
        // dialog would start from older values, and the Load below would overwrite those edits on
        // the page.
        OnSyncData();
        // The dialog works on the clone, so cancelling it needs no undo: m_profile has not been
        // touched by it.
        const boost::shared_ptr<Profile> clone = framework::CloneProfile(m_profile);
        const auto parameters = framework::MakeCreationParameters(clone);
        parameters->SetProperty(QStringLiteral("IsReadOnly"), GetIsReadOnly());
        // Every result but Accepted ends here, Failed included; the return leaves only the lambda,
        // and its hold on the clone goes with it.
        if (DoModalDialog(QStringLiteral("ThreatTypes"), parameters) !=
            framework::ui::DialogResult::Accepted)
            return;
        // A true result means that m_profile has changed. The members are then stale and have to
        // be read again, or the next sync would write the old values over those from the dialog.
        if (framework::UpdateProfile(clone, m_profile))
            Load();
    });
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

// The offline action has a member and a stored field of its own; it shares only the mapper with
// ActionForInfected, and setting one does not change the other.
void AvProtectionSettingsViewModel::SetActionForInfectedOffline(ActionForInfectedType::Type value)
{
    SetPropertyValue(m_actionForInfectedOffline, value,
                     [&] { emit ActionForInfectedOfflineChanged(value); });
}

// Has no member of its own: like the five getters below, it tests one bit of m_detectFilter at
// each call. Filter 7 is 1 + 2 + 4, so Virware, Trojware and Malware give true and the other three
// false.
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

// The mapped fields go through the keeping conversions: a stored value the
// UI shows as the mapper's default stays as it is until another value is
// picked. nmrMode is not the page's and stays untouched.
const framework::ui::FieldTable<AvProtectionSettingsViewModel,
                                vzm::profile_store::AvProtectionSettings>&
AvProtectionSettingsViewModel::Fields()
{
    using Page = AvProtectionSettingsViewModel;
    using Stored = vzm::profile_store::AvProtectionSettings;
    using Scan = vzm::profile_store::AvScanSettings;
    using Actions = vzm::profile_store::AvProtectionActions;
    // Built once, at the first call, and shared by all pages: its entries name members and mappers
    // but hold no page's data, which is why Load, Connect and Store are given the page. A new
    // editable property needs an entry here, otherwise it is neither loaded nor stored and does
    // not mark the page as changed.
    static const framework::ui::FieldTable<Page, Stored> table{
        fields::Mapped(&Page::GetScanLevel, &Page::SetScanLevel, &Page::ScanLevelChanged,
                       mappers::AvScanLevelMapper(), &Stored::scanLevel),
        fields::Plain(&Page::GetScanArchives, &Page::SetScanArchives, &Page::ScanArchivesChanged,
                      &Stored::scanSettings, &Scan::scanArchives),
        fields::Plain(&Page::GetTryDeleteContainer, &Page::SetTryDeleteContainer,
                      &Page::TryDeleteContainerChanged, &Stored::scanSettings,
                      &Scan::tryDeleteContainer),
        fields::Plain(&Page::GetScanSfx, &Page::SetScanSfx, &Page::ScanSfxChanged,
                      &Stored::scanSettings, &Scan::scanSfx),
        fields::Plain(&Page::GetScanPacked, &Page::SetScanPacked, &Page::ScanPackedChanged,
                      &Stored::scanSettings, &Scan::scanPacked),
        fields::Plain(&Page::GetScanMailBases, &Page::SetScanMailBases, &Page::ScanMailBasesChanged,
                      &Stored::scanSettings, &Scan::scanMailBases),
        fields::Plain(&Page::GetScanPlainMail, &Page::SetScanPlainMail, &Page::ScanPlainMailChanged,
                      &Stored::scanSettings, &Scan::scanPlainMail),
        fields::Plain(&Page::GetScanOLE, &Page::SetScanOLE, &Page::ScanOLEChanged,
                      &Stored::scanSettings, &Scan::scanOLE),
        fields::Plain(&Page::GetTreatMultiplePackedAsMalware,
                      &Page::SetTreatMultiplePackedAsMalware,
                      &Page::TreatMultiplePackedAsMalwareChanged, &Stored::scanSettings,
                      &Scan::treatMultiplePackedAsMalware),
        fields::Plain(&Page::GetEnablePackedObjectsSizeLimit,
                      &Page::SetEnablePackedObjectsSizeLimit,
                      &Page::EnablePackedObjectsSizeLimitChanged, &Stored::scanSettings,
                      &Scan::enablePackedObjectsSizeLimit),
        fields::Plain(&Page::GetPackedObjectsSizeLimit, &Page::SetPackedObjectsSizeLimit,
                      &Page::PackedObjectsSizeLimitChanged, &Stored::scanSettings,
                      &Scan::packedObjectsSizeLimit),
        fields::Plain(&Page::GetEnableHeuristic, &Page::SetEnableHeuristic,
                      &Page::EnableHeuristicChanged, &Stored::scanSettings, &Scan::enableHeuristic),
        fields::Mapped(&Page::GetHeuristicLevel, &Page::SetHeuristicLevel,
                       &Page::HeuristicLevelChanged, mappers::HeuristicLevelMapper(),
                       &Stored::scanSettings, &Scan::heuristicLevel),
        fields::Plain(&Page::GetEnableObjectScanTimeLimit, &Page::SetEnableObjectScanTimeLimit,
                      &Page::EnableObjectScanTimeLimitChanged, &Stored::scanSettings,
                      &Scan::enableObjectScanTimeLimit),
        fields::Plain(&Page::GetObjectScanTimeLimit, &Page::SetObjectScanTimeLimit,
                      &Page::ObjectScanTimeLimitChanged, &Stored::scanSettings,
                      &Scan::objectScanTimeLimit),
        fields::Plain(&Page::GetMaxRecursionDepth, &Page::SetMaxRecursionDepth,
                      &Page::MaxRecursionDepthChanged, &Stored::scanSettings,
                      &Scan::maxRecursionDepth),
        fields::Plain(&Page::GetStopProcessingOnFirstDetect, &Page::SetStopProcessingOnFirstDetect,
                      &Page::StopProcessingOnFirstDetectChanged, &Stored::scanSettings,
                      &Scan::stopProcessingOnFirstDetect),
        // The low 8 bits of the filter are stored.
        fields::Plain(&Page::GetDetectFilter, &Page::SetDetectFilter, &Page::DetectFilterChanged,
                      &Stored::scanSettings, &Scan::detectFilter),
        fields::Mapped(&Page::GetActionForInfected, &Page::SetActionForInfected,
                       &Page::ActionForInfectedChanged, mappers::ActionForInfectedMapper(),
                       &Stored::actions, &Actions::forInfected),
        fields::Mapped(&Page::GetActionForInfectedOffline, &Page::SetActionForInfectedOffline,
                       &Page::ActionForInfectedOfflineChanged, mappers::ActionForInfectedMapper(),
                       &Stored::actions, &Actions::forInfectedOffline),
    };
    return table;
}

// Fills the members from the profile, replacing what the page held, so edits that were not synced
// are lost. The profile must hold a structure; a null Get() breaks the invariant before the
// dereference.
void AvProtectionSettingsViewModel::Load()
{
    Fields().Load(*this, *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get()));
}

void AvProtectionSettingsViewModel::OnInitDataImpl()
{
    Load();
}

// Ties the change signal of each table entry to DataIsChanged, so an edit of any of the twenty
// properties reports the page as changed.
void AvProtectionSettingsViewModel::OnInitConnectionsImpl()
{
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
}

// Writes into the structure that m_profile already holds rather than putting a new one there, so
// stored fields without a table entry keep their values.
void AvProtectionSettingsViewModel::OnSyncDataImpl()
{
    Fields().Store(*this, *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get()));
}

void AvProtectionSettingsViewModel::OnUpdateDataImpl()
{
    Load();
}

} // namespace ui
