#include <qt/viewmodels/vcenter/vcenter_view_model.h>

#include <framework/ui/base/qt_trace.h>
#include <od/detail/product_services.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <qt/viewmodels/common/pyx_strings.h>
#include <qt/viewmodels/connectionsettings/connection_settings_view_model.h>
#include <services/intaro/intaroservice.h>
#include <services/intaro/utils.h>

#include <pyx/exceptions.h>
#include <pyx/results.h>

#include <boost/make_shared.hpp>

#include <algorithm>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::ConnectQueuedChecked;
using framework::ui::GuardSlot;
using framework::ui::SetPropertyValue;
using framework::ui::TraceUi;
using framework::ui::Untagged;
using framework::utils::FromUtf8;
using framework::utils::ToUtf8;
using services::intaro::InfrastructureData;
using services::intaro::InfrastructureDataList;
namespace ps = vzm::profile_store;

constexpr uint32_t kAttachedToInfrastructure = 0;
constexpr uint32_t kAttachedToIntaro = 1;

pyx::types::string16_t Utf8ToUtf16(const pyx::types::string8_t& text)
{
    return framework::utils::QStringToPyxString(FromUtf8(text));
}

boost::shared_ptr<framework::CProfile<vzm::VzmPolicy>>
PolicyProfile(const framework::ui::BaseViewModel& model)
{
    return factory_kit::ProfileOf<vzm::VzmPolicy>(model.GetCreationParameters());
}

boost::shared_ptr<framework::CProfile<VCenterViewModel::TaskSettings>>
TaskProfile(const framework::ui::BaseViewModel& model)
{
    return factory_kit::ProfileOf<VCenterViewModel::TaskSettings>(model.GetCreationParameters());
}

} // namespace

VCenterViewModel::VCenterViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<services::intaro::IIntaroService>& intaroService,
    const services::ConnectionSettings& settings, QObject* parent)
    : BaseServerConnectionViewModel(creationParameters, intaroService, parent)
{
    (void)settings;
}

VCenterViewModel::~VCenterViewModel() = default;

void VCenterViewModel::OnIntaroInfoListLoadedFromService(result_t result,
                                                         const InfrastructureDataList& list)
{
    const InfrastructureDataList copy = list;
    emit OnIntaroInfoListLoadedSignal(result, copy);
}

const InfrastructureDataList& VCenterViewModel::GetInfrastructureDataList() const
{
    return m_infrastructureList;
}

void VCenterViewModel::RegisterMetaTypes()
{
    framework::ui::RegisterMetaTypeName<pyx::result_t>("result_t");
    framework::ui::RegisterMetaTypeName<InfrastructureDataList>(
        "services::intaro::InfrastructureDataList");
    framework::ui::RegisterMetaTypeName<pyx::objptr_t<vzm::inventory::IInventory>>(
        "services::intaro::InventoryPtr");
}

// --- properties ------------------------------------------------------------------------

QString VCenterViewModel::GetSelectedInfrastructureId()
{
    return m_selectedInfrastructureId;
}

void VCenterViewModel::SetSelectedInfrastructureId(QString value)
{
    SetPropertyValue(m_selectedInfrastructureId, value,
                     [&] { emit SelectedInfrastructureIdChanged(); });
}

QString VCenterViewModel::GetInfrastructureName()
{
    if (GetIsIntaroMode() || m_selectedInfrastructureId.isEmpty())
        return QString();
    const pyx::types::string8_t wanted = ToUtf8(m_selectedInfrastructureId);
    for (const InfrastructureData& entry : m_infrastructureList)
        if (entry.id == wanted)
            return FromUtf8(entry.name);
    if (wanted == m_requestedInventoryId && !m_requestedInfrastructureName.isEmpty())
        return m_requestedInfrastructureName;
    if (m_selectedInfrastructureId == m_storedInfrastructureId)
        return m_storedInfrastructureName;
    return QString();
}

// --- life cycle ------------------------------------------------------------------------

void VCenterViewModel::OnInitConnectionsImpl()
{
    RegisterMetaTypes();
    BaseServerConnectionViewModel::OnInitConnectionsImpl();
    ConnectChecked(this, SIGNAL(ValidateInputData()), this, SLOT(OnValidateInputData()));
    ConnectQueuedChecked(
        this,
        SIGNAL(OnIntaroInfoListLoadedSignal(result_t, services::intaro::InfrastructureDataList)),
        this, SLOT(OnIntaroInfoListLoaded(result_t, services::intaro::InfrastructureDataList)));
    ConnectChecked(GetConnectionSettingsModel(), SIGNAL(DataIsChanged()), this,
                   SLOT(UpdateValidityState()));
}

