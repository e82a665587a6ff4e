#include "services/intaro/intaroservice.h"

#include "base_services.h"
#include "certificatevalidator.h"
#include "environment/ienvironmentservice.h"
#include "framework/sync_context.h"
#include "httpscertificatevalidationhandler.h"
#include "services/intaro/tenantinventory/tenantinventory.h"
#include "services/intaro/url.h"
#include "services/intaro/utils.h"
#include "storage/istorage.h"
#include "utils/params_utils.h"

#include <console/console_objects.h>
#include <console/vdpar.h>
#include <infra_manager/ishutdown.h>
#include <infra_manager/ivc_facade.h>
#include <inventory/iinventory_manager.h>
#include <inventory/iinventory_updater.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/results.h>
#include <pyx/textconv.h>
#include <pyx/thread.h>
#include <pyx/trace.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <locale>
#include <memory>
#include <mutex>

namespace services {
namespace intaro {

namespace {

constexpr const char* kSource = "services/intaro/intaroservice.cpp";
// The qualified names in the service's traces are part of its trace
// contract and keep the spelling they have always had.
constexpr const char* kQualified = "services::intaro::`anonymous-namespace'::IntaroService::";
constexpr const char* kTenantLogin = "wvfvmabrtmb";
constexpr const char* kDefaultPortOfProvider1 = "7271";
constexpr uint32_t kGuiFacadeClassId = 0x1F1581F9u;
constexpr uint32_t kHandlerServiceKey = 0x72DFAF79u;
constexpr uint32_t kTraceError = 300;
constexpr uint32_t kTraceWarning = 500;
constexpr uint32_t kTraceInfo = 700;
constexpr uint32_t kTraceDetail = 800;

using vzm::InfrastructureInfo;
using vzm::InfrastructureListItem;
using vzm::vcenter::facade::IVcGuiFacade;
using vzm::vcenter::facade::VcFacadeSettings;
namespace nsx = vzm::vcenter::facade::nsx;

enum State : int32_t
{
    Idle = 0,
    Working = 1,
    Canceling = 2,
    ReadyToBeDestroyed = 3,
};

const char* StateName(int32_t state)
{
    switch (state) {
    case Idle:
        return "Idle";
    case Working:
        return "Working";
    case Canceling:
        return "Canceling";
    default:
        return "ReadyToBeDestroyed";
    }
}

std::string ToStd(const pyx::types::string8_t& text)
{
    return std::string(text.data(), text.size());
}
pyx::types::string8_t ToPyx(const std::string& text)
{
    return pyx::types::string8_t(text.data(), static_cast<uint32_t>(text.size()));
}

std::u16string Utf8ToUtf16(const std::string& text)
{
    pyx::string16_t converted;
    pyx::text::Utf8ToUtf16(text.data(), text.data() + text.size(), converted, 0);
    return std::u16string(converted.data(), converted.size());
}

std::string Utf16ToUtf8(const char16_t* text)
{
    std::string converted;
    if (text) {
        const char16_t* end = text;
        while (*end)
            ++end;
        pyx::text::Utf16ToUtf8(text, end, converted, 0);
    }
    return converted;
}

// The mob id part of an object id ("type:moRef" → "moRef").
std::string MobIdOf(const std::string& objectId)
{
    const size_t colon = objectId.find(':');
    return colon == std::string::npos ? objectId : objectId.substr(colon + 1);
}

std::string Hex(pyx::result_t code)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<uint32_t>(code));
    return buffer;
}

InfrastructureData MakeInfrastructureData(const InfrastructureListItem& item,
                                          const InfrastructureInfo& info)
{
    InfrastructureData record;
    record.id = info.id;
    record.type = info.type;
    record.name = info.name;
    record.address = info.address;
    record.locale = info.locale;
    record.serverId = info.serverId;
    record.serverName = info.serverName;
    record.rootId = info.rootId;
    record.protectionPlatformType =
        info.protectionPlatformType == 1 || info.protectionPlatformType == 2
            ? info.protectionPlatformType
            : 0;
    const auto& status = item.connectionStatus;
    if (status.state == 0 || status.state == 1)
        record.connectionState = status.state;
    else if (status.cause >= 2 && status.cause <= 5)
        record.connectionState = status.cause;
    else
        record.connectionState = InfrastructureConnectionState::Unknown;
    return record;
}

template <class Source> pyx::types::vector_t<VirtualMachineRef> ConvertVms(const Source& source)
{
    pyx::types::vector_t<VirtualMachineRef> vms;
    for (const auto& vm : source) {
        VirtualMachineRef ref;
        ref.id = vm.id;
        ref.name = vm.name;
        vms.push_back(ref);
    }
    return vms;
}

class IntaroService final : public IIntaroService,
                            public boost::enable_shared_from_this<IntaroService>
{
public:
    IntaroService(VDPlugin::IEnumInterfaces* pIfaces, const IntaroServiceHost& host);
    ~IntaroService() override;

    void DecorateConnection() override;
    pyx::result_t StopConnection() override;
    boost::posix_time::ptime GetLastConnectionTime() override;
    ConnectionSettings GetConnectionSettings() override;
    void
    SetCertificateValidityLogic(const boost::shared_ptr<ICertificateValidityLogic>& logic) override;
    pyx::result_t LoadInfrastructureListAsynk(const ConnectionSettings& settings) override;
    pyx::result_t LoadInfrastructureInfoListAsynk(const ConnectionSettings& settings) override;
    pyx::result_t LoadInventoryAsynk(const ConnectionSettings& settings,
                                     const std::string& infrastructureId) override;
    pyx::result_t LoadTenantInventoryAsync(const ConnectionSettings& settings) override;
    InfrastructureDataList GetInfrastructureDataList() override;
    ConnectionSettings LoadConnectionSettings(const std::string& key) override;
    ConnectionSettings LoadConnectionSettings() override;
    pyx::result_t GetLastResult() override;
    InfrastructureListLoadedSignal& GetInfrastructureListLoadedSignal() override
    {
        return m_infrastructureListLoaded;
    }
    bool IsTenant() override { return !m_tenantId.empty(); }
    std::string GetTenantId() override { return m_tenantId; }

    // The thread bodies.
    int LoadInfrastructureListAsynkImpl();
    int LoadInfrastructureInfoListAsynkImpl();
    int LoadInventoryAsynkImpl(const std::string& infrastructureId);
    int LoadTenantInventoryAsynkImpl(const std::u16string& tenantId);
    int CancelThreadBody();

private:
    template <class... Values> void Trace(uint32_t level, const Values&... values) const
    {
        pyx::detail::TraceLine(m_tracer, level, "UI\t", "IntaroService: ", values...);
    }
    void TraceEntry(const char* name) const { Trace(kTraceDetail, kQualified, name); }
    // The current exception as a result code, traced at level 300 after
    // "UI\t" and `prefix`.
    pyx::result_t TraceCurrentException(const std::string& prefix) const
    {
        return pyx::detail::ResultFromCurrentException(m_tracer, kTraceError,
                                                       ("UI\t" + prefix).c_str());
    }

    // Callers hold m_members.
    bool ChangeState(int32_t next, int32_t expected);
    void SetState(int32_t next);

    // A request: accepted only when idle and when no request or stop runs on
    // this or another thread; `start` prepares the facade and starts the
    // worker, returning the request's answer.
    pyx::result_t RunRequest(const char* name, const std::string& prefix,
                             const std::function<pyx::result_t()>& start);
    pyx::result_t StopActivityAndSetState();
    void FinishIntaroService();

    void JoinLoadThread();
    pyx::result_t StartLoadThread(pyx::ThreadRunnableBase* runnable);
    void StartCancelThread();

    void CreateVcGuiFacadeNoLock(const ConnectionSettings& settings);
    pyx::objptr_t<IVcGuiFacade> TakeGuiFacade();
    void SetGuiFacade(const pyx::objptr_t<IVcGuiFacade>& facade);
    pyx::result_t CancelVcGuiFacade();
    void SetCurrentConnectionSettings(const ConnectionSettings& settings);

    // Console context.
    VDSTD::CAutoPtr<VDPAR::Params> QueryTenantInstanceInfo();
    std::string QueryWdxAddress();
    std::string QueryTenantId();

    // Stored login data.
    pyx::result_t LoadConnectionSettingsImpl(const std::u16string& path,
                                             ConnectionSettings& settings);
    pyx::result_t LoadConnectionTimeImpl(const std::u16string& path,
                                         boost::posix_time::ptime& time);
    pyx::result_t LoadConnectionInfo(const std::string& key, ConnectionSettings& settings,
                                     boost::posix_time::ptime& time);
    void SaveConnectionSettingsNoLock(const std::string& key, const ConnectionSettings& settings,
                                      const boost::posix_time::ptime& time);
    void SaveConnectionSettingsImpl(const std::u16string& path, const ConnectionSettings& settings);
    void SaveVCenterConnectionTimeImpl(const std::u16string& path,
                                       const boost::posix_time::ptime& time);

    void OnInfrastructureListLoaded(int result, InfrastructureDataList& list);

    // Loaders.
    pyx::objptr_t<IVcGuiFacade> RequireFacade();
    void ThrowIfCancelled();
    // Throws the facade's failure with "Failed to getInfrastructure list".
    pyx::types::vector_t<InfrastructureListItem> GetInfrastructureList(IVcGuiFacade* facade);
    // The NSX infrastructures with their descriptions; `withData` adds each
    // one's inventory and NSX data. `name` is the calling loader's.
    pyx::result_t LoadNsxInfrastructures(const char* name, bool withData,
                                         InfrastructureDataList& out);
    pyx::result_t LoadInfrastructureInfoListImpl(InfrastructureDataList& out);
    pyx::result_t LoadInfrastructureListImpl(InfrastructureDataList& out);
    pyx::result_t LoadInventoryImpl(const std::string& infrastructureId,
                                    InfrastructureDataList& out);
    pyx::result_t LoadInventoryImpl(IVcGuiFacade* facade, const InfrastructureListItem& item,
                                    const InfrastructureInfo& info,
                                    pyx::objptr_t<vzm::inventory::IInventory>& out);
    pyx::result_t LoadInventoryTenantInfoImpl(IVcGuiFacade* facade,
                                              const InfrastructureListItem& item,
                                              pyx::types::vector_t<vzm::ResourcePoolMapping>& out);
    void LoadNsxData(IVcGuiFacade* facade, const InfrastructureListItem& item,
                     InfrastructureData& record);
    pyx::result_t LoadTenantInventoryImpl(const std::u16string& tenantId,
                                          InfrastructureDataList& out);
    bool GetIsValidInventory(const pyx::objptr_t<vzm::inventory::IInventory>& inventory);

    // Tenants' nodes.
    pyx::result_t LoadInfrastructureWithoutTenants(IVcGuiFacade* facade,
                                                   const InfrastructureListItem& item,
                                                   pyx::objptr_t<vzm::inventory::IInventory>& view);
    pyx::result_t RemoveTenantNodes(const pyx::types::vector_t<vzm::ResourcePoolMapping>& tenants,
                                    pyx::objptr_t<vzm::inventory::IInventory>& view);
    void RemoveTenantNode(vzm::inventory::IInventory* view,
                          vzm::inventory::IInventoryUpdater* updater,
                          const pyx::types::string8_t& mobId);

    pyx::IServiceLocator* m_locator;
    pyx::ITracer* m_tracer;
    std::function<pyx::result_t(IVcGuiFacade**)> m_createFacade;

    // Guards the members that requests, the worker, the cancel thread and
    // stops change; held only for short reads and writes, never across a
    // wait for a thread, a facade call or the signal.
    mutable std::mutex m_members;
    int32_t m_state = Idle;
    // A request or a stop is running (possibly waiting for the worker while
    // its thread processes messages): calls that arrive meanwhile, nested
    // or from another thread, are refused by state.
    bool m_busy = false;
    ConnectionSettings m_connectionSettings;
    InfrastructureDataList m_infrastructureDataList;
    pyx::result_t m_lastResult = pyx::eNotInitialized;
    boost::posix_time::ptime m_connectionTime;
    pyx::objptr_t<IVcGuiFacade> m_guiFacade;

    VDPlugin::IEnumInterfaces* m_pIfaces = nullptr;
    boost::shared_ptr<framework::services::IEnvironmentService> m_environment;
    boost::shared_ptr<framework::services::IStorage> m_encryptedUserSettingsStorage;
    boost::shared_ptr<framework::services::IStorage> m_userSettingsStorage;
    boost::shared_ptr<ICertificateValidator> m_certificateValidator;
    std::unique_ptr<pyx::Thread> m_loadThread;
    std::unique_ptr<pyx::Thread> m_cancelThread;
    InfrastructureListLoadedSignal m_infrastructureListLoaded;
    std::string m_wdxAddress;
    std::string m_tenantId;
    bool m_handlerRegistered = false;
};

IntaroService::IntaroService(VDPlugin::IEnumInterfaces* pIfaces, const IntaroServiceHost& host)
    : m_locator(host.locator ? host.locator : GetServiceLocator()),
      m_tracer(host.tracer ? host.tracer : GetTracer()), m_createFacade(host.createFacade)
{
    m_pIfaces = CONTRACT_REQUIRE_NOT_NULL(pIfaces);
    m_environment = framework::services::GetEnvironmentService();
    CONTRACT_REQUIRE_NOT_NULL(m_environment.get());
    m_encryptedUserSettingsStorage = m_environment->GetEncryptedUserSettingsStorage(u"");
    CONTRACT_REQUIRE_NOT_NULL(m_encryptedUserSettingsStorage.get());
    m_userSettingsStorage = m_environment->GetUserSettingsStorage(u"");
    CONTRACT_REQUIRE_NOT_NULL(m_userSettingsStorage.get());
    m_certificateValidator = CertificateValidationController();
    m_wdxAddress = QueryWdxAddress();
    m_tenantId = QueryTenantId();
    RegisterHttpsCertificateValidationHandler(m_locator, m_certificateValidator);
    m_handlerRegistered = true;
}

IntaroService::~IntaroService()
{
    FinishIntaroService();
    if (m_handlerRegistered)
        UnregisterHttpsCertificateValidationHandler();
}

// --- state ------------------------------------------------------------------------------

bool IntaroService::ChangeState(int32_t next, int32_t expected)
{
    if (m_state != expected) {
        Trace(kTraceDetail, "Failed to change state.", " Current state = ", m_state,
              " Expected state = ", expected);
        return false;
    }
    SetState(next);
    return true;
}

void IntaroService::SetState(int32_t next)
{
    Trace(kTraceDetail, "Change state to ", next, " from ", m_state);
    m_state = next;
}

boost::posix_time::ptime IntaroService::GetLastConnectionTime()
{
    std::lock_guard<std::mutex> lock(m_members);
    return m_connectionTime;
}

ConnectionSettings IntaroService::GetConnectionSettings()
{
    std::lock_guard<std::mutex> lock(m_members);
    return m_connectionSettings;
}

InfrastructureDataList IntaroService::GetInfrastructureDataList()
{
    std::lock_guard<std::mutex> lock(m_members);
    return m_infrastructureDataList;
}

pyx::result_t IntaroService::GetLastResult()
{
    std::lock_guard<std::mutex> lock(m_members);
    return m_lastResult;
}

void IntaroService::SetCertificateValidityLogic(
    const boost::shared_ptr<ICertificateValidityLogic>& logic)
{
    m_certificateValidator->SetValidityLogic(logic);
}

void IntaroService::DecorateConnection()
{
    throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eNotImplemented)
        << "IntaroService: "
        << "Decoration function.";
}

