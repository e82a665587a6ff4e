/*
 * Shows the custom profiles of a policy as a list and adds, edits, renames, removes and exports
 * them. The policy's vector, m_profileList and the rows of the list model hold the same profiles
 * in the same order, and one row number is used for all three, so a change must reach each of
 * them. Commands write into the policy at once, while the page's sync step writes only the lock.
 * Dialogs work on a clone or a copy whose result is taken over after acceptance. Loading rebuilds
 * the list and the model from the policy.
 */
#include <qt/viewmodels/profiles/profile_list_view_model.h>

#include <qt/viewmodels/common/result_texts.h>
#include <qt/viewmodels/profiles/new_profile_name_view_model.h>
#include <qt/viewmodels/profiles/profile_dialog_parameters.h>
#include <services/exportimport/profile_settings_json.h>

#include <base_services.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <od/detail/product_services.h>
#include <qt/common/profiles/profile_templates.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <QtCore/QVariantList>

#include <functional>
#include <set>

namespace ui {

namespace {

namespace ps = vzm::profile_store;
using ProfileCopy = framework::CProfile<ps::Profile>;
using framework::ui::TraceCaught;
using framework::ui::TraceUi;

// Level of the optional steps' traces (a dialog that was not accepted) and
// of the completed commands.
constexpr uint32_t kTraceInfo = 500;
constexpr uint32_t kTraceDone = 700;

// A profile over a copy of `profile`, without field description.
boost::shared_ptr<ProfileCopy> MakeProfileCopy(const ps::Profile& profile)
{
    // The new profile object holds its own copy, so what a dialog writes into it does not reach
    // the policy until the caller copies it back.
    return boost::make_shared<ProfileCopy>(profile, framework::FieldsDescriptionPtr());
}

// Whether the two profiles differ in any member: id, name, scan level,
// scan settings, actions, file filter or scan area.
bool ProfilesDiffer(const ProfileCopy& edited, const ps::Profile& stored)
{
    // The comparison follows the structure's descriptor instead of a list of members written out
    // here. It reads `stored` through an untyped pointer, so both sides must be of the same
    // structure type.
    const pyx::anydescrptr_holder_t<void>& holder = edited.GetStructure();
    return !framework::detail::DescribedEqual(holder.descriptor(), holder.get(), &stored);
}

} // namespace

ProfileListViewModel::ProfileListViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<PolicyProfile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile))
{
    // The model and the lock are created here because the later init steps use them: one connects
    // their signals, the other fills them.
    m_listModel = framework::ui::CreateTreeModel(this);
    m_profileListModel = m_listModel->GetItemModel();
    // Field 6: the custom profiles of the policy.
    m_listLock = new QLockFieldData(m_profile, 6, this);
}

QObject* ProfileListViewModel::GetProfileList() const
{
    return m_profileListModel.data();
}

QLockFieldData* ProfileListViewModel::GetProfileListParamsLock()
{
    return m_listLock.data();
}

// Fetched from the profile on each call and not kept as a reference, so the page works on the
// structure the profile holds at that moment.
vzm::VzmPolicy& ProfileListViewModel::Policy() const
{
    return *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get());
}

// Gives the policy's own vector, not a copy. Appending to it or swapping it ends the validity of
// references to its elements.
pyx::types::vector_t<ps::Profile>& ProfileListViewModel::Profiles() const
{
    return Policy().protectionPolicy.profiles.profiles;
}

void ProfileListViewModel::OnInitDataImpl()
{
    LoadData();
    // The list's buttons follow the page's read-only state from the start.
    UpdateButtonState();
}

