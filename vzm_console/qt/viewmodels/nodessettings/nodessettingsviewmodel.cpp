/*
 * Backs the page that assigns protection profiles to infrastructure nodes and holds the OAS switch
 * with its lock. It owns a connection model, a VM tree and an NSX list that work on one shared
 * policy: loading fills them from it, and syncing lets them write first and then stamps the
 * attachment and assignment types. Entering or leaving Intaro mode rewrites the policy's
 * assignment list at once and reloads the page. Because that prunes the list,
 * `m_loadedAssignments` keeps a fuller copy from which an infrastructure's entry can be brought
 * back. When the mode is left before an infrastructure is named, the restoring waits for the
 * connection model's next loaded signal.
 */
#include <qt/viewmodels/nodessettings/nodessettingsviewmodel.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/qt_trace.h>
#include <od/detail/policy_field_ids.h>
#include <od/detail/product_services.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <qt/viewmodels/profiles/profile_dialog_parameters.h>
#include <services/intaro/iintaroservice.h>

#include <pyx/contracts.h>

#include <boost/make_shared.hpp>

namespace ui {

namespace ps = vzm::profile_store;
using framework::ui::ConnectChecked;
using framework::ui::GuardSlot;
using framework::ui::TraceUi;
using framework::ui::Untagged;

namespace {

// Compared with and written to the policy's `attachmentType`; a named infrastructure is stored as
// 0.
constexpr uint32_t kAttachedToIntaro = 1;
// The two values of an entry's `assignmentType`. The load reads them to choose the infrastructure
// type, and the save writes one of them to every entry.
constexpr uint32_t kNodeAssignments = 0;
constexpr uint32_t kNsxAssignments = 1;
constexpr int kOasEnabledField = 0;

bool IsTenant()
{
    return product_detail::initialization::IsTenantEdition();
}

} // namespace

NodesSettingsViewModel::NodesSettingsViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<PolicyProfile>& profile,
    const boost::shared_ptr<services::intaro::IIntaroService>& intaroService, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile))
{
    // Created without a parent because the tree adopts it. The tree and the NSX list both receive
    // this same object, so they follow one connection state.
    auto* connection = new ServerConnectionViewModel(creationParameters, intaroService, nullptr);
    m_connectionModel = connection;
    try {
        // The tree takes the connection model as its child at once; it
        // moves to the page below.
        m_vmTree = new PolicyNodesVmTreeViewModel(creationParameters, m_profile, connection, this);
    } catch (...) {
        delete connection;
        throw;
    }
    m_nsxProfileAssignmentTree =
        new NsxToWdxProfileAssignListViewModel(creationParameters, m_profile, connection, this);
    m_isOasEnabledLock = new QLockFieldData(m_profile, kOasEnabledField, this);
    m_infrastructureType = InfrastructureType::HostsAndClusters;
    // Ends the tree's ownership, so that the page owns the connection model next to its two users.
    connection->setParent(this);
}

// Clearing drops the references only; the objects are children of the page and go with it in the
// base destructor. After this the checked getters would fail their contract.
NodesSettingsViewModel::~NodesSettingsViewModel()
{
    m_connectionModel.clear();
    m_vmTree.clear();
    m_nsxProfileAssignmentTree.clear();
    m_profile.reset();
}

// Looks the policy up through the profile at each call and fails the contract when there is none,
// so callers need no null check.
vzm::VzmPolicy& NodesSettingsViewModel::Policy() const
{
    return *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get());
}

// Connections and lifecycle ---------------------------------------------------------

