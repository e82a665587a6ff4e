#include <pyx/file_io.h>

#include <pyx/exceptions.h>
#include <pyx/object.h>
#include <pyx/results_text.h>
#include <pyx/textconv.h>
#include <win32/last_error.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pyx {

namespace {

result_t LastSystemError() noexcept
{
    return ResultFromWin32Error(win32::Win32ErrorFromErrno(errno));
}

// One open descriptor; closed with the last reference.
class FileIO : public ObjectRootEx<NoServiceStrategy>, public IIO
{
public:
    using Interfaces = InterfaceList<IIO>;

    explicit FileIO(int fd) noexcept : m_fd(fd) {}
    ~FileIO()
    {
        if (m_fd >= 0)
            ::close(m_fd);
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
            const ssize_t put = ::write(m_fd, static_cast<const char*>(data) + done, count - done);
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
        if (::fsync(m_fd) != 0)
            return LastSystemError();
        return sOK;
    }

private:
    int m_fd;
};

} // namespace

result_t CreateIOFromFile(const file_name_t& fileName, uint32_t accessAndShare, uint32_t openMode,
                          uint32_t, IIO** io) noexcept
{
    if (!io)
        return eInvalidArgument;
    std::string path;
    try {
        if (PYX_FAILED(
                text::Utf16ToUtf8(fileName.data(), fileName.data() + fileName.size(), path, 0)))
            return eInvalidArgument;
    } catch (...) {
        return detail::ResultFromCurrentException();
    }
    const bool reads = (accessAndShare & (ReadAccess | ExecuteAccess)) != 0;
    const bool writes = (accessAndShare & WriteAccess) != 0;
    int flags = writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (openMode) {
    case CreateAlways:
        flags |= O_CREAT | O_TRUNC;
        break;
    case CreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    case OpenAlways:
        flags |= O_CREAT;
        break;
    case TruncateExisting:
        flags |= O_TRUNC;
        break;
    default:
        break;
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return LastSystemError();
    using Stream = Object<FileIO, SimpleObjectFactory>;
    Stream* stream = nullptr;
    const result_t created = Stream::CreateObject(&stream, fd);
    if (PYX_FAILED(created)) {
        ::close(fd);
        return created;
    }
    *io = stream;
    return sOK;
}

} // namespace pyx