void IntaroService::SetCurrentConnectionSettings(const ConnectionSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_members);
    m_connectionSettings = settings;
}

// --- requests ---------------------------------------------------------------------------

pyx::result_t IntaroService::RunRequest(const char* name, const std::string& prefix,
                                        const std::function<pyx::result_t()>& start)
{
    TraceEntry(name);
    {
        std::lock_guard<std::mutex> lock(m_members);
        if (m_busy || !ChangeState(Working, Idle)) {
            // Refused: the running load keeps its state and its answer.
            try {
                throw pyx::RuntimeError(kSource, __LINE__, pyx::string16_t(u"State"));
            } catch (...) {
                return TraceCurrentException(prefix);
            }
        }
        m_busy = true;
    }
    struct BusyScope
    {
        IntaroService& service;
        ~BusyScope()
        {
            std::lock_guard<std::mutex> lock(service.m_members);
            service.m_busy = false;
        }
    } busy{*this};
    try {
        return start();
    } catch (...) {
        const pyx::result_t code = TraceCurrentException(prefix);
        std::lock_guard<std::mutex> lock(m_members);
        SetState(Idle);
        m_lastResult = code;
        return code;
    }
}

pyx::result_t IntaroService::StartLoadThread(pyx::ThreadRunnableBase* runnable)
{
    m_loadThread = std::make_unique<pyx::Thread>();
    return m_loadThread->Start(runnable);
}

