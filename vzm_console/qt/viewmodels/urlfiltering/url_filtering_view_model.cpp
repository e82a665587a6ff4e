/*
 * Carries the URL filtering settings between a policy profile and the properties, locks and
 * exclusion rows of a page. Loading reads the plain values through one field table, refreshes the
 * locks and rebuilds the rows; syncing takes the same three steps in the other direction. Edits
 * are announced through DataIsChanged, to which the fields, the locks and the list model are
 * connected. The category window works on a cloned profile, so the page syncs before cloning and
 * reloads only when a changed copy has been taken back.
 */
#include <qt/viewmodels/urlfiltering/url_filtering_view_model.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/profiles/profile_templates.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/common/pyx_strings.h>

#include <pyx/contracts.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QVariant>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::DialogResult;
using framework::ui::GuardSlot;
using framework::ui::SetPropertyValue;
using framework::ui::TraceCaught;
using framework::ui::Untagged;
using Settings = vzm::NetUrlFilterSettings;

// Field numbers under which the locks are kept. The constructor registers them with m_locks, the
// getters look them up, and the profile's locked and mandatory sets use them too, so a number must
// be the same in all these places.
constexpr int kEnabledField = 11;
constexpr int kWmufField = 12;
constexpr int kPhishingField = 13;
constexpr int kWmufAdwareField = 14;
constexpr int kWmufOtherField = 15;
constexpr int kActionField = 16;
constexpr int kWhiteListField = 17;

// The category locks, which follow the main switch's lock.
constexpr int kCategoryFields[] = {kWmufField, kPhishingField, kWmufAdwareField, kWmufOtherField};

// Name of the dynamic property that holds a row's URL. UpdateUrlExclusionData writes it and
// StoreList reads it, so both have to use this constant.
const char kUrl[] = "url";

// Turns a false result into a contract failure. The text of the call and the function name are
// passed in by the caller, since taken here they would name this helper.
void Require(bool done, const char* call, const char* function)
{
    code_contracts::VerifyInvariant(
        code_contracts::detail::BoolCheck{done, {call, function, CONTRACT_FILE, __LINE__}});
}

} // namespace

// Members are initialized in the order of their declaration, so a null profile is refused before
// m_locks is built from the same pointer.
UrlFilteringViewModel::UrlFilteringViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<Profile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_locks(profile,
              {kEnabledField, kWmufField, kPhishingField, kWmufAdwareField, kWmufOtherField,
               kActionField, kWhiteListField},
              this)
{
    // The page is the model's Qt parent. The raw interface pointer is not reset if the model is
    // destroyed, so the guarded object pointer is kept beside it and is the one to test.
    m_urlExclusionsList = CONTRACT_INVARIANT_NOT_NULL(framework::ui::CreateTreeModel(this));
    m_urlExclusionsListObject = m_urlExclusionsList->GetItemModel();
}

UrlFilteringViewModel::~UrlFilteringViewModel() = default;

// Tests the guarded pointer first, because the interface pointer would dangle once the model is
// gone. Code that needs the list goes through here and gets a contract failure instead.
framework::ui::ITreeModel& UrlFilteringViewModel::List() const
{
    CONTRACT_INVARIANT_NOT_NULL(m_urlExclusionsListObject.data());
    return *m_urlExclusionsList;
}

// A reference into the profile's own data, so writing to it changes the policy. It is fetched anew
// for each load or sync and not kept, because the policy may be updated in between by the category
// window.
vzm::NetUrlFilterSettings& UrlFilteringViewModel::Stored() const
{
    return CONTRACT_INVARIANT_NOT_NULL(m_profile->Get())->netUrlFilterSettings;
}

// The page is the parent, so a row that nobody deletes earlier goes away with the page.
QObject* UrlFilteringViewModel::CreateUrlExclusionData(const vzm::UrlFilterWhiteListItem& newItem)
{
    auto* data = new QObject(this);
    UpdateUrlExclusionData(data, newItem);
    return data;
}

void UrlFilteringViewModel::UpdateUrlExclusionData(QObject* data,
                                                   const vzm::UrlFilterWhiteListItem& entry)
{
    CONTRACT_INVARIANT_NOT_NULL(data);
    // The URL is shown with its blanks; trimming is left to StoreList. As no class declares this
    // property, Qt keeps it as a dynamic one.
    data->setProperty(kUrl, framework::utils::PyxStringToQString(entry.url));
}

// Properties.

bool UrlFilteringViewModel::GetIsUrlFilteringEnabled()
{
    return m_enabled;
}

bool UrlFilteringViewModel::GetIsUrlFilteringWmufEnabled()
{
    return m_wmufEnabled;
}

bool UrlFilteringViewModel::GetIsUrlFilteringPhishingEnabled()
{
    return m_phishingEnabled;
}

