/*
 * Reports what kind of file a path names and creates empty files that only their owner may access,
 * with failures left in the last error.
 */
#include "win32/file_system.h"

#include "win32/last_error.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

uint32_t GetFileAttributes(const char* path)
{
    if (!path || !*path) {
        SetLastError(kErrorPathNotFound);
        return kInvalidFileAttributes;
    }
    std::string examined(path);
    // lstat would follow a link whose path ends in a slash, so "link/" is examined as "link"; the
    // size test keeps "/" itself.
    while (examined.size() > 1 && examined.back() == '/')
        examined.pop_back();
    struct stat status;
    if (::lstat(examined.c_str(), &status) != 0) {
        SetLastErrorFromErrno(errno);
        return kInvalidFileAttributes;
    }
    if (S_ISLNK(status.st_mode))
        return kFileAttributeReparsePoint;
    if (S_ISDIR(status.st_mode))
        return kFileAttributeDirectory;
    return kFileAttributeNormal;
}

// A failure is both returned and stored as the last error; success leaves the stored one alone.
uint32_t CreateNewPrivateFile(const char* path)
{
    if (!path || !*path) {
        SetLastError(kErrorPathNotFound);
        return kErrorPathNotFound;
    }
    // O_EXCL also refuses a symbolic link, dangling or not.
    const int fd = ::open(path, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return SetLastErrorFromErrno(errno);
    ::close(fd);
    return kErrorSuccess;
}

} // namespace win32
