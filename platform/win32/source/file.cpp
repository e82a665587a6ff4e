/*
 * Wraps POSIX file calls in functions that return 0 or a Windows error number and record the same
 * outcome as the thread's last error. Functions taking a path first pass it through Named; results
 * then leave through Failed or Succeeded, and output arguments are written only on success. Open,
 * write, fsync and rename go through the replaceable table g_calls, while the other system calls
 * are made directly.
 */
#include "win32/file.h"

#include "win32/last_error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

namespace {

// ::open is variadic, so its address does not fit a pointer to a function with three fixed
// parameters.
int SystemOpen(const char* path, int flags, unsigned mode)
{
    return ::open(path, flags, static_cast<mode_t>(mode));
}
long SystemWrite(int fd, const void* data, unsigned long count)
{
    return static_cast<long>(::write(fd, data, count));
}

// Read and replaced without a lock, so change it only while no other thread is using these
// functions.
FileCalls g_calls{&SystemOpen, &SystemWrite, &::fsync, &::rename};

// Call it straight after the failing system call, before anything else can overwrite errno.
uint32_t Failed()
{
    return SetLastErrorFromErrno(errno);
}

uint32_t Succeeded()
{
    SetLastError(kErrorSuccess);
    return kErrorSuccess;
}

bool Named(const char* path)
{
    if (path && *path)
        return true;
    SetLastError(kErrorPathNotFound);
    return false;
}

} // namespace

// A null member selects the real system call, so a default can be restored singly. Passing the
// returned table back undoes the change.
FileCalls SetFileCalls(const FileCalls& calls) noexcept
{
    const FileCalls previous = g_calls;
    g_calls.open = calls.open ? calls.open : &SystemOpen;
    g_calls.write = calls.write ? calls.write : &SystemWrite;
    g_calls.fsync = calls.fsync ? calls.fsync : &::fsync;
    g_calls.rename = calls.rename ? calls.rename : &::rename;
    return previous;
}

uint32_t OpenFile(const char* path, uint32_t access, FileDisposition disposition, uint32_t mode,
                  FileHandle& file)
{
    if (!Named(path))
        return kErrorPathNotFound;
    const bool reads = (access & kFileRead) != 0;
    const bool writes = (access & kFileWrite) != 0;
    // With neither access bit set the file is opened for reading.
    int flags = writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (disposition) {
    case FileDisposition::OpenAlways:
        flags |= O_CREAT;
        break;
    case FileDisposition::CreateNew:
        // O_EXCL also refuses a symbolic link, dangling or not.
        flags |= O_CREAT | O_EXCL;
        break;
    case FileDisposition::TruncateExisting:
        flags |= O_TRUNC;
        break;
    case FileDisposition::OpenExisting:
        break;
    }
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor from leaking into programs started later. The mode
        // matters only when a file is created, and the umask still applies to it.
        fd = g_calls.open(path, flags | O_CLOEXEC, mode & 07777);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Failed();
    file = fd;
    return Succeeded();
}

void CloseFile(FileHandle file)
{
    if (file != kInvalidFile)
        ::close(file);
}

