#include "vzm_server_facade.h"

#include "facade_settings.h"
#include "inventory_sync.h"

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/results.h>
#include <pyx/trace.h>

#include <utility>
#include <vector>

namespace vzm {
namespace vcenter {
namespace facade {

namespace {

constexpr const char* kSourceFile = "source\\vzm_server_facade";
constexpr uint32_t kDetail = pyx::trace_level::Detail;
constexpr uint32_t kInfo = pyx::trace_level::Info;
constexpr uint32_t kWarning = pyx::trace_level::Warning;
// The result of a run that found no connected infrastructure.
constexpr pyx::result_t kNotConnected = pyx::sFalse;

bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

pyx::types::string8_t Trimmed(const pyx::types::string8_t& text)
{
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    return pyx::types::string8_t(begin, static_cast<uint32_t>(end - begin));
}

} // namespace

VzmServerFacade::VzmServerFacade(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

VzmServerFacade::~VzmServerFacade()
{
    // A failed cancellation is traced by Shutdown; the run has been waited
    // for either way, as the timer's cancel waits.
    Shutdown();
}

pyx::result_t VzmServerFacade::RefuseNull(int32_t line, const char* expression)
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                           pyx::detail::TraceCheckLocation{kSourceFile, line, expression, "bool"},
                           "result = false");
    return pyx::eInvalidArgument;
}

pyx::result_t VzmServerFacade::Initialize(const VcFacadeSettings& settings)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        VcFacadeSettings connection = settings;
        connection.address = Trimmed(settings.address);
        connection.userName = Trimmed(settings.userName);
        if (connection.address.empty())
            return RefuseNull(__LINE__, "!connectionSettings.address.empty()");
        return VzmServerClient::TestConnection(GetServiceLocator(),
                                               MakeRestClientSettings(connection));
    });
}

pyx::result_t VzmServerFacade::GetStatus()
{
    return m_connected.load() ? 1 : 0;
}

pyx::result_t VzmServerFacade::GetCustomFieldsManager(ICustomFieldsManager**)
{
    return pyx::eNotImplemented;
}

pyx::result_t VzmServerFacade::Construct(const VcFacadeSettings* settings)
{
    if (!settings)
        return RefuseNull(__LINE__, "settings != 0");
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        std::lock_guard<std::mutex> lifecycle(m_lifecycleLock);
        // End the previous run first: its requests, then the run itself, so
        // that two runs never overlap and the run's state is ours to reset.
        // Stopped meanwhile, so that the ending run neither reports its
        // cancellation nor schedules itself again.
        m_stopped = true;
        if (const pyx::objptr_t<VzmServerClient> previous = Client())
            previous->Shutdown();
        if (m_timer)
            m_timer->Unschedule(&m_syncRunnable); // 0x8000004C: nothing was pending

        m_syncInfo = InfrastructureInfo();
        m_synchronizerId.clear();
        m_version.clear();
        m_connected = false;
        {
            pyx::CriticalSection::Lock lock(m_facadeLock);
            m_hasCurrent = false;
            m_settings = *settings;
        }

        pyx::objptr_t<IFacadeEventsController> controller;
        const pyx::result_t found = pyx::GetInterface(GetServiceLocator(), controller.Ref());
        if (PYX_FAILED(found))
            throw pyx::CheckResultFailedException(kSourceFile, __LINE__, found);
        const pyx::result_t context = controller->SetContext(
            2, settings->address, IgnoresCertificateErrors(settings->checkMode));
        if (PYX_FAILED(context))
            throw pyx::CheckResultFailedException(kSourceFile, __LINE__, context);

        pyx::objptr_t<VzmServerClient> client;
        client.Attach(new VzmServerClient(GetServiceLocator(), MakeRestClientSettings(*settings)));
        {
            pyx::CriticalSection::Lock lock(m_facadeLock);
            m_controller = std::move(controller);
            m_client = std::move(client);
        }
        m_handler = CreateServerBatchHandler(GetServiceLocator());

        m_stopped = false;
        if (!m_timer) {
            const pyx::result_t timer = pyx::GetInterface(GetServiceLocator(), m_timer.Ref());
            if (PYX_FAILED(timer))
                throw pyx::CheckResultFailedException(kSourceFile, __LINE__, timer);
        }
        Schedule(0);
        return pyx::sOK;
    });
}

