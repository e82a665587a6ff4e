#include <qt/viewmodels/profiles/profile_settings_view_model.h>

#include <qt/viewmodels/avprotection/av_protection_settings_view_model.h>
#include <qt/viewmodels/avprotection/scan_area_view_model.h>
#include <qt/viewmodels/exclusions/file_exclusion_list_view_model.h>
#include <qt/viewmodels/profiles/profile_dialog_parameters.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/qt_trace.h>
#include <od/detail/product_services.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/profiles/profile_templates.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

namespace ui {

namespace {

namespace ps = vzm::profile_store;
using framework::ui::detail::TraceCurrentError;

// The lockable fields of a profile's settings.
constexpr int kScanSettingsField = 1;
constexpr int kScanLevelField = 2;
constexpr int kActionsField = 3;
constexpr int kFileFilterField = 4;
constexpr int kScanAreaField = 5;

template <class T> pyx::types::serid_t TypeIdOf()
{
    return pyx::SerObjId_Unqualified<T>::eIID;
}

template <class T> boost::shared_ptr<framework::CProfile<T>> ProfileOver(const T& value)
{
    return boost::make_shared<framework::CProfile<T>>(value, framework::FieldsDescriptionPtr());
}

// Whether the child profile already holds `value`, member by member.
template <class T> bool Holds(const framework::CProfile<T>& profile, const T& value)
{
    const pyx::anydescrptr_holder_t<void>& holder = profile.GetStructure();
    return framework::detail::DescribedEqual(holder.descriptor(), holder.get(), &value);
}

const pyx::types::serid_t kSettingsTypes[] = {TypeIdOf<ps::ProfileSettings>(),
                                              TypeIdOf<ps::Profile>(), TypeIdOf<vzm::VzmPolicy>()};

bool IsSettingsType(pyx::types::serid_t typeId)
{
    for (pyx::types::serid_t known : kSettingsTypes)
        if (known == typeId)
            return true;
    return false;
}

} // namespace

// --- the helper -------------------------------------------------------------

ProfileSettingsProfileHelper::ProfileSettingsProfileHelper(
    const boost::shared_ptr<framework::Profile>& profile)
    : m_profile(CONTRACT_REQUIRE_NOT_NULL(profile))
{
    CONTRACT_REQUIRE(IsSettingsType(m_profile->GetStructure().type_id()));
}

ps::ProfileSettings& ProfileSettingsProfileHelper::GetProfileSettings() const
{
    const pyx::anydescrptr_holder_t<void>& structure = m_profile->GetStructure();
    void* object = structure.get();
    const pyx::types::serid_t typeId = structure.type_id();
    if (object != nullptr) {
        if (typeId == TypeIdOf<vzm::VzmPolicy>())
            return static_cast<vzm::VzmPolicy*>(object)->protectionPolicy.profiles.mainProfile;
        if (typeId == TypeIdOf<ps::Profile>())
            return *static_cast<ps::Profile*>(object);
        if (typeId == TypeIdOf<ps::ProfileSettings>())
            return *static_cast<ps::ProfileSettings*>(object);
    }
    throw pyx::RuntimeError(__FILE__, __LINE__,
                            u"Wrong profile type in ProfileSettingsProfileHelper");
}

// --- the page ---------------------------------------------------------------

ProfileSettingsViewModel::ProfileSettingsViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<framework::Profile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_helper(CONTRACT_REQUIRE_NOT_NULL(profile))
{
    const ps::ProfileSettings& settings = m_helper.GetProfileSettings();
    m_avProfile = ProfileOver(settings.protectionSettings);
    m_fileFilterProfile = ProfileOver(settings.fileFilter);
    m_scanAreaProfile = ProfileOver(settings.scanArea);
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters =
        GetCreationParameters();
    m_avSettings = new AvProtectionSettingsViewModel(parameters, m_avProfile, this);
    m_fileExclusions = new FileExclusionListViewModel(parameters, m_fileFilterProfile, this);
    m_scanArea = new ScanAreaViewModel(parameters, m_scanAreaProfile, this);
    m_scanSettingsLock = new QLockFieldData(profile, kScanSettingsField, this);
    m_actionsLock = new QLockFieldData(profile, kActionsField, this);
    m_fileFilterLock = new QLockFieldData(profile, kFileFilterField, this);
    m_scanAreaLock = new QLockFieldData(profile, kScanAreaField, this);
}

framework::ui::BaseViewModel* ProfileSettingsViewModel::GetAvProtectionSettings()
{
    return m_avSettings.data();
}

framework::ui::BaseViewModel* ProfileSettingsViewModel::GetFileExclisionsListSettings()
{
    return m_fileExclusions.data();
}

framework::ui::BaseViewModel* ProfileSettingsViewModel::GetScanAreaSettings()
{
    return m_scanArea.data();
}

QLockFieldData* ProfileSettingsViewModel::GetScanSettingsParamsLock()
{
    return m_scanSettingsLock.data();
}

QLockFieldData* ProfileSettingsViewModel::GetActionsParamsLock()
{
    return m_actionsLock.data();
}

QLockFieldData* ProfileSettingsViewModel::GetFileFilterParamsLock()
{
    return m_fileFilterLock.data();
}

QLockFieldData* ProfileSettingsViewModel::GetScanAreaParamsLock()
{
    return m_scanAreaLock.data();
}

void ProfileSettingsViewModel::OnInitDataImpl()
{
    LoadFromProfile();
}

void ProfileSettingsViewModel::OnUpdateDataImpl()
{
    LoadFromProfile();
}

void ProfileSettingsViewModel::OnSyncDataImpl()
{
    SyncToProfile();
}

void ProfileSettingsViewModel::OnInitConnectionsImpl()
{
    using framework::ui::ConnectChecked;
    ConnectChecked(m_avSettings.data(), SIGNAL(ScanLevelChanged(AvScanLevelType::Type)), this,
                   SLOT(OnScanLevelChanged(AvScanLevelType::Type)));
    for (QLockFieldData* lock : {m_scanSettingsLock.data(), m_actionsLock.data(),
                                 m_fileFilterLock.data(), m_scanAreaLock.data()})
        ConnectChecked(lock, SIGNAL(IsMandatoryChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(this, SIGNAL(AvProtectionSettingsChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(this, SIGNAL(FileFilterProfileChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(this, SIGNAL(ScanAreaProfileChanged()), this, SIGNAL(DataIsChanged()));
}

void ProfileSettingsViewModel::LoadFromProfile()
{
    const ps::ProfileSettings& settings = m_helper.GetProfileSettings();
    ApplyAvProtectionSettings(settings.protectionSettings);
    ApplyFileFilterProfile(settings.fileFilter);
    ApplyScanArea(settings.scanArea);
    UpdateLocksFromProfile();
}

void ProfileSettingsViewModel::ApplyAvProtectionSettings(const ps::AvProtectionSettings& settings)
{
    if (Holds(*m_avProfile, settings))
        return;
    *m_avProfile->Get() = settings;
    m_avSettings->OnUpdateData();
    emit AvProtectionSettingsChanged();
}

void ProfileSettingsViewModel::ApplyFileFilterProfile(const ps::FileFilterProfile& filter)
{
    if (Holds(*m_fileFilterProfile, filter))
        return;
    *m_fileFilterProfile->Get() = filter;
    m_fileExclusions->OnUpdateData();
    emit FileFilterProfileChanged();
}

void ProfileSettingsViewModel::ApplyScanArea(const ps::ScanArea& area)
{
    if (m_scanAreaProfile->Get()->networkDisks == area.networkDisks)
        return;
    m_scanAreaProfile->Get()->networkDisks = area.networkDisks;
    m_scanArea->OnUpdateData();
    emit ScanAreaProfileChanged();
}

void ProfileSettingsViewModel::UpdateLocksFromProfile()
{
    const boost::shared_ptr<framework::Profile>& profile = m_helper.GetProfile();
    for (QLockFieldData* lock : {m_scanSettingsLock.data(), m_actionsLock.data(),
                                 m_fileFilterLock.data(), m_scanAreaLock.data()})
        lock->UpdateFromProfile(profile);
}

void ProfileSettingsViewModel::SyncToProfile()
{
    ps::ProfileSettings& settings = m_helper.GetProfileSettings();
    settings.protectionSettings = *m_avProfile->Get();
    settings.fileFilter = *m_fileFilterProfile->Get();
    settings.scanArea.networkDisks = m_scanAreaProfile->Get()->networkDisks;
    const boost::shared_ptr<framework::Profile>& profile = m_helper.GetProfile();
    for (QLockFieldData* lock : {m_scanSettingsLock.data(), m_actionsLock.data(),
                                 m_fileFilterLock.data(), m_scanAreaLock.data()})
        lock->SyncToProfile(profile);
    // The scan level has no lock of its own: it is enforced with the scan
    // settings.
    framework::FieldsList& mandatory = profile->Current().mandatory;
    if (m_scanSettingsLock->GetIsMandatory())
        mandatory.Insert(kScanLevelField);
    else
        mandatory.Erase(kScanLevelField);
}

void ProfileSettingsViewModel::OnScanLevelChanged(AvScanLevelType::Type scanLevel)
{
    if (scanLevel == AvScanLevelType::Custom)
        return;
    m_avSettings->OnSyncData();
    ps::AvProtectionSettings settings = *m_avProfile->Get();
    const boost::shared_ptr<services::IDefaultSettingsService> defaults =
        detail::RequireDefaultSettings();
    // A failing service leaves the copy as it was.
    const auto level = static_cast<services::IDefaultSettingsService::ScanLevel>(
        framework::mappers::FromUiAvScanLevel(scanLevel).value());
    (void)defaults->GetMonitorProtectionSettingsForLevel(settings, level);
    ApplyAvProtectionSettings(settings);
}

void ProfileSettingsViewModel::OnSetDefaultScanSettings()
{
    const boost::shared_ptr<services::IDefaultSettingsService> defaults =
        detail::RequireDefaultSettings();
    SetChildScanLevel(framework::mappers::ToUiAvScanLevel(
        framework::mappers::AvScanLevelValue(defaults->GetMonitorRecommendedScanLevel())));
}

void ProfileSettingsViewModel::SetChildScanLevel(AvScanLevelType::Type level)
{
    m_avSettings->setProperty("ScanLevel", static_cast<int>(level));
}

void ProfileSettingsViewModel::OnEditScanSettings()
{
    try {
        m_avSettings->OnSyncData();
        const boost::shared_ptr<AvProfile> clone = framework::CloneProfile(m_avProfile);
        const boost::shared_ptr<framework::ui::CreationParameters> parameters =
            framework::MakeCreationParameters(clone);
        parameters->SetProperty("IsReadOnly", GetIsReadOnly());
        if (DoModalDialog("AvScanSettings", parameters) != framework::ui::DialogResult::Accepted)
            return;
        if (!framework::UpdateProfile(clone, m_avProfile))
            return;
        m_avSettings->OnUpdateData();
        emit AvProtectionSettingsChanged();
        SetChildScanLevel(AvScanLevelType::Custom);
    } catch (const std::exception&) {
        TraceCurrentError("UI\t");
    }
}

void ProfileSettingsViewModel::OnEditFileExclusions()
{
    try {
        m_fileExclusions->OnSyncData();
        const boost::shared_ptr<FileFilterProfile> clone =
            framework::CloneProfile(m_fileFilterProfile);
        const boost::shared_ptr<framework::ui::CreationParameters> parameters =
            framework::MakeCreationParameters(clone);
        parameters->SetProperty("IsReadOnly", GetIsReadOnly());
        if (DoModalDialog("ProfileFileExclusions", parameters) !=
            framework::ui::DialogResult::Accepted)
            return;
        if (!framework::UpdateProfile(clone, m_fileFilterProfile))
            return;
        m_fileExclusions->OnUpdateData();
        emit FileFilterProfileChanged();
    } catch (const std::exception&) {
        TraceCurrentError("UI\t");
    }
}

// --- the factory ------------------------------------------------------------

void ProfileSettingsViewModelFactory::Create(
    boost::shared_ptr<QObject>& viewModel,
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    const boost::shared_ptr<framework::Profile> profile =
        parameters ? parameters->GetProfile() : boost::shared_ptr<framework::Profile>();
    viewModel =
        factory_kit::AdoptViewModel(new ProfileSettingsViewModel(parameters, profile, nullptr));
}

boost::shared_ptr<framework::ui::IViewModelFactory> ProfileSettingsViewModelFactory::Make()
{
    return boost::make_shared<ProfileSettingsViewModelFactory>();
}

} // namespace ui
