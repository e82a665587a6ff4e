#include "vcenter_facade_impl.h"

#include "facade_clock.h"
#include "facade_settings.h"

#include <inventory/iinventory.h>
#include <inventory/iinventory_manager.h>
#include <inventory_schema/mob_info.h>

#include <pyx/anydescrptr.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/results.h>
#include <pyx/results_text.h>
#include <pyx/trace.h>
#include <pyx/variant.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace vzm {
namespace vcenter {
namespace facade {

namespace {

constexpr const char* kSource = "vcenter_facade_impl";
constexpr const char* kModule = "[infra_manager] ";
constexpr uint32_t kMobInfoPropId = 0xCC263B4Cu;
constexpr int64_t kFileTimeSecond = 10000000;
constexpr uint32_t kEventWaitMs = 500;
constexpr uint32_t kSleepStepMs = 100;
// How often FinalRelease says that it still waits for the thread.
constexpr uint32_t kReleaseWaitNoticeMs = 60000;

uint32_t ProcessDraw()
{
    static std::mutex lock;
    static std::mt19937 generator{std::random_device{}()};
    std::lock_guard<std::mutex> hold(lock);
    return std::uniform_int_distribution<uint32_t>(0, 32767)(generator);
}

std::atomic<ReconnectDraw> g_draw{&ProcessDraw};

bool IsBlankOrTab(char c) noexcept
{
    return c == ' ' || c == '\t';
}

pyx::types::string8_t TrimBlanks(const pyx::types::string8_t& text)
{
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    while (begin < end && IsBlankOrTab(*begin))
        ++begin;
    while (end > begin && IsBlankOrTab(end[-1]))
        --end;
    return pyx::types::string8_t(begin, static_cast<uint32_t>(end - begin));
}

const char* Name(pyx::result_t code) noexcept
{
    return pyx::detail::GetResultCodeText(code);
}

} // namespace

void SetReconnectDraw(ReconnectDraw draw) noexcept
{
    g_draw.store(draw ? draw : &ProcessDraw);
}

bool ParseReconnectSeconds(const char* text, int32_t& seconds, std::string& error)
{
    const char* digits = text;
    if (*digits == '+' || *digits == '-')
        ++digits;
    if (*digits == '\0') {
        error = "no digits";
        return false;
    }
    for (const char* p = digits; *p; ++p)
        if (*p < '0' || *p > '9') {
            error = "not a decimal number";
            return false;
        }
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        error = "out of the 32-bit range";
        return false;
    }
    // A negative number of seconds would be read as years.
    if (value < 0) {
        error = "a negative delay";
        return false;
    }
    seconds = static_cast<int32_t>(value);
    return true;
}

template <class... Values> void VCenterFacade::Trace(uint32_t level, const Values&... values)
{
    pyx::detail::TraceLine(GetTracer(), level, kModule, values...);
}

void VCenterFacade::TraceFailed(int32_t line, const char* expression, pyx::result_t result)
{
    pyx::detail::TraceFailedResult(GetTracer(), kSource, line, expression, result, "", false);
}

VCenterFacade::VCenterFacade(pyx::IServiceLocator* locator)
    : ObjectRootEx(locator), m_updater(locator)
{
    char name[2 + 2 * sizeof(void*) + 1];
    std::snprintf(name, sizeof(name), "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
    m_name = name;

    const struct
    {
        const char* variable;
        int32_t* target;
        const char* set;
        const char* refused;
    } settings[] = {
        {"VCENTER_RECONNECT", &m_reconnect, "set reconnect to ", "can't set reconnect timeout: "},
        {"VCENTER_RECONNECT_RANDOM", &m_reconnectRandom, "set reconnect random to ",
         "can't set reconnect timeout random: "},
    };
    for (const auto& setting : settings) {
        const char* text = std::getenv(setting.variable);
        if (!text)
            continue;
        int32_t seconds = 0;
        std::string error;
        if (ParseReconnectSeconds(text, seconds, error)) {
            *setting.target = seconds;
            Trace(pyx::trace_level::Verbose, setting.set, seconds, " secs.");
        } else {
            Trace(pyx::trace_level::Warning, setting.refused, error);
        }
    }
}

VCenterFacade::~VCenterFacade() = default;

pyx::result_t VCenterFacade::FinalConstruct()
{
    Trace(pyx::trace_level::Verbose, "VCenterFacade::FinalConstruct");
    pyx::result_t result = pyx::GetInterface(GetServiceLocator(), m_facadeEventsController.Ref());
    if (PYX_FAILED(result)) {
        TraceFailed(__LINE__,
                    "pyx::GetInterface(GetServiceLocator(), m_facadeEventsController.Ref())",
                    result);
        return result;
    }
    result = pyx::GetInterface(GetServiceLocator(), m_connector.Ref());
    if (PYX_FAILED(result)) {
        TraceFailed(__LINE__, "pyx::GetInterface(GetServiceLocator(), m_connector.Ref())", result);
        return result;
    }
    result = pyx::Guarded(GetTracer(), nullptr, [&] {
        return m_connectThread.Start(*this, &VCenterFacade::StartConnection);
    });
    if (PYX_FAILED(result)) {
        TraceFailed(__LINE__, "m_connectThread.Create(&VCenterFacade::StartConnection, this)",
                    result);
        return result;
    }
    return pyx::sOK;
}

void VCenterFacade::FinalRelease()
{
    Trace(pyx::trace_level::Verbose, "VCenterFacade[", m_name, "]::FinalRelease");
    m_running.exchange(0);
    SignalSettingsChange();
    if (m_connectThread.GetHandle()) {
        // Unloading the module under a running thread would be worse than
        // waiting: wait as long as it takes, and say so now and then.
        while (pyx::WaitForHandle(m_connectThread.GetHandle(), kReleaseWaitNoticeMs) == 1)
            Trace(pyx::trace_level::Warning, "VCenterFacade[", m_name,
                  "] still waits for its connection thread");
    }
    if (m_connected) {
        Trace(pyx::trace_level::Verbose, "VCenterFacade[", m_name, "] is connected, try stop...");
        if (m_synchronizer) {
            const pyx::result_t stopped = m_synchronizer->Stop();
            Trace(pyx::trace_level::Verbose, "...VCenterFacade[", m_name,
                  "] Stop: ", Name(stopped));
        }
    }
    if (m_status.exchange(1) != 1 && m_facadeEventsController)
        m_facadeEventsController->ReportDisconnected();
    Trace(pyx::trace_level::Verbose, "VCenterFacade[", m_name, "]::FinalRelease() done");
    m_synchronizer.reset();
    SwapFieldsManager(nullptr);
    m_connection.reset();
}

VcConnectionSettings VCenterFacade::ConnectionRecord(const VcFacadeSettings& settings) const
{
    VcConnectionSettings record;
    record.address = settings.address;
    record.userName = settings.userName;
    record.password = settings.password;
    record.locale = settings.locale;
    record.certificate = settings.certificate;
    record.useCertificate = settings.checkMode != 0;
    record.authType = 0;
    record.ignoreCertificateErrors = IgnoresCertificateErrors(settings.checkMode);
    return record;
}

pyx::result_t VCenterFacade::Initialize(const VcFacadeSettings& settings)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        VcConnectionSettings record = ConnectionRecord(settings);
        record.address = TrimBlanks(record.address);
        if (record.address.empty()) {
            Trace(pyx::trace_level::Error, "Empty address string.");
            return pyx::eInvalidArgument;
        }
        record.userName = TrimBlanks(record.userName);
        return m_connector->CheckConnection(record);
    });
}

