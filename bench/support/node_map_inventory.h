// An inventory kept in a map of nodes, for the node-tree benchmarks. Each
// node's record is made once by the benchmark; GetData copies it, as the
// store does.
#pragma once

#include <pyx/anydescrptr.h>
#include <pyx/objclient.h>
#include <pyx/variant.h>
#include <testsupport/inventory_stub.h>

#include <map>
#include <string>

namespace benchsupport {

using pyx::types::string8_t;

// The benchmark builds the tree with Add, Remove and Touch through the raw pointer from Make,
// while readers go through the IInventory overrides. Both sides work on m_nodes without a lock, so
// changes and reads must not run at the same time.
class NodeMapInventory final : public testsupport::InventoryStub
{
public:
    static pyx::objptr_t<vzm::inventory::IInventory> Make(NodeMapInventory*& raw)
    {
        raw = new NodeMapInventory();
        return Hold(raw);
    }

    // A node under `parent`; a node without a parent is the root.
    void Add(const std::string& id, const std::string& parent,
             pyx::anydescrptr_holder_t<void> record)
    {
        // operator[] makes a node that is not there yet, so a child may be added before its
        // parent: the later Add of the parent sets its record and keeps the children already
        // listed.
        m_nodes[id].record.swap(record);
        if (parent.empty())
            m_root = id;
        else
            m_nodes[parent].children.push_back(Id(id));
    }
    void Remove(const std::string& parent, const std::string& id)
    {
        pyx::types::vector_t<string8_t> kept;
        const string8_t wanted = Id(id);
        for (const string8_t& child : m_nodes[parent].children)
            if (child != wanted)
                kept.push_back(child);
        m_nodes[parent].children.swap(kept);
        // Only this one node goes; its children stay in the map and in Size(), so a whole subtree
        // is removed from the leaves up.
        m_nodes.erase(id);
    }
    void Touch(const std::string& id)
    {
        // A changed record: a copy of the same structure in its place.
        Node& node = m_nodes[id];
        pyx::anydescrptr_holder_t<void> copy(node.record);
        node.record.swap(copy);
    }
    size_t Size() const { return m_nodes.size(); }

    pyx::result_t GetRootMobId(string8_t& rootMobId) override
    {
        rootMobId = Id(m_root);
        return pyx::sOK;
    }
    pyx::result_t GetChildrenList(const string8_t& mobId,
                                  pyx::types::vector_t<string8_t>& children) override
    {
        const auto found = m_nodes.find(std::string(mobId.data(), mobId.size()));
        if (found == m_nodes.end())
            return pyx::eNotFound;
        children = found->second.children;
        return pyx::sOK;
    }
    pyx::result_t GetData(const string8_t& mobId, uint32_t propId,
                          pyx::types::variant_t& value) override
    {
        const auto found = m_nodes.find(std::string(mobId.data(), mobId.size()));
        // One property id is served; with another one the answer is eNotFound, the same as for an
        // unknown node.
        if (propId != 0xcc263b4cu || found == m_nodes.end())
            return pyx::eNotFound;
        value = pyx::types::variant_t(found->second.record);
        return pyx::sOK;
    }
    pyx::result_t GetAllMobIds(pyx::types::vector_t<string8_t>&) override
    {
        return pyx::eNotImplemented;
    }

private:
    struct Node
    {
        pyx::types::vector_t<string8_t> children;
        pyx::anydescrptr_holder_t<void> record;
    };
    NodeMapInventory() = default;
    ~NodeMapInventory() override = default;
    static string8_t Id(const std::string& text)
    {
        return string8_t(text.data(), static_cast<string8_t::size_type>(text.size()));
    }

    // Empty until a node is added without a parent; a later such node takes its place as the root.
    std::string m_root;
    std::map<std::string, Node> m_nodes;
};

} // namespace benchsupport
