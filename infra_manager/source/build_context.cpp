#include "build_context.h"

#include <pyx/exceptions.h>
#include <pyx/trace.h>

#include <cstring>
#include <exception>
#include <string>
#include <unordered_set>

namespace vzm {
namespace vcenter_facade_detail {

namespace {

namespace mob = vcenter::mob_info;
using string8 = pyx::types::string8_t;

const char* StateWord(Context::State state) noexcept
{
    switch (state) {
    case Context::Steady:
        return "steady";
    case Context::Added:
        return "added";
    case Context::Modified:
        return "modified";
    case Context::Deleted:
        return "deleted";
    case Context::Ignored:
        return "ignored";
    }
    return "";
}

std::shared_ptr<inventory::MobInfoBase> Convert(const INodeConverter& converter, uint32_t kind,
                                                const InfoHolder& data)
{
    switch (kind) {
    case inventory::mob_type::VirtualInfrastructure:
        return converter.From<mob::VCenter>(data);
    case inventory::mob_type::Folder:
        return converter.From<mob::Folder>(data);
    case inventory::mob_type::Host:
        return converter.From<mob::Host>(data);
    case inventory::mob_type::VirtualMachine:
        return converter.From<mob::VirtualMachine>(data);
    case inventory::mob_type::DataCenter:
        return converter.From<mob::DataCenter>(data);
    case inventory::mob_type::ComputeResource:
        return converter.From<mob::ComputeResource>(data);
    case inventory::mob_type::ResourcePool:
        return converter.From<mob::ResourcePool>(data);
    case inventory::mob_type::VApp:
        return converter.From<mob::VApp>(data);
    default:
        return nullptr;
    }
}

template <class T> string8* ParentOf(const std::shared_ptr<inventory::MobInfoBase>& object)
{
    T* typed = dynamic_cast<T*>(object.get());
    return typed ? &typed->parent : nullptr;
}

} // namespace

uint32_t HashBytes(const void* data, std::size_t size) noexcept
{
    constexpr uint32_t m = 0x5bd1e995u;
    constexpr int r = 24;
    uint32_t h = 0xc70f6907u ^ static_cast<uint32_t>(size);
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (size >= 4) {
        uint32_t k;
        std::memcpy(&k, p, 4);
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
        p += 4;
        size -= 4;
    }
    switch (size) {
    case 3:
        h ^= static_cast<uint32_t>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        h ^= static_cast<uint32_t>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        h ^= p[0];
        h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

const char* Context::KindName(uint32_t kind) noexcept
{
    switch (kind) {
    case 1:
        return "VCenter";
    case 2:
        return "Folder";
    case 3:
        return "Host";
    case 4:
        return "VirtualMachine";
    case 5:
        return "Datacenter";
    case 6:
        return "ComputeResource";
    case 7:
        return "ResourcePool";
    case 8:
        return "VirtualApp";
    default:
        return "";
    }
}

Context::Context(pyx::IServiceLocator* locator, std::shared_ptr<INodeConverter> converter,
                 std::shared_ptr<IStorage> storage, Loading loading)
    : m_storage(std::move(storage)), m_converter(std::move(converter))
{
    if (locator)
        locator->GetInterface(pyx::ITracer::IID, 0, m_tracer.Ref());
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": Initializing context ...");
    pyx::types::vector_t<string8> ids = m_storage->GetAllIds();
    if (loading == Loading::OnDemand) {
        m_unread.reserve(ids.size());
        for (string8& id : ids)
            m_unread.insert(std::move(id));
        m_root = m_storage->GetRoot();
        if (m_root)
            pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__,
                                   ": Root object id: ", *m_root);
        pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__,
                               ": Context has been initialized.");
        return;
    }
    for (const string8& id : ids) {
        uint32_t kind = 0;
        std::shared_ptr<inventory::MobInfoBase> object;
        if (ReadStored(id, kind, object))
            Put(id, kind, std::move(object), Steady);
    }
    m_root = m_storage->GetRoot();
    if (m_root)
        pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__,
                               ": Root object id: ", *m_root);
    for (const string8& id : ids) {
        Item* item = FindItem(id);
        if (!item)
            continue;
        if (std::optional<string8> parent = m_storage->GetParent(id)) {
            item->parent = *parent;
            m_storedParents[id] = *parent;
        }
    }
    for (const string8& id : ids) {
        const Item* item = FindItem(id);
        if (item)
            TraceLoaded(id, *item);
    }
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__,
                           ": Context has been initialized.");
}

void Context::TraceLoaded(const string8& id, const Item& item) const
{
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": ", KindName(item.kind), " ",
                           id, " -> ", item.parent ? *item.parent : string8());
}

bool Context::ReadStored(const string8& id, uint32_t& kind,
                         std::shared_ptr<inventory::MobInfoBase>& object) const
{
    try {
        const InfoHolder data = m_storage->GetInfo(id);
        if (!HoldsObjectRecord(data))
            throw pyx::InvalidArgumentException(__FILE__, __LINE__, u"Unexpected mobType");
        kind = KindOf(data);
        if (kind < 1 || kind > 8)
            return false;
        object = Convert(*m_converter, kind, data);
        return true;
    } catch (const std::exception& e) {
        pyx::detail::TraceLine(m_tracer.get(), 300, __PRETTY_FUNCTION__, ": Stored object '", id,
                               "' cannot be read and is left as it is, e=", e.what());
        return false;
    }
}

