// Byte streams over framework strings already in memory.
//
//     pyx::objptr_t<pyx::IIO> io;
//     const pyx::result_t created = pyx::memory_io::CreateMemoryIO(&body, io.Ref());
//
// The stream borrows the string: the string must outlive every reference to
// the stream, and the two are used by one thread at a time.
#pragma once

#include <pyx/iio.h>
#include <pyx/string.h>

namespace pyx {
namespace memory_io {

// A read-only stream over `text`: Write and SetSize answer 0x80000042.
// Returns 0 with the stream's only reference in *io, 0x80000046 for a null
// argument, or the code of a failed creation (*io untouched).
result_t CreateMemoryIO(const types::string8_t* text, IIO** io);

// A readable and writable stream over `text`. Writing past the end grows the
// string (bytes skipped over by a seek past the end become zero); SetSize
// resizes it. Growth is bounded by the string's largest size, just under
// 2^32 bytes: a write or size beyond it, or a failed allocation, answers
// 0x80000041 and changes neither the string nor the position.
result_t CreateMemoryIO(types::string8_t* text, IIO** io);

} // namespace memory_io
} // namespace pyx
