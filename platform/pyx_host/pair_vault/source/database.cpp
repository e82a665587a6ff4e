#include "database.h"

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

pyx::result_t ResultFromSqlite(int code) noexcept
{
    switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return pyx::sOK;
    case SQLITE_NOMEM:
        return pyx::eOutOfMemory;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
    case SQLITE_CONSTRAINT:
        return pyx::eBasesCorrupted;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return pyx::eLocked;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return pyx::eAccessDenied;
    case SQLITE_FULL:
        return pyx::eOutOfSpace;
    case SQLITE_IOERR:
        return pyx::eMediaError;
    case SQLITE_CANTOPEN:
        return pyx::ePathNotFound;
    case SQLITE_TOOBIG:
        return pyx::eInvalidSize;
    default:
        return pyx::eUnspecifiedError;
    }
}

// A prepared statement, finalised when it goes.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql) noexcept
    {
        m_prepared = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_statement); }

    // The result of preparing.
    pyx::result_t Prepared() const noexcept { return ResultFromSqlite(m_prepared); }

    // Binding to a statement that did not prepare does nothing: Row and Run
    // then answer the error of preparing.
    void Bind(int index, int64_t value) noexcept
    {
        if (m_statement)
            sqlite3_bind_int64(m_statement, index, value);
    }
    void Bind(int index, double value) noexcept
    {
        if (m_statement)
            sqlite3_bind_double(m_statement, index, value);
    }
    // Names and bytes are blobs: kept exactly as given, whatever their
    // encoding. Copied by SQLite.
    void BindBytes(int index, const void* data, size_t size) noexcept
    {
        if (m_statement)
            sqlite3_bind_blob64(m_statement, index, size ? data : "", size, SQLITE_TRANSIENT);
    }
    void BindName(int index, const char* name) noexcept
    {
        BindBytes(index, name, std::strlen(name));
    }
    void BindNull(int index) noexcept
    {
        if (m_statement)
            sqlite3_bind_null(m_statement, index);
    }

    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() noexcept { return sqlite3_step(m_statement); }

    // Steps to the one row expected: sOK with the row to read, `none` when
    // the statement answers no row.
    pyx::result_t Row(pyx::result_t none) noexcept
    {
        if (PYX_FAILED(Prepared()))
            return Prepared();
        const int step = Step();
        if (step == SQLITE_ROW)
            return pyx::sOK;
        return step == SQLITE_DONE ? none : ResultFromSqlite(step);
    }

    // Runs a statement that answers no row.
    pyx::result_t Run() noexcept
    {
        return PYX_FAILED(Prepared()) ? Prepared() : ResultFromSqlite(Step());
    }

    int Type(int column) noexcept { return sqlite3_column_type(m_statement, column); }
    int64_t Int(int column) noexcept { return sqlite3_column_int64(m_statement, column); }
    double Real(int column) noexcept { return sqlite3_column_double(m_statement, column); }
    const unsigned char* Bytes(int column, size_t& size) noexcept
    {
        const void* data = sqlite3_column_blob(m_statement, column);
        size = static_cast<size_t>(sqlite3_column_bytes(m_statement, column));
        return static_cast<const unsigned char*>(data);
    }
    std::string Text(int column)
    {
        size_t size = 0;
        const unsigned char* data = Bytes(column, size);
        return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_prepared;
};

// One row expected: its first column as an integer.
pyx::result_t QueryInt(sqlite3* db, const char* sql, int64_t& value)
{
    Statement statement(db, sql);
    const pyx::result_t found = statement.Row(pyx::eBasesCorrupted);
    if (PYX_SUCCEEDED(found))
        value = statement.Int(0);
    return found;
}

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

// --- values ----------------------------------------------------------------------

