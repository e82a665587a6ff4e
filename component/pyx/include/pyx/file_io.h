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
// new one gets 0666 less the umask (AttributeOwnerOnly: 0600). A name that
// is a symbolic link replaces the file the link names; the link stays
// (AttributeOpenReparsePoint: the link itself is replaced). CreateNew and
// OpenAlways create files with mode 0600.
//
// The temporary file of a CreateAlways stream is named "<file>.<process
// id>.<n>.<x>.tmp" beside the file it replaces. A process killed while it
// writes leaves it behind; RemoveStaleTemporaries removes those of a file.
#pragma once

#include <pyx/iio.h>
#include <pyx/string.h>

#include <win32/file.h>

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
// CreateAlways: a new file is readable and writable by its owner only, as
// the other modes make theirs (an existing file keeps its bits).
constexpr uint32_t AttributeOwnerOnly = 0x80000u;
// CreateAlways: a name that is a symbolic link is replaced by the new file
// instead of the file the link names, which stays as it was.
constexpr uint32_t AttributeOpenReparsePoint = 0x100000u;

// Opens `fileName` (UTF-16, handed to the system as UTF-8) and stores a new
// stream with one reference in *io. Seek origins other than Current and End
// count from the beginning; SetSize is ftruncate and keeps the position.
// A failure is the mapped system error (0x80010102 missing file, 0x80010103
// missing folder, 0x80000045 access denied, 0x80010105 for CreateNew over an
// existing name); *io is then left as it was. 0x80000046 for a null out
// pointer or a name that is not valid UTF-16.
result_t CreateIOFromFile(const file_name_t& fileName, uint32_t accessAndShare, uint32_t openMode,
                          uint32_t attributes, IIO** io) noexcept;

// Removes the temporary files that CreateAlways streams of `fileName` left
// behind when their process ended before the stream's Flush or release (a
// killed write): the files of the streams' naming beside `fileName` (as
// given: a link is not resolved) whose writer process no longer runs. A
// file whose writer still runs, this process included, is kept, and so is
// one whose process id a new process has taken since. *removed (when not
// null) counts the files removed. A failure to read the folder or to
// remove a file is answered as the mapped system error after the others
// were tried; a missing folder is no failure.
result_t RemoveStaleTemporaries(const file_name_t& fileName, uint32_t* removed = nullptr) noexcept;

namespace detail {

// The system calls of the file streams, replaceable so that tests can make
// them fail where the system would not (win32/file.h).
using FileCalls = win32::FileCalls;
// Installs `calls` for every stream of the process and answers the earlier
// ones. Not synchronised with streams in use: tests only.
inline FileCalls SetFileCalls(const FileCalls& calls) noexcept
{
    return win32::SetFileCalls(calls);
}

} // namespace detail
} // namespace pyx