pyx::result_t VzmServerFacade::SetSettings(const VcFacadeSettings*)
{
    return pyx::eNotSupported;
}

pyx::result_t VzmServerFacade::GetSettings(VcFacadeSettings* settings)
{
    if (!settings)
        return RefuseNull(__LINE__, "0 != settings");
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        pyx::CriticalSection::Lock lock(m_facadeLock);
        *settings = m_settings;
        return pyx::sOK;
    });
}

void VzmServerFacade::Schedule(int64_t delay)
{
    if (m_stopped)
        return;
    const int64_t ms = delay / 10000;
    const uint32_t delayMs = (ms < 0 || ms > 0xFFFFFFFFll) ? 0xFFFFFFFFu : uint32_t(ms);
    const pyx::result_t scheduled = m_timer->ScheduleOnce(&m_syncRunnable, delayMs);
    if (PYX_FAILED(scheduled))
        throw pyx::CheckResultFailedException(kSourceFile, __LINE__, scheduled);
}

void VzmServerFacade::Synchronize()
{
    if (m_stopped)
        return;
    pyx::detail::TraceLine(GetTracer(), kDetail, ": Synchronize...");
    pyx::types::string8_t uuid;
    {
        pyx::CriticalSection::Lock lock(m_facadeLock);
        uuid = m_settings.uuid;
    }
    const pyx::result_t rc =
        pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t { return SyncImpl(uuid); });
    if (m_stopped)
        return; // a cancelled run: nothing to report, nothing to schedule
    const pyx::objptr_t<IFacadeEventsController> controller = Controller();

    if (rc != pyx::sOK && rc != pyx::eInvalidVersion && m_connected.exchange(false))
        controller->ReportDisconnected();

    int64_t delay = 10 * kSyncSecond;
    if (rc == kNotConnected) {
        controller->ReportError(pyx::eNotFound);
        delay = kSyncMinute;
    } else if (rc == pyx::eInvalidVersion) {
        pyx::detail::TraceLine(GetTracer(), kDetail, ": Filter ", m_synchronizerId,
                               " has no version ", m_version);
        m_version.clear();
        delay = kSyncSecond;
    } else if (PYX_FAILED(rc)) {
        controller->ReportError(rc);
    }

    const pyx::result_t scheduled = pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        Schedule(delay);
        return pyx::sOK;
    });
    if (PYX_FAILED(scheduled)) {
        // The synchronisation rests until the next Construct: say so rather
        // than look connected.
        if (m_connected.exchange(false))
            controller->ReportDisconnected();
        controller->ReportError(scheduled);
        return;
    }
    pyx::detail::TraceLine(GetTracer(), kDetail, ": Synchronize... OK");
}