void NodesSettingsViewModel::OnInitConnectionsImpl()
{
    // Has to come before the queued connection below: Qt copies the arguments of a queued signal
    // by their registered types and cannot deliver them unregistered.
    ServerConnectionViewModel::RegisterMetaTypes();
    // Passes the page's own list-loaded signal on to the connection model through the event loop,
    // so the model handles the answer after the emitting call has returned.
    framework::ui::ConnectQueuedChecked(
        this,
        SIGNAL(OnIntaroInfoListLoadedSignal(result_t, services::intaro::InfrastructureDataList)),
        GetConnectionModel(),
        SIGNAL(OnIntaroInfoListLoadedSignal(result_t, services::intaro::InfrastructureDataList)));
    ConnectChecked(this, SIGNAL(IsOasEnabledChanged(bool)), this, SIGNAL(DataIsChanged()));
    ConnectChecked(m_isOasEnabledLock, SIGNAL(IsMandatoryChanged()), this, SIGNAL(DataIsChanged()));
    // Any edit that reaches `DataIsChanged` makes the page valid again until the next validation.
    ConnectChecked(this, SIGNAL(DataIsChanged()), this, SLOT(ResetDataValidity()));
    ConnectChecked(GetConnectionModel(), SIGNAL(IsDataValidChanged()), this,
                   SLOT(ResetDataValidity()));
    ConnectChecked(GetConnectionModel(), SIGNAL(IsIntaroModeChanged()), this,
                   SLOT(OnIntaroModeChanged()));
    ConnectChecked(GetVmTree(), SIGNAL(DataIsChanged()), this, SLOT(ResetDataValidity()));
    ConnectChecked(GetNsxProfileAssignmentTree(), SIGNAL(DataIsChanged()), this,
                   SLOT(ResetDataValidity()));
    ConnectChecked(this, SIGNAL(InfrastructureTypeChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(this, SIGNAL(ValidateInputData()), this, SLOT(UpdateDataValidity()));
    // Queued: the tree and the NSX list take the new assignment first. Not
    // a slot: the page's interface stays as its callers know it.
    const bool restoring = static_cast<bool>(QObject::connect(
        GetConnectionModel(), &ServerConnectionViewModel::RaiseIntaroInfrastructureDataLoaded, this,
        [this] { RestoreAfterIntaroMode(); }, Qt::QueuedConnection));
    // A connection that was not made would leave assignments unrestored without any sign, so it is
    // treated as a broken invariant, as in the checked connects above.
    CONTRACT_INVARIANT(restoring);
}

void NodesSettingsViewModel::OnInitDataImpl()
{
    // The first load marks nothing modified.
    QObject* const blocked[] = {GetConnectionModel(), GetVmTree(), GetNsxProfileAssignmentTree(),
                                this};
    // Keeps each object's earlier blocking state so that it is put back as it was, not simply
    // unblocked. Both the normal and the failing path restore it; otherwise a failed load would
    // leave the page silent for good.
    bool previous[4];
    for (int i = 0; i < 4; ++i)
        previous[i] = blocked[i]->blockSignals(true);
    try {
        KeepLoadedAssignments();
        LoadFromProfile();
    } catch (...) {
        for (int i = 0; i < 4; ++i)
            blocked[i]->blockSignals(previous[i]);
        throw;
    }
    for (int i = 0; i < 4; ++i)
        blocked[i]->blockSignals(previous[i]);
    // Runs after the signals are released, so a change of validity is not swallowed with the
    // signals of the load.
    ResetDataValidity();
}

void NodesSettingsViewModel::OnUpdateDataImpl()
{
    // A reload from outside brings another stored state; the reload of a
    // mode switch works on the pruned list and keeps the loaded one aside.
    if (!m_switchingMode)
        KeepLoadedAssignments();
    GetConnectionModel()->OnUpdateData();
    GetVmTree()->OnUpdateData();
    GetNsxProfileAssignmentTree()->OnUpdateData();
    LoadFromProfile();
    ResetDataValidity();
}

// Replaces the whole copy, so entries remembered from an earlier state are forgotten.
void NodesSettingsViewModel::KeepLoadedAssignments()
{
    m_loadedAssignments =
        Policy().protectionPolicy.profileAssignments.profilesAssignedToInfrastructures;
}

// Merges by infrastructure id instead of replacing. With A and B remembered and only an edited A
// in the policy, the result is the edited A plus the old B. The search is repeated for each entry
// because `push_back` may invalidate iterators.
void NodesSettingsViewModel::KeepCommittedAssignments()
{
    for (const ps::InfrastructureProfileAssignment& entry :
         Policy().protectionPolicy.profileAssignments.profilesAssignedToInfrastructures) {
        const auto found = detail::FindInfrastructureProfileAssignment(entry.infrastructureId,
                                                                       m_loadedAssignments);
        if (found != m_loadedAssignments.end())
            *found = entry;
        else
            m_loadedAssignments.push_back(entry);
    }
}

// The attachment has to be loaded before the type, because `LoadInfrastructureType` asks the
// connection model for the mode that the attachment sets.
void NodesSettingsViewModel::LoadFromProfile()
{
    LoadOasSettings();
    LoadInfrastructureAttachment();
    LoadInfrastructureType();
    GetConnectionModel()->OnUpdateData();
    // The connection model has just taken the loaded attachment's entry
    // from the service's list; the children hear of it only through a
    // load's answer, so they are handed it here, keeping their assignments.
    GetVmTree()->OnIntaroInfrastructureDataLoaded(false);
    GetNsxProfileAssignmentTree()->OnIntaroInfrastructureDataLoaded(false);
    GetVmTree()->OnUpdateData();
    GetNsxProfileAssignmentTree()->OnUpdateData();
}

void NodesSettingsViewModel::LoadOasSettings()
{
    SetIsOasEnabled(Policy().protectionPolicy.isOasEnabled);
    m_isOasEnabledLock->UpdateFromProfile(m_profile);
}

void NodesSettingsViewModel::LoadInfrastructureAttachment()
{
    const vzm::InfrastructureAttachmentInfo& attachment = Policy().infrastructureAttachment;
    ServerConnectionViewModel* connection = GetConnectionModel();
    connection->SetIsIntaroModeSupported(true);
    const bool intaro = attachment.attachmentType == kAttachedToIntaro;
    if (intaro) {
        connection->SetInfrastructureName(QString());
        connection->SetInfrastructureId(QString());
    } else {
        connection->SetInfrastructureName(
            detail::ProfileNameToQString(attachment.infrastructureName));
        connection->SetInfrastructureId(detail::ProfileIdToQString(attachment.infrastructureId));
    }
    // Set last, when name and id are in place. If this signals a change during a reload,
    // `OnIntaroModeChanged` finds the policy already in the same mode and returns at once.
    connection->SetIsIntaroMode(intaro);
}

// NSX is chosen only for exactly one entry of the NSX type, outside the tenant edition and Intaro
// mode. One entry of type 1 gives NSX; two such entries, or none, give hosts and clusters.
void NodesSettingsViewModel::LoadInfrastructureType()
{
    const auto& assignments =
        Policy().protectionPolicy.profileAssignments.profilesAssignedToInfrastructures;
    InfrastructureType::Type type = InfrastructureType::HostsAndClusters;
    if (!IsTenant() && !GetConnectionModel()->GetIsIntaroMode() && assignments.size() == 1 &&
        assignments[0].assignmentType == kNsxAssignments)
        type = InfrastructureType::HostsAndClusters_NsxSecurityProfiles;
    SetInfrastructureType(type);
}

// The types are stamped after the tree and the NSX list have synced, so entries they leave in the
// policy are covered too. The remembered copy is updated last and so takes over the final types.
void NodesSettingsViewModel::OnSyncDataImpl()
{
    SaveOasSettings();
    GetVmTree()->OnSyncData();
    GetNsxProfileAssignmentTree()->OnSyncData();
    SaveInfrastructureAttachment();
    SaveAssignmentTypes();
    // What is committed is what a later mode switch starts from; an
    // infrastructure the commit has no element for (Intaro mode) keeps its
    // element as loaded.
    KeepCommittedAssignments();
}

void NodesSettingsViewModel::SaveOasSettings()
{
    Policy().protectionPolicy.isOasEnabled = m_isOasEnabled;
    m_isOasEnabledLock->SyncToProfile(m_profile);
}

void NodesSettingsViewModel::SaveInfrastructureAttachment()
{
    vzm::InfrastructureAttachmentInfo& attachment = Policy().infrastructureAttachment;
    // The tenant edition is stored as attached to Intaro whatever the connection model says. Id
    // and name are emptied so that no earlier infrastructure stays behind in the policy.
    if (IsTenant() || GetConnectionModel()->GetIsIntaroMode()) {
        attachment.attachmentType = kAttachedToIntaro;
        attachment.infrastructureId = pyx::types::string8_t();
        attachment.infrastructureName = pyx::types::string16_t();
        return;
    }
    attachment.attachmentType = 0;
    attachment.infrastructureId = detail::ToUtf8String(GetConnectionModel()->GetInfrastructureId());
    attachment.infrastructureName =
        detail::ToPyxString(GetConnectionModel()->GetInfrastructureName());
}

// One type is written to all entries, since the choice belongs to the page and not to a single
// infrastructure. In the tenant edition or Intaro mode it is the node type, even if NSX was
// selected.
void NodesSettingsViewModel::SaveAssignmentTypes()
{
    const uint32_t type =
        !IsTenant() && !GetConnectionModel()->GetIsIntaroMode() &&
                m_infrastructureType == InfrastructureType::HostsAndClusters_NsxSecurityProfiles
            ? kNsxAssignments
            : kNodeAssignments;
    for (ps::InfrastructureProfileAssignment& entry :
         Policy().protectionPolicy.profileAssignments.profilesAssignedToInfrastructures)
        entry.assignmentType = type;
}

void NodesSettingsViewModel::OnIntaroModeChanged()
{
    vzm::VzmPolicy& policy = Policy();
    const bool intaro = GetConnectionModel()->GetIsIntaroMode();
    // Nothing to do when the policy already has this mode, as when a load has just set the
    // connection model from it. This also keeps the reload below from starting another switch.
    if (intaro == (policy.infrastructureAttachment.attachmentType == kAttachedToIntaro))
        return;
    // Written now and not at the commit, because the reload below reads the mode back from the
    // policy and would otherwise undo the switch.
    policy.infrastructureAttachment.attachmentType = intaro ? kAttachedToIntaro : 0;
    // Stays empty when Intaro mode is entered, which clears the policy's list. On leaving it holds
    // at most the current infrastructure's entry: with A and B remembered and B connected, the
    // list becomes just B.
    pyx::types::vector_t<ps::InfrastructureProfileAssignment> kept;
    m_restorePending = false;
    if (!intaro) {
        const pyx::types::string8_t id =
            detail::ToUtf8String(GetConnectionModel()->GetInfrastructureId());
        // From the list as loaded: the policy's own was pruned when Intaro
        // mode was entered.
        const auto found = detail::FindInfrastructureProfileAssignment(id, m_loadedAssignments);
        if (!id.empty() && found != m_loadedAssignments.end())
            kept.push_back(*found);
        // A choice in the infrastructure list leaves Intaro mode before the
        // connection model names the chosen infrastructure.
        m_restorePending = id.empty();
    }
    policy.protectionPolicy.profileAssignments.profilesAssignedToInfrastructures = kept;
    if (intaro && m_infrastructureType != InfrastructureType::HostsAndClusters) {
        TraceUi(700, "NodesSettingsViewModel: OnIntaroModeChanged: ",
                "Update unfrastructure type to HostsAndClusters");
        SetInfrastructureType(InfrastructureType::HostsAndClusters);
    }
    m_switchingMode = true;
    try {
        OnUpdateData();
    } catch (...) {
        // A flag left set would make later reloads from outside skip `KeepLoadedAssignments` and
        // go on restoring from an outdated list.
        m_switchingMode = false;
        throw;
    }
    m_switchingMode = false;
}

// Finishes a switch out of Intaro mode that had no infrastructure id yet. Loaded signals that
// arrive with nothing pending are ignored.
void NodesSettingsViewModel::RestoreAfterIntaroMode()
{
    if (!m_restorePending)
        return;
    ServerConnectionViewModel* connection = GetConnectionModel();
    const pyx::types::string8_t id = detail::ToUtf8String(connection->GetInfrastructureId());
    // The pending flag survives this return, so if the id is still empty, the next loaded signal
    // tries again.
    if (connection->GetIsIntaroMode() || id.empty())
        return;
    // Cleared before the search: an infrastructure with no remembered entry has nothing to
    // restore, and later signals need not look for it again.
    m_restorePending = false;
    const auto found = detail::FindInfrastructureProfileAssignment(id, m_loadedAssignments);
    if (found == m_loadedAssignments.end())
        return;
    vzm::VzmPolicy& policy = Policy();
    pyx::types::vector_t<ps::InfrastructureProfileAssignment> kept;
    kept.push_back(*found);
    policy.protectionPolicy.profileAssignments.profilesAssignedToInfrastructures = kept;
    // The reload takes the attachment from the policy, which names the
    // chosen infrastructure only from the next commit on.
    policy.infrastructureAttachment.infrastructureId = id;
    policy.infrastructureAttachment.infrastructureName =
        detail::ToPyxString(connection->GetInfrastructureName());
    // Reached from the event loop: a failure is traced, never thrown on.
    m_switchingMode = true;
    // The guard keeps a failure from leaving this call, so the flag is reset on the next line
    // without the try block that `OnIntaroModeChanged` needs.
    GuardSlot(Untagged("UI: NodesSettingsViewModel: RestoreAfterIntaroMode: failed: "),
              [&] { OnUpdateData(); });
    m_switchingMode = false;
}

// Properties ------------------------------------------------------------------------

PolicyNodesVmTreeViewModel* NodesSettingsViewModel::GetVmTree()
{
    return CONTRACT_INVARIANT_NOT_NULL(m_vmTree.data());
}

NsxToWdxProfileAssignListViewModel* NodesSettingsViewModel::GetNsxProfileAssignmentTree()
{
    return CONTRACT_INVARIANT_NOT_NULL(m_nsxProfileAssignmentTree.data());
}

ServerConnectionViewModel* NodesSettingsViewModel::GetConnectionModel()
{
    return CONTRACT_INVARIANT_NOT_NULL(m_connectionModel.data());
}

// Unlike the typed getters, the object getters make no contract check and return null once the
// child is gone.
QObject* NodesSettingsViewModel::GetVmTreeObject()
{
    return m_vmTree.data();
}

QObject* NodesSettingsViewModel::GetNsxProfileAssignmentTreeObject()
{
    return m_nsxProfileAssignmentTree.data();
}

QObject* NodesSettingsViewModel::GetConnectionModelObject()
{
    return m_connectionModel.data();
}

QObject* NodesSettingsViewModel::GetIsOasEnabledLockObject()
{
    return m_isOasEnabledLock;
}

InfrastructureType::Type NodesSettingsViewModel::GetInfrastructureType()
{
    return m_infrastructureType;
}

void NodesSettingsViewModel::SetInfrastructureType(InfrastructureType::Type value)
{
    framework::ui::SetPropertyValue(m_infrastructureType, value,
                                    [this] { emit InfrastructureTypeChanged(); });
}

void NodesSettingsViewModel::ResetDataValidity()
{
    SetIsDataValid(true);
}

// The page has no check of its own that could fail, so a validation request ends with valid data,
// just as an edit does.
void NodesSettingsViewModel::UpdateDataValidity()
{
    SetIsDataValid(true);
}

bool NodesSettingsViewModel::GetIsOasEnabled()
{
    return m_isOasEnabled;
}

void NodesSettingsViewModel::SetIsOasEnabled(bool value)
{
    framework::ui::SetPropertyValue(m_isOasEnabled, value,
                                    [this] { emit IsOasEnabledChanged(m_isOasEnabled); });
}

QLockFieldData* NodesSettingsViewModel::GetIsOasEnabledLock()
{
    return m_isOasEnabledLock;
}

// Factory -----------------------------------------------------------------------

void NodesSettingsViewModelFactory::Create(
    boost::shared_ptr<QObject>& viewModel,
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    const boost::shared_ptr<services::intaro::IIntaroService> service =
        services::intaro::GetIntaroService();
    auto* page = new NodesSettingsViewModel(
        parameters, factory_kit::ProfileOf<vzm::VzmPolicy>(parameters), service, nullptr);
    // From here a shared pointer holds the page, so a failure in the next call frees it.
    const boost::shared_ptr<QObject> held = factory_kit::AdoptViewModel(page);
    BaseNodesViewModel::ForwardOwnAnswers(*factory_kit::RequireService(service, "NodesInfo"), held,
                                          page->GetVmTree());
    // Assigned last, so the caller's pointer is left unchanged if an earlier step throws.
    viewModel = held;
}

boost::shared_ptr<framework::ui::IViewModelFactory> NodesSettingsViewModelFactory::Make()
{
    return boost::make_shared<NodesSettingsViewModelFactory>();
}

} // namespace ui