pyx::result_t IntaroService::LoadInfrastructureListAsynk(const ConnectionSettings& settings)
{
    return RunRequest(
        "LoadInfrastructureListAsynk", "IntaroService: LoadInfrastructureListAsynk: ", [&] {
            JoinLoadThread();
            CreateVcGuiFacadeNoLock(settings);
            SetCurrentConnectionSettings(settings);
            const pyx::result_t started = StartLoadThread(
                new pyx::detail::ThreadRunnableMemFn<IntaroService&, int, int (IntaroService::*)()>(
                    *this, &IntaroService::LoadInfrastructureListAsynkImpl));
            if (PYX_FAILED(started))
                throw pyx::CheckResultFailedException(kSource, __LINE__, started)
                    << "FAILED to start thread: LoadInfrastructureListAsynkImpl";
            std::lock_guard<std::mutex> lock(m_members);
            m_lastResult = pyx::sOK;
            return pyx::sOK;
        });
}

pyx::result_t IntaroService::LoadInfrastructureInfoListAsynk(const ConnectionSettings& settings)
{
    return RunRequest(
        "LoadInfrastructureInfoListAsynk", "IntaroService: LoadInfrastructureInfoListAsynk: ", [&] {
            JoinLoadThread();
            CreateVcGuiFacadeNoLock(settings);
            SetCurrentConnectionSettings(settings);
            const pyx::result_t started = StartLoadThread(
                new pyx::detail::ThreadRunnableMemFn<IntaroService&, int, int (IntaroService::*)()>(
                    *this, &IntaroService::LoadInfrastructureInfoListAsynkImpl));
            if (PYX_FAILED(started))
                throw pyx::CheckResultFailedException(kSource, __LINE__, started)
                    << "FAILED to start thread: LoadInfrastructureInfoListAsynkImpl";
            std::lock_guard<std::mutex> lock(m_members);
            m_lastResult = pyx::sOK;
            return pyx::sOK;
        });
}

pyx::result_t IntaroService::LoadInventoryAsynk(const ConnectionSettings& settings,
                                                const std::string& infrastructureId)
{
    return RunRequest("LoadInventoryAsynk", "IntaroService: LoadInventoryAsynk: ", [&] {
        JoinLoadThread();
        CreateVcGuiFacadeNoLock(settings);
        SetCurrentConnectionSettings(settings);
        std::string id = infrastructureId;
        const pyx::result_t started =
            StartLoadThread(new pyx::detail::ThreadRunnableFn<std::function<int()>>(
                [this, id] { return LoadInventoryAsynkImpl(id); }));
        if (PYX_FAILED(started))
            throw pyx::CheckResultFailedException(kSource, __LINE__, started)
                << "FAILED to start thread";
        return pyx::sOK;
    });
}

pyx::result_t IntaroService::LoadTenantInventoryAsync(const ConnectionSettings& settings)
{
    return RunRequest("LoadTenantInventoryAsync", "IntaroService: LoadInventoryAsynk: ", [&] {
        const std::string tenantId = m_tenantId;
        if (tenantId.empty())
            throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eNotSupported)
                << ": not in tenant...";
        JoinLoadThread();
        // The tenant's credential only configures the facade: what the
        // pages read back and what is saved stay the request's own.
        CreateVcGuiFacadeNoLock(BuildTenantCredential(tenantId, settings));
        SetCurrentConnectionSettings(settings);
        const std::u16string tenant16 = Utf8ToUtf16(tenantId);
        const pyx::result_t started =
            StartLoadThread(new pyx::detail::ThreadRunnableFn<std::function<int()>>(
                [this, tenant16] { return LoadTenantInventoryAsynkImpl(tenant16); }));
        if (PYX_FAILED(started))
            throw pyx::CheckResultFailedException(kSource, __LINE__, started)
                << "FAILED to start thread";
        return pyx::sOK;
    });
}

