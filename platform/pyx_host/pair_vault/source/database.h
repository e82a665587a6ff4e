// One storage file: the SQLite connection shared by every node of the file,
// its pending transaction and the statements behind the node operations.
#pragma once

#include "sqlite_rows.h"

#include <pyx/base.h>
#include <pyx/variant.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace pair_vault {

class Snapshot;

// Node ids; the root node is always 1.
using node_id_t = int64_t;
constexpr node_id_t kRootNode = 1;

// Every operation but Open must be called with mutex() held. Results follow
// the storage interface: 0x80010103 for a node that was deleted (or a child
// that does not exist), 0x80010102 for a missing value, 0x80000045 for a
// change of a read-only file, 0x80000069 for data that is not what this
// module writes.
class Database
{
public:
    static pyx::result_t Open(const std::string& path, bool readOnly,
                              std::shared_ptr<Database>& database);

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    // Rolls back what was not flushed and closes the file.
    ~Database();

    std::mutex& mutex() noexcept { return m_mutex; }

    // A node handle of the file holds its node from Attach to Detach; what
    // the connection learns about the node while its transaction is open
    // (that it exists, where its next child and value go) is kept with it.
    // `fresh`: the node was just created, so it has neither children nor
    // values. Attach throws std::bad_alloc; the handle then works without.
    void Attach(node_id_t node, bool fresh = false);
    void Detach(node_id_t node) noexcept;

    pyx::result_t CheckNode(node_id_t node);
    pyx::result_t CreateChild(node_id_t parent, const char* name, node_id_t& child);
    pyx::result_t DeleteChild(node_id_t parent, const char* name);
    pyx::result_t ChildByIndex(node_id_t parent, uint32_t index, node_id_t& child);
    pyx::result_t ChildByName(node_id_t parent, const char* name, node_id_t& child);
    pyx::result_t NodeName(node_id_t node, std::string& name);
    pyx::result_t ChildCount(node_id_t parent, uint32_t& count);
    pyx::result_t ChildName(node_id_t parent, uint32_t index, std::string& name);
    pyx::result_t ValueCount(node_id_t node, uint32_t& count);
    pyx::result_t ValueName(node_id_t node, uint32_t index, std::string& name);
    // Empty, marker, booleans, integers, doubles, date-times, both strings,
    // byte ranges and byte vectors (a byte range is kept as a byte vector);
    // objects and structures answer 0x8000005D.
    pyx::result_t SetValue(node_id_t node, const char* name, const pyx::types::variant_t& value);
    // The stored value in its own alternative.
    pyx::result_t GetValue(node_id_t node, const char* name, pyx::types::variant_t& value);
    pyx::result_t GetValueByIndex(node_id_t node, uint32_t index, pyx::types::variant_t& value);
    // Commits the pending transaction, if any.
    pyx::result_t Flush();

    // The subtree of `node` as the file holds it durably now, read through
    // a connection of its own (Snapshot); 0x80010103 when the node is not
    // in the file as committed.
    pyx::result_t TakeSnapshot(node_id_t node, std::shared_ptr<Snapshot>& snapshot);

private:
    // What the open transaction has shown of an attached node. Each fact
    // holds while `epoch` equals the connection's: a new transaction and
    // every deletion start a new epoch, so nothing learnt before them is
    // trusted after.
    struct Known
    {
        uint32_t handles = 0;
        uint64_t epoch = 0;
        bool exists = false;
        // The positions the next child and the next new value take; -1
        // while unknown.
        int64_t nextChild = -1;
        int64_t nextValue = -1;
    };

    Database(sqlite3* db, std::string path, bool readOnly) noexcept
        : m_db(db), m_path(std::move(path)), m_readOnly(readOnly)
    {
    }

    pyx::result_t Verify(bool& empty);
    pyx::result_t VerifyContent(bool& empty);
    pyx::result_t Initialise();
    pyx::result_t BeginChange();
    // After the transaction ended: back to the ordinary page cache.
    void EndChange() noexcept;
    pyx::result_t Execute(const char* sql);
    // The first column of the one row of `sql` (the node as parameter 1),
    // once the node is known to exist.
    pyx::result_t CountOf(const char* sql, node_id_t node, uint32_t& count);
    // The name in the row at `index` of `sql` (the node and the index as
    // parameters 1 and 2), once the node is known to exist.
    pyx::result_t NameAt(const char* sql, node_id_t node, uint32_t index, std::string& name);
    // The facts of the epoch for `node` when it is attached, else null.
    Known* Current(node_id_t node) noexcept;
    // The position of the next child or value of `node` (a MAX query the
    // first time in an epoch).
    pyx::result_t NextPosition(node_id_t node, bool child, int64_t& position);

    // After a query for an entry of `node` found none: the node's own
    // failure when the node is missing, `none` otherwise.
    pyx::result_t MissingOr(node_id_t node, pyx::result_t none);
    // The cached statement for `sql`, keyed by the address of the text (the
    // texts are literals), prepared on first use; null when it cannot be
    // kept (no memory, or it does not prepare), and the caller prepares its
    // own.
    CachedStatement* Cached(const char* sql) noexcept;

    std::mutex m_mutex;
    sqlite3* m_db;
    const std::string m_path;
    std::deque<CachedStatement> m_statements; // stable addresses as it grows
    std::unordered_map<node_id_t, Known> m_known;
    uint64_t m_epoch = 1;
    bool m_readOnly;
    bool m_inTransaction = false;
};

// The storage file as it was committed when the snapshot was taken: a
// read-only connection of its own in one read transaction, so that neither
// the pending changes of the file's own connection nor the commits of others
// reach it. While it lives, writers wait before they commit. Safe for
// several threads.
class Snapshot
{
public:
    struct Value
    {
        std::string name;
        pyx::types::variant_t value;
    };
    // One node of a piece read at once. `loaded` is false for the children
    // of a level read alone: they have their name and id only.
    struct Node
    {
        std::string name;
        node_id_t id = 0;
        bool loaded = false;
        std::vector<Value> values;
        std::vector<uint32_t> children; // indexes into the piece
    };
    // Node 0 is the node the piece was read for.
    using Piece = std::vector<Node>;

    ~Snapshot();

    // `node` with its values and the names and ids of its children.
    pyx::result_t ReadLevel(node_id_t node, Piece& piece);
    // `node` with everything below it.
    pyx::result_t ReadSubtree(node_id_t node, Piece& piece);

private:
    friend class Database;
    explicit Snapshot(sqlite3* db) noexcept : m_db(db) {}
    pyx::result_t Begin(node_id_t node);
    // Node 0 with its values.
    pyx::result_t ReadRoot(node_id_t node, Piece& piece);
    // The children of the node at `at`, appended to the piece: with their
    // values, or only their names and ids.
    pyx::result_t ReadChildren(uint32_t at, bool withValues, Piece& piece);
    pyx::result_t AppendValue(Statement& statement, int column, Node& node);
    CachedStatement* Cached(const char* sql) noexcept;

    std::mutex m_mutex;
    sqlite3* m_db;
    std::deque<CachedStatement> m_statements;
    bool m_reading = false;
};

} // namespace pair_vault
