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
using framework::ui::TraceCaught;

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
    : BaseViewModel(creationParameters, parent), m_helper(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_avProfile(ProfileOver(m_helper.GetProfileSettings().protectionSettings)),
      m_fileFilterProfile(ProfileOver(m_helper.GetProfileSettings().fileFilter)),
      m_scanAreaProfile(ProfileOver(m_helper.GetProfileSettings().scanArea)),
      m_avSettings(new AvProtectionSettingsViewModel(GetCreationParameters(), m_avProfile, this)),
      m_fileExclusions(
          new FileExclusionListViewModel(GetCreationParameters(), m_fileFilterProfile, this)),
      m_scanArea(new ScanAreaViewModel(GetCreationParameters(), m_scanAreaProfile, this)),
      m_locks(profile, {kScanSettingsField, kActionsField, kFileFilterField, kScanAreaField}, this)
{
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
    return m_locks.Find(kScanSettingsField);
}

QLockFieldData* ProfileSettingsViewModel::GetActionsParamsLock()
{
    return m_locks.Find(kActionsField);
}

QLockFieldData* ProfileSettingsViewModel::GetFileFilterParamsLock()
{
    return m_locks.Find(kFileFilterField);
}

QLockFieldData* ProfileSettingsViewModel::GetScanAreaParamsLock()
{
    return m_locks.Find(kScanAreaField);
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
    framework::ui::ConnectChecked(m_avSettings.data(),
                                  SIGNAL(ScanLevelChanged(AvScanLevelType::Type)), this,
                                  SLOT(OnScanLevelChanged(AvScanLevelType::Type)));
    m_locks.ConnectMandatoryChanged(this, SIGNAL(DataIsChanged()));
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
}

// The anti-malware settings and the file filter are replaced whole, the scan
// area only by its one field.
const framework::ui::FieldTable<ProfileSettingsViewModel, ps::ProfileSettings>&
ProfileSettingsViewModel::Fields()
{
    using Page = ProfileSettingsViewModel;
    namespace fields = framework::ui::fields;
    static const framework::ui::FieldTable<Page, ps::ProfileSettings> table{
        fields::Custom<Page, ps::ProfileSettings>(
            [](Page& page, const ps::ProfileSettings& stored) {
                page.ApplyAvProtectionSettings(stored.protectionSettings);
            },
            [](Page& page, ps::ProfileSettings& stored) {
                stored.protectionSettings = *page.m_avProfile->Get();
            },
            &Page::AvProtectionSettingsChanged),
        fields::Custom<Page, ps::ProfileSettings>(
            [](Page& page, const ps::ProfileSettings& stored) {
                page.ApplyFileFilterProfile(stored.fileFilter);
            },
            [](Page& page, ps::ProfileSettings& stored) {
                stored.fileFilter = *page.m_fileFilterProfile->Get();
            },
            &Page::FileFilterProfileChanged),
        fields::Custom<Page, ps::ProfileSettings>(
            [](Page& page, const ps::ProfileSettings& stored) {
                page.ApplyScanArea(stored.scanArea);
            },
            [](Page& page, ps::ProfileSettings& stored) {
                stored.scanArea.networkDisks = page.m_scanAreaProfile->Get()->networkDisks;
            },
            &Page::ScanAreaProfileChanged),
    };
    return table;
}

void ProfileSettingsViewModel::LoadFromProfile()
{
    Fields().Load(*this, m_helper.GetProfileSettings());
    m_locks.UpdateFromProfile(m_helper.GetProfile());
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

void ProfileSettingsViewModel::SyncToProfile()
{
    Fields().Store(*this, m_helper.GetProfileSettings());
    const boost::shared_ptr<framework::Profile>& profile = m_helper.GetProfile();
    m_locks.SyncToProfile(profile);
    // The scan level has no lock of its own: it is enforced with the scan
    // settings.
    framework::FieldsList& mandatory = profile->Current().mandatory;
    if (CONTRACT_INVARIANT_NOT_NULL(m_locks.Find(kScanSettingsField))->GetIsMandatory())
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
        TraceCaught("");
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
        TraceCaught("");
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