int IntaroService::LoadInfrastructureListAsynkImpl()
{
    TraceEntry("LoadInfrastructureListAsynkImpl");
    InfrastructureDataList list;
    const pyx::result_t result = LoadInfrastructureListImpl(list);
    OnInfrastructureListLoaded(result, list);
    return 0;
}

int IntaroService::LoadInfrastructureInfoListAsynkImpl()
{
    TraceEntry("LoadInfrastructureInfoListAsynkImpl");
    InfrastructureDataList list;
    const pyx::result_t result = LoadInfrastructureInfoListImpl(list);
    OnInfrastructureListLoaded(result, list);
    return 0;
}

int IntaroService::LoadInventoryAsynkImpl(const std::string& infrastructureId)
{
    TraceEntry("LoadInventoryAsynkImpl");
    InfrastructureDataList list;
    const pyx::result_t result = LoadInventoryImpl(infrastructureId, list);
    OnInfrastructureListLoaded(result, list);
    return 0;
}

int IntaroService::LoadTenantInventoryAsynkImpl(const std::u16string& tenantId)
{
    TraceEntry("LoadTenantInventoryAsynkImpl");
    InfrastructureDataList list;
    const pyx::result_t result = LoadTenantInventoryImpl(tenantId, list);
    OnInfrastructureListLoaded(result, list);
    return 0;
}

void IntaroService::OnInfrastructureListLoaded(int result, InfrastructureDataList& list)
{
    TraceEntry("OnInfrastructureListLoaded");
    int answer = result;
    InfrastructureDataList delivered;
    {
        std::lock_guard<std::mutex> lock(m_members);
        if (m_state != Working) {
            Trace(kTraceWarning, "Wrong state: ", m_state);
            if (m_state != Canceling)
                return;
            // A stop interrupted the load: its caller still gets an answer,
            // and nothing of the load is kept or saved.
            answer = pyx::eOperationCancelled;
            m_lastResult = answer;
        } else {
            if (answer >= 0) {
                try {
                    const ConnectionSettings settings = m_connectionSettings;
                    const boost::posix_time::ptime now =
                        boost::posix_time::second_clock::universal_time();
                    for (const InfrastructureData& record : list)
                        if (!record.id.empty())
                            SaveConnectionSettingsNoLock(ToStd(record.id), settings, now);
                    m_connectionTime = now;
                    SaveConnectionSettingsNoLock("Last", settings, now);
                    SaveConnectionSettingsNoLock(m_wdxAddress, settings, now);
                    m_infrastructureDataList = list;
                } catch (...) {
                    answer =
                        TraceCurrentException("IntaroService: OnInfrastructureListLoaded failed: ");
                }
            }
            m_lastResult = answer;
            SetState(Idle);
            delivered = std::move(list);
        }
    }
    // Emitted without the lock: the slots may call the service's getters.
    m_infrastructureListLoaded(answer, delivered);
}

// --- stop and finish --------------------------------------------------------------------

pyx::result_t IntaroService::StopConnection()
{
    TraceEntry("StopConnection");
    return StopActivityAndSetState();
}

pyx::result_t IntaroService::StopActivityAndSetState()
{
    try {
        int32_t found = Idle;
        {
            std::lock_guard<std::mutex> lock(m_members);
            found = m_state;
            if (found == ReadyToBeDestroyed || found == Canceling || m_busy)
                throw pyx::CheckFailedException(kSource, __LINE__)
                    << "Invalid state: " << StateName(found);
            m_busy = true;
            if (found != Idle)
                SetState(Canceling);
        }
        struct BusyScope
        {
            IntaroService& service;
            ~BusyScope()
            {
                std::lock_guard<std::mutex> lock(service.m_members);
                service.m_busy = false;
            }
        } busy{*this};
        if (found != Idle)
            StartCancelThread();
        JoinLoadThread();
        // No worker runs any more, whatever the stop found.
        std::lock_guard<std::mutex> lock(m_members);
        SetState(Idle);
        return pyx::sOK;
    } catch (...) {
        return TraceCurrentException("IntaroService: StopActivityAndSetState: ");
    }
}

void IntaroService::FinishIntaroService()
{
    TraceEntry("FinishIntaroService");
    StopActivityAndSetState();
    m_cancelThread.reset(); // waits for a cancel still running
    m_loadThread.reset();
}

void IntaroService::JoinLoadThread()
{
    if (!m_loadThread || !m_loadThread->GetHandle())
        return;
    for (;;) {
        const pyx::result_t waited = pyx::WaitForHandle(m_loadThread->GetHandle(), 10);
        if (waited != 1)
            break;
        // Keep the calling thread's messages moving: the worker may be
        // waiting for work it handed to the GUI thread.
        if (const auto context = framework::GetGuiSyncContext())
            context->ProcessMessage();
    }
    m_loadThread.reset();
}

void IntaroService::StartCancelThread()
{
    try {
        if (m_cancelThread && m_cancelThread->GetHandle()) {
            if (pyx::WaitForHandle(m_cancelThread->GetHandle(), 10) != 0)
                throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eInvalidState)
                    << "Already shutdowning";
            m_cancelThread.reset();
        }
        m_cancelThread = std::make_unique<pyx::Thread>();
        const pyx::result_t started =
            m_cancelThread->Start(*this, &IntaroService::CancelThreadBody);
        if (PYX_FAILED(started))
            throw pyx::CheckResultFailedException(kSource, __LINE__, started)
                << "FAILED to start thread: CancelVcGuiFacade";
    } catch (...) {
        TraceCurrentException("IntaroService: CancelVcGuiFacadeAsynk: ");
    }
}

int IntaroService::CancelThreadBody()
{
    return CancelVcGuiFacade();
}

// --- facade -----------------------------------------------------------------------------

pyx::objptr_t<IVcGuiFacade> IntaroService::TakeGuiFacade()
{
    std::lock_guard<std::mutex> lock(m_members);
    return m_guiFacade;
}

void IntaroService::SetGuiFacade(const pyx::objptr_t<IVcGuiFacade>& facade)
{
    std::lock_guard<std::mutex> lock(m_members);
    m_guiFacade = facade;
}

void IntaroService::CreateVcGuiFacadeNoLock(const ConnectionSettings& settings)
{
    TraceEntry("CreateVcGuiFacadeNoLock");
    const VcFacadeSettings wanted = MakeVcFacadeSettings(settings);
    const pyx::objptr_t<IVcGuiFacade> facade = TakeGuiFacade();
    if (facade) {
        const auto configurable =
            pyx::QueryInterface<vzm::vcenter::facade::IVcFacadeSettings>(facade);
        if (!configurable)
            throw pyx::CheckFailedException(kSource, __LINE__) << "No facade settings interface...";
        VcFacadeSettings current;
        pyx::result_t result = configurable->GetSettings(&current);
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                << "Failed to get current settings";
        if (!(current == wanted)) {
            result = configurable->SetSettings(&wanted);
            if (PYX_FAILED(result))
                throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                    << "Failed to set new settings";
        }
        return;
    }
    pyx::objptr_t<IVcGuiFacade> created;
    pyx::result_t result = pyx::eNotInitialized;
    if (m_createFacade)
        result = m_createFacade(created.Ref());
    else if (m_locator)
        result = m_locator->GetInterface(IVcGuiFacade::IID, kGuiFacadeClassId, created.Ref());
    if (PYX_SUCCEEDED(result) && !created)
        result = pyx::eInvalidResult;
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result)
            << "Failed to create VcGuiFacade";
    const auto construct = pyx::QueryInterface<vzm::vcenter::facade::IVcFacadeConstruct>(created);
    if (!construct)
        throw pyx::CheckFailedException(kSource, __LINE__) << "No facade construct interface...";
    result = construct->Construct(&wanted);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result)
            << "Failed to construct VcGuiFacade";
    SetGuiFacade(created);
}

