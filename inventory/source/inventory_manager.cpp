/*
 * Keeps the current inventory, lets one writer at a time replace it and stores it. Writers take
 * the gate and pass their finished inventory to Commit, which swaps it in under m_stateLock,
 * queues the event it was given, opens the gate and asks the saver thread for a save. Readers get
 * a reference to the current inventory, and the first read loads the stored one through Restore.
 * DrainEvents calls the subscribers with no lock of its own held. Where these locks are nested,
 * the order is m_saveMutex, m_eventMutex, m_stateLock; another order can deadlock.
 */
#include "inventory_manager.h"

#include "inventory.h"
#include "inventory_builder.h"
#include "inventory_diff_builder.h"
#include "inventory_updater.h"
#include "inventory_view.h"
#include "trace_text.h"

#include <pyx/guarded.h>
#include <pyx/objclient.h>

#include <system_error>
#include <utility>

namespace vzm {
namespace inventory {

using pyx::result_t;

namespace {

constexpr const char* kSourceFile = "source\\inventory_manager";
constexpr const char* kIntervalVariable = "INVENTORY_PERSIST_INTERVAL";
constexpr int64_t kDefaultIntervalSeconds = 600;
const pyx::string16_t kStorageShown(u"*** storage ***");

template <class T> using LocatorObject = pyx::Object<T, pyx::LocatorObjectFactory>;

// A new `Object` through `locator`, initialised with `args`, handed out as
// its `Face`; nothing is handed out when creation or initialisation fails.
template <class Object, class Face, class... Args>
result_t CreateInitialized(pyx::IServiceLocator* locator, Face** out, Args... args)
{
    LocatorObject<Object>* created = nullptr;
    result_t step = LocatorObject<Object>::CreateObject(locator, &created);
    if (PYX_FAILED(step))
        return step;
    pyx::objptr_t<Face> hold;
    hold.Attach(static_cast<Face*>(created));
    step = created->Init(args...);
    if (PYX_FAILED(step))
        return step;
    *out = hold.Detach();
    return pyx::sOK;
}

} // namespace

InventoryManager::InventoryManager(pyx::IServiceLocator* locator)
    : ObjectRootEx(locator), m_timer(locator, "InventoryPersist", kDefaultIntervalSeconds)
{
    m_timer.UpdateFromEnvironment(kIntervalVariable);
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "InventoryManager created.");
}

// A std::thread destroyed while joinable ends the process, so the saver is stopped here as well.
// After FinalRelease this finds no thread left to join.
InventoryManager::~InventoryManager()
{
    StopSaver();
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "InventoryManager destroyed.");
}

result_t InventoryManager::FinalConstruct()
{
    result_t result = m_stateLock.Init();
    if (PYX_FAILED(result))
        return result;
    // Tells FinalRelease that m_stateLock can be locked; without it the final save, which locks
    // it, is skipped.
    m_lockReady = true;
    result = pyx::GetInterface(GetServiceLocator(), m_events.Ref());
    if (PYX_FAILED(result))
        return result;
    // Only the object here: reading a large storage takes seconds, which
    // the host's start would wait for even when no page needs an inventory.
    return Inventory::Create(GetServiceLocator(), m_stored.Ref());
}

// Loads the stored inventory once, at the first call that needs it. The first caller does the
// reading, callers on other threads wait for it, and later calls return after a look at the state.
void InventoryManager::Restore() noexcept
{
    {
        std::unique_lock<std::mutex> lock(m_restoreMutex);
        if (m_restoreState == RestoreState::kDone)
            return;
        if (m_restoreState == RestoreState::kRunning) {
            // The reading thread itself goes on with what there is.
            if (m_restoreThread != std::this_thread::get_id())
                m_restored.wait(lock, [&] { return m_restoreState == RestoreState::kDone; });
            return;
        }
        // Claimed under the mutex, then read without it: RestoreNow can take long, and Commit and
        // nested calls need m_restoreMutex meanwhile.
        m_restoreState = RestoreState::kRunning;
        m_restoreThread = std::this_thread::get_id();
    }
    RestoreNow();
    {
        std::lock_guard<std::mutex> lock(m_restoreMutex);
        // Set after a failed read too, so the storage is not tried again from here; readers get
        // eNotFound until a commit or load brings an inventory.
        m_restoreState = RestoreState::kDone;
        m_restoreThread = std::thread::id();
    }
    m_restored.notify_all();
    // Delivered after the state is kDone, so a handler can ask for the inventory without waiting.
    DrainEvents();
}