pyx::result_t VCenterFacade::GetStatus()
{
    return m_status.load();
}

pyx::result_t VCenterFacade::GetCustomFieldsManager(ICustomFieldsManager** manager)
{
    if (!manager)
        return pyx::eInvalidArgument;
    *manager = static_cast<ICustomFieldsManager*>(this);
    (*manager)->AddRef();
    return pyx::sOK;
}

pyx::result_t VCenterFacade::SetSettings(const VcFacadeSettings* settings)
{
    if (!settings) {
        pyx::detail::TraceLine(
            GetTracer(), pyx::trace_level::Error,
            pyx::detail::TraceCheckLocation{kSource, __LINE__, "0 != settings", "bool"},
            "result = false");
        return pyx::eInvalidArgument;
    }
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        SetStatus(1);
        VcFacadeSettings copy = *settings;
        copy.address = TrimBlanks(copy.address);
        if (copy.address.empty()) {
            Trace(pyx::trace_level::Error, "Empty address string.");
            return pyx::eInvalidArgument;
        }
        copy.userName = TrimBlanks(copy.userName);
        {
            std::lock_guard<std::mutex> lock(m_settingsLock);
            m_settings = copy;
        }
        Trace(pyx::trace_level::Detail, "Instance[", m_name, "]", " address=", copy.address,
              ", certificate=", copy.certificate, ", checkMode=", copy.checkMode,
              ", locale=", copy.locale);
        Trace(pyx::trace_level::Detail, "Start re/connect.");
        SignalSettingsChange();
        return pyx::sOK;
    });
}