pyx::result_t IntaroService::CancelVcGuiFacade()
{
    TraceEntry("CancelVcGuiFacade");
    const pyx::objptr_t<IVcGuiFacade> facade = TakeGuiFacade();
    if (!facade)
        return pyx::eInvalidState;
    pyx::objptr_t<pyx::IShutdown> shutdown;
    if (PYX_SUCCEEDED(pyx::QueryInterface(facade.get(), shutdown.Ref())) && shutdown)
        shutdown->Shutdown();
    return pyx::sOK;
}

// --- console context --------------------------------------------------------------------

VDSTD::CAutoPtr<VDPAR::Params> IntaroService::QueryTenantInstanceInfo()
{
    VDSTD::CAutoPtr<VDPAR::Params> context =
        VDPlugin::GetTypedInterface<VDPAR::Params>(m_pIfaces, u"NH_CONTEXT");
    if (!context)
        throw pyx::CheckFailedException(kSource, __LINE__) << "Failed to get NH_CONTEXT interface";
    pyx::detail::TraceRecord record;
    if (record.Begin(m_tracer, kTraceDetail)) {
        const std::u16string dump = utils::DumpVDParams(u"", u"", context.get(), true);
        pyx::detail::WriteTraceRecord(
            record, "UI\t", "QueryTenantInstanceInfo: NH_CONTEXT: ", pyx::string16_t(dump.c_str()));
    }
    return context;
}

std::string IntaroService::QueryWdxAddress()
{
    TraceEntry("QueryWdxAddress");
    try {
        const auto context = QueryTenantInstanceInfo();
        VDPAR::Value* value = nullptr;
        if (!context->TryGetValue(u"SERVER_ADDR", &value) || !value) {
            if (!context->TryGetValue(u"SERVER_ADDR_CONSOLE", &value) || !value)
                throw pyx::CheckFailedException(kSource, __LINE__)
                    << "No SERVER_ADDR_CONSOLE in NH_CONTEXT";
        }
        VDSTD::CAutoPtr<VDPAR::Value> held(value);
        return Utf16ToUtf8(held->GetString());
    } catch (...) {
        TraceCurrentException("QueryWdxAddress: ");
        return std::string();
    }
}

std::string IntaroService::QueryTenantId()
{
    TraceEntry("QueryTenantId");
    try {
        const auto context = QueryTenantInstanceInfo();
        VDPAR::Value* value = nullptr;
        if (!context->TryGetValue(u"VSERVER_UID", &value) || !value)
            return std::string();
        VDSTD::CAutoPtr<VDPAR::Value> held(value);
        return Utf16ToUtf8(held->GetString());
    } catch (...) {
        TraceCurrentException("QueryTenantId: ");
        return std::string();
    }
}

// --- stored login data ------------------------------------------------------------------

pyx::result_t IntaroService::LoadConnectionSettingsImpl(const std::u16string& path,
                                                        ConnectionSettings& settings)
{
    TraceEntry("LoadConnectionSettingsImpl");
    try {
        ConnectionSettings loaded;
        for (auto [name, target] :
             {std::pair<const char16_t*, std::string*>{u"login", &loaded.login},
              {u"address", &loaded.address},
              {u"password", &loaded.password}}) {
            const pyx::result_t read =
                m_encryptedUserSettingsStorage->GetString(*target, name, path.c_str());
            if (PYX_FAILED(read))
                throw pyx::CheckResultFailedException(kSource, __LINE__, read);
        }
        bool domain = false;
        if (PYX_FAILED(
                m_encryptedUserSettingsStorage->GetBool(domain, u"domainAuthUsed", path.c_str())))
            domain = false;
        loaded.useDomainAuth = domain;
        loaded.savePassword = !loaded.password.empty();
        settings = loaded;
        return pyx::sOK;
    } catch (...) {
        return TraceCurrentException("IntaroService: LoadConnectionSettingsImpl failed: ");
    }
}

pyx::result_t IntaroService::LoadConnectionTimeImpl(const std::u16string& path,
                                                    boost::posix_time::ptime& time)
{
    TraceEntry("LoadConnectionTimeImpl");
    try {
        pyx::types::vector_t<uint8_t> bytes;
        const pyx::result_t read = m_userSettingsStorage->GetBinary(bytes, u"dt", path.c_str());
        if (PYX_FAILED(read) || bytes.size() != 8)
            return pyx::eInvalidResult;
        time = FromStoredTime(bytes.data(), bytes.size());
        return pyx::sOK;
    } catch (...) {
        return TraceCurrentException("IntaroService: LoadConnectionInfoImpl failed: ");
    }
}

pyx::result_t IntaroService::LoadConnectionInfo(const std::string& key,
                                                ConnectionSettings& settings,
                                                boost::posix_time::ptime& time)
{
    std::u16string path;
    try {
        path = MakeSettingsKeyPath(key);
    } catch (...) {
        return TraceCurrentException("IntaroService: LoadConnectionInfo: ");
    }
    ConnectionSettings loaded;
    boost::posix_time::ptime loadedTime;
    pyx::result_t result = LoadConnectionSettingsImpl(path, loaded);
    if (PYX_FAILED(result)) {
        pyx::detail::TraceFailedResult(m_tracer, kSource, __LINE__,
                                       "LoadConnectionSettingsImpl(key, _connectionSettings)",
                                       result, "");
        return result;
    }
    result = LoadConnectionTimeImpl(path, loadedTime);
    if (PYX_FAILED(result)) {
        pyx::detail::TraceFailedResult(m_tracer, kSource, __LINE__,
                                       "LoadConnectionTimeImpl(key, _connectionTime)", result, "");
        return result;
    }
    settings = loaded;
    time = loadedTime;
    return pyx::sOK;
}

ConnectionSettings IntaroService::LoadConnectionSettings()
{
    const bool inDomain = m_environment->IsInDomain();
    ConnectionSettings result;
    result.address = m_wdxAddress;
    result.useDomainAuth = inDomain;
    ConnectionSettings loaded;
    boost::posix_time::ptime time;
    if (PYX_SUCCEEDED(LoadConnectionInfo(m_wdxAddress.empty() ? std::string("Last") : m_wdxAddress,
                                         loaded, time))) {
        result = loaded;
        if (!inDomain)
            result.useDomainAuth = false;
    }
    SetCurrentConnectionSettings(result);
    return result;
}