void ProfileListViewModel::OnInitConnectionsImpl()
{
    QObject* model = m_profileListModel.data();
    framework::ui::ConnectChecked(model, SIGNAL(SelectionChanged()), this,
                                  SLOT(OnSelectionChanged()));
    // A changed mandatory flag has to mark the page as modified, because the flag reaches the
    // policy only through the sync step.
    framework::ui::ConnectChecked(m_listLock.data(), SIGNAL(IsMandatoryChanged()), this,
                                  SIGNAL(DataIsChanged()));
    // The list model only asks for a row to be added or deleted. The slots here run the dialogs
    // and change the policy and the rows themselves.
    framework::ui::ConnectChecked(model, SIGNAL(InsertRequest()), this, SLOT(AddProfile()));
    framework::ui::ConnectChecked(model, SIGNAL(DeleteRequest()), this, SLOT(RemoveProfile()));
    framework::ui::ConnectChecked(model, SIGNAL(EnableStateChanged()), this,
                                  SLOT(UpdateButtonState()));
    // The console makes a page read-only after creating it: the buttons
    // follow.
    framework::ui::ConnectChecked(this, SIGNAL(IsReadOnlyChanged()), this,
                                  SLOT(UpdateButtonState()));
}

void ProfileListViewModel::OnSyncDataImpl()
{
    // Nothing else to write: adding, editing, renaming and removing have already changed the
    // policy.
    m_listLock->SyncToProfile(m_profile);
}

void ProfileListViewModel::OnUpdateDataImpl()
{
    LoadData();
    UpdateButtonState();
}

void ProfileListViewModel::LoadData()
{
    // The order matters. Each row's "state" is looked up in the assigned ids, and the model is
    // filled from m_profileList, so both must be ready before the model.
    LoadAssignedProfileIds();
    LoadProfileList();
    FillProfileListModel();
}

void ProfileListViewModel::LoadAssignedProfileIds()
{
    // Collects the ids of the profiles in use. As it is a set, a profile assigned to many objects
    // appears once. The result decides the "state" of a row and whether removing a profile asks
    // first.
    m_assignedProfileIds.clear();
    const vzm::VzmPolicy& policy = Policy();
    const ps::ProfileAssignmentContainer& assignments = policy.protectionPolicy.profileAssignments;
    // The Intaro-wide assignment counts as in use only with attachment type 1. With another type
    // its id may still be stored, but the row is not shown as assigned because of it.
    if (policy.infrastructureAttachment.attachmentType == 1 &&
        !assignments.profileAssignedToIntaro.empty())
        m_assignedProfileIds.insert(
            detail::ProfileIdToQString(assignments.profileAssignedToIntaro));
    for (const ps::InfrastructureProfileAssignment& infrastructure :
         assignments.profilesAssignedToInfrastructures) {
        for (const ps::ManagedObjectProfileAssignment& object : infrastructure.profileAssignments)
            m_assignedProfileIds.insert(detail::ProfileIdToQString(object.profileId));
        // The NSX part holds a default id, skipped when empty, and a list of items with ids of
        // their own; both count as use.
        const ps::NSXProfileAssignment& nsx = infrastructure.nsxProfileAssignments;
        if (!nsx.defaultProfileId.empty())
            m_assignedProfileIds.insert(detail::ProfileIdToQString(nsx.defaultProfileId));
        for (const ps::NSXProfileAssignmentItem& item : nsx.items)
            m_assignedProfileIds.insert(detail::ProfileIdToQString(item.profileId));
    }
}

void ProfileListViewModel::LoadProfileList()
{
    const pyx::types::vector_t<ps::Profile>& profiles = Profiles();
    // Rebuilt in the order of the policy's vector, so that row i of the list is profile i of the
    // policy.
    m_profileList.clear();
    m_profileList.reserve(static_cast<int>(profiles.size()));
    for (const ps::Profile& profile : profiles)
        m_profileList.append(
            {detail::ProfileIdToQString(profile.id), detail::ProfileNameToQString(profile.name)});
    m_listLock->UpdateFromProfile(m_profile);
}

void ProfileListViewModel::FillProfileListModel()
{
    QObject* root = new QObject(this);
    QVariantList children;
    children.reserve(m_profileList.size());
    for (const ProfileListItem& item : m_profileList)
        children.append(QVariant::fromValue(CreateProfileListItemObject(item)));
    // The rows are handed over as the root's "children" property, a list of object pointers, so it
    // is set before the model receives the root.
    root->setProperty("children", children);
    m_listModel->SetRootData(root);
}

