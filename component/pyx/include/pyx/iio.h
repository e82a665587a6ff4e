// The framework's byte stream.
#pragma once

#include <pyx/iobject.h>

namespace pyx {

// Seek origins; any other value counts as the beginning.
namespace io_origin {
constexpr uint32_t Begin = 0;
constexpr uint32_t Current = 1;
constexpr uint32_t End = 2;
} // namespace io_origin

// A stream of bytes with a position. Positions and sizes are 64-bit, single
// transfers 32-bit. Not synchronised: one user at a time.
class IIO : public IObject
{
public:
    static constexpr iid_t IID = 0x0000000Au;

    // Up to `count` bytes from the position into `buffer`; *read receives the
    // number copied, 0 at or past the end.
    virtual result_t Read(void* buffer, uint32_t count, uint32_t* read) = 0;
    // `count` bytes at the position; *written receives the number written.
    virtual result_t Write(const void* data, uint32_t count, uint32_t* written) = 0;
    // Moves the position to offset from the origin; newPosition may be null.
    virtual result_t Seek(uint32_t origin, int64_t offset, uint64_t* newPosition) = 0;
    virtual result_t GetPosition(uint64_t* position) = 0;
    virtual result_t GetSize(uint64_t* size) = 0;
    // Cuts or extends the stream; the position does not move.
    virtual result_t SetSize(uint64_t size) = 0;
    virtual result_t Flush() = 0;

protected:
    ~IIO() = default;
};

} // namespace pyx