Context::Item* Context::LoadStored(const string8& id) const
{
    std::shared_ptr<inventory::MobInfoBase> object;
    uint32_t kind = 0;
    if (!ReadStored(id, kind, object))
        return nullptr;
    Item& item = m_items[id];
    item.kind = kind;
    item.object = std::move(object);
    item.state = Steady;
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": Object '", id,
                           "' marked as ", StateWord(Steady), ".");
    if (std::optional<string8> parent = m_storage->GetParent(id)) {
        item.parent = *parent;
        m_storedParents[id] = *parent;
    }
    TraceLoaded(id, item);
    return &item;
}

bool Context::Put(const string8& id, uint32_t kind, std::shared_ptr<inventory::MobInfoBase> object,
                  State state)
{
    Item* found = FindItem(id);
    if (!found) {
        Item& item = m_items[id];
        item.kind = kind;
        item.object = std::move(object);
        SetState(id, item, state);
        return true;
    }
    if (found->kind != kind) {
        pyx::detail::TraceLine(m_tracer.get(), 500, __PRETTY_FUNCTION__, ": Object '", id,
                               "' is a ", KindName(found->kind), ", the ", KindName(kind),
                               " of the same id is not applied.");
        return false;
    }
    found->object = std::move(object);
    if (found->state == Steady)
        SetState(id, *found, Modified);
    return true;
}

void Context::SetState(const string8& id, Item& item, State state)
{
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": Object '", id,
                           "' marked as ", StateWord(state), ".");
    item.state = state;
}

void Context::GetIdsByState(State state, IdList& ids) const
{
    ids.clear();
    for (const auto& entry : m_items)
        if (entry.second.state == state)
            ids.push_back(entry.first);
}

std::vector<Context::ItemRef> Context::GetItemsByState(State state) const
{
    std::vector<ItemRef> items;
    for (auto& entry : m_items)
        if (entry.second.state == state)
            items.emplace_back(&entry.first, &entry.second);
    return items;
}

Context::Item* Context::FindItem(const string8& id)
{
    return const_cast<Item*>(static_cast<const Context*>(this)->FindItem(id));
}

const Context::Item* Context::FindItem(const string8& id) const
{
    auto found = m_items.find(id);
    if (found != m_items.end())
        return &found->second;
    if (m_unread.empty() || m_unread.erase(id) == 0)
        return nullptr;
    return LoadStored(id);
}

std::optional<string8> Context::GetRawParent(const string8& id) const
{
    const Item* item = FindItem(id);
    return item ? item->parent : std::nullopt;
}

bool Context::Living(const string8& id) const
{
    const Item* item = FindItem(id);
    return item && (item->state == Steady || item->state == Added || item->state == Modified);
}

void Context::TraceCycle(const char* walk, const string8& id,
                         const std::vector<string8>& path) const
{
    std::string ids;
    for (const string8& step : path) {
        ids += ids.empty() ? "" : " -> ";
        ids.append(step.c_str(), step.size());
    }
    pyx::detail::TraceLine(m_tracer.get(), 500, walk, ": The parent links of '", id,
                           "' form a cycle (", ids, "); no parent is taken.");
}

std::optional<string8> Context::GetParent(const string8& id) const
{
    std::unordered_set<string8, MobIdHash> visited{id};
    std::vector<string8> path{id};
    std::optional<string8> p = GetRawParent(id);
    while (p) {
        if (!visited.insert(*p).second) {
            path.push_back(*p);
            TraceCycle(__PRETTY_FUNCTION__, id, path);
            return std::nullopt;
        }
        path.push_back(*p);
        if (Living(*p))
            return p;
        p = GetRawParent(*p);
    }
    return std::nullopt;
}

std::optional<string8> Context::FindAncestor(const string8& id, uint32_t kind) const
{
    std::unordered_set<string8, MobIdHash> visited{id};
    std::vector<string8> path{id};
    std::optional<string8> p = GetParent(id);
    while (p) {
        if (!visited.insert(*p).second) {
            path.push_back(*p);
            TraceCycle(__PRETTY_FUNCTION__, id, path);
            return std::nullopt;
        }
        path.push_back(*p);
        const Item* item = FindItem(*p);
        if (item && item->kind == kind)
            return p;
        p = GetParent(*p);
    }
    return std::nullopt;
}

string8* Context::ParentField(Item& item) const
{
    switch (item.kind) {
    case inventory::mob_type::VirtualInfrastructure:
        return ParentOf<mob::VCenter>(item.object);
    case inventory::mob_type::Folder:
        return ParentOf<mob::Folder>(item.object);
    case inventory::mob_type::Host:
        return ParentOf<mob::Host>(item.object);
    case inventory::mob_type::VirtualMachine:
        return ParentOf<mob::VirtualMachine>(item.object);
    case inventory::mob_type::DataCenter:
        return ParentOf<mob::DataCenter>(item.object);
    case inventory::mob_type::ComputeResource:
        return ParentOf<mob::ComputeResource>(item.object);
    case inventory::mob_type::ResourcePool:
        return ParentOf<mob::ResourcePool>(item.object);
    case inventory::mob_type::VApp:
        return ParentOf<mob::VApp>(item.object);
    default:
        return nullptr;
    }
}

