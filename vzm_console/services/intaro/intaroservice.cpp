// The Intaro service: its connection state (Idle, Working, Canceling), the
// four asynchronous loads started through one helper, their completion,
// stop and finish, and the process-wide instance. The facade is in
// gui_facade, the load and cancel threads in load_thread, the loads
// themselves in loaders and the stored login data in connection_store.
#include "services/intaro/intaroservice.h"

#include "base_services.h"
#include "certificatevalidator.h"
#include "httpscertificatevalidationhandler.h"
#include "services/intaro/connection_store.h"
#include "services/intaro/gui_facade.h"
#include "services/intaro/intaro_trace.h"
#include "services/intaro/load_thread.h"
#include "services/intaro/loaders.h"

#include <pyx/exceptions.h>
#include <pyx/results.h>
#include <pyx/textconv.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>

#include <functional>
#include <mutex>

namespace services {
namespace intaro {

namespace {

constexpr const char* kSource = "services/intaro/intaroservice.cpp";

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

std::u16string Utf8ToUtf16(const std::string& text)
{
    pyx::string16_t converted;
    pyx::text::Utf8ToUtf16(text.data(), text.data() + text.size(), converted, 0);
    return std::u16string(converted.data(), converted.size());
}

// What sets one asynchronous load apart from the others.
struct LoadRequest
{
    const char* name;        // the request, traced at its entry
    const char* prefix;      // before the text of a failure
    const char* body;        // the load thread's body, traced at its entry
    const char* startFailed; // the text when the load thread does not start
    // A started list load answers 0 through GetLastResult at once; an
    // inventory load leaves the previous answer until it completes.
    bool answersAtOnce;
};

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
    uint64_t GetLastRequestNumber() override;
    InfrastructureRequestAnsweredSignal& GetInfrastructureRequestAnsweredSignal() override
    {
        return m_requestAnswered;
    }
    bool IsTenant() override { return !m_tenantId.empty(); }
    std::string GetTenantId() override { return m_tenantId; }

private:
    // Callers hold m_members.
    bool ChangeState(int32_t next, int32_t expected);
    void SetState(int32_t next);

    // A request: accepted only when idle and when no request or stop runs on
    // this or another thread; `start` prepares the facade and starts the
    // load, returning the request's answer.
    pyx::result_t RunRequest(const char* name, const std::string& prefix,
                             const std::function<pyx::result_t()>& start);
    // The one way a load starts: the request's frame, the facade set to
    // `facadeSettings` (which may refuse by throwing), `settings` made
    // current, and `load` run on the load thread, its answer delivered by
    // OnInfrastructureListLoaded.
    pyx::result_t StartLoad(const LoadRequest& request, const ConnectionSettings& settings,
                            const std::function<ConnectionSettings()>& facadeSettings,
                            std::function<pyx::result_t(InfrastructureDataList&)> load);
    void OnInfrastructureListLoaded(uint64_t request, int result, InfrastructureDataList& list);

    pyx::result_t StopActivityAndSetState();
    void FinishIntaroService();
    int CancelThreadBody();
    bool IsCancelling() const;
    void SetCurrentConnectionSettings(const ConnectionSettings& settings);

    pyx::IServiceLocator* m_locator;
    const IntaroTrace m_trace;
    ConnectionStore m_store;

    // Guards the members that requests, the load, the cancel thread and
    // stops change; held only for short reads and writes, never across a
    // wait for a thread, a facade call or the signal.
    mutable std::mutex m_members;
    int32_t m_state = Idle;
    // A request or a stop is running (possibly waiting for the load thread
    // while its thread processes messages): calls that arrive meanwhile,
    // nested or from another thread, are refused by state.
    bool m_busy = false;
    ConnectionSettings m_connectionSettings;
    InfrastructureDataList m_infrastructureDataList;
    pyx::result_t m_lastResult = pyx::eNotInitialized;
    // The number of the load accepted last (0: none yet).
    uint64_t m_requestNumber = 0;
    boost::posix_time::ptime m_connectionTime;

