// The integration-server facade: keeps the inventory in step with one
// infrastructure of the integration server, on runs of the host's timer
// service, and serves that infrastructure's protection, NSX and tenant
// information.
//
// Threads: one run at a time on a timer thread; the interface methods on
// their callers' threads. The synchronisation state (infrastructure
// description, synchronizer id, version, handler) belongs to the run;
// Construct touches it only after it has cancelled the run and waited for
// it. The connected and stopped flags are atomic; the settings, the current
// infrastructure, the client and the controller are guarded by the facade
// lock, which is held only to copy or swap them.
#pragma once

#include "server_batch_handler.h"
#include "vzm_server_client.h"

#include <infra_manager/ifacade_events_controller.h>
#include <infra_manager/insx.h>
#include <infra_manager/ishutdown.h>
#include <infra_manager/itenants_info_provider.h>
#include <infra_manager/ivc_facade.h>
#include <infra_manager/ivm_protection_info.h>

#include <pyx/modruntime.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/runnable.h>
#include <pyx/threadpool.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace vzm {
namespace vcenter {
namespace facade {

// Durations in 100 ns units.
constexpr int64_t kSyncSecond = 10000000;
constexpr int64_t kSyncMinute = 60 * kSyncSecond;

class VzmServerFacade : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                        public IVcFacade,
                        public IVcFacadeConstruct,
                        public IVcFacadeSettings,
                        public IVmProtectionInfo,
                        public ITenantsInfoProvider,
                        public nsx::INsxSecurityGroupInfoProvider,
                        public nsx::INsxServiceProfiles,
                        public pyx::IShutdown
{
public:
    using Interfaces =
        pyx::InterfaceList<IVcFacade, IVcFacadeConstruct, IVcFacadeSettings, IVmProtectionInfo,
                           ITenantsInfoProvider, nsx::INsxSecurityGroupInfoProvider,
                           nsx::INsxServiceProfiles, pyx::IShutdown>;

    explicit VzmServerFacade(pyx::IServiceLocator* locator);
    VzmServerFacade(const VzmServerFacade&) = delete;
    VzmServerFacade& operator=(const VzmServerFacade&) = delete;
    // Shuts down; waits for a run in progress.
    ~VzmServerFacade();

    // A connection test with the trimmed address and user name and the
    // configured authentication type; changes nothing of the facade.
    pyx::result_t Initialize(const VcFacadeSettings& settings) override;
    // 1 while connected, else 0.
    pyx::result_t GetStatus() override;
    // 0x80000043.
    pyx::result_t GetCustomFieldsManager(ICustomFieldsManager** manager) override;

    // Cancels a pending or running run and waits for it, then starts afresh
    // with the settings: new controller context, client and handler, and a
    // run at once.
    pyx::result_t Construct(const VcFacadeSettings* settings) override;
    // 0x80000042: settings change only through Construct.
    pyx::result_t SetSettings(const VcFacadeSettings* settings) override;
    pyx::result_t GetSettings(VcFacadeSettings* settings) override;

    pyx::result_t SetVmProtectionInfoList(const pyx::types::string8_t& svmUuid,
                                          const VmProtectionInfoList& list) override;
    pyx::result_t GetVmProtectionInfoList(const pyx::types::string8_t& svmUuid,
                                          VmProtectionInfoList& list) override;
    pyx::result_t GetTenantsInfoUpdates(const pyx::string16_t& svmUuid,
                                        const pyx::string16_t& version,
                                        TenantsInfoUpdates& updates) override;
    pyx::result_t GetSecurityGroups(pyx::types::vector_t<nsx::NsxSecurityGroupInfo>& groups,
                                    bool fillVmList) override;
    pyx::result_t GetSecurityGroupInfo(const pyx::types::string8_t& groupId,
                                       nsx::NsxSecurityGroupInfo& info) override;
    pyx::result_t GetNsxServiceProfiles(pyx::types::vector_t<nsx::NsxServiceProfile>& profiles,
                                        bool fillVmList) override;

    // Stops: cancels the client's requests, then the run, waiting for one
    // in progress. The client's Shutdown result; 0 without a client.
    pyx::result_t Shutdown() override;

private:
    void Synchronize();
    pyx::result_t SyncImpl(const pyx::types::string8_t& uuid);
    bool FindInfrastucture(const pyx::types::string8_t& uuid, InfrastructureListItem& item);
    void Schedule(int64_t delay);
    void ClearCurrentInfrastructure();
    // The connected current infrastructure, asked of the server when the
    // runs have none; throws pyx::CheckFailedException without one.
    InfrastructureListItem CurrentInfrastructure();
    pyx::objptr_t<VzmServerClient> Client();
    pyx::objptr_t<IFacadeEventsController> Controller();
    pyx::result_t RefuseNull(int32_t line, const char* expression);

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_stopped{false};

    // Owned by the run (see the header comment).
    InfrastructureInfo m_syncInfo;
    pyx::types::string8_t m_synchronizerId;
    pyx::types::string8_t m_version;
    std::unique_ptr<IServerBatchHandler> m_handler;

    pyx::objptr_t<pyx::ITimerService> m_timer;
    // Construct and Shutdown one at a time: each hands the run's state over.
    std::mutex m_lifecycleLock;

    pyx::CriticalSection m_facadeLock;
    VcFacadeSettings m_settings;
    bool m_hasCurrent = false;
    InfrastructureListItem m_current;
    pyx::objptr_t<VzmServerClient> m_client;
    pyx::objptr_t<IFacadeEventsController> m_controller;

    PYX_RUNNABLE_MEMFUN0(VzmServerFacade, m_syncRunnable, Synchronize);
};

} // namespace facade
} // namespace vcenter
} // namespace vzm