uint32_t ReadFile(FileHandle file, void* buffer, uint32_t count, uint32_t& read)
{
    ssize_t got;
    do {
        got = ::read(file, buffer, count);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return Failed();
    // A single read may return less than count; 0 means the end of the file.
    read = static_cast<uint32_t>(got);
    return Succeeded();
}

uint32_t WriteFile(FileHandle file, const void* data, uint32_t count)
{
    uint32_t done = 0;
    // A write may be partial: if 4 of 10 bytes go out, the next call starts at data + 4 with 6
    // left. After an error, the bytes already written stay in the file.
    while (done < count) {
        const long put = g_calls.write(file, static_cast<const char*>(data) + done, count - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return Failed();
        }
        done += static_cast<uint32_t>(put);
    }
    return Succeeded();
}

uint32_t SetFilePointer(FileHandle file, int64_t offset, SeekOrigin origin, uint64_t& position)
{
    const int whence = origin == SeekOrigin::Current ? SEEK_CUR
                       : origin == SeekOrigin::End   ? SEEK_END
                                                     : SEEK_SET;
    const off_t at = ::lseek(file, static_cast<off_t>(offset), whence);
    if (at < 0)
        return Failed();
    position = static_cast<uint64_t>(at);
    return Succeeded();
}

uint32_t GetFileSize(FileHandle file, uint64_t& size)
{
    struct stat info;
    if (::fstat(file, &info) != 0)
        return Failed();
    size = static_cast<uint64_t>(info.st_size);
    return Succeeded();
}

uint32_t SetFileSize(FileHandle file, uint64_t size)
{
    if (::ftruncate(file, static_cast<off_t>(size)) != 0)
        return Failed();
    return Succeeded();
}

uint32_t FlushFileBuffers(FileHandle file)
{
    if (g_calls.fsync(file) != 0)
        return Failed();
    return Succeeded();
}

uint32_t SetFileMode(FileHandle file, uint32_t mode)
{
    if (::fchmod(file, static_cast<mode_t>(mode & 07777)) != 0)
        return Failed();
    return Succeeded();
}

// Offset and length 0 cover the whole file. This is only a hint, so its result is ignored and the
// last error is left alone.
void AdviseFileAccess(FileHandle file, AccessPattern pattern)
{
    ::posix_fadvise(file, 0, 0,
                    pattern == AccessPattern::Random ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
}

uint32_t GetFileStatus(const char* path, bool followLink, FileStatus& status)
{
    if (!Named(path))
        return kErrorPathNotFound;
    struct stat info;
    // lstat describes the link itself, so status.link can be true only when followLink is false.
    if ((followLink ? ::stat(path, &info) : ::lstat(path, &info)) != 0)
        return Failed();
    status.folder = S_ISDIR(info.st_mode);
    status.link = S_ISLNK(info.st_mode);
    status.mode = static_cast<uint32_t>(info.st_mode & 07777);
    return Succeeded();
}

// rename replaces an existing target atomically; it fails when the two paths lie on different file
// systems.
uint32_t MoveFileReplace(const char* from, const char* to)
{
    if (!Named(from) || !Named(to))
        return kErrorPathNotFound;
    if (g_calls.rename(from, to) != 0)
        return Failed();
    return Succeeded();
}

uint32_t DeleteFile(const char* path)
{
    if (!Named(path))
        return kErrorPathNotFound;
    // unlink removes a symbolic link itself, not its target.
    if (::unlink(path) != 0)
        return Failed();
    return Succeeded();
}

uint32_t GetFinalPathName(const char* path, std::string& resolved)
{
    if (!Named(path))
        return kErrorPathNotFound;
    // With a null buffer realpath allocates the result, which must be released with free.
    char* found = ::realpath(path, nullptr);
    if (!found)
        return Failed();
    resolved = found;
    std::free(found);
    return Succeeded();
}

uint32_t DefaultFileMode()
{
    // umask() cannot be read without setting it, which would race with
    // other threads creating files; the process's status shows it.
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        while (std::fgets(line, sizeof(line), status))
            if (std::strncmp(line, "Umask:", 6) == 0) {
                // The value is octal: a mask of 0027 yields 0666 & ~027 = 0640. Without a readable
                // status file or Umask line, the default 022 yields 0644.
                mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
                break;
            }
        std::fclose(status);
    }
    return 0666u & ~static_cast<uint32_t>(mask);
}

uint32_t ListFolder(const char* folder, std::vector<std::string>& names)
{
    if (!Named(folder))
        return kErrorPathNotFound;
    DIR* dir = ::opendir(folder);
    if (!dir)
        return Failed();
    std::vector<std::string> found;
    // readdir returns null both at the end and on error; only errno tells them apart, so it is
    // cleared before every call.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            found.emplace_back(entry->d_name);
        errno = 0;
    }
    // Saved first because closedir may change errno.
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        return SetLastErrorFromErrno(error);
    // The caller's list is replaced only once the whole folder has been read.
    names.swap(found);
    return Succeeded();
}

} // namespace win32