void VCenterViewModel::OnInitDataImpl()
{
    const bool tenant = GetIsTenant();
    if (const auto policy = PolicyProfile(*this)) {
        const vzm::InfrastructureAttachmentInfo& attachment =
            policy->Get()->infrastructureAttachment;
        m_storedInfrastructureId = FromUtf8(attachment.infrastructureId);
        m_storedInfrastructureName =
            framework::utils::PyxStringToQString(attachment.infrastructureName);
        SetIsPolicy(true);
        SetIsIntaroModeSupported(true);
        if (tenant) {
            SetIsIntaroMode(true);
            SetSelectedInfrastructureId(QString());
        } else {
            SetIsIntaroMode(attachment.attachmentType == kAttachedToIntaro);
            SetSelectedInfrastructureId(m_storedInfrastructureId);
        }
        return;
    }
    if (const auto task = TaskProfile(*this)) {
        m_storedInfrastructureId = FromUtf8(task->Get()->infrastructureId);
        m_storedInfrastructureName =
            framework::utils::PyxStringToQString(task->Get()->infrastructureName);
        SetIsOds(true);
        SetIsIntaroModeSupported(tenant);
        SetIsIntaroMode(tenant);
        SetSelectedInfrastructureId(tenant ? QString() : m_storedInfrastructureId);
        return;
    }
    throw pyx::RuntimeError(__FILE__, __LINE__,
                            u"VCenterViewModel::OnInitDataImpl: Unsupported profile struct type");
}

// --- connecting ------------------------------------------------------------------------

void VCenterViewModel::OnValidateInputData()
{
    TraceUi(800, "UI\t", "VCenterViewModel: OnValidateInputData ...");
    GuardSlot(Untagged("VCenterViewModel: OnValidateInputData: "), [&] {
        // The page connected in this session already holds the server's
        // answer for its choice: asking again would load the same
        // infrastructure's inventory once more while the administrator waits.
        if (HoldsAnswer()) {
            TraceUi(800, "UI\t", "VCenterViewModel: OnValidateInputData: the answer is held");
            return;
        }
        if (GetIsTenant() && GetIsUnderTenant())
            QueryIntaroTenantInfrastructureList();
        else
            QueryIntaroInfrastructureInfoList();
    });
}

void VCenterViewModel::OnIntaroInfoListLoaded(result_t result, InfrastructureDataList list)
{
    // A slot of a queued connection: nothing may escape into Qt.
    const bool done = GuardConnection([&] {
        TraceUi(800, "UI\t", "VCenterViewModel: OnIntaroInfoListLoaded ...");
        const ResultCode::Type code = framework::mappers::ToUiResultCode(result);
        const ConnectionStatusType::Type state = GetConnectionState();
        if (GetIsTenant() && state == ConnectionStatusType::Connecting)
            OnTenantListLoaded(code, list);
        else if (!GetIsTenant() && state == ConnectionStatusType::Connecting)
            ProcessIntaroInfrastructureListLoaded(code, list);
        else if (!GetIsTenant() && state == ConnectionStatusType::Loading)
            OnInventoryLoaded(code, list);
        else
            TraceUi(800, "UI\t", "VCenterViewModel: OnIntaroInfoListLoaded skipped. ");
    });
    if (!done)
        UpdateValidityState();
}

void VCenterViewModel::OnTenantListLoaded(ResultCode::Type code, const InfrastructureDataList& list)
{
    if (code != ResultCode::Ok) {
        SetConnectionStateEx(ConnectionStatusType::Failed, code);
    } else {
        GuardConnection([&] {
            SetInfrastructureList(list);
            SetConnectionStateEx(ConnectionStatusType::Connected);
        });
    }
    UpdateValidityState();
}

void VCenterViewModel::ProcessIntaroInfrastructureListLoaded(ResultCode::Type code,
                                                             const InfrastructureDataList& list)
{
    if (code != ResultCode::Ok) {
        SetConnectionStateEx(ConnectionStatusType::Failed, code);
        UpdateValidityState();
        return;
    }
    if (list.empty()) {
        if (!GetIsIntaroModeSupported()) {
            TraceUi(500, "UI\t",
                    "VCenterViewModel: ProcessIntaroInfrastructureListLoaded: "
                    "infrastructureInfoList is empty and intaro mode is not supported. Set Error "
                    "state");
            SetConnectionStateEx(ConnectionStatusType::Failed,
                                 ResultCode::IntaroInfarstructuresNotFound);
            UpdateValidityState();
            return;
        }
        TraceUi(800, "UI\t",
                "VCenterViewModel: ProcessIntaroInfrastructureListLoaded: infrastructureInfoList "
                "is empty. Intaro mode is supported, - continue...");
    }
    const bool done = GuardConnection([&] {
        QString id = GetSelectedInfrastructureId();
        bool mode = GetIsIntaroMode();
        const pyx::result_t selected = SelectInfrastructure(id, mode);
        if (PYX_FAILED(selected))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, selected)
                << "VCenterViewModel: no infrastructure has been chosen";
        // Named by the answer's list from the start: its inventory is yet to
        // come.
        m_requestedInventoryId = mode ? pyx::types::string8_t() : ToUtf8(id);
        m_requestedInfrastructureName.clear();
        for (const InfrastructureData& entry : list)
            if (!mode && entry.id == m_requestedInventoryId)
                m_requestedInfrastructureName = FromUtf8(entry.name);
        SetIsIntaroMode(mode);
        SetSelectedInfrastructureId(id);
        if (mode) {
            SetInfrastructureList(list);
            SetConnectionStateEx(ConnectionStatusType::Connected);
            UpdateValidityState();
            return;
        }
        SetConnectionStateEx(ConnectionStatusType::Loading);
        QueryInfrastructureInventory(id);
    });
    if (!done)
        UpdateValidityState();
}

