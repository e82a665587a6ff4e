/*
 * Loads the infrastructures an Intaro server offers to a policy or task page and keeps the one
 * assigned, or the Intaro mode in which none is. Connect starts a request through the base class;
 * the reply arrives by a queued signal, and OnIntaroInfoListLoaded routes it by the connection
 * state, so that state must be right before a query is sent. The reply is then checked, a choice
 * is made if needed, and ApplyAssignment stores list, id, name and root together. Refused replies
 * end in the Failed state with a result code.
 */
#include <qt/viewmodels/serverconnectionviewmodel.h>

#include <framework/ui/base/qt_trace.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/common/intaro_connection_state.h>
#include <qt/viewmodels/common/pyx_strings.h>
#include <qt/viewmodels/connectionsettings/connection_settings_view_model.h>
#include <services/intaro/utils.h>

#include <pyx/exceptions.h>
#include <pyx/results.h>

#include <QtCore/QVariantMap>

#include <algorithm>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::ConnectQueuedChecked;
using framework::ui::GuardSlot;
using framework::ui::SetPropertyValue;
using framework::ui::TraceUi;
using framework::utils::FromUtf8;
using services::intaro::InfrastructureData;
using services::intaro::InfrastructureDataList;

constexpr const char kCheckPrefix[] = "ServerConnectionViewModel: CheckLoadedData: ";

} // namespace

ServerConnectionViewModel::ServerConnectionViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<services::intaro::IIntaroService>& intaroService, QObject* parent)
    : BaseServerConnectionViewModel(creationParameters, intaroService, parent)
{
}

ServerConnectionViewModel::~ServerConnectionViewModel() = default;

// --- properties ------------------------------------------------------------------------

QString ServerConnectionViewModel::GetInfrastructureName()
{
    return m_infrastructureName;
}

void ServerConnectionViewModel::SetInfrastructureName(QString value)
{
    // Once OnInitConnectionsImpl has run, this signal also raises DataIsChanged. Values that come
    // from saved settings go through TakeInfrastructureFromSettings, which holds that back.
    SetPropertyValue(m_infrastructureName, value, [&] { emit InfrastructureNameChanged(); });
}

QString ServerConnectionViewModel::GetInfrastructureId()
{
    return m_infrastructureId;
}

void ServerConnectionViewModel::SetInfrastructureId(QString value)
{
    SetPropertyValue(m_infrastructureId, value, [&] { emit InfrastructureIdChanged(); });
}

QString ServerConnectionViewModel::GetIntaroName()
{
    return m_intaroName;
}

// Unlike the infrastructure's name and id, this one is not tied to DataIsChanged here: it follows
// the address in the connection settings, which ApplyAssignment copies in.
void ServerConnectionViewModel::SetIntaroName(QString value)
{
    SetPropertyValue(m_intaroName, value, [&] { emit IntaroNameChanged(); });
}

const InfrastructureDataList& ServerConnectionViewModel::GetInfrastructureDataList() const
{
    // Sorted by id, see SetInfrastructureList. The next assignment replaces the contents, so
    // pointers to entries must not be kept across one.
    return m_infrastructureList;
}

// The result points into the list passed in and lives only as long as that list does. Null means
// that no entry has the id; with duplicates the first entry wins.
const InfrastructureData*
ServerConnectionViewModel::FindInfrastructureData(const InfrastructureDataList& list,
                                                  const QString& id)
{
    // An empty id stands for no selection, so it must not match an entry that happens to have an
    // empty id.
    if (id.isEmpty())
        return nullptr;
    const QByteArray bytes = id.toUtf8();
    const pyx::types::string8_t wanted(bytes.constData(),
                                       static_cast<pyx::types::string8_t::size_type>(bytes.size()));
    for (const InfrastructureData& entry : list)
        if (entry.id == wanted)
            return &entry;
    return nullptr;
}

pyx::types::string8_t ServerConnectionViewModel::GetRootMobId() const
{
    // Empty while nothing is assigned, and also when the assigned entry came without an inventory.
    return m_rootMobId;
}