// Used both for filling the list and for a newly added profile, so that all rows carry the same
// three properties.
QObject* ProfileListViewModel::CreateProfileListItemObject(const ProfileListItem& item)
{
    QObject* data = new QObject(this);
    UpdateProfileListItemData(data, item);
    return data;
}

void ProfileListViewModel::UpdateProfileListItemData(QObject* data,
                                                     const ProfileListItem& item) const
{
    CONTRACT_INVARIANT_NOT_NULL(data);
    // True when the id is among the assigned ids at this moment. A later change of that set does
    // not reach the row until it is updated again.
    data->setProperty("state", m_assignedProfileIds.contains(item.id));
    data->setProperty("name", item.name);
    data->setProperty("profileId", item.id);
}

void ProfileListViewModel::AppendProfileListItem(const ProfileListItem& item)
{
    m_profileList.append(item);
}

void ProfileListViewModel::RefreshRow(int row)
{
    // Reads the profile back from the policy, so a caller must have written its change there
    // first.
    const ps::Profile& profile = Profiles()[static_cast<uint32_t>(row)];
    m_profileList[row] = {detail::ProfileIdToQString(profile.id),
                          detail::ProfileNameToQString(profile.name)};
    const QModelIndex index = m_profileListModel->index(row, 0, QModelIndex());
    QObject* data = CONTRACT_INVARIANT_NOT_NULL(m_listModel->GetData(index));
    UpdateProfileListItemData(data, m_profileList[row]);
    // The row keeps its data object and only the properties on it change. Those are set by name,
    // which by itself tells the model nothing if they are dynamic, so the same object is handed
    // over again.
    m_listModel->ReplaceData(index, data);
}

void ProfileListViewModel::UpdateButtonState()
{
    // The flags set here also guard the commands: adding, renaming and removing return at once
    // when theirs is off. Viewing stays possible on a read-only page, and removing also needs a
    // selected row.
    const bool readOnly = GetIsReadOnly();
    m_listModel->SetIsAddEnabled(!readOnly);
    m_listModel->SetIsEditEnabled(!readOnly);
    m_listModel->SetIsViewEnabled(true);
    m_listModel->SetIsRemoveEnabled(!readOnly && !m_listModel->GetSelectedIndexes().isEmpty());
}

void ProfileListViewModel::OnSelectionChanged()
{
    UpdateButtonState();
}

// --- adding -----------------------------------------------------------------

void ProfileListViewModel::AddProfile()
{
    // The command can be called without the button, so the flag is checked here as well.
    if (!m_listModel->GetIsAddEnabled())
        return;
    try {
        ps::Profile added;
        // Two dialogs follow each other, one for the name and one for the settings. The policy is
        // touched only after both were accepted, so cancelling the second also drops the profile
        // named in the first.
        if (!RunAddNewProfileDialog(added)) {
            TraceUi(kTraceInfo, "AddProfile: skipped by add new dialog settings.");
            return;
        }
        const boost::shared_ptr<ProfileCopy> edited = MakeProfileCopy(added);
        if (!RunProfileSettingsDialog(edited)) {
            TraceUi(kTraceInfo, "AddProfile: skipped by edit settings.");
            return;
        }
        // Refers to the edited copy and not to an element of the policy's vector, so the append
        // below cannot invalidate it.
        const ps::Profile& profile = *CONTRACT_INVARIANT_NOT_NULL(edited->Get());
        // Policy, list and model each get the new profile at the end, which gives it the same row
        // number in all three.
        Profiles().push_back(profile);
        const ProfileListItem item{detail::ProfileIdToQString(profile.id),
                                   detail::ProfileNameToQString(profile.name)};
        AppendProfileListItem(item);
        // The invalid parent index puts the row at the top level of the model.
        m_listModel->AppendData(CreateProfileListItemObject(item), QModelIndex());
        TraceUi(kTraceDone, "AddProfile: added new custom profile.");
    } catch (const std::exception&) {
        TraceCaught("AddProfile:");
    }
}