void InventoryManager::RestoreNow() noexcept
{
    // Moved out without a lock: in state kRunning Commit leaves m_stored alone. After a failure
    // the inventory is dropped with this local.
    pyx::objptr_t<IInventory> inventory = std::move(m_stored);
    result_t result = pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        pyx::objptr_t<IInventoryLoader> loader;
        result_t step = pyx::QueryInterface(inventory, loader.Ref());
        // The storage is shared with this manager's saves, which write it
        // through the same connection: it is read while none runs.
        std::lock_guard<std::mutex> reading(m_saveMutex);
        if (PYX_SUCCEEDED(step))
            step = loader->LoadFromFile(pyx::string16_t());
        if (PYX_FAILED(step))
            return step;
        static_cast<Inventory*>(dynamic_cast<Inventory*>(inventory.get()))->Seal();
        // Same order as in Commit, m_eventMutex before m_stateLock. Holding both makes the swap
        // and its event one step, so the queue follows the order of the inventories.
        std::lock_guard<std::mutex> queue(m_eventMutex);
        pyx::RWLock::ExclusiveLock lock(m_stateLock);
        // A commit while the storage was read holds a newer inventory.
        if (m_currentVersion != 0)
            return pyx::sFalse;
        m_current = inventory;
        // Current and saved version are both 1 after a restore, so the final save writes nothing.
        // After one commit that is not yet stored they are 2 and 1, and it does write.
        m_currentVersion = 1;
        // What was just read is what is stored.
        m_savedVersion = 1;
        Pending pending;
        pending.inventory = inventory;
        m_pending.push_back(std::move(pending));
        return pyx::sOK;
    });
    if (PYX_FAILED(result))
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Warning,
                               "Can't restore inventory from persistent storage",
                               ErrorName{result});
    else if (result == pyx::sOK)
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Notice,
                               "Persistent inventory loaded successfully.");
    else
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                               "Persistent inventory not restored: a newer one was committed.");
}

void InventoryManager::FinalRelease()
{
    // The saver goes first: once its thread has ended, no background save competes with the final
    // one below.
    StopSaver();
    if (!m_lockReady)
        return;
    // Committed changes not yet stored would be lost with the process.
    try {
        SaveToStorage(true);
    } catch (...) {
        pyx::detail::TraceError(GetTracer(), nullptr);
    }
    DrainEvents();
    m_events.reset();
    m_current.reset();
}

// --- gate --------------------------------------------------------------------------------

result_t InventoryManager::AcquireGate()
{
    // The gate is a flag guarded by m_gateMutex, not a mutex kept locked: it stays held across
    // calls, from creating a transaction to its commit or release, and another thread may be the
    // one to open it.
    std::unique_lock<std::mutex> lock(m_gateMutex);
    // The thread that holds the open transaction would wait for itself.
    if (m_gateHeld && m_gateThread == std::this_thread::get_id()) {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                               "Can't start an inventory transaction: this thread holds the "
                               "open one",
                               ErrorName{pyx::eInvalidState});
        return pyx::eInvalidState;
    }
    const auto start = std::chrono::steady_clock::now();
    bool traced = false;
    // The loop takes care of spurious wakeups and of another writer that gets in first. The
    // timeout serves the warning alone, given once per wait; the wait itself has no limit.
    while (m_gateHeld) {
        m_gateFree.wait_for(lock, kGateWaitTraced);
        if (!traced && m_gateHeld && std::chrono::steady_clock::now() - start >= kGateWaitTraced) {
            traced = true;
            pyx::detail::TraceLine(
                GetTracer(), pyx::trace_level::Warning,
                "Still waiting for the open inventory transaction after ",
                static_cast<long long>(kGateWaitTraced.count()),
                " seconds; a transaction object may have been kept without commit or release.");
        }
    }
    m_gateHeld = true;
    m_gateThread = std::this_thread::get_id();
    return pyx::sOK;
}