bool UrlFilteringViewModel::GetIsUrlFilteringWmufAdwareEnabled()
{
    return m_wmufAdwareEnabled;
}

bool UrlFilteringViewModel::GetIsUrlFilteringWmufOtherEnabled()
{
    return m_wmufOtherEnabled;
}

bool UrlFilteringViewModel::GetUrlFilteringAction()
{
    return m_urlFilteringAction;
}

QLockFieldData* UrlFilteringViewModel::GetUrlFilteringEnabledLock()
{
    // This and the following getters find the lock by field number among those registered in the
    // constructor.
    return m_locks.Find(kEnabledField);
}

QLockFieldData* UrlFilteringViewModel::GetUrlFilteringWmufEnabledLock()
{
    return m_locks.Find(kWmufField);
}

QLockFieldData* UrlFilteringViewModel::GetUrlFilteringPhishingEnabledLock()
{
    return m_locks.Find(kPhishingField);
}

QLockFieldData* UrlFilteringViewModel::GetUrlFilteringWmufAdwareEnabledLock()
{
    return m_locks.Find(kWmufAdwareField);
}

QLockFieldData* UrlFilteringViewModel::GetUrlFilteringWmufOtherEnabledLock()
{
    return m_locks.Find(kWmufOtherField);
}

QLockFieldData* UrlFilteringViewModel::GetUrlFilteringActionLock()
{
    return m_locks.Find(kActionField);
}

QLockFieldData* UrlFilteringViewModel::GetUrlExclusionsListLock()
{
    return m_locks.Find(kWhiteListField);
}

UrlFilterActionType::Type UrlFilteringViewModel::GetUrlFilterAction()
{
    return m_action;
}

void UrlFilteringViewModel::SetIsUrlFilteringEnabled(bool value)
{
    // The signal is emitted only when the value differs from the current one. Setting a switch to
    // itself therefore does not mark the page as modified; the other setters work the same way.
    SetPropertyValue(m_enabled, value, [&] { emit IsUrlFilteringEnabledChanged(value); });
}

void UrlFilteringViewModel::SetIsUrlFilteringWmufEnabled(bool value)
{
    SetPropertyValue(m_wmufEnabled, value, [&] { emit IsUrlFilteringWmufEnabledChanged(value); });
}

void UrlFilteringViewModel::SetIsUrlFilteringPhishingEnabled(bool value)
{
    SetPropertyValue(m_phishingEnabled, value,
                     [&] { emit IsUrlFilteringPhishingEnabledChanged(value); });
}

void UrlFilteringViewModel::SetIsUrlFilteringWmufAdwareEnabled(bool value)
{
    SetPropertyValue(m_wmufAdwareEnabled, value,
                     [&] { emit IsUrlFilteringWmufAdwareEnabledChanged(value); });
}

void UrlFilteringViewModel::SetIsUrlFilteringWmufOtherEnabled(bool value)
{
    SetPropertyValue(m_wmufOtherEnabled, value,
                     [&] { emit IsUrlFilteringWmufOtherEnabledChanged(value); });
}

void UrlFilteringViewModel::SetUrlFilteringAction(bool value)
{
    SetPropertyValue(m_urlFilteringAction, value, [&] { emit UrlFilteringActionChanged(value); });
}

void UrlFilteringViewModel::SetUrlFilterAction(UrlFilterActionType::Type value)
{
    // Unlike the signals of the switches, this one carries no value, so a receiver has to read the
    // action back.
    SetPropertyValue(m_action, value, [&] { emit UrlFilterActionChanged(); });
}

framework::ui::TreeModelBase* UrlFilteringViewModel::GetUrlExclusionsList()
{
    // Returns null instead of failing as List does, so callers can ask after the model is gone.
    return m_urlExclusionsListObject ? m_urlExclusionsList->GetTreeModel() : nullptr;
}

QObject* UrlFilteringViewModel::GetUrlExclusionsListObject()
{
    return m_urlExclusionsListObject.data();
}

// Load and store.