// Writes the value's payload into parameter `index`. The stored tag is the
// value's kind (a byte range is stored as a byte vector).
pyx::result_t BindValue(Statement& statement, int index, const variant_t& value, uint32_t& tag)
{
    using namespace pyx::types;
    tag = value.GetKind();
    const void* address = value.GetValueAddress();
    switch (tag) {
    case vtEmpty:
    case vtMarker:
        statement.BindNull(index);
        return pyx::sOK;
    case vtBool:
        statement.Bind(index, int64_t(*static_cast<const bool*>(address) ? 1 : 0));
        return pyx::sOK;
    case vtInt8:
        statement.Bind(index, int64_t(*static_cast<const int8_t*>(address)));
        return pyx::sOK;
    case vtInt16:
        statement.Bind(index, int64_t(*static_cast<const int16_t*>(address)));
        return pyx::sOK;
    case vtInt32:
        statement.Bind(index, int64_t(*static_cast<const int32_t*>(address)));
        return pyx::sOK;
    case vtInt64:
        statement.Bind(index, *static_cast<const int64_t*>(address));
        return pyx::sOK;
    case vtUInt8:
        statement.Bind(index, int64_t(*static_cast<const uint8_t*>(address)));
        return pyx::sOK;
    case vtUInt16:
        statement.Bind(index, int64_t(*static_cast<const uint16_t*>(address)));
        return pyx::sOK;
    case vtUInt32:
        statement.Bind(index, int64_t(*static_cast<const uint32_t*>(address)));
        return pyx::sOK;
    case vtUInt64:
        // The bit pattern: SQLite integers are signed 64-bit.
        statement.Bind(index, static_cast<int64_t>(*static_cast<const uint64_t*>(address)));
        return pyx::sOK;
    case vtDouble:
        statement.Bind(index, *static_cast<const double*>(address));
        return pyx::sOK;
    case vtDateTime:
        statement.Bind(
            index, static_cast<int64_t>(static_cast<const pyx::datetime_t*>(address)->GetValue()));
        return pyx::sOK;
    case vtString8: {
        const auto& text = *static_cast<const string8_t*>(address);
        statement.BindBytes(index, text.data(), text.size());
        return pyx::sOK;
    }
    case vtString16: {
        // Little-endian code units, written unit by unit.
        const auto& text = *static_cast<const string16_t*>(address);
        std::string bytes;
        bytes.reserve(size_t(text.size()) * 2);
        for (char16_t unit : text) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
        statement.BindBytes(index, bytes.data(), bytes.size());
        return pyx::sOK;
    }
    case vtByteRange: {
        const auto& range = *static_cast<const byte_range_t*>(address);
        statement.BindBytes(index, range.first, range.size());
        tag = vtByteVector;
        return pyx::sOK;
    }
    case vtByteVector: {
        const auto& bytes = *static_cast<const byte_vector_t*>(address);
        statement.BindBytes(index, bytes.empty() ? nullptr : &bytes[0], bytes.size());
        return pyx::sOK;
    }
    default:
        return pyx::eInvalidType;
    }
}

template <class T> pyx::result_t ReadInteger(Statement& statement, int column, variant_t& value)
{
    if (statement.Type(column) != SQLITE_INTEGER)
        return pyx::eBasesCorrupted;
    const int64_t stored = statement.Int(column);
    const T narrowed = static_cast<T>(stored);
    if (static_cast<int64_t>(narrowed) != stored && !std::is_same<T, uint64_t>::value)
        return pyx::eBasesCorrupted;
    value = narrowed;
    return pyx::sOK;
}