// The caller must hold the gate and call this once for it: a second call would open a gate that
// another writer may hold by then. One waiter is woken, since one can enter.
void InventoryManager::ReleaseGate() noexcept
{
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        m_gateHeld = false;
        m_gateThread = std::thread::id();
    }
    m_gateFree.notify_one();
}

// --- readers -----------------------------------------------------------------------------

result_t InventoryManager::GetFullInventory(IInventory** inventory)
{
    if (!inventory)
        return pyx::eInvalidArgument;
    // Before the shared lock: the restore takes m_stateLock exclusively on this same thread.
    Restore();
    const result_t result = pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        pyx::RWLock::SharedLock lock(m_stateLock);
        if (!m_current)
            return pyx::eNotFound;
        // The caller gets its own reference to the shared object, which keeps it alive when a
        // commit replaces m_current.
        return m_current->QueryInterface(IInventory::IID, reinterpret_cast<void**>(inventory));
    });
    if (PYX_FAILED(result))
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                               "Can't return current inventory", ErrorName{result});
    return result;
}

result_t InventoryManager::GetInventoryView(IInventory** inventory)
{
    if (!inventory)
        return pyx::eInvalidArgument;
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        pyx::objptr_t<IInventory> fullInventory;
        result_t result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                                     "GetFullInventory( fullInventory.Ref() )",
                                     GetFullInventory(fullInventory.Ref()));
        if (PYX_FAILED(result))
            return result;
        LocatorObject<InventoryView>* view = nullptr;
        result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                            "pyx::CreateInstance( GetServiceLocator(), view.Ref() )",
                            LocatorObject<InventoryView>::CreateObject(GetServiceLocator(), &view));
        if (PYX_FAILED(result))
            return result;
        pyx::objptr_t<IInventory> hold;
        hold.Attach(static_cast<IInventory*>(view));
        view->Init(fullInventory.get());
        return hold->QueryInterface(IInventory::IID, reinterpret_cast<void**>(inventory));
    });
}

// --- transactions -------------------------------------------------------------------------

template <class Made>
result_t InventoryManager::UnderGate(const char* failure, const char* success, Made&& made)
{
    // On success the gate is still held on return: the transaction object just made opens it later
    // through Commit or Rollback. On failure it is opened here, so a half-made object must not
    // roll back itself.
    result_t result = AcquireGate();
    if (PYX_FAILED(result))
        return result;
    result = pyx::Guarded(GetTracer(), nullptr, std::forward<Made>(made));
    if (PYX_FAILED(result)) {
        ReleaseGate();
        if (failure)
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, failure,
                                   ErrorName{result});
        return result;
    }
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, success);
    return pyx::sOK;
}

// Does not call Restore: a new inventory needs nothing from the stored one, and its commit cancels
// a restore that has not begun.
result_t InventoryManager::BuildNewInventory(IInventoryBuilder** builder)
{
    if (!builder)
        return pyx::eInvalidArgument;
    return UnderGate("Can't create InventoryBuilder", "InventoryBuilder created successfully.",
                     [&]() -> result_t {
                         // From here the builder owns the gate: its release rolls back.
                         return CreateInitialized<InventoryBuilder>(GetServiceLocator(), builder,
                                                                    this);
                     });
}