void VCenterViewModel::OnInventoryLoaded(ResultCode::Type code, const InfrastructureDataList& list)
{
    if (code == ResultCode::NotFound)
        code = ResultCode::InfrastructureNotFound;
    ConnectionStatusType::Type outcome = ConnectionStatusType::Failed;
    if (code == ResultCode::Ok) {
        // Only the infrastructure asked for may become the attachment: the
        // commit writes whatever entry the page holds.
        if (list.size() == 1 && list[0].id != m_requestedInventoryId) {
            TraceUi(300, "UI\t",
                    "VCenterViewModel: OnIntaroInfoListLoaded: the inventory answered is not "
                    "that of the infrastructure asked for: ignored");
            code = ResultCode::InfrastructureNotFound;
        } else {
            SetInfrastructureList(list);
            if (list.size() == 1)
                outcome = ConnectionStatusType::Connected;
            else
                code = ResultCode::InfrastructureNotFound;
        }
    }
    SetConnectionStateEx(outcome, code);
    UpdateValidityState();
}

void VCenterViewModel::SetInfrastructureList(const InfrastructureDataList& list)
{
    m_infrastructureList = list;
    m_answerHeld = true;
    emit DataIsChanged();
}

bool VCenterViewModel::HoldsAnswer()
{
    if (!m_answerHeld || GetConnectionState() != ConnectionStatusType::Connected)
        return false;
    if (GetIsIntaroMode())
        return true;
    return m_infrastructureList.size() == 1 && m_infrastructureList[0].inventory &&
           m_infrastructureList[0].id == ToUtf8(m_selectedInfrastructureId);
}

void VCenterViewModel::UpdateValidityState()
{
    const bool enabled = GetConnectionSettingsModel()->GetIsConnectionEnabled();
    SetIsDataComplete(enabled);
    switch (GetConnectionState()) {
    case ConnectionStatusType::NeverConnected:
    case ConnectionStatusType::NotConnected:
    case ConnectionStatusType::Connected:
        SetIsDataValid(enabled);
        break;
    case ConnectionStatusType::Failed:
        SetIsDataValid(false);
        break;
    default:
        break;
    }
}

// --- writing the attachment ------------------------------------------------------------

const InfrastructureData& VCenterViewModel::TheLoadedInfrastructure() const
{
    if (m_infrastructureList.size() != 1)
        throw pyx::CheckFailedException(__FILE__, __LINE__) << "No infrastructure has been found";
    return m_infrastructureList[0];
}

void VCenterViewModel::OnSyncDataImpl()
{
    if (const auto policy = PolicyProfile(*this)) {
        SyncPolicy(*policy->Get());
        return;
    }
    if (const auto task = TaskProfile(*this)) {
        const auto* saved = static_cast<const TaskSettings*>(task->Saved().structure.get());
        if (!saved)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "VCenterViewModel::OnSyncDataImpl: the task's saved settings are missing";
        SyncTask(*task->Get(), *saved);
        return;
    }
    throw pyx::RuntimeError(__FILE__, __LINE__,
                            u"VCenterViewModel::OnSyncDataImpl: Unsupported profile struct type");
}

