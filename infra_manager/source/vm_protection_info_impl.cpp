/*
 * Keeps a cache of VM protection records and exchanges it with a server. Local changes go into
 * m_cache and wait in m_updates, with bits for what differs, until a push sends them; a pull
 * merges the server's list back into m_cache. Reads first ask for a pull if the last good one is
 * too old, then answer from the cache even if that pull fails. Protection, tenant and inventory
 * events feed the same paths. Code that needs both map locks takes m_updatesLock before
 * m_cacheLock, and listeners are told after both are released.
 */
#include "vm_protection_info_impl.h"

#include "facade_clock.h"

#include <inventory/iinventory.h>
#include <inventory/iinventory_manager.h>
#include <inventory/iinventory_tools.h>
#include <inventory_schema/mob_info.h>

#include <pyx/anydescrptr.h>
#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/results.h>
#include <pyx/trace.h>
#include <pyx/variant.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

namespace vzm {

namespace {

namespace bits = protection_updates;

constexpr const char* kSource = "vm_protection_info_impl";
constexpr uint32_t kMobInfoPropId = 0xCC263B4Cu;
// All ones stands for "no good pull so far". It is tested by name before any age is computed,
// because the subtraction would give a meaningless age.
constexpr uint64_t kNoPullYet = ~uint64_t{0};
constexpr int64_t kStaleAfter = 3000000000ll;    // 300 s in 100 ns units
// Compared with the time of the last good pull when a pull fails. Between 5 and 15 minutes the
// data is stale enough to pull again but is not yet reported as outdated.
constexpr int64_t kOutdatedAfter = 9000000000ll; // 15 minutes
constexpr uint32_t kPushPeriodMs = 10000;
constexpr uint32_t kProtectionTimePeriodMs = 300000;
// The longest a caller waits for a pull it started. After that the pull goes on in the pool and
// the caller uses what the cache holds.
constexpr uint32_t kPullWaitMs = 5000;

uint64_t Now()
{
    return vcenter::facade::FacadeUtcNow();
}

uint64_t T(const pyx::datetime_t& time)
{
    return time.GetValue();
}

// The maps are keyed by std::string, so each id is copied by length into one.
std::string Key(const pyx::types::string8_t& id)
{
    return std::string(id.c_str(), id.size());
}

// Ends the current operation by exception; the public methods turn it into a result code through
// pyx::Guarded. A text selects the exception type that carries a message.
[[noreturn]] void Fail(int32_t line, pyx::result_t code, const char16_t* text = nullptr)
{
    if (text)
        throw pyx::SystemException(kSource, line, code, text);
    throw pyx::CheckResultFailedException(kSource, line, code);
}

void Check(int32_t line, pyx::result_t code)
{
    if (PYX_FAILED(code))
        Fail(line, code);
}

// Two absent ids are equal, but an absent id differs from a present empty one.
bool SameTenant(const VmProtectionInfo& a, const VmProtectionInfo& b)
{
    if (a.tenantId.has_value() != b.tenantId.has_value())
        return false;
    return !a.tenantId.has_value() || a.tenantId.get() == b.tenantId.get();
}

// Everything a push sends: a pending update that differs in any of it has
// changed while the push ran and must stay.
bool SameRecord(const VmProtectionInfo& a, const VmProtectionInfo& b)
{
    return a.id == b.id && SameTenant(a, b) && a.osInfo == b.osInfo &&
           T(a.lastProtectionTimestamp) == T(b.lastProtectionTimestamp) &&
           T(a.protectionStartedTimestamp) == T(b.protectionStartedTimestamp) &&
           T(a.protectionStoppedTimestamp) == T(b.protectionStoppedTimestamp) &&
           T(a.lastFullScanStartedTimestamp) == T(b.lastFullScanStartedTimestamp) &&
           T(a.lastFullScanCompletedTimestamp) == T(b.lastFullScanCompletedTimestamp) &&
           T(a.lastIncomingAttackTimestamp) == T(b.lastIncomingAttackTimestamp) &&
           T(a.lastOutgoingAttackTimestamp) == T(b.lastOutgoingAttackTimestamp) &&
           T(a.lastInfectionFoundTimestamp) == T(b.lastInfectionFoundTimestamp) &&
           a.nsxPolicyStatus == b.nsxPolicyStatus && a.netNSXPolicyStatus == b.netNSXPolicyStatus &&
           a.vmState == b.vmState && a.updates == b.updates;
}

} // namespace

// Brings the newer parts of source into target and records in the mask which fields changed. Times
// move forward only, apart from the reset of lastProtectionTimestamp. tenantId and vmState are
// copied without a bit, so a change in them alone leaves the mask as it was. The two policy
// statuses are not merged here; PullUpdates compares them itself.
void MergeProtectionInfo(const VmProtectionInfo& source, VmProtectionInfo& target, int32_t* mask,
                         bool allowReset)
{
    // Without a mask, target is itself a pending update: its own bits collect the changes, and the
    // bits source already carries are added. A pending kOsInfo merged with a source marked
    // kIncomingAttack ends up with both.
    if (!mask) {
        mask = &target.updates;
        *mask |= source.updates;
    }
    // A present but empty id counts as a value and replaces the old one, which is how a VM loses
    // its tenant.
    if (source.tenantId.has_value())
        target.tenantId.set(source.tenantId.get());
    if (!source.osInfo.empty() && !(source.osInfo == target.osInfo)) {
        target.osInfo = source.osInfo;
        *mask |= bits::kOsInfo;
    }
    if (source.vmState != 0)
        target.vmState = source.vmState;
    // With allowReset, a zero source time clears the target and sets the bit, even when the target
    // is already zero. Without it a zero means "not known": target 100 and source 0 keep 100,
    // while source 150 gives 150.
    if (T(target.lastProtectionTimestamp) < T(source.lastProtectionTimestamp) ||
        (allowReset && T(source.lastProtectionTimestamp) == 0)) {
        target.lastProtectionTimestamp = source.lastProtectionTimestamp;
        *mask |= bits::kLastProtection;
    }
    if (T(target.protectionStartedTimestamp) < T(source.protectionStartedTimestamp)) {
        target.protectionStartedTimestamp = source.protectionStartedTimestamp;
        *mask |= bits::kProtectionStarted;
        // A new start also announces the last protection time if there is one, although its value
        // may not have changed. With allowReset off, target last 50 and start 10 merged with
        // source last 50 and start 60 set both bits.
        if (T(target.lastProtectionTimestamp) != 0)
            *mask |= bits::kLastProtection;
    }
    if (T(target.protectionStoppedTimestamp) < T(source.protectionStoppedTimestamp)) {
        target.protectionStoppedTimestamp = source.protectionStoppedTimestamp;
        *mask |= bits::kProtectionStopped;
        if (T(target.lastProtectionTimestamp) != 0)
            *mask |= bits::kLastProtection;
        // A stop announces the start it belongs to as well, so the record goes out with the whole
        // period marked.
        if (T(target.protectionStartedTimestamp) != 0)
            *mask |= bits::kProtectionStarted;
    }
    // These times share one rule: a later source time replaces the target's and sets its bit; an
    // equal, older or zero one changes nothing.
    const struct
    {
        pyx::datetime_t VmProtectionInfo::*field;
        int32_t bit;
    } forward[] = {
        {&VmProtectionInfo::lastFullScanStartedTimestamp, bits::kFullScanStarted},
        {&VmProtectionInfo::lastFullScanCompletedTimestamp, bits::kFullScanCompleted},
        {&VmProtectionInfo::lastIncomingAttackTimestamp, bits::kIncomingAttack},
        {&VmProtectionInfo::lastOutgoingAttackTimestamp, bits::kOutgoingAttack},
        {&VmProtectionInfo::lastInfectionFoundTimestamp, bits::kInfectionFound},
    };
    for (const auto& f : forward)
        if (T(target.*f.field) < T(source.*f.field)) {
            target.*f.field = source.*f.field;
            *mask |= f.bit;
        }
}

// Prints the bytes in memory order, with no swapping inside the first three groups: bytes 01 02 03
// 04 start the text as "01020304-". The buffer holds 32 digits, 4 dashes and the closing zero, 37
// in all.
pyx::types::string8_t FormatSvmUuid(const unsigned char (&b)[16])
{
    char text[37];
    std::snprintf(text, sizeof(text),
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return pyx::types::string8_t(text);
}

template <class... Values> void VmProtectionInfoImpl::Trace(const Values&... values)
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                           "vzm::VmProtectionInfoImpl::", values...);
}