result_t InventoryManager::CreateInventoryUpdater(IInventoryUpdater** updater)
{
    if (!updater)
        return pyx::eInvalidArgument;
    // Before the gate is taken, because Restore may deliver events, and a handler that starts a
    // transaction would be refused while this thread holds the gate.
    Restore();
    return UnderGate("Can't create InventoryUpdater", "InventoryUpdater created successfully.",
                     [&]() -> result_t {
                         pyx::RWLock::SharedLock lock(m_stateLock);
                         // An updater needs something to update, so a manager without an inventory
                         // gives eNotFound; the diff builder starts from a new inventory instead.
                         if (!m_current)
                             return pyx::eNotFound;
                         return CreateInitialized<InventoryUpdater>(GetServiceLocator(), updater,
                                                                    m_current.get(), this);
                     });
}

// The builder changes its inventory at once, so it is given a copy; readers of m_current see none
// of it before the commit.
result_t InventoryManager::CreateInventoryDiffBuilder(IInventoryDiffBuilder** builder)
{
    if (!builder)
        return pyx::eInvalidArgument;
    Restore();
    return UnderGate(nullptr, "IInventoryDiffBuilder created successfully.", [&]() -> result_t {
        pyx::objptr_t<IInventory> inventory;
        {
            pyx::RWLock::SharedLock lock(m_stateLock);
            if (m_current) {
                pyx::objptr_t<detail::IInventoryCopier> copier;
                result_t step = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                                           "m_inventory.QueryInterface( copier.Ref() )",
                                           pyx::QueryInterface(m_current, copier.Ref()));
                if (PYX_FAILED(step))
                    return step;
                step = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                                  "copier->CopyInventory( inventory.Ref() )",
                                  copier->CopyInventory(inventory.Ref()));
                if (PYX_FAILED(step))
                    return step;
            }
        }
        if (!inventory) {
            const result_t step =
                TraceCheck(GetTracer(), kSourceFile, __LINE__,
                           "pyx::CreateInstance( GetServiceLocator(), inv.Ref() )",
                           Inventory::Create(GetServiceLocator(), inventory.Ref()));
            if (PYX_FAILED(step))
                return step;
        }
        LocatorObject<InventoryDiffBuilder>* created = nullptr;
        result_t step = TraceCheck(
            GetTracer(), kSourceFile, __LINE__,
            "pyx::CreateInstance( GetServiceLocator(), builderObject.Ref() )",
            LocatorObject<InventoryDiffBuilder>::CreateObject(GetServiceLocator(), &created));
        if (PYX_FAILED(step))
            return step;
        pyx::objptr_t<IInventoryDiffBuilder> hold;
        hold.Attach(static_cast<IInventoryDiffBuilder*>(created));
        step = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                          "builderObject->Init( inventory, const_cast< InventoryManager * >( "
                          "this ) )",
                          created->Init(inventory.get(), this));
        // Init failed before it kept the commiter, so releasing the builder does not roll back,
        // and UnderGate opens the gate.
        if (PYX_FAILED(step))
            return step;
        *builder = hold.Detach();
        return pyx::sOK;
    });
}

result_t InventoryManager::CommitInventory(IInventory* inventory)
{
    return Commit(inventory, nullptr);
}

result_t InventoryManager::CommitInventoryWithEvent(IInventory* inventory, CommitEvent& event)
{
    return Commit(inventory, &event);
}