void VCenterViewModel::SyncPolicy(vzm::VzmPolicy& policy)
{
    const boost::shared_ptr<services::IDefaultSettingsService> defaults =
        services::GetDefaultSettingsService();
    if (!defaults)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "VCenterViewModel::OnSyncDataImpl: the default settings service is missing";
    vzm::VzmPolicy defaultPolicy;
    const pyx::result_t filled = defaults->GetDefaultPolicy(defaultPolicy);
    if (PYX_FAILED(filled))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, filled)
            << "VCenterViewModel::OnSyncDataImpl: no default policy";
    if (GetConnectionState() != ConnectionStatusType::Connected)
        return;

    vzm::InfrastructureAttachmentInfo& attachment = policy.infrastructureAttachment;
    ps::ProfileAssignmentContainer& assignments = policy.protectionPolicy.profileAssignments;
    if (GetIsTenant() || GetIsIntaroMode()) {
        pyx::types::string8_t intaroProfile;
        if (GetIsTenant())
            intaroProfile = GetIsUnderTenant() ? defaults->GetMainProfileId()
                                               : defaults->GetUnassignedProfileId();
        else
            intaroProfile =
                defaultPolicy.protectionPolicy.profileAssignments.profileAssignedToIntaro;
        attachment.infrastructureName = pyx::types::string16_t();
        attachment.infrastructureId = pyx::types::string8_t();
        assignments.profilesAssignedToInfrastructures.clear();
        if (attachment.attachmentType != kAttachedToIntaro)
            assignments.profileAssignedToIntaro = intaroProfile;
        attachment.attachmentType = kAttachedToIntaro;
        return;
    }

    const InfrastructureData& entry = TheLoadedInfrastructure();
    if (entry.id != attachment.infrastructureId) {
        const pyx::types::string8_t root =
            services::intaro::InventoryHelper(entry.inventory).GetRootMobId();
        ps::ManagedObjectProfileAssignment rootAssignment;
        rootAssignment.objectId = root;
        rootAssignment.profileId = defaults->GetMainProfileId();
        auto& elements = assignments.profilesAssignedToInfrastructures;
        const auto found = std::find_if(elements.begin(), elements.end(),
                                        [&](const ps::InfrastructureProfileAssignment& element) {
                                            return element.infrastructureId == entry.id;
                                        });
        if (found != elements.end()) {
            // Attached before and switched back: its assignments are the
            // administrator's and stay; the root gets the main profile only
            // when nothing is assigned to it.
            const bool rootAssigned =
                std::any_of(found->profileAssignments.begin(), found->profileAssignments.end(),
                            [&](const ps::ManagedObjectProfileAssignment& assignment) {
                                return assignment.objectId == root;
                            });
            if (!rootAssigned)
                found->profileAssignments.push_back(rootAssignment);
        } else {
            ps::InfrastructureProfileAssignment element;
            element.assignmentType = 0;
            element.infrastructureId = entry.id;
            element.profileAssignments.push_back(rootAssignment);
            elements.push_back(element);
        }
        assignments.profileAssignedToIntaro = pyx::types::string8_t();
    }
    attachment.infrastructureId = entry.id;
    attachment.infrastructureName = Utf8ToUtf16(entry.name);
    attachment.attachmentType = kAttachedToInfrastructure;
}

void VCenterViewModel::SyncTask(TaskSettings& task, const TaskSettings& saved)
{
    // A tenant's task is scanned over all its infrastructures: the scan
    // scope page clears the single infrastructure, and nothing is written
    // here.
    if (GetIsTenant())
        return;
    if (GetConnectionState() != ConnectionStatusType::Connected)
        return;
    const InfrastructureData& entry = TheLoadedInfrastructure();
    if (entry.id == saved.infrastructureId) {
        // The scan scope page of this sheet may have edited the lists: only
        // lists that this page emptied itself are taken from the saved
        // settings again.
        if (m_emptiedTaskTargets) {
            task.infraObjectsToScan = saved.infraObjectsToScan;
            task.infraObjectsToExclude = saved.infraObjectsToExclude;
            task.infraNsxGroupsToScan = saved.infraNsxGroupsToScan;
            m_emptiedTaskTargets = false;
        }
    } else if (entry.id != task.infrastructureId) {
        // The lists name objects of the previous infrastructure.
        task.infraObjectsToScan.clear();
        task.infraObjectsToExclude.clear();
        task.infraNsxGroupsToScan.clear();
        m_emptiedTaskTargets = true;
    }
    task.infrastructureName = Utf8ToUtf16(entry.name);
    task.infrastructureId = entry.id;
}

// --- factory ---------------------------------------------------------------------------

void VCenterViewModelFactory::Create(
    boost::shared_ptr<QObject>& viewModel,
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    const boost::shared_ptr<services::intaro::IIntaroService> service =
        factory_kit::RequireService(services::intaro::GetIntaroService(), "vCenterLogin");
    VCenterViewModel::RegisterMetaTypes();
    auto* model =
        new VCenterViewModel(parameters, service, service->GetConnectionSettings(), nullptr);
    boost::shared_ptr<QObject> held = factory_kit::AdoptViewModel(model);
    BaseServerConnectionViewModel::ForwardOwnAnswers(
        *service, held, model, [model](int result, const InfrastructureDataList& list) {
            model->OnIntaroInfoListLoadedFromService(result, list);
        });
    viewModel = held;
}

boost::shared_ptr<framework::ui::IViewModelFactory> VCenterViewModelFactory::Make()
{
    return boost::make_shared<VCenterViewModelFactory>();
}

} // namespace ui