// Rebuilds the stored value from its tag and payload (columns `column` and
// `column` + 1).
pyx::result_t ReadValue(Statement& statement, int column, variant_t& value)
{
    using namespace pyx::types;
    if (statement.Type(column) != SQLITE_INTEGER)
        return pyx::eBasesCorrupted;
    const int64_t tag = statement.Int(column);
    const int data = column + 1;
    const int type = statement.Type(data);
    size_t size = 0;
    switch (tag) {
    case vtEmpty:
    case vtMarker:
        if (type != SQLITE_NULL)
            return pyx::eBasesCorrupted;
        value.Reset();
        value.AssignFrom(static_cast<uint32_t>(tag), nullptr);
        return pyx::sOK;
    case vtBool: {
        if (type != SQLITE_INTEGER || (statement.Int(data) != 0 && statement.Int(data) != 1))
            return pyx::eBasesCorrupted;
        value = statement.Int(data) == 1;
        return pyx::sOK;
    }
    case vtInt8:
        return ReadInteger<int8_t>(statement, data, value);
    case vtInt16:
        return ReadInteger<int16_t>(statement, data, value);
    case vtInt32:
        return ReadInteger<int32_t>(statement, data, value);
    case vtInt64:
        return ReadInteger<int64_t>(statement, data, value);
    case vtUInt8:
        return ReadInteger<uint8_t>(statement, data, value);
    case vtUInt16:
        return ReadInteger<uint16_t>(statement, data, value);
    case vtUInt32:
        return ReadInteger<uint32_t>(statement, data, value);
    case vtUInt64:
        return ReadInteger<uint64_t>(statement, data, value);
    case vtDouble:
        // SQLite keeps no NaN: it stores NULL in its place.
        if (type == SQLITE_NULL) {
            value = std::numeric_limits<double>::quiet_NaN();
            return pyx::sOK;
        }
        if (type != SQLITE_FLOAT)
            return pyx::eBasesCorrupted;
        value = statement.Real(data);
        return pyx::sOK;
    case vtDateTime:
        if (type != SQLITE_INTEGER)
            return pyx::eBasesCorrupted;
        value = pyx::datetime_t(static_cast<uint64_t>(statement.Int(data)));
        return pyx::sOK;
    case vtString8: {
        if (type != SQLITE_BLOB)
            return pyx::eBasesCorrupted;
        const unsigned char* bytes = statement.Bytes(data, size);
        value = string8_t(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(size));
        return pyx::sOK;
    }
    case vtString16: {
        if (type != SQLITE_BLOB)
            return pyx::eBasesCorrupted;
        const unsigned char* bytes = statement.Bytes(data, size);
        if (size % 2 != 0)
            return pyx::eBasesCorrupted;
        string16_t text(reserve_tag, static_cast<uint32_t>(size / 2));
        for (size_t i = 0; i < size; i += 2)
            text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        value = std::move(text);
        return pyx::sOK;
    }
    case vtByteVector: {
        if (type != SQLITE_BLOB)
            return pyx::eBasesCorrupted;
        const unsigned char* bytes = statement.Bytes(data, size);
        byte_vector_t vector;
        if (size)
            vector.insert(vector.end(), bytes, static_cast<uint32_t>(size));
        value = std::move(vector);
        return pyx::sOK;
    }
    default:
        return pyx::eBasesCorrupted;
    }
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

    sqlite3* db = nullptr;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    const int opened = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (opened != SQLITE_OK) {
        const int system = db ? sqlite3_system_errno(db) : 0;
        sqlite3_close(db);
        return system ? ResultFromErrno(system) : ResultFromSqlite(opened);
    }
    std::shared_ptr<Database> result(new (std::nothrow) Database(db, readOnly));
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
    if (PYX_FAILED(configured))
        return configured;
    database = std::move(result);
    return pyx::sOK;
}

Database::~Database()
{
    if (m_inTransaction)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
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
    if (m_inTransaction)
        return pyx::sOK;
    const pyx::result_t begun = Execute("BEGIN IMMEDIATE");
    if (PYX_SUCCEEDED(begun))
        m_inTransaction = true;
    return begun;
}

pyx::result_t Database::Flush()
{
    if (!m_inTransaction)
        return pyx::sOK;
    const pyx::result_t committed = Execute("COMMIT");
    // A failed commit may have ended the transaction (SQLite rolls back on
    // some errors) or kept it (busy): follow the connection.
    m_inTransaction = sqlite3_get_autocommit(m_db) == 0;
    return committed;
}

pyx::result_t Database::CheckNode(node_id_t node)
{
    Statement statement(m_db, "SELECT 1 FROM nodes WHERE id = ?");
    statement.Bind(1, node);
    return statement.Row(pyx::ePathNotFound);
}

pyx::result_t Database::CreateChild(node_id_t parent, const char* name, node_id_t& child)
{
    pyx::result_t result = CheckNode(parent);
    if (PYX_SUCCEEDED(result))
        result = BeginChange();
    if (PYX_FAILED(result))
        return result;
    Statement statement(m_db,
                        "INSERT INTO nodes (parent, position, name) VALUES (?1, "
                        "(SELECT COALESCE(MAX(position), -1) + 1 FROM nodes WHERE parent = ?1),"
                        " ?2)");
    statement.Bind(1, parent);
    statement.BindName(2, name);
    result = statement.Run();
    if (PYX_SUCCEEDED(result))
        child = sqlite3_last_insert_rowid(m_db);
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
    Statement statement(m_db, "DELETE FROM nodes WHERE id = ?");
    statement.Bind(1, child);
    return statement.Run();
}

