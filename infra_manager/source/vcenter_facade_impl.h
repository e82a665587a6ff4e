// The direct vCenter facade: keeps one connection to a vCenter through the
// connector alive from a thread of its own, hands the connection's object
// synchronizer the object-information updater (through which the vCenter's
// objects reach the inventory), and adds and sets the vCenter's custom
// fields.
//
// Threads: the connection thread makes every connection and is the only
// writer of the connection and the synchronizer. The settings are stored
// under a short lock of their own and copied by the thread at the start of
// each pass, so SetSettings never waits for a pass and a pass never sees
// settings half replaced. The custom-fields manager is swapped by the thread
// under its own short lock, and callers take a counted reference under that
// lock, so no call reaches a manager after its last reference went.
#pragma once

#include "object_info_updater.h"

#include <infra_manager/ifacade_events_controller.h>
#include <infra_manager/ivc_connector.h>
#include <infra_manager/ivc_facade.h>

#include <pyx/autoobject.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/thread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace vzm {
namespace vcenter {
namespace facade {

// Draws the random part of a reconnect delay, a whole number from 0 to
// 32767.
using ReconnectDraw = uint32_t (*)();
// Replaces the draw of every facade of the process; null restores the
// process generator, seeded once from the system's random source. Meant for
// tests, set while no facade runs.
void SetReconnectDraw(ReconnectDraw draw) noexcept;

// A reconnect setting's text as seconds: an optional sign and decimal digits
// only, within the signed 32-bit range and not negative. False with the
// reason in `error` otherwise.
bool ParseReconnectSeconds(const char* text, int32_t& seconds, std::string& error);

class VCenterFacade : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                      public IVcFacade,
                      public IVcFacadeSettings,
                      public IVcFacadeConstruct,
                      public ICustomFieldsManager
{
public:
    using Interfaces =
        pyx::InterfaceList<IVcFacade, IVcFacadeSettings, IVcFacadeConstruct, ICustomFieldsManager>;

    // Reads the reconnect interval and random part from the environment.
    explicit VCenterFacade(pyx::IServiceLocator* locator);
    VCenterFacade(const VCenterFacade&) = delete;
    VCenterFacade& operator=(const VCenterFacade&) = delete;
    ~VCenterFacade();

    // Takes the controller and the connector, then starts the thread.
    pyx::result_t FinalConstruct();
    // Stops the thread (waiting for it however long it takes), stops a
    // running synchronizer and reports a last disconnection.
    void FinalRelease();

    // A connection test with the trimmed address and user name.
    pyx::result_t Initialize(const VcFacadeSettings& settings) override;
    // 1 not connected, 0 connected, or the code of the last failed attempt.
    pyx::result_t GetStatus() override;
    pyx::result_t GetCustomFieldsManager(ICustomFieldsManager** manager) override;

    // Stores trimmed settings and wakes the thread; 0x80000046 for a null
    // record or an address of blanks only (the old settings stay).
    pyx::result_t SetSettings(const VcFacadeSettings* settings) override;
    pyx::result_t GetSettings(VcFacadeSettings* settings) override;
    // Reads the uuid of the vCenter the held inventory came from, then
    // SetSettings.
    pyx::result_t Construct(const VcFacadeSettings* settings) override;

    // 0x8000006A while not connected.
    pyx::result_t AddField(const pyx::types::string8_t& name) override;
    // 0x8000006A while not connected; 0x8000004B when the vCenter refuses.
    pyx::result_t SetField(const pyx::types::string8_t& mobId, int32_t key,
                           const pyx::types::string8_t& value) override;

private:
    int StartConnection();
    // One connection pass; false when the thread must end.
    bool ConnectPass();
    bool NeedsReconnect();
    void FailPass();
    void SetStatus(int32_t status);
    // Waits up to `ms` for the settings-changed event; true when it was
    // signalled (and resets it).
    bool WaitForSettingsChange(uint32_t ms);
    void SignalSettingsChange();
    uint32_t ReconnectDelay();
    pyx::result_t GetCachedVCenterUuid(pyx::types::string8_t& uuid);
    VcConnectionSettings ConnectionRecord(const VcFacadeSettings& settings) const;
    pyx::objptr_t<IVcCustomFieldsManager> FieldsManager();
    void SwapFieldsManager(pyx::objptr_t<IVcCustomFieldsManager> manager);
    template <class... Values> void Trace(uint32_t level, const Values&... values);
    void TraceFailed(int32_t line, const char* expression, pyx::result_t result);

    pyx::AutoObject<ObjectInfoUpdater> m_updater;
    // Text of this object's address, for the trace.
    std::string m_name;

    std::mutex m_settingsLock;
    VcFacadeSettings m_settings;
    pyx::types::string8_t m_cachedUuid;

    // The thread's own.
    pyx::objptr_t<IVcConnection> m_connection;
    pyx::objptr_t<IVcObjectSynchronizer> m_synchronizer;
    VcCustomFieldDefinitions m_availableFields;

    pyx::objptr_t<IVcConnector> m_connector;
    std::mutex m_fieldsLock;
    pyx::objptr_t<IVcCustomFieldsManager> m_fieldsManager;

    std::atomic<int32_t> m_connected{0};
    std::atomic<int32_t> m_running{1};
    std::atomic<int32_t> m_status{1};
    pyx::Thread m_connectThread;

    std::mutex m_eventLock;
    std::condition_variable m_eventChanged;
    bool m_settingsChanged = false;

    int32_t m_reconnect = 10;
    int32_t m_reconnectRandom = 0;
    pyx::objptr_t<IFacadeEventsController> m_facadeEventsController;
};

} // namespace facade
} // namespace vcenter
} // namespace vzm
