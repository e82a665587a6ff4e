// The nodes of one inventory: one slot per node with its id, its parent, its
// children in id order and its properties in property-id order, found by id
// through a flat hash index. The order of all ids is kept apart and made
// again only when asked for after a change: building a tree costs no sort
// per node, and a sealed tree has its order made once.
#pragma once

#include "mob_id.h"

#include <pyx/variant.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vzm {
namespace inventory {

class NodeTable
{
public:
    using Slot = uint32_t;
    static constexpr Slot kNone = 0xFFFFFFFFu;

    // Values are immutable once stored, so that copies of an inventory share
    // them: a copy costs the table, not the records, and a change replaces
    // the one value it touches.
    using Value = std::shared_ptr<const pyx::types::variant_t>;
    struct Property
    {
        uint32_t propId;
        Value value;
    };
    struct Node
    {
        MobId id;
        bool live = false; // false: a free slot
        Slot parent = kNone;
        std::vector<Slot> children;       // by child id
        std::vector<Property> properties; // by property id
    };

    // The slot of `id`, or kNone.
    Slot Find(const MobId& id) const noexcept;
    // A new node `id` (not in the table) without parent, children or
    // properties. Throws std::bad_alloc; the table is then unchanged.
    Slot Add(const MobId& id);
    // Frees the slot of a node that no other node names as parent or child.
    void Remove(Slot slot) noexcept;

    Node& operator[](Slot slot) noexcept { return m_nodes[slot]; }
    const Node& operator[](Slot slot) const noexcept { return m_nodes[slot]; }
    size_t size() const noexcept { return m_count; }
    // One past the highest slot in use.
    size_t slots() const noexcept { return m_nodes.size(); }

    // Makes `child` a child of `parent` in id order. Throws std::bad_alloc
    // before anything changes.
    void InsertChild(Slot parent, Slot child);
    void EraseChild(Slot parent, Slot child) noexcept;
    // The property `propId` of the node, or null.
    const Property* FindProperty(Slot slot, uint32_t propId) const noexcept;
    // Stores `value` under `propId`. Throws std::bad_alloc before anything
    // changes.
    void SetProperty(Slot slot, uint32_t propId, Value value);

    // Every node's slot in id order. Brought up to date when the table was
    // changed since it was last asked for (not thread-safe then): call
    // PrepareOrder before readers on several threads use a table no one
    // changes any more.
    const std::vector<Slot>& Order() const;
    void PrepareOrder() const { Order(); }

private:
    static uint32_t HashOf(const MobId& id) noexcept;
    size_t Home(uint32_t hash) const noexcept { return hash & (m_index.size() - 1); }
    void Grow();
    void Place(Slot slot, uint32_t hash) noexcept;

    std::vector<Node> m_nodes;
    // Free slots; those freed since the order was last made wait in
    // m_freed until it drops them, so that no slot stands in it twice.
    mutable std::vector<Slot> m_free, m_freed;
    size_t m_count = 0;
    // Open addressing with linear probing: each entry is a slot and the low
    // half of its id's hash, so that probes compare ids only on a match.
    struct Entry
    {
        Slot slot = kNone;
        uint32_t hash = 0;
    };
    std::vector<Entry> m_index;
    // The first m_sorted entries are in id order (some may have been freed
    // since); the others were added since, in no order. A small change is
    // merged in, a large one sorted anew.
    mutable std::vector<Slot> m_order;
    mutable size_t m_sorted = 0;
    mutable bool m_ordered = true;
};

} // namespace inventory
} // namespace vzm