pyx::result_t VCenterFacade::GetSettings(VcFacadeSettings* settings)
{
    if (!settings)
        return pyx::eInvalidArgument;
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        *settings = m_settings;
        return pyx::sOK;
    });
}

pyx::result_t VCenterFacade::Construct(const VcFacadeSettings* settings)
{
    pyx::types::string8_t uuid;
    const pyx::result_t found =
        pyx::Guarded(GetTracer(), nullptr, [&] { return GetCachedVCenterUuid(uuid); });
    if (PYX_SUCCEEDED(found) && !uuid.empty())
        Trace(pyx::trace_level::Detail, "Cached vCenter uuid=", uuid);
    else
        Trace(pyx::trace_level::Error, "Failed get vCenter UUID");
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        m_cachedUuid = uuid;
    }
    return SetSettings(settings);
}

pyx::result_t VCenterFacade::GetCachedVCenterUuid(pyx::types::string8_t& uuid)
{
    pyx::objptr_t<inventory::IInventoryManager> manager;
    pyx::result_t result = pyx::GetInterface(GetServiceLocator(), manager.Ref());
    if (PYX_FAILED(result)) {
        Trace(pyx::trace_level::Error, "GetInterface of IInventoryManager failed: ", Name(result));
        return result;
    }
    pyx::objptr_t<inventory::IInventory> inventory;
    result = manager->GetInventoryView(inventory.Ref());
    // The store answers either code while it holds no inventory.
    if (result == pyx::eInvalidState || result == pyx::eNotFound) {
        Trace(pyx::trace_level::Detail, "Empty inventory");
        return pyx::sOK;
    }
    if (PYX_FAILED(result)) {
        Trace(pyx::trace_level::Error, "GetInventory failed: ", Name(result));
        return result;
    }
    pyx::types::string8_t root;
    if (PYX_FAILED(inventory->GetRootMobId(root)))
        return pyx::sOK;
    pyx::types::variant_t value;
    result = inventory->GetData(root, kMobInfoPropId, value);
    if (PYX_FAILED(result))
        return result;
    using Holder = pyx::anydescrptr_holder_t<void>;
    if (!value.Is<Holder>() || !value.Get<Holder>())
        return pyx::sOK;
    // Only a virtual-infrastructure record carries the vCenter's uuid.
    const auto* base = static_cast<const inventory::MobInfoBase*>(value.Get<Holder>().get());
    if (base->mobType.value() == inventory::mob_type::VirtualInfrastructure)
        uuid = static_cast<const inventory::mob_info::VirtualInfrastructure*>(base)->uuid;
    return pyx::sOK;
}

pyx::objptr_t<IVcCustomFieldsManager> VCenterFacade::FieldsManager()
{
    std::lock_guard<std::mutex> lock(m_fieldsLock);
    return m_fieldsManager;
}