VmProtectionInfoImpl::VmProtectionInfoImpl(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

// Any failed step throws inside Guarded and becomes the returned code. m_tenants, m_events and
// m_pool are set before the timer is scheduled, because a timer run may start at once and uses
// them. Subscribing comes last for the same reason: an event can lead straight to a pull.
pyx::result_t VmProtectionInfoImpl::FinalConstruct()
{
    SetSubscriberLink();
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        pyx::IServiceLocator* locator = GetServiceLocator();
        pyx::objptr_t<pyx::IThreadPoolFactory> factory;
        const auto need = [&](pyx::iid_t iid, pyx::result_t found) {
            if (PYX_FAILED(found))
                throw pyx::GetInterfaceException(iid, kSource, __LINE__, found);
        };
        need(IVmTenantsInfo::IID, pyx::GetInterface(locator, m_tenants.Ref()));
        need(IVmProtectionInfoEvents::IID, pyx::GetInterface(locator, m_events.Ref()));
        need(pyx::IThreadPoolFactory::IID, pyx::GetInterface(locator, factory.Ref()));
        pyx::ThreadPoolSettings settings;
        settings.minThreads = 0;
        settings.maxThreads = 5;
        settings.maxQueuedRuns = 1024;
        Check(__LINE__, factory->CreatePool(&settings, nullptr, m_pool.Ref()));
        factory.reset();
        Check(__LINE__, pyx::GetInterface(locator, m_timer.Ref()));
        Check(__LINE__, m_timer->Schedule(&m_pushUpdatesRunnable, kPushPeriodMs));
        Check(__LINE__,
              m_timer->Schedule(&m_updateProtectionTimeRunnable, kProtectionTimePeriodMs));
        Check(__LINE__, SubscribeAll(locator));
        return pyx::sOK;
    });
}