void Context::SetParent(const string8& id, const string8& parent)
{
    if (parent.empty())
        return;
    Item* item = FindItem(id);
    if (!item || (item->parent && *item->parent == parent))
        return;
    if (string8* field = ParentField(*item))
        *field = parent;
    item->parent = parent;
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": Parent of object '", id,
                           "' is changed to '", parent, "'.");
}

InfoHolder Context::GetInfo(const string8& id) const
{
    const Item* item = FindItem(id);
    return item ? GetInfo(*item) : InfoHolder();
}

InfoHolder Context::GetInfo(const Item& item) const
{
    if (!item.object)
        return InfoHolder();
    const INodeConverter& c = *m_converter;
    const inventory::MobInfoBase& o = *item.object;
    switch (item.kind) {
    case inventory::mob_type::VirtualInfrastructure:
        return c.ToNodeData(dynamic_cast<const mob::VCenter&>(o));
    case inventory::mob_type::Folder:
        return c.ToNodeData(dynamic_cast<const mob::Folder&>(o));
    case inventory::mob_type::Host:
        return c.ToNodeData(dynamic_cast<const mob::Host&>(o));
    case inventory::mob_type::VirtualMachine:
        return c.ToNodeData(dynamic_cast<const mob::VirtualMachine&>(o));
    case inventory::mob_type::DataCenter:
        return c.ToNodeData(dynamic_cast<const mob::DataCenter&>(o));
    case inventory::mob_type::ComputeResource:
        return c.ToNodeData(dynamic_cast<const mob::ComputeResource&>(o));
    case inventory::mob_type::ResourcePool:
        return c.ToNodeData(dynamic_cast<const mob::ResourcePool&>(o));
    case inventory::mob_type::VApp:
        return c.ToNodeData(dynamic_cast<const mob::VApp&>(o));
    default:
        return InfoHolder();
    }
}

void Context::Adjust()
{
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": Adjusting objects ...");
    IdList ids;
    IdList modified;
    GetIdsByState(Added, ids);
    GetIdsByState(Modified, modified);
    ids.splice(ids.end(), modified);
    SkipNonExistingParents(ids);
    PromoteTemplates(ids);
    RepairParents(ids);
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": Objects adjusted.");
}

void Context::SkipNonExistingParents(const IdList& ids)
{
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__,
                           ": Skipping non existing parents ...");
    for (const string8& id : ids)
        if (std::optional<string8> parent = GetParent(id))
            SetParent(id, *parent);
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__,
                           ": Non existing parents skipped.");
}

void Context::PromoteTemplates(const IdList& ids)
{
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": Promoting templates ...");
    for (const string8& id : ids) {
        const Item* item = FindItem(id);
        if (!item || item->kind != inventory::mob_type::VirtualMachine)
            continue;
        const auto vm = std::dynamic_pointer_cast<mob::VirtualMachine>(item->object);
        if (!vm || !vm->isTemplate)
            continue;
        if (std::optional<string8> dc = FindAncestor(id, inventory::mob_type::DataCenter))
            SetParent(id, *dc);
    }
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": Templates promoted.");
}

void Context::RepairParents(const IdList& ids)
{
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": Repairing parents ...");
    for (const string8& id : ids) {
        const std::optional<string8> p = GetRawParent(id);
        if (!p || Living(*p))
            continue;
        const auto stored = m_storedParents.find(id);
        if (stored == m_storedParents.end())
            continue;
        if (Living(stored->second))
            SetParent(id, stored->second);
    }
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": Parents repaired.");
}

namespace {

void AppendVirtualMachine(const Context::Item* item,
                          std::vector<std::shared_ptr<mob::VirtualMachine>>& vms)
{
    if (!item || item->kind != inventory::mob_type::VirtualMachine)
        return;
    if (auto vm = std::dynamic_pointer_cast<mob::VirtualMachine>(item->object))
        vms.push_back(std::move(vm));
}

} // namespace

std::vector<std::shared_ptr<mob::VirtualMachine>>
Context::GetVirtualMachines(const IdList& ids) const
{
    std::vector<std::shared_ptr<mob::VirtualMachine>> vms;
    for (const string8& id : ids)
        AppendVirtualMachine(FindItem(id), vms);
    return vms;
}

std::vector<std::shared_ptr<mob::VirtualMachine>>
Context::GetVirtualMachines(const std::vector<ItemRef>& items) const
{
    std::vector<std::shared_ptr<mob::VirtualMachine>> vms;
    for (const ItemRef& item : items)
        AppendVirtualMachine(item.second, vms);
    return vms;
}

} // namespace vcenter_facade_detail
} // namespace vzm
