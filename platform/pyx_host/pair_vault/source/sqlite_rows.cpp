/*
 * Translates between SQLite rows and variant values, and turns SQLite codes into the storage
 * interface's results. A value takes two columns, an integer tag and a payload: BindValue writes
 * the payload and hands the tag back for the caller to store, and ReadValue takes both from
 * adjacent columns. The two switches mirror each other, so a kind added to one needs its
 * counterpart in the other with the same storage class. Reading trusts nothing in the row: a tag
 * and payload that do not match end in eBasesCorrupted rather than in a converted value.
 */
#include "sqlite_rows.h"

#include <pyx/results.h>

#include <limits>
#include <type_traits>

namespace pair_vault {

using pyx::types::variant_t;

pyx::result_t ResultFromSqlite(int code) noexcept
{
    // Extended codes carry their primary code in the low byte, so masking folds each family into
    // one case: SQLITE_IOERR_READ is 266, and 266 & 0xFF is 10, SQLITE_IOERR.
    switch (code & 0xFF) {
    case SQLITE_OK:
    // ROW and DONE count as success so that Statement::Run can pass the outcome of a step straight
    // through.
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

// A query without a row counts as corruption here, not as "not found". On failure `value` keeps
// what the caller had in it.
pyx::result_t QueryInt(sqlite3* db, const char* sql, int64_t& value)
{
    Statement statement(db, sql);
    const pyx::result_t found = statement.Row(pyx::eBasesCorrupted);
    if (PYX_SUCCEEDED(found))
        value = statement.Int(0);
    return found;
}

// The caller must store `tag` beside the payload, since ReadValue cannot tell the kinds apart
// without it. An unsupported kind returns eInvalidType with nothing bound, though `tag` has
// already been set to that kind.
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
        // Stored strictly as 0 or 1, the two payloads ReadValue accepts for a bool.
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
        // An empty string becomes a zero-length blob, not NULL, because BindBytes substitutes a
        // non-null pointer when the size is 0. ReadValue relies on that: it refuses NULL for this
        // tag.
        statement.BindBytes(index, text.data(), text.size());
        return pyx::sOK;
    }
    case vtString16: {
        // Little-endian code units, written unit by unit.
        const auto& text = *static_cast<const string16_t*>(address);
        std::string bytes;
        bytes.reserve(size_t(text.size()) * 2);
        // Low byte first whatever the machine's byte order: 0xD83D is written as 3D D8. Surrogates
        // are not checked or combined.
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
        // ReadValue has no case for a byte range, so the row must carry the vector's tag or it
        // could not be read back.
        tag = vtByteVector;
        return pyx::sOK;
    }
    case vtByteVector: {
        const auto& bytes = *static_cast<const byte_vector_t*>(address);
        // Element 0 of an empty vector must not be touched; BindBytes copes with the null pointer
        // when the size is 0.
        statement.BindBytes(index, bytes.empty() ? nullptr : &bytes[0], bytes.size());
        return pyx::sOK;
    }
    default:
        return pyx::eInvalidType;
    }
}

namespace {

// Reads an integer payload as T and refuses one that T cannot hold, leaving `value` untouched
// then.
template <class T> pyx::result_t ReadInteger(Statement& statement, int column, variant_t& value)
{
    if (statement.Type(column) != SQLITE_INTEGER)
        return pyx::eBasesCorrupted;
    const int64_t stored = statement.Int(column);
    const T narrowed = static_cast<T>(stored);
    // Widening back exposes a lost bit: 300 read as int8_t narrows to 44, which is not 300.
    // uint64_t is exempt because each 64-bit pattern is valid for it; a stored -2 is
    // 0xFFFFFFFFFFFFFFFE.
    if (static_cast<int64_t>(narrowed) != stored && !std::is_same<T, uint64_t>::value)
        return pyx::eBasesCorrupted;
    value = narrowed;
    return pyx::sOK;
}

} // namespace

pyx::result_t ReadValue(Statement& statement, int column, variant_t& value)
{
    using namespace pyx::types;
    // Storage classes are checked before values are fetched because SQLite's column accessors
    // convert silently: the text '7' would come back as the integer 7.
    if (statement.Type(column) != SQLITE_INTEGER)
        return pyx::eBasesCorrupted;
    // Kept at 64 bits for the switch, so that a huge tag is not cut down to one that happens to be
    // valid.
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
        // Code units take two bytes each, so an odd length cannot have come from BindValue.
        if (size % 2 != 0)
            return pyx::eBasesCorrupted;
        string16_t text(reserve_tag, static_cast<uint32_t>(size / 2));
        // Puts each unit together from its low and high byte: 3D D8 gives 0xD83D again.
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
        // SQLite returns a null pointer for a zero-length blob, so an empty payload skips the
        // insert and yields an empty vector.
        if (size)
            vector.insert(vector.end(), bytes, static_cast<uint32_t>(size));
        value = std::move(vector);
        return pyx::sOK;
    }
    default:
        return pyx::eBasesCorrupted;
    }
}

} // namespace pair_vault
