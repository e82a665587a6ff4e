#include "node_table.h"

#include <algorithm>

namespace vzm {
namespace inventory {

uint32_t NodeTable::HashOf(const MobId& id) noexcept
{
    const uint64_t hash = MobIdHash()(id);
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

NodeTable::Slot NodeTable::Find(const MobId& id) const noexcept
{
    if (m_index.empty())
        return kNone;
    const uint32_t hash = HashOf(id);
    const size_t mask = m_index.size() - 1;
    for (size_t at = Home(hash);; at = (at + 1) & mask) {
        const Entry& entry = m_index[at];
        if (entry.slot == kNone)
            return kNone;
        if (entry.hash == hash && m_nodes[entry.slot].id == id)
            return entry.slot;
    }
}

void NodeTable::Grow()
{
    std::vector<Entry> grown(m_index.empty() ? 16 : m_index.size() * 2);
    m_index.swap(grown);
    for (const Entry& entry : grown)
        if (entry.slot != kNone)
            Place(entry.slot, entry.hash);
}

void NodeTable::Place(Slot slot, uint32_t hash) noexcept
{
    const size_t mask = m_index.size() - 1;
    size_t at = Home(hash);
    while (m_index[at].slot != kNone)
        at = (at + 1) & mask;
    m_index[at] = Entry{slot, hash};
}

NodeTable::Slot NodeTable::Add(const MobId& id)
{
    // At most seven entries in ten used, so that probes stay short.
    if ((m_count + 1) * 10 > m_index.size() * 7)
        Grow();
    // Room for the node in the order (which may still hold freed slots)
    // and, once removed, in the lists of free slots, so that none of them
    // ever fails later; grown by halves, not one by one.
    const size_t room = m_nodes.size() + 1;
    for (std::vector<Slot>* list : {&m_order, &m_free, &m_freed})
        if (list->capacity() < room)
            list->reserve(room + room / 2);
    Node node;
    node.id = id;
    node.live = true;
    Slot slot;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_nodes[slot] = std::move(node);
        m_free.pop_back();
    } else {
        m_nodes.push_back(std::move(node));
        slot = static_cast<Slot>(m_nodes.size() - 1);
    }
    Place(slot, HashOf(id));
    ++m_count;
    m_order.push_back(slot);
    m_ordered = false;
    return slot;
}

void NodeTable::Remove(Slot slot) noexcept
{
    const uint32_t hash = HashOf(m_nodes[slot].id);
    const size_t mask = m_index.size() - 1;
    size_t hole = Home(hash);
    while (m_index[hole].slot != slot)
        hole = (hole + 1) & mask;
    // Backward shift: every later entry of the run that may move into the
    // hole does, so that no probe stops at a gap before its entry.
    for (size_t at = (hole + 1) & mask; m_index[at].slot != kNone; at = (at + 1) & mask) {
        const size_t home = Home(m_index[at].hash);
        const bool between = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
        if (!between) {
            m_index[hole] = m_index[at];
            hole = at;
        }
    }
    m_index[hole] = Entry();
    m_nodes[slot] = Node();
    // Room was made for it when the node was added.
    m_freed.push_back(slot);
    --m_count;
    m_ordered = false;
}

void NodeTable::InsertChild(Slot parent, Slot child)
{
    std::vector<Slot>& children = m_nodes[parent].children;
    const MobId& id = m_nodes[child].id;
    MobIdLess less;
    const auto at = std::lower_bound(children.begin(), children.end(), child,
                                     [&](Slot a, Slot) { return less(m_nodes[a].id, id); });
    if (at != children.end() && *at == child)
        return;
    children.insert(at, child);
}

void NodeTable::EraseChild(Slot parent, Slot child) noexcept
{
    std::vector<Slot>& children = m_nodes[parent].children;
    const MobId& id = m_nodes[child].id;
    MobIdLess less;
    const auto at = std::lower_bound(children.begin(), children.end(), child,
                                     [&](Slot a, Slot) { return less(m_nodes[a].id, id); });
    if (at != children.end() && *at == child)
        children.erase(at);
}

const NodeTable::Property* NodeTable::FindProperty(Slot slot, uint32_t propId) const noexcept
{
    for (const Property& property : m_nodes[slot].properties) {
        if (property.propId == propId)
            return &property;
        if (property.propId > propId)
            break;
    }
    return nullptr;
}

void NodeTable::SetProperty(Slot slot, uint32_t propId, Value value)
{
    std::vector<Property>& properties = m_nodes[slot].properties;
    auto at = properties.begin();
    while (at != properties.end() && at->propId < propId)
        ++at;
    if (at != properties.end() && at->propId == propId)
        at->value = std::move(value);
    else
        properties.insert(at, Property{propId, std::move(value)});
}

const std::vector<NodeTable::Slot>& NodeTable::Order() const
{
    if (m_ordered)
        return m_order;
    MobIdLess less;
    const auto byId = [&](Slot a, Slot b) { return less(m_nodes[a].id, m_nodes[b].id); };
    // Freed slots leave; what stays keeps its order, and the slots added
    // since stay after the sorted ones.
    size_t kept = 0, sorted = 0;
    for (size_t at = 0; at < m_order.size(); ++at) {
        if (!m_nodes[m_order[at]].live)
            continue;
        if (at < m_sorted)
            ++sorted;
        m_order[kept++] = m_order[at];
    }
    m_order.resize(kept);
    const auto middle = m_order.begin() + static_cast<std::ptrdiff_t>(sorted);
    if ((m_order.size() - sorted) * 8 <= m_order.size()) {
        std::sort(middle, m_order.end(), byId);
        std::inplace_merge(m_order.begin(), middle, m_order.end(), byId);
    } else {
        std::sort(m_order.begin(), m_order.end(), byId);
    }
    m_sorted = m_order.size();
    // Freed slots may be used again now that the order no longer names them.
    m_free.insert(m_free.end(), m_freed.begin(), m_freed.end());
    m_freed.clear();
    m_ordered = true;
    return m_order;
}

} // namespace inventory
} // namespace vzm
