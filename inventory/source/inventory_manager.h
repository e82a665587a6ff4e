// The owner of the current inventory: hands readers the current inventory
// or a view of it, lets one writer at a time change it through a
// transaction, persists it and delivers the change events in commit order.
#pragma once

#include "commit_event.h"
#include "detail_interfaces.h"
#include "skip_timer.h"

#include <inventory/iinventory_events.h>
#include <inventory/iinventory_loader.h>
#include <inventory/iinventory_manager.h>
#include <inventory/imob_id_finder.h>

#include <pyx/object.h>
#include <pyx/rwlock.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vzm {
namespace inventory {

class InventoryManager : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                         public IInventoryManager,
                         public IInventoryLoader,
                         public IMobIdFinder,
                         public detail::IInventoryCommiter
{
public:
    // The commiter is handed to the manager's own transactions only.
    using Interfaces = pyx::InterfaceList<IInventoryManager, IInventoryLoader, IMobIdFinder>;

    // How long a wait for the transaction gate runs before it is traced.
    static constexpr std::chrono::seconds kGateWaitTraced{120};

    explicit InventoryManager(pyx::IServiceLocator* locator);
    ~InventoryManager();
    // Takes the events sink and makes the inventory that the stored one is
    // restored into; the storage is read when the manager is first used
    // (Restore), so that a host starts at the same speed whatever is stored.
    pyx::result_t FinalConstruct();
    // Saves a current inventory that was committed after the last save.
    void FinalRelease();

    // IInventoryManager
    pyx::result_t GetInventoryView(IInventory** inventory) override;
    pyx::result_t CreateInventoryUpdater(IInventoryUpdater** updater) override;
    pyx::result_t BuildNewInventory(IInventoryBuilder** builder) override;
    pyx::result_t CreateInventoryDiffBuilder(IInventoryDiffBuilder** builder) override;
    pyx::result_t GetFullInventory(IInventory** inventory) override;

    // IInventoryLoader
    pyx::result_t LoadFromFile(const pyx::string16_t& path) override;
    pyx::result_t SaveToFile(const pyx::string16_t& path) override;

    // IMobIdFinder
    pyx::result_t FindMobId(const pyx::string16_t& machineUuid, const pyx::string16_t& configFile,
                            pyx::types::string8_t& mobId) override;
    pyx::result_t FindMobIdByUuid(pyx::guid_t uuid, pyx::types::string8_t& mobId) override;
    pyx::result_t FindMobIdByInstanceUuid(pyx::guid_t instanceUuid,
                                          pyx::types::string8_t& mobId) override;
    pyx::result_t FindMobIdByLocationId(pyx::guid_t locationId,
                                        pyx::types::string8_t& mobId) override;

    // IInventoryCommiter
    pyx::result_t CommitInventory(IInventory* inventory) override;
    pyx::result_t Rollback() override;
    pyx::result_t CommitInventoryWithEvent(IInventory* inventory, CommitEvent& event) override;

private:
    struct Pending
    {
        pyx::objptr_t<IInventory> inventory;
        CommitEvent event;
    };

    // Waits for the gate; a thread that holds it already is refused with
    // 0x8000006A.
    pyx::result_t AcquireGate();
    void ReleaseGate() noexcept;
    // Runs `made`, which hands out an object that owns the gate from then
    // on, under the gate: a failure releases the gate and is traced after
    // `failure` (null: not traced), a success traces `success`.
    template <class Made>
    pyx::result_t UnderGate(const char* failure, const char* success, Made&& made);
    pyx::result_t Commit(IInventory* inventory, CommitEvent* event);
    // Delivers queued events in order unless another thread is at it.
    void DrainEvents() noexcept;
    // The storage save of a commit or of SaveToFile(""): through the timer
    // unless `force`. 1 when the timer skipped it.
    pyx::result_t SaveToStorage(bool force);
    // Hands a commit's save to the saver thread (started on the first).
    void RequestSave();
    void RunSaver();
    // Ends the saver thread; a save it runs completes first.
    void StopSaver() noexcept;
    pyx::result_t FinderOf(IMobIdFinder** finder, bool traceInventory);
    // Reads the stored inventory once, on the first call that needs the
    // current inventory; later and concurrent callers wait for that read.
    // A commit that comes first makes the stored inventory moot.
    void Restore() noexcept;
    void RestoreNow() noexcept;

    pyx::objptr_t<IInventory> m_current;
    uint64_t m_currentVersion = 0; // commits so far; guarded by m_stateLock
    pyx::objptr_t<IInventoryEvents> m_events;
    pyx::RWLock m_stateLock;
    bool m_lockReady = false;

    std::mutex m_gateMutex;
    std::condition_variable m_gateFree;
    bool m_gateHeld = false;
    std::thread::id m_gateThread;

    // Serialises saves; guards the timer and m_savedVersion.
    std::mutex m_saveMutex;
    SkipTimer m_timer;
    uint64_t m_savedVersion = 0;

    enum class RestoreState
    {
        kPending,
        kRunning,
        kDone,
    };
    std::mutex m_restoreMutex;
    std::condition_variable m_restored;
    RestoreState m_restoreState = RestoreState::kPending;
    std::thread::id m_restoreThread;
    pyx::objptr_t<IInventory> m_stored; // until Restore fills or drops it
    // A commit's save runs on a thread of its own, so that the committing
    // thread (a page's load, which the administrator waits for) goes on at
    // once; requests made while a save runs become one save of the latest
    // commit.
    std::mutex m_saverMutex;
    std::condition_variable m_saverWake;
    std::thread m_saver;
    bool m_saveRequested = false;
    bool m_saverStop = false;

    std::mutex m_eventMutex;
    std::deque<Pending> m_pending;
    bool m_delivering = false;
};

} // namespace inventory
} // namespace vzm