void VCenterFacade::SwapFieldsManager(pyx::objptr_t<IVcCustomFieldsManager> manager)
{
    {
        std::lock_guard<std::mutex> lock(m_fieldsLock);
        std::swap(m_fieldsManager, manager);
    }
    // The old manager goes here, outside the lock: callers that still hold
    // it keep it alive until their call returns.
}

pyx::result_t VCenterFacade::AddField(const pyx::types::string8_t& name)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        const pyx::objptr_t<IVcCustomFieldsManager> manager = FieldsManager();
        if (m_status.load() != 0 || !manager)
            return pyx::eInvalidState;
        VcCustomFieldDefinition definition;
        definition.name = name;
        int32_t key = 0;
        const pyx::result_t result = manager->AddField(definition, &key);
        if (PYX_FAILED(result)) {
            Trace(pyx::trace_level::Error,
                  "AddField() in customFieldsManager failed: ", Name(result));
            return result;
        }
        return pyx::sOK;
    });
}

pyx::result_t VCenterFacade::SetField(const pyx::types::string8_t& mobId, int32_t key,
                                      const pyx::types::string8_t& value)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        const pyx::objptr_t<IVcCustomFieldsManager> manager = FieldsManager();
        if (m_status.load() != 0 || !manager)
            return pyx::eInvalidState;
        const pyx::result_t result = manager->SetField(mobId, key, value);
        if (PYX_FAILED(result)) {
            Trace(pyx::trace_level::Error,
                  "SetField() in customFieldsManager failed: ", Name(result));
            return pyx::eUnspecifiedError;
        }
        return pyx::sOK;
    });
}

void VCenterFacade::SetStatus(int32_t status)
{
    const int32_t old = m_status.exchange(status);
    if (old == status || !m_facadeEventsController)
        return;
    if (status == 0)
        m_facadeEventsController->ReportConnected();
    else if (status == 1)
        m_facadeEventsController->ReportDisconnected();
    else if (status < 0)
        m_facadeEventsController->ReportError(status);
}

bool VCenterFacade::WaitForSettingsChange(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(m_eventLock);
    if (!m_eventChanged.wait_for(lock, std::chrono::milliseconds(ms),
                                 [this] { return m_settingsChanged; }))
        return false;
    m_settingsChanged = false;
    return true;
}

void VCenterFacade::SignalSettingsChange()
{
    {
        std::lock_guard<std::mutex> lock(m_eventLock);
        m_settingsChanged = true;
    }
    m_eventChanged.notify_all();
}

bool VCenterFacade::NeedsReconnect()
{
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        if (m_settings.address.empty())
            return false;
    }
    if (GetStatus() != 0)
        return true;
    return !m_synchronizer || m_synchronizer->NeedsRestart() != 0;
}

uint32_t VCenterFacade::ReconnectDelay()
{
    const uint32_t r = g_draw.load()();
    const double delay =
        static_cast<double>(static_cast<uint32_t>(m_reconnect)) +
        static_cast<double>(static_cast<uint32_t>(m_reconnectRandom)) * r / 32767.0;
    return static_cast<uint32_t>(delay);
}

int VCenterFacade::StartConnection()
{
    Trace(pyx::trace_level::Detail, "Connection thread started.");
    bool firstPass = true;
    for (;;) {
        const bool signalled = WaitForSettingsChange(kEventWaitMs);
        if (!m_running) {
            Trace(pyx::trace_level::Detail, "Connection thread exit initiated.");
            break;
        }
        if (!signalled && !NeedsReconnect())
            continue;
        // The first connection comes at once; every later one after the
        // delay, which also spaces the attempts after a failure.
        if (firstPass) {
            firstPass = false;
        } else {
            const uint32_t delay = ReconnectDelay();
            Trace(pyx::trace_level::Detail, "Sleeping ", delay, " seconds before reconnect");
            const uint64_t start = FacadeUtcNow();
            while (m_running && static_cast<int64_t>(FacadeUtcNow() - start) <
                                    static_cast<int64_t>(delay) * kFileTimeSecond)
                std::this_thread::sleep_for(std::chrono::milliseconds(kSleepStepMs));
            if (!m_running) {
                Trace(pyx::trace_level::Detail, "Connection thread exit initiated.");
                break;
            }
        }
        bool goOn = true;
        const pyx::result_t pass = pyx::Guarded(GetTracer(), nullptr, [&] {
            goOn = ConnectPass();
            return pyx::sOK;
        });
        if (PYX_FAILED(pass))
            FailPass();
        if (!goOn)
            break;
    }
    Trace(pyx::trace_level::Detail, "Connection thread exit.");
    return 0;
}

