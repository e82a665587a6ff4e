// The framework's file stream: a pyx::IIO over one open file.
//
//     pyx::objptr_t<pyx::IIO> io;
//     pyx::result_t opened = pyx::CreateIOFromFile(u"/var/lib/x.xml",
//         pyx::WriteAccess | pyx::ShareRead, pyx::CreateAlways, 0, io.Ref());
//
// The sharing bits are accepted and not enforced: POSIX files have no
// sharing modes. A file that is created gets mode 0600.
#pragma once

#include <pyx/iio.h>
#include <pyx/string.h>

#include <cstdint>

namespace pyx {

using file_name_t = string16_t;

// Access and sharing bits.
constexpr uint32_t ReadAccess = 0x00001u;
constexpr uint32_t WriteAccess = 0x00002u;
constexpr uint32_t ExecuteAccess = 0x00004u;
constexpr uint32_t ShareRead = 0x10000u;
constexpr uint32_t ShareWrite = 0x20000u;
constexpr uint32_t ShareDelete = 0x40000u;

// Open modes; any other value counts as OpenExisting.
constexpr uint32_t CreateAlways = 1;     // create, or truncate an existing file
constexpr uint32_t CreateNew = 2;        // create; an existing name (a link included) fails
constexpr uint32_t OpenAlways = 3;       // open, or create a missing file
constexpr uint32_t OpenExisting = 4;     // open; a missing file fails
constexpr uint32_t TruncateExisting = 5; // open and truncate; a missing file fails

// Opens `fileName` (UTF-16, handed to the system as UTF-8) and stores a new
// stream with one reference in *io. `attributes` is accepted and ignored.
// A failure is the mapped system error (0x80010102 missing file, 0x80010103
// missing folder, 0x80000045 access denied, 0x80010105 for CreateNew over an
// existing name); *io is then left as it was. 0x80000046 for a null out
// pointer or a name that is not valid UTF-16.
result_t CreateIOFromFile(const file_name_t& fileName, uint32_t accessAndShare, uint32_t openMode,
                          uint32_t attributes, IIO** io) noexcept;

} // namespace pyx
