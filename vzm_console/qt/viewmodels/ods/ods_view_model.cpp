/*
 * Moves an on-demand scan task's settings between its profile and the page, through one table of
 * field entries that loads, stores and connects them. The nested structures are edited in
 * sub-profiles that three child view models work on; loading refreshes those copies and storing
 * writes them back into the task. A change of the anti-malware level takes its own path: the
 * child's signal brings in a preset, which is put into the sub-profile and shown by reloading the
 * child. That reload runs under a flag, so that the level signal it may raise does not start
 * another preset. Children are held in guarded pointers and tested before use.
 */
#include <qt/viewmodels/ods/ods_view_model.h>

#include <qt/viewmodels/avprotection/av_protection_settings_view_model.h>
#include <qt/viewmodels/exclusions/file_exclusion_list_view_model.h>
#include <qt/viewmodels/ods/target_scan_list_view_model.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/qt_trace.h>
#include <od/detail/product_services.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/profiles/profile_templates.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

#include <QScopedValueRollback>

#include <boost/make_shared.hpp>

#include <exception>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::SetPropertyValue;
using framework::ui::TraceUi;
namespace ps = vzm::profile_store;
namespace task = vzm::vm_list_scanner_task;

// Gives a child view model a profile of its own over one part of the task's settings, with an
// empty fields description. The task itself changes only when the field table stores.
template <class T> boost::shared_ptr<framework::CProfile<T>> SubProfile(const T& value)
{
    return boost::make_shared<framework::CProfile<T>>(value, framework::FieldsDescriptionPtr());
}

// Gives `profile` a copy of `value` when the two differ; true when it did.
template <class T> bool Refresh(framework::CProfile<T>& profile, const T& value)
{
    // IsDiffer and SetStructure work on a described holder rather than on T, so the value is
    // wrapped once, under the type's own id, and used for both.
    const pyx::anydescrptr_holder_t<void> holder =
        framework::detail::MakeDescribedCopy(&value, pyx::SerObjId_Unqualified<T>::eIID);
    // An equal value stops here, which lets callers skip the child's reload and the change signal.
    if (!profile.IsDiffer(holder, profile.GetStructure()))
        return false;
    profile.SetStructure(holder);
    return true;
}

// Refresh, and the child's reload when its profile took the copy.
template <class T>
bool RefreshChild(framework::CProfile<T>& profile, const T& value,
                  framework::ui::BaseViewModel* child)
{
    // With an equal value the child is not reloaded and the caller gets false, so it emits
    // nothing.
    if (!Refresh(profile, value))
        return false;
    // The profile has already taken the value, so the result is true even when the child is gone.
    if (child)
        child->OnUpdateData();
    return true;
}

bool IsStorableDuration(int seconds)
{
    // The sign is tested first because the cast would turn -1 into 4294967295. The bound itself is
    // allowed.
    return seconds >= 0 && static_cast<uint32_t>(seconds) <= task::kMaxWorkDurationSeconds;
}

} // namespace

// The sub-profiles read through m_profile, so it must stay declared before them: members are
// initialised in declaration order, and the check for an empty profile has to run first.
OdsViewModel::OdsViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<Profile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_avProfile(SubProfile(m_profile->Get()->avSettings)),
      m_fileFilterProfile(SubProfile(m_profile->Get()->fileFilter)),
      m_scanTargetProfile(SubProfile(m_profile->Get()->scanTarget))
{
    // Each child has this page as its Qt parent, which deletes it. The members are QPointers, so
    // they read as null once a child is destroyed.
    m_avSettings = new AvProtectionSettingsViewModel(creationParameters, m_avProfile, this);
    m_fileExclusions =
        new FileExclusionListViewModel(creationParameters, m_fileFilterProfile, this);
    m_targetScanList = new TargetScanListViewModel(creationParameters, m_scanTargetProfile, this);
}

OdsViewModel::~OdsViewModel() = default;

