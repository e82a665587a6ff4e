// The protection records of the virtual machines an SVM serves, kept in
// step with the integration server: local facts (the VM monitor task, the
// tenants, SetVmProtectionInfo) are merged into a cache and a queue of
// pending updates; a 10-s timer pushes the pending updates and pulls the
// server's list when no good pull happened for 300 s; a 5-minute timer
// stamps the last protection time of every protected VM. When the server
// cannot be read for 15 minutes, handed-out records are flagged outdated.
//
// Threads and locks: the timer's threads run the push and the protection
// stamp, the worker pool runs the pulls, callers and event sources call in
// on their own threads. The updates lock comes before the cache lock; both
// are re-entrant. Events are raised with no lock held, and the server is
// called with no lock held. Inventory events only mark a pull due and start
// it on the pool; they never wait.
#pragma once

#include <infra_manager/ivm_monitor_task.h>
#include <infra_manager/ivm_protection_info.h>
#include <infra_manager/ivm_tenants_info.h>
#include <inventory/iinventory.h>
#include <inventory/iinventory_events.h>
#include <inventory/iinventory_events_subscription.h>

#include <pyx/events.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/runnable.h>
#include <pyx/threadpool.h>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

template <> struct pyx::InterfaceDelegator<vzm::inventory::IInventoryEvents>
{
    template <class Root> class Impl : public Root
    {
    public:
        using Root::Root;
        pyx::result_t OnInventoryChanged(vzm::inventory::IInventory* inventory) override
        {
            return this->Forward(&vzm::inventory::IInventoryEvents::OnInventoryChanged, inventory);
        }
        pyx::result_t
        OnInventoryUpdated(vzm::inventory::IInventory* inventory,
                           const pyx::types::vector_t<pyx::types::string8_t>& added,
                           const pyx::types::vector_t<pyx::types::string8_t>& removed,
                           const pyx::types::vector_t<pyx::types::string8_t>& changed) override
        {
            return this->Forward(&vzm::inventory::IInventoryEvents::OnInventoryUpdated, inventory,
                                 added, removed, changed);
        }
        pyx::result_t OnValidityChanged(vzm::inventory::IInventory* inventory,
                                        vzm::inventory::validity_t oldValidity,
                                        vzm::inventory::validity_t newValidity) override
        {
            return this->Forward(&vzm::inventory::IInventoryEvents::OnValidityChanged, inventory,
                                 oldValidity, newValidity);
        }
    };
};

template <> struct pyx::InterfaceDelegator<vzm::vm_monitor_task::IVmMonitorTaskEvents>
{
    template <class Root> class Impl : public Root
    {
    public:
        using Root::Root;
        pyx::result_t OnProtectionStateChanged(const pyx::types::string8_t& mobId,
                                               bool isVmProtected) override
        {
            return this->Forward(
                &vzm::vm_monitor_task::IVmMonitorTaskEvents::OnProtectionStateChanged, mobId,
                isVmProtected);
        }
    };
};