ConnectionSettings IntaroService::LoadConnectionSettings(const std::string& key)
{
    ConnectionSettings result;
    boost::posix_time::ptime time;
    LoadConnectionInfo(key, result, time);
    SetCurrentConnectionSettings(result);
    return result;
}

void IntaroService::SaveConnectionSettingsNoLock(const std::string& key,
                                                 const ConnectionSettings& settings,
                                                 const boost::posix_time::ptime& time)
{
    if (key.empty())
        return;
    const std::u16string path = MakeSettingsKeyPath(key);
    SaveConnectionSettingsImpl(path, settings);
    SaveVCenterConnectionTimeImpl(path, time);
}

void IntaroService::SaveConnectionSettingsImpl(const std::u16string& path,
                                               const ConnectionSettings& settings)
{
    TraceEntry("SaveConnectionSettingsImpl");
    try {
        m_encryptedUserSettingsStorage->SetString(settings.login, u"login", path.c_str());
        m_encryptedUserSettingsStorage->SetString(settings.address, u"address", path.c_str());
        m_encryptedUserSettingsStorage->SetWString(
            settings.savePassword ? Utf8ToUtf16(settings.password) : std::u16string(), u"password",
            path.c_str());
        m_encryptedUserSettingsStorage->SetBool(settings.useDomainAuth, u"domainAuthUsed",
                                                path.c_str());
    } catch (...) {
        TraceCurrentException("IntaroService: SaveConnectionSettingsImpl failed: ");
    }
}

void IntaroService::SaveVCenterConnectionTimeImpl(const std::u16string& path,
                                                  const boost::posix_time::ptime& time)
{
    TraceEntry("SaveVCenterConnectionTimeImpl");
    try {
        const std::array<uint8_t, 8> stored = ToStoredTime(time);
        pyx::types::vector_t<uint8_t> bytes;
        for (uint8_t byte : stored)
            bytes.push_back(byte);
        const pyx::result_t written = m_userSettingsStorage->SetBinary(bytes, u"dt", path.c_str());
        if (PYX_FAILED(written))
            throw pyx::CheckResultFailedException(kSource, __LINE__, written);
    } catch (...) {
        TraceCurrentException("IntaroService: SavevVCenterConnectionInfoImpl failed: ");
    }
}

// --- loaders ----------------------------------------------------------------------------

pyx::objptr_t<IVcGuiFacade> IntaroService::RequireFacade()
{
    pyx::objptr_t<IVcGuiFacade> facade = TakeGuiFacade();
    if (!facade)
        throw pyx::CheckFailedException(kSource, __LINE__) << "GuiFacade not initialized";
    return facade;
}

void IntaroService::ThrowIfCancelled()
{
    std::lock_guard<std::mutex> lock(m_members);
    if (m_state == Canceling)
        throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eOperationCancelled)
            << "Failed to get inventory (cancelled).";
}

pyx::types::vector_t<InfrastructureListItem>
IntaroService::GetInfrastructureList(IVcGuiFacade* facade)
{
    pyx::types::vector_t<InfrastructureListItem> items;
    const pyx::result_t result = facade->GetInfrastructureList(items);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result)
            << "Failed to getInfrastructure list";
    return items;
}

pyx::result_t IntaroService::LoadNsxInfrastructures(const char* name, bool withData,
                                                    InfrastructureDataList& out)
{
    TraceEntry(name);
    try {
        const auto facade = RequireFacade();
        const auto items = GetInfrastructureList(facade.get());
        InfrastructureDataList list;
        list.reserve(items.size());
        for (const InfrastructureListItem& item : items) {
            ThrowIfCancelled();
            InfrastructureInfo info;
            const pyx::result_t result = facade->GetInfrastructureInfo(item, info);
            if (PYX_FAILED(result))
                throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                    << "Failed to getInfrastructure info for: " << item.name;
            if (withData)
                ThrowIfCancelled();
            InfrastructureData record = MakeInfrastructureData(item, info);
            if (record.protectionPlatformType != 1) {
                Trace(kTraceDetail, kQualified, name,
                      ": Skip processing infrastructure: ", record.address,
                      ", due to protectionPlatformType: ", record.protectionPlatformType);
                continue;
            }
            if (withData) {
                pyx::objptr_t<vzm::inventory::IInventory> inventory;
                if (PYX_SUCCEEDED(LoadInventoryImpl(facade.get(), item, info, inventory)))
                    record.inventory = inventory;
                LoadNsxData(facade.get(), item, record);
            }
            list.push_back(std::move(record));
        }
        out = std::move(list);
        return pyx::sOK;
    } catch (...) {
        return TraceCurrentException("IntaroService: ");
    }
}

pyx::result_t IntaroService::LoadInfrastructureInfoListImpl(InfrastructureDataList& out)
{
    return LoadNsxInfrastructures("LoadInfrastructureInfoListImpl", false, out);
}

pyx::result_t IntaroService::LoadInfrastructureListImpl(InfrastructureDataList& out)
{
    return LoadNsxInfrastructures("LoadInfrastructureListImpl", true, out);
}

pyx::result_t IntaroService::LoadInventoryImpl(const std::string& infrastructureId,
                                               InfrastructureDataList& out)
{
    TraceEntry("LoadInventoryImpl");
    try {
        const auto facade = RequireFacade();
        const auto items = GetInfrastructureList(facade.get());
        pyx::result_t result = pyx::sOK;
        InfrastructureDataList list;
        list.reserve(items.size());
        for (const InfrastructureListItem& item : items) {
            if (ToStd(item.id) != infrastructureId)
                continue;
            InfrastructureInfo info;
            result = facade->GetInfrastructureInfo(item, info);
            if (PYX_FAILED(result))
                throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                    << "Failed to getInfrastructure info for: " << item.name;
            ThrowIfCancelled();
            pyx::objptr_t<vzm::inventory::IInventory> inventory;
            result = LoadInventoryImpl(facade.get(), item, info, inventory);
            if (PYX_FAILED(result))
                throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                    << "Failed to load infrastructure info for: " << item.name;
            InfrastructureData record = MakeInfrastructureData(item, info);
            record.inventory = inventory;
            LoadNsxData(facade.get(), item, record);
            list.push_back(std::move(record));
        }
        if (list.empty())
            throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eNotFound)
                << "Failed to find infrastructure for id = " << ToPyx(infrastructureId);
        out = std::move(list);
        return pyx::sOK;
    } catch (...) {
        return TraceCurrentException("IntaroService: ");
    }
}

