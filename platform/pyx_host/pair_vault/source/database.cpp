#include "database.h"
#include "sqlite_rows.h"

#include <pyx/results.h>
#include <pyx/results_text.h>
#include <win32/last_error.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pair_vault {

namespace {

using pyx::types::variant_t;

// Identifies a file written by this module ("PVKV").
constexpr int32_t kApplicationId = 0x50564B56;
constexpr int32_t kFormatVersion = 1;
// How long a change waits for another process that holds the file.
constexpr int kBusyTimeoutMs = 5000;
// The page cache while a change is open (64 MiB at most, taken as used)
// and between changes (SQLite's default).
constexpr const char* kChangeCacheSize = "PRAGMA cache_size = -65536";
constexpr const char* kIdleCacheSize = "PRAGMA cache_size = -2000";

bool IsDirectory(const std::string& path) noexcept
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

pyx::result_t ResultFromErrno(int err) noexcept
{
    return pyx::ResultFromWin32Error(win32::Win32ErrorFromErrno(err));
}

// Makes the file (and its last folder) exist with private modes, so that
// the database never lies in a file that others may read.
pyx::result_t CreateFile(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = path.substr(0, slash);
        if (!IsDirectory(folder)) {
            const size_t up = folder.find_last_of('/');
            const std::string parent =
                up == std::string::npos ? "." : folder.substr(0, up ? up : 1);
            if (!IsDirectory(parent))
                return pyx::ePathNotFound;
            if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
                return ResultFromErrno(errno);
        }
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno == EEXIST ? pyx::sOK : ResultFromErrno(errno);
    ::close(fd);
    return pyx::sOK;
}

// The statement of `sql` among a connection's cached ones (the same text
// pointer), prepared and added when it is not there yet; null when it
// cannot be prepared or kept. A deque keeps the addresses handed out.
CachedStatement* FindOrPrepare(sqlite3* db, std::deque<CachedStatement>& statements,
                               const char* sql) noexcept
{
    for (CachedStatement& cached : statements)
        if (cached.sql == sql)
            return &cached;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    try {
        statements.push_back(CachedStatement{sql, statement, false});
    } catch (...) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return &statements.back();
}

} // namespace

// --- opening ---------------------------------------------------------------------

pyx::result_t Database::Open(const std::string& path, bool readOnly,
                             std::shared_ptr<Database>& database)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return pyx::eAccessDenied;
    } else if (errno != ENOENT) {
        return ResultFromErrno(errno);
    } else if (readOnly) {
        const size_t slash = path.find_last_of('/');
        if (slash != std::string::npos && slash > 0 && !IsDirectory(path.substr(0, slash)))
            return pyx::ePathNotFound;
        return pyx::eFileNotFound;
    } else {
        const pyx::result_t created = CreateFile(path);
        if (PYX_FAILED(created))
            return created;
    }

    // A read-only storage is opened for writing too, and kept to queries
    // here and by query_only below: only a connection that may write can
    // roll back the journal of a writer that died while it committed, and
    // a reader after such a crash must read the committed state, not be
    // refused. A file the process may not write still opens read-only (its
    // journal then cannot be rolled back: 0x80000045 until a writer opens
    // it).
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    const int opened = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (opened != SQLITE_OK) {
        const int system = db ? sqlite3_system_errno(db) : 0;
        sqlite3_close(db);
        return system ? ResultFromErrno(system) : ResultFromSqlite(opened);
    }
    std::shared_ptr<Database> result;
    try {
        result.reset(new Database(db, path, readOnly));
    } catch (...) {
    }
    if (!result) {
        sqlite3_close(db);
        return pyx::eOutOfMemory;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    bool empty = false;
    pyx::result_t verified = result->Verify(empty);
    if (PYX_SUCCEEDED(verified) && empty)
        verified = readOnly ? pyx::eBasesCorrupted : result->Initialise();
    if (PYX_FAILED(verified))
        return verified;
    pyx::result_t configured = result->Execute("PRAGMA foreign_keys = ON");
    if (PYX_SUCCEEDED(configured))
        configured = result->Execute("PRAGMA synchronous = FULL");
    if (PYX_SUCCEEDED(configured) && readOnly)
        configured = result->Execute("PRAGMA query_only = ON");
    if (PYX_FAILED(configured))
        return configured;
    database = std::move(result);
    return pyx::sOK;
}

