// The working tree of one batch of the server handler: what the storage held,
// what the batch adds, changes and removes, the parent links repaired, and
// what is to be written back.
#pragma once

#include "inventory_storage.h"
#include "node_converter.h"

#include <infra_manager_schema/structures.h>
#include <inventory_schema/mob_type.h>

#include <pyx/iservicelocator.h>
#include <pyx/itracer.h>
#include <pyx/objptr.h>
#include <pyx/string.h>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vzm {
namespace vcenter_facade_detail {

// 32-bit MurmurHash2 of the id's bytes (multiplier 0x5bd1e995, seed
// 0xc70f6907 xor the length).
uint32_t HashBytes(const void* data, std::size_t size) noexcept;

struct MobIdHash
{
    std::size_t operator()(const pyx::types::string8_t& id) const noexcept
    {
        return HashBytes(id.c_str(), id.size());
    }
};

// The class of each inventory kind code.
template <class T> struct KindOfClass;
template <> struct KindOfClass<vcenter::mob_info::VCenter>
{
    static constexpr uint32_t value = inventory::mob_type::VirtualInfrastructure;
};
template <> struct KindOfClass<vcenter::mob_info::Folder>
{
    static constexpr uint32_t value = inventory::mob_type::Folder;
};
template <> struct KindOfClass<vcenter::mob_info::Host>
{
    static constexpr uint32_t value = inventory::mob_type::Host;
};
template <> struct KindOfClass<vcenter::mob_info::VirtualMachine>
{
    static constexpr uint32_t value = inventory::mob_type::VirtualMachine;
};
template <> struct KindOfClass<vcenter::mob_info::DataCenter>
{
    static constexpr uint32_t value = inventory::mob_type::DataCenter;
};
template <> struct KindOfClass<vcenter::mob_info::ComputeResource>
{
    static constexpr uint32_t value = inventory::mob_type::ComputeResource;
};
template <> struct KindOfClass<vcenter::mob_info::ResourcePool>
{
    static constexpr uint32_t value = inventory::mob_type::ResourcePool;
};
template <> struct KindOfClass<vcenter::mob_info::VApp>
{
    static constexpr uint32_t value = inventory::mob_type::VApp;
};

class Context
{
public:
    enum State
    {
        Steady = 0,
        Added = 1,
        Modified = 2,
        Deleted = 3,
        Ignored = 4,
    };

    struct Item
    {
        uint32_t kind = 0;
        State state = Steady;
        std::optional<pyx::types::string8_t> parent;
        std::shared_ptr<inventory::MobInfoBase> object;
    };

    using IdList = std::list<pyx::types::string8_t>;

    // How the stored tree becomes items.
    enum class Loading
    {
        // Every stored node at construction.
        Whole,
        // A stored node when it is first looked up (by id, a parent walk, a
        // put): a delta touches a few objects of a large tree, and only
        // those and their stored parent chains are read and converted. The
        // parents that Adjust sets and the ids written are those of a whole
        // load; items that are never looked up do not appear in
        // GetIdsByState(Steady).
        OnDemand,
    };

    // Loads what the storage holds (all of it, or on demand). A stored node
    // that cannot be read or converted is passed over with a level-300
    // trace: it stays in the inventory untouched. Failures to list the ids
    // throw as the storage does.
    Context(pyx::IServiceLocator* locator, std::shared_ptr<INodeConverter> converter,
            std::shared_ptr<IStorage> storage, Loading loading = Loading::Whole);