int OdsViewModel::GetMaxScanTime()
{
    return m_maxScanTime;
}

bool OdsViewModel::GetMaxScanTimeIsEnabled()
{
    return m_maxScanTimeIsEnabled;
}

void OdsViewModel::SetMaxScanTime(int value)
{
    // The range is not checked here: a value such as -1 is held and shown, UpdateDataValidity
    // marks the page invalid for it, and the store leaves the task's duration alone.
    SetPropertyValue(m_maxScanTime, value, [&] { emit MaxScanTimeChanged(); });
}

void OdsViewModel::SetMaxScanTimeIsEnabled(bool value)
{
    // Changes the switch only; the task's stopping type follows when the field table stores.
    SetPropertyValue(m_maxScanTimeIsEnabled, value, [&] { emit MaxScanTimeIsEnabledChanged(); });
}

bool OdsViewModel::GetIsTargetedScan()
{
    return m_isTargetedScan;
}

void OdsViewModel::SetIsTargetedScan(bool value)
{
    SetPropertyValue(m_isTargetedScan, value, [&] { emit IsTargetedScanChanged(value); });
}

bool OdsViewModel::GetIsDetachebleScan()
{
    return m_isDetachebleScan;
}

void OdsViewModel::SetIsDetachebleScan(bool value)
{
    SetPropertyValue(m_isDetachebleScan, value, [&] { emit IsDetachebleScanChanged(value); });
}

bool OdsViewModel::GetScanOfflineVms()
{
    return m_scanOfflineVms;
}

void OdsViewModel::SetScanOfflineVms(bool value)
{
    SetPropertyValue(m_scanOfflineVms, value, [&] { emit ScanOfflineVmsChanged(value); });
}

bool OdsViewModel::GetScanVmTemplates()
{
    return m_scanVmTemplates;
}

void OdsViewModel::SetScanVmTemplates(bool value)
{
    SetPropertyValue(m_scanVmTemplates, value, [&] { emit ScanVmTemplatesChanged(value); });
}

framework::ui::BaseViewModel* OdsViewModel::GetAvProtectionSettings()
{
    return m_avSettings.data();
}

framework::ui::BaseViewModel* OdsViewModel::GetFileExclisionsListSettings()
{
    return m_fileExclusions.data();
}

framework::ui::BaseViewModel* OdsViewModel::GetTargetScanListSettings()
{
    return m_targetScanList.data();
}

void OdsViewModel::ReloadAvSettings()
{
    if (!m_avSettings)
        return;
    // The level the child reloads is the stored one: no preset applies.
    const QScopedValueRollback<bool> reloading(m_reloadingAvSettings, true);
    // The rollback object restores the flag on every way out, also when the reload throws.
    m_avSettings->OnUpdateData();
}

// Shared by the field table's load and by the preset of a new level. Settings equal to those in
// the sub-profile cause neither a reload nor a signal.
void OdsViewModel::RefreshAvSettings(const ps::AvProtectionSettings& settings)
{
    if (!Refresh(*m_avProfile, settings))
        return;
    ReloadAvSettings();
    emit AvProtectionSettingsChanged();
}

