// The SQLite rows behind the storage nodes: result codes, prepared
// statements (their own or a connection's cached ones) and the value
// payloads as they are written into and read from a row.
#pragma once

#include <pyx/base.h>
#include <pyx/variant.h>

#include <cstdint>
#include <cstring>
#include <sqlite3.h>
#include <string>

namespace pair_vault {

// The storage interface's code for an SQLite result.
pyx::result_t ResultFromSqlite(int code) noexcept;

// A statement prepared once for a connection and reused: preparing costs
// more than running the short statements behind node operations.
struct CachedStatement
{
    const char* sql;
    sqlite3_stmt* statement;
    bool busy;
};

// A prepared statement: its own, finalised when it goes, or the
// connection's cached one, reset and unbound when it goes so that it holds
// no lock and no value between uses.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql) noexcept
    {
        m_prepared = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
    }
    // A cached statement still in use (a nested operation) is not shared:
    // this one then prepares its own.
    Statement(sqlite3* db, CachedStatement* cached, const char* sql) noexcept
    {
        if (cached && !cached->busy) {
            m_cached = cached;
            m_cached->busy = true;
            m_statement = cached->statement;
            m_prepared = SQLITE_OK;
        } else {
            m_prepared = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement()
    {
        if (m_cached) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
            m_cached->busy = false;
        } else {
            sqlite3_finalize(m_statement);
        }
    }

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
    CachedStatement* m_cached = nullptr;
    int m_prepared;
};

// One row expected: its first column as an integer.
pyx::result_t QueryInt(sqlite3* db, const char* sql, int64_t& value);

// Writes the value's payload into parameter `index`. The stored tag is the
// value's kind (a byte range is stored as a byte vector).
pyx::result_t BindValue(Statement& statement, int index, const pyx::types::variant_t& value,
                        uint32_t& tag);
// Rebuilds the stored value from its tag and payload (columns `column` and
// `column` + 1); 0x80000069 when they do not fit together.
pyx::result_t ReadValue(Statement& statement, int column, pyx::types::variant_t& value);

} // namespace pair_vault