pyx::result_t Database::ChildByIndex(node_id_t parent, uint32_t index, node_id_t& child)
{
    pyx::result_t result = CheckNode(parent);
    if (PYX_FAILED(result))
        return result;
    Statement statement(m_db,
                        "SELECT id FROM nodes WHERE parent = ? ORDER BY position LIMIT 1 OFFSET ?");
    statement.Bind(1, parent);
    statement.Bind(2, int64_t(index));
    result = statement.Row(pyx::eInvalidArgument);
    if (PYX_SUCCEEDED(result))
        child = statement.Int(0);
    return result;
}

pyx::result_t Database::ChildByName(node_id_t parent, const char* name, node_id_t& child)
{
    pyx::result_t result = CheckNode(parent);
    if (PYX_FAILED(result))
        return result;
    Statement statement(
        m_db, "SELECT id FROM nodes WHERE parent = ? AND name = ? ORDER BY position LIMIT 1");
    statement.Bind(1, parent);
    statement.BindName(2, name);
    result = statement.Row(pyx::ePathNotFound);
    if (PYX_SUCCEEDED(result))
        child = statement.Int(0);
    return result;
}

pyx::result_t Database::NodeName(node_id_t node, std::string& name)
{
    Statement statement(m_db, "SELECT name FROM nodes WHERE id = ?");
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
    Statement statement(m_db, sql);
    statement.Bind(1, node);
    result = statement.Row(pyx::eBasesCorrupted);
    if (PYX_SUCCEEDED(result))
        count = static_cast<uint32_t>(statement.Int(0));
    return result;
}

pyx::result_t Database::NameAt(const char* sql, node_id_t node, uint32_t index, std::string& name)
{
    pyx::result_t result = CheckNode(node);
    if (PYX_FAILED(result))
        return result;
    Statement statement(m_db, sql);
    statement.Bind(1, node);
    statement.Bind(2, int64_t(index));
    result = statement.Row(pyx::eInvalidArgument);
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
    if (PYX_FAILED(result))
        return result;
    // A new name goes after the others; an existing one keeps its place.
    Statement statement(m_db, "INSERT INTO node_values (node, position, name, type, data) VALUES "
                              "(?1, (SELECT COALESCE(MAX(position), -1) + 1 FROM node_values "
                              "WHERE node = ?1), ?2, ?3, ?4) "
                              "ON CONFLICT (node, name) DO UPDATE SET type = excluded.type, "
                              "data = excluded.data");
    if (PYX_FAILED(statement.Prepared()))
        return statement.Prepared();
    statement.Bind(1, node);
    statement.BindName(2, name);
    uint32_t tag = 0;
    try {
        result = BindValue(statement, 4, value, tag);
    } catch (...) {
        return pyx::eOutOfMemory; // the UTF-16 bytes could not be laid out
    }
    if (PYX_FAILED(result))
        return result;
    statement.Bind(3, int64_t(tag));
    return statement.Run();
}

pyx::result_t Database::GetValue(node_id_t node, const char* name, variant_t& value)
{
    pyx::result_t result = CheckNode(node);
    if (PYX_FAILED(result))
        return result;
    Statement statement(m_db, "SELECT type, data FROM node_values WHERE node = ? AND name = ?");
    statement.Bind(1, node);
    statement.BindName(2, name);
    result = statement.Row(pyx::eFileNotFound);
    return PYX_SUCCEEDED(result) ? ReadValue(statement, 0, value) : result;
}

pyx::result_t Database::GetValueByIndex(node_id_t node, uint32_t index, variant_t& value)
{
    pyx::result_t result = CheckNode(node);
    if (PYX_FAILED(result))
        return result;
    Statement statement(m_db, "SELECT type, data FROM node_values WHERE node = ? "
                              "ORDER BY position LIMIT 1 OFFSET ?");
    statement.Bind(1, node);
    statement.Bind(2, int64_t(index));
    result = statement.Row(pyx::eInvalidArgument);
    return PYX_SUCCEEDED(result) ? ReadValue(statement, 0, value) : result;
}

} // namespace pair_vault
