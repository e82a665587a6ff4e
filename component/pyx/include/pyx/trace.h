// Formatting of trace records: a small stream that writes one line straight
// into the tracer's record buffer with the formatting rules of a standard
// output stream (flags, width, fill, radix).
//
// Every trace statement follows one pattern: begin a record at the
// statement's level, and only when the tracer gives one, format and commit:
//     pyx::detail::TraceRecord record;
//     if (record.Begin(tracer, pyx::trace_level::Error))
//         pyx::detail::WriteTraceRecord(record, "Open failed: ", path);
// or, in one call, pyx::detail::TraceLine(tracer, level, values...). When the
// level is filtered out nothing is formatted and nothing is allocated.
#pragma once

#include <pyx/itracer.h>
#include <pyx/string.h>

#include <cstdint>
#include <iomanip>
#include <ios>
#include <string>

namespace pyx {

class Exception;

namespace detail {

// Format flags, with the values of a standard output stream.
namespace trace_flags {
constexpr uint32_t skipws = 0x0001;
constexpr uint32_t showbase = 0x0008;
constexpr uint32_t left = 0x0040;
constexpr uint32_t right = 0x0080;
constexpr uint32_t internal = 0x0100;
constexpr uint32_t dec = 0x0200;
constexpr uint32_t oct = 0x0400;
constexpr uint32_t hex = 0x0800;
constexpr uint32_t scientific = 0x1000;
constexpr uint32_t fixed = 0x2000;
constexpr uint32_t basefield = 0x0E00;
constexpr uint32_t adjustfield = 0x01C0;
constexpr uint32_t floatfield = 0x3000;
} // namespace trace_flags

// A result code in its fixed form: "0x" and eight lower-case hexadecimal
// digits. The stream's flags and fill are left as they were; a width set
// before is consumed.
struct TraceResult
{
    result_t code;
};

// The location of a failed check: file ":" line "(" expression "),("
// condition ") failed: ". Missing texts are written as "(null)".
struct TraceCheckLocation
{
    const char* file;
    int32_t line;
    const char* expression;
    const char* condition;
};

// The stream over one begun record. It lives on the stack for one trace
// statement and commits the record when it is closed or destroyed. Writers
// never throw.
//
// When the tracer cannot grow the record, the record is marked failed: what
// was written so far stays, later writers add nothing, and the record is
// committed with the text written before the failure.
class TraceStream
{
public:
    static constexpr uint32_t kInitialCapacity = 512;

    // `record` must have been begun (TraceRecord::Begin returned true).
    explicit TraceStream(TraceRecord* record) noexcept;
    TraceStream(const TraceStream&) = delete;
    TraceStream& operator=(const TraceStream&) = delete;
    ~TraceStream() { Close(); }

    // Forgets the buffer and commits the record with the bytes written. A
    // second call does nothing.
    void Close() noexcept;

    // Room for n more bytes: the place to write them, or null when the
    // record cannot take them (nothing is written then). Grows the buffer
    // through the tracer to max(2 x capacity, need).
    char* Reserve(uint32_t n) noexcept;

    uint32_t length() const noexcept { return m_length; }
    uint32_t capacity() const noexcept { return m_capacity; }
    // True once a growth of the record failed.
    bool failed() const noexcept { return m_failed; }

    uint32_t flags() const noexcept { return m_flags; }
    // Both setters return the previous flags.
    uint32_t flags(uint32_t value) noexcept;
    uint32_t setf(uint32_t value, uint32_t mask) noexcept;
    int32_t width() const noexcept { return m_width; }
    int32_t width(int32_t value) noexcept;
    int32_t precision() const noexcept { return m_precision; }
    int32_t precision(int32_t value) noexcept;
    char fill() const noexcept { return m_fill; }
    char fill(char value) noexcept; // returns the previous fill

    // One padded item: prefix (a sign, "0x" or "0") and body, placed with
    // the fill by the adjust flags; the width is reset afterwards.
    void WritePadded(const char* prefix, uint32_t prefixLength, const char* body,
                     uint32_t bodyLength) noexcept;
    // UTF-16 text converted to UTF-8, padded like WritePadded (the width
    // counts UTF-8 bytes).
    void WritePaddedWide(const char16_t* text, uint32_t length) noexcept;

    TraceStream& operator<<(const char* text) noexcept;
    TraceStream& operator<<(const char16_t* text) noexcept;
    TraceStream& operator<<(const std::string& text) noexcept;
    TraceStream& operator<<(const std::u16string& text) noexcept;
    TraceStream& operator<<(const types::string8_t& text) noexcept;
    TraceStream& operator<<(const string16_t& text) noexcept;

