/*
 * Carries the on-access switch and the interface language between the page's members and the
 * policy structure in the profile, through one field table used for loading, storing and change
 * notification. Initialising and updating both load: the main-profile child first, then the
 * table's fields, then the locks. Setters change only the page's members; the structure receives
 * them on sync, followed by the locks. Value and lock changes alike are reported as DataIsChanged.
 */
#include <qt/viewmodels/policy/protection_policy_view_model.h>

#include <qt/viewmodels/profiles/profile_dialog_parameters.h>
#include <qt/viewmodels/profiles/profile_settings_view_model.h>

#include <framework/ui/base/creation_parameters.h>
#include <od/detail/product_services.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

namespace ui {

namespace {

// These numbers both build `m_locks` and look its locks up, so a lock the page offers needs its
// number in the constructor's list as well.
constexpr int kOasEnabledField = 0;
constexpr int kUiSettingsField = 18;

} // namespace

// `m_profile` is declared before `m_locks`, so an empty profile is refused before the locks are
// built from it.
ProtectionPolicyViewModel::ProtectionPolicyViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<Profile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_locks(profile, {kOasEnabledField, kUiSettingsField}, this)
{
    const boost::shared_ptr<services::IDefaultSettingsService> defaults =
        detail::RequireDefaultSettings();
    // Must come before the child is created, because the child is built from these same creation
    // parameters.
    detail::SetProfileDialogParameters(GetCreationParameters(), defaults->GetMainProfileId(),
                                       QString::fromStdU16String(defaults->GetMainProfileName()));
    // Owned by this page as its Qt parent; the member is a QPointer, which becomes null if the
    // child is deleted earlier.
    m_mainProfile = new ProfileSettingsViewModel(GetCreationParameters(), m_profile, this);
}

bool ProtectionPolicyViewModel::GetIsOasEnabled()
{
    return m_isOasEnabled;
}

QLockFieldData* ProtectionPolicyViewModel::GetIsOasEnabledLock()
{
    return m_locks.Find(kOasEnabledField);
}

QLockFieldData* ProtectionPolicyViewModel::GetUiSettingsLock()
{
    return m_locks.Find(kUiSettingsField);
}

void ProtectionPolicyViewModel::SetIsOasEnabled(bool value)
{
    framework::ui::SetPropertyValue(m_isOasEnabled, value,
                                    [&] { emit IsOasEnabledChanged(value); });
}

framework::ui::BaseViewModel* ProtectionPolicyViewModel::GetMainProfile()
{
    return m_mainProfile.data();
}

LanguageType::Type ProtectionPolicyViewModel::GetUiLang()
{
    return m_uiLang;
}

// Loading calls this too, so a language read from the policy takes the same path as one picked by
// the user.
void ProtectionPolicyViewModel::SetUiLang(LanguageType::Type value)
{
    framework::ui::SetPropertyValue(m_uiLang, value, [&] { emit UiLangChanged(); });
}

const framework::ui::FieldTable<ProtectionPolicyViewModel, vzm::VzmPolicy>&
ProtectionPolicyViewModel::Fields()
{
    using Page = ProtectionPolicyViewModel;
    namespace fields = framework::ui::fields;
    // Built on the first call and shared by all instances of the page. It holds no page state: the
    // page and the policy are passed in with each call.
    static const framework::ui::FieldTable<Page, vzm::VzmPolicy> table{
        fields::Plain(&Page::GetIsOasEnabled, &Page::SetIsOasEnabled, &Page::IsOasEnabledChanged,
                      &vzm::VzmPolicy::protectionPolicy,
                      &vzm::profile_store::ProtectionPolicy::isOasEnabled),
        // A code the page cannot show (empty, one of a newer release) reads
        // as English and is written back unchanged unless another language
        // is picked.
        fields::Custom<Page, vzm::VzmPolicy>(
            [](Page& page, const vzm::VzmPolicy& stored) {
                page.SetUiLang(framework::mappers::ToUiLanguageType(stored.uiSettings.lang));
            },
            [](Page& page, vzm::VzmPolicy& stored) {
                // The page keeps only the language value, so the old code has to be read from the
                // structure before this assignment overwrites it. An empty code, shown as English,
                // thus stays empty while English remains selected.
                stored.uiSettings.lang =
                    framework::mappers::FromUiLanguageType(page.m_uiLang, stored.uiSettings.lang);
            },
            &Page::UiLangChanged),
    };
    return table;
}

void ProtectionPolicyViewModel::Load()
{
    // The child may have been deleted already, in which case the page's own fields and locks are
    // still loaded.
    if (m_mainProfile)
        m_mainProfile->OnUpdateData();
    Fields().Load(*this, *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get()));
    m_locks.UpdateFromProfile(m_profile);
}

void ProtectionPolicyViewModel::OnInitDataImpl()
{
    Load();
}

void ProtectionPolicyViewModel::OnUpdateDataImpl()
{
    Load();
}

void ProtectionPolicyViewModel::OnSyncDataImpl()
{
    Fields().Store(*this, *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get()));
    m_locks.SyncToProfile(m_profile);
}

void ProtectionPolicyViewModel::OnInitConnectionsImpl()
{
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
    m_locks.ConnectMandatoryChanged(this, SIGNAL(DataIsChanged()));
}

} // namespace ui
