/*
 * Moves the scanner's switch, action, detection categories and excluded rules between the policy
 * and the page. Switch and action go through a static field table, the categories through a pair
 * of conversion functions, and the rules through a child view model over the same profile. The
 * dialog slot builds on the write back: it first stores the page in the policy, then lets the
 * dialog edit a clone, and at last copies back the categories and rules that differ.
 */
#include <qt/viewmodels/networkprotectionsettings/settings/activity_scanner_settings_view_model.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/profiles/profile_templates.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

#include <QtCore/QSignalBlocker>

namespace ui {

namespace {

using framework::mappers::FromUiDetectCategories;
using framework::mappers::ToUiDetectCategories;
using framework::ui::DialogResult;
using framework::ui::SetPropertyValue;
using framework::ui::TraceCaught;
using framework::ui::TraceUi;
using vzm::network_protection::activity_scanner::RuleExcludeItem;

constexpr int kScannerLockId = 20; // netActivityScannerSettings

// Compares by position, so the same rules in another order count as different; two empty lists are
// equal. The dialog slot takes rules back only when this answers false, so a field left out of the
// comparison would lose a dialog edit that touched it alone.
bool SameRules(const pyx::types::vector_t<RuleExcludeItem>& a,
               const pyx::types::vector_t<RuleExcludeItem>& b)
{
    if (a.size() != b.size())
        return false;
    for (uint32_t i = 0; i < a.size(); ++i)
        if (a[i].generatorId != b[i].generatorId || a[i].ruleId != b[i].ruleId ||
            a[i].revision != b[i].revision || !(a[i].description == b[i].description))
            return false;
    return true;
}

} // namespace

ActivityScannerSettingsViewModel::ActivityScannerSettingsViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<PolicyProfile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_DetectCategory(new IdsDetectCategoryViewModel(GetCreationParameters(), this)),
      m_ExcludeRulesList(new NetworkScanRulesViewModel(GetCreationParameters(), profile, this)),
      m_locks(profile, {kScannerLockId}, this)
{
}

ActivityScannerSettingsViewModel::~ActivityScannerSettingsViewModel() = default;

// Properties.

bool ActivityScannerSettingsViewModel::GetEnabled()
{
    return m_enabled;
}

void ActivityScannerSettingsViewModel::SetEnabled(bool value)
{
    SetPropertyValue(m_enabled, value, [this] { emit EnabledChanged(); });
}

ActivityScannerAction::Type ActivityScannerSettingsViewModel::GetAction()
{
    return m_action;
}

void ActivityScannerSettingsViewModel::SetAction(ActivityScannerAction::Type value)
{
    SetPropertyValue(m_action, value, [this] { emit ActionChanged(); });
}

IdsDetectCategoryViewModel* ActivityScannerSettingsViewModel::GetDetectCategory()
{
    return m_DetectCategory.data();
}

NetworkScanRulesViewModel* ActivityScannerSettingsViewModel::GetExcludeRulesList()
{
    return m_ExcludeRulesList.data();
}

QLockFieldData* ActivityScannerSettingsViewModel::GetNetActivityScannerSettingsLock()
{
    return m_locks.Find(kScannerLockId);
}

// Life cycle.

const framework::ui::FieldTable<ActivityScannerSettingsViewModel, vzm::VzmPolicy>&
ActivityScannerSettingsViewModel::Fields()
{
    using Page = ActivityScannerSettingsViewModel;
    namespace fields = framework::ui::fields;
    // `enabled` is the same bool on both sides and needs no conversion; `action` is a different
    // type in the policy than on the page and passes through the mapper in both directions.
    static const framework::ui::FieldTable<Page, vzm::VzmPolicy> table{
        fields::Plain(&Page::GetEnabled, &Page::SetEnabled, &Page::EnabledChanged,
                      &vzm::VzmPolicy::netActivityScannerSettings, &Settings::enabled),
        fields::Mapped(&Page::GetAction, &Page::SetAction, &Page::ActionChanged,
                       framework::mappers::ActivityScannerActionMapper(),
                       &vzm::VzmPolicy::netActivityScannerSettings, &Settings::action),
    };
    return table;
}

// Asks the profile at each call instead of keeping a pointer to the policy; a profile that holds
// none breaks the invariant.
vzm::VzmPolicy& ActivityScannerSettingsViewModel::Policy() const
{
    return *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get());
}

ActivityScannerSettingsViewModel::Settings& ActivityScannerSettingsViewModel::Scanner() const
{
    return Policy().netActivityScannerSettings;
}

IdsDetectCategoryViewModel& ActivityScannerSettingsViewModel::Categories() const
{
    return *CONTRACT_INVARIANT_NOT_NULL(m_DetectCategory.data());
}

