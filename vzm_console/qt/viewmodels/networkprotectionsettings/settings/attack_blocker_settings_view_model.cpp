/*
 * Carries the attack blocker's switch and action between the policy and two cached members. Load()
 * fills the members and the field lock from the profile, forms change the members through the
 * setters, and OnSyncDataImpl() stores members and lock again. Until that write back, an edit
 * lives in the page alone. Changes of the two fields and of the lock's mandatory state are
 * reported as DataIsChanged().
 */
#include <qt/viewmodels/networkprotectionsettings/settings/attack_blocker_settings_view_model.h>

#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

namespace ui {

namespace {

constexpr int kBlockerLockId = 19; // netAttackBlockerSettings

} // namespace

AttackBlockerSettingsViewModel::AttackBlockerSettingsViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<PolicyProfile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_locks(profile, {kBlockerLockId}, this),
      m_profile(CONTRACT_REQUIRE_NOT_NULL(profile))
{
}

AttackBlockerSettingsViewModel::~AttackBlockerSettingsViewModel() = default;

bool AttackBlockerSettingsViewModel::GetEnabled()
{
    return m_enabled;
}

void AttackBlockerSettingsViewModel::SetEnabled(bool value)
{
    framework::ui::SetPropertyValue(m_enabled, value, [this] { emit EnabledChanged(); });
}

AttackBlockerAction::Type AttackBlockerSettingsViewModel::GetAction()
{
    return m_action;
}

void AttackBlockerSettingsViewModel::SetAction(AttackBlockerAction::Type value)
{
    framework::ui::SetPropertyValue(m_action, value, [this] { emit ActionChanged(); });
}

// The id looked up has to be one that m_locks was made with in the constructor, hence the shared
// constant.
QLockFieldData* AttackBlockerSettingsViewModel::GetNetAttackBlockerSettingsLock()
{
    return m_locks.Find(kBlockerLockId);
}

const framework::ui::FieldTable<AttackBlockerSettingsViewModel, vzm::VzmPolicy>&
AttackBlockerSettingsViewModel::Fields()
{
    using Page = AttackBlockerSettingsViewModel;
    using Settings = vzm::network_protection::attack_blocker::AttackBlockerSettings;
    namespace fields = framework::ui::fields;
    // Built once, at the first call, and shared by all objects of this class. It holds pointers to
    // members and no page, which is why each use passes `*this` and the policy.
    static const framework::ui::FieldTable<Page, vzm::VzmPolicy> table{
        fields::Plain(&Page::GetEnabled, &Page::SetEnabled, &Page::EnabledChanged,
                      &vzm::VzmPolicy::netAttackBlockerSettings, &Settings::enabled),
        fields::Mapped(&Page::GetAction, &Page::SetAction, &Page::ActionChanged,
                       framework::mappers::AttackBlockerActionMapper(),
                       &vzm::VzmPolicy::netAttackBlockerSettings, &Settings::action),
    };
    return table;
}

vzm::VzmPolicy& AttackBlockerSettingsViewModel::Policy() const
{
    return *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get());
}

void AttackBlockerSettingsViewModel::OnInitDataImpl()
{
    Load();
}

void AttackBlockerSettingsViewModel::OnUpdateDataImpl()
{
    Load();
}

// First load and reload are the same here. Values and lock are refreshed together, so the page
// does not show a new value beside an old lock state.
void AttackBlockerSettingsViewModel::Load()
{
    Fields().Load(*this, Policy());
    m_locks.UpdateFromProfile(m_profile);
}

void AttackBlockerSettingsViewModel::OnInitConnectionsImpl()
{
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
    m_locks.ConnectMandatoryChanged(this, SIGNAL(DataIsChanged()));
}

void AttackBlockerSettingsViewModel::OnSyncDataImpl()
{
    Fields().Store(*this, Policy());
    m_locks.SyncToProfile(m_profile);
}

} // namespace ui