result_t InventoryManager::Commit(IInventory* inventory, CommitEvent* event)
{
    Inventory* tree = dynamic_cast<Inventory*>(inventory);
    if (!tree)
        return pyx::eInvalidArgument;
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        if (!m_gateHeld)
            return pyx::eInvalidState;
    }
    result_t result = pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        // The event is queued before the gate opens, so that the queue holds
        // the events in commit order.
        Pending pending;
        if (event) {
            pending.inventory = inventory;
            pending.event = std::move(*event);
        }
        // Sealing builds the finder's index: outside the queue's lock.
        tree->Seal();
        bool superseded = false;
        {
            // A new inventory (a build, a load from a file) before anything
            // read the stored one: that one is never needed.
            std::lock_guard<std::mutex> restore(m_restoreMutex);
            // kRunning is left as it is: RestoreNow later finds m_currentVersion different from 0
            // and drops what it read.
            if (m_restoreState == RestoreState::kPending) {
                m_restoreState = RestoreState::kDone;
                m_stored.reset();
                superseded = true;
            }
        }
        if (superseded)
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                                   "Persistent inventory not restored: a newer one was committed.");
        // Held from the swap to the push, so that no other commit can queue its event in between.
        std::unique_lock<std::mutex> queue(m_eventMutex);
        {
            pyx::RWLock::ExclusiveLock lock(m_stateLock);
            m_current = inventory;
            ++m_currentVersion;
        }
        if (event)
            m_pending.push_back(std::move(pending));
        return pyx::sOK;
    });
    // The gate stays held after a failure; the transaction's release, or LoadFromFile, opens it.
    if (PYX_FAILED(result))
        return result;
    ReleaseGate();
    // After the gate, and off this thread: a long save holds up neither the
    // next writer nor the one who waits for this commit.
    RequestSave();
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "Inventory commited.");
    // With the gate open and the manager's locks free, a handler may start a transaction of its
    // own. If another thread is delivering, that one takes this event, and Commit may return
    // before the handlers have run.
    DrainEvents();
    return pyx::sOK;
}

result_t InventoryManager::Rollback()
{
    ReleaseGate();
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "Inventory rollbacked.");
    return pyx::sOK;
}

void InventoryManager::DrainEvents() noexcept
{
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        // The thread already delivering picks up what was queued meanwhile,
        // also when it is this thread inside a handler.
        if (m_delivering)
            return;
        m_delivering = true;
    }
    for (;;) {
        Pending pending;
        {
            std::lock_guard<std::mutex> lock(m_eventMutex);
            // The empty check and the reset of m_delivering share one lock. A thread that queues
            // an event therefore either finds the flag set, and its event is picked up here, or
            // finds it clear and delivers itself.
            if (m_pending.empty() || !m_events) {
                m_delivering = false;
                return;
            }
            // Taken out one by one so that the lock is free while a handler runs; it may commit or
            // read the inventory.
            pending = std::move(m_pending.front());
            m_pending.pop_front();
        }
        // A diff against old nodes goes out with its lists, other commits as a full change.
        if (pending.event.updated)
            m_events->OnInventoryUpdated(pending.inventory.get(), pending.event.added,
                                         pending.event.deleted, pending.event.changed);
        else
            m_events->OnInventoryChanged(pending.inventory.get());
    }
}

// --- persistence --------------------------------------------------------------------------

result_t InventoryManager::SaveToStorage(bool force)
{
    // Keeps saves to the storage apart from one another and from reads of it, and guards
    // m_savedVersion. Callers must not hold it already.
    std::lock_guard<std::mutex> save(m_saveMutex);
    pyx::objptr_t<IInventory> inventory;
    uint64_t version = 0;
    {
        // Inventory and version are read together so that they match. The lock is freed before the
        // long write, which works on a reference of its own.
        pyx::RWLock::SharedLock lock(m_stateLock);
        inventory = m_current;
        version = m_currentVersion;
    }
    // At version 3 with 3 saved, a forced call has nothing to do. Unforced calls skip this check
    // and go by the timer.
    if (force && (!inventory || version == m_savedVersion))
        return pyx::sOK;
    if (!force && !m_timer.IsDue()) {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                               "Skip inventory persistent due to time not to come.");
        return pyx::sFalse;
    }
    result_t result = inventory ? pyx::sOK : pyx::eNotFound;
    if (!inventory)
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                               "Can't return current inventory", ErrorName{result});
    pyx::objptr_t<IInventoryLoader> loader;
    if (PYX_SUCCEEDED(result))
        result = pyx::QueryInterface(inventory, loader.Ref());
    if (PYX_SUCCEEDED(result))
        result = loader->SaveToFile(pyx::string16_t());
    if (PYX_SUCCEEDED(result)) {
        // The version of what was written, not the current one. If a commit made version 5 while 4
        // was being written, m_savedVersion becomes 4 and the final save still stores 5.
        m_savedVersion = version;
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                               "Inventory successfully saved to file", Quoted16{kStorageShown},
                               ".");
    } else {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Warning,
                               "Can't persist inventory to file ", Quoted16{kStorageShown},
                               ErrorName{result});
    }
    return result;
}