NetworkScanRulesViewModel& ActivityScannerSettingsViewModel::Rules() const
{
    return *CONTRACT_INVARIANT_NOT_NULL(m_ExcludeRulesList.data());
}

void ActivityScannerSettingsViewModel::OnInitDataImpl()
{
    // The categories child is connected before this first load: its value
    // arrives silently, so that loading marks nothing modified.
    Load(false);
}

void ActivityScannerSettingsViewModel::OnUpdateDataImpl()
{
    Load(true);
}

void ActivityScannerSettingsViewModel::Load(bool announceCategories)
{
    Fields().Load(*this, Policy());
    m_locks.UpdateFromProfile(m_profile);
    Rules().OnUpdateData();
    IdsDetectCategoryViewModel& categories = Categories();
    // A blocker over null blocks nothing, so a reload lets the child's signals out. On the first
    // load they stay blocked until `silent` leaves scope at the end of the function, which is
    // after the value has been set.
    const QSignalBlocker silent(announceCategories ? nullptr : &categories);
    categories.SetDetectCategories(ToUiDetectCategories(Scanner().categories));
}

void ActivityScannerSettingsViewModel::OnInitConnectionsImpl()
{
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
    framework::ui::ConnectChecked(&Categories(), SIGNAL(DataIsChanged()), this,
                                  SIGNAL(DataIsChanged()));
    framework::ui::ConnectChecked(&Rules(), SIGNAL(DataIsChanged()), this, SIGNAL(DataIsChanged()));
    m_locks.ConnectMandatoryChanged(this, SIGNAL(DataIsChanged()));
}

void ActivityScannerSettingsViewModel::OnSyncDataImpl()
{
    // The page's values go into the policy before the children write theirs; nothing here reads
    // the policy back except the categories, whose stored value is needed for the merge below.
    Fields().Store(*this, Policy());
    m_locks.SyncToProfile(m_profile);
    IdsDetectCategoryViewModel& categories = Categories();
    categories.OnSyncData();
    // The bits the page does not show stay as they were stored.
    Scanner().categories =
        FromUiDetectCategories(categories.GetDetectCategories(), Scanner().categories);
    Rules().OnSyncData();
}

// The dialog.

void ActivityScannerSettingsViewModel::ShowNetworkProtectionScanActivitiesSettings(
    bool isEnableForEdit)
{
    try {
        // The clone is taken from the policy, so edits still held only by the page have to be
        // written there first or the dialog would not show them.
        OnSyncData();
        // The copy must start from the rows shown: rows that cannot be
        // written would be replaced by the policy's after the dialog.
        if (!Rules().GetDataIsSynchronised()) {
            TraceUi(500, "ActivityScannerSettingsViewModel: "
                         "ShowNetworkProtectionScanActivitiesSettings: refused while the "
                         "excluded rules hold rows that cannot be written");
            return;
        }
        const boost::shared_ptr<PolicyProfile> clone =
            CONTRACT_INVARIANT_NOT_NULL(framework::CloneProfile<vzm::VzmPolicy>(m_profile));
        CONTRACT_INVARIANT_NOT_NULL(clone->Get())->netActivityScannerSettings.categories =
            Scanner().categories;
        const auto parameters = framework::MakeCreationParameters<vzm::VzmPolicy>(clone);
        // Either side can make the dialog read-only: on a writable page with `isEnableForEdit`
        // false this is false || true, so true.
        parameters->SetProperty(QStringLiteral("IsReadOnly"), GetIsReadOnly() || !isEnableForEdit);
        // With any other result the clone is dropped, and the dialog's edits with it.
        if (DoModalDialog(QStringLiteral("NetworkProtectionScanActivitiesSettings"), parameters) !=
            DialogResult::Accepted)
            return;

        // Both references are taken after the nested event loop has ended. `copy` points into the
        // clone, which `clone` keeps alive to the end of the block.
        const Settings& copy =
            CONTRACT_INVARIANT_NOT_NULL(clone->Get())->netActivityScannerSettings;
        Settings& own = Scanner();
        // The stored values are compared, including bits the page does not show. The policy is
        // written before the child, so whoever reacts to the child's signals already finds the new
        // value there.
        if (copy.categories != own.categories) {
            own.categories = copy.categories;
            Categories().SetDetectCategories(ToUiDetectCategories(own.categories));
            emit DataIsChanged();
        }
        if (!SameRules(copy.rulesToExclude, own.rulesToExclude)) {
            own.rulesToExclude = copy.rulesToExclude;
            // The policy has to hold the new list by now, because the child refills its rows from
            // the shared profile. An unchanged list skips this and leaves the rows as they are.
            Rules().OnUpdateData();
            emit DataIsChanged();
        }
    } catch (const std::exception&) {
        // A std::exception ends here instead of leaving through the Qt slot call; anything already
        // copied into the policy stays.
        TraceCaught("");
    }
}

} // namespace ui
