/*
 * Moves whole documents between byte strings and either a pyx stream or a file path. Both readers
 * test the reported size against the limit and then test again as bytes arrive, because the
 * reported size is only a first estimate. The writers differ on failure: WriteStream overwrites in
 * place and can leave a mix of old and new bytes, while ReplaceFile fills a temporary file and
 * renames it over the old one.
 */
#include "xml_files.h"

#include <pyx/results.h>
#include <pyx/results_text.h>
#include <win32/last_error.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pyx_host {
namespace xml {

namespace {

// Callers pass errno in the return statement itself, so it is read before the destructors run,
// whose close and unlink could change it.
pyx::result_t FromErrno(int error) noexcept
{
    return pyx::ResultFromWin32Error(win32::Win32ErrorFromErrno(error));
}

// Closes the descriptor on every way out.
class FileDescriptor
{
public:
    // Takes ownership of `fd`. A negative value is accepted, so the result of open or mkstemp can
    // be passed in unchecked and tested through get().
    explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const noexcept { return m_fd; }
    // Closes now and reports the error of the close.
    int Close() noexcept
    {
        const int result = ::close(m_fd);
        // Cleared even if the close failed: the number may already belong to a file opened by
        // another thread, and the destructor must not close that one.
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

} // namespace

// On failure `bytes` may hold the part read so far.
pyx::result_t ReadStream(pyx::IIO* io, std::string& bytes, uint64_t limit)
{
    bytes.clear();
    uint64_t size = 0;
    pyx::result_t code = io->GetSize(&size);
    if (PYX_FAILED(code))
        return code;
    if (size > limit)
        return pyx::eInvalidSize;
    // The stream may have been left at any position by earlier use.
    code = io->Seek(pyx::io_origin::Begin, 0, nullptr);
    if (PYX_FAILED(code))
        return code;
    bytes.reserve(static_cast<size_t>(size));
    char buffer[65536];
    for (;;) {
        uint32_t read = 0;
        code = io->Read(buffer, sizeof(buffer), &read);
        if (PYX_FAILED(code))
            return code;
        if (read == 0)
            return pyx::sOK;
        // A stream may hold more than its size said.
        if (read > limit - bytes.size())
            return pyx::eInvalidSize;
        // Here `read` fits in what is left, so `bytes` never outgrows `limit` and the subtraction
        // above cannot wrap. With a limit of 100 and 90 bytes held, a read of 10 is appended and
        // one of 11 is refused.
        bytes.append(buffer, read);
    }
}

pyx::result_t WriteStream(pyx::IIO* io, const std::string& text)
{
    pyx::result_t code = io->Seek(pyx::io_origin::Begin, 0, nullptr);
    if (PYX_FAILED(code))
        return code;
    size_t done = 0;
    while (done < text.size()) {
        const size_t left = text.size() - done;
        // Write counts in 32 bits, so long texts go in pieces of at most 1 GiB: 2.5 GiB takes at
        // least three calls.
        const uint32_t chunk = left > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(left);
        uint32_t written = 0;
        code = io->Write(text.data() + done, chunk, &written);
        if (PYX_FAILED(code))
            return code;
        // A write that succeeds without taking a byte would otherwise repeat forever.
        if (written == 0)
            return pyx::eOutOfSpace;
        done += written;
    }
    // Cuts off the tail of a longer former text: after 60 bytes are written over 100, the last 40
    // would still follow the new document.
    code = io->SetSize(text.size());
    if (PYX_FAILED(code))
        return code;
    return io->Flush();
}

pyx::result_t ReadWholeFile(const std::string& path, std::string& bytes, uint64_t limit)
{
    bytes.clear();
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return FromErrno(errno);
    struct stat info;
    if (::fstat(file.get(), &info) != 0)
        return FromErrno(errno);
    // A directory can be opened for reading and would fail only at the first read, so it is
    // refused here with a clear code.
    if (S_ISDIR(info.st_mode))
        return pyx::eAccessDenied;
    // Devices and pipes report no size, and a file may grow while it is
    // read: the limit holds for what is read, too.
    if (static_cast<uint64_t>(info.st_size) > limit)
        return pyx::eInvalidSize;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t read = ::read(file.get(), buffer, sizeof(buffer));
        if (read < 0) {
            // A signal interrupted the call before it read anything; the read is simply repeated.
            if (errno == EINTR)
                continue;
            return FromErrno(errno);
        }
        if (read == 0)
            return pyx::sOK;
        if (static_cast<uint64_t>(read) > limit - bytes.size())
            return pyx::eInvalidSize;
        bytes.append(buffer, static_cast<size_t>(read));
    }
}

pyx::result_t ReplaceFile(const std::string& path, const std::string& text)
{
    // Used when there is no file to take the permissions from. It is set by fchmod below, so the
    // umask does not narrow it.
    mode_t mode = 0644;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        mode = info.st_mode & 07777;

    // The temporary lies in the target's directory because rename works only within one file
    // system. mkstemp overwrites the X's in place, so `temporary` then holds the real name for
    // unlink and rename.
    std::string temporary = path + ".XXXXXX";
    FileDescriptor file(::mkstemp(&temporary[0]));
    if (file.get() < 0)
        return FromErrno(errno);
    // Anything but a completed rename leaves the old file and no temporary.
    bool renamed = false;
    // Holds references, so it sees `renamed` as it stands on leaving the function. It is declared
    // after mkstemp has succeeded, when there is a file to remove.
    struct Cleanup
    {
        const std::string& name;
        const bool& done;
        ~Cleanup()
        {
            if (!done)
                ::unlink(name.c_str());
        }
    } cleanup{temporary, renamed};

    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(file.get(), text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return FromErrno(errno);
        }
        // write may take fewer bytes than offered; the loop goes on from there.
        done += static_cast<size_t>(written);
    }
    // mkstemp creates the file with access for its owner only, hence the fchmod. The fsync comes
    // before the rename so that a crash does not leave the final name on data that never reached
    // the disk.
    if (::fchmod(file.get(), mode) != 0 || ::fsync(file.get()) != 0)
        return FromErrno(errno);
    // Some file systems report a failed write only at close, so this too must succeed before the
    // old file is given up.
    if (file.Close() != 0)
        return FromErrno(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return FromErrno(errno);
    renamed = true;
    return pyx::sOK;
}

} // namespace xml
} // namespace pyx_host
