// The framework's file stream: a pyx::IIO over one open file.
//
//     pyx::objptr_t<pyx::IIO> io;
//     pyx::result_t opened = pyx::CreateIOFromFile(u"/var/lib/x.xml",
//         pyx::WriteAccess | pyx::ShareRead, pyx::CreateAlways, 0, io.Ref());
//
// The sharing bits are accepted and not enforced: POSIX files have no
// mandatory sharing modes, so another program may write a file while a
// stream holds it.
//
// CreateAlways never truncates the named file: the stream writes a
// temporary file beside it, and its Flush (which a storage's flush calls)
// syncs the data and renames the temporary file over the name. A stream
// released without a successful Flush removes its temporary file and leaves
// the named file as it was. A replaced file keeps its permission bits; a
// new one gets 0666 less the umask. A name that is a symbolic link replaces
// the file the link names; the link stays. CreateNew and OpenAlways create files
// with mode 0600.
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

// Attribute bits. READONLY clears the write bits of a file the call
// creates; RANDOM and SEQUENTIAL are handed to posix_fadvise. ARCHIVE,
// HIDDEN, SYSTEM and NO_BUFFERING have no POSIX meaning and are ignored.
constexpr uint32_t AttributeReadOnly = 0x00001u;
constexpr uint32_t AttributeArchive = 0x00002u;
constexpr uint32_t AttributeHidden = 0x00004u;
constexpr uint32_t AttributeSystem = 0x00008u;
constexpr uint32_t AttributeNoBuffering = 0x10000u;
constexpr uint32_t AttributeRandomAccess = 0x20000u;
constexpr uint32_t AttributeSequentialScan = 0x40000u;

// Opens `fileName` (UTF-16, handed to the system as UTF-8) and stores a new
// stream with one reference in *io. Seek origins other than Current and End
// count from the beginning; SetSize is ftruncate and keeps the position.
// A failure is the mapped system error (0x80010102 missing file, 0x80010103
// missing folder, 0x80000045 access denied, 0x80010105 for CreateNew over an
// existing name); *io is then left as it was. 0x80000046 for a null out
// pointer or a name that is not valid UTF-16.
result_t CreateIOFromFile(const file_name_t& fileName, uint32_t accessAndShare, uint32_t openMode,
                          uint32_t attributes, IIO** io) noexcept;

namespace detail {

// The system calls of the file streams, replaceable so that tests can make
// them fail where the system would not (permissions do not refuse root; a
// full disk). A null member stands for the system's own call.
struct FileCalls
{
    int (*open)(const char* path, int flags, unsigned mode) = nullptr;
    long (*write)(int fd, const void* data, unsigned long count) = nullptr;
    int (*fsync)(int fd) = nullptr;
    int (*rename)(const char* from, const char* to) = nullptr;
};
// Installs `calls` for every stream of the process and answers the earlier
// ones. Not synchronised with streams in use: tests only.
FileCalls SetFileCalls(const FileCalls& calls) noexcept;

} // namespace detail
} // namespace pyx