void VmProtectionInfoImpl::FinalRelease()
{
    // No pull may run and no timer run may be left once the members go: the
    // pool's stop waits for a running pull, the timer's cancel for a run in
    // progress.
    if (m_pool)
        m_pool->Stop();
    // The timer is null if FinalConstruct stopped before it was obtained, just as the pool may be.
    if (m_timer) {
        std::lock_guard<std::mutex> lock(m_releaseLock);
        m_timer->Unschedule(&m_updateProtectionTimeRunnable);
    }
    if (m_timer)
        m_timer->Unschedule(&m_pushUpdatesRunnable);
}

pyx::objptr_t<IVmProtectionInfo> VmProtectionInfoImpl::Server()
{
    pyx::objptr_t<IVmProtectionInfo> server;
    Check(__LINE__, pyx::GetInterface(GetServiceLocator(), server.Ref()));
    return server;
}

// Finds the VM this code runs in through the inventory and returns its uuid, which tells the
// server whose list is pulled or pushed. Every failed step throws, so no exchange takes place
// without an identity.
pyx::types::string8_t VmProtectionInfoImpl::GetSvmUuid()
{
    pyx::IServiceLocator* locator = GetServiceLocator();
    pyx::objptr_t<inventory::IInventoryTools> tools;
    Check(__LINE__, pyx::GetInterface(locator, tools.Ref()));
    pyx::types::string8_t self;
    Check(__LINE__, tools->GetSelfMobId(self));
    pyx::objptr_t<inventory::IInventoryManager> manager;
    Check(__LINE__, pyx::GetInterface(locator, manager.Ref()));
    pyx::objptr_t<inventory::IInventory> inventory;
    Check(__LINE__, manager->GetInventoryView(inventory.Ref()));
    pyx::types::variant_t value;
    Check(__LINE__, inventory->GetData(self, kMobInfoPropId, value));
    using Holder = pyx::anydescrptr_holder_t<void>;
    // The variant must hold a descriptor and the descriptor must not be null before it is
    // dereferenced.
    if (!value.Is<Holder>() || !value.Get<Holder>())
        Fail(__LINE__, pyx::eNotFound);
    const auto* base = static_cast<const inventory::MobInfoBase*>(value.Get<Holder>().get());
    // The cast below is valid only for a virtual machine, so the type stored in the base part is
    // checked first.
    if (base->mobType.value() != inventory::mob_type::VirtualMachine)
        Fail(__LINE__, pyx::eNotFound);
    const auto* vm = static_cast<const inventory::mob_info::VirtualMachine*>(base);
    unsigned char bytes[16];
    static_assert(sizeof(vm->uuid) == sizeof(bytes), "a uuid is 16 bytes");
    std::memcpy(bytes, &vm->uuid, sizeof(bytes));
    return FormatSvmUuid(bytes);
}

// Returns null on failure instead of throwing: the view serves only to look up OS names, and
// GetVmOsInfo takes a null view as "no name".
pyx::objptr_t<inventory::IInventory> VmProtectionInfoImpl::InventoryView()
{
    pyx::objptr_t<inventory::IInventoryManager> manager;
    pyx::objptr_t<inventory::IInventory> inventory;
    if (PYX_FAILED(pyx::GetInterface(GetServiceLocator(), manager.Ref())) ||
        PYX_FAILED(manager->GetInventoryView(inventory.Ref())))
        inventory.reset();
    return inventory;
}

