// The stored form of an inventory in the persistent storage: the node
// "vzm_inventory_tree" with the record form (stored_records.cpp), or the
// parts an earlier build wrote, which still load. The tree hands its table
// of nodes to Save, and the stored form decides what to write; Load hands
// back the persisted holder, which the tree builds itself from.
#pragma once

#include "mob_id.h"
#include "node_table.h"

#include <inventory_schema/structures.h>

#include <pyx/descriptor.h>
#include <pyx/iallocator.h>
#include <pyx/iservicelocator.h>
#include <pyx/itracer.h>

#include <cstdint>

namespace vzm {
namespace inventory {

// The node "vzm_inventory_tree" of the persistent storage and the value on
// it that counts the parts of the last save.
extern const char* const kInventoryNodeName;
extern const char* const kPartCountValueName;
// The part count while a save is being written.
constexpr uint32_t kSaveInProgress = 0xFFFFFFFFu;
// Entries of each list per part.
constexpr uint32_t kPartEntries = 100;
// The record form: the value on the node that names the form, its values
// while a save is written and once it is whole, and the child node that
// holds one value per inventory node.
extern const char* const kFormValueName;
extern const char* const kRecordsNodeName;
// The records carry no field names: raise kFormRecords whenever a stored
// structure's fields change, so that older records are refused, not read
// into the wrong fields.
constexpr uint32_t kFormWriting = 0;
constexpr uint32_t kFormRecords = 2;

// The descriptor of the persisted holder, from the locator's metadata
// provider; null with `result` set when there is none.
const pyx::SerObjDescriptorEntry* HolderDescriptor(pyx::IServiceLocator* locator,
                                                   pyx::ITracer* tracer, pyx::result_t& result);

// Appends the parent link (if any) and the property records of the node at
// `slot` to `holder`. The records refer to the stored values rather than
// copying them: the holder must not outlive them.
void AppendNodeRecords(const NodeTable& nodes, NodeTable::Slot slot,
                       detail::InventoryHolder& holder);

namespace stored {

// The services a save or load works with: the storage service, the
// serializers and the metadata provider from the locator; the tracer and
// the allocator of the inventory.
struct Context
{
    pyx::IServiceLocator* locator;
    pyx::ITracer* tracer;
    pyx::IAllocator* allocator;
};

// An inventory as the stored form sees it.
struct Tree
{
    const MobId& root;
    const NodeTable& nodes;
};

// The stored inventory a save may write only its differences against: the
// one that the save with `token` wrote or that was read from it.
struct Base
{
    Tree tree;
    uint64_t token;
};

// Writes `tree` into the storage's node: what differs from `base` when the
// node still holds it whole, else every node. `token` is the token the node
// holds afterwards; a tree equal to the base writes nothing and keeps the
// base's token.
pyx::result_t Save(const Context& context, const Tree& tree, const Base* base, uint64_t& token);

// Reads the storage's node into `holder`: the record form, or the parts of
// an earlier build. `nothingStored` is set when the node holds no save;
// `token` is the token of the save read (0 for parts). A node that is not
// whole is refused, with 0x80000069 when it is damaged.
pyx::result_t Load(const Context& context, detail::InventoryHolder& holder, bool& nothingStored,
                   uint64_t& token);

} // namespace stored
} // namespace inventory
} // namespace vzm