pyx::result_t VzmServerFacade::SyncImpl(const pyx::types::string8_t& uuid)
{
    const pyx::objptr_t<VzmServerClient> client = Client();
    if (!client)
        throw pyx::CheckFailedException(kSourceFile, __LINE__);
    if (!m_connected) {
        pyx::detail::TraceLine(GetTracer(), kDetail, ": Find ", uuid, " ...");
        InfrastructureListItem item;
        if (!FindInfrastucture(uuid, item)) {
            pyx::detail::TraceLine(GetTracer(), kWarning, ": Find ", uuid, " not found");
            ClearCurrentInfrastructure();
            return kNotConnected;
        }
        if (item.connectionStatus.state != 1) {
            pyx::detail::TraceLine(GetTracer(), kWarning, ": Find ", uuid,
                                   " found, but not connected, because ",
                                   item.connectionStatus.message);
            ClearCurrentInfrastructure();
            return kNotConnected;
        }
        pyx::detail::TraceLine(GetTracer(), kInfo, ": Find ", uuid, " found");
        {
            pyx::CriticalSection::Lock lock(m_facadeLock);
            m_current = item;
            m_hasCurrent = true;
        }
        client->UseInfrastructure(item);
        client->QueryInfrastructureInfo(m_syncInfo);

        pyx::types::vector_t<FilterSpec> filters;
        BuildInventoryFilterSpecs(filters);
        const ObjectSetSpec objectSet = BuildInventoryObjectSetSpec(m_syncInfo.rootId);
        const pyx::types::string8_t id = client->CreateSynchronizerImpl(&objectSet, filters);
        if (!(id == m_synchronizerId)) {
            pyx::detail::TraceLine(GetTracer(), kDetail, ": Filter ", id, " was created");
            m_synchronizerId = id;
            m_version.clear();
        } else {
            pyx::detail::TraceLine(GetTracer(), kDetail, ": Filter ", id, " was re-created");
        }
        m_connected = true;
        Controller()->ReportConnected();
    }

    // Every batch of this run goes into the inventory as one change, and the
    // version moves on only once it is committed.
    std::vector<ObjectUpdates> batches;
    pyx::types::string8_t version = m_version;
    bool more = true;
    while (more) {
        pyx::detail::TraceLine(GetTracer(), kDetail, ": Waiting for updates, version=", version);
        ObjectUpdates batch;
        client->PollInventorySync(m_synchronizerId, version, batch);
        more = batch.moreDataAvailable;
        if (more && (batch.version.empty() || batch.version == version))
            throw pyx::SystemException(kSourceFile, __LINE__, pyx::eInvalidResult,
                                       u"Synchronizer version did not advance");
        version = batch.version;
        batches.push_back(std::move(batch));
    }
    const bool full = m_version.empty();
    pyx::objptr_t<inventory::IInventory> built;
    m_handler->ProcessBatches(std::move(batches), m_syncInfo, full, built.Ref());
    // A build that committed nothing left no inventory behind: the next run
    // must build again from the start rather than apply a delta to nothing.
    if (!full || built)
        m_version = version;
    return pyx::sOK;
}

bool VzmServerFacade::FindInfrastucture(const pyx::types::string8_t& uuid,
                                        InfrastructureListItem& item)
{
    pyx::detail::TraceLine(GetTracer(), kDetail,
                           "vzm::vcenter::facade::VzmServerFacade::FindInfrastucture(uuid=", uuid,
                           ")");
    const pyx::objptr_t<VzmServerClient> client = Client();
    if (!client)
        throw pyx::CheckFailedException(kSourceFile, __LINE__);
    pyx::types::vector_t<InfrastructureListItem> list;
    client->QueryInfrastructures(list);
    for (const InfrastructureListItem& candidate : list)
        if (candidate.id == uuid) {
            item = candidate;
            return true;
        }
    return false;
}

void VzmServerFacade::ClearCurrentInfrastructure()
{
    pyx::CriticalSection::Lock lock(m_facadeLock);
    m_hasCurrent = false;
}

InfrastructureListItem VzmServerFacade::CurrentInfrastructure()
{
    InfrastructureListItem item;
    bool found = false;
    pyx::types::string8_t uuid;
    {
        pyx::CriticalSection::Lock lock(m_facadeLock);
        if (m_hasCurrent) {
            item = m_current;
            found = true;
        }
        uuid = m_settings.uuid;
    }
    if (!found)
        found = FindInfrastucture(uuid, item);
    if (!found)
        throw pyx::CheckFailedException(kSourceFile, __LINE__);
    if (item.connectionStatus.state != 1)
        throw pyx::CheckFailedException(kSourceFile, __LINE__);
    return item;
}

pyx::objptr_t<VzmServerClient> VzmServerFacade::Client()
{
    pyx::CriticalSection::Lock lock(m_facadeLock);
    return m_client;
}

pyx::objptr_t<IFacadeEventsController> VzmServerFacade::Controller()
{
    pyx::CriticalSection::Lock lock(m_facadeLock);
    return m_controller;
}

namespace {

// The client of a facade call; a facade never constructed has none.
pyx::objptr_t<VzmServerClient> Required(pyx::objptr_t<VzmServerClient> client)
{
    if (!client)
        throw pyx::CheckFailedException(kSourceFile, __LINE__);
    return client;
}

} // namespace