// Returns an empty name for a null view, a missing object, one that is not a virtual machine, or
// an exception. Callers treat empty as "unknown" and keep the name they have.
pyx::types::string8_t VmProtectionInfoImpl::GetVmOsInfo(inventory::IInventory* inventory,
                                                        const VmProtectionInfo& info)
{
    pyx::types::string8_t name;
    if (!inventory)
        return name;
    pyx::Guarded([&]() -> pyx::result_t {
        pyx::types::variant_t value;
        if (PYX_FAILED(inventory->GetData(info.id, kMobInfoPropId, value)))
            return pyx::sFalse;
        using Holder = pyx::anydescrptr_holder_t<void>;
        if (!value.Is<Holder>() || !value.Get<Holder>())
            return pyx::sFalse;
        const auto* base = static_cast<const inventory::MobInfoBase*>(value.Get<Holder>().get());
        if (base->mobType.value() == inventory::mob_type::VirtualMachine)
            name = static_cast<const inventory::mob_info::VirtualMachine*>(base)->guestOs.fullName;
        return pyx::sOK;
    });
    return name;
}

// A failed lookup is traced and gives an empty id. Callers store it as a present value, so the
// record then counts as having a tenant id.
pyx::string16_t VmProtectionInfoImpl::GetVmTenantId(const VmProtectionInfo& info)
{
    pyx::string16_t tenant;
    const pyx::result_t result = m_tenants->GetVmTenantId(info.id, tenant);
    if (PYX_FAILED(result)) {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                               "Failed to get tenant ID for VM ", info.id);
        return pyx::string16_t();
    }
    return tenant;
}

// Call this with neither map lock held: a listener may call back into this object or wait for
// another thread that needs the locks.
void VmProtectionInfoImpl::RaiseProtectionInfoChanged(const std::vector<std::string>& ids)
{
    for (const std::string& id : ids) {
        Trace("RaiseProtectionInfoChanged: id=", id, "->OnVmProtectionInfoChanged");
        m_events->OnVmProtectionInfoChanged(pyx::types::string8_t(id.c_str()));
    }
}

// The caller holds m_cacheLock. The flag covers the whole cache, so a flip affects every cached
// id; these are added to ids for the caller to announce after unlocking. An unchanged flag adds
// nothing.
void VmProtectionInfoImpl::ChangeOutdatedLocked(bool outdated, std::vector<std::string>& ids)
{
    if (m_outdated == outdated)
        return;
    m_outdated = outdated;
    for (const auto& entry : m_cache)
        ids.push_back(entry.first);
}

void VmProtectionInfoImpl::SetOutdated(bool outdated)
{
    std::vector<std::string> ids;
    {
        std::lock_guard<std::recursive_mutex> lock(m_cacheLock);
        ChangeOutdatedLocked(outdated, ids);
    }
    RaiseProtectionInfoChanged(ids);
}

// Pulls if one is due, none has succeeded yet, or the last good one is over 300 s old: 200 s means
// no pull, 301 s means a pull. The age is signed, so a clock set back gives a negative age, which
// is not stale. May wait and may throw.
void VmProtectionInfoImpl::PullIfStale()
{
    uint64_t last;
    {
        std::lock_guard<std::mutex> lock(m_lastPullLock);
        last = m_lastGoodPull;
    }
    if (m_pullDue || last == kNoPullYet || static_cast<int64_t>(Now() - last) > kStaleAfter)
        TryToPullUpdates();
}

// Runs at most one pull at a time and waits up to 5 s for it. m_pullTaskLock stays held during the
// wait, so a second caller queues behind it. Do not call this with m_updatesLock or m_cacheLock
// held: the pull runs on a pool thread, needs both, and would be stuck until the wait times out.
void VmProtectionInfoImpl::TryToPullUpdates()
{
    std::lock_guard<std::mutex> lock(m_pullTaskLock);
    Trace("TryToPullUpdates()");
    if (m_pullTask) {
        // A zero wait only asks whether the earlier pull is still running. If so, this returns
        // with m_pullDue untouched, and a requested pull still happens later.
        const pyx::result_t waited = m_pullTask->Wait(0);
        if (waited == pyx::eOperationTimeout) {
            Trace("TryToPullUpdates: Task already in progress, OK");
            return;
        }
        if (PYX_FAILED(waited))
            Fail(__LINE__, waited, u"Can't pull updates");
        m_pullTask.reset();
    }
    // Cleared before the submit, so a request that arrives while the pull runs sets the mark again
    // and is not lost.
    m_pullDue = false;
    Check(__LINE__, m_pool->Submit(&m_pullUpdatesRunnable, m_pullTask.Ref()));
    const pyx::result_t waited = m_pullTask->Wait(kPullWaitMs);
    // The task is kept in m_pullTask, and the next call finds it there and does not start a second
    // pull beside it.
    if (waited == pyx::eOperationTimeout) {
        Trace("TryToPullUpdates: Run in background, OK");
        return;
    }
    if (PYX_FAILED(waited))
        Fail(__LINE__, waited, u"Can't pull updates");
    m_pullTask.reset();
    Trace("TryToPullUpdates: OK");
}