bool ProfileListViewModel::RunAddNewProfileDialog(ps::Profile& profile)
{
    // The dialog appends to a clone of the policy. Whatever it does there, the policy itself stays
    // as it is until AddProfile has finished both dialogs.
    const boost::shared_ptr<PolicyProfile> clone = framework::CloneProfile(m_profile);
    if (DoModalDialog("AddNewProfile", framework::MakeCreationParameters(clone)) !=
        framework::ui::DialogResult::Accepted)
        return false;
    const pyx::types::vector_t<ps::Profile>& current = Profiles();
    const pyx::types::vector_t<ps::Profile>& result =
        CONTRACT_INVARIANT_NOT_NULL(clone->Get())->protectionPolicy.profiles.profiles;
    // Acceptance must mean exactly one more profile: with 3 in the policy the clone must hold 4.
    // Any other count is an error, since it would be unclear which profile is the new one.
    if (result.size() != current.size() + 1)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "Invalid AddNewProfile dialog result.";
    // The dialog appends at the end, so the last element is the new profile.
    const ps::Profile& added = result[result.size() - 1];
    // Checked against the policy's list and not the clone's. The clone already contains the new
    // profile, so its name would be found there every time.
    if (!CheckNewProfileValidity(current, added))
        throw pyx::CheckFailedException(__FILE__, __LINE__);
    // Copied out because `added` refers into the clone, which may be gone once this function
    // returns.
    profile = added;
    return true;
}

bool ProfileListViewModel::RunProfileSettingsDialog(const boost::shared_ptr<ProfileCopy>& profile)
{
    const boost::shared_ptr<framework::ui::CreationParameters> parameters =
        framework::MakeCreationParameters(profile);
    const ps::Profile& settings = *CONTRACT_INVARIANT_NOT_NULL(profile->Get());
    // Gives the dialog the profile's own id and name, and those of the main and the unassigned
    // profile. It throws without a default settings service, and the dialog is not opened then.
    detail::SetProfileDialogParameters(parameters, settings.id,
                                       detail::ProfileNameToQString(settings.name));
    // The dialog follows the page's read-only state, so the settings can be opened for viewing on
    // a page that must not change them.
    parameters->SetProperty("IsReadOnly", GetIsReadOnly());
    return DoModalDialog("ProfileSettings", parameters) == framework::ui::DialogResult::Accepted;
}

// --- editing and renaming ---------------------------------------------------

void ProfileListViewModel::EditProfile()
{
    try {
        // Works on the current row, not on the selection, so it handles one profile even when
        // several rows are selected.
        const QModelIndex index = m_listModel->GetCurrentIndex();
        CONTRACT_INVARIANT(index.isValid());
        EditProfile(static_cast<long>(index.row()));
    } catch (const std::exception&) {
        TraceCaught("EditProfile: ");
    }
}

void ProfileListViewModel::EditProfile(long row)
{
    CONTRACT_INVARIANT(row >= 0);
    CONTRACT_INVARIANT(row < m_profileList.size());
    // Refers to the policy's own element, so the assignment further down changes the policy
    // directly.
    ps::Profile& stored = Profiles()[static_cast<uint32_t>(row)];
    const boost::shared_ptr<ProfileCopy> edited = MakeProfileCopy(stored);
    // The dialog and its sub-dialogs write into the copy; a cancelled dialog
    // leaves the policy as it was.
    if (!RunProfileSettingsDialog(edited))
        return;
    // An accepted dialog without a real change leaves both the policy and the row alone.
    if (!ProfilesDiffer(*edited, stored))
        return;
    // The whole profile is taken over, name included, and it must be in the policy before
    // RefreshRow reads it back.
    stored = *edited->Get();
    RefreshRow(static_cast<int>(row));
}

void ProfileListViewModel::RenameProfile()
{
    try {
        const QModelIndex index = m_listModel->GetCurrentIndex();
        CONTRACT_INVARIANT(index.isValid());
        RenameProfile(static_cast<long>(index.row()));
    } catch (const std::exception&) {
        TraceCaught("RenameProfile:");
    }
}

