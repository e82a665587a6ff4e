// The process tracer interface and the record it fills.
#pragma once

#include <pyx/iobject.h>

namespace pyx {

class ITracer;

namespace detail {

// A trace record being written: the tracer's buffer and the tracer that gave
// it. The tracer stores the buffer here when it begins or grows a record.
struct TraceRecord
{
    char* buffer = nullptr;
    ITracer* tracer = nullptr; // not counted by the record

    // The buffer size a record begins with.
    static constexpr uint32_t kInitialSize = 512;

    // Begins a record at `level` with kInitialSize bytes. False when no
    // tracer, the level is filtered out or the tracer gives no buffer.
    // Inline (below ITracer), so that a statement whose level is filtered out
    // costs the one virtual call to the tracer and nothing else.
    inline bool Begin(ITracer* tracer, uint32_t level) noexcept;
    // Hands the buffer back with `length` bytes of text; a second call does
    // nothing.
    void Commit(uint32_t length) noexcept;
};

} // namespace detail

// Trace levels used by the system.
namespace trace_level {
constexpr uint32_t Critical = 200;
constexpr uint32_t Error = 300;
constexpr uint32_t Warning = 500;
constexpr uint32_t Notice = 600;
constexpr uint32_t Info = 700;
constexpr uint32_t Detail = 800;
constexpr uint32_t Verbose = 900;
constexpr uint32_t Debug = 1000;
} // namespace trace_level

class ITracer : public IObject
{
public:
    static constexpr iid_t IID = 0x6EF3329Bu;

    // Called with record->buffer null: begins a record at `level` with a
    // buffer of at least `size` bytes and stores it in the record. A non-zero
    // result or a buffer left null means no record was given.
    // Called with 1000 in place of the level on a record that has a buffer:
    // grows that buffer to at least `size` bytes, keeping its bytes, and
    // stores the (possibly moved) buffer in the record; 0 on success.
    virtual result_t BeginRecord(uint32_t level, detail::TraceRecord* record, uint32_t size) = 0;
    // Commits `length` bytes of narrow text (not terminated) and takes the
    // buffer back.
    virtual result_t CommitRecord(char* buffer, uint32_t length) = 0;

protected:
    ~ITracer() = default;
};

inline bool detail::TraceRecord::Begin(ITracer* t, uint32_t level) noexcept
{
    buffer = nullptr;
    if (t == nullptr)
        return false;
    if (__builtin_expect(t->BeginRecord(level, this, kInitialSize) != 0 || buffer == nullptr, 1)) {
        buffer = nullptr;
        return false;
    }
    tracer = t;
    return true;
}

} // namespace pyx