// Asks for a pull without waiting, for use from inventory callbacks. The mark is set first, so
// each early return leaves the request recorded for a later PullIfStale.
void VmProtectionInfoImpl::StartPullInBackground()
{
    m_pullDue = true;
    std::unique_lock<std::mutex> lock(m_pullTaskLock, std::try_to_lock);
    // Someone is starting or waiting for a pull: the due mark makes the next
    // tick pull again.
    if (!lock.owns_lock())
        return;
    if (m_pullTask) {
        if (m_pullTask->Wait(0) == pyx::eOperationTimeout)
            return;
        // The earlier pull has ended, with success or not; its result is dropped to make room for
        // the new task.
        m_pullTask.reset();
    }
    m_pullDue = false;
    if (PYX_FAILED(m_pool->Submit(&m_pullUpdatesRunnable, m_pullTask.Ref())))
        m_pullDue = true;
}

// Runs in the pool. It fetches the list and reads the OS names without a lock, then merges under
// both locks, and raises events after releasing them. This keeps slow calls from blocking readers
// of the cache.
void VmProtectionInfoImpl::PullUpdates()
{
    Trace("PullUpdates()");
    const pyx::objptr_t<IVmProtectionInfo> server = Server();
    const pyx::types::string8_t svm = GetSvmUuid();
    VmProtectionInfoList received;
    const pyx::result_t got = server->GetVmProtectionInfoList(svm, received);
    if (PYX_FAILED(got)) {
        uint64_t last;
        {
            std::lock_guard<std::mutex> lock(m_lastPullLock);
            last = m_lastGoodPull;
        }
        // One failed pull does not make the data outdated. With the last good pull 14 minutes ago
        // the flag stays as it is; at 15 minutes, or with no good pull at all, it is set. Guarded
        // keeps an exception from a listener from replacing the pull's own error below.
        if (last == kNoPullYet || static_cast<int64_t>(Now() - last) >= kOutdatedAfter)
            pyx::Guarded([&]() -> pyx::result_t {
                SetOutdated(true);
                return pyx::sOK;
            });
        Fail(__LINE__, got, u"Can't get VmProtectionInfoList");
    }

    std::vector<VmProtectionInfo> osChanges;
    // One view for the whole list: the names are read from one inventory.
    const pyx::objptr_t<inventory::IInventory> view = InventoryView();
    for (VmProtectionInfo& info : received) {
        const pyx::types::string8_t name = GetVmOsInfo(view.get(), info);
        // The inventory's name wins over the server's. The record takes it for the cache, and a
        // copy marked kOsInfo is queued so that the next push corrects the server.
        if (!name.empty() && !(name == info.osInfo)) {
            info.osInfo = name;
            osChanges.push_back(info);
            osChanges.back().updates |= bits::kOsInfo;
        }
    }

    std::vector<std::string> changed;
    std::vector<std::string> outdatedIds;
    {
        std::lock_guard<std::recursive_mutex> updatesLock(m_updatesLock);
        for (const VmProtectionInfo& change : osChanges) {
            auto inserted = m_updates.emplace(Key(change.id), change);
            // A pending update for this VM may hold newer local data than the server's record, so
            // only the name and its bit are put into it.
            if (!inserted.second) {
                inserted.first->second.osInfo = change.osInfo;
                inserted.first->second.updates |= bits::kOsInfo;
            }
        }
        // A set of the received ids lets the loop below test each cached id without searching the
        // list again.
        std::unordered_set<std::string> index;
        index.reserve(received.size());
        for (const VmProtectionInfo& info : received)
            index.insert(Key(info.id));

        std::lock_guard<std::recursive_mutex> cacheLock(m_cacheLock);
        for (auto it = m_cache.begin(); it != m_cache.end();) {
            // A cached VM the server did not list is dropped unless an update for it is pending: a
            // VM added locally is unknown to the server until its first push.
            if (index.count(it->first) == 0 && m_updates.count(it->first) == 0) {
                Trace("PullUpdates: iter->id=", it->first, " deleted");
                changed.push_back(it->first);
                it = m_cache.erase(it);
            } else {
                ++it;
            }
        }
        for (const VmProtectionInfo& info : received) {
            const std::string key = Key(info.id);
            auto cached = m_cache.find(key);
            if (cached == m_cache.end()) {
                m_cache.emplace(key, info);
                Trace("PullUpdates: info.id=", key, " updated (or added)");
                changed.push_back(key);
                continue;
            }
            VmProtectionInfo& target = cached->second;
            // A separate mask keeps the server's changes out of target.updates; here it only
            // decides whether listeners are told.
            int32_t mask = 0;
            auto pending = m_updates.find(key);
            // A local protection time that waits to be pushed is not
            // overwritten by the server's older one.
            if (pending != m_updates.end() && (pending->second.updates & bits::kLastProtection) &&
                T(target.lastProtectionTimestamp) != 0 &&
                T(target.lastProtectionTimestamp) != T(info.lastProtectionTimestamp)) {
                // Giving the copy the target's own time makes the merge find nothing newer in that
                // field, while all the others are still merged.
                VmProtectionInfo source = info;
                source.lastProtectionTimestamp = target.lastProtectionTimestamp;
                MergeProtectionInfo(source, target, &mask, false);
            } else {
                MergeProtectionInfo(info, target, &mask, false);
            }
            // A status has no time to order it, so the server's value replaces the cached one
            // whenever they differ.
            if (info.nsxPolicyStatus != target.nsxPolicyStatus) {
                target.nsxPolicyStatus = info.nsxPolicyStatus;
                mask |= bits::kNsxPolicyStatus;
            }
            if (info.netNSXPolicyStatus != target.netNSXPolicyStatus) {
                target.netNSXPolicyStatus = info.netNSXPolicyStatus;
                mask |= bits::kNetNsxPolicyStatus;
            }
            if (mask != 0) {
                Trace("PullUpdates: info.id=", key, " updated (or added)");
                changed.push_back(key);
            }
        }
        // Cleared under the same lock as the merge, so no reader sees fresh records still flagged
        // outdated.
        ChangeOutdatedLocked(false, outdatedIds);
    }
    {
        std::lock_guard<std::mutex> lock(m_lastPullLock);
        // Set before the events go out: a listener that reads a record back passes through
        // PullIfStale, which would otherwise find the old time and ask for another pull.
        m_lastGoodPull = Now();
    }
    RaiseProtectionInfoChanged(outdatedIds);
    RaiseProtectionInfoChanged(changed);
    Trace("PullUpdates: OK");
}