    std::shared_ptr<IStorage> GetStorage() const { return m_storage; }
    void GetIdsByState(State state, IdList& ids) const;
    // The items in `state` with their ids, in the order of GetIdsByState:
    // the write-back walks them without a look-up per id. Valid while the
    // context lives (items never move).
    using ItemRef = std::pair<const pyx::types::string8_t*, Item*>;
    std::vector<ItemRef> GetItemsByState(State state) const;
    std::optional<pyx::types::string8_t> GetRawParent(const pyx::types::string8_t& id) const;
    // The nearest living ancestor. Each walk visits an item at most once: a
    // cycle ends it with none and a level-500 trace of the ids.
    std::optional<pyx::types::string8_t> GetParent(const pyx::types::string8_t& id) const;
    std::optional<pyx::types::string8_t> FindAncestor(const pyx::types::string8_t& id,
                                                      uint32_t kind) const;
    void SetParent(const pyx::types::string8_t& id, const pyx::types::string8_t& parent);
    void SetState(const pyx::types::string8_t& id, Item& item, State state);
    InfoHolder GetInfo(const pyx::types::string8_t& id) const;
    // The same for an item of this context.
    InfoHolder GetInfo(const Item& item) const;
    const std::optional<pyx::types::string8_t>& GetRoot() const { return m_root; }
    void SetRoot(const pyx::types::string8_t& id) { m_root = id; }
    Item* FindItem(const pyx::types::string8_t& id);
    const Item* FindItem(const pyx::types::string8_t& id) const;

    void Adjust();
    void SkipNonExistingParents(const IdList& ids);
    void PromoteTemplates(const IdList& ids);
    void RepairParents(const IdList& ids);

    // The object of `id` when it is a T, else null; the item's own object,
    // not a copy.
    template <class T> std::shared_ptr<T> Get(const pyx::types::string8_t& id) const
    {
        const Item* item = FindItem(id);
        return item ? std::dynamic_pointer_cast<T>(item->object) : nullptr;
    }
    // Puts `object` under its mobId with the kind of T by the put rule, then
    // sets its parent link to the object's `parent`. An item of another kind
    // keeps its object (traced at level 500): an item holds the class of its
    // kind, which is what it is written back as.
    template <class T> void Put(const std::shared_ptr<T>& object)
    {
        if (Put(object->mobId, KindOfClass<T>::value, object, Added))
            SetParent(object->mobId, object->parent);
    }
    void AddVCenter(const std::shared_ptr<vcenter::mob_info::VCenter>& object) { Put(object); }
    std::vector<std::shared_ptr<vcenter::mob_info::VirtualMachine>>
    GetVirtualMachines(const IdList& ids) const;
    std::vector<std::shared_ptr<vcenter::mob_info::VirtualMachine>>
    GetVirtualMachines(const std::vector<ItemRef>& items) const;

    static const char* KindName(uint32_t kind) noexcept;

private:
    bool Put(const pyx::types::string8_t& id, uint32_t kind,
             std::shared_ptr<inventory::MobInfoBase> object, State state);
    // The object and kind of the stored node `id`; false when it cannot be
    // read or converted (traced at 300) or its kind is outside 1-8.
    bool ReadStored(const pyx::types::string8_t& id, uint32_t& kind,
                    std::shared_ptr<inventory::MobInfoBase>& object) const;
    // Reads the stored node `id` into a Steady item with its stored parent;
    // null when ReadStored gives nothing.
    Item* LoadStored(const pyx::types::string8_t& id) const;
    void TraceLoaded(const pyx::types::string8_t& id, const Item& item) const;
    bool Living(const pyx::types::string8_t& id) const;
    pyx::types::string8_t* ParentField(Item& item) const;
    void TraceCycle(const char* walk, const pyx::types::string8_t& id,
                    const std::vector<pyx::types::string8_t>& path) const;

    pyx::objptr_t<pyx::ITracer> m_tracer;
    std::shared_ptr<IStorage> m_storage;
    std::shared_ptr<INodeConverter> m_converter;
    // Mutable for the loading on demand, which const lookups may trigger;
    // items never move once inserted (a node-based map), so item pointers
    // stay valid across loads.
    mutable std::unordered_map<pyx::types::string8_t, Item, MobIdHash> m_items;
    std::optional<pyx::types::string8_t> m_root;
    mutable std::unordered_map<pyx::types::string8_t, pyx::types::string8_t, MobIdHash>
        m_storedParents;
    // On demand: the stored ids not looked up yet.
    mutable std::unordered_set<pyx::types::string8_t, MobIdHash> m_unread;
};

} // namespace vcenter_facade_detail
} // namespace vzm
