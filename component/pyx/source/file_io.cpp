#include <pyx/file_io.h>

#include <pyx/exceptions.h>
#include <pyx/object.h>
#include <pyx/results_text.h>
#include <pyx/textconv.h>
#include <win32/last_error.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace pyx {
namespace detail {

namespace {

int SystemOpen(const char* path, int flags, unsigned mode)
{
    return ::open(path, flags, static_cast<mode_t>(mode));
}
long SystemWrite(int fd, const void* data, unsigned long count)
{
    return static_cast<long>(::write(fd, data, count));
}

FileCalls g_calls{&SystemOpen, &SystemWrite, &::fsync, &::rename};

result_t LastSystemError() noexcept
{
    return ResultFromWin32Error(win32::Win32ErrorFromErrno(errno));
}

int OpenFile(const std::string& path, int flags, unsigned mode)
{
    int fd;
    do {
        fd = g_calls.open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The process's umask, read without changing it (umask() cannot be read
// without setting it, which would race with other threads creating files).
mode_t CurrentUmask() noexcept
{
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        while (std::fgets(line, sizeof(line), status))
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
                break;
            }
        std::fclose(status);
    }
    return mask;
}

// A name beside `target` that no other stream uses at the same time; the
// exclusive create settles any collision.
std::string TemporaryName(const std::string& target)
{
    static std::atomic<uint32_t> counter{0};
    struct timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char suffix[64];
    std::snprintf(suffix, sizeof(suffix), ".%d.%u.%lx.tmp", static_cast<int>(::getpid()),
                  static_cast<unsigned>(counter.fetch_add(1)),
                  static_cast<unsigned long>(now.tv_nsec));
    return target + suffix;
}

} // namespace

FileCalls SetFileCalls(const FileCalls& calls) noexcept
{
    const FileCalls previous = g_calls;
    g_calls.open = calls.open ? calls.open : &SystemOpen;
    g_calls.write = calls.write ? calls.write : &SystemWrite;
    g_calls.fsync = calls.fsync ? calls.fsync : &::fsync;
    g_calls.rename = calls.rename ? calls.rename : &::rename;
    return previous;
}

// One open descriptor; closed with the last reference. A stream made by
// CreateAlways writes `m_temporary` until a Flush renames it to `m_target`.
class FileIO : public ObjectRootEx<NoServiceStrategy>, public IIO
{
public:
    using Interfaces = InterfaceList<IIO>;

    FileIO(int fd, std::string temporary, std::string target) noexcept
        : m_fd(fd), m_temporary(std::move(temporary)), m_target(std::move(target))
    {
    }
    ~FileIO()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temporary.empty())
            ::unlink(m_temporary.c_str());
    }

    result_t Read(void* buffer, uint32_t count, uint32_t* read) override
    {
        if (!buffer && count)
            return eInvalidArgument;
        ssize_t got;
        do {
            got = ::read(m_fd, buffer, count);
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            return LastSystemError();
        if (read)
            *read = static_cast<uint32_t>(got);
        return sOK;
    }

    result_t Write(const void* data, uint32_t count, uint32_t* written) override
    {
        if (!data && count)
            return eInvalidArgument;
        uint32_t done = 0;
        while (done < count) {
            const long put =
                g_calls.write(m_fd, static_cast<const char*>(data) + done, count - done);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return LastSystemError();
            }
            done += static_cast<uint32_t>(put);
        }
        if (written)
            *written = done;
        return sOK;
    }

    result_t Seek(uint32_t origin, int64_t offset, uint64_t* newPosition) override
    {
        const int whence = origin == io_origin::Current ? SEEK_CUR
                           : origin == io_origin::End   ? SEEK_END
                                                        : SEEK_SET;
        const off_t at = ::lseek(m_fd, static_cast<off_t>(offset), whence);
        if (at < 0)
            return LastSystemError();
        if (newPosition)
            *newPosition = static_cast<uint64_t>(at);
        return sOK;
    }

    result_t GetPosition(uint64_t* position) override
    {
        if (!position)
            return eInvalidArgument;
        return Seek(io_origin::Current, 0, position);
    }

    result_t GetSize(uint64_t* size) override
    {
        if (!size)
            return eInvalidArgument;
        struct stat info;
        if (::fstat(m_fd, &info) != 0)
            return LastSystemError();
        *size = static_cast<uint64_t>(info.st_size);
        return sOK;
    }

    result_t SetSize(uint64_t size) override
    {
        if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0)
            return LastSystemError();
        return sOK;
    }

    result_t Flush() override
    {
        if (g_calls.fsync(m_fd) != 0)
            return LastSystemError();
        if (m_temporary.empty())
            return sOK;
        if (g_calls.rename(m_temporary.c_str(), m_target.c_str()) != 0)
            return LastSystemError();
        m_temporary.clear();
        return sOK;
    }