// Sends a snapshot of the pending updates, with no lock held during the call. If the call fails,
// the exception leaves m_updates as it was and the next push sends everything again.
void VmProtectionInfoImpl::PushUpdates()
{
    Trace("PushUpdates()");
    VmProtectionInfoList pushed;
    {
        std::lock_guard<std::recursive_mutex> lock(m_updatesLock);
        for (const auto& entry : m_updates)
            pushed.push_back(entry.second);
    }
    if (pushed.empty()) {
        Trace("PushUpdates: List of updates is empty, return OK");
        return;
    }
    const pyx::objptr_t<IVmProtectionInfo> server = Server();
    Check(__LINE__, server->SetVmProtectionInfoList(GetSvmUuid(), pushed));
    std::vector<std::string> ids;
    {
        std::lock_guard<std::recursive_mutex> lock(m_updatesLock);
        for (const VmProtectionInfo& info : pushed) {
            const std::string key = Key(info.id);
            auto pending = m_updates.find(key);
            // An update is removed only if it is still what was sent. If its time went from 100 to
            // 400 during the call, the records differ and it stays for the next push.
            if (pending != m_updates.end() && SameRecord(pending->second, info)) {
                Trace("PushUpdates: info.id=", key, " erase from store updates");
                m_updates.erase(pending);
            }
            // Listeners hear of every record that was sent, including those that stay pending.
            ids.push_back(key);
        }
    }
    RaiseProtectionInfoChanged(ids);
    Trace("PushUpdates: OK");
}

// Pushing first gives the server the local changes before its list is read back. An exception from
// the push skips the pull.
void VmProtectionInfoImpl::PushThenPull()
{
    PushUpdates();
    PullIfStale();
}