    GuiFacade m_facade;
    Loaders m_loaders;
    boost::shared_ptr<ICertificateValidator> m_certificateValidator;
    InfrastructureListLoadedSignal m_infrastructureListLoaded;
    InfrastructureRequestAnsweredSignal m_requestAnswered;
    std::string m_wdxAddress;
    std::string m_tenantId;
    bool m_handlerRegistered = false;
    LoadThread m_thread; // declared last: the threads end before the rest goes
};

IntaroService::IntaroService(VDPlugin::IEnumInterfaces* pIfaces, const IntaroServiceHost& host)
    : m_locator(host.locator ? host.locator : GetServiceLocator()),
      m_trace(host.tracer ? host.tracer : GetTracer()), m_store(pIfaces, m_trace),
      m_facade(m_locator, host.createFacade, m_trace),
      m_loaders(m_locator, m_facade, m_trace, [this] { return IsCancelling(); }), m_thread(m_trace)
{
    m_certificateValidator = CertificateValidationController();
    m_wdxAddress = m_store.QueryWdxAddress();
    m_tenantId = m_store.QueryTenantId();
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
        m_trace(kTraceDetail, "Failed to change state.", " Current state = ", m_state,
                " Expected state = ", expected);
        return false;
    }
    SetState(next);
    return true;
}

void IntaroService::SetState(int32_t next)
{
    m_trace(kTraceDetail, "Change state to ", next, " from ", m_state);
    m_state = next;
}

bool IntaroService::IsCancelling() const
{
    std::lock_guard<std::mutex> lock(m_members);
    return m_state == Canceling;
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

uint64_t IntaroService::GetLastRequestNumber()
{
    std::lock_guard<std::mutex> lock(m_members);
    return m_requestNumber;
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

// --- stored login data ------------------------------------------------------------------

ConnectionSettings IntaroService::LoadConnectionSettings()
{
    const bool inDomain = m_store.IsInDomain();
    ConnectionSettings result;
    result.address = m_wdxAddress;
    result.useDomainAuth = inDomain;
    ConnectionSettings loaded;
    boost::posix_time::ptime time;
    if (PYX_SUCCEEDED(m_store.Load(m_wdxAddress.empty() ? std::string("Last") : m_wdxAddress,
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
    m_store.Load(key, result, time);
    SetCurrentConnectionSettings(result);
    return result;
}

// --- requests ---------------------------------------------------------------------------

pyx::result_t IntaroService::RunRequest(const char* name, const std::string& prefix,
                                        const std::function<pyx::result_t()>& start)
{
    m_trace.Entry(name);
    {
        std::lock_guard<std::mutex> lock(m_members);
        if (m_busy || !ChangeState(Working, Idle)) {
            // Refused: the running load keeps its state and its answer.
            try {
                throw pyx::RuntimeError(kSource, __LINE__, pyx::string16_t(u"State"));
            } catch (...) {
                return m_trace.CurrentException(prefix);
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
        const pyx::result_t code = m_trace.CurrentException(prefix);
        std::lock_guard<std::mutex> lock(m_members);
        SetState(Idle);
        m_lastResult = code;
        return code;
    }
}

pyx::result_t IntaroService::StartLoad(const LoadRequest& request,
                                       const ConnectionSettings& settings,
                                       const std::function<ConnectionSettings()>& facadeSettings,
                                       std::function<pyx::result_t(InfrastructureDataList&)> load)
{
    return RunRequest(request.name, request.prefix, [&] {
        const ConnectionSettings forFacade = facadeSettings ? facadeSettings() : settings;
        m_thread.Join();
        m_facade.Prepare(forFacade);
        SetCurrentConnectionSettings(settings);
        const char* const body = request.body;
        uint64_t number;
        {
            std::lock_guard<std::mutex> lock(m_members);
            number = m_requestNumber + 1;
        }
        const pyx::result_t started = m_thread.Start([this, body, number, load = std::move(load)] {
            m_trace.Entry(body);
            InfrastructureDataList list;
            const pyx::result_t result = load(list);
            OnInfrastructureListLoaded(number, result, list);
            return 0;
        });
        if (PYX_FAILED(started))
            throw pyx::CheckResultFailedException(kSource, __LINE__, started)
                << request.startFailed;
        std::lock_guard<std::mutex> lock(m_members);
        // Only this request runs (the state refuses others), so the number
        // is still free.
        m_requestNumber = number;
        if (request.answersAtOnce)
            m_lastResult = pyx::sOK;
        return pyx::sOK;
    });
}

pyx::result_t IntaroService::LoadInfrastructureListAsynk(const ConnectionSettings& settings)
{
    static const LoadRequest kRequest{
        "LoadInfrastructureListAsynk",
        "IntaroService: LoadInfrastructureListAsynk: ", "LoadInfrastructureListAsynkImpl",
        "FAILED to start thread: LoadInfrastructureListAsynkImpl", true};
    return StartLoad(kRequest, settings, nullptr, [this](InfrastructureDataList& list) {
        return m_loaders.LoadInfrastructureList(list);
    });
}

pyx::result_t IntaroService::LoadInfrastructureInfoListAsynk(const ConnectionSettings& settings)
{
    static const LoadRequest kRequest{
        "LoadInfrastructureInfoListAsynk",
        "IntaroService: LoadInfrastructureInfoListAsynk: ", "LoadInfrastructureInfoListAsynkImpl",
        "FAILED to start thread: LoadInfrastructureInfoListAsynkImpl", true};
    return StartLoad(kRequest, settings, nullptr, [this](InfrastructureDataList& list) {
        return m_loaders.LoadInfrastructureInfoList(list);
    });
}

pyx::result_t IntaroService::LoadInventoryAsynk(const ConnectionSettings& settings,
                                                const std::string& infrastructureId)
{
    static const LoadRequest kRequest{"LoadInventoryAsynk", "IntaroService: LoadInventoryAsynk: ",
                                      "LoadInventoryAsynkImpl", "FAILED to start thread", false};
    return StartLoad(kRequest, settings, nullptr,
                     [this, id = infrastructureId](InfrastructureDataList& list) {
                         return m_loaders.LoadInventory(id, list);
                     });
}

pyx::result_t IntaroService::LoadTenantInventoryAsync(const ConnectionSettings& settings)
{
    static const LoadRequest kRequest{
        "LoadTenantInventoryAsync",
        "IntaroService: LoadInventoryAsynk: ", "LoadTenantInventoryAsynkImpl",
        "FAILED to start thread", false};
    const std::string tenantId = m_tenantId;
    // The tenant's credential only configures the facade: what the pages
    // read back and what is saved stay the request's own.
    const auto tenantCredential = [&tenantId, &settings] {
        if (tenantId.empty())
            throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eNotSupported)
                << ": not in tenant...";
        return BuildTenantCredential(tenantId, settings);
    };
    return StartLoad(kRequest, settings, tenantCredential,
                     [this, tenant16 = Utf8ToUtf16(tenantId)](InfrastructureDataList& list) {
                         return m_loaders.LoadTenantInventory(tenant16, list);
                     });
}

void IntaroService::OnInfrastructureListLoaded(uint64_t request, int result,
                                               InfrastructureDataList& list)
{
    m_trace.Entry("OnInfrastructureListLoaded");
    int answer = result;
    InfrastructureDataList delivered;
    {
        std::lock_guard<std::mutex> lock(m_members);
        if (m_state != Working) {
            m_trace(kTraceWarning, "Wrong state: ", m_state);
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
                            m_store.Save(ToStd(record.id), settings, now);
                    m_connectionTime = now;
                    m_store.Save("Last", settings, now);
                    m_store.Save(m_wdxAddress, settings, now);
                    m_infrastructureDataList = list;
                } catch (...) {
                    answer = m_trace.CurrentException(
                        "IntaroService: OnInfrastructureListLoaded failed: ");
                }
            }
            m_lastResult = answer;
            SetState(Idle);
            delivered = std::move(list);
        }
    }
    // Emitted without the lock: the slots may call the service's getters.
    m_infrastructureListLoaded(answer, delivered);
    m_requestAnswered(request, answer, delivered);
}

// --- stop and finish --------------------------------------------------------------------

pyx::result_t IntaroService::StopConnection()
{
    m_trace.Entry("StopConnection");
    return StopActivityAndSetState();
}

pyx::result_t IntaroService::StopActivityAndSetState()
{
    return m_trace.Guarded("IntaroService: StopActivityAndSetState: ", [&] {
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
            m_thread.StartCancel([this] { return CancelThreadBody(); });
        m_thread.Join();
        // No load runs any more, whatever the stop found.
        std::lock_guard<std::mutex> lock(m_members);
        SetState(Idle);
        return pyx::sOK;
    });
}

int IntaroService::CancelThreadBody()
{
    return m_facade.Cancel();
}

void IntaroService::FinishIntaroService()
{
    m_trace.Entry("FinishIntaroService");
    StopActivityAndSetState();
    m_thread.Finish();
}

boost::shared_ptr<IIntaroService>& ProcessWideService()
{
    static boost::shared_ptr<IIntaroService> service;
    return service;
}

} // namespace

// --- free functions ---------------------------------------------------------------------

namespace {

// A new service starts from the login data that this user's last successful
// connection stored, so that the login dialog offers the address and user
// name typed then (and the password, when it was to be remembered).
boost::shared_ptr<IIntaroService> WithStoredLogin(boost::shared_ptr<IIntaroService> service)
{
    service->LoadConnectionSettings();
    return service;
}

} // namespace

boost::shared_ptr<IIntaroService> CreateIntaroService(VDPlugin::IEnumInterfaces* pIfaces,
                                                      const IntaroServiceHost& host)
{
    return WithStoredLogin(boost::make_shared<IntaroService>(pIfaces, host));
}

boost::shared_ptr<IIntaroService> CreateIntaroService(VDPlugin::IEnumInterfaces* pIfaces)
{
    auto& service = ProcessWideService();
    if (!service)
        service = WithStoredLogin(boost::make_shared<IntaroService>(pIfaces, IntaroServiceHost()));
    return service;
}

boost::shared_ptr<IIntaroService> ReplaceIntaroService(boost::shared_ptr<IIntaroService> service)
{
    ProcessWideService().swap(service);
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