void InventoryManager::RequestSave()
{
    {
        std::lock_guard<std::mutex> lock(m_saverMutex);
        if (m_saverStop)
            return; // being released: the final save stores what is left
        // One flag serves several commits: those made while a save runs are covered by one further
        // pass.
        m_saveRequested = true;
        if (m_saver.joinable()) {
            m_saverWake.notify_one();
            return;
        }
        try {
            m_saver = std::thread([this] { RunSaver(); });
            return;
        } catch (const std::system_error&) {
            m_saveRequested = false;
        }
    }
    // No thread to be had: the commit saves itself, as it always may.
    SaveToStorage(false);
}

void InventoryManager::RunSaver()
{
    std::unique_lock<std::mutex> lock(m_saverMutex);
    for (;;) {
        m_saverWake.wait(lock, [this] { return m_saveRequested || m_saverStop; });
        if (m_saverStop)
            return;
        // Cleared before the save, so that a commit during it asks for another pass.
        m_saveRequested = false;
        lock.unlock();
        try {
            // When the timer refuses, the request is spent; the next commit asks again, and the
            // release forces a save.
            SaveToStorage(false);
        } catch (...) {
            // An exception leaving the thread function would end the process.
            pyx::detail::TraceError(GetTracer(), nullptr);
        }
        lock.lock();
    }
}

// Waits for a running save to end, so it must not be called on the saver thread. The join is
// outside the lock, which RunSaver needs to see the stop flag. m_saver can be read unlocked
// because RequestSave starts no thread once the flag is set. A second call finds nothing to join.
void InventoryManager::StopSaver() noexcept
{
    {
        std::lock_guard<std::mutex> lock(m_saverMutex);
        m_saverStop = true;
    }
    m_saverWake.notify_one();
    if (m_saver.joinable())
        m_saver.join();
}

result_t InventoryManager::SaveToFile(const pyx::string16_t& path)
{
    // Must come before m_saveMutex is locked: GetFullInventory below would otherwise start the
    // restore, which locks that mutex too, and the thread would block itself.
    Restore();
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        // An empty path means the storage, where the timer decides and sFalse reports a postponed
        // save.
        if (path.empty())
            return SaveToStorage(false);
        // A file is written whenever asked for, and leaves the timer alone.
        std::lock_guard<std::mutex> save(m_saveMutex);
        pyx::objptr_t<IInventory> inventory;
        result_t result = GetFullInventory(inventory.Ref());
        pyx::objptr_t<IInventoryLoader> loader;
        if (PYX_SUCCEEDED(result))
            result = pyx::QueryInterface(inventory, loader.Ref());
        if (PYX_SUCCEEDED(result))
            result = loader->SaveToFile(path);
        if (PYX_SUCCEEDED(result))
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                                   "Inventory successfully saved to file", Quoted16{path}, ".");
        else
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Warning,
                                   "Can't persist inventory to file ", Quoted16{path},
                                   ErrorName{result});
        return result;
    });
}