const framework::ui::FieldTable<OdsViewModel, OdsViewModel::Settings>& OdsViewModel::Fields()
{
    using Page = OdsViewModel;
    namespace fields = framework::ui::fields;
    // Built on the first call and shared by every instance, so the lambdas capture nothing and
    // reach their page through the argument.
    static const framework::ui::FieldTable<Page, Settings> table{
        fields::Custom<Page, Settings>(
            [](Page& page, const Settings& stored) { page.RefreshAvSettings(stored.avSettings); },
            [](Page& page, Settings& stored) { stored.avSettings = *page.m_avProfile->Get(); },
            &Page::AvProtectionSettingsChanged),
        // The exclusions and the targets change the page through their own
        // children.
        fields::Custom<Page, Settings>(
            [](Page& page, const Settings& stored) {
                if (RefreshChild(*page.m_fileFilterProfile, stored.fileFilter,
                                 page.m_fileExclusions.data()))
                    emit page.FileExclisionsListChanged();
            },
            [](Page& page, Settings& stored) {
                // Reads the sub-profile, not the child: an edit that the child has not yet synced
                // into it is not stored.
                stored.fileFilter = *page.m_fileFilterProfile->Get();
            }),
        fields::Custom<Page, Settings>(
            [](Page& page, const Settings& stored) {
                // As with the exclusions, the signal is raised only when the sub-profile took a
                // different value.
                if (RefreshChild(*page.m_scanTargetProfile, stored.scanTarget,
                                 page.m_targetScanList.data()))
                    emit page.TargetScanListChanged();
            },
            [](Page& page, Settings& stored) {
                // The target list child replaces this structure whole when it syncs, so the store
                // takes it as it stands.
                stored.scanTarget = *page.m_scanTargetProfile->Get();
            }),
        fields::Plain(&Page::GetIsTargetedScan, &Page::SetIsTargetedScan,
                      &Page::IsTargetedScanChanged, &Settings::isTargetedScan),
        fields::Plain(&Page::GetIsDetachebleScan, &Page::SetIsDetachebleScan,
                      &Page::IsDetachebleScanChanged, &Settings::isDetachebleScan),
        fields::Plain(&Page::GetScanOfflineVms, &Page::SetScanOfflineVms,
                      &Page::ScanOfflineVmsChanged, &Settings::scanOfflineVms),
        fields::Plain(&Page::GetScanVmTemplates, &Page::SetScanVmTemplates,
                      &Page::ScanVmTemplatesChanged, &Settings::scanVmTemplates),
        fields::Custom<Page, Settings>(
            [](Page& page, const Settings& stored) {
                // At most kMaxWorkDurationSeconds, which an int holds.
                page.SetMaxScanTime(static_cast<int>(task::GetWorkDurationSeconds(stored)));
            },
            [](Page& page, Settings& stored) {
                // A duration that 32 bits of milliseconds cannot carry (or a
                // negative one) makes the page invalid; the stored one stays.
                if (!IsStorableDuration(page.m_maxScanTime) ||
                    task::SetWorkDurationSeconds(stored,
                                                 static_cast<uint32_t>(page.m_maxScanTime)) < 0)
                    TraceUi(500,
                            "OdsViewModel: maximum scan time out of range, kept the stored one: ",
                            page.m_maxScanTime);
            },
            &Page::MaxScanTimeChanged),
        fields::Custom<Page, Settings>(
            [](Page& page, const Settings& stored) {
                // Only stopping type 1 shows as switched on; every other value shows as off.
                page.SetMaxScanTimeIsEnabled(stored.stoppingType == 1);
                // Taken after the setter, so that the store can tell a switch the user moved from
                // one that was merely loaded.
                page.m_storedMaxScanTimeIsEnabled = page.m_maxScanTimeIsEnabled;
            },
            [](Page& page, Settings& stored) {
                // A task loaded with stopping type 2 shows as off. If the switch is still off at
                // the store, this returns and 2 stays; if it was turned on, 1 is written.
                if (page.m_maxScanTimeIsEnabled == page.m_storedMaxScanTimeIsEnabled)
                    return;
                stored.stoppingType = page.m_maxScanTimeIsEnabled ? 1 : 0;
                // Later stores compare with what was just written: after 1 was stored, turning the
                // switch off writes 0.
                page.m_storedMaxScanTimeIsEnabled = page.m_maxScanTimeIsEnabled;
            },
            &Page::MaxScanTimeIsEnabledChanged),
    };
    return table;
}

void OdsViewModel::Load()
{
    Fields().Load(*this, *m_profile->Get());
}

void OdsViewModel::OnInitDataImpl()
{
    Load();
}

void OdsViewModel::OnUpdateDataImpl()
{
    Load();
}

