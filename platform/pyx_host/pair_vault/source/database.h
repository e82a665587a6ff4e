// One storage file: the SQLite connection shared by every node of the file,
// its pending transaction and the statements behind the node operations.
#pragma once

#include <pyx/base.h>
#include <pyx/variant.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct sqlite3;

namespace pair_vault {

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

private:
    Database(sqlite3* db, bool readOnly) noexcept : m_db(db), m_readOnly(readOnly) {}

    pyx::result_t Verify(bool& empty);
    pyx::result_t VerifyContent(bool& empty);
    pyx::result_t Initialise();
    pyx::result_t BeginChange();
    pyx::result_t Execute(const char* sql);
    // The first column of the one row of `sql` (the node as parameter 1),
    // once the node is known to exist.
    pyx::result_t CountOf(const char* sql, node_id_t node, uint32_t& count);
    // The name in the row at `index` of `sql` (the node and the index as
    // parameters 1 and 2), once the node is known to exist.
    pyx::result_t NameAt(const char* sql, node_id_t node, uint32_t index, std::string& name);

    std::mutex m_mutex;
    sqlite3* m_db;
    bool m_readOnly;
    bool m_inTransaction = false;
};

} // namespace pair_vault