void ProfileListViewModel::RenameProfile(long row)
{
    // Unlike EditProfile, which opens its dialog read-only in that case, renaming has nothing to
    // offer when editing is off.
    if (!m_listModel->GetIsEditEnabled())
        return;
    CONTRACT_INVARIANT(row >= 0);
    CONTRACT_INVARIANT(row < m_profileList.size());
    const QString current = m_profileList[static_cast<int>(row)].name;
    const QString name = RunSetProfileNameDialog(current);
    // An empty name stands for a cancelled dialog, a failed one or a blank entry, and none of them
    // changes anything.
    if (name.isEmpty() || name == current)
        return;
    // Only the name changes. Assignments refer to a profile by its id, so they stay correct
    // without an update.
    Profiles()[static_cast<uint32_t>(row)].name = detail::ToPyxString(name);
    RefreshRow(static_cast<int>(row));
}

QString ProfileListViewModel::RunSetProfileNameDialog(const QString& currentName)
{
    try {
        // The dialog gets a clone of the policy, so that only the returned text can have an
        // effect, and the caller writes it.
        const boost::shared_ptr<framework::ui::CreationParameters> parameters =
            framework::MakeCreationParameters(framework::CloneProfile(m_profile));
        parameters->SetProperty("ProfileName", currentName);
        // Names the one value to be read back from the dialog after it closes.
        ResultsMap results(QStringLiteral("ProfileName"));
        if (DoModalDialog("SetProfileName", parameters, results) !=
            framework::ui::DialogResult::Accepted)
            return QString();
        // Trimmed here, so a name made of spaces becomes empty and the caller treats it like a
        // cancelled dialog.
        return results.value(QStringLiteral("ProfileName")).toString().trimmed();
    } catch (const std::exception&) {
        TraceCaught("");
        return QString();
    }
}

// --- removing ---------------------------------------------------------------

void ProfileListViewModel::RemoveProfile()
{
    if (!m_listModel->GetIsRemoveEnabled())
        return;
    try {
        // Each selected row once, highest first, so that the rows still to
        // delete keep their numbers.
        std::set<int, std::greater<int>> rows;
        // The selection may hold several indexes for one row, for example one per column, and the
        // set reduces them to one. With rows 1 and 3 selected, 3 goes first; the other way round,
        // deleting 1 would turn row 3 into row 2.
        for (const QModelIndex& index : m_listModel->GetSelectedIndexes())
            rows.insert(index.row());
        // The answer is not used: a removal the user declines keeps that profile, and the loop
        // goes on with the next row. An exception, in contrast, ends the loop, and rows already
        // deleted stay deleted.
        for (int row : rows)
            DeleteProfile(row);
    } catch (const std::exception&) {
        TraceCaught("RemoveProfile: ");
    }
}

bool ProfileListViewModel::DeleteProfile(int index)
{
    CONTRACT_INVARIANT(index >= 0);
    CONTRACT_INVARIANT(index < m_profileList.size());
    const ProfileListItem item = m_profileList[index];
    // Comes before any change, so a refusal leaves everything in place. When it answers true, the
    // assignments have already been moved away from this profile.
    if (!ConfirmProfileRemoval(item.id, item.name))
        return false;
    // The same row goes from the model, from m_profileList and, below, from the policy's vector.
    // Leaving one out would make later row numbers point at the wrong profile.
    m_profileListModel->removeRow(index, QModelIndex());
    m_profileList.remove(index);
    pyx::types::vector_t<ps::Profile>& profiles = Profiles();
    pyx::types::vector_t<ps::Profile> kept;
    // The vector has as many elements as m_profileList, and the index check above shows that there
    // is at least one, so the subtraction cannot wrap.
    kept.reserve(profiles.size() - 1);
    // Moves every profile except the removed one into a new vector in the same order: of three
    // profiles with index 1 removed, 0 and 2 remain and become 0 and 1.
    for (uint32_t i = 0; i < profiles.size(); ++i)
        if (i != static_cast<uint32_t>(index))
            kept.push_back(std::move(profiles[i]));
    // The policy takes over the shorter vector; the old one, with the removed profile, is
    // destroyed at the end of the function.
    profiles.swap(kept);
    return true;
}