const framework::ui::FieldTable<UrlFilteringViewModel, Settings>& UrlFilteringViewModel::Fields()
{
    using Page = UrlFilteringViewModel;
    namespace fields = framework::ui::fields;
    // Built on the first call and shared by all pages, as it holds member pointers and no page
    // state. Load, Store and Connect all run over it, so a new setting needs its row here. The
    // Custom row has no load or store function and takes part only in the change signal. The
    // Mapped row converts between the stored number and the UI value: 2 is Block, while 7 has no
    // UI value, is shown as Automatic and stays 7 on an unedited save.
    static const framework::ui::FieldTable<Page, Settings> table{
        fields::Plain(&Page::GetIsUrlFilteringEnabled, &Page::SetIsUrlFilteringEnabled,
                      &Page::IsUrlFilteringEnabledChanged, &Settings::enabled),
        fields::Plain(&Page::GetIsUrlFilteringWmufEnabled, &Page::SetIsUrlFilteringWmufEnabled,
                      &Page::IsUrlFilteringWmufEnabledChanged, &Settings::wmufEnabled),
        fields::Plain(&Page::GetIsUrlFilteringPhishingEnabled,
                      &Page::SetIsUrlFilteringPhishingEnabled,
                      &Page::IsUrlFilteringPhishingEnabledChanged, &Settings::antiphishingEnabled),
        fields::Plain(&Page::GetIsUrlFilteringWmufAdwareEnabled,
                      &Page::SetIsUrlFilteringWmufAdwareEnabled,
                      &Page::IsUrlFilteringWmufAdwareEnabledChanged, &Settings::wmufAdwareEnabled),
        fields::Plain(&Page::GetIsUrlFilteringWmufOtherEnabled,
                      &Page::SetIsUrlFilteringWmufOtherEnabled,
                      &Page::IsUrlFilteringWmufOtherEnabledChanged, &Settings::wmufOtherEnabled),
        fields::Custom<Page, Settings>({}, {}, &Page::UrlFilteringActionChanged),
        fields::Mapped(&Page::GetUrlFilterAction, &Page::SetUrlFilterAction,
                       &Page::UrlFilterActionChanged, framework::mappers::UrlFilterActionMapper(),
                       &Settings::action),
    };
    return table;
}

// Serves the first load, later reloads and an accepted category window, so it has to replace
// whatever the page showed before.
void UrlFilteringViewModel::Load()
{
    const Settings& settings = Stored();
    Fields().Load(*this, settings);
    m_locks.UpdateFromProfile(m_profile);
    LoadList(settings);
}

void UrlFilteringViewModel::LoadList(const vzm::NetUrlFilterSettings& settings)
{
    // A new root is made for each load, so no row of the previous list is carried over. It is a
    // child of the page, like the rows.
    auto* root = new QObject(this);
    QVariantList children;
    // An upper bound, since blank entries are skipped.
    children.reserve(static_cast<int>(settings.whiteList.size()));
    // Trimming here only decides whether an entry is blank: "a", "   ", "b" gives two rows, while
    // " x " gives a row that keeps its blanks.
    for (const vzm::UrlFilterWhiteListItem& entry : settings.whiteList)
        if (!framework::utils::PyxStringToQString(entry.url).trimmed().isEmpty())
            children.append(QVariant::fromValue(CreateUrlExclusionData(entry)));
    // The children are attached before the root is handed over, so the model receives the complete
    // list at once.
    root->setProperty("children", children);
    List().SetRootData(root);
}

// One entry per row that holds a URL, trimmed: a blank row is no exclusion,
// and the next load would not show it.
void UrlFilteringViewModel::StoreList(vzm::NetUrlFilterSettings& settings) const
{
    const framework::ui::ITreeModel& list = List();
    const QAbstractItemModel* rows = m_urlExclusionsList->GetItemModel();
    // Collected apart and moved in at the end, so an exception on the way leaves the stored list
    // as it was.
    pyx::types::vector_t<vzm::UrlFilterWhiteListItem> whiteList;
    whiteList.reserve(static_cast<uint32_t>(rows->rowCount()));
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QObject* data = list.GetData(rows->index(row, 0));
        // A row without a data object counts as blank. Rows "a", "" and "  typed.example.test "
        // are stored as "a" and "typed.example.test".
        const QString url = data ? data->property(kUrl).toString().trimmed() : QString();
        if (url.isEmpty())
            continue;
        vzm::UrlFilterWhiteListItem entry;
        entry.url = framework::utils::QStringToPyxString(url);
        whiteList.push_back(std::move(entry));
    }
    settings.whiteList = std::move(whiteList);
}

void UrlFilteringViewModel::OnInitDataImpl()
{
    Load();
}

// A reload is a full load from the profile, so page edits that were not synced before it are lost.
void UrlFilteringViewModel::OnUpdateDataImpl()
{
    Load();
}

// Writes straight into the page's profile. EditThreatTypes relies on this to have the current
// edits in the policy before it clones it.
void UrlFilteringViewModel::OnSyncDataImpl()
{
    Settings& settings = Stored();
    Fields().Store(*this, settings);
    m_locks.SyncToProfile(m_profile);
    StoreList(settings);
}