// Moves the last protection time of each protected VM to now and queues it for the push. Both
// locks are held throughout, so the cache and the pending updates get the same time together.
void VmProtectionInfoImpl::UpdateProtectionTime()
{
    Trace("UpdateProtectionTime()");
    const uint64_t now = Now();
    std::lock_guard<std::recursive_mutex> updatesLock(m_updatesLock);
    std::lock_guard<std::recursive_mutex> cacheLock(m_cacheLock);
    for (auto& entry : m_cache) {
        VmProtectionInfo& cached = entry.second;
        // 2 is the state OnProtectionStateChanged stores for a protected VM; others keep the time
        // at which protection was last seen.
        if (cached.vmState != 2)
            continue;
        cached.lastProtectionTimestamp = pyx::datetime_t(now);
        VmProtectionInfo copy = cached;
        // The tenant is looked up only while none is stored, and goes into the cache too, so later
        // runs skip the lookup.
        if (!copy.tenantId.has_value()) {
            copy.tenantId.set(GetVmTenantId(copy));
            cached.tenantId = copy.tenantId;
        }
        copy.updates = bits::kLastProtection | bits::kProtectionStarted;
        auto inserted = m_updates.emplace(entry.first, copy);
        // An update already waiting keeps its other fields and bits, and gains just the new time
        // and these two bits.
        if (!inserted.second) {
            VmProtectionInfo& pending = inserted.first->second;
            pending.updates |= bits::kLastProtection | bits::kProtectionStarted;
            // The time that the bits announce, never an older one.
            if (T(pending.lastProtectionTimestamp) < now)
                pending.lastProtectionTimestamp = pyx::datetime_t(now);
        }
    }
}

// Appends to the list without clearing it first. The outdated flag is kept once for the whole
// cache and is written into each returned copy.
pyx::result_t VmProtectionInfoImpl::GetVmProtectionInfoList(VmProtectionInfoList& list)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        Trace("GetVmProtectionInfoList()");
        // The pull has its own Guarded, so its failure is traced and the cached records are still
        // returned. It comes before the cache lock because the pull needs that lock on another
        // thread.
        pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
            PullIfStale();
            return pyx::sOK;
        });
        size_t appended = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(m_cacheLock);
            for (const auto& entry : m_cache) {
                list.push_back(entry.second);
                list.back().isOutdated = m_outdated;
                ++appended;
            }
        }
        Trace("GetVmProtectionInfoList: list.size()=", appended);
        return pyx::sOK;
    });
}

pyx::result_t VmProtectionInfoImpl::GetVmProtectionInfo(const pyx::types::string8_t& mobId,
                                                        VmProtectionInfo& info)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        Trace("GetVmProtectionInfo(vm=", mobId, ")");
        pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
            PullIfStale();
            return pyx::sOK;
        });
        std::lock_guard<std::recursive_mutex> lock(m_cacheLock);
        auto found = m_cache.find(Key(mobId));
        if (found == m_cache.end()) {
            Trace("GetVmProtectionInfo: vm=", mobId, " is not found");
            return pyx::eNotFound;
        }
        info = found->second;
        info.isOutdated = m_outdated;
        Trace("GetVmProtectionInfo: vm=", mobId, " OK");
        return pyx::sOK;
    });
}

// Stores a local record and works out what the server must be told. The caller's updates bits are
// ignored: the difference from the cached record decides. The OS name and tenant are looked up
// before any lock is taken. No event is raised here; listeners are told after the push.
pyx::result_t VmProtectionInfoImpl::SetVmProtectionInfo(const VmProtectionInfo& info)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        Trace("SetVmProtectionInfo(info.id=", info.id, ")");
        VmProtectionInfo local = info;
        local.updates = 0;
        if (local.osInfo.empty())
            local.osInfo = GetVmOsInfo(InventoryView().get(), local);
        // The stored tenant comes from m_tenants, whatever id the caller's record carried.
        local.tenantId.set(GetVmTenantId(local));
        const std::string key = Key(local.id);
        {
            std::lock_guard<std::recursive_mutex> lock(m_cacheLock);
            auto inserted = m_cache.emplace(key, local);
            if (inserted.second) {
                // A VM seen for the first time is queued whole under the single bit kNew, with no
                // comparison of fields.
                local.updates = bits::kNew;
                inserted.first->second.updates = 0;
            } else {
                // The result bits go into local.updates, not into the cached record. Resets are
                // allowed, so a local record with a zero last protection time clears the cached
                // one.
                MergeProtectionInfo(local, inserted.first->second, &local.updates, true);
            }
        }
        // Taken after m_cacheLock has been released. Holding both here would reverse the order
        // used by PullUpdates and UpdateProtectionTime and could deadlock.
        std::lock_guard<std::recursive_mutex> lock(m_updatesLock);
        if (local.updates != 0) {
            auto inserted = m_updates.emplace(key, local);
            // Merging with a null mask adds the new bits to those already waiting, so one push
            // carries both changes.
            if (!inserted.second)
                MergeProtectionInfo(local, inserted.first->second, nullptr, true);
        } else {
            auto pending = m_updates.find(key);
            // With no bits there is nothing to queue, but an update already waiting must still go
            // out with the current tenant.
            if (pending != m_updates.end())
                pending->second.tenantId = local.tenantId;
        }
        return pyx::sOK;
    });
}