pyx::result_t IntaroService::LoadInventoryImpl(IVcGuiFacade* facade,
                                               const InfrastructureListItem& item,
                                               const InfrastructureInfo& info,
                                               pyx::objptr_t<vzm::inventory::IInventory>& out)
{
    pyx::objptr_t<vzm::inventory::IInventory> built;
    pyx::result_t result = facade->GetInventory(item, info, built.Ref());
    built.reset();
    pyx::objptr_t<vzm::inventory::IInventory> inventory;
    vzm::inventory::validity_t validity = vzm::inventory::validity_t();
    if (PYX_SUCCEEDED(result)) {
        LoadInfrastructureWithoutTenants(facade, item, inventory);
        result = pyx::eInvalidState;
        // The store's view must be the tree the facade built: with no
        // inventory built (an empty first batch) or another build committed
        // in between, the page would get another infrastructure's tree.
        if (GetIsValidInventory(inventory) && PYX_SUCCEEDED(inventory->GetValidity(validity)) &&
            static_cast<uint32_t>(validity) != 1) {
            pyx::types::string8_t root;
            if (PYX_SUCCEEDED(inventory->GetRootMobId(root)) &&
                ToStd(root) == MobIdOf(ToStd(info.rootId)))
                result = pyx::sOK;
        }
    }
    if (PYX_SUCCEEDED(result)) {
        Trace(kTraceDetail, "Inventory successfuly loaded for: '", item.name, "'/(", item.id, ")");
        out = inventory;
        return pyx::sOK;
    }
    char address[32];
    std::snprintf(address, sizeof address, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(inventory.get())));
    Trace(kTraceInfo, "Failed to get inventory (possibly this is first connect to INTARO).",
          " Result: 0x", Hex(result), ". ", ", inventoryView = ", address,
          ", validity = ", static_cast<uint32_t>(validity));
    return result;
}

bool IntaroService::GetIsValidInventory(const pyx::objptr_t<vzm::inventory::IInventory>& inventory)
{
    if (!inventory)
        return false;
    try {
        InventoryHelper helper(inventory);
        return true;
    } catch (...) {
        TraceCurrentException("GetIsValidInventory: ");
        return false;
    }
}

pyx::result_t
IntaroService::LoadInventoryTenantInfoImpl(IVcGuiFacade* facade, const InfrastructureListItem& item,
                                           pyx::types::vector_t<vzm::ResourcePoolMapping>& out)
{
    TraceEntry("LoadInventoryTenantInfoImpl");
    try {
        vzm::TenantsInfoUpdates updates;
        const pyx::result_t result =
            facade->GetTenantsInfoUpdates(item, pyx::string16_t(), pyx::string16_t(), updates);
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                << "Failed to request GetTenantsInfoUpdates";
        Trace(kTraceDetail, "TenantsInfoUpdates successfuly loaded for: '", item.name, "'/(",
              item.id, ")");
        out = updates.addMappings;
        return pyx::sOK;
    } catch (...) {
        return TraceCurrentException("IntaroService: ");
    }
}

void IntaroService::LoadNsxData(IVcGuiFacade* facade, const InfrastructureListItem& item,
                                InfrastructureData& record)
{
    pyx::types::vector_t<nsx::NsxSecurityGroupInfo> groups;
    pyx::result_t result = facade->GetSecurityGroups(item, false, groups);
    if (PYX_SUCCEEDED(result)) {
        Trace(kTraceDetail, "Nsx security groups successfuly loaded for: '", item.name, "'/(",
              item.id, ")");
        for (const auto& group : groups) {
            NsxSecurityGroupInfo converted;
            converted.id = group.id;
            converted.name = group.name;
            converted.virtualMachines = ConvertVms(group.virtualMachines);
            record.nsxSecurityGroups.push_back(std::move(converted));
        }
    } else {
        Trace(kTraceInfo,
              "Failed to get nsx security groups (possibly this is first connect to INTARO).",
              " Result: 0x", Hex(result), ". ");
    }
    pyx::types::vector_t<nsx::NsxServiceProfile> profiles;
    result = facade->GetNsxServiceProfiles(item, false, profiles);
    if (PYX_SUCCEEDED(result)) {
        Trace(kTraceDetail, "Nsx security profiles successfuly loaded for: '", item.name, "'/(",
              item.id, ")");
        for (const auto& profile : profiles) {
            NsxProfileInfo converted;
            converted.id = profile.id;
            converted.name = profile.name;
            converted.templateId = profile.templateId;
            converted.templateName = profile.templateName;
            converted.idFromVendor = profile.idFromVendor;
            converted.virtualMachines = ConvertVms(profile.virtualMachines);
            record.nsxProfiles.push_back(std::move(converted));
        }
    } else {
        Trace(kTraceInfo,
              "Failed to get nsx security profiles (possibly this is first connect to INTARO).",
              " Result: 0x", Hex(result), ". ");
    }
}

pyx::result_t IntaroService::LoadTenantInventoryImpl(const std::u16string& tenantId,
                                                     InfrastructureDataList& out)
{
    TraceEntry("LoadTenantInventoryImpl");
    const std::string qualified = std::string(kQualified) + "LoadTenantInventoryImpl";
    try {
        const auto facade = RequireFacade();
        if (tenantId.empty())
            throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eNotSupported)
                << qualified.c_str() << ": not in tenant...";
        const pyx::string16_t tenant(tenantId.c_str());
        vzm::TenantInventory answer;
        const pyx::result_t result = facade->GetTenantInventory(tenant, answer);
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                << qualified.c_str() << ": failed to get tenant inventory for: " << tenant;
        InfrastructureDataList list;
        for (const vzm::TenantInventoryEntry& entry : answer.entries) {
            tenant::TenantInventoryObject* object = nullptr;
            const pyx::result_t created =
                tenant::TenantInventoryObject::CreateObject(m_locator, &object);
            if (PYX_FAILED(created))
                throw pyx::CheckResultFailedException(kSource, __LINE__, created)
                    << qualified.c_str() << "Failed to create TenantInventory object";
            pyx::objptr_t<vzm::inventory::IInventory> inventory;
            inventory.Attach(static_cast<vzm::inventory::IInventory*>(object));
            object->Init(entry);
            InfrastructureData record;
            record.id = entry.id;
            record.inventory = inventory;
            record.connectionState = InfrastructureConnectionState::Connected;
            list.push_back(std::move(record));
        }
        out = std::move(list);
        return pyx::sOK;
    } catch (...) {
        return TraceCurrentException("IntaroService: ");
    }
}

// --- tenants' nodes ---------------------------------------------------------------------

pyx::result_t
IntaroService::LoadInfrastructureWithoutTenants(IVcGuiFacade* facade,
                                                const InfrastructureListItem& item,
                                                pyx::objptr_t<vzm::inventory::IInventory>& view)
{
    pyx::types::vector_t<vzm::ResourcePoolMapping> tenants;
    if (PYX_FAILED(LoadInventoryTenantInfoImpl(facade, item, tenants))) {
        Trace(kTraceError,
              "FAILED to load infrastructure with no tenant. Will use empty tenant list.");
        tenants.clear();
    }
    return RemoveTenantNodes(tenants, view);
}