private:
    int m_fd;
    std::string m_temporary;
    const std::string m_target;
};

namespace {

// CreateAlways: a temporary file beside `path` with the permission bits the
// file will have. Refused like the system would refuse writing the file
// itself: an existing file must be writable.
int CreateReplacement(const std::string& path, int accessFlags, uint32_t attributes,
                      std::string& temporary)
{
    struct stat existing;
    mode_t mode;
    if (::stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        const int probe = OpenFile(path, O_WRONLY, 0);
        if (probe < 0)
            return -1;
        ::close(probe);
        mode = existing.st_mode & 07777;
    } else {
        if (errno != ENOENT)
            return -1;
        mode = 0666 & ~CurrentUmask();
        if (attributes & AttributeReadOnly)
            mode &= ~0222;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = TemporaryName(path);
        const int fd = OpenFile(temporary, accessFlags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            if (::fchmod(fd, mode) != 0) {
                const int error = errno;
                ::close(fd);
                ::unlink(temporary.c_str());
                errno = error;
                return -1;
            }
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    temporary.clear();
    return -1;
}

} // namespace
} // namespace detail

result_t CreateIOFromFile(const file_name_t& fileName, uint32_t accessAndShare, uint32_t openMode,
                          uint32_t attributes, IIO** io) noexcept
{
    if (!io)
        return eInvalidArgument;
    std::string path;
    try {
        if (PYX_FAILED(
                text::Utf16ToUtf8(fileName.data(), fileName.data() + fileName.size(), path, 0)))
            return eInvalidArgument;
        const bool reads = (accessAndShare & (ReadAccess | ExecuteAccess)) != 0;
        const bool writes = (accessAndShare & WriteAccess) != 0;
        const int access = writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
        const unsigned createMode = (attributes & AttributeReadOnly) ? 0400u : 0600u;
        std::string temporary;
        int fd;
        switch (openMode) {
        case CreateAlways:
            // A name that is a link replaces the file it names, as writing
            // through the link would, and keeps the link.
            if (char* resolved = ::realpath(path.c_str(), nullptr)) {
                path = resolved;
                std::free(resolved);
            }
            fd = detail::CreateReplacement(path, access, attributes, temporary);
            break;
        case CreateNew:
            fd = detail::OpenFile(path, access | O_CREAT | O_EXCL, createMode);
            break;
        case OpenAlways:
            fd = detail::OpenFile(path, access | O_CREAT, createMode);
            break;
        case TruncateExisting:
            fd = detail::OpenFile(path, access | O_TRUNC, 0);
            break;
        default:
            fd = detail::OpenFile(path, access, 0);
            break;
        }
        if (fd < 0)
            return detail::LastSystemError();
        if (attributes & (AttributeRandomAccess | AttributeSequentialScan))
            ::posix_fadvise(fd, 0, 0,
                            (attributes & AttributeRandomAccess) ? POSIX_FADV_RANDOM
                                                                 : POSIX_FADV_SEQUENTIAL);
        using Stream = Object<detail::FileIO, SimpleObjectFactory>;
        Stream* stream = nullptr;
        const result_t created =
            Stream::CreateObject(&stream, fd, temporary, temporary.empty() ? std::string() : path);
        if (PYX_FAILED(created)) {
            // Only the allocation can fail: the object never took the
            // descriptor or the temporary file.
            ::close(fd);
            if (!temporary.empty())
                ::unlink(temporary.c_str());
            return created;
        }
        *io = stream;
        return sOK;
    } catch (...) {
        return detail::ResultFromCurrentException();
    }
}

} // namespace pyx