pyx::result_t VzmServerFacade::SetVmProtectionInfoList(const pyx::types::string8_t& svmUuid,
                                                       const VmProtectionInfoList& list)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        pyx::detail::TraceLine(GetTracer(), kDetail,
                               "vzm::vcenter::facade::VzmServerFacade::SetVmProtectionInfoList("
                               "svmUuid=",
                               svmUuid, ", list.size()=", list.size(), ")");
        const InfrastructureListItem item = CurrentInfrastructure();
        Required(Client())->SetVmProtectionInfoList(VzmServerClient::InfrastructurePath(item),
                                                    svmUuid, list);
        return pyx::sOK;
    });
}

pyx::result_t VzmServerFacade::GetVmProtectionInfoList(const pyx::types::string8_t& svmUuid,
                                                       VmProtectionInfoList& list)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        pyx::detail::TraceLine(
            GetTracer(), kDetail,
            "vzm::vcenter::facade::VzmServerFacade::GetVmProtectionInfoList(svmUuid=", svmUuid,
            ")");
        const InfrastructureListItem item = CurrentInfrastructure();
        Required(Client())->GetVmProtectionInfoList(VzmServerClient::InfrastructurePath(item),
                                                    svmUuid, list);
        return pyx::sOK;
    });
}

pyx::result_t VzmServerFacade::GetTenantsInfoUpdates(const pyx::string16_t& svmUuid,
                                                     const pyx::string16_t& version,
                                                     TenantsInfoUpdates& updates)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        pyx::detail::TraceLine(GetTracer(), kDetail,
                               "vzm::vcenter::facade::VzmServerFacade::GetTenantsInfoUpdates("
                               "version=",
                               version, ")");
        const InfrastructureListItem item = CurrentInfrastructure();
        return Required(Client())->QueryResourcePoolMappings(item, svmUuid, version, updates)
                   ? pyx::sOK
                   : pyx::sFalse;
    });
}

pyx::result_t
VzmServerFacade::GetSecurityGroups(pyx::types::vector_t<nsx::NsxSecurityGroupInfo>& groups,
                                   bool fillVmList)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        pyx::detail::TraceLine(GetTracer(), kDetail,
                               "vzm::vcenter::facade::VzmServerFacade::GetSecurityGroups()");
        const InfrastructureListItem item = CurrentInfrastructure();
        Required(Client())->GetSecurityGroups(item, fillVmList, groups);
        return pyx::sOK;
    });
}

pyx::result_t VzmServerFacade::GetSecurityGroupInfo(const pyx::types::string8_t& groupId,
                                                    nsx::NsxSecurityGroupInfo& info)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        pyx::detail::TraceLine(
            GetTracer(), kDetail,
            "vzm::vcenter::facade::VzmServerFacade::GetSecurityGroupInfo(groupId=", groupId, ")");
        const InfrastructureListItem item = CurrentInfrastructure();
        Required(Client())->QuerySecurityGroupInfo(item, groupId, info);
        return pyx::sOK;
    });
}

pyx::result_t
VzmServerFacade::GetNsxServiceProfiles(pyx::types::vector_t<nsx::NsxServiceProfile>& profiles,
                                       bool fillVmList)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        pyx::detail::TraceLine(GetTracer(), kDetail,
                               "vzm::vcenter::facade::VzmServerFacade::GetNsxServiceProfiles()");
        const InfrastructureListItem item = CurrentInfrastructure();
        Required(Client())->GetNsxServiceProfiles(item, fillVmList, profiles);
        return pyx::sOK;
    });
}

pyx::result_t VzmServerFacade::Shutdown()
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        pyx::detail::TraceLine(GetTracer(), kDetail,
                               "vzm::vcenter::facade::VzmServerFacade::Shutdown()");
        std::lock_guard<std::mutex> lifecycle(m_lifecycleLock);
        const pyx::objptr_t<VzmServerClient> client = Client();
        const bool wasStopped = m_stopped.exchange(true);
        // The requests first, so that a run waiting on the server ends now;
        // then the run, waited for by the timer's cancel.
        const pyx::result_t result = client ? client->Shutdown() : pyx::sOK;
        if (!wasStopped && m_timer) {
            const pyx::result_t cancelled = m_timer->Unschedule(&m_syncRunnable);
            if (PYX_FAILED(cancelled) && cancelled != pyx::eNotFound)
                throw pyx::CheckResultFailedException(kSourceFile, __LINE__, cancelled);
        }
        return result;
    });
}

} // namespace facade
} // namespace vcenter
} // namespace vzm
