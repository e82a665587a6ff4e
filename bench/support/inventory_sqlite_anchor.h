// Hand-written SQLite stores of an inventory's records, the anchors of the
// storage benchmark: what a save and a load of the same records costs when
// SQLite is driven directly, in one transaction with prepared statements.
//   CompactStore  a schema of its own: one row per node (id, parent) and one
//                 per property (id, property id, kind, payload), each
//                 record's fields written into its payload by hand;
//   RowStore      the node and value rows that pair_vault keeps for the
//                 inventory (the stored format), written and read by hand:
//                 the same rows, without the storage interface between.
#pragma once

#include <inventory_schema/structures.h>

#include <pyx/descriptor.h>
#include <pyx/iallocator.h>
#include <pyx/istorage.h>
#include <pyx/variant.h>

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace bench {

// The records of one inventory as a store gets and gives them.
struct InventoryRecords
{
    struct Node
    {
        std::string id, parent;       // parent empty for none
        pyx::types::variant_t record; // kind 17: a mob_info record
    };
    std::string root;
    std::vector<Node> nodes;
};

class CompactStore
{
public:
    // A new file at `path`; descriptors of the records from `provider`,
    // their memory from `allocator`.
    CompactStore(const std::string& path, pyx::IMetaInfoProvider* provider,
                 pyx::IAllocator* allocator);
    ~CompactStore();
    CompactStore(const CompactStore&) = delete;
    CompactStore& operator=(const CompactStore&) = delete;

    // False, with the SQLite message in `error`, when a statement fails.
    bool Save(const InventoryRecords& records, std::string& error);
    bool Load(InventoryRecords& records, std::string& error);

private:
    sqlite3* m_db = nullptr;
    pyx::IMetaInfoProvider* m_provider;
    pyx::IAllocator* m_allocator;
};

class RowStore
{
public:
    explicit RowStore(const std::string& path);
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Writes the subtree of `node` (the inventory's node of a storage) as
    // the node and value rows of pair_vault's tables, below the root.
    bool Save(pyx::IStorage* node, std::string& error);
    // Reads the subtree back into `node` (an empty node of a memory
    // storage), creating its children and values.
    bool Load(pyx::IStorage* node, std::string& error);

private:
    sqlite3* m_db = nullptr;
};

} // namespace bench