void UrlFilteringViewModel::OnInitConnectionsImpl()
{
    QAbstractItemModel* list = List().GetItemModel();
    // Connected signal to signal: an edit in a row is passed on as the page's own change signal,
    // as are the fields and the locks below.
    ConnectChecked(list, SIGNAL(DataIsChanged()), this, SIGNAL(DataIsChanged()));
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
    m_locks.ConnectMandatoryChanged(this, SIGNAL(DataIsChanged()));
    // The main lock has this second connection besides the one for DataIsChanged; it is what
    // passes its enforcement on to the category locks.
    ConnectChecked(GetUrlFilteringEnabledLock(), SIGNAL(IsMandatoryChanged()), this,
                   SLOT(OntUrlFilteringEnabledLockChanged()));
    // The requests carry no arguments, so the slots leave it to the list model to know which rows
    // are meant.
    ConnectChecked(list, SIGNAL(InsertRequest()), this, SLOT(AddUrlExclusion()));
    ConnectChecked(list, SIGNAL(DeleteRequest()), this, SLOT(RemoveUrlExclusion()));
}

// Locks and the category window.

void UrlFilteringViewModel::OntUrlFilteringEnabledLockChanged()
{
    const bool mandatory =
        CONTRACT_INVARIANT_NOT_NULL(GetUrlFilteringEnabledLock())->GetIsMandatory();
    for (int field : kCategoryFields) {
        QLockFieldData* lock = CONTRACT_INVARIANT_NOT_NULL(m_locks.Find(field));
        // A locked category keeps its enforcement: with 13 locked, only 12, 14 and 15 follow.
        // Setting these locks does not lead back here, because only the main lock is connected to
        // this slot.
        if (!lock->GetIsLocked())
            lock->SetIsMandatory(mandatory);
    }
}

void UrlFilteringViewModel::EditThreatTypes()
{
    GuardSlot(Untagged("UI: UrlFilteringViewModel: EditThreatTypes: failed: "), [&] {
        // Puts the page's unsaved edits into the profile first. Without this the copy would hold
        // older values, and accepting it would undo what the user had just changed.
        OnSyncData();
        const boost::shared_ptr<Profile> copy =
            CONTRACT_INVARIANT_NOT_NULL(framework::CloneProfile<vzm::VzmPolicy>(m_profile));
        const boost::shared_ptr<framework::ui::CreationParameters> parameters =
            framework::MakeCreationParameters<vzm::VzmPolicy>(copy);
        // The lock is read from the page's lock object, the same one that the page offers as a
        // property.
        const bool locked =
            CONTRACT_INVARIANT_NOT_NULL(GetUrlFilteringEnabledLock())->GetIsLocked();
        // One of the three conditions is enough. With filtering on and the page editable, a locked
        // main switch still makes the window read-only.
        parameters->SetProperty(QStringLiteral("IsReadOnly"),
                                GetIsReadOnly() || !m_enabled || locked);
        // The dialog is modal, so the code below runs after it closes. For a result other than
        // Accepted the copy is simply released and the page's profile stays as it was synced
        // above.
        if (DoModalDialog(QStringLiteral("UrlThreatTypesSettings"), parameters) !=
            DialogResult::Accepted)
            return;
        // The result tells whether the copy brought a change. An unchanged copy causes no reload,
        // so the rows stay and no change signals are emitted.
        if (framework::UpdateProfile<vzm::VzmPolicy>(copy, m_profile))
            Load();
    });
}

// The list's requests.

void UrlFilteringViewModel::AddUrlExclusion()
{
    try {
        const vzm::UrlFilterWhiteListItem newItem;
        // A guarded pointer, because the object may already have been destroyed by the time
        // EditNewItem returns.
        QPointer<QObject> data = CreateUrlExclusionData(newItem);
        const bool added = List().EditNewItem(data);
        // A row the list did not take would otherwise remain a child of the page until the page is
        // destroyed. This has to come before Require, which throws on failure.
        if (!added && data)
            data->deleteLater();
        Require(added, "GetUrlExclusionsList()->EditNewItem(CreateUrlExclusionData(newItem))",
                __PRETTY_FUNCTION__);
    } catch (const std::exception&) {
        TraceCaught("");
    }
}

void UrlFilteringViewModel::EditUrlExclusion()
{
    try {
        // A false result is turned into an exception so that it ends in the same trace as other
        // failures; the caller learns nothing of it.
        Require(List().EditCurrentItem(), "GetUrlExclusionsList()->EditCurrentItem()",
                __PRETTY_FUNCTION__);
    } catch (const std::exception&) {
        TraceCaught("");
    }
}

void UrlFilteringViewModel::RemoveUrlExclusion()
{
    try {
        // Works on the list's selection and gives no result to check. Exceptions are caught here
        // because the slot is run by a signal, and Qt does not support exceptions passing through
        // its signal dispatch.
        List().RemoveSelectedRows();
    } catch (const std::exception&) {
        TraceCaught("");
    }
}

} // namespace ui