bool ServerConnectionViewModel::GetIsValidInventory(
    const pyx::objptr_t<vzm::inventory::IInventory>& inventory)
{
    if (!inventory)
        return false;
    // Constructing the helper is the whole test: if it throws, the guard answers with the false
    // given here. The helper itself is not kept.
    return GuardSlot("GetIsValidInventory: ", false, [&] {
        services::intaro::InventoryHelper helper(inventory);
        return true;
    });
}

// --- life cycle ------------------------------------------------------------------------

void ServerConnectionViewModel::RegisterMetaTypes()
{
    // Qt copies the arguments of a queued signal by their registered type names, so these must be
    // spelled as in the SIGNAL and SLOT strings of OnInitConnectionsImpl.
    framework::ui::RegisterMetaTypeName<pyx::result_t>("result_t");
    framework::ui::RegisterMetaTypeName<InfrastructureDataList>(
        "services::intaro::InfrastructureDataList");
}

void ServerConnectionViewModel::OnInitConnectionsImpl()
{
    // Must come before the queued connections below, which need the names of the argument types.
    RegisterMetaTypes();
    ConnectChecked(this, SIGNAL(InfrastructureNameChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(this, SIGNAL(InfrastructureIdChanged()), this, SIGNAL(DataIsChanged()));
    KeepLoginDataOutOfChanges();
    // The reply is handled from the event loop, not inside the code that raised the signal, and
    // works on its own copy of the list.
    ConnectQueuedChecked(
        this,
        SIGNAL(OnIntaroInfoListLoadedSignal(result_t, services::intaro::InfrastructureDataList)),
        this, SLOT(OnIntaroInfoListLoaded(result_t, services::intaro::InfrastructureDataList)));
    // Raising one of the CallLater signals returns at once; the connection attempt starts only
    // when control is back in the event loop, after the current handler has finished.
    ConnectChecked(this, SIGNAL(CallLaterSetConnection()), this, SLOT(SetConnection()),
                   Qt::QueuedConnection);
    ConnectChecked(this, SIGNAL(CallLaterInitialConnect()), this, SLOT(InitialConnect()),
                   Qt::QueuedConnection);
    ConnectChecked(this, SIGNAL(CallLaterUpdateConnection()), this, SLOT(UpdateConnection()),
                   Qt::QueuedConnection);
}

void ServerConnectionViewModel::OnInitDataImpl()
{
    BaseServerConnectionViewModel::OnInitDataImpl();
    // Takes over a list the service already holds, without a request to the server.
    RefreshFromService();
}

void ServerConnectionViewModel::OnUpdateDataImpl()
{
    BaseServerConnectionViewModel::OnUpdateDataImpl();
    RefreshFromService();
}

// Sets both values without raising DataIsChanged, so that reading the settings does not count as
// an edit. Other listeners of the two signals still hear them.
void ServerConnectionViewModel::TakeInfrastructureFromSettings(const QString& name,
                                                               const QString& id)
{
    // Before the connections are made (the page's start) there is nothing
    // to hold back, and nothing to make again.
    const bool namePassed = QObject::disconnect(this, SIGNAL(InfrastructureNameChanged()), this,
                                                SIGNAL(DataIsChanged()));
    // Disconnecting returns true only if there was a connection. Each one is therefore made again
    // below only if it existed, and never twice.
    const bool idPassed =
        QObject::disconnect(this, SIGNAL(InfrastructureIdChanged()), this, SIGNAL(DataIsChanged()));
    SetInfrastructureName(name);
    SetInfrastructureId(id);
    if (namePassed)
        ConnectChecked(this, SIGNAL(InfrastructureNameChanged()), this, SIGNAL(DataIsChanged()));
    if (idPassed)
        ConnectChecked(this, SIGNAL(InfrastructureIdChanged()), this, SIGNAL(DataIsChanged()));
}

void ServerConnectionViewModel::RefreshFromService()
{
    // In Intaro mode no single infrastructure is current: the empty id makes the call below clear
    // the assignment while still taking the list.
    const QString currentId = GetIsIntaroMode() ? QString() : m_infrastructureId;
    SetAssignedInfrastructureData(GetServiceInfrastructureList(), currentId);
}

// --- driving the connection ------------------------------------------------------------

void ServerConnectionViewModel::Connect(IntaroConnectionRequestReason::Type reason)
{
    OnSyncData();
    GuardConnection([&] {
        // Stored before the request starts, because HandleLoadResult and ChooseInfrastructure read
        // it when the reply comes, long after this call has returned.
        SetConnectionRequestReason(reason);
        // A change of assignment goes through the settings request even if the connection is
        // enabled. An initial load or an update with an enabled connection is tried silently
        // first; HandleLoadResult falls back to the settings request if that fails.
        if (reason != IntaroConnectionRequestReason::ChangeAssignment &&
            GetConnectionSettingsModel()->GetIsConnectionEnabled())
            SetConnectionSilent();
        else
            SetConnectionWithSettingRequest();
    });
}

void ServerConnectionViewModel::InitialConnect()
{
    Connect(IntaroConnectionRequestReason::InitialLoading);
}

void ServerConnectionViewModel::UpdateConnection()
{
    Connect(IntaroConnectionRequestReason::Update);
}

void ServerConnectionViewModel::SetConnection()
{
    // A read-only page may not change its assignment, but InitialConnect and UpdateConnection
    // still load its data.
    if (GetIsReadOnly())
        return;
    Connect(IntaroConnectionRequestReason::ChangeAssignment);
}

void ServerConnectionViewModel::OnIntaroInfoListLoaded(result_t result, InfrastructureDataList list)
{
    GuardConnection([&] {
        TraceUi(800, "ServerConnectionViewModel: OnIntaroInfoListLoaded ...");
        const ResultCode::Type code = framework::mappers::ToUiResultCode(result);
        // One signal carries both kinds of reply: in the Connecting state it is the list of
        // infrastructures, in the Loading state the inventory of the one chosen.
        const ConnectionStatusType::Type state = GetConnectionState();
        if (GetIsTenant()) {
            // A tenant page has no second step, so only the Connecting state expects a reply.
            if (state == ConnectionStatusType::Connecting)
                OnTenantListLoaded(code, list);
            else
                TraceUi(800, "ServerConnectionViewModel: OnIntaroInfoListLoaded (tenant mode) "
                             "skipped. ");
        } else if (state == ConnectionStatusType::Connecting) {
            if (GetIsIntaroModeSupported())
                ProcessIntaroModeInfoListLoaded(code, list);
            else
                ProcessIntaroInfrastructureInfoListLoaded(code, list);
        } else if (state == ConnectionStatusType::Loading) {
            OnInventoryLoaded(code, list);
        } else {
            // A reply in another state belongs to no request that is still waiting, for example
            // one that has already failed, and must not alter the assignment.
            TraceUi(800, "ServerConnectionViewModel: OnIntaroInfoListLoaded skipped. ");
        }
    });
}

// True lets the caller go on with the list. On false the state has already been set to Failed, and
// the settings request may have been started again, so the caller has only to return.
bool ServerConnectionViewModel::HandleLoadResult(ResultCode::Type code,
                                                 const InfrastructureDataList& list)
{
    const IntaroConnectionRequestReason::Type reason = GetConnectionRequestReason();
    if (code != ResultCode::Ok) {
        SetConnectionStateEx(ConnectionStatusType::Failed, code);
        // The administrator has just answered these: asking again helps
        // nothing.
        const bool answered = code == ResultCode::OperationCanceled ||
                              code == ResultCode::InvalidPeerCertificate ||
                              code == ResultCode::ProxyConnectNoAuth;
        // For example, an initial load that ends in MediaError asks for the settings, while one
        // that ends in OperationCanceled just stays Failed. After a change of assignment it asks
        // again only if the attempt was a silent one, since otherwise the settings were shown
        // already.
        if (!answered &&
            (reason == IntaroConnectionRequestReason::InitialLoading ||
             reason == IntaroConnectionRequestReason::Update || GetIsSilentRequestAttempt()))
            SetConnectionWithSettingRequest();
        return false;
    }
    // An empty list is still good for a change of assignment, where the choice comes next, and for
    // Intaro mode, which needs no entry. An update of a page outside Intaro mode fails on it.
    if (reason == IntaroConnectionRequestReason::ChangeAssignment || !list.empty() ||
        GetIsIntaroMode())
        return true;
    SetConnectionStateEx(ConnectionStatusType::Failed, ResultCode::IntaroInfarstructuresNotFound);
    return false;
}

void ServerConnectionViewModel::ProcessIntaroInfrastructureInfoListLoaded(
    ResultCode::Type code, const InfrastructureDataList& list)
{
    if (!HandleLoadResult(code, list))
        return;
    GuardConnection([&] {
        const std::optional<std::pair<QString, bool>> chosen = ChooseInfrastructure(list);
        if (!chosen) {
            LeaveUnchosen();
            return;
        }
        const std::pair<QString, bool>& choice = *chosen;
        // This path serves servers without Intaro mode, so a choice must name an infrastructure.
        // Anything else is a broken state and is thrown to the surrounding guard.
        if (choice.second || choice.first.isEmpty())
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "ProcessIntaroInfrastructureInfoListLoaded: invalid state by IsIntaroMode";
        const InfrastructureData* entry = FindInfrastructureData(list, choice.first);
        if (!entry)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "ProcessIntaroInfrastructureInfoListLoaded: invalid InfrastructureData";
        // The list may already bring the inventory; then one round is enough. Otherwise it is
        // queried separately and the work ends in OnInventoryLoaded.
        if (entry->inventory) {
            ApplyLoadedData(false, choice.first, list);
        } else {
            // Set before the query, because the reply is routed by this state: still in
            // Connecting, it would be taken for a new list and the choice made again.
            SetConnectionStateEx(ConnectionStatusType::Loading, ResultCode::Ok);
            QueryInfrastructureInventory(choice.first);
        }
    });
}

void ServerConnectionViewModel::ProcessIntaroModeInfoListLoaded(ResultCode::Type code,
                                                                const InfrastructureDataList& list)
{
    if (!HandleLoadResult(code, list))
        return;
    GuardConnection([&] {
        const std::optional<std::pair<QString, bool>> choice = ChooseInfrastructure(list);
        // There is no second query here: a chosen infrastructure must have brought its inventory
        // with the list, or CheckLoadedData refuses it. Intaro mode needs none.
        if (choice)
            ApplyLoadedData(choice->second, choice->first, list);
        else
            LeaveUnchosen();
    });
}

void ServerConnectionViewModel::OnInventoryLoaded(ResultCode::Type code,
                                                  const InfrastructureDataList& list)
{
    if (code != ResultCode::Ok) {
        SetConnectionStateEx(ConnectionStatusType::Failed, code);
        return;
    }
    // The query named a single infrastructure, so zero or several entries are no answer to it.
    if (list.size() != 1) {
        SetConnectionStateEx(ConnectionStatusType::Failed,
                             ResultCode::IntaroInfarstructuresNotFound);
        return;
    }
    // The id is taken from the reply because m_infrastructureId still holds the previous
    // assignment until this one is applied.
    GuardConnection([&] { ApplyLoadedData(GetIsIntaroMode(), FromUtf8(list[0].id), list); });
}

void ServerConnectionViewModel::OnTenantListLoaded(ResultCode::Type code,
                                                   const InfrastructureDataList& list)
{
    if (code != ResultCode::Ok) {
        SetConnectionStateEx(ConnectionStatusType::Failed, code);
        return;
    }
    // A tenant is offered no choice and no settings request, so an empty list ends the attempt.
    if (list.empty()) {
        SetConnectionStateEx(ConnectionStatusType::Failed,
                             ResultCode::IntaroInfarstructuresForTenantNotFound);
        return;
    }
    GuardConnection([&] { ApplyTenantData(list); });
}

// Gives the id and whether Intaro mode is chosen; the id is empty in that mode. No value means
// that nothing usable was chosen. For example, with "b" saved and "a" and "c" in the list, an
// update shows the message and then the selection; cancelling that gives no value. Had "b" been in
// the list, the update would have returned it without asking.
std::optional<std::pair<QString, bool>>
ServerConnectionViewModel::ChooseInfrastructure(const InfrastructureDataList& list)
{
    bool isIntaroMode = GetIsIntaroMode();
    QString id = isIntaroMode ? QString() : m_infrastructureId;
    const IntaroConnectionRequestReason::Type reason = GetConnectionRequestReason();
    // Intaro mode is valid whatever the list holds; an infrastructure only if the server still
    // lists it.
    const bool valid = isIntaroMode || FindInfrastructureData(list, id) != nullptr;
    if (reason != IntaroConnectionRequestReason::ChangeAssignment) {
        // A current choice that is still good is kept silently on an initial load or an update.
        // Only a change of assignment asks regardless.
        if (valid)
            return std::make_pair(id, isIntaroMode);
        ShowNoInfrastructureHasBeenFoundMessageBox(m_infrastructureName);
        // A read-only page cannot be given an infrastructure: the message
        // has told it so, and there is no list to choose from.
        if (GetIsReadOnly())
            return std::nullopt;
    }
    const pyx::result_t selected = SelectInfrastructure(id, isIntaroMode);
    // Choosing not to choose is no failed connection: the current choice
    // stays, when the server has it.
    if (selected == pyx::eOperationCancelled) {
        if (!valid)
            return std::nullopt;
        // Read from the page again, because the locals were handed to the selection and need not
        // hold the current choice any more.
        return std::make_pair(GetIsIntaroMode() ? QString() : m_infrastructureId,
                              GetIsIntaroMode());
    }
    // Other failures are thrown, and the guard of the calling method deals with them.
    if (PYX_FAILED(selected))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, selected)
            << "ChooseInfrastructure: no infrastructure has been chosen";
    return std::make_pair(id, isIntaroMode);
}

void ServerConnectionViewModel::LeaveUnchosen()
{
    // The page names an infrastructure that the server does not have, which is an error. Without
    // an id there was simply nothing to connect to.
    if (!GetIsIntaroMode() && !m_infrastructureId.isEmpty()) {
        SetConnectionStateEx(ConnectionStatusType::Failed, ResultCode::InfrastructureNotFound);
        return;
    }
    // The request has ended as a failed one would, without failing.
    SetConnectionStateEx(ConnectionStatusType::NotConnected, ResultCode::Ok);
    RemoveUserPrompts();
    SetProcessLongOperation(false);
}

// True only if the message was accepted. ChooseInfrastructure goes on the same way for either
// answer.
bool ServerConnectionViewModel::ShowNoInfrastructureHasBeenFoundMessageBox(const QString& name)
{
    // A policy or task that was never attached has no infrastructure to be
    // missing: it is told that one is to be chosen. One saved by id alone
    // names its id.
    const QString shown = name.isEmpty() ? m_infrastructureId : name;
    // A read-only page is not asked to choose, which it cannot.
    const QString kind = (shown.isEmpty() ? QStringLiteral("NoInfrastructureChosen")
                                          : QStringLiteral("NoInfrastructureHasBeenFound")) +
                         (GetIsReadOnly() ? QStringLiteral("_ReadOnly") : QString());
    QString text;
    // The key is put together from its parts: a read-only policy with neither name nor id gives
    // "NoInfrastructureChosen_ReadOnly_PolicyWarningMessage", and its title is the same key with
    // "_Header" added.
    if (GetIsPolicy()) {
        text = kind + QStringLiteral("_PolicyWarningMessage");
    } else if (GetIsOds()) {
        text = kind + QStringLiteral("_OdsWarningMessage");
    } else {
        TraceUi(300, "ShowNoInfrastructureHasBeenFoundMessageBox: Invalid state. This is neither "
                     "policy nor ods task.");
        return false;
    }
    const QString title = text + QStringLiteral("_Header");
    QVariantMap properties;
    properties.insert(QStringLiteral("InfrastructureName"), shown);
    return DoWarningMessageBox(text, title, QStringLiteral("Ok"), properties) ==
           framework::ui::DialogResult::Accepted;
}

// Changes nothing, so ApplyLoadedData can refuse a reply and leave the previous assignment whole.
// The checks run from the mode to the entry's own state, and the first one that fails gives the
// code.
ResultCode::Type ServerConnectionViewModel::CheckLoadedData(bool isIntaroMode, const QString& id,
                                                            const InfrastructureDataList& list)
{
    // The list is not looked at in this mode, so an empty one passes.
    if (isIntaroMode) {
        if (GetIsIntaroModeSupported())
            return ResultCode::Ok;
        TraceUi(300, kCheckPrefix, "invalid state for IsIntaroMode");
        return ResultCode::InvalidState;
    }
    if (list.empty()) {
        TraceUi(300, kCheckPrefix, "infrastructureInfoList is empty");
        return ResultCode::IntaroInfarstructuresNotFound;
    }
    if (id.isEmpty()) {
        TraceUi(300, kCheckPrefix, "infrastructureId is empty");
        return ResultCode::InvalidArgument;
    }
    const InfrastructureData* entry = FindInfrastructureData(list, id);
    if (!entry) {
        TraceUi(300, kCheckPrefix, "newCurrentInfrastructureData is empty");
        return ResultCode::InfrastructureNotFound;
    }
    using State = services::intaro::InfrastructureConnectionState;
    // An entry can be listed although the server could not reach it. Its connection state then
    // becomes the result shown, and only a connected entry with a readable inventory passes.
    switch (entry->connectionState) {
    case State::Unknown:
        TraceUi(300, kCheckPrefix, "unexpected");
        return ResultCode::Unexpected;
    case State::Connected:
        if (GetIsValidInventory(entry->inventory))
            return ResultCode::Ok;
        TraceUi(300, kCheckPrefix, "inventoryView is null or invalid");
        return ResultCode::IntaroInfrastructureIsInvalid;
    case State::ServerError:
        TraceUi(300, kCheckPrefix, "ServerError");
        return ResultCode::Fail;
    case State::NetworkError:
        TraceUi(300, kCheckPrefix, "NetworkError");
        return ResultCode::MediaError;
    case State::InvalidCertificate:
        TraceUi(300, kCheckPrefix, "InvalidCertificate");
        return ResultCode::InvalidPeerCertificate;
    case State::InvalidCredentials:
        TraceUi(300, kCheckPrefix, "InvalidCredentials");
        return ResultCode::Prohibited;
    // Also takes values added to the enumeration later: an unknown state is refused, not assigned.
    default:
        TraceUi(300, kCheckPrefix, "Undefined: ", entry->connectionState);
        return ResultCode::Unexpected;
    }
}

bool ServerConnectionViewModel::HasSelectionChanged(bool isIntaroMode, const QString& id)
{
    // The id has no meaning in Intaro mode, so only entering the mode counts as a change.
    if (isIntaroMode)
        return !GetIsIntaroMode();
    // Ids that differ only in case are the same selection: "{AB}" after "{ab}" is no change.
    return id.compare(m_infrastructureId, Qt::CaseInsensitive) != 0;
}

void ServerConnectionViewModel::ApplyLoadedData(bool isIntaroMode, const QString& id,
                                                const InfrastructureDataList& list)
{
    const ResultCode::Type code = CheckLoadedData(isIntaroMode, id, list);
    if (code != ResultCode::Ok) {
        SetConnectionStateEx(ConnectionStatusType::Failed, code);
        return;
    }
    // Has to be worked out before ApplyAssignment, which overwrites the mode and id it compares
    // with.
    const bool changed = HasSelectionChanged(isIntaroMode, id);
    ApplyAssignment(isIntaroMode, id, list);
    SetConnectionStateEx(ConnectionStatusType::Connected, ResultCode::Ok);
    // Raised last, so that listeners find the new assignment and the Connected state in place.
    emit RaiseIntaroInfrastructureDataLoaded(changed);
}

void ServerConnectionViewModel::ApplyTenantData(const InfrastructureDataList& list)
{
    // A tenant page is always put in Intaro mode with no single infrastructure, so CheckLoadedData
    // has nothing to check and the load is never reported as a changed selection.
    ApplyAssignment(true, QString(), list);
    SetConnectionStateEx(ConnectionStatusType::Connected, ResultCode::Ok);
    emit RaiseIntaroInfrastructureDataLoaded(false);
}

void ServerConnectionViewModel::ApplyAssignment(bool isIntaroMode, const QString& id,
                                                const InfrastructureDataList& list)
{
    SetIsIntaroMode(isIntaroMode);
    // The mode is asked back after it is set, so that the id follows the mode the page really has.
    const QString currentId = GetIsIntaroMode() ? QString() : id;
    SetAssignedInfrastructureData(list, currentId);
    SetIntaroName(GetConnectionSettingsModel()->GetAddress());
}

// --- the list and the assignment -------------------------------------------------------

void ServerConnectionViewModel::SetAssignedInfrastructureData(const InfrastructureDataList& list,
                                                              const QString& currentId)
{
    // With nothing before and nothing now, the name and id from the settings stay. A page that
    // saved "b" and opens before the service has a list keeps "b" instead of having it cleared.
    if (list.empty() && m_infrastructureList.empty()) {
        TraceUi(800, "SetAssignedInfrastructureData: skipped (no data)...");
        return;
    }
    // Restored as they are on failure: reading the previous root again could
    // fail too and leave a half-made assignment behind.
    const InfrastructureDataList savedList = m_infrastructureList;
    const InfrastructureData savedData = m_assignedInfrastructureData;
    const QString savedName = m_infrastructureName;
    const QString savedId = m_infrastructureId;
    const pyx::types::string8_t savedRoot = m_rootMobId;
    try {
        // An id missing from a filled list is an error and throws. An empty list that follows a
        // filled one clears the assignment, even if an id was given.
        if (!currentId.isEmpty() && !list.empty()) {
            const InfrastructureData* entry = FindInfrastructureData(list, currentId);
            if (!entry)
                throw pyx::CheckFailedException(__FILE__, __LINE__)
                    << "SetAssignedInfrastructureData: current infrastructure has not been "
                       "found...";
            SetAssignedInfrastructure(*entry);
        } else {
            ResetAssignedInfrastructure();
        }
        // Replaced only after the assignment has succeeded, so that list and assignment always
        // belong together.
        SetInfrastructureList(list);
    } catch (...) {
        m_infrastructureList = savedList;
        m_assignedInfrastructureData = savedData;
        m_rootMobId = savedRoot;
        // These two go through their setters, so that listeners who heard the new values hear the
        // old ones come back.
        SetInfrastructureName(savedName);
        SetInfrastructureId(savedId);
        throw;
    }
}

void ServerConnectionViewModel::SetAssignedInfrastructure(const InfrastructureData& entry)
{
    // The root first: a failure leaves the previous assignment whole.
    pyx::types::string8_t root;
    // An entry without an inventory is assigned all the same, with an empty root.
    if (entry.inventory)
        root = services::intaro::InventoryHelper(entry.inventory).GetRootMobId();
    // Data and root are in place before the setters below raise their signals, so a listener that
    // asks for the root gets the one of the new infrastructure.
    m_assignedInfrastructureData = entry;
    m_rootMobId = root;
    SetInfrastructureName(framework::utils::PyxStringToQString(entry.serverName));
    SetInfrastructureId(FromUtf8(entry.id));
}

// Clears only the assignment. The list is left to the caller, since Intaro mode has a list but no
// assigned entry.
void ServerConnectionViewModel::ResetAssignedInfrastructure()
{
    m_assignedInfrastructureData = InfrastructureData();
    SetInfrastructureName(QString());
    SetInfrastructureId(QString());
    m_rootMobId = pyx::types::string8_t();
}

void ServerConnectionViewModel::SetInfrastructureList(const InfrastructureDataList& list)
{
    // Sorting a copy and swapping it in leaves the old list untouched if copying or sorting
    // throws. The order by id does not depend on the order of the reply: "b", "a" is kept as "a",
    // "b".
    InfrastructureDataList sorted = list;
    std::sort(sorted.begin(), sorted.end(),
              [](const InfrastructureData& a, const InfrastructureData& b) { return a.id < b.id; });
    m_infrastructureList.swap(sorted);
}

} // namespace ui