void OdsViewModel::OnSyncDataImpl()
{
    // Writes straight into the structure that the task's profile holds; the entries run against
    // the same object that Load reads.
    Fields().Store(*this, *m_profile->Get());
}

void OdsViewModel::OnInitConnectionsImpl()
{
    // The signatures are matched as text at run time, so a changed parameter type must be changed
    // in the signal, the slot and both macros.
    if (m_avSettings)
        ConnectChecked(m_avSettings, SIGNAL(ScanLevelChanged(AvScanLevelType::Type)), this,
                       SLOT(OnScanLevelChanged(AvScanLevelType::Type)));
    // Ties the change signals named in the table to DataIsChanged, so a new field needs its signal
    // there to mark the page changed.
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
    ConnectChecked(this, SIGNAL(ValidateInputData()), this, SLOT(UpdateDataValidity()));
}

void OdsViewModel::UpdateDataValidity()
{
    // An empty list matters only for a targeted scan. The count is of rows, and a child that no
    // longer exists is not held against the page.
    const bool targetsMissing =
        m_isTargetedScan && m_targetScanList && m_targetScanList->GetTargetScanListCount() == 0;
    // The duration is checked even while its switch is off, because the store writes it in either
    // case.
    SetIsDataValid(!targetsMissing && IsStorableDuration(m_maxScanTime));
}

void OdsViewModel::OnEditScanSettings()
{
    if (!m_avSettings)
        return;
    try {
        framework::ChildDialogEdit edit;
        {
            // The child shows the accepted clone's own level: no preset.
            const QScopedValueRollback<bool> reloading(m_reloadingAvSettings, true);
            // The flag covers the whole dialog call and drops at the end of this block, before the
            // level is set below.
            edit = framework::EditInChildDialog<ps::AvProtectionSettings>(
                *this, *m_avSettings, m_avProfile, QStringLiteral("AvScanSettings"));
        }
        // Without an accepted change, the level and the settings stay as they were.
        if (!edit.updated)
            return;
        emit AvProtectionSettingsChanged();
        // OnScanLevelChanged returns at once for Custom, so the settings just accepted are not
        // replaced by a preset. The property is set by name because the member is typed as the
        // base view model.
        m_avSettings->setProperty("ScanLevel", static_cast<int>(AvScanLevelType::Custom));
    } catch (const std::exception& error) {
        TraceUi(300, error.what());
    }
}

void OdsViewModel::OnSetDefaultScanSettings()
{
    if (!m_avSettings)
        return;
    const auto service = services::GetDefaultSettingsService();
    CONTRACT_INVARIANT_NOT_NULL(service);
    const AvScanLevelType::Type level =
        framework::mappers::ToUiAvScanLevel(service->GetScannerRecommendedScanLevel());
    // Only the level is set here. The settings follow through the child's ScanLevelChanged signal,
    // which OnInitConnectionsImpl ties to OnScanLevelChanged.
    m_avSettings->setProperty("ScanLevel", static_cast<int>(level));
}

void OdsViewModel::OnScanLevelChanged(AvScanLevelType::Type scanLevel)
{
    if (scanLevel == AvScanLevelType::Custom || m_reloadingAvSettings)
        return;
    // Brings the child's pending edits into the sub-profile before it is copied; otherwise the
    // reload that follows would show the profile without them.
    if (m_avSettings)
        m_avSettings->OnSyncData();
    // The preset is applied to a copy, since RefreshAvSettings compares with the sub-profile:
    // filled in place, the two would be equal and the child would not reload.
    ps::AvProtectionSettings settings = *m_avProfile->Get();
    const auto service = services::GetDefaultSettingsService();
    CONTRACT_INVARIANT_NOT_NULL(service);
    // A refused level leaves the copy as it was, and so the settings.
    service->GetScannerProtectionSettingsForLevel(
        settings, framework::mappers::FromUiAvScanLevel(scanLevel).get());
    RefreshAvSettings(settings);
}

} // namespace ui