void VCenterFacade::FailPass()
{
    SetStatus(pyx::eUnspecifiedError);
    SignalSettingsChange();
}

bool VCenterFacade::ConnectPass()
{
    Trace(pyx::trace_level::Detail, "Make new connection to vCenter.");
    VcFacadeSettings settings;
    pyx::types::string8_t cachedUuid;
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        settings = m_settings;
        cachedUuid = m_cachedUuid;
    }
    const VcConnectionSettings record = ConnectionRecord(settings);
    m_facadeEventsController->SetContext(1, settings.address,
                                         IgnoresCertificateErrors(settings.checkMode));
    if (m_synchronizer) {
        m_synchronizer->Stop();
        m_synchronizer.reset();
    }
    SwapFieldsManager(nullptr);
    m_connection.reset();

    pyx::result_t result = m_connector->Connect(record, m_connection.Ref());
    if (PYX_FAILED(result)) {
        Trace(pyx::trace_level::Error, "create connection error: ", Name(result));
        SetStatus(result);
        SignalSettingsChange();
        return true;
    }
    if (!m_running) {
        Trace(pyx::trace_level::Detail, "Connection thread must be stopped.");
        return false;
    }

    if (!cachedUuid.empty()) {
        Trace(pyx::trace_level::Detail, "Got cached inventory tree.");
        pyx::types::string8_t connected;
        m_connection->GetUuid(connected);
        Trace(pyx::trace_level::Detail, "Cached uuid:", cachedUuid, ", connected uuid:", connected);
        {
            std::lock_guard<std::mutex> lock(m_settingsLock);
            m_cachedUuid.clear();
        }
        if (!(cachedUuid == connected)) {
            Trace(pyx::trace_level::Warning,
                  "We're connect to a different vCenter, so mark as connected and skip update.");
            m_connected = 1;
            SetStatus(0);
            return true;
        }
    }

    result = m_connection->GetObjectSynchronizer(m_synchronizer.Ref());
    if (PYX_FAILED(result)) {
        Trace(pyx::trace_level::Error, "get object synchronizer error: ", Name(result));
        FailPass();
        return true;
    }
    pyx::objptr_t<IVcCustomFieldsManager> fields;
    result = m_connection->GetCustomFieldsManager(fields.Ref());
    if (PYX_FAILED(result)) {
        Trace(pyx::trace_level::Error, "get customFieldsManage error: ", Name(result));
        FailPass();
        return true;
    }
    SwapFieldsManager(fields);
    m_availableFields.clear();
    result = fields->GetAvailableFields(m_availableFields);
    if (PYX_FAILED(result)) {
        Trace(pyx::trace_level::Error, "GetAvailableFields() error: ", Name(result));
        FailPass();
        return true;
    }
    if (!m_running) {
        Trace(pyx::trace_level::Detail, "Connection thread must be stopped.");
        return false;
    }
    Trace(pyx::trace_level::Detail, "start synchronizer.");
    result = m_synchronizer->Start(static_cast<IVcObjectInfoUpdater*>(&m_updater));
    if (PYX_FAILED(result)) {
        Trace(pyx::trace_level::Error, "start objectInfoSynchronizer error: ", Name(result));
        FailPass();
        return true;
    }
    Trace(pyx::trace_level::Detail, "mark as connected.");
    m_connected = 1;
    SetStatus(0);
    return true;
}

} // namespace facade
} // namespace vcenter
} // namespace vzm