bool ProfileListViewModel::ConfirmProfileRemoval(const QString& id, const QString& name)
{
    // Only a profile in use needs the question, because its removal changes what other objects are
    // protected with.
    if (m_assignedProfileIds.contains(id)) {
        const boost::shared_ptr<framework::ui::CreationParameters> parameters =
            framework::MakeCreationParameters(m_profile);
        parameters->SetProperty("ProfileName", name);
        if (DoModalDialog("RemoveProfileWarning", parameters) !=
            framework::ui::DialogResult::Accepted)
            return false;
        // After acceptance nothing refers to the id any more, as the reassignment below replaces
        // it, so it must not count as assigned.
        m_assignedProfileIds.remove(id);
    }
    // Also without a question: the Intaro-wide assignment of a policy that is
    // not attached through the Intaro server names no row of the set above,
    // yet must not keep pointing at a profile that is gone.
    ReassignRemovedProfile(detail::ToUtf8String(id));
    return true;
}

void ProfileListViewModel::ReassignRemovedProfile(const pyx::types::string8_t& removedId)
{
    // The main profile takes the place of the removed one. It is not in the custom list, so it
    // cannot be removed from this page and the new reference stays valid.
    const pyx::types::string8_t mainId = detail::RequireDefaultSettings()->GetMainProfileId();
    ps::ProfileAssignmentContainer& assignments = Policy().protectionPolicy.profileAssignments;
    if (assignments.profileAssignedToIntaro == removedId)
        assignments.profileAssignedToIntaro = mainId;
    for (ps::InfrastructureProfileAssignment& infrastructure :
         assignments.profilesAssignedToInfrastructures) {
        for (ps::ManagedObjectProfileAssignment& object : infrastructure.profileAssignments)
            if (object.profileId == removedId)
                object.profileId = mainId;
        ps::NSXProfileAssignment& nsx = infrastructure.nsxProfileAssignments;
        // The default is replaced before the items are visited, as they take it over. If the
        // removed profile is both the default and an item's profile, the default becomes the main
        // profile and then the item does too. With the items first, they would get the removed id
        // again.
        if (nsx.defaultProfileId == removedId)
            nsx.defaultProfileId = mainId;
        for (ps::NSXProfileAssignmentItem& item : nsx.items)
            if (item.profileId == removedId)
                item.profileId = nsx.defaultProfileId;
    }
}

// --- export -----------------------------------------------------------------

QString ProfileListViewModel::ExportProfileSettings(QString filePath)
{
    return EnumToKeyText<::ResultCode>(ExportProfileSettingsImpl(filePath));
}

::ResultCode::Type ProfileListViewModel::ExportProfileSettingsImpl(const QString& filePath)
{
    // Everything thrown below ends here as a result code, so the caller gets a key text in every
    // case.
    try {
        // An empty list has nothing to export, whatever the current index.
        if (m_profileListModel->rowCount(QModelIndex()) == 0)
            return ::ResultCode::Prohibited;
        // Exports the current row and not the selection, so one file holds the settings of one
        // profile.
        const QModelIndex index = m_listModel->GetCurrentIndex();
        CONTRACT_INVARIANT(index.isValid());
        // A returned failure code and a caught exception go through the same conversion, so both
        // reach the form as values of the same enumeration.
        return ToExportImportResult(ExportProfileByIndex(index.row(), filePath));
    } catch (...) {
        return ToExportImportResult(
            pyx::detail::TraceError(GetTracer(), "ExportProfileSettingsImpl: "));
    }
}

pyx::result_t ProfileListViewModel::ExportProfileByIndex(int row, const QString& filePath)
{
    CONTRACT_INVARIANT(row >= 0);
    CONTRACT_INVARIANT(row < m_profileList.size());
    // Bound as the settings base type, so the writer receives the settings without the profile's
    // id and name. An import therefore gives them to a profile with a new id and a name of its
    // own.
    const ps::ProfileSettings& settings = Profiles()[static_cast<uint32_t>(row)];
    return services::export_import::ExportToJsonFile(GetServiceLocator(),
                                                     detail::ToPyxString(filePath), settings);
}

} // namespace ui