    TraceStream& operator<<(int value) noexcept { return WriteSigned(value, 32); }
    TraceStream& operator<<(unsigned value) noexcept { return WriteUnsigned(value); }
    TraceStream& operator<<(long value) noexcept { return WriteSigned(value, sizeof(long) * 8); }
    TraceStream& operator<<(unsigned long value) noexcept { return WriteUnsigned(value); }
    TraceStream& operator<<(long long value) noexcept { return WriteSigned(value, 64); }
    TraceStream& operator<<(unsigned long long value) noexcept { return WriteUnsigned(value); }
    // "0x" and the value's hexadecimal digits without leading zeros.
    TraceStream& operator<<(const void* pointer) noexcept;

    TraceStream& operator<<(TraceResult result) noexcept;
    TraceStream& operator<<(const TraceCheckLocation& location) noexcept;
    // The display text of the exception, then ";" and the display text of
    // each nested exception. A text that cannot be converted to narrow text
    // is written as "<Exception display text conversion error>".
    TraceStream& operator<<(const Exception& exception) noexcept;

    // hex, oct, dec, showbase, left, right, internal, fixed and scientific
    // take effect; every other manipulator is ignored.
    TraceStream& operator<<(std::ios_base& (*manipulator)(std::ios_base&)) noexcept;
    TraceStream& operator<<(decltype(std::setw(0)) manipulator) noexcept;
    TraceStream& operator<<(decltype(std::setprecision(0)) manipulator) noexcept;
    // Other parameterised manipulators are ignored (the fill is set with
    // fill()).
    TraceStream& operator<<(decltype(std::setfill('\0'))) noexcept { return *this; }
    TraceStream& operator<<(decltype(std::setbase(0))) noexcept { return *this; }
    TraceStream& operator<<(decltype(std::setiosflags(std::ios_base::fmtflags()))) noexcept
    {
        return *this;
    }
    TraceStream& operator<<(decltype(std::resetiosflags(std::ios_base::fmtflags()))) noexcept
    {
        return *this;
    }

private:
    TraceStream& WriteSigned(long long value, unsigned bits) noexcept;
    TraceStream& WriteUnsigned(unsigned long long value) noexcept;
    void WriteText(const char* text, uint32_t length) noexcept;
    unsigned Radix() const noexcept;

    TraceRecord* m_record;
    char* m_data;
    uint32_t m_capacity = kInitialCapacity;
    uint32_t m_length = 0;
    uint32_t m_flags = trace_flags::skipws | trace_flags::dec;
    int32_t m_precision = 6;
    int32_t m_width = 0;
    char m_fill = ' ';
    bool m_failed = false;
};

// Opens a stream on a record already begun, writes the values in order and
// commits the record.
template <class... Values>
void WriteTraceRecord(TraceRecord& record, const Values&... values) noexcept
{
    TraceStream stream(&record);
    (void)(stream << ... << values);
}

// Begins a record at `level` and, only when the tracer gives one, writes the
// values and commits it. True when a record was written.
template <class... Values>
bool TraceLine(ITracer* tracer, uint32_t level, const Values&... values) noexcept
{
    TraceRecord record;
    if (!record.Begin(tracer, level))
        return false;
    WriteTraceRecord(record, values...);
    return true;
}

// The record of a call whose result failed its PYX_SUCCEEDED check, at level
// 300: the check location (with "PYX_SUCCEEDED(_result)" as the condition),
// "result = ", the result code, the message, then (withCodeText) the code's
// text and ".".
void TraceFailedResult(ITracer* tracer, const char* file, int32_t line, const char* statement,
                       result_t result, const char* message, bool withCodeText = true) noexcept;

// Returns `result`; traces it with TraceFailedResult when it is a failure.
inline result_t CheckResultTraced(result_t result, ITracer* tracer, const char* file, int32_t line,
                                  const char* statement, const char* message) noexcept
{
    if (!PYX_SUCCEEDED(result))
        TraceFailedResult(tracer, file, line, statement, result, message);
    return result;
}

} // namespace detail
} // namespace pyx

// Evaluates to the statement's result code; a failure is traced at level 300
// with the statement's text, the result, the message and the code's text.
#define PYX_TRACE_IF_FAILED(_tracer, _statement, _message)                                         \
    ::pyx::detail::CheckResultTraced((_statement), (_tracer), __FILE__, __LINE__, #_statement,     \
                                     (_message))