result_t InventoryManager::LoadFromFile(const pyx::string16_t& path)
{
    result_t result = AcquireGate();
    if (PYX_FAILED(result))
        return result;
    // Commit opens the gate itself when it succeeds; this flag keeps the error path from opening
    // it a second time.
    bool committed = false;
    result = pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        pyx::objptr_t<IInventory> inventory;
        result_t step = Inventory::Create(GetServiceLocator(), inventory.Ref());
        if (PYX_FAILED(step))
            return step;
        pyx::objptr_t<IInventoryLoader> loader;
        step = pyx::QueryInterface(inventory, loader.Ref());
        if (PYX_SUCCEEDED(step)) {
            // The storage is shared with this manager's saves, which write
            // it through the same connection: it is read while none runs.
            std::unique_lock<std::mutex> reading(m_saveMutex, std::defer_lock);
            // Freed at the end of this block, before Commit: when no saver thread can be started,
            // Commit saves on this thread and locks m_saveMutex itself. A load from a named file
            // goes without the lock.
            if (path.empty())
                reading.lock();
            step = loader->LoadFromFile(path);
        }
        if (PYX_FAILED(step))
            return step;
        // A replacement like any other: subscribers that cache must hear
        // of it.
        CommitEvent event;
        step = Commit(inventory.get(), &event);
        committed = PYX_SUCCEEDED(step);
        return step;
    });
    if (PYX_FAILED(result)) {
        if (!committed)
            ReleaseGate();
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                               "Can't load inventory from file", Quoted16{path}, ErrorName{result});
        return result;
    }
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                           "Inventory successfully loaded from file", Quoted16{path}, ".");
    return result;
}

// --- finder --------------------------------------------------------------------------------

result_t InventoryManager::FinderOf(IMobIdFinder** finder, bool traceInventory)
{
    // GetFullInventory traces its own failure; traceInventory adds a line about the check. The out
    // pointer is written on success alone.
    pyx::objptr_t<IInventory> inv;
    result_t result = GetFullInventory(inv.Ref());
    if (traceInventory)
        TraceCheck(GetTracer(), kSourceFile, __LINE__, "GetFullInventory( inv.Ref() )", result);
    if (PYX_FAILED(result))
        return result;
    pyx::objptr_t<IMobIdFinder> found;
    result = TraceCheck(GetTracer(), kSourceFile, __LINE__, "inv.QueryInterface( finder.Ref() )",
                        pyx::QueryInterface(inv, found.Ref()));
    if (PYX_FAILED(result))
        return result;
    *finder = found.Detach();
    return result;
}

result_t InventoryManager::FindMobId(const pyx::string16_t& machineUuid,
                                     const pyx::string16_t& configFile,
                                     pyx::types::string8_t& mobId)
{
    // The finder is another interface of the inventory, so its reference keeps that inventory
    // alive and the search runs without m_stateLock.
    pyx::objptr_t<IMobIdFinder> finder;
    const result_t result = FinderOf(finder.Ref(), false);
    return PYX_FAILED(result) ? result : finder->FindMobId(machineUuid, configFile, mobId);
}

// The answer holds for the inventory current at the call; a commit made meanwhile may have dropped
// the id.
result_t InventoryManager::FindMobIdByUuid(pyx::guid_t uuid, pyx::types::string8_t& mobId)
{
    pyx::objptr_t<IMobIdFinder> finder;
    const result_t result = FinderOf(finder.Ref(), true);
    return PYX_FAILED(result) ? result : finder->FindMobIdByUuid(uuid, mobId);
}

result_t InventoryManager::FindMobIdByInstanceUuid(pyx::guid_t instanceUuid,
                                                   pyx::types::string8_t& mobId)
{
    pyx::objptr_t<IMobIdFinder> finder;
    const result_t result = FinderOf(finder.Ref(), true);
    return PYX_FAILED(result) ? result : finder->FindMobIdByInstanceUuid(instanceUuid, mobId);
}

// Without a finder the result of FinderOf is returned, such as eNotFound when there is no
// inventory, and mobId is left as it was.
result_t InventoryManager::FindMobIdByLocationId(pyx::guid_t locationId,
                                                 pyx::types::string8_t& mobId)
{
    pyx::objptr_t<IMobIdFinder> finder;
    const result_t result = FinderOf(finder.Ref(), true);
    return PYX_FAILED(result) ? result : finder->FindMobIdByLocationId(locationId, mobId);
}

} // namespace inventory
} // namespace vzm
