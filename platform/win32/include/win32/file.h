// Open files and the file operations by name that the runtime's file stream
// (pyx/file_io.h) is made of. Paths are UTF-8. Every function that answers a
// uint32_t answers 0 or the Windows error number of the failure, which it
// also sets as the last error (win32/last_error.h): 2 for a missing file, 3
// for a missing folder or a path through a file, 5 for no access, 80 for a
// name that exists already, 112 for a full disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

// An open file of this process; kInvalidFile stands for none.
using FileHandle = int;
constexpr FileHandle kInvalidFile = -1;

// What OpenFile asks of the file.
constexpr uint32_t kFileRead = 1;
constexpr uint32_t kFileWrite = 2;

enum class FileDisposition
{
    OpenExisting,     // a missing file fails
    OpenAlways,       // a missing file is created
    CreateNew,        // anything under the name, a symbolic link included, fails (80)
    TruncateExisting, // a missing file fails; an existing one is cut to length 0
};

// Opens `path` for `access` (kFileRead, kFileWrite or both) into `file`. A
// file the call creates gets the permission bits `mode` (less the umask);
// the descriptor is not inherited by programs the process starts. `file` is
// left as it was on failure.
uint32_t OpenFile(const char* path, uint32_t access, FileDisposition disposition, uint32_t mode,
                  FileHandle& file);
// Closes `file`; kInvalidFile is ignored.
void CloseFile(FileHandle file);

// Reads up to `count` bytes at the file's position; `read` is 0 at the end.
uint32_t ReadFile(FileHandle file, void* buffer, uint32_t count, uint32_t& read);
// Writes all `count` bytes at the file's position, or fails.
uint32_t WriteFile(FileHandle file, const void* data, uint32_t count);

enum class SeekOrigin
{
    Begin,
    Current,
    End,
};
// Moves the position and answers it; a position before the start fails (87)
// and leaves `position` as it was.
uint32_t SetFilePointer(FileHandle file, int64_t offset, SeekOrigin origin, uint64_t& position);
uint32_t GetFileSize(FileHandle file, uint64_t& size);
// Cuts or extends the file to `size`; the position stays.
uint32_t SetFileSize(FileHandle file, uint64_t size);
// Writes the file's data and size through to the disk.
uint32_t FlushFileBuffers(FileHandle file);
// Sets the permission bits of the open file.
uint32_t SetFileMode(FileHandle file, uint32_t mode);

enum class AccessPattern
{
    Random,
    Sequential,
};
// A hint to the system's caching; nothing fails.
void AdviseFileAccess(FileHandle file, AccessPattern pattern);

// What a name holds.
struct FileStatus
{
    bool folder = false;
    bool link = false; // the name is a symbolic link (only without following)
    uint32_t mode = 0; // permission bits
};
// The status of `path`, following a symbolic link when `followLink`, else
// the link's own. 2 when nothing is under the name.
uint32_t GetFileStatus(const char* path, bool followLink, FileStatus& status);

// Renames `from` over `to` at once: readers of `to` see the old file or the
// new one, never a mix. A symbolic link at `to` is replaced, not followed.
uint32_t MoveFileReplace(const char* from, const char* to);
uint32_t DeleteFile(const char* path);
// The absolute path of `path` with every symbolic link resolved.
uint32_t GetFinalPathName(const char* path, std::string& resolved);
// The permission bits a new file of the process gets when it asks for
// 0666: the umask is taken off (read without changing it).
uint32_t DefaultFileMode();
// The names in `folder` ("." and ".." left out), in no particular order.
uint32_t ListFolder(const char* folder, std::vector<std::string>& names);

// The system calls below the functions above, replaceable so that tests can
// make them fail where the system would not (permissions do not refuse
// root; a full disk). They answer as the system calls do (-1 and errno). A
// null member stands for the system's own call.
struct FileCalls
{
    int (*open)(const char* path, int flags, unsigned mode) = nullptr;
    long (*write)(int fd, const void* data, unsigned long count) = nullptr;
    int (*fsync)(int fd) = nullptr;
    int (*rename)(const char* from, const char* to) = nullptr;
};
// Installs `calls` for the whole process and answers the earlier ones. Not
// synchronised with calls in progress: tests only.
FileCalls SetFileCalls(const FileCalls& calls) noexcept;

} // namespace win32