namespace vzm {

// Bits of VmProtectionInfo::updates.
namespace protection_updates {
constexpr int32_t kOsInfo = 0x001;
constexpr int32_t kProtectionStarted = 0x002;
constexpr int32_t kProtectionStopped = 0x004;
constexpr int32_t kLastProtection = 0x008;
constexpr int32_t kFullScanStarted = 0x010;
constexpr int32_t kFullScanCompleted = 0x020;
constexpr int32_t kIncomingAttack = 0x040;
constexpr int32_t kOutgoingAttack = 0x080;
constexpr int32_t kInfectionFound = 0x100;
constexpr int32_t kNsxPolicyStatus = 0x200;
constexpr int32_t kNetNsxPolicyStatus = 0x400;
constexpr int32_t kNew = 0xFFF;
} // namespace protection_updates

// Merges `source` into `target`; timestamps only move forward, except that
// with `allowReset` a zero last-protection time resets the target's. The
// bits of what changed go to *mask, or, with a null mask, to the target's
// own `updates` (which then also gains the source's bits).
void MergeProtectionInfo(const VmProtectionInfo& source, VmProtectionInfo& target, int32_t* mask,
                         bool allowReset);

// The 16 uuid bytes of a VM in stored order as upper-case hexadecimal in the
// 8-4-4-4-12 grouping.
pyx::types::string8_t FormatSvmUuid(const unsigned char (&bytes)[16]);

class VmProtectionInfoImpl
    : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
      public IVmProtectionInfo2,
      public IVmProtectionInfoControl,
      public inventory::IInventoryEvents,
      public vm_monitor_task::IVmMonitorTaskEvents,
      public IVmTenantsInfoEvents,
      public pyx::EventSubscriber<VmProtectionInfoImpl, inventory::IInventoryEventsSubscription,
                                  vm_monitor_task::IVmMonitorTaskEventsSubscription>
{
public:
    using Interfaces =
        pyx::InterfaceList<IVmProtectionInfo2, IVmProtectionInfoControl,
                           inventory::IInventoryEvents, vm_monitor_task::IVmMonitorTaskEvents,
                           IVmTenantsInfoEvents>;

    explicit VmProtectionInfoImpl(pyx::IServiceLocator* locator);
    VmProtectionInfoImpl(const VmProtectionInfoImpl&) = delete;
    VmProtectionInfoImpl& operator=(const VmProtectionInfoImpl&) = delete;

    // Services, worker pool, timers and subscriptions; any failure fails
    // the creation.
    pyx::result_t FinalConstruct();
    // Stops the pool (waiting for a running pull) and cancels both timers
    // (waiting for runs in progress).
    void FinalRelease();

    pyx::result_t GetVmProtectionInfoList(VmProtectionInfoList& list) override;
    pyx::result_t GetVmProtectionInfo(const pyx::types::string8_t& mobId,
                                      VmProtectionInfo& info) override;
    pyx::result_t SetVmProtectionInfo(const VmProtectionInfo& info) override;

    pyx::result_t ForcePullUpdates() override;
    pyx::result_t ForcePushUpdates() override;

    pyx::result_t OnInventoryChanged(inventory::IInventory* inventory) override;
    pyx::result_t
    OnInventoryUpdated(inventory::IInventory* inventory,
                       const pyx::types::vector_t<pyx::types::string8_t>& added,
                       const pyx::types::vector_t<pyx::types::string8_t>& removed,
                       const pyx::types::vector_t<pyx::types::string8_t>& changed) override;
    pyx::result_t OnValidityChanged(inventory::IInventory* inventory,
                                    inventory::validity_t oldValidity,
                                    inventory::validity_t newValidity) override;
    pyx::result_t OnProtectionStateChanged(const pyx::types::string8_t& mobId,
                                           bool isVmProtected) override;
    pyx::result_t OnTenantIdChanged(const pyx::types::string8_t& mobId, bool isEnabled,
                                    const pyx::string16_t& newTenantId) override;

private:
    using Records = std::unordered_map<std::string, VmProtectionInfo>;

    void PullUpdates();
    void PushUpdates();
    void PushThenPull();
    void UpdateProtectionTime();
    void PullIfStale();
    void TryToPullUpdates();
    // Starts a due pull on the pool unless one is being started or runs;
    // never waits.
    void StartPullInBackground();
    void SetOutdated(bool outdated);
    // With the cache lock held: changes the state and collects the ids to
    // announce (none when it did not change).
    void ChangeOutdatedLocked(bool outdated, std::vector<std::string>& ids);
    void RaiseProtectionInfoChanged(const std::vector<std::string>& ids);
    pyx::types::string8_t GetSvmUuid();
    // The inventory view, or null when the store has none to give.
    pyx::objptr_t<inventory::IInventory> InventoryView();
    // The guest OS name of the VM in `inventory`; empty on any failure.
    pyx::types::string8_t GetVmOsInfo(inventory::IInventory* inventory,
                                      const VmProtectionInfo& info);
    pyx::string16_t GetVmTenantId(const VmProtectionInfo& info);
    pyx::objptr_t<IVmProtectionInfo> Server();
    template <class... Values> void Trace(const Values&... values);

    std::recursive_mutex m_cacheLock;
    Records m_cache;
    bool m_outdated = false;
    std::recursive_mutex m_updatesLock;
    Records m_updates;

    std::mutex m_lastPullLock;
    uint64_t m_lastGoodPull = ~uint64_t{0};
    // A pull asked for regardless of the last good one (forced pulls,
    // inventory events); cleared when a pull starts.
    std::atomic<bool> m_pullDue{false};

    std::mutex m_pullTaskLock;
    pyx::objptr_t<pyx::IJob> m_pullTask;

    std::mutex m_releaseLock;
    pyx::objptr_t<pyx::IWorkerPool> m_pool;
    pyx::objptr_t<pyx::ITimerService> m_timer;
    pyx::objptr_t<IVmProtectionInfoEvents> m_events;
    pyx::objptr_t<IVmTenantsInfo> m_tenants;

    PYX_RUNNABLE_MEMFUN0(VmProtectionInfoImpl, m_pullUpdatesRunnable, PullUpdates);
    PYX_RUNNABLE_MEMFUN0(VmProtectionInfoImpl, m_pushUpdatesRunnable, PushThenPull);
    PYX_RUNNABLE_MEMFUN0(VmProtectionInfoImpl, m_updateProtectionTimeRunnable,
                         UpdateProtectionTime);
};

} // namespace vzm