Database::~Database()
{
    if (m_inTransaction)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    for (const CachedStatement& cached : m_statements)
        sqlite3_finalize(cached.statement);
    sqlite3_close(m_db);
}

CachedStatement* Database::Cached(const char* sql) noexcept
{
    return FindOrPrepare(m_db, m_statements, sql);
}

pyx::result_t Database::Execute(const char* sql)
{
    return ResultFromSqlite(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
}

// Nothing is written here: a damaged or foreign file stays as it is. A
// check that cannot run says as much about the file as one that fails (an
// unsupported schema format fails to prepare), so every failure is
// 0x80000069 but those that say nothing about the file: memory, a lock held
// elsewhere, the disk, and the access rights.
pyx::result_t Database::Verify(bool& empty)
{
    const pyx::result_t verified = VerifyContent(empty);
    switch (verified) {
    case pyx::sOK:
    case pyx::eInvalidVersion:
    case pyx::eOutOfMemory:
    case pyx::eLocked:
    case pyx::eMediaError:
    case pyx::eAccessDenied:
        return verified;
    default:
        return pyx::eBasesCorrupted;
    }
}

pyx::result_t Database::VerifyContent(bool& empty)
{
    {
        Statement check(m_db, "PRAGMA integrity_check");
        if (PYX_FAILED(check.Prepared()))
            return check.Prepared();
        int step = check.Step();
        if (step != SQLITE_ROW)
            return PYX_FAILED(ResultFromSqlite(step)) ? ResultFromSqlite(step)
                                                      : pyx::eBasesCorrupted;
        if (check.Text(0) != "ok")
            return pyx::eBasesCorrupted;
        step = check.Step();
        if (step != SQLITE_DONE)
            return pyx::eBasesCorrupted;
    }

    int64_t applicationId = 0, version = 0, objects = 0;
    pyx::result_t result = QueryInt(m_db, "PRAGMA application_id", applicationId);
    if (PYX_SUCCEEDED(result))
        result = QueryInt(m_db, "PRAGMA user_version", version);
    if (PYX_SUCCEEDED(result))
        result = QueryInt(m_db, "SELECT COUNT(*) FROM sqlite_master", objects);
    if (PYX_FAILED(result))
        return result;
    if (applicationId == 0 && version == 0 && objects == 0) {
        empty = true;
        return pyx::sOK;
    }
    if (applicationId != kApplicationId)
        return pyx::eBasesCorrupted;
    if (version > kFormatVersion)
        return pyx::eInvalidVersion;
    if (version != kFormatVersion)
        return pyx::eBasesCorrupted;

    // The tables with their columns, the root, and no dangling parent.
    for (const char* sql : {"SELECT id, parent, position, name FROM nodes LIMIT 0",
                            "SELECT node, position, name, type, data FROM node_values LIMIT 0"}) {
        Statement shape(m_db, sql);
        if (PYX_FAILED(shape.Prepared()))
            return pyx::eBasesCorrupted;
    }
    int64_t count = 0;
    result = QueryInt(m_db, "SELECT COUNT(*) FROM nodes WHERE id = 1 AND parent IS NULL", count);
    if (PYX_FAILED(result) || count != 1)
        return pyx::eBasesCorrupted;
    result = QueryInt(m_db, "SELECT COUNT(*) FROM nodes WHERE id <> 1 AND parent IS NULL", count);
    if (PYX_FAILED(result) || count != 0)
        return pyx::eBasesCorrupted;
    // Every column holds the type it is written with (names are blobs, so
    // that any bytes are kept), and every payload the type its known tag
    // is written with: a row of another shape could be listed but not read.
    // SQLite stores a NaN double as NULL.
    static const char* const kShapes[] = {
        "SELECT COUNT(*) FROM nodes WHERE typeof(name) <> 'blob' OR "
        "typeof(position) <> 'integer' OR typeof(parent) NOT IN ('integer', 'null')",
        "SELECT COUNT(*) FROM node_values WHERE typeof(name) <> 'blob' OR "
        "typeof(node) <> 'integer' OR typeof(position) <> 'integer' OR "
        "typeof(type) <> 'integer' OR CASE "
        "WHEN type IN (0, 1) THEN typeof(data) <> 'null' "
        "WHEN type BETWEEN 2 AND 10 OR type = 12 THEN typeof(data) <> 'integer' "
        "WHEN type = 11 THEN typeof(data) NOT IN ('real', 'null') "
        "WHEN type IN (14, 15, 4103) THEN typeof(data) <> 'blob' "
        "ELSE 1 END",
    };
    for (const char* sql : kShapes) {
        result = QueryInt(m_db, sql, count);
        if (PYX_FAILED(result) || count != 0)
            return pyx::eBasesCorrupted;
    }
    {
        Statement dangling(m_db, "PRAGMA foreign_key_check");
        if (PYX_FAILED(dangling.Prepared()))
            return dangling.Prepared();
        const int step = dangling.Step();
        if (step != SQLITE_DONE)
            return step == SQLITE_ROW ? pyx::eBasesCorrupted : ResultFromSqlite(step);
    }
    return pyx::sOK;
}

pyx::result_t Database::Initialise()
{
    static const char* const kSchema =
        "BEGIN IMMEDIATE;"
        "PRAGMA application_id = 1347832662;" // kApplicationId
        "PRAGMA user_version = 1;"
        "CREATE TABLE nodes ("
        "  id INTEGER PRIMARY KEY,"
        "  parent INTEGER REFERENCES nodes(id) ON DELETE CASCADE,"
        "  position INTEGER NOT NULL,"
        "  name BLOB NOT NULL);"
        "CREATE INDEX nodes_by_parent ON nodes(parent, position);"
        "CREATE TABLE node_values ("
        "  node INTEGER NOT NULL REFERENCES nodes(id) ON DELETE CASCADE,"
        "  position INTEGER NOT NULL,"
        "  name BLOB NOT NULL,"
        "  type INTEGER NOT NULL,"
        "  data,"
        "  UNIQUE (node, name));"
        "CREATE INDEX values_by_node ON node_values(node, position);"
        "INSERT INTO nodes (id, parent, position, name) VALUES (1, NULL, 0, x'');"
        "COMMIT;";
    static_assert(kApplicationId == 1347832662, "the schema text repeats the id");
    const pyx::result_t created = Execute(kSchema);
    if (PYX_FAILED(created))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return created;
}

// --- changes ---------------------------------------------------------------------

pyx::result_t Database::BeginChange()
{
    if (m_readOnly)
        return pyx::eAccessDenied;
    // SQLite ends a transaction itself on some errors: a change after that
    // must not run outside one.
    if (m_inTransaction && sqlite3_get_autocommit(m_db) == 0)
        return pyx::sOK;
    m_inTransaction = false;
    const pyx::result_t begun = Execute("BEGIN IMMEDIATE");
    if (PYX_FAILED(begun))
        return begun;
    m_inTransaction = true;
    ++m_epoch;
    // A large change keeps its pages in memory until the commit instead of
    // spilling them (and syncing the journal) on the way.
    sqlite3_exec(m_db, kChangeCacheSize, nullptr, nullptr, nullptr);
    return pyx::sOK;
}

void Database::EndChange() noexcept
{
    sqlite3_exec(m_db, kIdleCacheSize, nullptr, nullptr, nullptr);
    sqlite3_db_release_memory(m_db);
}

pyx::result_t Database::Flush()
{
    if (!m_inTransaction)
        return pyx::sOK;
    const pyx::result_t committed = Execute("COMMIT");
    // A failed commit may have ended the transaction (SQLite rolls back on
    // some errors) or kept it (busy): follow the connection.
    m_inTransaction = sqlite3_get_autocommit(m_db) == 0;
    if (!m_inTransaction)
        EndChange();
    return committed;
}

void Database::Attach(node_id_t node, bool fresh)
{
    Known& known = m_known[node];
    ++known.handles;
    if (fresh && m_inTransaction) {
        known.epoch = m_epoch;
        known.exists = true;
        known.nextChild = 0;
        known.nextValue = 0;
    }
}

void Database::Detach(node_id_t node) noexcept
{
    const auto found = m_known.find(node);
    if (found != m_known.end() && --found->second.handles == 0)
        m_known.erase(found);
}

Database::Known* Database::Current(node_id_t node) noexcept
{
    // Outside a transaction of this connection others may change the file
    // between two calls: nothing is kept.
    if (!m_inTransaction)
        return nullptr;
    const auto found = m_known.find(node);
    if (found == m_known.end())
        return nullptr;
    Known& known = found->second;
    if (known.epoch != m_epoch) {
        known.epoch = m_epoch;
        known.exists = false;
        known.nextChild = -1;
        known.nextValue = -1;
    }
    return &known;
}

pyx::result_t Database::NextPosition(node_id_t node, bool child, int64_t& position)
{
    Known* known = Current(node);
    int64_t* cached = known ? (child ? &known->nextChild : &known->nextValue) : nullptr;
    if (cached && *cached >= 0) {
        position = *cached;
        return pyx::sOK;
    }
    static const char* const kChildSql =
        "SELECT COALESCE(MAX(position), -1) + 1 FROM nodes WHERE parent = ?";
    static const char* const kValueSql =
        "SELECT COALESCE(MAX(position), -1) + 1 FROM node_values WHERE node = ?";
    const char* const sql = child ? kChildSql : kValueSql;
    Statement statement(m_db, Cached(sql), sql);
    statement.Bind(1, node);
    const pyx::result_t result = statement.Row(pyx::eBasesCorrupted);
    if (PYX_SUCCEEDED(result))
        position = statement.Int(0);
    return result;
}

pyx::result_t Database::CheckNode(node_id_t node)
{
    Known* known = Current(node);
    if (known && known->exists)
        return pyx::sOK;
    static const char* const kSql = "SELECT 1 FROM nodes WHERE id = ?";
    Statement statement(m_db, Cached(kSql), kSql);
    statement.Bind(1, node);
    const pyx::result_t result = statement.Row(pyx::ePathNotFound);
    if (PYX_SUCCEEDED(result) && known)
        known->exists = true;
    return result;
}

pyx::result_t Database::MissingOr(node_id_t node, pyx::result_t none)
{
    const pyx::result_t checked = CheckNode(node);
    return PYX_FAILED(checked) ? checked : none;
}

pyx::result_t Database::CreateChild(node_id_t parent, const char* name, node_id_t& child)
{
    pyx::result_t result = CheckNode(parent);
    if (PYX_SUCCEEDED(result))
        result = BeginChange();
    int64_t position = 0;
    if (PYX_SUCCEEDED(result))
        result = NextPosition(parent, true, position);
    if (PYX_FAILED(result))
        return result;
    static const char* const kSql = "INSERT INTO nodes (parent, position, name) VALUES (?, ?, ?)";
    Statement statement(m_db, Cached(kSql), kSql);
    statement.Bind(1, parent);
    statement.Bind(2, position);
    statement.BindName(3, name);
    result = statement.Run();
    if (PYX_FAILED(result))
        return result;
    child = sqlite3_last_insert_rowid(m_db);
    if (Known* known = Current(parent)) {
        known->exists = true;
        known->nextChild = position + 1;
    }
    return result;
}

pyx::result_t Database::DeleteChild(node_id_t parent, const char* name)
{
    pyx::result_t result = CheckNode(parent);
    if (PYX_FAILED(result))
        return result;
    node_id_t child = 0;
    result = ChildByName(parent, name, child);
    if (PYX_SUCCEEDED(result))
        result = BeginChange();
    if (PYX_FAILED(result))
        return result;
    // The node's subtree and values go with it (cascading keys).
    static const char* const kSql = "DELETE FROM nodes WHERE id = ?";
    Statement statement(m_db, Cached(kSql), kSql);
    statement.Bind(1, child);
    result = statement.Run();
    // Attached nodes may have gone with it, and positions after the last
    // child are free again: what the epoch knew is learnt anew.
    ++m_epoch;
    return result;
}

pyx::result_t Database::ChildByIndex(node_id_t parent, uint32_t index, node_id_t& child)
{
    static const char* const kSql =
        "SELECT id FROM nodes WHERE parent = ? ORDER BY position LIMIT 1 OFFSET ?";
    Statement statement(m_db, Cached(kSql), kSql);
    statement.Bind(1, parent);
    statement.Bind(2, int64_t(index));
    // A row proves that the node exists; only no row asks which is missing.
    pyx::result_t result = statement.Row(pyx::eInvalidArgument);
    if (result == pyx::eInvalidArgument)
        result = MissingOr(parent, result);
    if (PYX_SUCCEEDED(result))
        child = statement.Int(0);
    return result;
}

pyx::result_t Database::ChildByName(node_id_t parent, const char* name, node_id_t& child)
{
    // A node this transaction made and gave no child yet has none.
    if (const Known* known = Current(parent); known && known->exists && known->nextChild == 0)
        return pyx::ePathNotFound;
    static const char* const kSql =
        "SELECT id FROM nodes WHERE parent = ? AND name = ? ORDER BY position LIMIT 1";
    Statement statement(m_db, Cached(kSql), kSql);
    statement.Bind(1, parent);
    statement.BindName(2, name);
    // A row proves that the node exists; only no row asks which is missing.
    pyx::result_t result = statement.Row(pyx::ePathNotFound);
    if (result == pyx::ePathNotFound)
        result = MissingOr(parent, result);
    if (PYX_SUCCEEDED(result))
        child = statement.Int(0);
    return result;
}

pyx::result_t Database::NodeName(node_id_t node, std::string& name)
{
    static const char* const kSql = "SELECT name FROM nodes WHERE id = ?";
    Statement statement(m_db, Cached(kSql), kSql);
    statement.Bind(1, node);
    const pyx::result_t result = statement.Row(pyx::ePathNotFound);
    if (PYX_SUCCEEDED(result))
        name = statement.Text(0);
    return result;
}

pyx::result_t Database::CountOf(const char* sql, node_id_t node, uint32_t& count)
{
    pyx::result_t result = CheckNode(node);
    if (PYX_FAILED(result))
        return result;
    Statement statement(m_db, Cached(sql), sql);
    statement.Bind(1, node);
    result = statement.Row(pyx::eBasesCorrupted);
    if (PYX_SUCCEEDED(result))
        count = static_cast<uint32_t>(statement.Int(0));
    return result;
}

pyx::result_t Database::NameAt(const char* sql, node_id_t node, uint32_t index, std::string& name)
{
    Statement statement(m_db, Cached(sql), sql);
    statement.Bind(1, node);
    statement.Bind(2, int64_t(index));
    // A row proves that the node exists; only no row asks which is missing.
    pyx::result_t result = statement.Row(pyx::eInvalidArgument);
    if (result == pyx::eInvalidArgument)
        result = MissingOr(node, result);
    if (PYX_SUCCEEDED(result))
        name = statement.Text(0);
    return result;
}

pyx::result_t Database::ChildCount(node_id_t parent, uint32_t& count)
{
    return CountOf("SELECT COUNT(*) FROM nodes WHERE parent = ?", parent, count);
}

pyx::result_t Database::ChildName(node_id_t parent, uint32_t index, std::string& name)
{
    return NameAt("SELECT name FROM nodes WHERE parent = ? ORDER BY position LIMIT 1 OFFSET ?",
                  parent, index, name);
}

pyx::result_t Database::ValueCount(node_id_t node, uint32_t& count)
{
    return CountOf("SELECT COUNT(*) FROM node_values WHERE node = ?", node, count);
}

pyx::result_t Database::ValueName(node_id_t node, uint32_t index, std::string& name)
{
    return NameAt("SELECT name FROM node_values WHERE node = ? ORDER BY position LIMIT 1 OFFSET ?",
                  node, index, name);
}

pyx::result_t Database::SetValue(node_id_t node, const char* name, const variant_t& value)
{
    pyx::result_t result = CheckNode(node);
    if (PYX_SUCCEEDED(result))
        result = BeginChange();
    int64_t position = 0;
    if (PYX_SUCCEEDED(result))
        result = NextPosition(node, false, position);
    if (PYX_FAILED(result))
        return result;
    // A new name goes after the others; an existing one keeps its place.
    // Names are mostly new: the insert is tried first, and only a name the
    // node already has is updated instead.
    static const char* const kInsert =
        "INSERT INTO node_values (node, position, name, type, data) VALUES (?, ?, ?, ?, ?)";
    static const char* const kUpdate =
        "UPDATE node_values SET type = ?4, data = ?5 WHERE node = ?1 AND name = ?3";
    bool added = true;
    for (const char* sql : {kInsert, kUpdate}) {
        Statement statement(m_db, Cached(sql), sql);
        if (PYX_FAILED(statement.Prepared()))
            return statement.Prepared();
        statement.Bind(1, node);
        statement.Bind(2, position);
        statement.BindName(3, name);
        uint32_t tag = 0;
        try {
            result = BindValue(statement, 5, value, tag);
        } catch (...) {
            return pyx::eOutOfMemory; // the UTF-16 bytes could not be laid out
        }
        if (PYX_FAILED(result))
            return result;
        statement.Bind(4, int64_t(tag));
        const int step = statement.Step();
        if (sql == kInsert && step == SQLITE_CONSTRAINT_UNIQUE) {
            added = false;
            continue;
        }
        result = ResultFromSqlite(step);
        break;
    }
    if (PYX_SUCCEEDED(result)) {
        if (Known* known = Current(node)) {
            known->exists = true;
            if (added)
                known->nextValue = position + 1;
        }
    }
    return result;
}

pyx::result_t Database::GetValue(node_id_t node, const char* name, variant_t& value)
{
    static const char* const kSql =
        "SELECT type, data FROM node_values WHERE node = ? AND name = ?";
    Statement statement(m_db, Cached(kSql), kSql);
    statement.Bind(1, node);
    statement.BindName(2, name);
    // A row proves that the node exists; only no row asks which is missing.
    pyx::result_t result = statement.Row(pyx::eFileNotFound);
    if (result == pyx::eFileNotFound)
        result = MissingOr(node, result);
    return PYX_SUCCEEDED(result) ? ReadValue(statement, 0, value) : result;
}

pyx::result_t Database::GetValueByIndex(node_id_t node, uint32_t index, variant_t& value)
{
    static const char* const kSql = "SELECT type, data FROM node_values WHERE node = ? "
                                    "ORDER BY position LIMIT 1 OFFSET ?";
    Statement statement(m_db, Cached(kSql), kSql);
    statement.Bind(1, node);
    statement.Bind(2, int64_t(index));
    // A row proves that the node exists; only no row asks which is missing.
    pyx::result_t result = statement.Row(pyx::eInvalidArgument);
    if (result == pyx::eInvalidArgument)
        result = MissingOr(node, result);
    return PYX_SUCCEEDED(result) ? ReadValue(statement, 0, value) : result;
}

// --- snapshots -------------------------------------------------------------------

pyx::result_t Database::TakeSnapshot(node_id_t node, std::shared_ptr<Snapshot>& snapshot)
{
    // Opened for writing (and kept to queries), also for a read-only
    // storage: a connection that may write can roll back what a crashed
    // writer left in the journal, which the snapshot must not see.
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(
        m_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    if (opened != SQLITE_OK) {
        const int system = db ? sqlite3_system_errno(db) : 0;
        sqlite3_close(db);
        return system ? ResultFromErrno(system) : ResultFromSqlite(opened);
    }
    std::shared_ptr<Snapshot> taken;
    try {
        taken.reset(new Snapshot(db));
    } catch (...) {
        sqlite3_close(db);
        return pyx::eOutOfMemory;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    pyx::result_t begun =
        ResultFromSqlite(sqlite3_exec(db, "PRAGMA query_only = ON", nullptr, nullptr, nullptr));
    if (PYX_SUCCEEDED(begun))
        begun = taken->Begin(node);
    if (PYX_FAILED(begun))
        return begun;
    snapshot = std::move(taken);
    return pyx::sOK;
}

Snapshot::~Snapshot()
{
    for (const CachedStatement& cached : m_statements)
        sqlite3_finalize(cached.statement);
    if (m_reading)
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

pyx::result_t Snapshot::Begin(node_id_t node)
{
    pyx::result_t result = ResultFromSqlite(sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr));
    if (PYX_FAILED(result))
        return result;
    m_reading = true;
    // The first read takes the file's shared lock: from here on the
    // transaction sees the file as it is now. It must be this module's.
    int64_t applicationId = 0;
    result = QueryInt(m_db, "PRAGMA application_id", applicationId);
    if (PYX_FAILED(result))
        return result;
    if (applicationId != kApplicationId)
        return pyx::eBasesCorrupted;
    Statement statement(m_db, "SELECT 1 FROM nodes WHERE id = ?");
    statement.Bind(1, node);
    return statement.Row(pyx::ePathNotFound);
}

pyx::result_t Snapshot::AppendValue(Statement& statement, int column, Node& node)
{
    Value value;
    value.name = statement.Text(column);
    const pyx::result_t read = ReadValue(statement, column + 1, value.value);
    if (PYX_SUCCEEDED(read))
        node.values.push_back(std::move(value));
    return read;
}

pyx::result_t Snapshot::ReadChildren(uint32_t at, bool withValues, Piece& piece)
{
    // By the indexes on (parent, position) and (node, position) each row
    // comes in its place, without a sort; with the values, one statement
    // reads the children and all of their values.
    static const char* const kNames =
        "SELECT id, name FROM nodes WHERE parent = ? ORDER BY position, id";
    static const char* const kWithValues =
        "SELECT n.id, n.name, v.name, v.type, v.data FROM nodes n "
        "LEFT JOIN node_values v ON v.node = n.id WHERE n.parent = ? "
        "ORDER BY n.position, n.id, v.position";
    const char* const sql = withValues ? kWithValues : kNames;
    Statement statement(m_db, Cached(sql), sql);
    statement.Bind(1, piece[at].id);
    node_id_t last = 0;
    for (;;) {
        const int step = statement.Step();
        if (step == SQLITE_DONE)
            return pyx::sOK;
        if (step != SQLITE_ROW)
            return ResultFromSqlite(step);
        const node_id_t id = statement.Int(0);
        if (id != last) {
            // Only a damaged file makes the piece's own node a child below
            // it (its parent link runs in a loop): the walk would not end.
            if (id == piece[0].id)
                return pyx::eBasesCorrupted;
            Node child;
            child.id = id;
            child.name = statement.Text(1);
            child.loaded = withValues;
            piece[at].children.push_back(static_cast<uint32_t>(piece.size()));
            piece.push_back(std::move(child));
            last = id;
        }
        if (withValues && statement.Type(2) != SQLITE_NULL) {
            const pyx::result_t read = AppendValue(statement, 2, piece.back());
            if (PYX_FAILED(read))
                return read;
        }
    }
}

pyx::result_t Snapshot::ReadRoot(node_id_t node, Piece& piece)
{
    piece.clear();
    {
        Statement statement(m_db, "SELECT name FROM nodes WHERE id = ?");
        statement.Bind(1, node);
        const pyx::result_t found = statement.Row(pyx::ePathNotFound);
        if (PYX_FAILED(found))
            return found;
        piece.emplace_back();
        piece[0].name = statement.Text(0);
        piece[0].id = node;
        piece[0].loaded = true;
    }
    Statement values(m_db, "SELECT name, type, data FROM node_values WHERE node = ? "
                           "ORDER BY position");
    values.Bind(1, node);
    for (;;) {
        const int step = values.Step();
        if (step == SQLITE_DONE)
            return pyx::sOK;
        if (step != SQLITE_ROW)
            return ResultFromSqlite(step);
        const pyx::result_t read = AppendValue(values, 0, piece[0]);
        if (PYX_FAILED(read))
            return read;
    }
}

pyx::result_t Snapshot::ReadLevel(node_id_t node, Piece& piece)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    pyx::result_t result = ReadRoot(node, piece);
    return PYX_SUCCEEDED(result) ? ReadChildren(0, false, piece) : result;
}

pyx::result_t Snapshot::ReadSubtree(node_id_t node, Piece& piece)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    pyx::result_t result = ReadRoot(node, piece);
    // Breadth first: the nodes read so far are the queue. Every node has
    // one parent, so each is met once.
    for (size_t at = 0; PYX_SUCCEEDED(result) && at < piece.size(); ++at)
        result = ReadChildren(static_cast<uint32_t>(at), true, piece);
    return result;
}

CachedStatement* Snapshot::Cached(const char* sql) noexcept
{
    return FindOrPrepare(m_db, m_statements, sql);
}

} // namespace pair_vault
