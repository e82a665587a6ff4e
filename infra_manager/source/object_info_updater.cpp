#include "object_info_updater.h"

#include "property_readers.h"

#include <pyx/results_text.h>
#include <pyx/trace.h>
#include <win32/thread.h>

#include <cstdio>
#include <set>

namespace vzm {
namespace vcenter {

namespace {

namespace mob = mob_info;
using string8 = pyx::types::string8_t;
using Record = IVcObjectInfoUpdaterTransaction::Record;
using vcenter_facade_detail::HoldsObjectRecord;
using vcenter_facade_detail::kObjectDataPropId;

constexpr pyx::result_t kWrongState = static_cast<pyx::result_t>(0x80010101u);
template <class T> constexpr pyx::types::serid_t TypeId = pyx::SerObjId_Unqualified<T>::eIID;

const inventory::MobInfoBase& RecordBase(const Record& record)
{
    return *static_cast<const inventory::MobInfoBase*>(record.get());
}
uint32_t KindOf(const Record& record)
{
    return RecordBase(record).mobType.value();
}

// The parent the hierarchy walk follows: a virtual machine's resource pool.
string8 ParentIdOf(const Record& record)
{
    switch (record.type_id()) {
    case TypeId<mob::Folder>:
        return static_cast<const mob::Folder*>(record.get())->parent;
    case TypeId<mob::DataCenter>:
        return static_cast<const mob::DataCenter*>(record.get())->parent;
    case TypeId<mob::Host>:
        return static_cast<const mob::Host*>(record.get())->parent;
    case TypeId<mob::ComputeResource>:
        return static_cast<const mob::ComputeResource*>(record.get())->parent;
    case TypeId<mob::ResourcePool>:
        return static_cast<const mob::ResourcePool*>(record.get())->parent;
    case TypeId<mob::VApp>:
        return static_cast<const mob::VApp*>(record.get())->parent;
    case TypeId<mob::VirtualMachine>:
        return static_cast<const mob::VirtualMachine*>(record.get())->parentResourcePool;
    default:
        return string8();
    }
}

bool IsRootPool(const Record& record)
{
    return record.type_id() == TypeId<mob::ResourcePool> &&
           static_cast<const mob::ResourcePool*>(record.get())->isRoot;
}

void MarkSecurityVm(Record& record)
{
    if (record.type_id() != TypeId<mob::VirtualMachine>)
        return;
    auto* vm = static_cast<mob::VirtualMachine*>(record.get());
    vm->isSVM = vcenter_facade_detail::IsSvm(nullptr, *vm);
}

std::string Elapsed(std::chrono::steady_clock::duration elapsed)
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    char text[64];
    const long long seconds = us / 1000000;
    const long long fraction = us % 1000000;
    std::snprintf(text, sizeof(text), "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    std::string result = text;
    if (fraction != 0) {
        std::snprintf(text, sizeof(text), ".%06lld", fraction);
        result += text;
    }
    return result;
}

} // namespace

bool MobIdLess::operator()(const string8& a, const string8& b) const noexcept
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const signed char x = static_cast<signed char>(a[i]);
        const signed char y = static_cast<signed char>(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

template <class... Parts>
void ObjectInfoUpdaterTransaction::Trace(uint32_t level, const Parts&... parts) const
{
    char thread[16];
    std::snprintf(thread, sizeof(thread), "%x", win32::GetCurrentThreadId());
    pyx::detail::TraceLine(GetTracer(), level, "0.", thread, " [infra_manager] ", parts...);
}

ObjectInfoUpdaterTransaction::ObjectInfoUpdaterTransaction(pyx::IServiceLocator* locator)
    : ObjectRootEx(locator), m_startTime(std::chrono::steady_clock::now())
{
    Trace(900, "inventory update transaction started.");
}

ObjectInfoUpdaterTransaction::~ObjectInfoUpdaterTransaction()
{
    Trace(900, "inventory update transaction finished: ",
          Elapsed(std::chrono::steady_clock::now() - m_startTime));
}

pyx::result_t ObjectInfoUpdaterTransaction::Init()
{
    const pyx::result_t result =
        GetServiceLocator()->GetInterface(inventory::IInventoryManager::IID, 0, m_manager.Ref());
    if (PYX_FAILED(result))
        Trace(300, "GetInterface() of IInventoryManager error: ", pyx::GetResultCodeName(result));
    return result;
}

void ObjectInfoUpdaterTransaction::ClearPending()
{
    m_resolvedParents.clear();
    m_added.clear();
    m_modified.clear();
    m_moved.clear();
    m_removed.clear();
    m_rootId.clear();
    m_root.reset();
}

pyx::result_t ObjectInfoUpdaterTransaction::BuildNew(const string8& rootId, Records& objects)
{
    if (m_mode == Mode::Update || m_updater) {
        Trace(300, "Can't reload inventory in update transaction.");
        return kWrongState;
    }
    // The root's record comes first and must be the root; every record must
    // be one of the vCenter classes, whose fields the walk reads.
    if (objects.empty() || !HoldsObjectRecord(objects[0].second) ||
        !(RecordBase(objects[0].second).mobId == rootId)) {
        Trace(300, "BuildNew(): the first record must be the root's, root: ", rootId);
        return pyx::eInvalidArgument;
    }
    for (const auto& element : objects) {
        if (!HoldsObjectRecord(element.second)) {
            Trace(300, "BuildNew(): a record is not a vCenter object: ", element.first);
            return pyx::eInvalidArgument;
        }
    }
    m_builder.reset();
    ClearPending();
    m_mode = Mode::Idle;
    Trace(800, "root: ", rootId, ", count: ", static_cast<unsigned long>(objects.size()));
    m_rootId = rootId;
    m_root = objects[0].second;
    const pyx::result_t started = StartBuilder();
    if (PYX_FAILED(started)) {
        ClearPending();
        return started;
    }
    m_mode = Mode::Build;
    for (std::size_t i = 1; i < objects.size(); ++i) {
        Record& record = objects[i].second;
        MarkSecurityVm(record);
        PendingObject& entry = m_added[RecordBase(record).mobId];
        entry.parent.clear();
        entry.data = record;
        record.reset();
    }
    return pyx::sOK;
}

pyx::result_t ObjectInfoUpdaterTransaction::StartBuilder()
{
    pyx::result_t result = m_manager->BuildNewInventory(m_builder.Ref());
    if (PYX_FAILED(result)) {
        Trace(300,
              "BuildNewInventory() of IInventoryManager error: ", pyx::GetResultCodeName(result));
        return result;
    }
    result = m_builder->AddMobId(m_rootId);
    if (PYX_FAILED(result)) {
        Trace(300, "Can't add root node to inventory. Error: ", pyx::GetResultCodeName(result));
        return result;
    }
    result =
        vcenter_facade_detail::SetObjectData(m_rootId, kObjectDataPropId, m_builder.get(), m_root);
    if (PYX_FAILED(result)) {
        Trace(300,
              "Can't set data for root node to inventory. Error: ", pyx::GetResultCodeName(result));
        return result;
    }
    result = m_builder->SetRoot(m_rootId);
    if (PYX_FAILED(result)) {
        Trace(300, "Can't set root of inventory. Error: ", pyx::GetResultCodeName(result));
        return result;
    }
    m_resolvedParents[m_rootId] = m_rootId;
    return pyx::sOK;
}

pyx::objptr_t<inventory::IInventory> ObjectInfoUpdaterTransaction::CurrentInventory()
{
    pyx::objptr_t<inventory::IInventory> inventory;
    if (m_builder)
        m_builder->GetInventory(inventory.Ref());
    else if (m_updater)
        m_updater->GetInventory(inventory.Ref());
    else if (m_manager)
        m_manager->GetInventoryView(inventory.Ref());
    return inventory;
}

pyx::result_t ObjectInfoUpdaterTransaction::GetObjectInfo(const string8& mobId, Record& info)
{
    const pyx::objptr_t<inventory::IInventory> inventory = CurrentInventory();
    if (!inventory)
        return pyx::eUnspecifiedError;
    return pyx::Guarded(GetTracer(), "0. [infra_manager] GetObjectInfo: ", [&] {
        Record read;
        const pyx::result_t result =
            vcenter_facade_detail::GetObjectData(inventory.get(), mobId, kObjectDataPropId, read);
        if (PYX_SUCCEEDED(result))
            info = read;
        return result;
    });
}

pyx::result_t ObjectInfoUpdaterTransaction::BeginUpdate()
{
    if (m_mode == Mode::Build || m_builder) {
        Trace(300, "Can't update inventory in build transaction.");
        return kWrongState;
    }
    if (m_updater)
        return pyx::sOK;
    const pyx::result_t result = m_manager->CreateInventoryUpdater(m_updater.Ref());
    if (PYX_FAILED(result)) {
        Trace(300, "Getting inventory updater failed: ", pyx::GetResultCodeName(result));
        return result;
    }
    m_mode = Mode::Update;
    return pyx::sOK;
}

pyx::result_t ObjectInfoUpdaterTransaction::AddObject(const string8&, Record& info)
{
    if (!HoldsObjectRecord(info))
        return pyx::eInvalidArgument;
    const pyx::result_t begun = BeginUpdate();
    if (PYX_FAILED(begun))
        return begun;
    return pyx::Guarded(GetTracer(), "0. [infra_manager] AddObject: ", [&] {
        MarkSecurityVm(info);
        PendingObject& entry = m_added[RecordBase(info).mobId];
        entry.parent.clear();
        entry.data = info;
        return pyx::sOK;
    });
}

pyx::result_t ObjectInfoUpdaterTransaction::ModifyObject(const string8&, const Record& oldInfo,
                                                         Record& newInfo)
{
    if (!HoldsObjectRecord(oldInfo) || !HoldsObjectRecord(newInfo))
        return pyx::eInvalidArgument;
    const pyx::result_t begun = BeginUpdate();
    if (PYX_FAILED(begun))
        return begun;
    return pyx::Guarded(GetTracer(), "0. [infra_manager] ModifyObject: ", [&] {
        // Computed as for an added record, whatever the caller's copy says.
        MarkSecurityVm(newInfo);
        const string8& id = RecordBase(newInfo).mobId;
        PendingObject& entry = m_modified[id];
        entry.parent.clear();
        entry.data = newInfo;
        if (!(ParentIdOf(oldInfo) == ParentIdOf(newInfo)))
            m_moved.insert(id);
        return pyx::sOK;
    });
}

pyx::result_t ObjectInfoUpdaterTransaction::RemoveObject(const string8& mobId)
{
    const pyx::result_t begun = BeginUpdate();
    if (PYX_FAILED(begun))
        return begun;
    return pyx::Guarded(GetTracer(), "0. [infra_manager] RemoveObject: ", [&] {
        m_removed.push_back(mobId);
        return pyx::sOK;
    });
}

pyx::result_t ObjectInfoUpdaterTransaction::Commit()
{
    pyx::result_t result = pyx::sOK;
    result = pyx::Guarded(GetTracer(), "0. [infra_manager] Commit: ", [&] {
        if (m_mode == Mode::Update) {
            // A retry after a failed commit works on a fresh updater.
            if (!m_updater) {
                const pyx::result_t created = m_manager->CreateInventoryUpdater(m_updater.Ref());
                if (PYX_FAILED(created))
                    return created;
            }
            return CommitUpdates();
        }
        if (m_mode == Mode::Build) {
            if (!m_builder) {
                const pyx::result_t started = StartBuilder();
                if (PYX_FAILED(started))
                    return started;
            }
            return CommitNewInventory();
        }
        return pyx::sOK;
    });
    Trace(900, "Commit result: ", pyx::GetResultCodeName(result));
    m_updater.reset();
    m_builder.reset();
    m_resolvedParents.clear();
    if (PYX_SUCCEEDED(result)) {
        ClearPending();
        m_mode = Mode::Idle;
    }
    return result;
}

pyx::result_t ObjectInfoUpdaterTransaction::CommitNewInventory()
{
    Trace(800, "Commit new inventory.");
    for (auto& entry : m_added)
        ResolveParent(entry.first, entry.second, m_added);
    const pyx::result_t inserted = InsertAll(m_added, m_builder.get(), true);
    if (PYX_FAILED(inserted))
        return inserted;
    return m_builder->Commit();
}

pyx::result_t ObjectInfoUpdaterTransaction::CommitUpdates()
{
    Trace(900, "Commit inventory updates.");
    for (auto& entry : m_added)
        ResolveParent(entry.first, entry.second, m_added);
    pyx::result_t result = InsertAll(m_added, m_updater.get(), true);
    if (PYX_FAILED(result))
        return result;
    for (auto& entry : m_modified)
        ResolveParent(entry.first, entry.second, m_modified);
    result = InsertAll(m_modified, m_updater.get(), false);
    if (PYX_FAILED(result))
        return result;
    for (const string8& id : m_removed) {
        result = m_updater->DelMobId(id);
        if (PYX_FAILED(result))
            return result;
    }
    return m_updater->Commit();
}

// Writes every entry once its parent, when that is waiting in the same map,
// has been written. A pass that writes nothing leaves only entries whose
// parents wait on each other: they are written without a parent. The map is
// left as it is, for a retry after a failure.
template <class Target>
pyx::result_t ObjectInfoUpdaterTransaction::InsertAll(PendingMap& pending, Target* target, bool add)
{
    std::set<string8, MobIdLess> done;
    auto write = [&](const string8& id, const PendingObject& entry,
                     const string8& parent) -> pyx::result_t {
        pyx::result_t result = pyx::sOK;
        if (add)
            result = target->AddMobId(id);
        if (PYX_SUCCEEDED(result))
            result =
                vcenter_facade_detail::SetObjectData(id, kObjectDataPropId, target, entry.data);
        if (PYX_SUCCEEDED(result) && (add ? !parent.empty() : m_moved.count(id) != 0))
            result = target->SetParent(id, parent);
        done.insert(id);
        return result;
    };
    while (done.size() < pending.size()) {
        std::size_t written = 0;
        for (const auto& entry : pending) {
            if (done.count(entry.first))
                continue;
            const string8& parent = entry.second.parent;
            if (!parent.empty() && pending.count(parent) && !done.count(parent))
                continue;
            const pyx::result_t result = write(entry.first, entry.second, parent);
            if (PYX_FAILED(result))
                return result;
            ++written;
        }
        if (written != 0)
            continue;
        for (const auto& entry : pending) {
            if (done.count(entry.first))
                continue;
            Trace(300, "The parents of '", entry.first, "' wait on each other (parent '",
                  entry.second.parent, "'); it is added without a parent.");
            const pyx::result_t result = write(entry.first, entry.second, string8());
            if (PYX_FAILED(result))
                return result;
        }
    }
    return pyx::sOK;
}

bool ObjectInfoUpdaterTransaction::LookupObject(const string8& id, const PendingMap& pending,
                                                Record& found)
{
    const auto waiting = pending.find(id);
    if (waiting != pending.end()) {
        found = waiting->second.data;
        return true;
    }
    const pyx::objptr_t<inventory::IInventory> inventory = CurrentInventory();
    if (!inventory)
        return false;
    Record read;
    if (PYX_FAILED(
            vcenter_facade_detail::GetObjectData(inventory.get(), id, kObjectDataPropId, read)) ||
        !HoldsObjectRecord(read))
        return false;
    found = read;
    return true;
}

void ObjectInfoUpdaterTransaction::ResolveParent(const string8& id, PendingObject& entry,
                                                 const PendingMap& pending)
{
    const Record& x = entry.data;
    string8 cur = id;
    string8 p = ParentIdOf(x);
    const string8 p0 = p;
    uint32_t kind = KindOf(x);
    std::map<string8, string8, MobIdLess> walk;
    Trace(1000, "fix: \"", RecordBase(x).name, "\" [", cur, "] parent[", p, "]");

    if (IsRootPool(x)) {
        m_resolvedParents[cur] = p;
        return;
    }
    if (kind == inventory::mob_type::Host) {
        Trace(1000, "end: is host. remap [", cur, "--> ]");
        return;
    }

    bool apply = false;
    std::set<string8, MobIdLess> visited{cur};
    for (;;) {
        if (p.empty()) {
            walk[p] = string8();
            break;
        }
        if (!visited.insert(p).second) {
            Trace(300, "The parent chain of '", id, "' returns to '", p,
                  "'; it is added without a parent.");
            break;
        }
        Record y;
        const bool known = LookupObject(p, pending, y);
        // The host-folder rule comes before a parent resolved earlier, so
        // that the result does not depend on the order of the ids.
        if (known && kind == inventory::mob_type::Folder &&
            KindOf(y) == inventory::mob_type::DataCenter) {
            const bool hostFolder = static_cast<const mob::DataCenter*>(y.get())->hostFolder == cur;
            if (hostFolder)
                walk[cur] = p;
            walk[p] = string8();
            apply = hostFolder;
            break;
        }
        const auto resolved = m_resolvedParents.find(p);
        if (resolved != m_resolvedParents.end()) {
            apply = !resolved->second.empty();
            break;
        }
        if (!known) {
            walk[p] = string8();
            break;
        }
        if (KindOf(y) == inventory::mob_type::VirtualInfrastructure) {
            walk[p] = p;
            apply = true;
            break;
        }
        if (IsRootPool(y)) {
            walk[p] = ParentIdOf(y);
            apply = true;
            break;
        }
        walk[p] = p;
        cur = RecordBase(y).mobId;
        kind = KindOf(y);
        p = ParentIdOf(y);
    }
    for (const auto& step : walk)
        m_resolvedParents[step.first] = apply ? step.second : string8();
    entry.parent = m_resolvedParents[p0];
    Trace(1000, "final: ", p0, "-->", entry.parent);
}

pyx::result_t ObjectInfoUpdater::CreateTransaction(IVcObjectInfoUpdaterTransaction** transaction)
{
    if (!transaction)
        return kWrongState;
    using Transaction = pyx::Object<ObjectInfoUpdaterTransaction, pyx::LocatorObjectFactory>;
    Transaction* created = nullptr;
    pyx::result_t result = Transaction::CreateObject(GetServiceLocator(), &created);
    if (PYX_SUCCEEDED(result)) {
        result = created->Init();
        if (PYX_SUCCEEDED(result))
            result = created->QueryInterface(IVcObjectInfoUpdaterTransaction::IID,
                                             reinterpret_cast<void**>(transaction));
        created->Release();
    }
    if (PYX_FAILED(result)) {
        char thread[16];
        std::snprintf(thread, sizeof(thread), "%x", win32::GetCurrentThreadId());
        pyx::detail::TraceLine(GetTracer(), 300, "0.", thread, " [infra_manager] ",
                               "failed CreateInstance() of ObjectInfoUpdaterTransaction: ",
                               pyx::GetResultCodeName(result));
        return pyx::eUnspecifiedError;
    }
    return pyx::sOK;
}

} // namespace vcenter
} // namespace vzm