pyx::result_t VmProtectionInfoImpl::ForcePullUpdates()
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        Trace("ForcePullUpdates()");
        // Forced with a mark of its own: the time of the last good pull
        // stays, so that the 15-minute rule still sees it.
        m_pullDue = true;
        // If a pull is already running, the mark stays set and a later PullIfStale starts another.
        // Unlike in the read methods, a failure here reaches the caller.
        PullIfStale();
        return pyx::sOK;
    });
}

pyx::result_t VmProtectionInfoImpl::ForcePushUpdates()
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        Trace("ForcePushUpdates()");
        PushUpdates();
        return pyx::sOK;
    });
}

// Only requests a pull, so the inventory's thread does not wait for the server. Errors are traced
// and not returned to the sender.
pyx::result_t VmProtectionInfoImpl::OnInventoryChanged(inventory::IInventory*)
{
    pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        StartPullInBackground();
        return pyx::sOK;
    });
    return pyx::sOK;
}

pyx::result_t
VmProtectionInfoImpl::OnInventoryUpdated(inventory::IInventory*,
                                         const pyx::types::vector_t<pyx::types::string8_t>& added,
                                         const pyx::types::vector_t<pyx::types::string8_t>& removed,
                                         const pyx::types::vector_t<pyx::types::string8_t>& changed)
{
    // An update with no ids in it changes nothing, so it does not cost a pull.
    if (added.empty() && removed.empty() && changed.empty())
        return pyx::sOK;
    pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        StartPullInBackground();
        return pyx::sOK;
    });
    return pyx::sOK;
}

pyx::result_t VmProtectionInfoImpl::OnValidityChanged(inventory::IInventory*, inventory::validity_t,
                                                      inventory::validity_t)
{
    return pyx::sOK;
}

pyx::result_t VmProtectionInfoImpl::OnProtectionStateChanged(const pyx::types::string8_t& mobId,
                                                             bool isVmProtected)
{
    pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        Trace("OnProtectionStateChanged(mobId=", mobId, ", isVmProtected=", isVmProtected ? 1 : 0,
              ")");
        VmProtectionInfo record;
        // Starts from the cached record so that its other times survive. A VM that is not cached
        // yet gets an empty record with just its id.
        if (PYX_FAILED(GetVmProtectionInfo(mobId, record))) {
            record = VmProtectionInfo();
            record.id = mobId;
        }
        const pyx::datetime_t now(Now());
        if (isVmProtected) {
            const bool inPeriod = T(record.protectionStartedTimestamp) != 0 &&
                                  T(record.protectionStoppedTimestamp) == 0;
            if (!inPeriod) {
                record.protectionStartedTimestamp = now;
                record.protectionStoppedTimestamp = pyx::datetime_t(0);
            }
            record.lastProtectionTimestamp = now;
            record.vmState = 2;
        } else {
            // Only the step from protected to unprotected sets the stop time. A stop at 500 stores
            // 500 and state 1; a repeated event at 600 finds state 1 and leaves 500.
            if (record.vmState == 2)
                record.protectionStoppedTimestamp = now;
            record.vmState = 1;
        }
        SetVmProtectionInfo(record);
        return pyx::sOK;
    });
    return pyx::sOK;
}

pyx::result_t VmProtectionInfoImpl::OnTenantIdChanged(const pyx::types::string8_t& mobId,
                                                      bool isEnabled,
                                                      const pyx::string16_t& newTenantId)
{
    pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        Trace("OnTenantIdChanged(mobId=", mobId, ", isEnabled=", isEnabled ? 1 : 0,
              ", newTenantId=", newTenantId, ")");
        VmProtectionInfo record;
        // An unknown VM is skipped: its tenant is looked up when its record is first stored.
        if (PYX_FAILED(GetVmProtectionInfo(mobId, record)))
            return pyx::sOK;
        const bool hadOld = record.tenantId.has_value();
        const pyx::string16_t old = hadOld ? record.tenantId.get() : pyx::string16_t();
        // A disabled tenant and an empty id both count as "no tenant", so switching between them
        // is not a change.
        const pyx::string16_t next =
            isEnabled && !newTenantId.empty() ? newTenantId : pyx::string16_t();
        record.tenantId.set(next);
        // This comparison only decides whether to store. SetVmProtectionInfo then asks m_tenants
        // for the id again. A record that had no id is stored even if the new one is empty, which
        // marks the tenant as known.
        if (!hadOld || !(old == next))
            SetVmProtectionInfo(record);
        return pyx::sOK;
    });
    return pyx::sOK;
}

} // namespace vzm