pyx::result_t
IntaroService::RemoveTenantNodes(const pyx::types::vector_t<vzm::ResourcePoolMapping>& tenants,
                                 pyx::objptr_t<vzm::inventory::IInventory>& view)
{
    try {
        pyx::objptr_t<vzm::inventory::IInventoryManager> manager;
        pyx::result_t result =
            m_locator
                ? m_locator->GetInterface(vzm::inventory::IInventoryManager::IID, 0, manager.Ref())
                : pyx::eNotInitialized;
        if (PYX_FAILED(result) || !manager)
            throw pyx::CheckResultFailedException(kSource, __LINE__,
                                                  PYX_FAILED(result) ? result : pyx::eNotFound)
                << "No inventory manager has been found.";
        pyx::objptr_t<vzm::inventory::IInventory> current;
        result = manager->GetInventoryView(current.Ref());
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                << "No inventory avalable.";
        pyx::objptr_t<vzm::inventory::IInventoryUpdater> updater;
        result = manager->CreateInventoryUpdater(updater.Ref());
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                << "No inventory updater has been found.";
        for (const vzm::ResourcePoolMapping& tenant : tenants)
            for (const pyx::types::string8_t& node : tenant.resourcePools)
                RemoveTenantNode(current.get(), updater.get(), node);
        result = updater->Commit();
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                << "Failed to commit changes to inventory updater";
        pyx::objptr_t<vzm::inventory::IInventory> fresh;
        result = manager->GetInventoryView(fresh.Ref());
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                << "No inventory avalable.";
        view = fresh;
        return pyx::sOK;
    } catch (...) {
        return TraceCurrentException("IntaroService: ");
    }
}

void IntaroService::RemoveTenantNode(vzm::inventory::IInventory* view,
                                     vzm::inventory::IInventoryUpdater* updater,
                                     const pyx::types::string8_t& mobId)
{
    pyx::types::vector_t<pyx::types::string8_t> children;
    const pyx::result_t read = view->GetChildrenList(mobId, children);
    if (PYX_FAILED(read)) {
        pyx::detail::TraceFailedResult(m_tracer, kSource, __LINE__,
                                       "inventory->GetChildrenList(mobId, childMobIds)", read, "");
        return;
    }
    for (const pyx::types::string8_t& child : children)
        RemoveTenantNode(view, updater, child);
    if (PYX_FAILED(updater->DelMobId(mobId)))
        Trace(kTraceInfo, "Failed to remove tenant node from inventory: ", "mobId: ", mobId);
    else
        Trace(kTraceDetail,
              "Tenant node has been successfuly removed from inventory: ", "mobId: ", mobId);
}

boost::shared_ptr<IIntaroService>& ProcessWideService()
{
    static boost::shared_ptr<IIntaroService> service;
    return service;
}

} // namespace

// --- free functions ---------------------------------------------------------------------

bool operator==(const VcFacadeSettings& a, const VcFacadeSettings& b)
{
    return a.address == b.address && a.userName == b.userName && a.password == b.password &&
           a.uuid == b.uuid && a.locale == b.locale && a.certificate == b.certificate &&
           a.checkMode == b.checkMode && a.infoProvider == b.infoProvider &&
           a.authType == b.authType;
}

std::string AddDefaultPort(const std::string& address, const std::string& defaultPort)
{
    if (defaultPort.empty())
        return address;
    pyx::network::Url url;
    if (!address.empty())
        pyx::network::ParseUrl(address, url);
    if (url.port.empty())
        url.port = defaultPort;
    return pyx::network::ComposeUrl(url);
}

VcFacadeSettings MakeVcFacadeSettings(const ConnectionSettings& settings)
{
    VcFacadeSettings result;
    result.address = ToPyx(AddDefaultPort(settings.address, kDefaultPortOfProvider1));
    result.userName = ToPyx(settings.login);
    result.password = ToPyx(settings.password);
    result.locale = pyx::types::string8_t("en");
    result.checkMode = 0;
    result.infoProvider = 1;
    result.authType = settings.useDomainAuth ? 2 : 0;
    return result;
}

std::string MakeCredentialDigest(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
        length != 32)
        throw pyx::CheckFailedException(kSource, __LINE__) << "SHA-256 digest failed";
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(kDigits[digest[i] >> 4]);
        text.push_back(kDigits[digest[i] & 0x0F]);
    }
    return text;
}

ConnectionSettings BuildTenantCredential(const std::string& tenantId, ConnectionSettings settings)
{
    settings.useDomainAuth = false;
    settings.login = kTenantLogin;
    std::string password = MakeCredentialDigest(tenantId);
    const std::locale locale;
    for (char& c : password)
        c = std::toupper(c, locale);
    settings.password = password;
    return settings;
}

std::u16string MakeSettingsKeyPath(const std::string& key)
{
    if (key.empty())
        throw pyx::CheckFailedException(kSource, __LINE__) << "Empty settings key";
    std::string escaped;
    for (char c : key) {
        if (c == '\\')
            escaped += "%5C";
        else if (c == '%')
            escaped += "%25";
        else
            escaped += c;
    }
    return u"INTARO\\" + Utf8ToUtf16(escaped) + u"\\";
}

std::array<uint8_t, 8> ToStoredTime(const boost::posix_time::ptime& time)
{
    static const boost::posix_time::ptime kEpoch(boost::gregorian::date(1601, 1, 1));
    const int64_t seconds = (time - kEpoch).total_seconds();
    const uint64_t ticks = static_cast<uint64_t>(seconds) * 10000000u;
    std::array<uint8_t, 8> bytes{};
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(ticks >> (8 * i));
    return bytes;
}

boost::posix_time::ptime FromStoredTime(const uint8_t* bytes, size_t size)
{
    if (size != 8)
        throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eInvalidResult);
    uint64_t ticks = 0;
    for (int i = 7; i >= 0; --i)
        ticks = (ticks << 8) | bytes[i];
    if (ticks == 0)
        return boost::posix_time::ptime();
    static const boost::posix_time::ptime kEpoch(boost::gregorian::date(1601, 1, 1));
    // Millisecond resolution, as the platform's conversion gives.
    return kEpoch + boost::posix_time::seconds(static_cast<long>(ticks / 10000000u)) +
           boost::posix_time::milliseconds(static_cast<long>((ticks % 10000000u) / 10000u));
}

boost::shared_ptr<IIntaroService> CreateIntaroService(VDPlugin::IEnumInterfaces* pIfaces,
                                                      const IntaroServiceHost& host)
{
    return boost::make_shared<IntaroService>(pIfaces, host);
}

boost::shared_ptr<IIntaroService> CreateIntaroService(VDPlugin::IEnumInterfaces* pIfaces)
{
    auto& service = ProcessWideService();
    if (!service)
        service = boost::make_shared<IntaroService>(pIfaces, IntaroServiceHost());
    return service;
}

boost::shared_ptr<IIntaroService> GetIntaroService()
{
    const auto service = ProcessWideService();
    if (!service)
        throw pyx::CheckFailedException(kSource, __LINE__) << "INTARO service is not initialized";
    return service;
}

void ReleaseIntaroService()
{
    auto& service = ProcessWideService();
    if (!service)
        return;
    service->StopConnection();
    service.reset();
}

} // namespace intaro
} // namespace services
